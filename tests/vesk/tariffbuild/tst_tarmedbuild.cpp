// The TARMED database built from table exports, and the TARMED list files written from it.
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "tariffbuildfiles.h"
#include "tarmeddatabase.h"
#include "tarmedlists.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// A small catalogue: chapters 00 (with 00.01), 01 without title, 02 and an expired 03; a slave
// without text (00.0099); a service with factor 0.5; Windows line ends in one file.
void writeCatalogueExports(const QString &folder)
{
    // The text begins with a TAB, so it closes the field before it and adds the last two columns.
    // An empty title therefore needs its own TAB: "01\tD\t" plus this text gives five fields, the
    // third one empty.
    const QString open = QStringLiteral("\t01.01.2001\t31.12.9999\n");
    // The second row carries a time of day in GUELTIG_VON, which the build has to drop. Of the two
    // rows, listFiles gets back just the one named 1.09.
    writeAnsi(folder + QStringLiteral("VERSION.txt"),
              QStringLiteral("GUELTIG_VON\tGUELTIG_BIS\tVERSIONS_NR\tVERSIONS_NAMEN\n"
                             "01.01.2010\t01.01.2010\t5\talt\n"
                             "01.01.2018 00:00:00\t31.12.2018\t9\t1.09\n"));
    // The rows are deliberately out of order, 02 before 00.01 before 00, so a list that comes out
    // sorted cannot owe its order to the export. The French row shares number 00 with a German one
    // and must stay out of a German run.
    writeAnsi(folder + QStringLiteral("KAPITEL_TEXT.txt"),
              QStringLiteral("KNR\tSPRACHE\tBEZ_255\tGUELTIG_VON\tGUELTIG_BIS\n")
                  + QStringLiteral("02\tD\tPsychiatrie") + open
                  + QStringLiteral("00.01\tD\tKonsultation") + open
                  + QStringLiteral("00\tD\tGrundleistungen für alle") + open
                  + QStringLiteral("00\tF\tPrestations de base") + open + QStringLiteral("01\tD\t")
                  + open + QStringLiteral("03\tD\tAlt\t01.01.2001\t31.12.2010\n"));
    // The columns up to BEHANDLUNGSART are the ones that come back in chapter.txt. The factor 0.5
    // of 00.0020 makes its values percentages in the lists, while the factor 0 of 00.0015 does
    // not.
    writeAnsi(folder + QStringLiteral("LEISTUNG.txt"),
              QStringLiteral("LNR\tKNR\tSEITE\tF_AL\tF_TL\tBEHANDLUNGSART\tTP_AL\tTP_TL\t"
                             "GUELTIG_VON\tGUELTIG_BIS\r\n"
                             "00.0010\t00.01\t0\t1\t1\tA\t9.57\t8.19\t01.01.2001\t31.12.9999\r\n"
                             "00.0015\t00.01\t0\t1\t0\tA\t10.88\t0\t01.01.2001\t31.12.9999\r\n"
                             "00.0020\t00.01\t0\t0.5\t1\tA\t9.57\t8.19\t01.01.2001\t31.12.9999\r\n"
                             "02.0010\t02\t0\t1\t1\tA\t20.00\t5.10\t01.01.2001\t31.12.9999\r\n"));
    // The first record runs over two lines: "Nur" ends the first line after four of seven fields,
    // so the next line has to be joined to it. Its title is quoted and contains a comma, which is
    // no separator here.
    writeAnsi(folder + QStringLiteral("LEISTUNG_TEXT.txt"),
              QStringLiteral("LNR\tSPRACHE\tBEZ_255\tMED_INTERPRET\tTECH_INTERPRET\t"
                             "GUELTIG_VON\tGUELTIG_BIS\n"
                             "00.0010\tD\t\"Konsultation, erste 5 Min.\"\tNur\n  einmal\t\t"
                             "01.01.2001\t31.12.9999\n")
                  + QStringLiteral("00.0015\tD\tZuschlag\t\t") + open
                  + QStringLiteral("00.0020\tD\tWeitere\t\t") + open
                  + QStringLiteral("02.0010\tD\tPsychotherapie\t\t") + open);
    // 00.0099 occurs nowhere else in the exports. It shows which lists take a pair as it stands
    // and which need the service behind it.
    writeAnsi(folder + QStringLiteral("LEISTUNG_HIERARCHIE.txt"),
              QStringLiteral("LNR_MASTER\tLNR_SLAVE\tGUELTIG_VON\tGUELTIG_BIS\n")
                  + QStringLiteral("00.0010\t00.0015") + open + QStringLiteral("00.0010\t00.0099")
                  + open);
}

} // namespace

