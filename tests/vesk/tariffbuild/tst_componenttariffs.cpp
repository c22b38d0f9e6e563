// MIGEL, LABOR and PHYSIO copied out of the Sumex tariff components' stand-ins, their text lists,
// and the tax-point value lists. The stand-ins' data come from the sample lists of
// ../shared/samples/tariffs/, turned into their tables here.
#include "codelistbuilder.h"
#include "comobject.h"
#include "componenttariffs.h"
#include "psqlitedatabase.h"
#include "sqliterows.h"
#include "tariffbuildfiles.h"
#include "tariffschema.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// The records of a CSV text: fields separated by sep, quoted fields may hold separators and
// line feeds, "" inside quotes is one quote.
QList<QStringList> parseSampleCsv(const QString &text, QChar sep)
{
    // One pass over the characters: field collects the current value, fields the current record,
    // and quoted tells whether separators and line feeds are text or structure.
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The look at the next character must come before the test for a closing quote. In
            // "a""b" the first inner quote is kept, ++i skips its twin, and the value reads a"b
            // with the quoted part still open.
            if (c == QLatin1Char('"') && i + 1 < text.size()
                && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                // Only the quoted part ends here, not the field: the value is stored when the next
                // separator, line feed or the end of the text comes.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == sep) {
            fields.append(field);
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            // A line feed ends the last field as well as the record. An empty line therefore gives
            // a record with one empty field, not no record.
            fields.append(field);
            field.clear();
            records.append(fields);
            fields.clear();
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so CR LF and LF line ends read alike;
            // inside quotes the branch above keeps them as part of the value.
            field += c;
        }
    }
    // Takes the last record of a text that does not end in a line feed. After a final line feed
    // both are empty, and no extra record appears.
    if (!field.isEmpty() || !fields.isEmpty())
        records.append(fields + QStringList{field});
    return records;
}

QString escapeSampleValue(QString v)
{
    // Backslashes come first. Were they doubled last, the backslash of a freshly written \n would
    // be doubled too, and the line feed would come back as two plain characters.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    v.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    v.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return v;
}

// Reads a sample list in the 8-bit code page and drops its first record. An empty text gives an
// empty list rather than an error, which is why the callers check the number of records before
// they compare anything.
QList<QStringList> sampleRecords(const QString &file, QChar sep)
{
    const QList<QStringList> all = parseSampleCsv(
        readAnsi(TestSupport::sharedDir() + QStringLiteral("/samples/tariffs/") + file), sep);
    return all.mid(1); // without the header
}

// The form a name has in the text lists: line feeds become blanks, runs of blanks shrink to one
// and the ends are trimmed, so "Pumpe", a line feed and "  klein " give "Pumpe klein".
QString oneLine(QString v)
{
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.simplified();
}

} // namespace

struct ComponentFixture
{
    QTemporaryDir dir;
    // Both paths end in a slash, because the tests append folder and file names directly.
    QString components() const { return dir.path() + QStringLiteral("/components/"); }
    QString driveC() const { return dir.path() + QStringLiteral("/c/"); }
    // Puts a component in place with its settings file and one data table in UTF-8, unlike the
    // title and text lists, which are in the 8-bit code page. The tests call it again with the
    // same names to play a newer or older release. It also rewrites component.ini, so a test that
    // wants other settings must write them afterwards.
    void install(const QString &folder, const QString &table, const QString &text) const
    {
        TestSupport::writeFile(components() + folder + QStringLiteral("/component.ini"),
                               "[Properties]\n");
        TestSupport::writeFile(components() + folder + QLatin1Char('/') + table, text.toUtf8());
    }
    // A fresh tariffs.db beside the components.
    QString tariffs() const
    {
        const QString path = dir.path() + QStringLiteral("/tariffs.db");
        // An empty path tells that the database could not be created.
        return createTariffDatabase(TariffDatabaseKind::Tariffs, path) ? path : QString();
    }
};

class TstComponentTariffs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void taxPointRule();
    void migelFromTheSampleList();
    void migelWithoutData();
    void missingComponentLeavesTheTable();
    void laborTwiceKeepsThePreviousList();
    void laborCorrectedEndReplacesTheRow();
    void laborStartMovedEarlierLeavesNoOverlap();
    void laborCodeNoLongerDeliveredIsClosed();
    void physioKeepsItsPeriods();
    void laborRefusesOlderReleaseAndRowsItCannotKeep();
    void languageNoLongerDeliveredIsRefused();
    void migelItemsOutsideTheTitlesRefused();
    void migelKeepsEveryPeriod();
    void pointsThatAreNoNumberRefused();
    void physioFromTheSampleList();
    void listsBeforeTheTable();
    void taxPointLists();
    void codeLists();

private:
    // Set between init() and cleanup() only; a test can rely on it without a null check.
    QScopedPointer<ComponentFixture> m_fixture;
};

// Points the builders at the fixture through two environment variables. Only the c/ folder is made
// here: the components folder stays missing until install() is called, so a test starts with no
// component installed.
void TstComponentTariffs::init()
{
    m_fixture.reset(new ComponentFixture);
    qputenv("VESK_COMPONENTS", m_fixture->components().toUtf8());
    qputenv("VESK_DRIVE_C", m_fixture->driveC().toUtf8());
    QDir().mkpath(m_fixture->driveC());
}

// Also runs after a failed check, since QVERIFY and QCOMPARE only return from the test function.
// That way the other drive folder that listsBeforeTheTable() sets does not reach the next test.
void TstComponentTariffs::cleanup()
{
    qunsetenv("VESK_COMPONENTS");
    qunsetenv("VESK_DRIVE_C");
    m_fixture.reset();
}

// The rule for points as they come from a component: a decimal comma becomes a point and the
// decimals are filled up to two. It matters for the table as well as the list, since both carry
// the result.
void TstComponentTariffs::taxPointRule()
{
    QCOMPARE(tariffTaxPoints(QStringLiteral("12")), QStringLiteral("12.00"));
    QCOMPARE(tariffTaxPoints(QStringLiteral("12,5")), QStringLiteral("12.50"));
    QCOMPARE(tariffTaxPoints(QStringLiteral("12.")), QStringLiteral("12.00"));
    // Two decimals are the least, not the limit: a third one is kept, not rounded away.
    QCOMPARE(tariffTaxPoints(QStringLiteral("12.345")), QStringLiteral("12.345"));
    // No points stay none instead of ".00", a price of nothing.
    QCOMPARE(tariffTaxPoints(QString()), QString());
    // A blank counts as no points, just like an empty text.
    QCOMPARE(tariffTaxPoints(QStringLiteral(" ")), QString());
    // An item without points is allowed, so the validity check must accept the empty text and
    // refuse only what is there but is no number.
    QVERIFY(tariffTaxPointsAreValid(QString()));
    // The check is made on the formatted text: an apostrophe between digits or a word must still
    // be recognisable as no number after tariffTaxPoints() has run over it.
    QVERIFY(tariffTaxPointsAreValid(tariffTaxPoints(QStringLiteral("1'0"))) == false);
    QVERIFY(!tariffTaxPointsAreValid(tariffTaxPoints(QStringLiteral("gratis"))));
}

