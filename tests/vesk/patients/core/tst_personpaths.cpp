// Every path that decides whether a person is stored goes through one comparison: no SQL compares
// a person's name (SQLite's NOCASE folds ASCII letters only), and every code that writes new
// patient rows asks PatientFile's identity functions first.
#include "cppsource.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using CppSource::Token;

// SQL text that compares a person's name or insurance number itself: a name column (name, gname,
// vorname) or the AHV number (gesetz_ahv), also inside TRIM(),
// UPPER() or LOWER() and with a table prefix, compared by =, LIKE, IN or GLOB with anything but
// the blank '', or any NOCASE, in a statement on a patient table.
bool comparesNamesInSql(const QString &literal)
{
    static const QRegularExpression personTable(QStringLiteral("\\bpatienten\\w*"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nameComparison(
        QStringLiteral("\\b(?:\\w+\\.)?(?:g?name|vorname|gesetz_ahv)\\b\\s*\\)?\\s*(?:==?|\\bLIKE\\b|\\bIN\\b|"
                       "\\bGLOB\\b|\\bCOLLATE\\b)(?![=\\s]*(''|\"\"))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nocase(QStringLiteral("\\bCOLLATE\\s+NOCASE\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!personTable.match(literal).hasMatch())
        return false;
    return nameComparison.match(literal).hasMatch() || nocase.match(literal).hasMatch();
}

bool isWrapper(const Token &t)
{
    static const QStringList wrappers{QStringLiteral("("), QStringLiteral("QStringLiteral"),
                                      QStringLiteral("QLatin1String"), QStringLiteral("QString"),
                                      QStringLiteral("fromLatin1"), QStringLiteral("::")};
    return wrappers.contains(t.text);
}

// The names a source gives the patient table: a variable, constant or member set to the literal
// "patienten_1_vesk" (kTable[] = "…", t.table = QStringLiteral("…")), or to such a name.
QSet<QString> patientTableNames(const QList<Token> &all)
{
    QSet<QString> names;
    const auto assignedName = [&all](int valueAt) {
        int i = valueAt - 1;
        while (i >= 0 && isWrapper(all.at(i)))
            --i;
        if (i < 0 || all.at(i).text != QLatin1String("="))
            return QString();
        --i;
        while (i >= 0 && (all.at(i).text == QLatin1String("]") || all.at(i).text == QLatin1String("[")))
            --i;
        return i >= 0 && all.at(i).kind == Token::Word ? all.at(i).text : QString();
    };
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).kind == Token::String && all.at(i).text.trimmed() == QLatin1String("patienten_1_vesk")) {
            const QString name = assignedName(i);
            if (!name.isEmpty())
                names.insert(name);
        }
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).kind == Token::Word && names.contains(all.at(i).text)) {
                const QString name = assignedName(i);
                if (!name.isEmpty())
                    names.insert(name);
            }
        }
    }
    return names;
}