// Each test works in a temporary folder of its own: it writes table exports, has
// buildTarmedDatabase make tarmed.db beside them and reads the result back with sqliteRows. The
// list tests go one step further and pass that database to writeTarmedLists.
// exportRecordsAndValues needs no files, as it calls the parsing functions directly. A slot ending
// in _data feeds the slot of the same name, which Qt Test runs once per row.
class TstTarmedBuild : public QObject
{
    Q_OBJECT

private slots:
    void exportRecordsAndValues();
    void databaseFromExports();
    void failureLeavesTheOldDatabase_data();
    void failureLeavesTheOldDatabase();
    void exportsInOtherEncodings_data();
    void exportsInOtherEncodings();
    void listFiles();
    void failedQueryLeavesTheOldLists();
    void listsWithoutDataInTheLanguageKeepTheOld();
};

void TstTarmedBuild::exportRecordsAndValues()
{
    // The header sets the count of three fields. The line with 1 and the opening quote has two, so
    // the following line is joined to it, and the blank line before 4 yields no record.
    const QList<QStringList> records
        = tarmedExportRecords(QStringLiteral("A\tB\tC\r\n1\t\"x\r\ny\"\t3\r\n\n4\t5\r\n"));
    // QCOMPARE leaves the function on a mismatch, so the at() calls below cannot run past the end
    // of a shorter list.
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0), QStringList({"A", "B", "C"}));
    // The line break inside the value is kept, but as a bare line feed; the quotes stay too, since
    // removing them is the task of tarmedExportValue.
    QCOMPARE(records.at(1), QStringList({"1", "\"x\ny\"", "3"}));
    // The last record reaches the end of the text with too few fields and stays so.
    QCOMPARE(records.at(2), QStringList({"4", "5"}));
    // A line break in the last column joins its text, as one in another column does.
    QCOMPARE(tarmedExportRecords(QStringLiteral("A\tB\tC\r\n1\t2\t\"x\r\ny\"\r\n4\t5\t6\r\n")),
             (QList<QStringList>{{"A", "B", "C"}, {"1", "2", "\"x\ny\""}, {"4", "5", "6"}}));
    // A TAB inside a quoted value does not make a field of its own; quotes that do not give the
    // header's count leave the surplus for the insert to refuse.
    QCOMPARE(tarmedExportRecords(QStringLiteral("A\tB\tC\n\"a\tb \"\"c\"\"\"\t2\t3\n"
                                                "1\t\"x\t\"y\tz\"\t3\n1\t\"x\ty\tz\n")),
             (QList<QStringList>{{"A", "B", "C"},
                                 {"\"a\tb \"\"c\"\"\"", "2", "3"},
                                 {"1", "\"x", "\"y", "z\"", "3"},
                                 {"1", "\"x", "y", "z"}}));

    // The second argument marks the value as a date: day, month and year are turned round and the
    // time is cut off.
    QCOMPARE(tarmedExportValue(QStringLiteral("01.02.2018 12:30:00"), true),
             QStringLiteral("20180201"));
    // An empty date is accepted and stays empty. The comparison does not tell a null QString from
    // an empty one, as both are equal to Qt.
    QCOMPARE(tarmedExportValue(QString(), true), QString());
    // Day and month are padded, so 1.2.2018 is 1 February and becomes 20180201. Quoted, ISO and
    // already converted dates have to arrive at the same eight digits, because the database stores
    // and compares them as numbers.
    for (const char *date :
         {"1.2.2018", "\"01.02.2018\"", "2018-02-01", "2018-02-01 00:00:00", "20180201"})
        QCOMPARE(tarmedExportValue(QLatin1String(date), true), QStringLiteral("20180201"));
    // Just the outer pair of quotes goes. The doubled quotes inside stay doubled, and the
    // apostrophe passes unchanged.
    QCOMPARE(tarmedExportValue(QStringLiteral("\"L'ami \"\"x\"\"\""), false),
             QStringLiteral("L'ami \"\"x\"\""));
    // Blanks and line breaks at the ends are removed, and a run of them inside becomes one blank.
    // This is how "Nur", a line break and "  einmal" end up as "Nur einmal".
    QCOMPARE(tarmedExportValue(QStringLiteral(" a \n  b "), false), QStringLiteral("a b"));

    // Values exported with a decimal comma or thousands separators are read as numbers.
    QCOMPARE(tarmedServiceValues(QStringLiteral("9,57"), QStringLiteral("1'008.1"),
                                 QStringLiteral("1"), QStringLiteral("1,0")),
             QStringList({"9.57", "1008.10"}));
    // A factor of 0,5 on one side turns both values into percentages: 0,5 gives 50.00% and the
    // other factor, 1, gives 100.00%. The points 9,57 and 8,19 are then not shown.
    QCOMPARE(tarmedServiceValues(QStringLiteral("9,57"), QStringLiteral("8,19"),
                                 QStringLiteral("0,5"), QStringLiteral("1")),
             QStringList({"50.00%", "100.00%"}));
}