// First a run that must be refused because one title list is missing, then a full run in three
// languages. The second one is compared with a German list built here from the same sample, with
// the French list down to its bytes, and with the title and item rows of the table.
void TstComponentTariffs::migelFromTheSampleList()
{
    const QList<QStringList> sample
        = sampleRecords(QStringLiteral("MiGel_2022v2.csv"), QLatin1Char(','));
    // With an empty or missing sample the comparisons below would hold without showing anything.
    QVERIFY(sample.size() > 5);
    // The rows below must keep this order of eleven columns; an empty ValidTo means open-ended and
    // comes out as 99991231.
    QString tsv
        = QStringLiteral("Language\tCode\tName\tQuantity\tUnit\tTP\tInterpretation\tLimitation\t"
                         "OldCode\tValidFrom\tValidTo\n");
    // The sample has code, name, unit and points in fields 0 to 3. Quantity, interpretation,
    // limitation and old code stay empty, and each item gets the same start, so the sample's items
    // are found together in the first pass.
    for (const QStringList &r : sample)
        tsv += QStringLiteral("D\t") + r.value(0) + QLatin1Char('\t')
               + escapeSampleValue(r.value(1)) + QStringLiteral("\t\t")
               + escapeSampleValue(r.value(2)) + QLatin1Char('\t') + r.value(3)
               + QStringLiteral("\t\t\t\t2014-01-01\t\n");
    // One code with two periods (each kept for the services dated in it), one ended before the
    // newest reference dates, one with a multi-line interpretation and limitation, and one of
    // another language.
    tsv += QStringLiteral(
        "D\t01.01.99.00.1\tAlt\t\t\t1\t\t\t\t2014-01-01\t2017-12-31\n"
        "D\t01.01.99.00.1\tNeu\t\t\t2\t\t\t\t2018-01-01\t\n"
        "D\t01.02.99.00.1\tNur "
        "früher\t1\tStk\t3,5\tA\\r\\nB\\tC\tL1\\nL2\\r\\n\tX1\t2014-01-01\t2014-12-31\n"
        "F\t01.01.01.00.1\tTire-lait\t\t\t47\t\t\t\t2014-01-01\t\n");
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"), tsv);
    // The number of leading tabs gives the depth of a title: none for chapter 01, one for 01.01.
    // The empty line in between must be skipped, as the expected list has none.
    QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_D.txt"),
                      QStringLiteral("01\tMilchpumpen und Absaugung\n\t01.01\tMilchpumpen\n\n"
                                     "\t01.02\tAbsauggeräte\n\t01.03\tAbsaugsystem\n")));

    QTemporaryDir dbDir;
    const QString path = dbDir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    // This row and the list written next are the result of an earlier run, which the refused run
    // must leave untouched.
    db.exec(QStringLiteral("INSERT INTO MIGEL (CODE,LANGUAGE) VALUES ('bisher','F');"));
    QVERIFY(
        writeAnsi(m_fixture->driveC() + QStringLiteral("migel_F.txt"), QStringLiteral("bisher\n")));
    // Without the French titles the run is refused: the French rows and list would be lost.
    QString error;
    // The German titles are there, so only the missing French list can stop the run, and the
    // message has to name that file.
    QVERIFY(!buildMigelTable(db, &error));
    QVERIFY2(error.contains(QLatin1String("migel_titel_F.txt")), qPrintable(error));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE FROM MIGEL;")),
             (QList<QStringList>{{"bisher"}}));
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("migel_F.txt")),
             QStringLiteral("bisher\n"));
    // The German list could have been written but was not: a refusal comes before the first list
    // is written.
    QVERIFY(!QFile::exists(m_fixture->driveC() + QStringLiteral("migel_D.txt")));
    // The titles in the 8-bit code page (Windows-1252): "–", "’" and "œ" are characters of it.
    QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_F.txt"),
                      QStringLiteral("01\tPompes – accessoires d’œsophage\n\t01.01\tTire-lait\n")));
    // Italian has a chapter title but no item in the component. That is accepted here, and the
    // title alone reaches the table.
    QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_I.txt"),
                      QStringLiteral("01\tPompe\n")));
    // The same open database is used again, so the refused run must not have left it in a state
    // that blocks the next one.
    QVERIFY2(buildMigelTable(db, &error), qPrintable(error));
    db.close();

    // The text list: the titles of each pass that found items, followed by the items first found
    // at that pass's date (newest first).
    auto itemLine = [](const QStringList &r) -> QString {
        // Two tabs put the item below its subchapter. Quantity, interpretation, limitation and old
        // code are empty, so only their tabs appear, and points such as 47 are written as 47.00.
        return QStringLiteral("\t\t") + r.value(0) + QLatin1Char('\t') + oneLine(r.value(1))
               + QStringLiteral("\t\t") + oneLine(r.value(2)) + QLatin1Char('\t')
               + QString::number(r.value(3).toDouble(), 'f', 2)
               + QStringLiteral("\t\t\t\t20140101\t99991231\n");
    };
    QString first01;
    QString first02;
    QString first03;
    // Sorts the sample under the three subchapters by the first five characters of the code.
    // Whatever is neither 01.01 nor 01.02 goes to the third, so a sample with further chapters
    // would need more groups here.
    for (const QStringList &r : sample) {
        const QString prefix = r.value(0).left(5);
        (prefix == QLatin1String("01.01")   ? first01
         : prefix == QLatin1String("01.02") ? first02
                                            : first03)
            += itemLine(r);
    }
    // The open-ended period of the two belongs to the first pass. It stands behind the sample's
    // items because its row was added to the data after them.
    first01 += QStringLiteral("\t\t01.01.99.00.1\tNeu\t\t\t2.00\t\t\t\t20180101\t99991231\n");
    const QString top = QStringLiteral("01\tMilchpumpen und Absaugung\n");
    const QString sub1 = QStringLiteral("\t01.01\tMilchpumpen\n");
    const QString sub2 = QStringLiteral("\t01.02\tAbsauggeräte\n");
    const QString sub3 = QStringLiteral("\t01.03\tAbsaugsystem\n");
    // The newest pass holds the open-ended items, each group under its own title.
    QString expected = top + sub1 + first01 + sub2 + first02 + sub3 + first03;
    // The next pass finds only the period that ended in 2017, as the other items are in the list
    // already. The titles are written again in full, also 01.02 and 01.03, which have no new item
    // here.
    expected += top + sub1
                + QStringLiteral("\t\t01.01.99.00.1\tAlt\t\t\t1.00\t\t\t\t20140101\t20171231\n")
                + sub2 + sub3;
    // The last pass holds the item that ended in 2014. Its texts are made fit for one line: CR LF
    // in the interpretation becomes <br>, the tab a blank; in the limitation a line feed becomes *
    // and CR LF becomes <br>*. The points 3,5 read 3.50.
    expected += top + sub1 + sub2
                + QStringLiteral(
                    "\t\t01.02.99.00.1\tNur früher\t1\tStk\t3.50\tA<br>B C\tL1*L2<br>*\tX1\t"
                    "20140101\t20141231\n")
                + sub3;
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("migel_D.txt")), expected);
    const QString frenchTitles
        = QStringLiteral("01\tPompes – accessoires d’œsophage\n\t01.01\tTire-lait\n");
    QCOMPARE(
        readAnsi(m_fixture->driveC() + QStringLiteral("migel_F.txt")),
        frenchTitles
            + QStringLiteral("\t\t01.01.01.00.1\tTire-lait\t\t\t47.00\t\t\t\t20140101\t99991231\n"));
    // Looks at the raw bytes, because readAnsi() would undo a wrong conversion that is wrong in
    // both directions. In Windows-1252 the dash is 96, the apostrophe 92 and the oe ligature 9C;
    // Latin-1 has no such characters.
    QVERIFY(TestSupport::readFile(m_fixture->driveC() + QStringLiteral("migel_F.txt"))
                .startsWith("01\tPompes \x96 accessoires d\x92\x9Csophage\n"));
    // By rowid the items come before the titles. A title row has an empty CODE, so it cannot be
    // taken for an item, and DEPTH tells the chapter (0) from the subchapter (1).
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT DEPTH,CODE,NAME FROM MIGEL WHERE LANGUAGE = "
                                             "'F' ORDER BY rowid;")),
             (QList<QStringList>{{"2", "01.01.01.00.1", "Tire-lait"},
                                 {"0", "", QStringLiteral("Pompes – accessoires d’œsophage")},
                                 {"1", "", "Tire-lait"}}));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT DEPTH,NAME FROM MIGEL WHERE LANGUAGE = 'I';")),
             (QList<QStringList>{{"0", "Pompe"}}));

    // The titles stand in the table once per language, although the list repeats them in each
    // pass. They have a fixed validity from 20000101 to 99991231, and a subchapter also carries
    // the number of its chapter.
    QCOMPARE(sqliteRows(path, QStringLiteral(
                                  "SELECT DEPTH,CODE_TITEL_0,CODE_TITEL_1,NAME,VALID_FROM,VALID_TO "
                                  "FROM MIGEL WHERE DEPTH != '2' AND LANGUAGE = 'D' ORDER BY "
                                  "rowid;")),
             (QList<QStringList>{
                 {"0", "01", "", "Milchpumpen und Absaugung", "20000101", "99991231"},
                 {"1", "01", "01.01", "Milchpumpen", "20000101", "99991231"},
                 {"1", "01", "01.02", QStringLiteral("Absauggeräte"), "20000101", "99991231"},
                 {"1", "01", "01.03", "Absaugsystem", "20000101", "99991231"}}));
    // Three German rows were added to the sample, but two of them are periods of one code: three
    // more rows, two more distinct codes.
    QCOMPARE(
        sqliteRows(path, QStringLiteral(
                             "SELECT COUNT(*), COUNT(DISTINCT CODE) FROM MIGEL WHERE DEPTH = '2' "
                             "AND LANGUAGE = 'D';")),
        (QList<QStringList>{
            {QString::number(sample.size() + 3), QString::number(sample.size() + 2)}}));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT NAME,TP,VALID_FROM,VALID_TO FROM MIGEL WHERE "
                                             "CODE = '01.01.99.00.1' ORDER BY VALID_FROM;")),
             (QList<QStringList>{{"Alt", "1.00", "20140101", "20171231"},
                                 {"Neu", "2.00", "20180101", "99991231"}}));
    // Line feeds of the sample's names do not reach the table.
    QCOMPARE(
        sqliteRows(path, QStringLiteral(
                             "SELECT COUNT(*) FROM MIGEL WHERE NAME LIKE '%' || char(10) || '%';")),
        (QList<QStringList>{{"0"}}));
    // An item carries the numbers of the chapter and subchapter it was found under, and its texts
    // have the same replacements as in the list.
    QCOMPARE(
        sqliteRows(path, QStringLiteral(
                             "SELECT CODE_TITEL_0,CODE_TITEL_1,INTERPRETATION,LIMITATION,OLDCODE "
                             "FROM MIGEL WHERE CODE = '01.02.99.00.1';")),
        (QList<QStringList>{{"01", "01.02", "A<br>B C", "L1*L2<br>*", "X1"}}));
}

