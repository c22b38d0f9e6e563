// Every code that writes payers, therapists or metatariffs and is an importer of outside records
// asks the one identity of its kind (Platform::PayerIdentity, Platform::BundleIdentity), and every
// importer of cases asks which stored payer a case names (Platform::PayerReference): a scan of
// the sources' SQL literals finds each writer of those tables, and one that does not name the
// identity fails here unless it is listed below as no importer.
#include "cppsource.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QtTest>

namespace IdentityScan {

// The string literals of a C++ source (adjacent literals joined as the compiler joins them) and
// its code alone (comments and the insides of literals blanked).
struct Source
{
    QStringList literals;
    QString code;
};

Source read(const QString &text)
{
    Source s;
    for (const CppSource::Token &t : CppSource::stringLiterals(text))
        s.literals << t.text;
    s.code = CppSource::codeOnly(text);
    return s;
}

const QStringList kHolderTables{QStringLiteral("zahler_2_vesk"),
                                QStringLiteral("therapeuten_1_vesk")};
const QStringList kBundleTables{QStringLiteral("metatitel_vesk"),
                                QStringLiteral("metatarife_2_vesk")};
const QStringList kCaseTables{QStringLiteral("patienten_1_vesk")};

// The tables of ours the source writes: by a statement naming them, or by a statement whose
// table is built ("INSERT INTO " + table) in a source that names them.
QStringList writtenTables(const Source &s)
{
    static const QRegularExpression direct(
        QStringLiteral("\\b(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|REPLACE\\s+INTO|UPDATE)\\s+"
                       "(\\w+)\\b"));
    static const QRegularExpression built(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|REPLACE\\s+INTO|UPDATE)\\s*$"));
    QStringList written;
    bool buildsTable = false;
    QStringList named;
    for (const QString &literal : s.literals) {
        auto it = direct.globalMatch(literal);
        while (it.hasNext()) {
            const QString table = it.next().captured(1);
            if ((kHolderTables.contains(table) || kBundleTables.contains(table)
                 || kCaseTables.contains(table))
                && !written.contains(table))
                written << table;
        }
        buildsTable = buildsTable || built.match(literal).hasMatch();
        static const QRegularExpression anyTable(QStringLiteral(
            "\\b(zahler_2_vesk|therapeuten_1_vesk|metatitel_vesk|metatarife_2_vesk|"
            "patienten_1_vesk)\\b"));
        auto names = anyTable.globalMatch(literal);
        while (names.hasNext()) {
            const QString table = names.next().captured(1);
            if (!named.contains(table))
                named << table;
        }
    }
    if (buildsTable) {
        for (const QString &table : qAsConst(named)) {
            if (!written.contains(table))
                written << table;
        }
    }
    return written;
}

// What the source lacks of the identities its writes need: "" where nothing.
QString missingIdentity(const Source &s, const QStringList &written)
{
    const auto calls = [&s](const QString &identity) {
        return QRegularExpression(QStringLiteral("\\b") + identity + QStringLiteral("\\b"))
                   .match(s.code)
                   .hasMatch()
               && QRegularExpression(QStringLiteral("\\bdecide\\s*\\(")).match(s.code).hasMatch();
    };
    QStringList missing;
    bool holders = false, bundles = false, cases = false;
    for (const QString &t : written) {
        holders = holders || kHolderTables.contains(t);
        bundles = bundles || kBundleTables.contains(t);
        cases = cases || kCaseTables.contains(t);
    }
    if (holders && !calls(QStringLiteral("PayerIdentity")))
        missing << QStringLiteral("PayerIdentity");
    if (bundles && !calls(QStringLiteral("BundleIdentity")))
        missing << QStringLiteral("BundleIdentity");
    if (cases && !calls(QStringLiteral("PayerReference")))
        missing << QStringLiteral("PayerReference");
    return missing.join(QStringLiteral(", "));
}

} // namespace IdentityScan