// Follows the exports into the tables: which files become tables, how columns get their types, and
// how dates, quotes, joined lines and umlauts are stored.
void TstTarmedBuild::databaseFromExports()
{
    QTemporaryDir dir;
    // The closing slash is needed, since file names are simply appended to this path here and in
    // writeCatalogueExports.
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    writeCatalogueExports(exports);
    // The table takes the part of the file name before the first dot, hence "a". The blank after
    // GUELTIG_VON belongs to the column name and is there on purpose.
    writeAnsi(exports + QStringLiteral("a.b.txt"),
              QStringLiteral("X\tGUELTIG_VON \n1\t02.03.2004\n"));
    // An ending other than .txt keeps a file out: no table "ignoriert" may appear in the list of
    // tables below.
    writeAnsi(exports + QStringLiteral("ignoriert.csv"), QStringLiteral("Y\n1\n"));
    const QString db = exports + QStringLiteral("tarmed.db");

    QString error;
    QVERIFY2(buildTarmedDatabase(exports, db, &error), qPrintable(error));
    // A file of this name beside the database would be a leftover of the build. It must be gone
    // after success, and failureLeavesTheOldDatabase asks the same after a failure.
    QVERIFY(!QFile::exists(db + QStringLiteral(".building")));

    // SQLite sorts names by their bytes, which puts capitals before small letters; that is why "a"
    // comes last.
    QCOMPARE(
        sqliteRows(
            db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;")),
        (QList<QStringList>{{"KAPITEL_TEXT"},
                            {"LEISTUNG"},
                            {"LEISTUNG_HIERARCHIE"},
                            {"LEISTUNG_TEXT"},
                            {"VERSION"},
                            {"a"}}));
    // Column types by name; the header's blank keeps a name from being a date column.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT type FROM pragma_table_info('LEISTUNG');")),
             (QList<QStringList>{{"CHAR(255)"},
                                 {"CHAR(255)"},
                                 {"CHAR(255)"},
                                 {"FLOAT"},
                                 {"FLOAT"},
                                 {"CHAR(255)"},
                                 {"FLOAT"},
                                 {"FLOAT"},
                                 {"INTEGER"},
                                 {"INTEGER"}}));
    // Had the column counted as a date, the value would read 20040302.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT * FROM a;")),
             (QList<QStringList>{{"1", "02.03.2004"}}));
    // The time after 01.01.2018 is gone, and both rows are stored, the older version included;
    // picking the versions to offer is left to tarmedVersions.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT GUELTIG_VON, VERSIONS_NAMEN FROM VERSION;")),
             (QList<QStringList>{{"20100101", "alt"}, {"20180101", "1.09"}}));
    // A record across lines is one row; quotes around a value go, the CR of Windows lines too.
    QCOMPARE(sqliteRows(
                 db, QStringLiteral(
                         "SELECT BEZ_255, MED_INTERPRET FROM LEISTUNG_TEXT WHERE LNR='00.0010';")),
             (QList<QStringList>{{"Konsultation, erste 5 Min.", "Nur einmal"}}));
    // GUELTIG_BIS is the last field of a line that ends in CR and LF, so this is where a carriage
    // return left on the value would show.
    QCOMPARE(
        sqliteRows(db, QStringLiteral("SELECT GUELTIG_BIS FROM LEISTUNG WHERE LNR='02.0010';")),
        (QList<QStringList>{{"99991231"}}));
    // Chapter 00 has a German and a French row, so the language has to be part of the condition to
    // get a single row.
    QCOMPARE(
        sqliteRows(
            db, QStringLiteral("SELECT BEZ_255 FROM KAPITEL_TEXT WHERE KNR='00' AND SPRACHE='D';")),
        (QList<QStringList>{{QStringLiteral("Grundleistungen für alle")}}));
}