// A component without data (its data file holds the header only) finds no item under any title:
// the run is refused, and the items and lists stay.
void TstComponentTariffs::migelWithoutData()
{
    // The component itself is installed and readable, so the refusal must come from the missing
    // items and not from a missing component.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       QStringLiteral("Language\tCode\tName\tQuantity\tUnit\tTP\tInterpretation\t"
                                      "Limitation\tOldCode\tValidFrom\tValidTo\n"));
    // With title lists for the three languages in place, a missing title file cannot be the reason
    // for the refusal either.
    for (const char *letter : {"D", "F", "I"})
        QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_%1.txt").arg(letter),
                          QStringLiteral("01\tPumpen\n\t01.01\tMilchpumpen\n")));
    QVERIFY(
        writeAnsi(m_fixture->driveC() + QStringLiteral("migel_D.txt"), QStringLiteral("bisher\n")));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    // The row and the list of an earlier run; both are compared again after the refused one.
    db.exec(QStringLiteral("INSERT INTO MIGEL (CODE,LANGUAGE) VALUES ('01.01.01.00.1','D');"));
    QString error;
    QVERIFY(!buildMigelTable(db, &error));
    db.close();
    QVERIFY2(error.contains(QLatin1String("keine einzige Position")), qPrintable(error));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE FROM MIGEL;")),
             (QList<QStringList>{{"01.01.01.00.1"}}));
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("migel_D.txt")),
             QStringLiteral("bisher\n"));
}

// Goes through the reasons for which a builder has nothing to read, one after the other on one
// database: component not installed, component that does not open, no title list, title list that
// cannot be read. The two rows put in at the start must outlast the whole series.
void TstComponentTariffs::missingComponentLeavesTheTable()
{
    QTemporaryDir dbDir;
    const QString path = dbDir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    db.exec(QStringLiteral("INSERT INTO MIGEL (CODE) VALUES ('bleibt');"));
    db.exec(QStringLiteral("INSERT INTO PHYSIO (CODE) VALUES ('bleibt');"));
    QString error;
    // Nothing has been installed yet, so each call must fail with the name of its own component.
    QVERIFY(!buildMigelTable(db, &error));
    QCOMPARE(error, QStringLiteral(" Die Sumex-Komponente 'MiGeL' ist nicht installiert! "));
    QVERIFY(!buildPhysioTable(db, &error));
    QCOMPARE(error, QStringLiteral(" Die Sumex-Komponente 'Physio' ist nicht installiert! "));
    QVERIFY(!buildLaborTable(db, &error));
    QVERIFY(!writeTaxPointList(TaxPointSource::Tarmed, &error));
    QCOMPARE(error, QStringLiteral(" Die Sumex-Komponente 'TarmedTPV' ist nicht installiert! "));
    // Components whose data do not open: nothing is taken from them.
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"),
                       QStringLiteral("Language\tCode\tName\tTP\tLimitation\tInterpretation\t"
                                      "ValidFrom\tValidTo\nD\t7301\tSitzung\t48\t\t\t"
                                      "2025-07-01\t\n"));
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("tpvalues.tsv"),
                       QStringLiteral("Law\tCanton\tSettlement\tValue\tFrom\tTo\n"
                                      "KVG\tZH\tPaper\t1\t01.01.2018\t\n"));
    // Must follow install(), which writes a settings file that lets the component open. The data
    // are complete, so only the failed opening can keep them out.
    for (const char *folder : {"sumex_physio", "sumex_labor"})
        QVERIFY(TestSupport::writeFile(m_fixture->components() + QLatin1String(folder)
                                           + QStringLiteral("/component.ini"),
                                       "[Validation]\nOpenResult = false\n"));
    QVERIFY(!buildPhysioTable(db, &error));
    // A table builder says first that its table was not changed; the tax-point list below has no
    // table, and its message comes without that part.
    QCOMPARE(error, QStringLiteral("Die Tabelle PHYSIO wurde nicht geändert:  Die Sumex-Komponente "
                                   "'Physio' lässt sich nicht öffnen. "));
    QVERIFY(!writeTaxPointList(TaxPointSource::Labor, &error));
    QCOMPARE(error, QStringLiteral(" Die Sumex-Komponente 'Labor' lässt sich nicht öffnen. "));
    QVERIFY(!QFile::exists(m_fixture->driveC() + QStringLiteral("tpwList_labor.txt")));
    // No title list at all: nothing to build from, the table stays.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       QStringLiteral("Language\tCode\tName\tQuantity\tUnit\tTP\tInterpretation\t"
                                      "Limitation\tOldCode\tValidFrom\tValidTo\n"));
    // The component is there now, so the missing German title list is what the message has to
    // name.
    QVERIFY(!buildMigelTable(db, &error));
    QVERIFY2(error.contains(QLatin1String("migel_titel_D.txt")), qPrintable(error));
    // A title list that cannot be read (here: UTF-16 without its mark) does not count as empty.
    QVERIFY(TestSupport::writeFile(m_fixture->driveC() + QStringLiteral("migel_titel_D.txt"),
                                   QByteArray("0\0\x31\0\t\0M\0\n\0", 10)));
    QVERIFY(!buildMigelTable(db, &error));
    QVERIFY2(error.contains(QLatin1String("migel_titel_D.txt")), qPrintable(error));
    db.close();
    // UNION ALL keeps both equal rows; UNION would merge them into one and hide the loss of
    // either.
    QCOMPARE(sqliteRows(
                 path, QStringLiteral("SELECT CODE FROM MIGEL UNION ALL SELECT CODE FROM PHYSIO;")),
             (QList<QStringList>{{"bleibt"}, {"bleibt"}}));
    QVERIFY(!QFile::exists(m_fixture->driveC() + QStringLiteral("tpwList.txt")));
}