// Whether a source writes new rows of the patient table: an INSERT naming it, or an INSERT
// followed by a name the source gives the patient table (patientTableNames).
bool writesPatients(const QList<Token> &all)
{
    static const QRegularExpression literalInsert(
        QStringLiteral("\\b(INSERT|REPLACE)\\s+(OR\\s+\\w+\\s+)?INTO\\s+patienten_1_vesk\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression openInsert(
        QStringLiteral("\\b(INSERT|REPLACE)\\s+(OR\\s+\\w+\\s+)?INTO\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QSet<QString> tableNames = patientTableNames(all);
    for (int i = 0; i < all.size(); ++i) {
        const Token &t = all.at(i);
        if (t.kind != Token::String)
            continue;
        if (literalInsert.match(t.text).hasMatch())
            return true;
        if (!openInsert.match(t.text).hasMatch())
            continue;
        // The literal may stand in a QStringLiteral() or QLatin1String(): the table follows
        // after its closing parenthesis and the "+", itself perhaps wrapped, perhaps a member.
        int next = i + 1;
        while (next < all.size() && all.at(next).text == QLatin1String(")"))
            ++next;
        if (next >= all.size() || all.at(next).text != QLatin1String("+"))
            continue;
        ++next;
        while (next < all.size() && isWrapper(all.at(next)))
            ++next;
        while (next + 2 < all.size()
               && (all.at(next + 1).text == QLatin1String(".") || all.at(next + 1).text == QLatin1String("->")))
            next += 2;
        if (next < all.size() && tableNames.contains(all.at(next).text))
            return true;
    }
    return false;
}

// Whether a source calls one of the functions that decide whether a person is stored.
bool asksThePersonIdentity(const QList<Token> &all)
{
    static const QStringList entries{QStringLiteral("findStored"),
                                     QStringLiteral("storedUnderOtherNumber"),
                                     QStringLiteral("numberClash")};
    for (int i = 0; i + 1 < all.size(); ++i) {
        if (all.at(i).kind == Token::Word && entries.contains(all.at(i).text)
            && all.at(i + 1).text == QLatin1String("("))
            return true;
    }
    return false;
}

// Whether a source asks, for the persons it added, which may be persons stored or added beside
// them under alike names: a call of PatientFile::mayBeOnePerson (qualified).
bool namesAlikePersons(const QList<Token> &all)
{
    for (int i = 2; i + 1 < all.size(); ++i) {
        if (all.at(i).kind == Token::Word && all.at(i).text == QLatin1String("mayBeOnePerson")
            && all.at(i + 1).text == QLatin1String("(")
            && all.at(i - 1).text == QLatin1String("::")
            && all.at(i - 2).text == QLatin1String("PatientFile"))
            return true;
    }
    return false;
}

// What the scan finds in one source: "line N: SQL compares names" and "writes patients without
// asking the person identity".
QStringList findings(const QString &source)
{
    QStringList found;
    const QList<Token> all = CppSource::tokens(source);
    for (const Token &t : all) {
        if (t.kind == Token::String && comparesNamesInSql(t.text))
            found << QStringLiteral("line %1: SQL compares names").arg(t.line);
    }
    if (writesPatients(all) && !asksThePersonIdentity(all))
        found << QStringLiteral("writes patients without asking the person identity");
    if (writesPatients(all) && !namesAlikePersons(all))
        found << QStringLiteral("adds patients without naming alike persons");
    return found;
}

// Whether a source works out a new patient number itself: it calls
// PatientNumberTables::largestPatientNr, or RecordNumbers::largest over the patient table.
bool numbersPatientsItself(const QList<Token> &all)
{
    const QSet<QString> tableNames = patientTableNames(all);
    for (int i = 0; i + 1 < all.size(); ++i) {
        if (all.at(i).kind != Token::Word || all.at(i + 1).text != QLatin1String("("))
            continue;
        if (all.at(i).text == QLatin1String("largestPatientNr"))
            return true;
        if (all.at(i).text != QLatin1String("largest") || i < 2 || all.at(i - 2).text != QLatin1String("RecordNumbers"))
            continue;
        // The patient table (a literal, or a name given to it) and its column nr, not f_nr.
        bool patients = false;
        bool nr = false;
        for (int k = i + 2; k < all.size() && all.at(k).text != QLatin1String(";"); ++k) {
            patients = patients
                       || (all.at(k).kind == Token::String && all.at(k).text.trimmed() == QLatin1String("patienten_1_vesk"))
                       || (all.at(k).kind == Token::Word && tableNames.contains(all.at(k).text));
            nr = nr || (all.at(k).kind == Token::String && all.at(k).text.trimmed() == QLatin1String("nr"));
        }
        if (patients && nr)
            return true;
    }
    return false;
}

// Whether a source asks the one rule for new patient numbers.
bool asksImportNumbers(const QList<Token> &all)
{
    for (int i = 0; i + 2 < all.size(); ++i) {
        if (all.at(i).text == QLatin1String("ImportNumbers") && all.at(i + 1).text == QLatin1String("::"))
            return true;
    }
    return false;
}

// Whether a source asks the one case identity of the imports: a call of
// PatientFile::matchingCase (qualified, or inside the namespace PatientFile that defines it).
bool asksCaseIdentity(const QList<Token> &all)
{
    for (int i = 0; i + 1 < all.size(); ++i) {
        if (all.at(i).kind == Token::Word && all.at(i).text == QLatin1String("matchingCase")
            && all.at(i + 1).text == QLatin1String("(") && i >= 2
            && all.at(i - 1).text == QLatin1String("::")
            && all.at(i - 2).text == QLatin1String("PatientFile"))
            return true;
    }
    return false;
}

// The SQL text of each C++ statement of a source, its string literals joined: where a statement
// wraps a patient or case number column in TRIM() (or another text function) inside its WHERE,
// the place; a column the code puts in (TRIM(" + column + ")) counts as one. Such a lookup cannot
// search the table's number index and reads every row, once per line of an import.
QStringList numberLookupsBesideTheIndex(const QString &source)
{
    static const QRegularExpression wrapped(
        QStringLiteral("\\b(?:TRIM|LTRIM|RTRIM|UPPER|LOWER|COALESCE|IFNULL|SUBSTR|REPLACE|PRINTF)\\s*\\(\\s*"
                       "(?:(?:\\w+\\.)?(?:nr|f_nr|k_nr|k_f_nr|pat_nr|pat_fallnr)\\s*[),]|\\))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    QString statement;
    // The condition only: an ORDER BY may sort by the number as a number.
    static const QRegularExpression conditionEnd(QStringLiteral("\\b(?:ORDER|GROUP)\\s+BY\\b|\\bLIMIT\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const auto check = [&] {
        const QRegularExpressionMatch w = where.match(statement);
        if (w.hasMatch()) {
            const QRegularExpressionMatch end = conditionEnd.match(statement, w.capturedEnd());
            const QString condition = statement.mid(w.capturedStart(), end.hasMatch()
                                                                           ? end.capturedStart() - w.capturedStart()
                                                                           : -1);
            // The patient number, the index's first column, cast: the index goes unused. (A
            // case number compared as a number beside it is served by the index.)
            static const QRegularExpression castNumber(
                QStringLiteral("\\bCAST\\s*\\(\\s*(?:\\w+\\.)?nr\\s+AS\\b"),
                QRegularExpression::CaseInsensitiveOption);
            if (wrapped.match(condition).hasMatch()
                || (statement.contains(QLatin1String("patienten_1_vesk")) && castNumber.match(condition).hasMatch()))
                found << statement.simplified();
        }
        statement.clear();
    };
    for (const Token &t : CppSource::tokens(source)) {
        if (t.kind == Token::String)
            statement += t.text + QLatin1Char(' ');
        else if (t.text == QLatin1String(";") || t.text == QLatin1String("{")
                 || t.text == QLatin1String("}"))
            check();
    }
    check();
    return found;
}

} // namespace

class TestPersonPaths : public QObject
{
    Q_OBJECT
private slots:
    // The scan finds the ways a path may go around the identity, and leaves a blank check, a
    // search by another column and a statement on another table.
    void scanFindsAWayAround_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("NOCASE") << "db.exec(QStringLiteral(\"SELECT nr FROM patienten_1_vesk WHERE \"\n"
                                   "  \"TRIM(name) = ? COLLATE NOCASE;\"), {n});"
                                << true;
        QTest::newRow("bound name") << "q(\"SELECT nr FROM patienten_1_vesk WHERE vorname=:v\");" << true;
        QTest::newRow("prefixed and upper")
            << "q(\"SELECT p.nr FROM patienten_1_vesk p WHERE UPPER(p.gname) LIKE ?\");" << true;
        QTest::newRow("AHV number") << "q(\"SELECT nr FROM patienten_1_vesk WHERE TRIM(gesetz_ahv) = ?\");"
                                    << true;
        QTest::newRow("AHV number in a list")
            << "q(\"SELECT nr FROM patienten_1_vesk p WHERE p.gesetz_ahv IN (?, ?)\");" << true;
        QTest::newRow("raw string") << "q(R\"(SELECT nr FROM patienten_1_vesk WHERE name IN (?,?))\");" << true;
        QTest::newRow("blank check") << "q(\"SELECT nr FROM patienten_1_vesk WHERE name = '' OR vorname==''\");"
                                     << false;
        QTest::newRow("by number") << "q(\"SELECT name,vorname FROM patienten_1_vesk WHERE nr = ?\");" << false;
        QTest::newRow("another table") << "q(\"SELECT nr FROM sqlite_master WHERE name = ?\");" << false;
        QTest::newRow("in a comment") << "// SELECT nr FROM patienten_1_vesk WHERE name = ?\nint x;" << false;
        QTest::newRow("insert without asking")
            << "db.exec(QStringLiteral(\"INSERT INTO patienten_1_vesk (nr) VALUES (?);\"), {n});" << true;
        QTest::newRow("built insert without asking")
            << "const char t[] = \"patienten_1_vesk\";\nq(QStringLiteral(\"INSERT INTO \") + t);" << true;
        QTest::newRow("insert after asking")
            << "if (PatientFile::findStored(db, p, QString(), &nr)) return;\n"
               "db.exec(\"INSERT INTO patienten_1_vesk (nr) VALUES (?);\", {n});\n"
               "notes = PatientFile::mayBeOnePerson(db, added, &error);"
            << false;
        QTest::newRow("insert without naming alike persons")
            << "if (PatientFile::findStored(db, p, QString(), &nr)) return;\n"
               "db.exec(\"INSERT INTO patienten_1_vesk (nr) VALUES (?);\", {n});\n"
               "notes = mayBeOnePerson(added); // PatientFile::mayBeOnePerson(db, added)"
            << true;
        QTest::newRow("insert into the archive") << "q(\"INSERT INTO r_patienten_1_vesk (r_nr) VALUES (?)\");"
                                                 << false;
    }
    void scanFindsAWayAround()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!findings(source).isEmpty(), found);
    }

    // The scan finds a source that works out a patient number by itself.
    void numberScanFindsAWayAround_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("largest of the tables") << "qulonglong n = PatientNumberTables::largestPatientNr(db, 0, &ok) + 1;"
                                              << true;
        QTest::newRow("largest of the patients")
            << "n = RecordNumbers::largest(db, QStringLiteral(\"patienten_1_vesk\"), QStringLiteral(\"nr\"));" << true;
        QTest::newRow("largest of a named table") << "const QString table = QStringLiteral(\"patienten_1_vesk\");\n"
                                                     "n = RecordNumbers::largest(db, table, \"nr\", QString(), {}, &ok);"
                                                  << true;
        QTest::newRow("largest case of a patient")
            << "n = RecordNumbers::largest(*db, QStringLiteral(\"patienten_1_vesk\"), QStringLiteral(\"f_nr\"));" << false;
        QTest::newRow("largest of the payers") << "n = RecordNumbers::largest(db, \"zahler_2_vesk\", \"nr\");" << false;
        QTest::newRow("the one rule") << "n = ImportNumbers::nextFreePatientNr(db, 0, &ok);" << false;
    }
    void numberScanFindsAWayAround()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(numbersPatientsItself(CppSource::tokens(source)), found);
    }

    // Every importer of patients takes a new patient's number from ImportNumbers alone, which never
    // gives a number that services, invoices or a history still keep: no other code of the
    // programs works one out (the patient form's own number field aside).
    void everyImporterNumbersByOneRule()
    {
        QStringList found;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (file.name == QLatin1String("vesk/patients/core/importnumbers.cpp")
                || file.name.startsWith(QLatin1String("vesk/database/core/patientnumbertables."))
                || file.name == QLatin1String("vesk/forms/pinputlines_db.cpp"))
                continue;
            if (numbersPatientsItself(CppSource::tokens(CppSource::read(file))))
                found << file.name;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        for (const char *importer : {"vesk/patients/core/personlistimport.cpp", "vesk/patients/core/patientfile.cpp",
                                     "vesk/patients/core/mappedimport.cpp"}) {
            bool asks = false;
            for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
                if (file.name == QLatin1String(importer))
                    asks = asksImportNumbers(CppSource::tokens(CppSource::read(file)));
            }
            QVERIFY2(asks, importer);
        }
    }

    // No code of the programs compares a person's name in SQL, and every code that adds patient
    // rows from outside asks the person identity (PatientFile::findStored, numberClash,
    // storedUnderOtherNumber, all on Platform::PersonIdentity) first.
    void everyPathAsksThePersonIdentity()
    {
        QStringList found;
        QStringList writers;
        int scanned = 0;
        for (const CppSource::File &file :
             CppSource::files(CppSource::programFolders())) {
            ++scanned;
            const QString source = CppSource::read(file);
            if (writesPatients(CppSource::tokens(source)))
                writers << file.name;
            for (const QString &place : findings(source))
                found << file.name + QStringLiteral(": ") + place;
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The scan sees the imports it is about: a change of how they write would blind it.
        for (const char *importer : {"vesk/patients/core/personlistimport.cpp",
                                     "vesk/patients/core/patientfile.cpp",
                                     "vesk/patients/core/mappedimport.cpp"})
            QVERIFY2(writers.contains(QLatin1String(importer)), importer);
    }

    // Every code that adds patient rows from a file takes a file's case as a stored one only by
    // the one case identity (PatientFile::matchingCase: law and payer, counted in the file), never
    // by the other installation's case number. Writers that take no case of a file are named.
    void everyCaseImportAsksTheCaseIdentity()
    {
        // Writers whose cases are never a file's: new patients of their own numbering (case 1).
        const QStringList ownCases{QStringLiteral("vesk/patients/core/personlistimport.cpp")};
        QStringList bypass;
        QStringList asking;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<Token> tokens = CppSource::tokens(CppSource::read(file));
            if (asksCaseIdentity(tokens))
                asking << file.name;
            if (writesPatients(tokens) && !asksCaseIdentity(tokens) && !ownCases.contains(file.name))
                bypass << file.name;
        }
        QVERIFY2(bypass.isEmpty(), qPrintable(bypass.join(QLatin1Char('\n'))));
        for (const char *importer : {"vesk/patients/core/patientfile.cpp", "vesk/patients/core/mappedimport.cpp"})
            QVERIFY2(asking.contains(QLatin1String(importer)), importer);
    }

    // The scan tells a call of the case identity from a mention or another function of the name.
    void caseScanFindsTheCall_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("asks");
        QTest::newRow("call") << "int f = PatientFile::matchingCase(db, nr, c, id, t, &n);" << true;
        QTest::newRow("in a comment") << "// PatientFile::matchingCase(db, nr)\nint x;" << false;
        QTest::newRow("in a string") << "q(\"PatientFile::matchingCase(\");" << false;
        QTest::newRow("a function of its own") << "int f = matchingCase(db, nr, c);" << false;
    }
    void caseScanFindsTheCall()
    {
        QFETCH(QString, source);
        QFETCH(bool, asks);
        QCOMPARE(asksCaseIdentity(CppSource::tokens(source)), asks);
    }
    // The scan finds a number lookup that cannot search the index, however the text is split.
    void numberLookupScanFindsAWayAround_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("trimmed number") << "q(\"SELECT 1 FROM patienten_1_vesk WHERE TRIM(nr) = ?;\");" << true;
        QTest::newRow("cast of a trimmed number, split")
            << "db.exec(QStringLiteral(\"SELECT 1 FROM t WHERE CAST(TRIM(\") + QStringLiteral(\"k_nr) AS INTEGER) = ?\"));"
            << true;
        QTest::newRow("column from the schema")
            << "db.exec(QStringLiteral(\"SELECT 1 FROM \\\"\") + t.table + QStringLiteral(\"\\\" WHERE CAST(TRIM(\") "
               "+ t.nrColumn + QStringLiteral(\") AS INTEGER) = CAST(? AS INTEGER) LIMIT 1;\"), {number});"
            << true;
        QTest::newRow("with a table prefix") << "q(\"SELECT 1 FROM patienten_1_vesk p WHERE p.f_nr = ? AND TRIM(p.nr) = ?\");"
                                              << true;
        QTest::newRow("plain number") << "q(\"SELECT 1 FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;\");" << false;
        QTest::newRow("number cast") << "q(\"SELECT f_nr FROM patienten_1_vesk WHERE CAST(nr AS INTEGER) = CAST(? AS INTEGER);\");"
                                     << true;
        QTest::newRow("sorted as a number") << "q(\"SELECT f_nr FROM patienten_1_vesk WHERE nr = ? ORDER BY CAST(f_nr AS INTEGER);\");"
                                            << false;
        QTest::newRow("trimmed in the read columns only")
            << "q(\"SELECT DISTINCT CAST(TRIM(nr) AS INTEGER) FROM patienten_1_vesk;\");" << false;
        QTest::newRow("trimmed date") << "q(\"SELECT 1 FROM patienten_1_vesk WHERE TRIM(COALESCE(geb,'')) IN ('',?)\");"
                                      << false;
    }
    void numberLookupScanFindsAWayAround()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!numberLookupsBesideTheIndex(source).isEmpty(), found);
    }

    // No lookup of the patient code wraps a patient or case number in a text function: each
    // searches the number index, so that an import or a list grows with its lines.
    void patientLookupsSearchTheNumberIndex()
    {
        QStringList found;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            if (!file.name.startsWith(QLatin1String("vesk/patients/"))
                && !file.name.startsWith(QLatin1String("vesk/lists/")))
                continue;
            ++scanned;
            for (const QString &place : numberLookupsBesideTheIndex(CppSource::read(file)))
                found << file.name + QStringLiteral(": ") + place;
        }
        QVERIFY(scanned > 20);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestPersonPaths)
#include "tst_personpaths.moc"
