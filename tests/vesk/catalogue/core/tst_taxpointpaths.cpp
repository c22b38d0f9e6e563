// The practice's tax-point values are written by one function (TaxPointTable::save, which checks
// every row first) and read for pricing by one (lookupTaxPointValue, which takes the period
// covering the date): a scan of the programs' sources finds every SQL statement on a tax-point
// table, and one outside those two sources fails here.
#include "cppsource.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

bool isTaxPointTable(const QString &literal)
{
    static const QRegularExpression table(QStringLiteral("\\btpw_[a-z0-9]+_vesk\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return table.match(literal).hasMatch();
}

// A literal that builds the name of a tax-point table: "tpw_" + list + "_vesk".
bool buildsTaxPointTable(const QString &literal)
{
    return literal.compare(QLatin1String("tpw_"), Qt::CaseInsensitive) == 0;
}

bool isStatement(const QString &literal)
{
    static const QRegularExpression statement(
        QStringLiteral("^\\s*(SELECT|INSERT|UPDATE|DELETE|REPLACE|WITH)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return statement.match(literal).hasMatch();
}

using Tokens = QList<CppSource::Token>;

// The source's C++ statements: its tokens split at ";", "{" and "}".
QList<Tokens> statements(const QString &text)
{
    QList<Tokens> out{Tokens()};
    for (const CppSource::Token &t : CppSource::tokens(text)) {
        if (t.kind == CppSource::Token::Operator
            && (t.text == QLatin1String(";") || t.text == QLatin1String("{") || t.text == QLatin1String("}"))) {
            if (!out.last().isEmpty())
                out.append(Tokens());
            continue;
        }
        out.last().append(t);
    }
    return out;
}

// Whether the tokens name a tax-point table: a literal naming one or building one, the table
// name function of the tax-point list, or a variable the source set from one of these.
bool namesTaxPointTable(const Tokens &tokens, const QStringList &names)
{
    for (const CppSource::Token &t : tokens) {
        if (t.kind == CppSource::Token::String && (isTaxPointTable(t.text) || buildsTaxPointTable(t.text)))
            return true;
        if (t.kind == CppSource::Token::Word && (t.text == QLatin1String("tableName") || names.contains(t.text)))
            return true;
    }
    return false;
}

// "line N" of each SQL statement on a tax-point table in the source text.
QStringList taxPointStatements(const QString &text)
{
    const QList<Tokens> all = statements(text);
    // Variables set from a tax-point table's name: "const QString table = tableName(law)".
    QStringList names;
    for (const Tokens &s : all) {
        for (int i = 1; i + 1 < s.size(); ++i) {
            if (s.at(i).kind == CppSource::Token::Operator && s.at(i).text == QLatin1String("=")
                && s.at(i - 1).kind == CppSource::Token::Word
                && namesTaxPointTable(s.mid(i + 1), names))
                names << s.at(i - 1).text;
        }
    }
    QStringList found;
    for (const Tokens &s : all) {
        bool statement = false;
        for (const CppSource::Token &t : s)
            statement = statement || (t.kind == CppSource::Token::String && isStatement(t.text));
        if (statement && namesTaxPointTable(s, names))
            found << QStringLiteral("line ") + QString::number(s.first().line);
    }
    return found;
}

} // namespace

class TstTaxPointPaths : public QObject
{
    Q_OBJECT

private slots:
    // The scan finds a statement on a tax-point table however the source names the table.
    void scanFindsEveryForm_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("named") << "db.exec(QStringLiteral(\"UPDATE tpw_kvg_vesk SET wert = ?;\"), {v});" << true;
        QTest::newRow("joined literals") << "q.prepare(\"SELECT wert FROM \" \"tpw_labor_vesk\");" << true;
        QTest::newRow("built") << "const QString t = QStringLiteral(\"tpw_\") + law.toLower() + \"_vesk\";\n"
                                  "db.exec(QStringLiteral(\"DELETE FROM \") + t + QLatin1Char(';'));"
                               << true;
        QTest::newRow("through the name function")
            << "db.exec(QStringLiteral(\"INSERT INTO \") + TaxPointTable::tableName(law) + \" VALUES (?)\");" << true;
        QTest::newRow("variable from the name function")
            << "QString table = TaxPointTable::tableName(law);\nif (x) {\n db.exec(\"SELECT * FROM \" + table);\n}"
            << true;
        QTest::newRow("a service's tax-point column") << "db.exec(\"SELECT tpw,tpw_tl FROM rechpos_1_vesk\");"
                                                      << false;
        QTest::newRow("a comment") << "// db.exec(\"SELECT wert FROM tpw_kvg_vesk\");" << false;
        QTest::newRow("the table made, not read") << "db.exec(createTableSql(QStringLiteral(\"tpw_kvg_vesk\")));"
                                                  << false;
    }
    void scanFindsEveryForm()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!taxPointStatements(source).isEmpty(), found);
    }

    // Only the list's save and load and the pricing lookup touch a tax-point table.
    void onlyTheTwoEntryPointsTouchTheTables()
    {
        const QStringList allowed{QStringLiteral("vesk/catalogue/core/taxpointtable.cpp"),
                                  QStringLiteral("vesk/database/core/taxpoints.cpp")};
        QStringList outside;
        QStringList seen;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QStringList found = taxPointStatements(CppSource::read(file));
            if (found.isEmpty())
                continue;
            seen << file.name;
            if (!allowed.contains(file.name))
                outside << file.name + QLatin1Char(' ') + found.join(QStringLiteral(", "));
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        // Both entry points are seen: the scan reads them as it reads the rest.
        seen.sort();
        QCOMPARE(seen, allowed);
    }
};

VESK_TEST(TstTaxPointPaths)
#include "tst_taxpointpaths.moc"