// Four runs follow on one database: the first fills table and list, the next two repeat the same
// data, and the fourth brings data without the ended row. A last one meets a damaged list. The
// list written by one run is input to the next, since ended rows are carried over from it.
void TstComponentTariffs::laborTwiceKeepsThePreviousList()
{
    const QString header = QStringLiteral(
        "Language\tCode\tName\tTP\tAnonymousCode\tLimitation\tValidFrom\tValidTo\n");
    // The names and the limitation hold what the list tidies up: a missing full stop before
    // "Limitation:", a doubled full stop and a doubled blank.
    m_fixture->install(
        QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
        header
            + QStringLiteral(
                "D\t1000.00\tBlutbild Limitation: nur Praxis\t1,5\t1000A\t\t2018-01-01\t\n"
                "D\t1001.00\tAlt.. Wert\t12\t\tnur  einmal\t2010-01-01\t2017-12-31\n"
                "F\t1000.00\tFormule sanguine\t1,5\t1000A\t\t2018-01-01\t\n"));
    QTemporaryDir dbDir;
    const QString path = dbDir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    // The open-ended row stands before the ended one. In the list the texts are tidied, the points
    // have two decimals and the missing end is 99991231.
    const QString list = QStringLiteral(
        "1000.00\tBlutbild. Limitation: nur Praxis\t1.50\t1000A\t\t20180101\t99991231\n"
        "1001.00\tAlt. Wert\t12.00\t\tnur einmal\t20100101\t20171231\n");
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_D.txt")), list);
    // The second run reads the list it wrote before; were the ended row simply added again,
    // 1001.00 would stand there twice.
    QVERIFY(buildLaborTable(db, &error));
    db.close();
    // A second run over the same data changes nothing.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_D.txt")), list);
    // No Italian row is delivered, and none was there before, so an empty Italian list is no
    // reason to refuse the run.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_I.txt")), QString());
    // Open-ended rows replaced, the ended one kept once: the row the component delivers again
    // replaces the one of the first run; the table keeps the texts unchanged.
    const QList<QStringList> rows{
        {"1000.00", "Blutbild Limitation: nur Praxis", "1.50", "99991231", "D"},
        {"1001.00", "Alt.. Wert", "12.00", "20171231", "D"},
        {"1000.00", "Formule sanguine", "1.50", "99991231", "F"}};
    const QString byRowid
        = QStringLiteral("SELECT CODE,NAME,TP,VALID_TO,LANGUAGE FROM LABOR ORDER BY rowid;");
    QCOMPARE(sqliteRows(path, byRowid), rows);
    // A third run, to see that the table as well does not grow and that the rows keep their order.
    QVERIFY(db.open());
    QVERIFY(buildLaborTable(db, &error));
    db.close();
    QCOMPARE(sqliteRows(path, byRowid), rows);
    // An ended row the component no longer delivers stays, once.
    m_fixture->install(
        QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
        header
            + QStringLiteral(
                "D\t1000.00\tBlutbild Limitation: nur Praxis\t1,5\t1000A\t\t2018-01-01\t\n"
                "F\t1000.00\tFormule sanguine\t1,5\t1000A\t\t2018-01-01\t\n"));
    QVERIFY(db.open());
    QVERIFY(buildLaborTable(db, &error));
    db.close();
    // The same three rows in another order: the kept row now comes first by rowid, because the
    // delivered ones are written anew behind it.
    QCOMPARE(sqliteRows(path, byRowid), (QList<QStringList>{rows.at(1), rows.at(0), rows.at(2)}));
    // An older list that cannot be read (a NUL byte in it) is not written over.
    const QByteArray damaged("1000.00\tBlut\0bild\n", 17);
    QVERIFY(TestSupport::writeFile(m_fixture->driveC() + QStringLiteral("labList_F.txt"), damaged));
    QVERIFY(db.open());
    // The German data are in order, yet the run is refused as a whole: a list that cannot be read
    // may hold ended rows that writing it again would lose.
    QVERIFY(!buildLaborTable(db, &error));
    db.close();
    QVERIFY2(error.contains(QLatin1String("labList_F.txt")), qPrintable(error));
    QCOMPARE(TestSupport::readFile(m_fixture->driveC() + QStringLiteral("labList_F.txt")), damaged);
    QVERIFY(QFile::remove(m_fixture->driveC() + QStringLiteral("labList_F.txt")));
}

// The component corrects the end and the points of an ended row: its row replaces the old one
// in the table and in the list, so that a lookup inside the corrected period finds the new points.
void TstComponentTariffs::laborCorrectedEndReplacesTheRow()
{
    const QString header = QStringLiteral(
        "Language\tCode\tName\tTP\tAnonymousCode\tLimitation\tValidFrom\tValidTo\n");
    // Delivered unchanged by both releases, to show that the correction touches no other code.
    const QString current
        = QStringLiteral("D\t1000.00\tBlutbild\t1,5\t\t\t2018-01-01\t\n");
    // First release: 1002.00 has 12 points and covers the year 2017.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + current
                           + QStringLiteral("D\t1002.00\tWert\t12\t\t\t2017-01-01\t2017-12-31\n"));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    // The second release gives the same code and start, but the end 2018-06-30 and 14 points. Code
    // and start tell that it is the same row; a comparison that included the end would keep both.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + current
                           + QStringLiteral("D\t1002.00\tWert\t14\t\t\t2017-01-01\t2018-06-30\n"));
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    db.close();
    // One row must be left. For a service of 20180315 it gives 14.00, and for one in 2017 there is
    // no second price.
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT TP, VALID_FROM, VALID_TO FROM LABOR WHERE "
                                             "CODE = '1002.00';")),
             (QList<QStringList>{{"14.00", "20170101", "20180630"}}));
    // The list is corrected in the same way, with one line for 1002.00.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_D.txt")),
             QStringLiteral("1000.00\tBlutbild\t1.50\t\t\t20180101\t99991231\n"
                            "1002.00\tWert\t14.00\t\t\t20170101\t20180630\n"));
}

// The component moves a code's start earlier, into the period of an older row: the older row
// keeps only the days before, in the table and in the list, so that no service date finds two
// prices (an older row the new period covers whole goes).
void TstComponentTariffs::laborStartMovedEarlierLeavesNoOverlap()
{
    const QString header = QStringLiteral(
        "Language\tCode\tName\tTP\tAnonymousCode\tLimitation\tValidFrom\tValidTo\n");
    // Two older periods of 2017: 1002.00 for the whole year and 1005.00 from March to September.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + QStringLiteral("D\t1002.00\tWert\t12\t\t\t2017-01-01\t2017-12-31\n"
                                               "D\t1005.00\tEisen\t3\t\t\t2017-03-01\t2017-09-30\n"));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    // The new period of 1002.00 starts in the middle of its old one, that of 1005.00 before its
    // old one. The first old row has to be cut, the second is covered whole.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + QStringLiteral("D\t1002.00\tWert\t14\t\t\t2017-07-01\t\n"
                                               "D\t1005.00\tEisen\t4\t\t\t2017-01-01\t\n"));
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    db.close();
    // 1002.00 keeps 12.00 up to 20170630, the day before the new start, and has 14.00 from
    // 20170701. The old row of 1005.00 is gone, since no day would be left for it.
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE, TP, VALID_FROM, VALID_TO FROM LABOR "
                                             "ORDER BY CODE, VALID_FROM;")),
             (QList<QStringList>{{"1002.00", "12.00", "20170101", "20170630"},
                                 {"1002.00", "14.00", "20170701", "99991231"},
                                 {"1005.00", "4.00", "20170101", "99991231"}}));
    // The list has the same three periods in another order: first the delivered rows, then the
    // older one that was kept.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_D.txt")),
             QStringLiteral("1002.00\tWert\t14.00\t\t\t20170701\t99991231\n"
                            "1005.00\tEisen\t4.00\t\t\t20170101\t99991231\n"
                            "1002.00\tWert\t12.00\t\t\t20170101\t20170630\n"));
}

// An open-ended code the component no longer delivers is closed the day before the run, in the
// table and in the list, instead of staying valid for ever in the list while the table lost it.
void TstComponentTariffs::laborCodeNoLongerDeliveredIsClosed()
{
    const QString header = QStringLiteral(
        "Language\tCode\tName\tTP\tAnonymousCode\tLimitation\tValidFrom\tValidTo\n");
    const QString current = QStringLiteral("D\t1000.00\tBlutbild\t1,5\t\t\t2018-01-01\t\n");
    // Three open-ended codes, one for each case of the next release: 1000.00 stays the same,
    // 1003.00 disappears and 1004.00 gets a new start.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + current
                           + QStringLiteral("D\t1003.00\tFerritin\t9\t\t\t2018-01-01\t\n"
                                            "D\t1004.00\tEisen\t4\t\t\t2016-01-01\t\n"));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    // 1003.00 is gone; 1004.00 is delivered from a new start with new points.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + current
                           + QStringLiteral("D\t1004.00\tEisen\t5\t\t\t2020-01-01\t\n"));
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    // The builder takes the end of a vanished code from the day of the run, so the expected date
    // is worked out from today's date and not written down.
    const QString closedOn = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    // The earlier period of 1004.00 keeps its price up to the day before the new start.
    const QList<QStringList> rows{{"1000.00", "1.50", "20180101", "99991231"},
                                  {"1003.00", "9.00", "20180101", closedOn},
                                  {"1004.00", "4.00", "20160101", "20191231"},
                                  {"1004.00", "5.00", "20200101", "99991231"}};
    const QString sql = QStringLiteral(
        "SELECT CODE, TP, VALID_FROM, VALID_TO FROM LABOR ORDER BY CODE, VALID_FROM;");
    QCOMPARE(sqliteRows(path, sql), rows);
    // The two delivered rows come first, the two closed ones after them. Their ends have different
    // sources: yesterday for 1003.00, the day before the new start for 1004.00.
    const QString list = QStringLiteral("1000.00\tBlutbild\t1.50\t\t\t20180101\t99991231\n"
                                        "1004.00\tEisen\t5.00\t\t\t20200101\t99991231\n"
                                        "1003.00\tFerritin\t9.00\t\t\t20180101\t")
                         + closedOn
                         + QStringLiteral("\n1004.00\tEisen\t4.00\t\t\t20160101\t20191231\n");
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_D.txt")), list);
    // Run again over the same data: nothing changes.
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    db.close();
    QCOMPARE(sqliteRows(path, sql), rows);
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("labList_D.txt")), list);
}