// The column "file" also says what the test does with it. An empty name means no catalogue at all,
// "->" a link to a file outside the folder, a leading "-" an export to remove from the catalogue,
// and any other name a file added to it.
void TstTarmedBuild::failureLeavesTheOldDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    // Two of three fields, and no further line that could complete the record.
    QTest::newRow("record with too few fields") << "ZZ_KURZ.txt"
                                                << "A\tB\tC\n1\t2\n";
    // ALT is the table that the test puts into the old database, so a header whose text got
    // executed would show in the checks at the end.
    QTest::newRow("statement in a header") << "ZZ_KOPF.txt"
                                           << "A\tB INTEGER); DROP TABLE ALT; --\n1\t2\n";
    // The table name comes from the file name, so that has to be refused in the same way as a
    // header.
    QTest::newRow("statement in a file name") << "ZZ;DROP TABLE ALT.txt"
                                              << "A\n1\n";
    // Both names lead to the table LEISTUNG. They can stand side by side where the file system
    // tells .txt from .TXT.
    QTest::newRow("two files of one table") << "LEISTUNG.TXT"
                                            << "LNR\n1\n";
    // The column is a date by its name, and "ab 2018" cannot be turned into eight digits. The
    // build has to stop instead of storing the text.
    QTest::newRow("a date that is none") << "ZZ_DATUM.txt"
                                         << "A\tGUELTIG_VON\n1\tab 2018\n";
    // The last record has its full two fields, so counting them shows nothing. What gives the cut
    // away is the missing line break at the end.
    QTest::newRow("last record cut inside its last column")
        << "ZZ_CUT.txt" << "LNR\tBEZ\n00.0010\tKonsultation\n00.0020\tKonsultation jed";
    QTest::newRow("no export with content") << QString() << QString();
    // The catalogue around this file is complete, and still one export of blank lines makes the
    // build fail.
    QTest::newRow("an empty export") << "ZZ_LEER.txt"
                                     << "\n\n";
    QTest::newRow("an export as a link") << "->LEISTUNG_ALTER.txt"
                                         << "LNR\tVON_ALTER\n00.0010\t16\n";
    QTest::newRow("an export with its header only") << "LEISTUNG_ALTER.txt"
                                                    << "LNR\tVON_ALTER\n";
    QTest::newRow("the export of a table missing") << "-LEISTUNG_TEXT.txt" << QString();
}

// The old database holds a single table ALT with a single row. Whatever the reason for the
// failure, exactly that has to be left afterwards, together with a message.
void TstTarmedBuild::failureLeavesTheOldDatabase()
{
    QFETCH(QString, file);
    QFETCH(QString, content);
    QTemporaryDir dir;
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    // The order of these branches matters: "->" also begins with "-", so it has to be tested
    // before the single "-", or the link case would try to remove a file named
    // ">LEISTUNG_ALTER.txt".
    if (file.isEmpty()) {
        QVERIFY(QDir().mkpath(exports));
        writeAnsi(exports + QStringLiteral("leer.txt"), content);
    } else if (file.startsWith(QLatin1String("->"))) {
        writeCatalogueExports(exports);
        // The real file lies one level above the exports, so the folder itself holds nothing but
        // the link under that name.
        writeAnsi(dir.path() + QStringLiteral("/anderswo.txt"), content);
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/anderswo.txt"), exports + file.mid(2)));
    } else if (file.startsWith(QLatin1Char('-'))) {
        writeCatalogueExports(exports);
        QVERIFY(QFile::remove(exports + file.mid(1)));
    } else {
        writeCatalogueExports(exports);
        writeAnsi(exports + file, content);
    }
    const QString db = exports + QStringLiteral("tarmed.db");
    {
        // The block ends the life of this connection before the build starts, so the old file is
        // not held open when the build deals with it.
        PSQLiteDatabase old(db);
        QVERIFY(old.open());
        old.exec(QStringLiteral("CREATE TABLE ALT (X CHAR(9));"));
        old.exec(QStringLiteral("INSERT INTO ALT VALUES ('bleibt');"));
        old.close();
    }
    QString error;
    QVERIFY(!buildTarmedDatabase(exports, db, &error));
    QVERIFY(!error.isEmpty());
    // The text from the first "L" on is the bare file name: "-LEISTUNG_TEXT.txt" and
    // "->LEISTUNG_ALTER.txt" lose their prefix, "LEISTUNG_ALTER.txt" stays whole. For these cases
    // the message has to name the file.
    if (file.startsWith(QLatin1Char('-')) || file == QLatin1String("LEISTUNG_ALTER.txt"))
        QVERIFY2(error.contains(file.mid(file.indexOf(QLatin1Char('L')))), qPrintable(error));
    // A table of the new catalogue in this list would mean that the build had worked in the old
    // file.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table';")),
             (QList<QStringList>{{"ALT"}}));
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT X FROM ALT;")),
             (QList<QStringList>{{"bleibt"}}));
    QVERIFY(!QFile::exists(db + QStringLiteral(".building")));
}