class IdentityImportersTest : public QObject
{
    Q_OBJECT

private slots:
    // The scan itself: statements in code, built ones, and none in comments.
    void scan_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("missing");
        QTest::newRow("insert of payers")
            << "db.exec(QStringLiteral(\"INSERT INTO zahler_2_vesk (nr) VALUES (?);\"));"
            << "PayerIdentity";
        QTest::newRow("update split over literals")
            << "db.exec(QStringLiteral(\"UPDATE \"\n  \"metatitel_vesk SET text = ?\"));"
            << "BundleIdentity";
        QTest::newRow("built table name")
            << "const QString t = \"therapeuten_1_vesk\";\n"
               "db.exec(QStringLiteral(\"INSERT INTO \") + t + \"(nr) VALUES (?)\");"
            << "PayerIdentity";
        QTest::newRow("asks the identity")
            << "Platform::PayerIdentity ids; if (ids.decide(h).verdict == 0)\n"
               "db.exec(\"INSERT OR REPLACE INTO zahler_2_vesk VALUES (?)\");"
            << "";
        QTest::newRow("the identity named only in a comment")
            << "// PayerIdentity decide(\ndb.exec(\"INSERT INTO zahler_2_vesk VALUES (?)\");"
            << "PayerIdentity";
        QTest::newRow("built insert of cases")
            << "const QString t = QStringLiteral(\"patienten_1_vesk\");\n"
               "db.exec(QStringLiteral(\"INSERT INTO \") + t + \" (nr) VALUES (?)\");"
            << "PayerReference";
        QTest::newRow("a case importer asking the payer reference")
            << "using R = Platform::PayerReference; payers.decide(fields);\n"
               "db.exec(\"UPDATE patienten_1_vesk SET zahl_nr = ?\");"
            << "";
        QTest::newRow("a statement in a comment") << "// INSERT INTO zahler_2_vesk\nint x;" << "";
        QTest::newRow("reading only") << "db.exec(\"SELECT nr FROM metatarife_2_vesk;\");" << "";
        QTest::newRow("archive table") << "db.exec(\"INSERT INTO r_zahler_1_vesk VALUES (?)\");"
                                       << "";
    }
    void scan()
    {
        QFETCH(QString, source);
        QFETCH(QString, missing);
        const IdentityScan::Source s = IdentityScan::read(source);
        QCOMPARE(IdentityScan::missingIdentity(s, IdentityScan::writtenTables(s)), missing);
    }

    // Every source that writes payers, therapists or metatariffs either asks their identity or
    // is no importer of outside records (listed with why).
    void everyImporterAsksTheIdentity()
    {
        const QHash<QString, const char *> noImporter{
            {QStringLiteral("vesk/catalogue/core/metatariffstore.cpp"),
             "the metatariff window stores what the user typed"},
            {QStringLiteral("vesk/masterdata/core/metatariffupdate.cpp"),
             "gives stored positions the texts and tax points of the catalogue"},
            {QStringLiteral("vesk/tariffbuild/medidatabuilder.cpp"),
             "fills the MediData list database it builds, not a practice"},
            {QStringLiteral("vesk/database/core/payernumbers.cpp"),
             "writes the number counters by a built table name"},
            {QStringLiteral("vesk/billing/core/invoicemaking.cpp"),
             "copies an invoice's rows into its archive tables"},
            {QStringLiteral("vesk/printing/core/invoicearchive.cpp"),
             "writes the invoice archive's own tables"},
        };
        // Sources that write some of the tables as no importer and others as one: only the
        // tables named here are left out of their scan.
        const QHash<QString, QStringList> noImporterOf{
            // The upgrade copies the practice's own older metatariff table; its take-over of the
            // partner list asks PayerIdentity.
            {QStringLiteral("vesk/database/core/practiceupgrades.cpp"),
             {QStringLiteral("metatarife_2_vesk")}},
            // Cases written from what the user typed or chose, not from a file.
            {QStringLiteral("vesk/patients/core/patientcases.cpp"), IdentityScan::kCaseTables},
            {QStringLiteral("vesk/services/core/casestore.cpp"), IdentityScan::kCaseTables},
            {QStringLiteral("vesk/services/widgets/lewindow_case.cpp"), IdentityScan::kCaseTables},
            {QStringLiteral("vesk/forms/pinputlines_db.cpp"), IdentityScan::kCaseTables},
            // The person list gives no payer number: a case's payer is ours, looked up by the
            // insurer's EAN here.
            {QStringLiteral("vesk/patients/core/personlistimport.cpp"), IdentityScan::kCaseTables},
            // Names the case table among the tables whose deletions it records.
            {QStringLiteral("vesk/database/core/recorddeletions.cpp"), IdentityScan::kCaseTables},
            // Reads the cases' payer numbers to keep their payers.
            {QStringLiteral("vesk/masterdata/core/masterfiles.cpp"), IdentityScan::kCaseTables},
        };
        QStringList found, writers;
        int scanned = 0;
        for (const CppSource::File &file :
             CppSource::files({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                               QStringLiteral("platform")})) {
            const QString &name = file.name;
            ++scanned;
            const IdentityScan::Source s = IdentityScan::read(CppSource::read(file));
            QStringList written = IdentityScan::writtenTables(s);
            if (written.isEmpty())
                continue;
            for (const QString &table : noImporterOf.value(name))
                written.removeAll(table);
            writers << name;
            const QString missing = IdentityScan::missingIdentity(s, written);
            if (!missing.isEmpty() && !noImporter.contains(name))
                found << name + QStringLiteral(" writes ") + written.join(QLatin1Char(','))
                             + QStringLiteral(" without ") + missing;
        }
        QVERIFY(scanned > 100);
        // The scan finds the payer and case importers (the master-data import writes all four
        // tables, the patient imports write cases).
        for (const char *importer : {"vesk/masterdata/core/masterfiles.cpp",
                                     "vesk/patients/core/mappedimport.cpp",
                                     "vesk/patients/core/patientfile.cpp",
                                     "vesk/database/core/practiceupgrades.cpp"})
            QVERIFY2(writers.contains(QLatin1String(importer)),
                     qPrintable(writers.join(QLatin1Char('\n'))));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(IdentityImportersTest)
#include "tst_identityimporters.moc"