// The physiotherapy table keeps its periods as the laboratory's does: an ended position the
// component no longer delivers stays, an open-ended one delivered from a later start is closed
// the day before it, so that the services of those periods keep their price.
void TstComponentTariffs::physioKeepsItsPeriods()
{
    const QString header = QStringLiteral(
        "Language\tCode\tName\tTP\tLimitation\tInterpretation\tValidFrom\tValidTo\n");
    // One position that has already ended and one open-ended, to meet the two ways in which an
    // older period is kept.
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"),
                       header
                           + QStringLiteral("D\t7301\tSitzung\t48\t\t\t2016-01-01\t2019-12-31\n"
                                            "D\t7302\tZuschlag\t20\t\t\t2018-01-01\t\n"));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildPhysioTable(db, &error), qPrintable(error));
    // 7301 is missing from this release, and 7302 starts again on 2021-01-01 with 22 points.
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"),
                       header + QStringLiteral("D\t7302\tZuschlag\t22\t\t\t2021-01-01\t\n"));
    QVERIFY2(buildPhysioTable(db, &error), qPrintable(error));
    // 7301 stays with its own end. The old period of 7302 is closed on 20201231, so a service of
    // 2019 still finds 20.00 and one of 2022 finds 22.00.
    const QList<QStringList> rows{{"7301", "48.00", "20160101", "20191231"},
                                  {"7302", "20.00", "20180101", "20201231"},
                                  {"7302", "22.00", "20210101", "99991231"}};
    const QString sql = QStringLiteral(
        "SELECT CODE, TP, VALID_FROM, VALID_TO FROM PHYSIO ORDER BY CODE, VALID_FROM;");
    QCOMPARE(sqliteRows(path, sql), rows);
    // Run again over the same data: nothing changes.
    QVERIFY2(buildPhysioTable(db, &error), qPrintable(error));
    db.close();
    QCOMPARE(sqliteRows(path, sql), rows);
}

// An older release run after a newer one would take the newer price back; a row without a start
// would vanish from the table while its list keeps it; two rows of one code and start would keep
// one unseen. Each is refused by name, and the table stays as it was.
void TstComponentTariffs::laborRefusesOlderReleaseAndRowsItCannotKeep()
{
    const QString header = QStringLiteral(
        "Language\tCode\tName\tTP\tAnonymousCode\tLimitation\tValidFrom\tValidTo\n");
    // Used twice: as the first release, which fills the table, and later as the outdated one that
    // must be refused.
    const QString older = QStringLiteral("D\t1001.00\tWert\t2\t\t\t2024-01-01\t\n");
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"), header + older);
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    // The newer release, which closes the first period on 20250630. From here on the table holds a
    // start that the older release does not know.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       header + QStringLiteral("D\t1001.00\tWert\t2.5\t\t\t2025-07-01\t\n"));
    QVERIFY2(buildLaborTable(db, &error), qPrintable(error));
    const QString sql = QStringLiteral(
        "SELECT CODE, TP, VALID_FROM, VALID_TO FROM LABOR ORDER BY CODE, VALID_FROM;");
    const QList<QStringList> rows{{"1001.00", "2.00", "20240101", "20250630"},
                                  {"1001.00", "2.50", "20250701", "99991231"}};
    QCOMPARE(sqliteRows(path, sql), rows);
    // Each pair is a release and the part of the message that must name its fault. The second
    // release holds the outdated row of the first as well, yet its message has to name the missing
    // start. In the third the two rows differ in points only, 2.5 and 2.6, so neither could be
    // preferred.
    const QList<QPair<QString, QString>> refused{
        {older, QStringLiteral("1001.00 ab 20250701 nicht")},
        {older + QStringLiteral("D\t1009.00\tOhne\t1\t\t\t\t\n"), QStringLiteral("1009.00 ohne Beginn")},
        {QStringLiteral("D\t1001.00\tWert\t2.5\t\t\t2025-07-01\t\n"
                        "D\t1001.00\tWert\t2.6\t\t\t2025-07-01\t\n"),
         QStringLiteral("1001.00 ab 20250701 zweimal")},
        // An older release that lacks the position altogether would close it yesterday.
        {QStringLiteral("D\t1002.00\tAnder\t3\t\t\t2024-01-01\t\n"),
         QStringLiteral("Position 1001.00 ab 20250701")}};
    for (const auto &c : refused) {
        m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"), header + c.first);
        // Cleared so that the message of the case before cannot satisfy the check below.
        error.clear();
        QVERIFY(!buildLaborTable(db, &error));
        QVERIFY2(error.contains(c.second), qPrintable(error));
        // Compared after each case, so a release that changed the table is found at once and not
        // hidden by the next one.
        QCOMPARE(sqliteRows(path, sql), rows);
    }
    db.close();
}

// A language the component no longer delivers would empty its rows and its list while the run
// says "ok": the run is refused, the table and every list stay.
void TstComponentTariffs::languageNoLongerDeliveredIsRefused()
{
    // The same course for two builders. Their data differ in the columns, so each case brings its
    // own header and row, and the builder itself comes as a function pointer with the signature
    // both share.
    const struct {
        const char *folder;
        const char *file;
        QString header;
        QString rowOf; // %1: the language letter
        const char *table;
        const char *list;
        bool (*build)(PSQLiteDatabase &, QString *);
    } cases[] = {
        {"sumex_physio", "physio.tsv",
         "Language\tCode\tName\tTP\tLimitation\tInterpretation\tValidFrom\tValidTo\n",
         "%1\t7301\tSitzung\t48\t\t\t2025-07-01\t\n", "PHYSIO", "physioList_", buildPhysioTable},
        {"sumex_labor", "labor.tsv",
         "Language\tCode\tName\tTP\tAnonymousCode\tLimitation\tValidFrom\tValidTo\n",
         "%1\t1000.00\tBlutbild\t1,5\t\t\t2018-01-01\t\n", "LABOR", "labList_", buildLaborTable},
    };
    for (const auto &c : cases) {
        // German and Italian are delivered, French is not. This first run must pass all the same:
        // a language counts as lost only if the table already has rows of it.
        m_fixture->install(QLatin1String(c.folder), QLatin1String(c.file),
                           c.header + c.rowOf.arg("D") + c.rowOf.arg("I"));
        const QString path = m_fixture->tariffs();
        PSQLiteDatabase db(path);
        QVERIFY(db.open());
        QString error;
        QVERIFY2(c.build(db, &error), qPrintable(error));
        const QString italian = m_fixture->driveC() + QLatin1String(c.list) + "I.txt";
        const QString list = readAnsi(italian);
        // Makes the comparison at the end mean something: two empty lists would be equal as well.
        QVERIFY(!list.isEmpty());
        // The same release without its Italian row.
        m_fixture->install(QLatin1String(c.folder), QLatin1String(c.file),
                           c.header + c.rowOf.arg("D"));
        QVERIFY(!c.build(db, &error));
        db.close();
        QVERIFY2(error.contains("Sprache I"), qPrintable(error));
        // The Italian row is still there, and the German one stands once, so the refused run has
        // neither removed nor added rows.
        QCOMPARE(sqliteRows(path, "SELECT LANGUAGE FROM " + QLatin1String(c.table)
                                      + " ORDER BY LANGUAGE;"),
                 (QList<QStringList>{{"D"}, {"I"}}));
        QCOMPARE(readAnsi(italian), list);
    }
}