// The mark is a column of its own, so the same codec can be tried with and without it. Without it,
// the build has to recognise UTF-8 from the bytes of the text.
void TstTarmedBuild::exportsInOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("UTF-8 with mark") << QByteArray("UTF-8") << QByteArray("\xef\xbb\xbf");
    QTest::newRow("UTF-16 with mark") << QByteArray("UTF-16LE") << QByteArray("\xff\xfe");
}

// An export saved as Unicode keeps its umlauts, and its mark does not spoil the first column.
void TstTarmedBuild::exportsInOtherEncodings()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, mark);
    QTemporaryDir dir;
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    writeCatalogueExports(exports);
    // IgnoreHeader keeps the encoder from putting a byte order mark of its own in front; otherwise
    // the UTF-16 case would start with two of them.
    QTextEncoder encoder(QTextCodec::codecForName(codec), QTextCodec::IgnoreHeader);
    // Replaces one export of the catalogue. The others stay as writeAnsi made them, so the build
    // meets more than one kind of file in the same folder.
    QVERIFY(TestSupport::writeFile(exports + QStringLiteral("KAPITEL_TEXT.txt"),
                                   mark
                                       + encoder.fromUnicode(QStringLiteral(
                                           "KNR\tSPRACHE\tBEZ_255\tGUELTIG_VON\tGUELTIG_BIS\r\n"
                                           "00\tD\tGrundleistungen für Ärzte\t01.01.2001\t"
                                           "31.12.9999\r\n"))));
    const QString db = exports + QStringLiteral("tarmed.db");
    QString error;
    QVERIFY2(buildTarmedDatabase(exports, db, &error), qPrintable(error));
    // With the mark left on the header, the first column would not be called KNR and this query
    // would fail.
    QCOMPARE(sqliteRows(db, QStringLiteral("SELECT KNR, BEZ_255, GUELTIG_VON FROM KAPITEL_TEXT;")),
             (QList<QStringList>{{"00", QStringLiteral("Grundleistungen für Ärzte"), "20010101"}}));
}

