// Every code that may write the law of a stored case (patienten_1_vesk.zahl_gesetz) goes through
// the rule of the case's law (writeCaseRow): a law changed anywhere else would leave the case's
// open TARMED services priced under the old law.
#include "cppsource.h"
#include "testregistry.h"

#include <QMap>
#include <QRegularExpression>
#include <QtTest>

namespace {

using CppSource::Token;

// A literal that ends where the table of its UPDATE or REPLACE is put in by code ("UPDATE " +
// table), or that takes it as an argument ("UPDATE %1 SET").
bool opensABuiltTable(const QList<Token> &all, int at)
{
    static const QRegularExpression open(
        QStringLiteral("\\b(?:UPDATE(?:\\s+OR\\s+\\w+)?|REPLACE\\s+INTO|INSERT\\s+OR\\s+REPLACE\\s+INTO)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression argument(
        QStringLiteral("\\b(?:UPDATE(?:\\s+OR\\s+\\w+)?|REPLACE\\s+INTO|INSERT\\s+OR\\s+REPLACE\\s+INTO)\\s+%\\d"),
        QRegularExpression::CaseInsensitiveOption);
    const QString &text = all.at(at).text;
    if (argument.match(text).hasMatch())
        return true;
    if (!open.match(text).hasMatch())
        return false;
    int next = at + 1;
    while (next < all.size() && all.at(next).text == QLatin1String(")"))
        ++next;
    return next < all.size() && all.at(next).text == QLatin1String("+");
}

// The places (line numbers) where a source writes, or may write, the law of a stored case: an
// UPDATE of patienten_1_vesk naming zahl_gesetz or built with code (its columns put in), a
// REPLACE of a case or an INSERT that updates on a conflict, and, in a source that names the case
// table or its law column, an UPDATE or REPLACE of a table the code puts in. An INSERT of a new
// case writes no stored case's law, nor does anything on the archive's r_patienten_1_vesk.
QList<int> caseLawWrites(const QString &source)
{
    static const QRegularExpression caseUpdate(
        QStringLiteral("\\bUPDATE\\s+(?:OR\\s+\\w+\\s+)?patienten_1_vesk\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression caseReplace(
        QStringLiteral("\\b(?:REPLACE|INSERT\\s+OR\\s+REPLACE)\\s+INTO\\s+patienten_1_vesk\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression caseUpsert(
        QStringLiteral("\\bINSERT\\s+(?:OR\\s+\\w+\\s+)?INTO\\s+patienten_1_vesk\\b.*\\bON\\s+CONFLICT\\b.*\\bDO\\s+UPDATE\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lawColumn(QStringLiteral("\\bzahl_gesetz\\b"));
    static const QRegularExpression caseTable(QStringLiteral("\\bpatienten_1_vesk\\b"));

    const QList<Token> all = CppSource::tokens(source);
    bool namesTheCase = false;
    for (const Token &t : all)
        namesTheCase = namesTheCase
                       || (t.kind == Token::String
                           && (caseTable.match(t.text).hasMatch() || lawColumn.match(t.text).hasMatch()));

    QList<int> found;
    QString sql;
    int firstLine = 0;
    bool built = false;      // code joined into the statement's text
    bool builtTable = false; // the table itself put in by code
    const auto check = [&] {
        const bool writes = (caseUpdate.match(sql).hasMatch() && (lawColumn.match(sql).hasMatch() || built))
                            || caseReplace.match(sql).hasMatch() || caseUpsert.match(sql).hasMatch()
                            || (builtTable && namesTheCase);
        if (writes)
            found << firstLine;
        sql.clear();
        built = builtTable = false;
    };
    for (int i = 0; i < all.size(); ++i) {
        const Token &t = all.at(i);
        if (t.kind == Token::String) {
            if (sql.isEmpty())
                firstLine = t.line;
            sql += t.text + QLatin1Char(' ');
            builtTable = builtTable || opensABuiltTable(all, i);
        } else if (t.text == QLatin1String("+") || t.text == QLatin1String("arg")) {
            built = true;
        } else if (t.text == QLatin1String(";") || t.text == QLatin1String("{") || t.text == QLatin1String("}")) {
            check();
        }
    }
    check();
    return found;
}

// Whether a source calls the rule of the case's law.
bool goesThroughTheRule(const QString &source)
{
    const QList<Token> all = CppSource::tokens(source);
    for (int i = 0; i + 1 < all.size(); ++i) {
        if (all.at(i).kind == Token::Word && all.at(i).text == QLatin1String("writeCaseRow")
            && all.at(i + 1).text == QLatin1String("("))
            return true;
    }
    return false;
}

} // namespace

class TestCaseLawWriters : public QObject
{
    Q_OBJECT
private slots:
    // The scan finds the shapes a write of a case's law takes and leaves the writes that cannot
    // change it.
    void scanFindsTheWritesOfACasesLaw_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("law set")
            << "db.exec(QStringLiteral(\"UPDATE patienten_1_vesk SET zahl_gesetz = ? WHERE nr = ? AND f_nr = ?;\"), v);"
            << true;
        QTest::newRow("split literals")
            << "db.exec(QStringLiteral(\"UPDATE \" \"patienten_1_vesk SET \"\n \"zahl_gesetz = ?;\"), v);" << true;
        QTest::newRow("columns put in")
            << "db.exec(QStringLiteral(\"UPDATE patienten_1_vesk SET \") + sets.join(',') + \" WHERE nr = ?;\", v);"
            << true;
        QTest::newRow("table put in")
            << "const char kTable[] = \"patienten_1_vesk\";\n"
               "sql = QStringLiteral(\"UPDATE \") + QLatin1String(kTable) + QStringLiteral(\" SET \") + s;"
            << true;
        QTest::newRow("table as an argument")
            << "q(QStringLiteral(\"UPDATE %1 SET %2 = ? WHERE nr = ?\").arg(table, column)); // any column\n"
               "const QString c = QStringLiteral(\"zahl_gesetz\");"
            << true;
        QTest::newRow("case replaced") << "q(\"INSERT OR REPLACE INTO patienten_1_vesk (nr,f_nr,name) VALUES (?,?,?)\");"
                                       << true;
        QTest::newRow("update on conflict")
            << "q(\"INSERT INTO patienten_1_vesk (nr,f_nr,zahl_gesetz) VALUES (?,?,?) \"\n"
               "  \"ON CONFLICT(nr,f_nr) DO UPDATE SET zahl_gesetz = excluded.zahl_gesetz\");"
            << true;
        QTest::newRow("the rule in a comment only")
            << "// writeCaseRow(db, nr, caseNr, write)\nq(\"UPDATE patienten_1_vesk SET zahl_gesetz = ?\");" << true;
        QTest::newRow("through the rule")
            << "writeCaseRow(db, nr, caseNr, [&] { return q(\"UPDATE patienten_1_vesk SET zahl_gesetz = ?\"); });"
            << false;
        QTest::newRow("another column")
            << "q(\"UPDATE patienten_1_vesk SET austritt = ?, austrittT = ? WHERE nr = ? AND f_nr = ?;\");" << false;
        QTest::newRow("a new case") << "q(\"INSERT INTO patienten_1_vesk (nr,f_nr,zahl_gesetz) VALUES (?,?,?);\");"
                                    << false;
        QTest::newRow("the archive") << "q(\"UPDATE r_patienten_1_vesk SET zahl_gesetz = ? WHERE r_nr = ?;\");"
                                     << false;
        QTest::newRow("read") << "q(\"SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = ?;\");" << false;
        QTest::newRow("another table put in")
            << "sql = QStringLiteral(\"UPDATE \") + target + QStringLiteral(\" SET x = ?\");" << false;
        QTest::newRow("in a comment") << "// UPDATE patienten_1_vesk SET zahl_gesetz = ?\nint x;" << false;
    }
    void scanFindsTheWritesOfACasesLaw()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!caseLawWrites(source).isEmpty() && !goesThroughTheRule(source), found);
    }

    // No code of the programs writes a stored case's law without the rule. The sources named
    // below put a table into an UPDATE and name the case table for another purpose: none of
    // them can reach a case's law.
    void everyWriterOfACasesLawKeepsTheRule()
    {
        const QMap<QString, QString> otherTables = {
            {QStringLiteral("vesk/masterdata/core/masterfiles.cpp"),
             QStringLiteral("updates the master lists (tariffs, insurers, therapists); reads the case table for "
                            "the payers in use")},
        };
        QStringList found;
        QStringList writers;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            ++scanned;
            const QString source = CppSource::read(file);
            const QList<int> lines = caseLawWrites(source);
            if (lines.isEmpty())
                continue;
            writers << file.name;
            if (goesThroughTheRule(source) || otherTables.contains(file.name))
                continue;
            for (int line : lines)
                found << file.name + QStringLiteral(":") + QString::number(line);
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("a case's law written without its rule:\n")
                                             + found.join(QLatin1Char('\n'))));
        // The scan sees the writers it is about (the case forms, the expert import), and the
        // sources named above still are what they are named for.
        for (const QString &writer : {QStringLiteral("vesk/forms/pinputlines_db.cpp"),
                                      QStringLiteral("vesk/patients/core/mappedimport.cpp")})
            QVERIFY2(writers.contains(writer), qPrintable(writer));
        for (auto it = otherTables.cbegin(); it != otherTables.cend(); ++it)
            QVERIFY2(writers.contains(it.key()), qPrintable(it.key() + QStringLiteral(": ") + it.value()));
    }
};

VESK_TEST(TestCaseLawWriters)
#include "tst_caselawwriters.moc"