// The component holds items of a chapter its title list does not name: they are never searched
// under a title, so the run is refused, naming them, instead of leaving them out.
void TstComponentTariffs::migelItemsOutsideTheTitlesRefused()
{
    const QString header = QStringLiteral("Language\tCode\tName\tQuantity\tUnit\tTP\t"
                                          "Interpretation\tLimitation\tOldCode\tValidFrom\t"
                                          "ValidTo\n");
    // %1 is the language letter and %2 the code; the rest of the row is the same for each item.
    const QString item = QStringLiteral("%1\t%2\tPosition\t\t\t1\t\t\t\t2014-01-01\t\n");
    // The titles below cover only 01.01. Of the German items 03.01.01.00.1 lies in an unnamed
    // chapter, while 01.02.01.00.1 has its chapter 01 named but not its subchapter. Neither may
    // slip through.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       header + item.arg("D", "01.01.01.00.1") + item.arg("D", "01.02.01.00.1")
                           + item.arg("D", "03.01.01.00.1") + item.arg("F", "01.01.01.00.1"));
    const QString titles = QStringLiteral("01\tPumpen\n\t01.01\tMilchpumpen\n");
    for (const char *letter : {"D", "F", "I"})
        QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_%1.txt").arg(letter),
                          titles));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    db.exec(QStringLiteral("INSERT INTO MIGEL (DEPTH,CODE,LANGUAGE) VALUES (2,'bisher','D');"));
    QString error;
    QVERIFY(!buildMigelTable(db, &error));
    // The message names the title list to be completed and both codes together, so that one look
    // is enough to mend the file.
    QVERIFY2(error.contains("migel_titel_D.txt")
                 && error.contains("01.02.01.00.1, 03.01.01.00.1"),
             qPrintable(error));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE FROM MIGEL;")),
             (QList<QStringList>{{"bisher"}}));
    // Refused before the first list is written, although the item under 01.01 could have been
    // placed.
    QVERIFY(!QFile::exists(m_fixture->driveC() + QStringLiteral("migel_D.txt")));

    // Titles for every chapter: taken. Then French no longer delivered: refused, French kept.
    for (const char *letter : {"D", "F", "I"})
        QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_%1.txt").arg(letter),
                          titles + QStringLiteral("\t01.02\tAbsaugung\n03\tGehhilfen\n"
                                                  "\t03.01\tStöcke\n")));
    // The titles now cover the items of both languages, so the data refused before are taken.
    QVERIFY2(buildMigelTable(db, &error), qPrintable(error));
    const QString french = readAnsi(m_fixture->driveC() + QStringLiteral("migel_F.txt"));
    // This release lacks the French item and two German ones; the message has to name the lost
    // language.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       header + item.arg("D", "01.01.01.00.1"));
    QVERIFY(!buildMigelTable(db, &error));
    db.close();
    QVERIFY2(error.contains("Sprache F"), qPrintable(error));
    // DEPTH = 2 leaves the title rows out. The three German items come first and the French one
    // last, as the rows are sorted by language.
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE FROM MIGEL WHERE DEPTH = 2 ORDER BY "
                                             "LANGUAGE, CODE;")),
             (QList<QStringList>{{"01.01.01.00.1"}, {"01.02.01.00.1"}, {"03.01.01.00.1"},
                                 {"01.01.01.00.1"}}));
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("migel_F.txt")), french);
}

// An item priced anew from 2020, one new from mid-2021 and one valid for a few months of 2020
// only: the searches at fixed dates up to 2018 kept the old price alone and lost the others,
// so that a service of 2023 found no price. Every period is a row, found at its dates.
void TstComponentTariffs::migelKeepsEveryPeriod()
{
    const QString header = QStringLiteral("Language\tCode\tName\tQuantity\tUnit\tTP\t"
                                          "Interpretation\tLimitation\tOldCode\tValidFrom\t"
                                          "ValidTo\n");
    // The places are code, name, points, start and end; an empty end means open-ended.
    const QString item = QStringLiteral("D\t%1\t%2\t\t\t%3\t\t\t\t%4\t%5\n");
    // Six periods of four codes: two codes with a change of price, one code new in 2021 and one
    // valid from March to May 2020 only.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       header + item.arg("01.01.01.00.1", "Pumpe", "47", "2014-01-01", "2019-12-31")
                           + item.arg("01.01.01.00.1", "Pumpe", "52", "2020-01-01", "")
                           + item.arg("01.01.03.00.1", "Neue Pumpe", "60", "2021-07-01", "")
                           + item.arg("01.01.04.00.1", "Kurz", "9", "2020-03-01", "2020-05-31")
                           + item.arg("01.01.05.00.1", "Alt", "8", "2014-01-01", "2017-12-31")
                           + item.arg("01.01.05.00.1", "Alt", "9", "2018-01-01", ""));
    QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_D.txt"),
                      QStringLiteral("01\tPumpen\n\t01.01\tMilchpumpen\n")));
    // French and Italian have no items here, so a chapter title is enough; the files must exist,
    // since a missing one refuses the run.
    for (const char *letter : {"F", "I"})
        QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_%1.txt").arg(letter),
                          QStringLiteral("01\tPompes\n")));
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    QString error;
    QVERIFY2(buildMigelTable(db, &error), qPrintable(error));
    db.close();
    // Six periods in, six rows out. Each keeps its own start and end, and none is merged with the
    // other period of its code.
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE,TP,VALID_FROM,VALID_TO FROM MIGEL WHERE "
                                             "DEPTH = '2' ORDER BY CODE, VALID_FROM;")),
             (QList<QStringList>{{"01.01.01.00.1", "47.00", "20140101", "20191231"},
                                 {"01.01.01.00.1", "52.00", "20200101", "99991231"},
                                 {"01.01.03.00.1", "60.00", "20210701", "99991231"},
                                 {"01.01.04.00.1", "9.00", "20200301", "20200531"},
                                 {"01.01.05.00.1", "8.00", "20140101", "20171231"},
                                 {"01.01.05.00.1", "9.00", "20180101", "99991231"}}));
    // The lookup of a service date finds the period of that date.
    const QString at = QStringLiteral("SELECT TP FROM MIGEL WHERE CODE = '%1' AND LANGUAGE = 'D' "
                                      "AND VALID_FROM <= '%2' AND VALID_TO >= '%2';");
    // Each case is code, service date and expected points. For 01.01.01.00.1 the date 20160615
    // lies between 20140101 and 20191231 and gives 47.00, while 20230615 lies after 20200101 and
    // gives 52.00. The dates compare correctly as text because year, month and day have a fixed
    // width.
    const QList<QStringList> cases{{"01.01.01.00.1", "20160615", "47.00"},
                                   {"01.01.01.00.1", "20230615", "52.00"},
                                   {"01.01.03.00.1", "20230615", "60.00"},
                                   {"01.01.05.00.1", "20160615", "8.00"}};
    for (const QStringList &c : cases)
        QCOMPARE(sqliteRows(path, at.arg(c.at(0), c.at(1))), (QList<QStringList>{{c.at(2)}}));
    // Each period once in the list.
    const QString list = readAnsi(m_fixture->driveC() + QStringLiteral("migel_D.txt"));
    // The tabs on both sides make sure that a whole code field is counted and not a part of some
    // other text.
    QCOMPARE(list.count(QStringLiteral("\t01.01.01.00.1\t")), 2);
    QCOMPARE(list.count(QStringLiteral("\t01.01.04.00.1\t")), 1);
    // A language without items still gets its list, with the title and nothing below it.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("migel_F.txt")),
             QStringLiteral("01\tPompes\n"));

    // An older release run after it (nothing of it starts after 2019) would drop the periods
    // since 2020 and leave the older ones open: refused, the table and the lists stay.
    const QString all = QStringLiteral("SELECT CODE,TP,VALID_FROM,VALID_TO FROM MIGEL ORDER BY "
                                       "LANGUAGE, CODE, VALID_FROM;");
    // Taken from the table, titles included, because the refused run has to leave the other
    // languages and depths alone too.
    const QList<QStringList> before = sqliteRows(path, all);
    // In this release 01.01.01.00.1 has its old price without an end, and the codes that started
    // in 2020 and 2021 are missing.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       header + item.arg("01.01.01.00.1", "Pumpe", "47", "2014-01-01", "")
                           + item.arg("01.01.05.00.1", "Alt", "8", "2014-01-01", "2017-12-31")
                           + item.arg("01.01.05.00.1", "Alt", "9", "2018-01-01", ""));
    QVERIFY(db.open());
    error.clear();
    QVERIFY(!buildMigelTable(db, &error));
    db.close();
    // It is enough that the message names one period the release does not know; here it is the one
    // starting on 20210701.
    QVERIFY2(error.contains(QStringLiteral("01.01.03.00.1 ab 20210701")), qPrintable(error));
    QCOMPARE(sqliteRows(path, all), before);
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("migel_D.txt")), list);
}

