// Which source files write the invoices, their copies, the services and the cases: a scan of the
// C++ code that parses each statement's string literals and fails on a write from a file not
// listed here.
#include "testsupport.h"

#include "testregistry.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The tables whose writers must check what they loaded.
const QStringList kTables = {QStringLiteral("r_vesk"),
                             QStringLiteral("r_rechpos_1_vesk"),
                             QStringLiteral("rechpos_1_vesk"),
                             QStringLiteral("r_patienten_1_vesk"),
                             QStringLiteral("r_therapeuten_1_vesk"),
                             QStringLiteral("r_zahler_1_vesk"),
                             QStringLiteral("patienten_1_vesk")};

// One C++ statement (up to a ';' outside literals and comments): its code without literals and
// the texts of its string literals.
struct Statement
{
    QString code;
    QStringList literals;
    int line = 0;
    int function = -1; // the function body it stands in (numbered in the file); -1: outside any
};

// Splits source into statements; comments are dropped, escapes in literals kept as written.
QList<Statement> statementsOf(const QString &source)
{
    QList<Statement> list;
    Statement current;
    int line = 1;
    current.line = 1;
    // The open braces: true for a namespace, class or enum body, false for a block of code.
    QList<bool> scopes;
    int functions = 0;
    int parens = 0; // open parentheses outside literals and comments
    const auto functionNow = [&scopes, &functions]() {
        return scopes.contains(false) ? functions : -1;
    };
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('\n'))
            ++line;
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < source.size() && source.at(i) != QLatin1Char('\n'))
                ++i;
            ++line;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < source.size() && !(source.at(i) == QLatin1Char('*') && source.at(i + 1) == QLatin1Char('/'))) {
                if (source.at(i) == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) { // a character literal: ';' or '"' inside is no code
            current.code += c;
            ++i;
            while (i < source.size() && source.at(i) != QLatin1Char('\'')) {
                if (source.at(i) == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            current.code += QLatin1Char('\'');
            continue;
        }
        if (c == QLatin1Char('"')) {
            QString text;
            ++i;
            while (i < source.size() && source.at(i) != QLatin1Char('"')) {
                if (source.at(i) == QLatin1Char('\\') && i + 1 < source.size()) {
                    text += source.at(i);
                    ++i;
                }
                text += source.at(i);
                ++i;
            }
            current.literals << text;
            current.code += QStringLiteral("\"\"");
            continue;
        }
        if (c == QLatin1Char('('))
            ++parens;
        else if (c == QLatin1Char(')') && parens > 0)
            --parens;
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            // Braces end a statement too, except those of an initialiser list ("= {" … "};") and
            // of a braced argument or lambda inside a call's parentheses.
            const bool initialiser = c != QLatin1Char(';')
                                     && (current.code.trimmed().endsWith(QLatin1Char('='))
                                         || current.code.contains(QLatin1String("[] =")) || parens > 0);
            if (!initialiser) {
                if (c == QLatin1Char('{')) {
                    static const QRegularExpression scope(
                        QStringLiteral("\\b(namespace|class|struct|enum)\\b[^()]*$|extern\\s*\"\"\\s*$"));
                    const bool isScope = scope.match(current.code).hasMatch();
                    if (!isScope && !scopes.contains(false))
                        ++functions;
                    scopes << isScope;
                } else if (c == QLatin1Char('}') && !scopes.isEmpty()) {
                    scopes.removeLast();
                }
                current.function = current.function < 0 ? functionNow() : current.function;
                if (!current.code.trimmed().isEmpty() || !current.literals.isEmpty())
                    list << current;
                current = Statement();
                current.line = line;
                current.function = functionNow();
                continue;
            }
        }
        current.code += c;
    }
    if (!current.code.trimmed().isEmpty())
        list << current;
    return list;
}

const QRegularExpression &writeVerb()
{
    static const QRegularExpression verb(
        QStringLiteral("\\b(INSERT(\\s+OR\\s+\\w+)?\\s+INTO|UPDATE|DELETE\\s+FROM|REPLACE\\s+INTO)\\s+(\\w+(\\.\\w+)?)?"),
        QRegularExpression::CaseInsensitiveOption);
    return verb;
}

