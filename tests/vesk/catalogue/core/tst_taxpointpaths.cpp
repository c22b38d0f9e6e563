// The practice's tax-point values are written by one function (TaxPointTable::save, which checks
// every row first) and read for pricing by one (lookupTaxPointValue, which takes the period
// covering the date): a scan of the programs' sources finds every SQL statement on a tax-point
// table, and one outside those two sources fails here. The billing values of rwerte are written
// by one function too (BillingValues::saveChanges, through the one bound check valueRefusal), and
// reading a list writes nothing.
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

// The tokens' C++ statements: split at ";", "{" and "}".
QList<Tokens> statements(const Tokens &tokens)
{
    QList<Tokens> out{Tokens()};
    for (const CppSource::Token &t : tokens) {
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

bool isWrite(const QString &literal)
{
    static const QRegularExpression write(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|REPLACE)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return write.match(literal).hasMatch();
}

// "line N" of each SQL statement on a tax-point table in the tokens (writes only: writing).
QStringList taxPointStatements(const Tokens &tokens, bool writing = false)
{
    const QList<Tokens> all = statements(tokens);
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
            statement = statement
                        || (t.kind == CppSource::Token::String && (writing ? isWrite(t.text) : isStatement(t.text)));
        if (statement && namesTaxPointTable(s, names))
            found << QStringLiteral("line ") + QString::number(s.first().line);
    }
    return found;
}

QStringList taxPointStatements(const QString &text)
{
    return taxPointStatements(CppSource::tokens(text));
}

// The index of the first word token `word` in the tokens; -1 when there is none.
int firstWord(const Tokens &tokens, const QString &word)
{
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens.at(i).kind == CppSource::Token::Word && tokens.at(i).text == word)
            return i;
    return -1;
}

// The index of the first string literal the test takes; -1 when there is none.
template<typename Test>
int firstLiteral(const Tokens &tokens, Test test)
{
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens.at(i).kind == CppSource::Token::String && test(tokens.at(i).text))
            return i;
    return -1;
}

// Calls of the function word (the word followed by "(", not after the return type of its
// definition) in the tokens.
int calls(const Tokens &tokens, const QString &word)
{
    int found = 0;
    for (int i = 0; i + 1 < tokens.size(); ++i)
        if (tokens.at(i).kind == CppSource::Token::Word && tokens.at(i).text == word
            && tokens.at(i + 1).text == QLatin1String("(")
            && !(i > 0 && tokens.at(i - 1).kind == CppSource::Token::Word
                 && (tokens.at(i - 1).text == QLatin1String("bool") || tokens.at(i - 1).text == QLatin1String("void"))))
            ++found;
    return found;
}

CppSource::File programFile(const QString &name)
{
    for (const CppSource::File &file : CppSource::files(CppSource::programFolders()))
        if (file.name == name)
            return file;
    return {};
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

    // Of the two, only the list's save writes, and only after its check of every row (the value
    // band included): pricing and loading a list write nothing.
    void onlyTheCheckedSaveWrites()
    {
        const Tokens reader = CppSource::tokens(CppSource::read(programFile(QStringLiteral("vesk/database/core/taxpoints.cpp"))));
        QVERIFY(!reader.isEmpty());
        QCOMPARE(taxPointStatements(reader, true), QStringList());
        const Tokens table = CppSource::tokens(CppSource::read(programFile(QStringLiteral("vesk/catalogue/core/taxpointtable.cpp"))));
        const Tokens save = CppSource::functionBody(table, QStringLiteral("save"));
        QVERIFY(!save.isEmpty());
        const QStringList writes = taxPointStatements(save, true);
        QVERIFY(!writes.isEmpty());
        QCOMPARE(taxPointStatements(table, true), writes);
        QCOMPARE(taxPointStatements(CppSource::functionBody(table, QStringLiteral("load")), true), QStringList());
        const int checked = firstWord(save, QStringLiteral("check"));
        QVERIFY(checked >= 0);
        QVERIFY(checked < firstLiteral(save, isWrite));
    }

    // rwerte is written by the billing values' one save, after its bound check of every changed
    // value, and otherwise only made from the defaults when missing.
    void billingValuesAreWrittenThroughTheBoundCheck()
    {
        QStringList files;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            for (const CppSource::Token &t : CppSource::stringLiterals(CppSource::read(file)))
                if (t.text == QLatin1String("rwerte") || t.text.endsWith(QLatin1String("/rwerte"))) {
                    files << file.name;
                    break;
                }
        }
        // The backup names the file to pack it whole (a restore puts back the file as it was).
        QCOMPARE(files, (QStringList{QStringLiteral("vesk/backup/core/backuprules.cpp"),
                                     QStringLiteral("vesk/settings/billingvalues.cpp"),
                                     QStringLiteral("vesk/settings/mainsettings.cpp")}));
        files.removeFirst();
        const Tokens values = CppSource::tokens(CppSource::read(programFile(files.at(0))));
        const Tokens saveChanges = CppSource::functionBody(values, QStringLiteral("saveChanges"));
        const Tokens write = CppSource::functionBody(values, QStringLiteral("write"));
        QVERIFY(!saveChanges.isEmpty());
        QVERIFY(!write.isEmpty());
        // write is called in saveChanges only, after valueRefusal.
        QCOMPARE(calls(saveChanges, QStringLiteral("write")), 1);
        QCOMPARE(calls(values, QStringLiteral("write")), 1);
        const int refusal = firstWord(saveChanges, QStringLiteral("valueRefusal"));
        QVERIFY(refusal >= 0);
        QVERIFY(refusal < firstWord(saveChanges, QStringLiteral("write")));
        // mainsettings writes rwerte only where it is missing: the defaults.
        const Tokens settings = CppSource::tokens(CppSource::read(programFile(files.at(1))));
        int writesOfRwerte = 0;
        for (const Tokens &statement : statements(settings)) {
            const bool names = firstLiteral(statement, [](const QString &t) { return t == QLatin1String("rwerte"); }) >= 0;
            // (No other writer exists in the sources: the atomic writer's own scan sees to that.)
            for (const char *writer : {"writeText", "writeWholeFile", "writeFileAtomically"})
                if (names && firstWord(statement, QLatin1String(writer)) >= 0)
                    ++writesOfRwerte;
        }
        const Tokens readValues = CppSource::functionBody(settings, QStringLiteral("readBillingValues"));
        int inRead = 0;
        for (const Tokens &statement : statements(readValues))
            if (firstWord(statement, QStringLiteral("writeText")) >= 0
                && firstLiteral(statement, [](const QString &t) { return t == QLatin1String("rwerte"); }) >= 0)
                ++inRead;
        QCOMPARE(writesOfRwerte, 1);
        QCOMPARE(inRead, 1);
    }
};

VESK_TEST(TstTaxPointPaths)
#include "tst_taxpointpaths.moc"