// A position whose points are no number (a damaged data file) was stored as a price of
// nothing: the run is refused, naming it, and the table stays.
void TstComponentTariffs::pointsThatAreNoNumberRefused()
{
    // Two builders on one database, each with a row from an earlier run that must survive the
    // refusal.
    const QString path = m_fixture->tariffs();
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    db.exec(QStringLiteral("INSERT INTO LABOR (CODE,TP,LANGUAGE) VALUES ('bisher','1.00','D');"));
    db.exec(QStringLiteral("INSERT INTO MIGEL (DEPTH,CODE,LANGUAGE) VALUES (2,'bisher','D');"));
    // The first item is in order, the second has "n/a" as its points. One bad row is enough to
    // refuse the run, so the good one must not be stored either.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("labor.tsv"),
                       QStringLiteral("Language\tCode\tName\tTP\tAnonymousCode\tLimitation\t"
                                      "ValidFrom\tValidTo\n"
                                      "D\t1000.00\tBlutbild\t1,5\t\t\t2018-01-01\t\n"
                                      "D\t1001.00\tFerritin\tn/a\t\t\t2018-01-01\t\n"));
    QString error;
    QVERIFY(!buildLaborTable(db, &error));
    QVERIFY2(error.contains(QLatin1String("1001.00")) && error.contains(QLatin1String("n/a")),
             qPrintable(error));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE, TP FROM LABOR;")),
             (QList<QStringList>{{"bisher", "1.00"}}));
    // No list either: the points are checked before a file is written.
    QVERIFY(!QFile::exists(m_fixture->driveC() + QStringLiteral("labList_D.txt")));

    // "1..5" looks like a number at first sight. It must be refused as a whole, not read as far as
    // the second point.
    m_fixture->install(QStringLiteral("sumex_migel"), QStringLiteral("migel.tsv"),
                       QStringLiteral("Language\tCode\tName\tQuantity\tUnit\tTP\t"
                                      "Interpretation\tLimitation\tOldCode\tValidFrom\tValidTo\n"
                                      "D\t01.01.01.00.1\tPumpe\t\t\t1..5\t\t\t\t2014-01-01\t\n"));
    for (const char *letter : {"D", "F", "I"})
        QVERIFY(writeAnsi(m_fixture->driveC() + QStringLiteral("migel_titel_%1.txt").arg(letter),
                          QStringLiteral("01\tPumpen\n\t01.01\tMilchpumpen\n")));
    QVERIFY(!buildMigelTable(db, &error));
    db.close();
    // The message has to name the damaged item, so that it can be found in the data.
    QVERIFY2(error.contains(QLatin1String("01.01.01.00.1")), qPrintable(error));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE FROM MIGEL;")),
             (QList<QStringList>{{"bisher"}}));
}

// Builds the component's data and the expected list side by side from one sample. A component
// without items is tried first, so that the existing row is seen to survive it and to go with the
// real run.
void TstComponentTariffs::physioFromTheSampleList()
{
    const QList<QStringList> sample
        = sampleRecords(QStringLiteral("physiotarif2025_07_01.csv"), QLatin1Char(';'));
    QVERIFY(sample.size() > 5);
    QString tsv = QStringLiteral(
        "Language\tCode\tName\tTP\tLimitation\tInterpretation\tValidFrom\tValidTo\n");
    QString expected;
    // The sample has code, name and points in fields 0 to 2. The data take the name with its line
    // feeds escaped, the list takes it on one line.
    for (const QStringList &r : sample) {
        tsv += QStringLiteral("D\t") + r.value(0) + QLatin1Char('\t')
               + escapeSampleValue(r.value(1)) + QLatin1Char('\t') + r.value(2)
               + QStringLiteral("\t\t\t2025-07-01\t\n");
        // The expected points come from tariffTaxPoints() itself; its rule is checked on its own
        // in taxPointRule().
        expected += r.value(0).simplified() + QLatin1Char('\t') + oneLine(r.value(1))
                    + QLatin1Char('\t') + tariffTaxPoints(r.value(2).simplified())
                    + QStringLiteral("\t\t\t20250701\t99991231\n");
    }
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"), tsv);
    QTemporaryDir dbDir;
    const QString path = dbDir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    db.exec(QStringLiteral("INSERT INTO PHYSIO (CODE) VALUES ('alt');"));
    QString error;
    // A component that finds nothing (its data file holds the header only) leaves the table.
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"),
                       tsv.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'));
    // An empty result is taken for a fault of the component and not for a tariff without
    // positions; otherwise it would clear the table.
    QVERIFY(!buildPhysioTable(db, &error));
    QCOMPARE(error, QStringLiteral("Die Tabelle PHYSIO wurde nicht geändert: Die Sumex-Komponente "
                                   "'Physio' liefert keine einzige Position."));
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT CODE FROM PHYSIO;")),
             (QList<QStringList>{{"alt"}}));
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"), tsv);
    QVERIFY2(buildPhysioTable(db, &error), qPrintable(error));
    db.close();
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("physioList_D.txt")), expected);
    // The count matches the sample, so no position was lost or doubled, and each is open-ended.
    QCOMPARE(
        sqliteRows(
            path,
            QStringLiteral(
                "SELECT COUNT(*) FROM PHYSIO WHERE LANGUAGE = 'D' AND VALID_TO = '99991231';")),
        (QList<QStringList>{{QString::number(sample.size())}}));
    // The row put in by hand has neither start nor end, so there is no period to keep. The ended
    // rows in physioKeepsItsPeriods() stay.
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT COUNT(*) FROM PHYSIO WHERE CODE = 'alt';")),
             (QList<QStringList>{{"0"}}));
}

// The lists of a table are written before it is committed: a list that cannot be written
// leaves the table as it was; a folder that does not exist yet is made. A character outside the
// 8-bit code page is named with file and line, and the run does not pass for done.
void TstComponentTariffs::listsBeforeTheTable()
{
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"),
                       QStringLiteral("Language\tCode\tName\tTP\tLimitation\tInterpretation\t"
                                      "ValidFrom\tValidTo\nD\t7301\tl’œsophage – séance\t48\t\t"
                                      "80€\t2025-07-01\t\n"));
    QTemporaryDir dbDir;
    const QString path = dbDir.path() + QStringLiteral("/tariffs.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, path));
    PSQLiteDatabase db(path);
    QVERIFY(db.open());
    db.exec(QStringLiteral("INSERT INTO PHYSIO (CODE) VALUES ('alt');"));
    const QString codes = QStringLiteral("SELECT CODE FROM PHYSIO ORDER BY rowid;");

    // drive C: below a file: no list can be written.
    const QString blocker = dbDir.path() + QStringLiteral("/datei");
    // A plain file stands where a folder would be needed, so the c/ folder below it cannot be made
    // and no list can be written.
    QVERIFY(TestSupport::writeFile(blocker, "x"));
    // Replaces the folder set by init() for the rest of this test; cleanup() removes the variable
    // again.
    qputenv("VESK_DRIVE_C", (blocker + QStringLiteral("/c/")).toUtf8());
    QString error;
    QVERIFY(!buildPhysioTable(db, &error));
    QVERIFY2(error.contains(QLatin1String("physioList_D.txt")), qPrintable(error));
    // The old row is still there: had the table been committed before the lists, it would hold
    // 7301 now while no list had it.
    QCOMPARE(sqliteRows(path, codes), (QList<QStringList>{{"alt"}}));

    // A fresh program folder without its c/ folder.
    const QString fresh = dbDir.path() + QStringLiteral("/neu/c/");
    qputenv("VESK_DRIVE_C", fresh.toUtf8());
    QVERIFY2(buildPhysioTable(db, &error), qPrintable(error));
    QCOMPARE(sqliteRows(path, codes), (QList<QStringList>{{"7301"}}));
    // Compares bytes, as the point is the code page: 92, 9C, 96, E9 and 80 are the characters of
    // Windows-1252. The literal is split after \xE9 because the following "a" would otherwise be
    // read as a further digit of the escape.
    QCOMPARE(TestSupport::readFile(fresh + QStringLiteral("physioList_D.txt")),
             QByteArray("7301\tl\x92\x9Csophage \x96 s\xE9"
                        "ance\t48.00\t\t80\x80\t20250701\t"
                        "99991231\n"));

    // "≤" is no character of Windows-1252.
    m_fixture->install(QStringLiteral("sumex_physio"), QStringLiteral("physio.tsv"),
                       QStringLiteral("Language\tCode\tName\tTP\tLimitation\tInterpretation\t"
                                      "ValidFrom\tValidTo\nD\t7301\tSitzung\t48\t\t\t2025-07-01\t\n"
                                      "D\t7302\tDauer ≤ 5 Min.\t20\t\t\t2025-07-01\t\n"));
    // False does not mean here that nothing was changed: the table is stored, and the return value
    // tells that the list lacks a character. The message below says so.
    QVERIFY(!buildPhysioTable(db, &error));
    db.close();
    QCOMPARE(error,
             QStringLiteral("Die Tabelle PHYSIO ist gespeichert, aber nicht jede Liste ist "
                            "vollständig:\n")
                 + fresh
                 + QStringLiteral("physioList_D.txt, Zeile 2: Das Zeichen „≤“ (U+2264) gibt "
                                  "es in ANSI (Windows-1252) nicht; es steht dort als „?“."));
    // The character is replaced by a question mark, and the rest of the line is written as usual.
    QCOMPARE(readAnsi(fresh + QStringLiteral("physioList_D.txt")),
             QStringLiteral("7301\tSitzung\t48.00\t\t\t20250701\t99991231\n7302\tDauer ? 5 "
                            "Min.\t20.00\t\t\t20250701\t99991231\n"));
    // The database stores Unicode, so the name is complete there; only the text list is bound to
    // the code page.
    QCOMPARE(sqliteRows(path, QStringLiteral("SELECT NAME FROM PHYSIO WHERE CODE = '7302';")),
             (QList<QStringList>{{QStringLiteral("Dauer ≤ 5 Min.")}}));
}