// Runs the whole way from exports to list files for German and compares the files in full, so a
// change to the order, the indentation or the closing TABs of a line shows up here.
void TstTarmedBuild::listFiles()
{
    QTemporaryDir dir;
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    writeCatalogueExports(exports);
    const QString dbPath = exports + QStringLiteral("tarmed.db");
    QString error;
    QVERIFY2(buildTarmedDatabase(exports, dbPath, &error), qPrintable(error));

    PSQLiteDatabase db(dbPath);
    QVERIFY(db.open());
    // The version that began and ended on 01.01.2010 is not offered, although the table holds it.
    const QList<TarmedVersion> versions = tarmedVersions(db);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions.first().label(), QStringLiteral("01.01.2018 Version: 1.09"));

    const TarmedListLanguage german = tarmedListLanguage(0);
    // The folder is made up of the target, a fixed part, the name of the language and the start of
    // validity. It ends in a slash, so file names can be appended directly.
    const QString out = tarmedListFolder(dir.path() + QStringLiteral("/ziel"), german,
                                         versions.first().validFrom);
    QCOMPARE(out, dir.path() + QStringLiteral("/ziel/tariffs/tar_list/deutsch/20180101/"));
    QStringList failures;
    QVERIFY(writeTarmedLists(db, german, versions.first().validFrom, out, &failures));
    db.close();
    QVERIFY(failures.isEmpty());

    // The slave comes first and its master second, the reverse of the export. 00.0099 is listed
    // here even though it has no text.
    QCOMPARE(readAnsi(out + QStringLiteral("mast_sl.txt")),
             QStringLiteral("00.0015\t00.0010\n00.0099\t00.0010\n"));
    // Sorted by number, in German alone, and without the expired chapter 03. Chapter 01 keeps its
    // line with an empty title.
    QCOMPARE(readAnsi(out + QStringLiteral("KPtarmed.txt")),
             QStringLiteral("00\tD\tGrundleistungen für alle\n00.01\tD\tKonsultation\n01\tD\t\n"
                            "02\tD\tPsychiatrie\n"));
    QCOMPARE(readAnsi(out + QStringLiteral("chapter.txt")),
             QStringLiteral("00.0010\t00.01\t0\t1\t1\tA\n00.0015\t00.01\t0\t1\t0\tA\n"
                            "00.0020\t00.01\t0\t0.5\t1\tA\n02.0010\t02\t0\t1\t1\tA\n"));
    // Chapter 01 has no title and is passed over; the slave 00.0099 has no text and is too;
    // 00.0015, written as slave of 00.0010, is not written again at chapter level.
    const QString list00
        = QStringLiteral("00\tGrundleistungen für alle\n"
                         "\t00.01\tKonsultation\n"
                         "\t\t00.0010\tKonsultation, erste 5 Min.\t9.57\t8.19\tNur einmal\t\t\n"
                         "\t\t\t00.0015\tZuschlag\t10.88\t0.00\t\t\t\n"
                         "\t\t00.0020\tWeitere\t50.00%\t100.00%\t\t\t\n");
    // The indentation follows the depth in the tree: a service directly below a top-level chapter
    // gets one TAB, one below 00.01 gets two, and a slave three.
    const QString list02
        = QStringLiteral("02\tPsychiatrie\n\t02.0010\tPsychotherapie\t20.00\t5.10\t\t\t\n");
    QCOMPARE(readAnsi(out + QStringLiteral("lists/00.txt")), list00);
    QCOMPARE(readAnsi(out + QStringLiteral("tarmedG.txt")), list00);
    QCOMPARE(readAnsi(out + QStringLiteral("lists/02.txt")), list02);
    QCOMPARE(readAnsi(out + QStringLiteral("tarmedAll.txt")), list00 + list02);
    // The table holds chapter 02 first and 00.01 before 00: the walk takes them by number, and
    // chapter 02, the last one, has its collection too.
    QCOMPARE(readAnsi(out + QStringLiteral("tarmedPsy.txt")), list02);
    // The flat list has one line per service that has a text, without chapters or interpretations,
    // each closed by a TAB.
    QCOMPARE(readAnsi(out + QStringLiteral("tar_code")),
             QStringLiteral("00.0010\tKonsultation, erste 5 Min.\t9.57\t8.19\t\n"
                            "00.0015\tZuschlag\t10.88\t0.00\t\n"
                            "00.0020\tWeitere\t50.00%\t100.00%\t\n"
                            "02.0010\tPsychotherapie\t20.00\t5.10\t\n"));
    // Latin-1 on disk.
    QFile f(out + QStringLiteral("lists/00.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is read as raw bytes, since readAnsi would hide how the umlaut is stored. The hex
    // escape ends before "r", which is no hex digit.
    QVERIFY(f.readAll().contains("f\xfcr"));
}

// A table the database lacks (its export was empty) or a query that fails: the list files that
// would come from it keep their old contents and the failure is named.
void TstTarmedBuild::failedQueryLeavesTheOldLists()
{
    QTemporaryDir dir;
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    writeCatalogueExports(exports);
    const QString dbPath = exports + QStringLiteral("tarmed.db");
    QString error;
    QVERIFY2(buildTarmedDatabase(exports, dbPath, &error), qPrintable(error));
    {
        // The tables are dropped from a finished database, because a missing or empty export would
        // already make the build fail.
        PSQLiteDatabase db(dbPath);
        QVERIFY(db.open());
        db.exec(QStringLiteral("DROP TABLE LEISTUNG_HIERARCHIE;"));
        db.exec(QStringLiteral("DROP TABLE LEISTUNG_TEXT;"));
        QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        db.close();
    }

    const QString out = dir.path() + QStringLiteral("/ziel/");
    // mast_sl.txt depends on the hierarchy table, the other three on the service texts.
    const QStringList kept{"mast_sl.txt", "lists/00.txt", "tarmedAll.txt", "tar_code"};
    for (const QString &name : kept)
        QVERIFY(TestSupport::writeFile(out + name, "alt\n"));
    PSQLiteDatabase db(dbPath);
    QVERIFY(db.open());
    QStringList failures;
    // The call returns true although two tables are missing. What went wrong is found in the
    // failures alone, so a caller has to look at both.
    QVERIFY(
        writeTarmedLists(db, tarmedListLanguage(0), QStringLiteral("20180101"), out, &failures));
    db.close();
    for (const QString &name : kept)
        QCOMPARE(TestSupport::readFile(out + name), QByteArray("alt\n"));
    // One entry per missing table, not per list file, and the hierarchy comes first.
    QCOMPARE(failures.size(), 2);
    QVERIFY2(failures.at(0).contains(QLatin1String("LEISTUNG_HIERARCHIE")),
             qPrintable(failures.at(0)));
    QVERIFY2(failures.at(1).contains(QLatin1String("LEISTUNG_TEXT")), qPrintable(failures.at(1)));
    // What the database holds is still written.
    QVERIFY(readAnsi(out + QStringLiteral("KPtarmed.txt")).startsWith(QLatin1String("00\tD\t")));
    QVERIFY(readAnsi(out + QStringLiteral("chapter.txt")).startsWith(QLatin1String("00.0010\t")));
}

// A run in a language the catalogue holds no service text in (French: one chapter title only;
// Italian: nothing at all) would empty the lists while saying nothing: the old files stay and
// what is missing is named.
void TstTarmedBuild::listsWithoutDataInTheLanguageKeepTheOld()
{
    QTemporaryDir dir;
    const QString exports = dir.path() + QStringLiteral("/tarmed_mdb/");
    writeCatalogueExports(exports);
    const QString dbPath = exports + QStringLiteral("tarmed.db");
    QString error;
    QVERIFY2(buildTarmedDatabase(exports, dbPath, &error), qPrintable(error));
    const QStringList kept{"lists/00.txt", "tarmedG.txt", "tarmedAll.txt", "tar_code"};
    for (int language : {1, 2}) {
        // French writes to ziel1 and Italian to ziel2, so the second run cannot find files of the
        // first.
        const QString out = dir.path() + QStringLiteral("/ziel%1/").arg(language);
        // KPtarmed.txt gets its old contents too, but stays out of "kept", as the French run
        // replaces it and the Italian one does not.
        for (const QString &name : kept + QStringList{"KPtarmed.txt"})
            QVERIFY(TestSupport::writeFile(out + name, "alt\n"));
        PSQLiteDatabase db(dbPath);
        QVERIFY(db.open());
        QStringList failures;
        QVERIFY(writeTarmedLists(db, tarmedListLanguage(language), QStringLiteral("20180101"),
                                 out, &failures));
        db.close();
        for (const QString &name : kept)
            QCOMPARE(TestSupport::readFile(out + name), QByteArray("alt\n"));
        // The messages are joined because their number differs with the language; what counts is
        // that the table and the version are named somewhere.
        const QString said = failures.join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QLatin1String("LEISTUNG_TEXT")), qPrintable(said));
        // The version was passed as 20180101 and has to appear in the message as a readable date.
        QVERIFY2(said.contains(QLatin1String("01.01.2018")), qPrintable(said));
        if (language == 1) {
            // The one French chapter title is still written.
            QCOMPARE(readAnsi(out + QStringLiteral("KPtarmed.txt")),
                     QStringLiteral("00\tF\tPrestations de base\n"));
        } else {
            QCOMPARE(TestSupport::readFile(out + QStringLiteral("KPtarmed.txt")),
                     QByteArray("alt\n"));
            QVERIFY2(said.contains(QLatin1String("KAPITEL_TEXT")), qPrintable(said));
        }
    }
}

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included at the end, after the
// class is complete.
VESK_TEST(TstTarmedBuild)
#include "tst_tarmedbuild.moc"
