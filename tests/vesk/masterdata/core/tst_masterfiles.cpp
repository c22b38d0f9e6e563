// The master-data text files on real practice databases: export then import gives the same
// bytes, older layouts are read, hostile files are refused or rolled back and reported.
#include "masterfiles.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>
#include <algorithm>
#include <memory>

using MasterFiles::Kind;
using MasterFiles::Mode;

namespace {

// A fresh practice database in a folder of its own, open.
struct Practice
{
    TestSupport::TempProgramFolder folder;
    std::unique_ptr<PSQLiteDatabase> db;
    Practice()
    {
        createPracticeDatabase(folder.file("praxis.db"));
        db.reset(new PSQLiteDatabase(folder.file("praxis.db")));
        db->open();
    }
    ~Practice() { db->close(); }
    bool exec(const QString &sql, const QVariantList &params = {})
    {
        db->exec(sql, params);
        return db->lastError().isEmpty();
    }
    QList<QStringList> rows(const QString &sql)
    {
        db->exec(sql);
        return db->rows();
    }
};

// Sample rows of each kind: Latin-1 letters, quotes, NULLs, blanks around values.
const char *const kSamples[] = {
    // tariffs
    "INSERT INTO tarife_vesk VALUES ('A''1', ' Gespräch ', '12.50', '21.20'), ('B2', NULL, '', "
    "'5.00');",
    // metatariffs: one with two positions, one without, one position without title
    "INSERT INTO metatitel_vesk VALUES ('M1', 'Grundpaket'), ('M2', 'Ärztliche Leere');"
    "INSERT INTO metatarife_2_vesk VALUES ('M1','1','00.0010','Konsultation, erste 5 "
    "Min.','',NULL,'9.57','8.19',"
    "'0.89','0.89','0','16.56','TarM'), ('M1','2','Frei','Müller''s "
    "Salbe','X','4.70','','','','','0','9.40','Frei'),"
    "('M9','1','00.0020','ohne Titel','','','1','1','1','1','0','1','TarM');",
    // insurers
    "INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, ort, valid_from, typ) VALUES "
    "(33000, '7601003900001', '0', 'Beispiel Krankenversicherung Nord AG', 'Zürich', '20200101', "
    "'2'), "
    "(12, ' 7601 ', '4', 'Kasse ''Süd''', NULL, NULL, NULL);",
    // therapists
    "INSERT INTO therapeuten_1_vesk (nr, ean, zsr, name, vorname, spez, ortPrivat) VALUES "
    "(1, '7601000000001', 'Z123456', 'Beispiel', 'Hans', 'Innere\tMedizin', 'Bümpliz'), (2, NULL, "
    "'', 'Zweite', '', '', '');",
};

QString sqlOf(Kind kind)
{
    return QString::fromUtf8(kSamples[int(kind)]);
}

bool runScript(Practice &p, const QString &script)
{
    for (const QString &sql : script.split(QStringLiteral(");"), Qt::SkipEmptyParts)) {
        if (!p.exec(sql + QStringLiteral(");")))
            return false;
    }
    return true;
}

// A line with the fields of its layout: the given ones, then empty fields.
QString full(Kind kind, const QString &line, bool older = false)
{
    const QString head = older ? MasterFiles::olderHeader(kind) : MasterFiles::header(kind);
    return line + QString("\t").repeated(head.count('\t') - line.count('\t'));
}

} // namespace

class MasterFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("lines");
        QTest::newRow("own tariffs") << int(Kind::Tariffs) << 2;
        QTest::newRow("metatariffs") << int(Kind::Metatariffs) << 5;
        QTest::newRow("insurers") << int(Kind::Insurers) << 3;
        QTest::newRow("therapists") << int(Kind::Therapists) << 3;
    }

    // Exported, written, read back and imported into another practice: the second export is the
    // same bytes, Latin-1 with LF after every line.
    void roundTrip()
    {
        QFETCH(int, kind);
        QFETCH(int, lines);
        const Kind k = Kind(kind);
        Practice from;
        QVERIFY(runScript(from, sqlOf(k)));
        bool lossless = false;
        const QByteArray bytes
            = MasterFiles::encode(MasterFiles::exportText(*from.db, k), &lossless);
        QVERIFY(lossless);
        QCOMPARE(bytes.count('\n'), lines);
        QVERIFY(bytes.endsWith('\n'));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(bytes.contains("\xfc") || bytes.contains("\xe4")); // ü or ä in Latin-1
        const QString path = from.folder.file("export.txt");
        QVERIFY(MasterFiles::writeFile(path, bytes));
        bool ok = false;
        const QString read = MasterFiles::readFile(path, &ok);
        QVERIFY(ok);

        Practice to;
        QVERIFY(to.exec("INSERT INTO tarife_vesk VALUES ('OLD','alt','1','1');"));
        const MasterFiles::Result r = MasterFiles::importText(*to.db, k, Mode::Replace, read);
        QVERIFY2(r.committed, qPrintable(r.refused.join("; ")));
        QCOMPARE(MasterFiles::encode(MasterFiles::exportText(*to.db, k)), bytes);
        if (k == Kind::Tariffs) {
            QCOMPARE(to.rows("SELECT nr,text,tp,sfr FROM tarife_vesk ORDER BY nr;"),
                     (QList<QStringList>{{"A'1", "Gespräch", "12.50", "21.20"},
                                         {"B2", "", "", "5.00"}}));
        }
        if (k == Kind::Therapists)
            QCOMPARE(to.rows("SELECT spez FROM therapeuten_1_vesk WHERE nr = 1;"),
                     QList<QStringList>{{"Innere Medizin"}});
        if (k == Kind::Metatariffs) {
            // The position without a title comes back, under a title of its number without text.
            QCOMPARE(to.rows("SELECT metaNr,nr,text FROM metatarife_2_vesk ORDER BY metaNr, nr;"),
                     from.rows("SELECT metaNr,nr,text FROM metatarife_2_vesk ORDER BY metaNr, nr;"));
            QCOMPARE(to.rows("SELECT text FROM metatitel_vesk WHERE nr = 'M9';"),
                     QList<QStringList>{{""}});
        }
    }

    // The lines an export could not write whole are named with their first such letter.
    void unwritableLetters()
    {
        QCOMPARE(MasterFiles::unwritableLines(QStringLiteral("Nr\tName\n1\tMüller – €\n"
                                                             "2\tĆirić\n3\tA\U0001F600\n")),
                 (QStringList{"Zeile 3 (Ć)", QStringLiteral("Zeile 4 (\U0001F600)")}));
    }

    // Adding a practice's own metatariff export to it adds nothing and says so: every position
    // and every title line is there already.
    void addingWhatIsThereAddsNothing()
    {
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind::Metatariffs)));
        const QString text = MasterFiles::exportText(*p.db, Kind::Metatariffs);
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.skipped, r.lines);
    }

    // Files of the older layouts: insurers of zahler_1_vesk (20 fields) and metatariffs without
    // "bezif" (13 fields) load into the current tables and export in the current layout.
    void olderLayouts()
    {
        Practice p;
        const QString insurers = MasterFiles::olderHeader(Kind::Insurers) + "\n"
                                 + "500\t7601\t1\tBem\tSuva\tAbt\t\t\tPf\tStr "
                                   "1\t6000\tLuzern\tCH\tLU\t041\t\t\t\t\tx@y.ch\n";
        QCOMPARE(MasterFiles::olderHeader(Kind::Insurers).count('\t'), 19);
        MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Replace, insurers);
        QVERIFY(r.committed);
        QCOMPARE(p.rows("SELECT nr,gesetz,firma_bez,ort,email,ean_r,typ FROM zahler_2_vesk;"),
                 (QList<QStringList>{{"500", "1", "Suva", "Luzern", "x@y.ch", "", ""}}));
        QVERIFY(MasterFiles::exportText(*p.db, Kind::Insurers)
                    .startsWith(MasterFiles::header(Kind::Insurers) + "\n"));
        QCOMPARE(MasterFiles::header(Kind::Insurers).count('\t'), 28);

        const QString meta
            = MasterFiles::olderHeader(Kind::Metatariffs) + "\n"
              + "M1\tTitel\t1\t00.0010\tText\t1.00\t9.57\t8.19\t0.89\t0.89\t0\t16.56\tTarM\n";
        QCOMPARE(MasterFiles::olderHeader(Kind::Metatariffs).count('\t'), 12);
        r = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Replace, meta);
        QVERIFY(r.committed);
        QCOMPARE(p.rows("SELECT metaNr,nr,bezif IS NULL,preis,liste FROM metatarife_2_vesk;"),
                 (QList<QStringList>{{"M1", "00.0010", "1", "1.00", "TarM"}}));
        QCOMPARE(MasterFiles::exportText(*p.db, Kind::Metatariffs),
                 MasterFiles::header(Kind::Metatariffs)
                     + "\nM1\tTitel\t1\t00.0010\tText\t\t1.00\t9.57\t8.19\t0.89\t0.89\t0\t16."
                       "56\tTarM\n");
    }

    void refusedFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString insurers = MasterFiles::header(Kind::Insurers);
        QTest::newRow("CR LF insurers") << int(Kind::Insurers) << insurers + "\r\n1\tx\r\n";
        QTest::newRow("CR LF therapists")
            << int(Kind::Therapists) << MasterFiles::header(Kind::Therapists) + "\r\n";
        QTest::newRow("CR LF metatariffs")
            << int(Kind::Metatariffs) << MasterFiles::header(Kind::Metatariffs) + "\r\n";
        QTest::newRow("CR LF own tariffs") << int(Kind::Tariffs) << "X1\tText\t1\t2\r\n";
        QTest::newRow("empty insurer file") << int(Kind::Insurers) << "\n\n";
        QTest::newRow("therapists with the insurer header")
            << int(Kind::Therapists) << insurers + "\n";
        QTest::newRow("header in other case") << int(Kind::Insurers) << insurers.toUpper() + "\n";
        // Own-tariff files have no header: one of the other files must not replace the tariffs.
        QTest::newRow("own tariffs, a metatariff file")
            << int(Kind::Tariffs)
            << "\n" + MasterFiles::header(Kind::Metatariffs) + "\nM1\tTitel\t1\t00.0010\n";
        QTest::newRow("own tariffs, an older insurer file")
            << int(Kind::Tariffs) << MasterFiles::olderHeader(Kind::Insurers) + "\n500\tx\n";
        QTest::newRow("own tariffs, a therapist file")
            << int(Kind::Tariffs) << MasterFiles::header(Kind::Therapists) + "\n";
        const QByteArray utf16 = QByteArray("X\0001\000\t\000T\000\n\000", 10);
        // An empty file (a copy that failed) must not wipe the own tariffs.
        QTest::newRow("empty own-tariff file") << int(Kind::Tariffs) << "\n";
        QTest::newRow("own tariffs in UTF-16")
            << int(Kind::Tariffs) << QString::fromLatin1(utf16.constData(), utf16.size());
    }

    // A file of the wrong layout changes nothing.
    void refusedFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind(kind))));
        const QString before = MasterFiles::exportText(*p.db, Kind(kind));
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind(kind), Mode::Replace, text);
        QVERIFY(r.formatError);
        QVERIFY(!r.committed);
        QCOMPARE(MasterFiles::exportText(*p.db, Kind(kind)), before);
    }

    void badLineRollsBack_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("one field too many")
            << int(Mode::Replace) << QString("77" + QString("\tx").repeated(29))
            << "Zeile 4: 30 Felder, erwartet sind 29 wie in der Kopfzeile";
        QTest::newRow("number no number") << int(Mode::Replace) << full(Kind::Insurers, "abc\t7601")
                                          << "Zeile 4: die Nummer \"abc\" ist keine ganze Zahl";
        QTest::newRow("adding, too many")
            << int(Mode::Add) << QString("78" + QString("\tx").repeated(29))
            << "Zeile 4: 30 Felder, erwartet sind 29 wie in der Kopfzeile";
        // A line one field short would store every value after the gap in the column before
        // its own (the law as the remark, the name as the department).
        QTest::newRow("one field short")
            << int(Mode::Replace) << full(Kind::Insurers, "79\t7601\t1\tBem").chopped(1)
            << "Zeile 4: 28 Felder, erwartet sind 29 wie in der Kopfzeile";
        QTest::newRow("adding, one field short")
            << int(Mode::Add) << full(Kind::Insurers, "79\t7601\t1\tBem").chopped(1)
            << "Zeile 4: 28 Felder, erwartet sind 29 wie in der Kopfzeile";
    }

    // A bad line anywhere rolls the whole import back; the result names it.
    void badLineRollsBack()
    {
        QFETCH(int, mode);
        QFETCH(QString, line);
        QFETCH(QString, reason);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind::Insurers)));
        const QString before = MasterFiles::exportText(*p.db, Kind::Insurers);
        const QString text
            = MasterFiles::header(Kind::Insurers) + "\n" + full(Kind::Insurers, "700\t1") + "\n\n"
              + line + "\n" + full(Kind::Insurers, "701\t2") + "\n";
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Insurers, Mode(mode), text);
        QVERIFY(!r.formatError);
        QVERIFY(!r.committed);
        QCOMPARE(r.refused, QStringList{reason});
        QCOMPARE(MasterFiles::exportText(*p.db, Kind::Insurers), before);
    }

    // Replacing keeps the insurers patients need and those of the MediData list; updating
    // overwrites named insurers in the columns of the file only; adding skips stored numbers.
    void insurerModes()
    {
        Practice p;
        QVERIFY(p.exec(
            "INSERT INTO zahler_2_vesk (nr, firma_bez, typ, valid_from) VALUES (1, 'Eins', NULL, "
            "NULL), "
            "(2, 'Zwei', NULL, '20200101'), (3, 'Drei', '2', NULL), (4, 'Vier', '1', NULL);"));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 2);"));
        const QString older = MasterFiles::olderHeader(Kind::Insurers) + "\n";
        const QString line2 = "2\t\t1\t\tZwei" + QString("\t").repeated(15) + "\n";
        const QString line9 = "9\t\t\t\tNeun" + QString("\t").repeated(15) + "\n";

        MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Update, older + line2 + line9);
        QVERIFY(r.committed);
        QCOMPARE(r.changed, 1);
        QCOMPARE(r.added, 1);
        QCOMPARE(p.rows("SELECT nr,firma_bez,gesetz,valid_from FROM zahler_2_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"1", "Eins", "", ""},
                                     {"2", "Zwei", "1", "20200101"},
                                     {"3", "Drei", "", ""},
                                     {"4", "Vier", "", ""},
                                     {"9", "Neun", "", ""}}));

        r = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Add,
                                    older + full(Kind::Insurers, "1\t\t\t\tanders", true) + "\n"
                                        + full(Kind::Insurers, "5\t\t\t\tFünf", true) + "\n");
        QVERIFY(r.committed);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(p.rows("SELECT firma_bez FROM zahler_2_vesk WHERE nr IN (1, 5) ORDER BY nr;"),
                 (QList<QStringList>{{"Eins"}, {"Fünf"}}));

        r = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Replace, older + line9);
        QVERIFY(r.committed);
        QCOMPARE(r.kept, 2);
        QCOMPARE(p.rows("SELECT nr,firma_bez FROM zahler_2_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"2", "Zwei"}, {"3", "Drei"}, {"9", "Neun"}}));
    }

    // An insurer or therapist is known by its EAN, else by its name, never by the list's number
    // alone: in every mode a line naming another one under a stored number, or a stored EAN
    // under another number, is refused by name and nothing of it taken; a blank cell keeps the
    // stored value.
    void holdersByEan_data()
    {
        QTest::addColumn<int>("kind"); // 0 insurer 5 Helsana, 1 therapist 3 Beispiel Anna
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("storedEan");
        QTest::addColumn<QStringList>("line"); // nr, ean, name, ort
        QTest::addColumn<bool>("taken");
        const QString helsana = "7601003000016", css = "7601003000082";
        const int update = int(Mode::Update), add = int(Mode::Add), replace = int(Mode::Replace);
        QTest::newRow("other EAN, update") << 0 << update << helsana
                                           << QStringList{"5", css, "CSS", "Bern"} << false;
        QTest::newRow("other EAN, replace") << 0 << replace << helsana
                                            << QStringList{"5", css, "CSS", "Bern"} << false;
        QTest::newRow("no EAN, other name") << 0 << update << helsana
                                            << QStringList{"5", "", "CSS", "Bern"} << false;
        QTest::newRow("stored without EAN, other name")
            << 0 << update << "" << QStringList{"5", css, "CSS", "Bern"} << false;
        QTest::newRow("stored EAN under another number, update")
            << 0 << update << helsana << QStringList{"40", helsana, "CSS", "Bern"} << false;
        QTest::newRow("stored EAN under another number, add")
            << 0 << add << helsana << QStringList{"40", helsana, "CSS", "Bern"} << false;
        QTest::newRow("stored EAN under another number, replace")
            << 0 << replace << helsana << QStringList{"40", helsana, "CSS", "Bern"} << false;
        QTest::newRow("same EAN, blank place")
            << 0 << update << helsana << QStringList{"5", helsana, "Helsana AG", ""} << true;
        QTest::newRow("EAN added, same name")
            << 0 << update << "" << QStringList{"5", helsana, "HELSANA", ""} << true;
        QTest::newRow("therapist of a role, other EAN")
            << 1 << replace << "7601000000001"
            << QStringList{"3", "7601000000002", "Beispiel Bruno", "Bern"} << false;
        QTest::newRow("therapist, same EAN")
            << 1 << replace << "7601000000001"
            << QStringList{"3", "7601000000001", "Beispiel Anna", ""} << true;
    }
    void holdersByEan()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, storedEan);
        QFETCH(QStringList, line);
        QFETCH(bool, taken);
        Practice p;
        const Kind k = kind == 0 ? Kind::Insurers : Kind::Therapists;
        const QString table = kind == 0 ? "zahler_2_vesk" : "therapeuten_1_vesk";
        const QString nameSql = kind == 0 ? "firma_bez" : "name || ' ' || vorname";
        QVERIFY(kind == 0
                    ? p.exec("INSERT INTO zahler_2_vesk (nr, ean, firma_bez, ort) VALUES (5, '"
                             + storedEan + "', 'Helsana', 'Luzern');")
                    : p.exec("INSERT INTO therapeuten_1_vesk (nr, ean, name, vorname, ort) VALUES "
                             "(3, '" + storedEan + "', 'Beispiel', 'Anna', 'Luzern');"));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 5);"));
        QStringList cells;
        const QStringList name = line.at(2).split(' ');
        for (const QString &c : MasterFiles::header(k).split('\t'))
            cells << (c == "nr"                            ? line.at(0)
                      : c == "ean"                         ? line.at(1)
                      : c == "firma_bez"                   ? line.at(2)
                      : c == "name"                        ? name.value(0)
                      : c == "vorname"                     ? name.value(1)
                      : c == "ort"                         ? line.at(3)
                                                           : QString());
        const MasterFiles::Result r = MasterFiles::importText(
            *p.db, k, Mode(mode), MasterFiles::header(k) + "\n" + cells.join('\t') + "\n",
            {"3"});
        QCOMPARE(r.refused.size(), taken ? 0 : 1);
        QCOMPARE(r.committed, taken);
        const QString number = kind == 0 ? "5" : "3";
        const QList<QStringList> rows
            = p.rows("SELECT nr, " + nameSql + ", ort FROM " + table + " ORDER BY nr;");
        if (taken) {
            QCOMPARE(r.changed, 1);
            QCOMPARE(rows, (QList<QStringList>{{number, line.at(2), "Luzern"}}));
        } else {
            QCOMPARE(r.changed + r.added, 0);
            QVERIFY2(r.refused.first().contains(line.at(0) == "40" ? QString("die EAN " + line.at(1))
                                                                   : QString("die Nummer " + number)),
                     qPrintable(r.refused.first()));
            QCOMPARE(rows, (QList<QStringList>{
                               {number, kind == 0 ? "Helsana" : "Beispiel Anna", "Luzern"}}));
        }
    }

    // Our payer 6 without an EAN, payer of patient 1, and our therapist 3 without a GLN: another
    // practice's list (or an own older export, once the number was given again) naming someone
    // else under the number is refused and named in "Aktualisieren" and "Ersetzen", skipped and
    // named when adding; the stored row stays, so the next invoice goes to our payer.
    void holderWithoutEanUnderOurNumber_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("line"); // name, street
        QTest::addColumn<QString>("named");
        const QString payer = "die Nummer 6 ist hier Sozialamt Zürich, die Datei nennt Muster "
                              "Treuhand AG (anders: Name, strasse)";
        const QString street = "die Nummer 6 ist hier Sozialamt Zürich, die Datei nennt "
                               "Sozialamt Zürich (anders: strasse)";
        const QString therapist = "die Nummer 3 ist hier Beispiel Anna, die Datei nennt Muster "
                                  "Bruno (anders: Name)";
        for (const int mode : {int(Mode::Update), int(Mode::Replace), int(Mode::Add)}) {
            const char *m = mode == int(Mode::Update) ? "update"
                            : mode == int(Mode::Replace) ? "replace" : "add";
            QTest::addRow("payer of another practice, %s", m)
                << 0 << mode << QStringList{"Muster Treuhand AG", "Bahnhofstr. 1"} << payer;
            QTest::addRow("same name, another street, %s", m)
                << 0 << mode << QStringList{"Sozialamt Zürich", "Bahnhofstr. 1"} << street;
            QTest::addRow("therapist without GLN, %s", m)
                << 1 << mode << QStringList{"Muster Bruno", ""} << therapist;
        }
    }
    void holderWithoutEanUnderOurNumber()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QStringList, line);
        QFETCH(QString, named);
        Practice p;
        const Kind k = kind == 0 ? Kind::Insurers : Kind::Therapists;
        QVERIFY(p.exec("INSERT INTO zahler_2_vesk (nr, firma_bez, strasse, ort) VALUES "
                       "(6, 'Sozialamt Zürich', 'Amtshaus', 'Zürich');"));
        QVERIFY(p.exec("INSERT INTO therapeuten_1_vesk (nr, name, vorname, ort) VALUES "
                       "(3, 'Beispiel', 'Anna', 'Luzern');"));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 6);"));
        const QString before = MasterFiles::exportText(*p.db, k);
        const QStringList name = line.at(0).split(' ');
        QStringList cells;
        for (const QString &c : MasterFiles::header(k).split('\t'))
            cells << (c == "nr"          ? (kind == 0 ? "6" : "3")
                      : c == "firma_bez" ? line.at(0)
                      : c == "name"      ? name.value(0)
                      : c == "vorname"   ? name.value(1)
                      : c == "strasse"   ? line.at(1)
                                         : QString());
        const MasterFiles::Result r = MasterFiles::importText(
            *p.db, k, Mode(mode), MasterFiles::header(k) + "\n" + cells.join('\t') + "\n", {"3"});
        QCOMPARE(r.changed + r.added, 0);
        if (Mode(mode) == Mode::Add) {
            QVERIFY(r.committed);
            QCOMPARE(r.skippedLines, QStringList{"Zeile 2: " + named + "; nicht hinzugefügt"});
        } else {
            QVERIFY(!r.committed);
            QCOMPARE(r.refused, QStringList{"Zeile 2: " + named + "; nicht übernommen"});
        }
        QCOMPARE(MasterFiles::exportText(*p.db, k), before);
        const QString report = r.report().text("erfolgreich", "nur zum Teil");
        QVERIFY2(report.contains(named) && !report.contains("erfolgreich"), qPrintable(report));
    }

    // Every importer of payers and therapists through the everyday cases: the record again, in
    // capitals, with a decomposed umlaut, from another installation under its own number, in the
    // older layout, and again after a restart: the stored row is taken (blank cells keep it) or
    // named, never doubled or overwritten by another one.
    void holderEverydayCases_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("older");
        QTest::addColumn<QStringList>("line"); // nr, name, place
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("skipped"); // "" none
        const QString alike = "Zeile 2: die Nummer %1 gleicht in Name und Adresse der "
                              "gespeicherten Nummer %2 (%3); nicht hinzugefügt";
        const QString decomposed = QString::fromUtf8("Sozialamt Zu\xcc\x88rich");
        for (const int mode : {int(Mode::Update), int(Mode::Replace), int(Mode::Add)}) {
            const char *m = mode == int(Mode::Update) ? "update"
                            : mode == int(Mode::Replace) ? "replace" : "add";
            const bool adding = mode == int(Mode::Add);
            const QString stored6 = "Zeile 2: die Nummer \"6\" ist schon gespeichert";
            const QString stored3 = "Zeile 2: die Nummer \"3\" ist schon gespeichert";
            QTest::addRow("payer again, %s", m) << 0 << mode << false
                << QStringList{"6", "Sozialamt Zürich", "Zürich"} << (adding ? 0 : 1)
                << (adding ? stored6 : QString());
            QTest::addRow("payer in capitals, %s", m) << 0 << mode << false
                << QStringList{"6", "SOZIALAMT ZÜRICH", "ZÜRICH"} << (adding ? 0 : 1)
                << (adding ? stored6 : QString());
            QTest::addRow("payer, decomposed umlaut, %s", m) << 0 << mode << false
                << QStringList{"6", decomposed, ""} << (adding ? 0 : 1)
                << (adding ? stored6 : QString());
            QTest::addRow("payer in the older layout, %s", m) << 0 << mode << true
                << QStringList{"6", "Sozialamt Zürich", "Zürich"} << (adding ? 0 : 1)
                << (adding ? stored6 : QString());
            QTest::addRow("payer from another installation, %s", m) << 0 << mode << false
                << QStringList{"12", "SOZIALAMT ZÜRICH", "Zürich"} << 0
                << alike.arg("12", "6", "Sozialamt Zürich");
            QTest::addRow("therapist in capitals, %s", m) << 1 << mode << false
                << QStringList{"3", "BEISPIEL ANNA", "LUZERN"} << (adding ? 0 : 1)
                << (adding ? stored3 : QString());
            QTest::addRow("therapist from another installation, %s", m) << 1 << mode << false
                << QStringList{"9", "Beispiel Anna", "Luzern"} << 0
                << alike.arg("9", "3", "Beispiel Anna");
            QTest::addRow("payer from another installation, a dash for a blank, %s", m)
                << 0 << mode << false << QStringList{"12", "SOZIALAMT–ZÜRICH", "Zürich"}
                << 0 << alike.arg("12", "6", "Sozialamt Zürich");
            QTest::addRow("payer from another installation, its place blank, %s", m)
                << 0 << mode << false << QStringList{"12", "Sozialamt Zürich", ""} << 0
                << alike.arg("12", "6", "Sozialamt Zürich");
            QTest::addRow("therapist from another installation, first name and place blank, %s",
                          m)
                << 1 << mode << false << QStringList{"9", "BEISPIEL", ""} << 0
                << alike.arg("9", "3", "Beispiel Anna");
        }
    }
    void holderEverydayCases()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(bool, older);
        QFETCH(QStringList, line);
        QFETCH(int, changed);
        QFETCH(QString, skipped);
        Practice p;
        const Kind k = kind == 0 ? Kind::Insurers : Kind::Therapists;
        QVERIFY(p.exec("INSERT INTO zahler_2_vesk (nr, firma_bez, strasse, ort) VALUES "
                       "(6, 'Sozialamt Zürich', 'Amtshaus', 'Zürich');"));
        QVERIFY(p.exec("INSERT INTO therapeuten_1_vesk (nr, name, vorname, ort) VALUES "
                       "(3, 'Beispiel', 'Anna', 'Luzern');"));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 6);"));
        const QString before = MasterFiles::exportText(*p.db, k);
        const QString head = older ? MasterFiles::olderHeader(k) : MasterFiles::header(k);
        const QStringList name = line.at(1).split(' ');
        QStringList cells;
        for (const QString &c : head.split('\t'))
            cells << (c == "nr"          ? line.at(0)
                      : c == "firma_bez" ? line.at(1)
                      : c == "name"      ? name.value(0)
                      : c == "vorname"   ? name.value(1)
                      : c == "strasse"   ? (kind == 0 ? "Amtshaus" : "")
                      : c == "ort"       ? line.at(2)
                                         : QString());
        const QString text = head + "\n" + cells.join('\t') + "\n";
        for (int run = 0; run < 2; ++run) {
            if (run == 1) { // after a restart
                p.db->close();
                p.db.reset(new PSQLiteDatabase(p.folder.file("praxis.db")));
                QVERIFY(p.db->open());
            }
            const MasterFiles::Result r
                = MasterFiles::importText(*p.db, k, Mode(mode), text, {"3"});
            QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
            QCOMPARE(r.added, 0);
            QCOMPARE(r.changed, changed);
            QCOMPARE(r.skippedLines, skipped.isEmpty() ? QStringList() : QStringList{skipped});
            const QList<QStringList> rows
                = p.rows(kind == 0 ? "SELECT nr FROM zahler_2_vesk ORDER BY nr;"
                                   : "SELECT nr FROM therapeuten_1_vesk ORDER BY nr;");
            QCOMPARE(rows, QList<QStringList>{{kind == 0 ? "6" : "3"}});
            if (changed == 0)
                QCOMPARE(MasterFiles::exportText(*p.db, k), before);
        }
    }

    // Replacing therapists keeps those of open service positions, overwritten when the file
    // names them (the same name, a first name added), and drops the others.
    void therapistsOfServicesKept()
    {
        Practice p;
        QVERIFY(p.exec("INSERT INTO therapeuten_1_vesk (nr, name) VALUES (1, 'Eins'), (2, 'Zwei'), "
                       "(3, 'Drei');"));
        QVERIFY(p.exec("INSERT INTO rechpos_1_vesk (i, k_nr, th_nr) VALUES (1, 1, 2), (2, 1, 3);"));
        const QString text = MasterFiles::header(Kind::Therapists)
                             + "\n" + full(Kind::Therapists, "3\t\t\t\t\t\t\tDrei\tAnna") + "\n"
                             + full(Kind::Therapists, "5\t\t\t\t\t\t\tFünf") + "\n";
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Therapists, Mode::Replace, text);
        QVERIFY(r.committed);
        QCOMPARE(r.kept, 1);
        QCOMPARE(p.rows("SELECT nr,name,vorname FROM therapeuten_1_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"2", "Zwei", ""}, {"3", "Drei", "Anna"}, {"5", "Fünf", ""}}));
    }

    // A metatariff number stored with a blank (values are imported as they stand) keeps its
    // positions in the export; the file gives it trimmed.
    void metatariffNumberWithBlank()
    {
        Practice p;
        QVERIFY(p.exec("INSERT INTO metatitel_vesk VALUES ('M1 ', 'Titel');"));
        QVERIFY(p.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, liste) VALUES "
                       "('M1 ', '1', '00.0010', 'Konsultation', 'TarM');"));
        QCOMPARE(MasterFiles::exportText(*p.db, Kind::Metatariffs),
                 MasterFiles::header(Kind::Metatariffs)
                     + "\nM1\tTitel\t1\t00.0010\tKonsultation\t\t\t\t\t\t\t\t\tTarM\n");
    }

    // Numbers the file would merge (a title twice, a title and positions without a title that
    // differ only by blanks) are refused by the export: the import would give a metatariff its
    // positions twice, or those of another, under one title.
    void metatariffNumbersTheFileWouldMerge_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("title twice")
            << "INSERT INTO metatitel_vesk VALUES ('M1', 'A'), ('M1', 'B');"
               "INSERT INTO metatarife_2_vesk (metaNr, nr) VALUES ('M1', '00.0010');";
        QTest::newRow("title and blank")
            << "INSERT INTO metatitel_vesk VALUES ('M1', 'A'), ('M1 ', 'B');";
        QTest::newRow("positions without title")
            << "INSERT INTO metatitel_vesk VALUES ('M1', 'A');"
               "INSERT INTO metatarife_2_vesk (metaNr, nr) VALUES ('M1 ', '00.0010');";
    }
    void metatariffNumbersTheFileWouldMerge()
    {
        QFETCH(QString, script);
        Practice p;
        QVERIFY(runScript(p, script));
        QString error;
        MasterFiles::exportText(*p.db, Kind::Metatariffs, &error);
        QVERIFY(error.contains("M1"));
    }

    void fileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Latin-1") << QByteArray("Z\xfcrich\t\xc4rzte\n") << "Zürich\tÄrzte\n";
        // The 8-bit page of the program: a dash and the euro sign, not control codes.
        QTest::newRow("Windows-1252") << QByteArray("Sitzung \x96 50 Min \x80\n")
                                      << "Sitzung \u2013 50 Min \u20ac\n";
        QTest::newRow("UTF-8") << QByteArray("Z\xc3\xbcrich\t\xc3\x84rzte\n") << "Zürich\tÄrzte\n";
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbfZ\xc3\xbcrich\n") << "Zürich\n";
        QTest::newRow("plain ASCII") << QByteArray("Bern\n") << "Bern\n";
        // Read whole, NULs included, so that the import sees a UTF-16 file for what it is.
        QTest::newRow("UTF-16") << QByteArray("X\0001\000\n\000", 6)
                                << QString::fromLatin1("X\0001\000\n\000", 6);
    }

    // A file saved in UTF-8 keeps its umlauts; Latin-1, the layout's own encoding, reads as ever.
    void fileEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write("in.txt", bytes));
        bool ok = false;
        QCOMPARE(MasterFiles::readFile(folder.file("in.txt"), &ok), text);
        QVERIFY(ok);
    }

    // Numbers go into integer columns as numbers: "01" or " 12" is the stored 1 or 12, so a line
    // of it overwrites or skips that row instead of doubling it or failing on the key.
    void numbersAsTheColumnStoresThem()
    {
        Practice p;
        QVERIFY(p.exec("INSERT INTO therapeuten_1_vesk (nr, name) VALUES (1, 'Eins');"));
        QVERIFY(p.exec("INSERT INTO rechpos_1_vesk (i, k_nr, th_nr) VALUES (1, 1, 1);"));
        MasterFiles::Result r = MasterFiles::importText(*p.db, Kind::Therapists, Mode::Replace,
                                                        MasterFiles::header(Kind::Therapists) + "\n"
                                                            + full(Kind::Therapists,
                                                                   "01\t\t\t\t\t\t\tEins\tErster")
                                                            + "\n");
        QVERIFY2(r.committed, qPrintable(r.refused.join("; ")));
        QCOMPARE(p.rows("SELECT nr,name,vorname FROM therapeuten_1_vesk;"),
                 (QList<QStringList>{{"1", "Eins", "Erster"}}));
        r = MasterFiles::importText(*p.db, Kind::Therapists, Mode::Replace,
                                    MasterFiles::header(Kind::Therapists) + "\n"
                                        + full(Kind::Therapists, "1.0\t\t\t\t\t\t\tEins") + "\n");
        QVERIFY2(r.committed, qPrintable(r.refused.join("; ")));
        QCOMPARE(p.rows("SELECT nr,name FROM therapeuten_1_vesk;"),
                 (QList<QStringList>{{"1", "Eins"}}));

        QVERIFY(p.exec("INSERT INTO zahler_2_vesk (nr, firma_bez) VALUES (12, 'Zwölf');"));
        const QString older = MasterFiles::olderHeader(Kind::Insurers) + "\n";
        r = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Add,
                                    older + full(Kind::Insurers, "012\t\t\t\tanders", true) + "\n"
                                        + full(Kind::Insurers, "13\t\t\t\tDreizehn", true) + "\n");
        QVERIFY2(r.committed, qPrintable(r.refused.join("; ")));
        QCOMPARE(r.skipped, 1);
        r = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Update,
                                    older + full(Kind::Insurers, " 12 \t\t1\t\tZWÖLF", true)
                                        + "\n");
        QVERIFY2(r.committed, qPrintable(r.refused.join("; ")));
        QCOMPARE(r.changed, 1);
        QCOMPARE(p.rows("SELECT nr,firma_bez,gesetz FROM zahler_2_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"12", "ZWÖLF", "1"}, {"13", "Dreizehn", ""}}));
        // Another installation's list giving a stored number to another insurer (another EAN):
        // refused and named; the same EAN takes the list's values.
        QVERIFY(p.exec("UPDATE zahler_2_vesk SET ean = '7601003000016', firma_bez = 'Helsana' "
                       "WHERE nr = 12;"));
        QStringList cells;
        for (const QString &c : MasterFiles::header(Kind::Insurers).split('\t'))
            cells << (c == "nr" ? "12" : c == "ean" ? "7601003000082" : c == "firma_bez" ? "CSS" : "");
        r = MasterFiles::importText(*p.db, Kind::Insurers, Mode::Update,
                                    MasterFiles::header(Kind::Insurers) + "\n" + cells.join('\t')
                                        + "\n");
        QCOMPARE(r.changed, 0);
        QCOMPARE(r.refused.size(), 1);
        QVERIFY2(r.refused.first().contains("die Nummer 12 ist hier Helsana (EAN 7601003000016), "
                                            "die Datei nennt CSS (EAN 7601003000082)"),
                 qPrintable(r.refused.first()));
        QCOMPARE(p.rows("SELECT firma_bez FROM zahler_2_vesk WHERE nr = 12;"),
                 (QList<QStringList>{{"Helsana"}}));
    }

    void lineWithoutNumber_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("reason");
        QTest::newRow("insurers, none") << int(Kind::Insurers) << " "
                                        << "Zeile 3: ohne Nummer";
        QTest::newRow("therapists, none") << int(Kind::Therapists) << ""
                                          << "Zeile 3: ohne Nummer";
        QTest::newRow("therapists, letters") << int(Kind::Therapists) << "A1"
                                             << "Zeile 3: die Nummer \"A1\" ist keine ganze Zahl";
        QTest::newRow("therapists, a fraction")
            << int(Kind::Therapists) << "1.5"
            << "Zeile 3: die Nummer \"1.5\" ist keine ganze Zahl";
    }

    // A record without a whole number could be neither opened nor deleted through its list and
    // forms (they make whole numbers only): such a line is refused.
    void lineWithoutNumber()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(QString, reason);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind(kind))));
        const QString before = MasterFiles::exportText(*p.db, Kind(kind));
        const MasterFiles::Result r = MasterFiles::importText(
            *p.db, Kind(kind), Mode::Replace,
            MasterFiles::header(Kind(kind)) + "\n" + full(Kind(kind), "5\t\t\tx") + "\n"
                + full(Kind(kind), number + "\t\t\tohne Nummer") + "\n");
        QVERIFY(!r.committed);
        QCOMPARE(r.refused, QStringList{reason});
        QCOMPARE(MasterFiles::exportText(*p.db, Kind(kind)), before);
    }

    void cutLastLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString cut = "Zeile %1: unvollständig, die Datei endet mitten in der Zeile";
        QTest::newRow("insurers") << int(Kind::Insurers)
                                  << MasterFiles::header(Kind::Insurers)
                                         + "\n700\t7601\t\t0\t\tKrankenkas"
                                  << cut.arg(2);
        QTest::newRow("therapists")
            << int(Kind::Therapists) << MasterFiles::header(Kind::Therapists) + "\n5\t76"
            << cut.arg(2);
        QTest::newRow("own tariffs")
            << int(Kind::Tariffs) << "X1\tText\t1\t2\nX2\tGespr" << cut.arg(2);
        QTest::newRow("metatariff position")
            << int(Kind::Metatariffs)
            << MasterFiles::header(Kind::Metatariffs) + "\nM7\tTitel\t1\t00.00" << cut.arg(2);
    }

    // The export ends every line with LF: a last line without it and short of fields was cut
    // off, and importing it would store shortened values.
    void cutLastLine()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind(kind))));
        const QString before = MasterFiles::exportText(*p.db, Kind(kind));
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind(kind), Mode::Replace, text);
        QVERIFY(!r.committed);
        QCOMPARE(r.refused, QStringList{reason});
        QCOMPARE(MasterFiles::exportText(*p.db, Kind(kind)), before);
        // Complete lines without the last LF are whole.
        QVERIFY(
            MasterFiles::importText(*p.db, Kind::Tariffs, Mode::Add, "X9\tText\t1\t2").committed);
    }

    // A metatariff line with another number of fields than its header has would put its values
    // into the wrong columns (13 under the 14-field header: the price in "preis" is the tax
    // points) or drop some: the import is rolled back and names the line.
    void metatariffFieldCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString older
            = "M5\tNeu\t1\t00.0010\tText\t1.00\t9.57\t8.19\t0.89\t0.89\t0\t16.56\tTarM";
        QTest::newRow("13 fields under the current header")
            << MasterFiles::header(Kind::Metatariffs) + "\n" + older + "\n"
            << "Zeile 2: 13 Felder, erwartet sind 14 wie in der Kopfzeile (oder Nummer und Titel "
               "allein)";
        QTest::newRow("16 fields")
            << MasterFiles::header(Kind::Metatariffs) + "\nM5\tNeu\n" + older + "\tx\ty\tz\n"
            << "Zeile 3: 16 Felder, erwartet sind 14 wie in der Kopfzeile (oder Nummer und Titel "
               "allein)";
        QTest::newRow("14 fields under the older header")
            << MasterFiles::olderHeader(Kind::Metatariffs) + "\n" + older + "\tx\n"
            << "Zeile 2: 14 Felder, erwartet sind 13 wie in der Kopfzeile (oder Nummer und Titel "
               "allein)";
        QTest::newRow("title line with a third value")
            << MasterFiles::header(Kind::Metatariffs) + "\nM5\tNeu\t1\n"
            << "Zeile 2: 3 Felder, erwartet sind 14 wie in der Kopfzeile (oder Nummer und Titel "
               "allein)";
    }
    void metatariffFieldCounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        for (Mode mode : {Mode::Replace, Mode::Add}) {
            Practice p;
            QVERIFY(runScript(p, sqlOf(Kind::Metatariffs)));
            const QString before = MasterFiles::exportText(*p.db, Kind::Metatariffs);
            const MasterFiles::Result r
                = MasterFiles::importText(*p.db, Kind::Metatariffs, mode, text);
            QVERIFY(!r.committed);
            QCOMPARE(r.refused, QStringList{reason});
            QCOMPARE(MasterFiles::exportText(*p.db, Kind::Metatariffs), before);
        }
    }

    // A number stands once in an insurer or therapist file: a second line of it is refused in
    // every mode, naming both lines, and nothing is stored.
    void duplicateNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::newRow("therapists") << int(Kind::Therapists) << int(Mode::Replace);
        QTest::newRow("insurers, replacing") << int(Kind::Insurers) << int(Mode::Replace);
        QTest::newRow("insurers, updating") << int(Kind::Insurers) << int(Mode::Update);
        QTest::newRow("insurers, adding") << int(Kind::Insurers) << int(Mode::Add);
    }
    void duplicateNumbers()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind(kind))));
        const QString before = MasterFiles::exportText(*p.db, Kind(kind));
        const MasterFiles::Result r = MasterFiles::importText(
            *p.db, Kind(kind), Mode(mode),
            MasterFiles::header(Kind(kind)) + "\n" + full(Kind(kind), "7\t\t\tErste") + "\n"
                + full(Kind(kind), "8\t\t\tx") + "\n" + full(Kind(kind), "07\t\t\tZweite")
                + "\n");
        QVERIFY(!r.committed);
        QCOMPARE(r.refused, QStringList{"Zeile 4: die Nummer 7 steht schon in Zeile 2"});
        QCOMPARE(MasterFiles::exportText(*p.db, Kind(kind)), before);
    }

    // An own-tariff number stands once (blanks around it do not count): billing takes the first
    // tariff of a number, a second one would never be billed. Refused in every mode, also
    // against a stored number when adding.
    void duplicateOwnTariffs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("twice in the file") << int(Mode::Replace)
                                           << "A1\tErst\t50.00\t1\nC3\tx\t1\t1\nA1\tZweit\t60.00\t1\n"
                                           << "Zeile 3: die Nummer \"A1\" steht schon in Zeile 1";
        QTest::newRow("with a blank, adding")
            << int(Mode::Add) << "B2 \tx\t1.00\t1\nB2\ty\t2.00\t1\n"
            << "Zeile 2: die Nummer \"B2\" steht schon in Zeile 1";
        // Without its price the tax points field would be read as the price's neighbour.
        QTest::newRow("a line without its price")
            << int(Mode::Replace) << "A1\tMiete\t50.00\nC3\tx\t1\t1\n"
            << "Zeile 1: 3 Felder, erwartet sind 4 (Nummer, Text, Taxpunkte, Preis)";
        // The price is read as a plain number when a service is priced: a thousands mark, a
        // comma or a third decimal would bill another amount.
        const char *const prices[][2] = {{"1'234.50", "der Preis"}, {"50,00", "der Preis"},
                                         {"12.345", "der Preis"}, {"abc", "der Preis"}};
        for (const auto &price : prices)
            QTest::newRow(price[0]) << int(Mode::Add)
                                    << QString("D4\td\t0\t%1\n").arg(price[0])
                                    << QString("Zeile 1: %1 \"%2\" ist keine Zahl mit höchstens "
                                               "zwei Stellen nach dem Punkt (z. B. 1234.50)")
                                           .arg(price[1], price[0]);
        QTest::newRow("a TAB in the text") << int(Mode::Replace) << "A1\tSitzung\t60\t1\t50.00\n"
                                           << "Zeile 1: 5 Felder, erwartet sind 4 (Nummer, Text, "
                                              "Taxpunkte, Preis)";
        QTest::newRow("no number") << int(Mode::Add) << " \tText\t1\t2\n"
                                   << "Zeile 1: Tarif ohne Nummer";
        QTest::newRow("tax points") << int(Mode::Replace) << "D4\td\t1 0\t5.00\n"
                                    << "Zeile 1: die Taxpunktzahl \"1 0\" ist keine Zahl mit "
                                       "höchstens zwei Stellen nach dem Punkt (z. B. 1234.50)";
    }
    void duplicateOwnTariffs()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind::Tariffs)));
        const QString before = MasterFiles::exportText(*p.db, Kind::Tariffs);
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Tariffs, Mode(mode), text);
        QVERIFY(!r.committed);
        QCOMPARE(r.refused, QStringList{reason});
        QCOMPARE(MasterFiles::exportText(*p.db, Kind::Tariffs), before);
    }

    // A stored number with a blank behind it is the number: adding skips it, updating overwrites
    // it instead of storing a second tariff beside it.
    void ownTariffNumbersWithBlanks()
    {
        Practice p;
        QVERIFY(p.exec("INSERT INTO tarife_vesk VALUES ('B2 ', 'alt', '1.00', '1');"));
        MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Tariffs, Mode::Add, "B2\tneu\t2.00\t1\n");
        QVERIFY(r.committed);
        QCOMPARE(r.skipped, 1);
        r = MasterFiles::importText(*p.db, Kind::Tariffs, Mode::Update, " B2\tneu\t2.00\t1\n");
        QVERIFY(r.committed);
        QCOMPARE(r.changed, 1);
        QCOMPARE(p.rows("SELECT COUNT(*), MIN(text) FROM tarife_vesk;"),
                 (QList<QStringList>{{"1", "neu"}}));
    }

    // Adding metatariffs: a metatariff of the file is its title and all its positions. One with
    // the number and title of a stored one but other positions is another one: it goes in whole
    // under the next free number, named, and ours keeps its positions (none merged in, none
    // skipped); so does one whose title differs from the one stored under its number.
    void metatariffAdding_data()
    {
        QTest::addColumn<QStringList>("lines"); // number, title, code, text (or number, title)
        QTest::addColumn<QList<QStringList>>("titles");
        QTest::addColumn<QList<QStringList>>("added"); // positions added: number, code, text
        QTest::addColumn<QStringList>("notes");
        const QList<QStringList> stored{{"M1", "Grundpaket"}, {"M2", "Ärztliche Leere"}};
        const auto note = [](int line, const QString &nr, const QString &title,
                             const QString &here, const QString &free) {
            return QString("Zeile %1: der Metatarif %2 \"%3\" der Datei ist ein anderer als "
                           "\"%4\" mit dieser Nummer hier; als Nr. %5 hinzugefügt")
                .arg(line)
                .arg(nr, title, here, free);
        };
        QTest::newRow("same number and title, other positions")
            << QStringList{"M1\tGrundpaket\t00.0010\tschon da", "M1\tGrundpaket\t00.0030\tneu"}
            << stored + QList<QStringList>{{"M3", "Grundpaket"}}
            << QList<QStringList>{{"M3", "00.0010", "schon da"}, {"M3", "00.0030", "neu"}}
            << QStringList{"Zeile 2: der Metatarif M1 \"Grundpaket\" der Datei hat andere "
                           "Positionen als Nr. M1 \"Grundpaket\" hier; als Nr. M3 hinzugefügt"};
        QTest::newRow("same number, other title")
            << QStringList{"M1\tPhysio-Paket\t7301\tSitzung", "M1\tPhysio-Paket\t7311\tZuschlag"}
            << stored + QList<QStringList>{{"M3", "Physio-Paket"}}
            << QList<QStringList>{{"M3", "7301", "Sitzung"}, {"M3", "7311", "Zuschlag"}}
            << QStringList{note(2, "M1", "Physio-Paket", "Grundpaket", "M3")};
        QTest::newRow("next numbers in the file, a title alone")
            << QStringList{"M2\tLabor\t1234.00\tBlutbild", "M3\tNur Titel", "M1\tAnderes"}
            << stored
                   + QList<QStringList>{{"M3", "Nur Titel"}, {"M4", "Labor"}, {"M5", "Anderes"}}
            << QList<QStringList>{{"M4", "1234.00", "Blutbild"}}
            << QStringList{note(2, "M2", "Labor", "Ärztliche Leere", "M4"),
                           note(4, "M1", "Anderes", "Grundpaket", "M5")};
        QTest::newRow("numbers without letters")
            << QStringList{"1\tLabor-Paket\t1234.00\tBlutbild", "1\tPhysio-Paket\t7301\tSitzung"}
            << QList<QStringList>{{"1", "Labor-Paket"}, {"2", "Physio-Paket"}} + stored
            << QList<QStringList>{{"1", "1234.00", "Blutbild"}, {"2", "7301", "Sitzung"}}
            << QStringList{note(3, "1", "Physio-Paket", "Labor-Paket", "2")};
    }
    void metatariffAdding()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<QStringList>, titles);
        QFETCH(QList<QStringList>, added);
        QFETCH(QStringList, notes);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind::Metatariffs)));
        const QString rest = QString("\t").repeated(9);
        QString text = MasterFiles::header(Kind::Metatariffs) + "\n";
        for (const QString &line : lines) {
            const QStringList f = line.split('\t');
            if (f.size() == 2)
                text += line + "\t\n";
            else
                text += f.at(0) + "\t" + f.at(1) + "\t1\t" + f.at(2) + "\t" + f.at(3) + rest + "\n";
        }
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
        QCOMPARE(p.rows("SELECT nr,text FROM metatitel_vesk ORDER BY nr;"), titles);
        QCOMPARE(p.rows("SELECT metaNr,nr,text FROM metatarife_2_vesk WHERE rowid > 3 ORDER BY "
                        "rowid;"),
                 added);
        QCOMPARE(p.rows("SELECT metaNr,nr,text FROM metatarife_2_vesk WHERE rowid <= 3 ORDER BY "
                        "rowid;"),
                 (QList<QStringList>{{"M1", "00.0010", "Konsultation, erste 5 Min."},
                                     {"M1", "Frei", "Müller's Salbe"},
                                     {"M9", "00.0020", "ohne Titel"}}));
        QCOMPARE(r.notes, notes);
        const QString report = r.report().text("erfolgreich", "nur zum Teil");
        for (const QString &n : notes)
            QVERIFY2(report.contains(n), qPrintable(report));
    }

    // An insurer list line of a number not stored is the stored insurer its name and address
    // give, a field blank on either side agreeing, its phone and remark telling nothing (one of
    // the two without an EAN, or both with the same): named with its number, not added. Another
    // EAN on both sides, another place or street is another insurer.
    void insurerAlikeUnderAnotherNumber_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("storedEan");
        QTest::addColumn<QStringList>("line"); // ean, name, street, place, phone, remark
        QTest::addColumn<bool>("alike");
        const QString helsana = "7601003000016", css = "7601003000082";
        const QString street = "Zürichstrasse 130", phone = "058 340 00 00";
        for (const int mode : {int(Mode::Add), int(Mode::Update), int(Mode::Replace)}) {
            const char *m = mode == int(Mode::Add)      ? "add"
                            : mode == int(Mode::Update) ? "update"
                                                        : "replace";
            QTest::addRow("%s, neither has an EAN", m)
                << mode << "" << QStringList{"", "Helsana", street, "Dübendorf", phone, ""}
                << true;
            QTest::addRow("%s, the file gives an EAN", m)
                << mode << "" << QStringList{helsana, "HELSANA", street, "Dübendorf", phone, ""}
                << true;
            QTest::addRow("%s, the stored one has an EAN", m)
                << mode << helsana << QStringList{"", "Helsana", street, "Dübendorf", phone, ""}
                << true;
            QTest::addRow("%s, the same EAN", m)
                << mode << helsana << QStringList{helsana, "Helsana", street, "Dübendorf", "", ""}
                << true;
            QTest::addRow("%s, the file's phone blank", m)
                << mode << "" << QStringList{"", "Helsana", street, "Dübendorf", "", ""} << true;
            QTest::addRow("%s, the file's street blank, another phone", m)
                << mode << helsana
                << QStringList{"", "Helsana", "", "Dübendorf", "058 340 99 99", ""} << true;
            QTest::addRow("%s, the file's remark", m)
                << mode << "" << QStringList{"", "Helsana", street, "Dübendorf", phone, "Praxis B"}
                << true;
            QTest::addRow("%s, other EANs", m)
                << mode << helsana << QStringList{css, "Helsana", street, "Dübendorf", phone, ""}
                << false;
            QTest::addRow("%s, other place", m)
                << mode << "" << QStringList{"", "Helsana", street, "Luzern", phone, ""} << false;
            QTest::addRow("%s, other street", m)
                << mode << "" << QStringList{"", "Helsana", "Bahnhofstr. 1", "", "", ""} << false;
        }
    }
    void insurerAlikeUnderAnotherNumber()
    {
        QFETCH(int, mode);
        QFETCH(QString, storedEan);
        QFETCH(QStringList, line);
        QFETCH(bool, alike);
        Practice p;
        QVERIFY(p.exec("INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, strasse, ort, tel) "
                       "VALUES (5, NULLIF(?, ''), '0', 'Helsana', 'Zürichstrasse 130', "
                       "'Dübendorf', '058 340 00 00');",
                       {storedEan}));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 5);"));
        QStringList cells;
        for (const QString &c : MasterFiles::header(Kind::Insurers).split('\t'))
            cells << (c == "nr"          ? "40"
                      : c == "ean"       ? line.at(0)
                      : c == "gesetz"    ? "0"
                      : c == "firma_bez" ? line.at(1)
                      : c == "strasse"   ? line.at(2)
                      : c == "ort"       ? line.at(3)
                      : c == "tel"       ? line.at(4)
                      : c == "bemerk"    ? line.at(5)
                                         : QString());
        const MasterFiles::Result r = MasterFiles::importText(
            *p.db, Kind::Insurers, Mode(mode),
            MasterFiles::header(Kind::Insurers) + "\n" + cells.join('\t') + "\n");
        QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
        QCOMPARE(r.added, alike ? 0 : 1);
        QCOMPARE(r.skippedLines,
                 alike ? QStringList{"Zeile 2: die Nummer 40 gleicht in Name und Adresse der "
                                     "gespeicherten Nummer 5 (Helsana); nicht hinzugefügt"}
                       : QStringList());
        QCOMPARE(p.rows("SELECT nr, ean, strasse, tel FROM zahler_2_vesk ORDER BY nr;").value(0),
                 (QStringList{"5", storedEan, "Zürichstrasse 130", "058 340 00 00"}));
        QCOMPARE(p.rows("SELECT nr FROM zahler_2_vesk ORDER BY nr;"),
                 alike ? QList<QStringList>{{"5"}} : (QList<QStringList>{{"5"}, {"40"}}));
        QVERIFY(r.report().text("erfolgreich", "nur zum Teil").contains("Nummer 5") == alike);
    }

    // A list holding one insurer twice, under our number of another insurer without an EAN and
    // under a new number: the outcome does not depend on the order of the lines. Both lines
    // name the same payer, so the one under our number is refused in either order, nothing
    // written.
    void oneInsurerTwiceInAnyLineOrder()
    {
        QList<QStringList> outcomes;
        for (const bool reversed : {false, true}) {
            Practice p;
            QVERIFY(p.exec("INSERT INTO zahler_2_vesk (nr, firma_bez, postf, plz, ort) VALUES (7, "
                           "'Helsana Zusatzversicherungen AG', 'Postfach', '8081', 'Zürich');"));
            QStringList lines;
            for (const QString nr : {"7", "8"}) {
                QStringList cells;
                for (const QString &c : MasterFiles::header(Kind::Insurers).split('\t'))
                    cells << (c == "nr"          ? nr
                              : c == "ean"       ? "7601003000016"
                              : c == "gesetz"    ? "0"
                              : c == "firma_bez" ? "Helsana Versicherungen AG"
                              : c == "plz"       ? "8081"
                              : c == "ort"       ? "Zürich"
                                                 : QString());
                lines << cells.join('\t');
            }
            if (reversed)
                std::reverse(lines.begin(), lines.end());
            const MasterFiles::Result r = MasterFiles::importText(
                *p.db, Kind::Insurers, Mode::Update,
                MasterFiles::header(Kind::Insurers) + "\n" + lines.join('\n') + "\n");
            QVERIFY(!r.committed);
            QCOMPARE(r.refused.size(), 1);
            QVERIFY2(r.refused.first().contains("die Nummer 7 ist hier Helsana Zusatzversicherungen AG"),
                     qPrintable(r.refused.first()));
            outcomes << QStringList{QString::number(r.committed), QString::number(r.added),
                                    QString::number(r.skipped)};
            QCOMPARE(p.rows("SELECT nr, ean, firma_bez FROM zahler_2_vesk ORDER BY nr;"),
                     (QList<QStringList>{{"7", "", "Helsana Zusatzversicherungen AG"}}));
        }
        QCOMPARE(outcomes.first(), outcomes.last());
    }

    // One EAN may stand for several insurers (an insurer's basic and its supplementary
    // branch): the practice's own export reads back in every mode, here and into a new
    // installation, each line its own insurer. A line of one branch under the other one's
    // number, or under a new one, is named, not taken over it or added.
    void insurersOfOneEan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("elsewhere"); // read into a new installation
        for (const int mode : {int(Mode::Add), int(Mode::Update), int(Mode::Replace)}) {
            const char *m = mode == int(Mode::Add)      ? "add"
                            : mode == int(Mode::Update) ? "update"
                                                        : "replace";
            QTest::addRow("own export read back, %s", m) << mode << false;
            QTest::addRow("into a new installation, %s", m) << mode << true;
        }
    }
    void insurersOfOneEan()
    {
        QFETCH(int, mode);
        QFETCH(bool, elsewhere);
        Practice p;
        QVERIFY(p.exec("INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, plz, ort) VALUES "
                       "(7, '7601003000016', '0', 'Helsana Versicherungen AG', '8600', "
                       "'Dübendorf'), (8, '7601003000016', '4', 'Helsana Zusatzversicherungen "
                       "AG', '8600', 'Dübendorf'), (9, NULL, '5', 'Sozialamt Zürich', '8004', "
                       "'Zürich');"));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 7), "
                       "(2, 1, 8);"));
        const QString text = MasterFiles::exportText(*p.db, Kind::Insurers);
        Practice other;
        Practice &target = elsewhere ? other : p;
        const MasterFiles::Result r
            = MasterFiles::importText(*target.db, Kind::Insurers, Mode(mode), text);
        QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
        QCOMPARE(r.refused, QStringList());
        // Replacing drops the insurers no patient pays with and adds them again.
        QCOMPARE(r.added, elsewhere ? 3 : Mode(mode) == Mode::Replace ? 1 : 0);
        QCOMPARE(MasterFiles::exportText(*target.db, Kind::Insurers), text);
        if (elsewhere && Mode(mode) == Mode::Replace)
            return; // no patient pays with them there: the file replaces them

        // The supplementary branch under the basic one's number, the basic one under a new
        // number: each named as the stored branch it is; nothing overwritten or added.
        const QStringList lines = text.split('\n');
        QString swapped = lines.at(0) + "\n";
        for (const QString &line : lines.mid(1, 2)) {
            QStringList cells = line.split('\t');
            cells[0] = cells.at(0) == "7" ? "40" : "7";
            swapped += cells.join('\t') + "\n";
        }
        const MasterFiles::Result again
            = MasterFiles::importText(*target.db, Kind::Insurers, Mode(mode), swapped);
        QVERIFY2(again.committed, qPrintable(again.refused.join('\n')));
        QCOMPARE(again.added + again.changed, 0);
        QCOMPARE(again.skippedLines,
                 (QStringList{"Zeile 2: die Nummer 40 gleicht in Name und Adresse der "
                              "gespeicherten Nummer 7 (Helsana Versicherungen AG); nicht "
                              "hinzugefügt",
                              "Zeile 3: die Nummer 7 gleicht in Name und Adresse der "
                              "gespeicherten Nummer 8 (Helsana Zusatzversicherungen AG); nicht "
                              "hinzugefügt"}));
        QCOMPARE(target.rows("SELECT nr, ean, gesetz, firma_bez FROM zahler_2_vesk WHERE nr <> 9 "
                             "ORDER BY nr;"),
                 (QList<QStringList>{
                     {"7", "7601003000016", "0", "Helsana Versicherungen AG"},
                     {"8", "7601003000016", "4", "Helsana Zusatzversicherungen AG"}}));
    }

    // One GLN (one EAN, law and name) at two places: a doctor at two practices with two ZSR
    // numbers, an insurer's street and its post box. The own export reads back in every mode
    // and into a new installation, each line its own record; another list with the same one at
    // one of the places is that row, at a third place a new record, and the rest of the list is
    // taken: only the EAN under another name is refused.
    void oneHolderAtTwoPlaces_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("elsewhere");
        for (const int kind : {int(Kind::Therapists), int(Kind::Insurers)}) {
            for (const int mode : {int(Mode::Add), int(Mode::Update), int(Mode::Replace)}) {
                for (const bool elsewhere : {false, true})
                    QTest::addRow("%s, %s, %s",
                                  kind == int(Kind::Therapists) ? "therapists" : "insurers",
                                  mode == int(Mode::Add)      ? "add"
                                  : mode == int(Mode::Update) ? "update"
                                                              : "replace",
                                  elsewhere ? "into a new installation" : "read back")
                        << kind << mode << elsewhere;
            }
        }
    }
    void oneHolderAtTwoPlaces()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(bool, elsewhere);
        const bool therapists = Kind(kind) == Kind::Therapists;
        const QString places
            = therapists
                  ? "INSERT INTO therapeuten_1_vesk (nr, ean, zsr, name, vorname, strasse, plz, "
                    "ort) VALUES (2, '7601000123456', 'A123456', 'Muster', 'Hans', 'Hauptstrasse "
                    "1', '8000', 'Zürich'), (3, '7601000123456', 'B654321', 'Muster', 'Hans', "
                    "'Marktgasse 5', '8400', 'Winterthur');"
                  : "INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, postf, strasse, plz, "
                    "ort) VALUES (20, '7601003000023', '0', 'CSS Kranken-Versicherung AG', '', "
                    "'Tribschenstrasse 21', '6005', 'Luzern'), (21, '7601003000023', '0', 'CSS "
                    "Kranken-Versicherung AG', 'Postfach 2568', '', '6002', 'Luzern');";
        Practice p;
        QVERIFY(p.exec(places));
        const QString text = MasterFiles::exportText(*p.db, Kind(kind));
        Practice other;
        Practice &target = elsewhere ? other : p;
        const MasterFiles::Result r
            = MasterFiles::importText(*target.db, Kind(kind), Mode(mode), text);
        QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
        QCOMPARE(r.refused, QStringList());
        QCOMPARE(r.added, elsewhere || Mode(mode) == Mode::Replace ? 2 : 0);
        QCOMPARE(MasterFiles::exportText(*target.db, Kind(kind)), text);

        // Another installation's list: the second place under its own number, a third place,
        // and one new record.
        Practice sender;
        QVERIFY(sender.exec(
            therapists
                ? "INSERT INTO therapeuten_1_vesk (nr, ean, zsr, name, vorname, strasse, plz, "
                  "ort) VALUES (5, '7601000123456', 'B654321', 'MUSTER', 'Hans', 'Marktgasse 5', "
                  "'8400', 'Winterthur'), (6, '7601000123456', 'C111111', 'Muster', 'Hans', "
                  "'Seestrasse 9', '8700', 'Küsnacht'), (7, '7601000999999', 'D222222', "
                  "'Beispiel', 'Eva', 'Dorfstrasse 2', '3000', 'Bern');"
                : "INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, postf, strasse, plz, "
                  "ort) VALUES (5, '7601003000023', '0', 'CSS Kranken-Versicherung AG', "
                  "'Postfach 2568', '', '6002', 'Luzern'), (6, '7601003000023', '0', 'CSS "
                  "Kranken-Versicherung AG', 'Postfach', '', '8021', 'Zürich'), (7, NULL, '5', "
                  "'Sozialamt Bern', '', 'Predigergasse 5', '3011', 'Bern');"));
        const QString list = MasterFiles::exportText(*sender.db, Kind(kind));
        const MasterFiles::Result taken
            = MasterFiles::importText(*target.db, Kind(kind), Mode::Add, list);
        QVERIFY2(taken.committed, qPrintable(taken.refused.join('\n')));
        QCOMPARE(taken.added, 2);
        QCOMPARE(taken.skippedLines,
                 QStringList{QStringLiteral("Zeile 2: die Nummer 5 gleicht in Name und Adresse "
                                            "der gespeicherten Nummer %1 (%2); nicht hinzugefügt")
                                 .arg(therapists ? "3" : "21",
                                      therapists ? "Muster Hans" : "CSS Kranken-Versicherung AG")});
    }

    // One EAN for two insurers (the basic and the supplementary branch): a line without its law
    // is told by its name, never by its number; the other branch is not written over.
    void oneEanBlankLaw_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("storedLaw"); // both branches stored with it, "" for none
        QTest::addColumn<QString>("line");      // nr, name[, law] of the line
        QTest::addColumn<QString>("alikeOf");
        for (const int mode : {int(Mode::Update), int(Mode::Replace), int(Mode::Add)}) {
            const char *m = mode == int(Mode::Add)      ? "add"
                            : mode == int(Mode::Update) ? "update"
                                                        : "replace";
            QTest::addRow("%s, the supplementary branch under the basic one's number", m)
                << mode << "yes" << "7\tHelsana Zusatzversicherungen AG" << "8";
            QTest::addRow("%s, the basic branch under the supplementary one's number", m)
                << mode << "yes" << "8\tHelsana Versicherungen AG" << "7";
            QTest::addRow("%s, stored without laws, the line with its law", m)
                << mode << "" << "7\tHelsana Zusatzversicherungen AG\t4" << "8";
        }
    }
    void oneEanBlankLaw()
    {
        QFETCH(int, mode);
        QFETCH(QString, storedLaw);
        QFETCH(QString, line);
        QFETCH(QString, alikeOf);
        Practice p;
        const bool laws = !storedLaw.isEmpty();
        QVERIFY(p.exec(QStringLiteral(
                           "INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, postf, plz, "
                           "ort) VALUES (7, '7601003000016', %1, 'Helsana Versicherungen AG', "
                           "'Postfach', '8081', 'Zürich'), (8, '7601003000016', %2, 'Helsana "
                           "Zusatzversicherungen AG', 'Postfach', '8081', 'Zürich');")
                           .arg(laws ? "'0'" : "NULL", laws ? "'4'" : "NULL")));
        QVERIFY(p.exec("INSERT INTO patienten_1_vesk (nr, f_nr, zahl_nr) VALUES (1, 1, 7), "
                       "(2, 1, 8);"));
        const QList<QStringList> before
            = p.rows("SELECT nr, ean, gesetz, firma_bez FROM zahler_2_vesk ORDER BY nr;");
        Practice sender;
        QVERIFY(sender.exec("INSERT INTO zahler_2_vesk (nr, ean, gesetz, firma_bez, postf, plz, "
                            "ort) VALUES (?, '7601003000016', ?, ?, 'Postfach', '8081', 'Zürich');",
                            {line.section('\t', 0, 0), line.section('\t', 2, 2),
                             line.section('\t', 1, 1)}));
        const MasterFiles::Result r = MasterFiles::importText(
            *p.db, Kind::Insurers, Mode(mode), MasterFiles::exportText(*sender.db, Kind::Insurers));
        QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
        QCOMPARE(r.changed + r.added, 0);
        QCOMPARE(r.skippedLines,
                 QStringList{QStringLiteral("Zeile 2: die Nummer %1 gleicht in Name und Adresse "
                                            "der gespeicherten Nummer %2 (%3); nicht hinzugefügt")
                                 .arg(line.section('\t', 0, 0), alikeOf,
                                      line.section('\t', 1, 1))});
        QCOMPARE(p.rows("SELECT nr, ean, gesetz, firma_bez FROM zahler_2_vesk ORDER BY nr;"),
                 before);
    }

    // "Ersetzen" with a list that holds only its header would remove every stored record not
    // kept: refused, named, nothing changed.
    void replaceWithHeaderOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("older");
        QTest::newRow("insurers") << int(Kind::Insurers) << false;
        QTest::newRow("insurers, older layout") << int(Kind::Insurers) << true;
        QTest::newRow("therapists") << int(Kind::Therapists) << false;
        QTest::newRow("metatariffs") << int(Kind::Metatariffs) << false;
        QTest::newRow("metatariffs, older layout") << int(Kind::Metatariffs) << true;
    }
    void replaceWithHeaderOnly()
    {
        QFETCH(int, kind);
        QFETCH(bool, older);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind(kind))));
        const QString before = MasterFiles::exportText(*p.db, Kind(kind));
        const QString head
            = older ? MasterFiles::olderHeader(Kind(kind)) : MasterFiles::header(Kind(kind));
        for (const QString &text : QStringList{head + "\n", head + "\n\n\n", head}) {
            const MasterFiles::Result r
                = MasterFiles::importText(*p.db, Kind(kind), Mode::Replace, text);
            QVERIFY(!r.committed);
            QVERIFY(!r.formatError);
            QCOMPARE(r.refused,
                     QStringList{"die Datei enthält nur die Kopfzeile und keinen Datensatz; "
                                 "Ersetzen hätte alle bisherigen Daten entfernt, es wurde nichts "
                                 "geändert"});
            QVERIFY(!r.report().complete());
            QCOMPARE(MasterFiles::exportText(*p.db, Kind(kind)), before);
        }
    }

    // A code may stand more than once in one metatariff: each line of the file is stored, and
    // the metatariff read again is the same one (its positions counted as often as they stand).
    void metatariffRepeatedCode()
    {
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind::Metatariffs)));
        const QString head = MasterFiles::header(Kind::Metatariffs) + "\n";
        const QString rest = QString("\t").repeated(9) + "\n";
        const QString text = head + "M5\tFrei\t1\tFREI\tFrei A" + rest
                             + "M5\tFrei\t1\tFREI\tFrei A" + rest + "M5\tFrei\t3\tFREI\tFrei C"
                             + rest;
        MasterFiles::Result r = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 3);
        QCOMPARE(p.rows("SELECT text FROM metatarife_2_vesk WHERE metaNr = 'M5' ORDER BY text;"),
                 (QList<QStringList>{{"Frei A"}, {"Frei A"}, {"Frei C"}}));
        // With one of the two equal positions less it is another metatariff.
        r = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Add,
                                    head + "M5\tFrei\t1\tFREI\tFrei A" + rest
                                        + "M5\tFrei\t3\tFREI\tFrei C" + rest);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 2);
        QCOMPARE(r.notes, QStringList{"Zeile 2: der Metatarif M5 \"Frei\" der Datei hat andere "
                                      "Positionen als Nr. M5 \"Frei\" hier; als Nr. M6 "
                                      "hinzugefügt"});
        r = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.skippedLines,
                 QStringList{"Zeilen 2–4: der Metatarif M5 \"Frei\" ist schon gespeichert"});
        const Platform::RunReport report = r.report();
        QVERIFY(!report.complete());
    }

    // Another installation's export, an own older one and our own one, read into our metatariffs
    // through the everyday cases: again, in capitals, with decomposed umlauts, under the other
    // installation's numbers, in the older layout, and again after a restart. A metatariff
    // stored already (its title and all positions) adds nothing under any number; the second
    // run changes nothing.
    void metatariffEverydayCases_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("mode");
        for (const char *change :
             {"again", "capitals", "decomposed", "other numbers", "older layout"}) {
            QTest::addRow("%s, adding", change) << QString(change) << int(Mode::Add);
        }
        QTest::addRow("again, replacing") << QString("again") << int(Mode::Replace);
    }
    void metatariffEverydayCases()
    {
        QFETCH(QString, change);
        QFETCH(int, mode);
        Practice p;
        QVERIFY(runScript(p, sqlOf(Kind::Metatariffs)));
        const QString ours = MasterFiles::exportText(*p.db, Kind::Metatariffs);
        QStringList lines = ours.split('\n', Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {
            QStringList f = lines.at(i).split('\t');
            if (change == "capitals")
                lines[i] = lines.at(i).toUpper();
            else if (change == "decomposed")
                lines[i] = lines.at(i).normalized(QString::NormalizationForm_D);
            else if (change == "other numbers")
                lines[i] = QString::number(40 + f.at(0).mid(1).toInt()) + lines.at(i).mid(2);
            else if (change == "older layout" && f.size() == 14) {
                f.removeAt(5);
                lines[i] = f.join('\t');
            }
        }
        if (change == "older layout")
            lines[0] = MasterFiles::olderHeader(Kind::Metatariffs);
        const QString text = lines.join('\n') + '\n';
        QVERIFY(text != ours || change == "again");
        for (int run = 0; run < 2; ++run) {
            if (run == 1) {
                p.db->close();
                p.db.reset(new PSQLiteDatabase(p.folder.file("praxis.db")));
                QVERIFY(p.db->open());
            }
            const MasterFiles::Result r
                = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode(mode), text);
            QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
            QVERIFY2(r.notes.isEmpty(), qPrintable(r.notes.join('\n')));
            if (Mode(mode) == Mode::Add) {
                QCOMPARE(r.added, 0);
                QCOMPARE(r.skipped, r.lines);
                QCOMPARE(MasterFiles::exportText(*p.db, Kind::Metatariffs), ours);
                if (change == "other numbers")
                    QVERIFY2(r.skippedLines.join('\n').contains("(als Nr. M1)"),
                             qPrintable(r.skippedLines.join('\n')));
            } else {
                QCOMPARE(r.added, r.lines);
            }
        }
    }

    // A position of the own tariff list is billed by its code with the text and price the code
    // has here: a metatariff whose own-tariff code stands here for another service (another
    // installation's list) is not added, named, and the rest of the file is; one that agrees
    // with our list (in capitals, a price written otherwise, by tax points), or names a code our
    // list does not hold, or the code of another list, is added. In either layout.
    void metatariffOwnTariffCodes_data()
    {
        QTest::addColumn<QStringList>("position"); // code, text, price, tax points, list
        QTest::addColumn<bool>("older");
        QTest::addColumn<QString>("refusal"); // "" where it is added
        const QString massage = "der eigene Tarif 1001 \"Massage 30 Min\" 60.00 ist hier "
                                "\"Physiotherapie Sitzung\" 48.00";
        QTest::newRow("another installation's own tariff")
            << QStringList{"1001", "Massage 30 Min", "60.00", "60.00", "Talt"} << false << massage;
        QTest::newRow("another installation's, older layout")
            << QStringList{"1001", "Massage 30 Min", "60.00", "60.00", "Talt"} << true << massage;
        QTest::newRow("our code, another text")
            << QStringList{"1001", "Massage 30 Min", "48.00", "", "Talt"} << false
            << "der eigene Tarif 1001 \"Massage 30 Min\" 48.00 ist hier \"Physiotherapie "
               "Sitzung\" 48.00";
        QTest::newRow("our code, another price")
            << QStringList{"1001", "Physiotherapie Sitzung", "60.00", "", "Talt"} << false
            << "der eigene Tarif 1001 \"Physiotherapie Sitzung\" 60.00 ist hier "
               "\"Physiotherapie Sitzung\" 48.00";
        QTest::newRow("our code, other tax points")
            << QStringList{"1002", "Labor Pauschale", "", "20", "Talt"} << false
            << "der eigene Tarif 1002 \"Labor Pauschale\" 20 ist hier \"Labor Pauschale\" 12.5";
        QTest::newRow("our own tariff")
            << QStringList{"1001", "Physiotherapie Sitzung", "48.00", "", "Talt"} << false << "";
        QTest::newRow("in capitals, the price written 48")
            << QStringList{"1001", "PHYSIOTHERAPIE SITZUNG", "48", "", "Talt"} << true << "";
        QTest::newRow("by tax points")
            << QStringList{"1002", "Labor Pauschale", "", "12.50", "Talt"} << false << "";
        QTest::newRow("a code our list does not hold")
            << QStringList{"1003", "Massage 30 Min", "60.00", "", "Talt"} << false << "";
        QTest::newRow("our code in another list")
            << QStringList{"1001", "Massage 30 Min", "60.00", "", "Phy"} << false << "";
    }
    void metatariffOwnTariffCodes()
    {
        QFETCH(QStringList, position);
        QFETCH(bool, older);
        QFETCH(QString, refusal);
        Practice p;
        QVERIFY(p.exec("INSERT INTO tarife_vesk (nr, text, tp, sfr) VALUES "
                       "('1001', 'Physiotherapie Sitzung', '', '48.00'), "
                       "('1002', 'Labor Pauschale', '12.5', '');"));
        // metaNr title anz nr text [bezif] preis tpal tptl tpw_al tpw_tl mwst total liste
        const auto line = [older](const QString &nr, const QString &title, const QStringList &f) {
            QStringList fields{nr, title, "1", f.at(0), f.at(1)};
            if (!older)
                fields << "";
            fields << f.at(2) << f.at(3) << "" << "1.00" << "" << "0" << "" << f.at(4);
            return fields.join('\t');
        };
        const QString text
            = (older ? MasterFiles::olderHeader(Kind::Metatariffs)
                     : MasterFiles::header(Kind::Metatariffs))
              + "\n" + line("5", "Massage-Paket", {"00.0010", "Konsultation", "", "9.57", "TarM"})
              + "\n" + line("5", "Massage-Paket", position) + "\n"
              + line("7", "Konsultation", {"00.0010", "Konsultation", "", "9.57", "TarM"}) + "\n";
        const MasterFiles::Result r
            = MasterFiles::importText(*p.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
        const QList<QStringList> titles = p.rows("SELECT nr, text FROM metatitel_vesk ORDER BY nr;");
        if (refusal.isEmpty()) {
            QVERIFY2(r.skippedLines.isEmpty(), qPrintable(r.skippedLines.join('\n')));
            QCOMPARE(titles, (QList<QStringList>{{"5", "Massage-Paket"}, {"7", "Konsultation"}}));
            QCOMPARE(r.added, 3);
        } else {
            QCOMPARE(r.skippedLines,
                     QStringList{"Zeilen 2–3: der Metatarif 5 \"Massage-Paket\" der Datei wurde "
                                 "nicht hinzugefügt: "
                                 + refusal});
            QCOMPARE(titles, (QList<QStringList>{{"7", "Konsultation"}}));
            QCOMPARE(p.rows("SELECT COUNT(*) FROM metatarife_2_vesk WHERE metaNr = '5';"),
                     (QList<QStringList>{{"0"}}));
            QCOMPARE(r.added, 1);
            QVERIFY(!r.report().complete());
        }
    }

    // Another installation's export added while its number clashes with ours: the first run adds
    // its metatariff once under the next free number, named; the second run adds nothing. Its
    // metatariff identical to one of ours under another number is ours, named, not added again;
    // an own older export gives back no position removed since (its metatariff is another one,
    // named).
    void metatariffFromAnotherInstallation()
    {
        Practice ours;
        QVERIFY(ours.exec("INSERT INTO metatitel_vesk VALUES ('1', 'Konsultation'), "
                          "('2', 'Röntgen Thorax');"));
        QVERIFY(ours.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, liste) VALUES "
                          "('1', '1', '00.0010', 'Konsultation, erste 5 Min.', 'TarM'),"
                          "('1', '2', '00.0020', 'Konsultation, jede weitere 5 Min.', 'TarM'),"
                          "('2', '1', '39.0020', 'Thorax', 'TarM');"));
        Practice other;
        QVERIFY(other.exec("INSERT INTO metatitel_vesk VALUES ('1', 'Röntgen Thorax'), "
                           "('2', 'Grundpaket'), ('3', 'Konsultation');"));
        QVERIFY(other.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, liste) VALUES "
                           "('1', '1', '39.0020', 'Thorax', 'TarM'),"
                           "('2', '1', '00.0010', 'Konsultation, erste 5 Min.', 'TarM'),"
                           "('3', '1', '00.0010', 'Konsultation, erste 5 Min.', 'TarM'),"
                           "('3', '1', '00.0020', 'Konsultation, jede weitere 5 Min.', 'TarM'),"
                           "('3', '1', '00.0030', 'Konsultation, letzte 5 Min.', 'TarM');"));
        const QString text = MasterFiles::exportText(*other.db, Kind::Metatariffs);
        MasterFiles::Result r = MasterFiles::importText(*ours.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY(r.committed);
        QCOMPARE(r.notes, (QStringList{
                              "Zeile 2: der Metatarif 2 \"Grundpaket\" der Datei ist ein anderer "
                              "als \"Röntgen Thorax\" mit dieser Nummer hier; als Nr. 4 "
                              "hinzugefügt",
                              "Zeile 3: der Metatarif 3 \"Konsultation\" der Datei hat andere "
                              "Positionen als Nr. 1 \"Konsultation\" hier; als Nr. 3 hinzugefügt"}));
        QCOMPARE(r.skippedLines,
                 QStringList{"Zeile 6: der Metatarif 1 \"Röntgen Thorax\" ist schon gespeichert "
                             "(als Nr. 2)"});
        QCOMPARE(ours.rows("SELECT nr, text FROM metatitel_vesk ORDER BY nr;"),
                 (QList<QStringList>{{"1", "Konsultation"}, {"2", "Röntgen Thorax"},
                                     {"3", "Konsultation"}, {"4", "Grundpaket"}}));
        // Ours keeps its positions: 00.0020 twice, no 00.0030.
        QCOMPARE(ours.rows("SELECT anz, nr FROM metatarife_2_vesk WHERE metaNr = '1' ORDER BY rowid;"),
                 (QList<QStringList>{{"1", "00.0010"}, {"2", "00.0020"}}));
        const QString afterFirst = MasterFiles::exportText(*ours.db, Kind::Metatariffs);
        r = MasterFiles::importText(*ours.db, Kind::Metatariffs, Mode::Add, text);
        QVERIFY(r.committed);
        QCOMPARE(r.added, 0);
        QCOMPARE(r.skipped, r.lines);
        QCOMPARE(MasterFiles::exportText(*ours.db, Kind::Metatariffs), afterFirst);

        // An own older export, read after a position was removed.
        const QString older = MasterFiles::exportText(*ours.db, Kind::Metatariffs);
        QVERIFY(ours.exec("DELETE FROM metatarife_2_vesk WHERE metaNr = '1' AND nr = '00.0020';"));
        r = MasterFiles::importText(*ours.db, Kind::Metatariffs, Mode::Add, older);
        QVERIFY(r.committed);
        QCOMPARE(r.notes.size(), 1);
        QVERIFY2(r.notes.first().contains("hat andere Positionen als Nr. 1 \"Konsultation\" "
                                          "hier; als Nr. 5 hinzugefügt"),
                 qPrintable(r.notes.first()));
        QCOMPARE(ours.rows("SELECT nr FROM metatarife_2_vesk WHERE metaNr = '1';"),
                 QList<QStringList>{{"00.0010"}});
    }
};

VESK_TEST(MasterFilesTest)
#include "tst_masterfiles.moc"