const QRegularExpression &writerCall()
{
    static const QRegularExpression call(
        QStringLiteral("\\b(insert|copy|write|store|delete|remove|replace|update)\\w*\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    return call;
}

// A table put into a statement from a member or a field (m_tableName, t.table): it may have been
// set in any function of the file.
const QRegularExpression &tableHeldElsewhere()
{
    static const QRegularExpression held(
        QStringLiteral("\\+\\s*(m_\\w*table\\w*|\\w+\\s*(\\.|->)\\s*\\w*table\\w*)\\b(?!\\s*\\()"),
        QRegularExpression::CaseInsensitiveOption);
    return held;
}

// The protected tables the source writes: a write statement naming one; a write statement whose
// table is put in from elsewhere (a variable, an argument) while the function or, for a table
// held by a member or field, the file names a table in a literal; a call of a writing function
// with a table's name as a literal argument (of a copy, the last one named: a copy names its
// source before its target).
QSet<QString> writtenTables(const QString &source)
{
    QSet<QString> written;
    // Table names standing alone in a literal, by the function they stand in (-1: outside any,
    // which every function of the file may use).
    QMap<int, QSet<QString>> named;
    QSet<QString> namedInFile;
    QSet<int> dynamicWrites;
    bool heldWrite = false;
    static const QRegularExpression copyCall(QStringLiteral("\\bcopy\\w*\\s*\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const Statement &s : statementsOf(source)) {
        for (const QString &literal : s.literals) {
            if (kTables.contains(literal.trimmed())) {
                named[s.function] << literal.trimmed();
                namedInFile << literal.trimmed();
            }
        }
        const QString sql = s.literals.join(QString());
        QRegularExpressionMatchIterator it = writeVerb().globalMatch(sql);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QString table = m.captured(3).toLower();
            table = table.section(QLatin1Char('.'), -1);
            // A table put in between the verb and SET, VALUES or a column list is no name.
            static const QStringList keywords = {QStringLiteral("set"), QStringLiteral("select"),
                                                 QStringLiteral("values"), QStringLiteral("default")};
            if (keywords.contains(table))
                table.clear();
            if (table.isEmpty()) {
                dynamicWrites << s.function;
                heldWrite = heldWrite || tableHeldElsewhere().match(s.code).hasMatch();
            } else if (kTables.contains(table)) {
                written << table;
            }
        }
        if (writerCall().match(s.code).hasMatch()) {
            QStringList tables;
            for (const QString &literal : s.literals) {
                if (kTables.contains(literal.trimmed()))
                    tables << literal.trimmed();
            }
            if (copyCall.match(s.code).hasMatch() && !writeVerb().match(sql).hasMatch() && !tables.isEmpty())
                tables = QStringList{tables.last()};
            for (const QString &table : qAsConst(tables))
                written << table;
        }
    }
    for (int function : dynamicWrites)
        written += named.value(function) + named.value(-1);
    if (heldWrite)
        written += namedInFile;
    return written;
}

QString read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The stores allowed to write these tables, with the tables each writes. A new writer fails the
// scan until it goes through one of them (or is listed here with its check of what it loaded).
const QMap<QString, QStringList> &allowedWriters()
{
    static const QMap<QString, QStringList> allowed = {
        {"vesk/billing/core/invoicearchiveremoval.cpp",
         {"r_vesk", "r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk", "r_rechpos_1_vesk"}},
        {"vesk/billing/core/invoicemaking.cpp",
         {"r_rechpos_1_vesk", "rechpos_1_vesk", "r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk"}},
        {"vesk/billing/core/invoiceundo.cpp", {"rechpos_1_vesk"}},
        {"vesk/billing/generator/core/generatorrun.cpp", {"r_rechpos_1_vesk", "rechpos_1_vesk"}},
        {"vesk/billing/dayclinic/core/dayclinicservices.cpp", {"rechpos_1_vesk"}},
        // The upgrade that gives services sharing a key keys of their own.
        {"vesk/database/core/servicekeys.cpp", {"rechpos_1_vesk"}},
        // The triggers that record a service deleted or corrected: they write no service.
        {"vesk/database/core/servicedeletions.cpp", {"r_rechpos_1_vesk", "rechpos_1_vesk"}},
        {"vesk/billing/payments/core/paymentstore.cpp", {"r_vesk"}},
        {"vesk/printing/core/invoicearchive.cpp",
         {"r_vesk", "r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk"}},
        {"vesk/printing/core/storeddocuments.cpp", {"r_vesk"}},
        {"vesk/printing/core/reminders.cpp", {"r_vesk"}},
        {"vesk/xmlinvoice/tools/core/storedinvoicecorrection.cpp",
         {"r_vesk", "r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk"}},
        {"vesk/xmlinvoice/tools/core/bulkchange.cpp", {"r_vesk"}},
        {"vesk/xmlinvoice/batch/core/xmlbatchoptions.cpp", {"r_patienten_1_vesk"}},
        {"vesk/services/core/casestore.cpp", {"rechpos_1_vesk"}},
        {"vesk/services/core/invoicechange.cpp", {"rechpos_1_vesk"}},
        {"vesk/services/core/delegatedtherapist.cpp", {"rechpos_1_vesk"}},
        {"vesk/services/core/groupchange.cpp", {"rechpos_1_vesk"}},
        {"vesk/services/core/serviceexchange.cpp", {"rechpos_1_vesk"}},
        {"vesk/services/core/manyentrystore.cpp", {"rechpos_1_vesk"}},
        // The day's pricing of stored rows, in the transaction of the writer that touched the day.
        {"vesk/services/core/daypricing.cpp", {"rechpos_1_vesk"}},
        // The cases. The forms compare what they loaded (every column they save, the record of
        // deletions and the person of the number) in their save's transaction.
        {"vesk/forms/pinputlines_db.cpp", {"patienten_1_vesk"}},
        // The patient list's discharge and deletion, over the stamp the list took of the case.
        {"vesk/patients/core/patientcases.cpp", {"patienten_1_vesk"}},
        // The service window's language of its case: the record of deletions and the language it
        // shows, compared in the transaction that writes.
        {"vesk/services/widgets/lewindow_case.cpp", {"patienten_1_vesk"}},
        // Imports of outside records: they load no case; each record goes only to a number whose
        // cases name its person, or to a new one, checked in the import's transaction.
        {"vesk/patients/core/mappedimport.cpp", {"patienten_1_vesk"}},
        {"vesk/patients/core/patientfile.cpp", {"patienten_1_vesk"}},
        {"vesk/patients/core/personlistimport.cpp", {"patienten_1_vesk"}},
    };
    return allowed;
}

} // namespace

class TestRecordWriters : public QObject
{
    Q_OBJECT

private slots:
    // The scanner itself, on the shapes writers take.
    void scannerFindsWrites_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("statement") << "db.exec(QStringLiteral(\"UPDATE r_vesk SET x = ? WHERE nr = ?;\"), {a, b});"
                                   << QStringList{"r_vesk"};
        QTest::newRow("split over literals")
            << "db.exec(QStringLiteral(\"DELETE \")\n + QStringLiteral(\"FROM rechpos_1_vesk WHERE i = ?;\"), {i});"
            << QStringList{"rechpos_1_vesk"};
        QTest::newRow("insert or replace")
            << "q.prepare(\"INSERT OR REPLACE INTO r_zahler_1_vesk (r_nr) VALUES (?)\");" << QStringList{"r_zahler_1_vesk"};
        QTest::newRow("table from a variable")
            << "const char *t[] = {\"r_patienten_1_vesk\"};\nfor (auto x : t) db.exec(QStringLiteral(\"DELETE FROM \") + x);"
            << QStringList{"r_patienten_1_vesk"};
        QTest::newRow("table read in another function")
            << "int a() { return largest(db, \"r_zahler_1_vesk\", \"nr\"); }\n"
               "void b() { db.exec(QStringLiteral(\"INSERT INTO \") + table + QStringLiteral(\" VALUES (?);\"), {n}); }"
            << QStringList();
        QTest::newRow("table named in the same function")
            << "namespace {\nvoid b() {\n for (auto t : {\"rechpos_1_vesk\"}) {\n db.exec(\"DELETE FROM \" + t); } }\n}"
            << QStringList{"rechpos_1_vesk"};
        QTest::newRow("writer called with the table")
            << "insertCasePositions(db, QStringLiteral(\"r_rechpos_1_vesk\"), rows);" << QStringList{"r_rechpos_1_vesk"};
        QTest::newRow("read only") << "db.exec(\"SELECT nr FROM r_vesk WHERE nr = ?;\", {n});\n"
                                      "tableColumnList(QStringLiteral(\"rechpos_1_vesk\"));"
                                   << QStringList();
        QTest::newRow("in a comment") << "// UPDATE r_vesk SET x = 1;\n/* DELETE FROM rechpos_1_vesk */" << QStringList();
        QTest::newRow("another table") << "db.exec(\"UPDATE zahler_2_vesk SET a = ?;\", {a});" << QStringList();
        QTest::newRow("the cases") << "db.exec(\"UPDATE patienten_1_vesk SET sprache = ? WHERE nr = ?;\", {a, n});"
                                   << QStringList{"patienten_1_vesk"};
        QTest::newRow("a copy is not the case")
            << "db.exec(\"DELETE FROM r_patienten_1_vesk WHERE r_nr = ?;\", {n});" << QStringList{"r_patienten_1_vesk"};
        QTest::newRow("table held by a member")
            << "bool A::isCases() const { return m_tableName == QLatin1String(\"patienten_1_vesk\"); }\n"
               "void A::save() { db.exec(QLatin1String(\"UPDATE \") + m_tableName + QLatin1String(\" SET a = ?;\"), {a}); }"
            << QStringList{"patienten_1_vesk"};
        QTest::newRow("table held by a field")
            << "void a() { t.table = QStringLiteral(\"patienten_1_vesk\"); }\n"
               "void b() { const QString u = QStringLiteral(\"UPDATE \") + t.table + QStringLiteral(\" SET x = ?;\"); }"
            << QStringList{"patienten_1_vesk"};
        QTest::newRow("copy from the case into its copy")
            << "return copyRow(cols, QStringLiteral(\"patienten_1_vesk\"), where,\n {a.value(QStringLiteral(\"nr\"))},"
               " QStringLiteral(\"r_patienten_1_vesk\"), &found);"
            << QStringList{"r_patienten_1_vesk"};
        QTest::newRow("temporary copy") << "db.exec(\"INSERT INTO r_patienten_1_vesk SELECT * FROM temp.kept;\");"
                                        << QStringList{"r_patienten_1_vesk"};
    }
    void scannerFindsWrites()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, tables);
        QStringList found = writtenTables(source).values();
        found.sort();
        tables.sort();
        QCOMPARE(found, tables);
    }

    // Every write of these tables in the programs' code comes from a listed store.
    void onlyTheStoresWriteInvoicesAndServices()
    {
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QMap<QString, QStringList> found;
        for (const QString &folder : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                      QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
                                      QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
            QDirIterator it(root + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QStringList tables = writtenTables(read(path)).values();
                if (tables.isEmpty())
                    continue;
                tables.sort();
                found.insert(path.mid(root.size()), tables);
            }
        }
        QVERIFY2(!found.isEmpty(), "no source found");
        QStringList outside;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            const QStringList allowed = allowedWriters().value(it.key());
            for (const QString &table : it.value()) {
                if (!allowed.contains(table))
                    outside << it.key() + QStringLiteral(": ") + table;
            }
        }
        QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("writers outside the stores: ") + outside.join(", ")));
        QStringList gone;
        for (auto it = allowedWriters().cbegin(); it != allowedWriters().cend(); ++it) {
            if (!found.contains(it.key()))
                gone << it.key();
        }
        QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("listed but writing no more: ") + gone.join(", ")));
    }
};

VESK_TEST(TestRecordWriters)
#include "tst_recordwriters.moc"