// Two sources with different columns and files: the laboratory's values, then the TARMED ones. In
// between, an empty component has to leave the last list alone.
void TstComponentTariffs::taxPointLists()
{
    // The rows are not in the order of the expected list, and one of them is for electronic
    // settlement.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("tpvalues.tsv"),
                       QStringLiteral("Law\tCanton\tSettlement\tValue\tFrom\tTo\n"
                                      "UVG\tAG\tPaper\t1.1\t01.01.2018\t31.12.2018\n"
                                      "KVG\tZH\tPaper\t1\t01.01.2018\t\n"
                                      "KVG\tZH\tElectronic\t0.9\t01.01.2018\t\n"
                                      "KVG\tZH\tPaper\t0.95\t01.01.2017\t31.12.2017\n"));
    m_fixture->install(
        QStringLiteral("tarmed_tpv"), QStringLiteral("tpv.tsv"),
        QStringLiteral("Law\tCanton\tValue1\tValue2\tText\tValidFrom\tValidTo\n"
                       "KVG\tCantonUndefined\t0.89\t1\tx\t01.01.2018\t31.12.2018\n"));
    QString error;
    QVERIFY2(writeTaxPointList(TaxPointSource::Labor, &error), qPrintable(error));
    // The value 0.9 for electronic settlement is left out, and only the paper values are written.
    // KVG comes before UVG although the data begin with UVG, and the text has no column for the
    // settlement.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("tpwList_labor.txt")),
             QStringLiteral("KVG\tZH\t1\t01.01.2018\t\nKVG\tZH\t0.95\t01.01.2017\t31.12.2017\n"
                            "UVG\tAG\t1.1\t01.01.2018\t31.12.2018\n"));
    // Values missing from the component: the list of the last run stays.
    m_fixture->install(QStringLiteral("sumex_labor"), QStringLiteral("tpvalues.tsv"),
                       QStringLiteral("Law\tCanton\tSettlement\tValue\tFrom\tTo\n"));
    // The table is there but has only its header. An empty list would wipe out the known values,
    // so the run counts as failed.
    QVERIFY(!writeTaxPointList(TaxPointSource::Labor, &error));
    QCOMPARE(error, QStringLiteral(" Die Sumex-Komponente 'Labor' liefert keinen Taxpunktwert; "
                                   "c:/tpwList_labor.txt bleibt unverändert. "));
    QVERIFY(readAnsi(m_fixture->driveC() + QStringLiteral("tpwList_labor.txt"))
                .startsWith(QLatin1String("KVG\tZH\t1\t")));
    // The trace is shared by the components, so the earlier calls are dropped before the searches
    // of the TARMED run are counted.
    Platform::ComRegistry::clearTrace();
    QString documentation;
    // The optional third argument takes up a text about the calls made, in which the name of the
    // search must appear.
    QVERIFY2(writeTaxPointList(TaxPointSource::Tarmed, &error, &documentation), qPrintable(error));
    QVERIFY(documentation.contains(QStringLiteral("SearchTPVPhysician")));
    // Both values and the two dates are taken over; the text column, here "x", is not.
    QCOMPARE(readAnsi(m_fixture->driveC() + QStringLiteral("tpwList.txt")),
             QStringLiteral("KVG\tCantonUndefined\t0.89\t1\t01.01.2018\t31.12.2018\n"));
    int searches = 0;
    // The trace has the method name in lower case, unlike the documentation above. Each matching
    // line counts as one search, and the total is fixed, so a change to the set of searches shows
    // up here.
    for (const QString &line : Platform::ComRegistry::trace())
        searches += line.contains(QStringLiteral("searchtpvphysician")) ? 1 : 0;
    QCOMPARE(searches, 155);
}

// CODE_LISTS from the catalogues; a TARMED database without its texts refuses the list rather
// than leaving every TARMED code out of it.
void TstComponentTariffs::codeLists()
{
    QTemporaryDir dir;
    const QString tariffsPath = dir.path() + QStringLiteral("/tariffs.db");
    const QString tarmedPath = dir.path() + QStringLiteral("/tarmed.db");
    QVERIFY(createTariffDatabase(TariffDatabaseKind::Tariffs, tariffsPath));
    PSQLiteDatabase tariffs(tariffsPath);
    QVERIFY(tariffs.open());
    // One code in two languages must give one entry, since the code list has no language.
    tariffs.exec(QStringLiteral("INSERT INTO MIGEL (CODE,LANGUAGE) VALUES ('01.01.01.00.1','D'), "
                                "('01.01.01.00.1','F');"));
    // A medicine is listed under both of its numbers, each as an entry of its own. The second row
    // has "0" and an empty text in their place, and neither may become a code.
    tariffs.exec(QStringLiteral("INSERT INTO MEDIKAMENTE (SM_NR,PHARMACODE) VALUES ('00012345',"
                                "'1234567'), ('0','');"));
    PSQLiteDatabase tarmed(tarmedPath);
    QVERIFY(tarmed.open());
    // Only the code and language columns are made; the builder needs no others from this table.
    tarmed.exec(QStringLiteral("CREATE TABLE LEISTUNG_TEXT (LNR CHAR(255), SPRACHE CHAR(255));"));
    tarmed.exec(QStringLiteral("INSERT INTO LEISTUNG_TEXT VALUES ('00.0010','D'), "
                               "('00.0010','F');"));
    QString error;
    QVERIFY2(buildCodeLists(tariffs, tarmed, &error), qPrintable(error));
    // Eight values go in and four entries come out: the repeated codes are merged, and "0" and the
    // empty number are dropped.
    QCOMPARE(sqliteRows(tariffsPath, QStringLiteral("SELECT CODE, LIST_TYP FROM CODE_LISTS;")),
             (QList<QStringList>{{"01.01.01.00.1", "migel"},
                                 {"00012345", "medi"},
                                 {"1234567", "medi"},
                                 {"00.0010", "tarmed"}}));

    tarmed.exec(QStringLiteral("DROP TABLE LEISTUNG_TEXT;"));
    // The caller holds the transaction here: after a failed build it rolls back, which also undoes
    // what was written or deleted before the fault was met.
    tariffs.exec(QStringLiteral("BEGIN;"));
    QVERIFY(!buildCodeLists(tariffs, tarmed, &error));
    tariffs.exec(QStringLiteral("ROLLBACK;"));
    QVERIFY2(error.contains(QLatin1String("LEISTUNG_TEXT")), qPrintable(error));
    tariffs.close();
    tarmed.close();
    // The four entries of the successful build are still there, none lost and none doubled.
    QCOMPARE(sqliteRows(tariffsPath, QStringLiteral("SELECT COUNT(*) FROM CODE_LISTS;")),
             (QList<QStringList>{{"4"}}));
}

// Registers the class with the test program. The moc file has to be included below because a class
// with Q_OBJECT is defined in this source file and not in a header.
VESK_TEST(TstComponentTariffs)
#include "tst_componenttariffs.moc"
