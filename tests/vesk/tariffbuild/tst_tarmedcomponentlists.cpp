// The TARMED list files written from the Sumex TARMED component's stand-in: chapter trees, flat
// code lists with the chapter index, cumulation probes, the full set of list files, the test
// listings, and the cancel.
#include "psqlitedatabase.h"
#include "tariffbuildfiles.h"
#include "tarmedcomponentlists.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// One line per chapter: number, language, title. The French line for 00 lies between the German
// ones, so a German run has to pass over it without losing its place.
const char *const componentIndex = "00\tD\tGrundleistungen\n00.01\tD\tKonsultation\n00\tF\tBase\n"
                                   "02\tD\tPsychiatrie\n";
// The tree of chapter 00: 00.0015 comes as slave of 00.0010 and is not written again;
// 00.0020 has a factor of 0.5; 00.0030 has no tax points.
const char *const tree00 = "00\tGrundleistungen\n"
                           "\t00.01\tKonsultation\n"
                           "\t\t00.0010\tKonsultation\t9.57\t8.19\tNur einmal\t\t\n"
                           "\t\t\t00.0015\tZuschlag\t10.88\t0.00\t\t\t\n"
                           "\t\t00.0020\tWeitere\t50.00%\t100.00%\t\t\t\n"
                           "\t\t00.0030\tM\tT\t\n";
// 02.0010 belongs to the top-level chapter itself and is therefore indented by one TAB, not two.
const char *const tree02 = "02\tPsychiatrie\n\t02.0010\tPsychotherapie\t20.00\t5.10\t\t\t\n";
// The flat form has no line for 00.0030, which has no tax points. The empty line at the end does
// not stand for that position: eightBitCodePage expects it as well, with a single position in
// chapter 00.
const char *const flat00 = "00.0010\tKonsultation\t9.57\t8.19\t\n00.0015\tZuschlag\t10.88\t0.00\t\n"
                           "00.0020\tWeitere\t50.00%\t100.00%\t\n\n";
const char *const flat02 = "02.0010\tPsychotherapie\t20.00\t5.10\t\n";

} // namespace

// components/sumex_tarmed/ with the small catalogue above.
struct TarmedComponentFixture
{
    // Holds the component's tables as well as the output, and is deleted with the fixture.
    QTemporaryDir dir;
    TarmedComponentFixture()
    {
        const QString f = dir.path() + QStringLiteral("/components/sumex_tarmed/");
        TestSupport::writeFile(f + QStringLiteral("component.ini"),
                               "[Properties]\nDBVersion = 1.09\n");
        // The rows carry the special cases: extra blanks in the medical text, which the lists show
        // as "Nur einmal"; a factor of 0 in 00.0015 and 0.5 in 00.0020; a required side in
        // 00.0020; empty tax points in 00.0030; and French for one position alone.
        TestSupport::writeFile(
            f + QStringLiteral("services.tsv"),
            "Language\tCode\tChapter\tName255\tTP_MT\tTP_TT\tInternalFactor_MT\t"
            "InternalFactor_TT\tMedicalInfo\tTechnicalInfo\tSideRequired\tTreatmentType\n"
            "D\t00.0010\t00.01\tKonsultation\t9.57\t8.19\t1\t1\t Nur  einmal \t\t0\tA\n"
            "D\t00.0015\t00.01\tZuschlag\t10.88\t0\t1\t0\t\t\t0\tA\n"
            "D\t00.0020\t00.01\tWeitere\t9.57\t8.19\t0.5\t1\t\t\t1\tA\n"
            "D\t00.0030\t00.01\tOhne Punkte\t\t\t1\t1\tM\tT\t0\tA\n"
            "D\t02.0010\t02\tPsychotherapie\t20.00\t5.10\t1\t1\t\t\t0\tA\n"
            "F\t00.0010\t00.01\tConsultation\t9.57\t8.19\t1\t1\t\t\t0\tA\n");
        // The chapters are German only, so a run in another language needs a table of its own.
        TestSupport::writeFile(
            f + QStringLiteral("chapters.tsv"),
            "Language\tNumber\tText\nD\t00\tGrundleistungen\nD\t00.01\tKonsultation\n"
            "D\t02\tPsychiatrie\n");
        // This pair makes 00.0015 appear twice in a walk, below 00.0010 and again as a position of
        // chapter 00.01.
        TestSupport::writeFile(f + QStringLiteral("slaves.tsv"),
                               "Master\tSlave\n00.0010\t00.0015\n");
        // Used by the cumulation probes: the first row ties 00.0010 to 00.0020, the second 00.0015
        // to 00.0010.
        TestSupport::writeFile(f + QStringLiteral("rules.tsv"),
                               "Kind\tCode\tRelatedCode\tText1\tText2\n"
                               "combination\t00.0010\t00.0020\tnicht mit\tx\n"
                               "inclusion\t00.0015\t00.0010\tenthalten\t\n");
        // The variable holds for the whole process, so two fixtures must not be alive at the same
        // time: the first one destroyed would take the setting from the other.
        qputenv("VESK_COMPONENTS", (dir.path() + QStringLiteral("/components/")).toUtf8());
    }
    // The body runs before the members are destroyed, so the variable is gone before the folder it
    // points to. It also runs when a failed check leaves the test early.
    ~TarmedComponentFixture() { qunsetenv("VESK_COMPONENTS"); }
    // Without a name this is the output folder itself, ending in a slash. The folder is not
    // created here.
    QString out(const QString &name = QString()) const
    {
        return dir.path() + QStringLiteral("/out/") + name;
    }
};

// Each test but the last sets up a TarmedComponentFixture, which writes a small component and
// points VESK_COMPONENTS to it, then calls one of the writing functions and compares the files. A
// run reports Done, Cancelled or Failed and explains a failure in the error text. The hooks let a
// test follow the positions through step and stop the run through cancelled. Many tests write old
// files first, to see whether a refused run leaves them alone.
class TstTarmedComponentLists : public QObject
{
    Q_OBJECT

private slots:
    void chapterTree();
    void cancelKeepsFinishedChapters();
    void codeListsWithTheIndex();
    void codeListsWithTheIndex_data();
    void cumulationProbesAppend();
    void allListFiles();
    void noChaptersKeepsTheLists();
    void chaptersWithoutPositionsKeepTheLists();
    void oneChapterWithoutPositionsKeepsTheLists();
    void failedWritesAreNamed();
    void componentNotOpening();
    void testListings();
    void eightBitCodePage();
    void missingComponent();
};

void TstTarmedComponentLists::chapterTree()
{
    TarmedComponentFixture fx;
    QDir().mkpath(fx.out());
    // An older collection is there already and has to be replaced, not extended.
    TestSupport::writeFile(fx.out(QStringLiteral("00_99.txt")), "alt");
    QStringList steps;
    TarmedRunHooks hooks;
    // The list is captured by reference, so it records the positions in the order of the walk and
    // can be compared after the run.
    hooks.step = [&steps](const QString &code) { steps.append(code); };
    QString error;
    QCOMPARE(
        writeTarmedChapterTree(fx.out(), 0, QString::fromLatin1(componentIndex), hooks, &error),
        TarmedRunResult::Done);
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00.txt"))), QString::fromLatin1(tree00));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("02.txt"))), QString::fromLatin1(tree02));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00_99.txt"))), QString::fromLatin1(tree00) + tree02);
    // The collection grows under this second name and is gone once the run is done;
    // cancelKeepsFinishedChapters finds it still there.
    QVERIFY(!QFile::exists(fx.out(QStringLiteral("00_99.copy.txt"))));
    // One step per position and slave position visited, the skipped duplicate included.
    QCOMPARE(steps,
             QStringList({"00.0010", "00.0015", "00.0015", "00.0020", "00.0030", "02.0010"}));

    // An index of another language only: refused, naming the language; the old 00_99.txt
    // stays.
    QTemporaryDir other;
    // A second folder, since the first one already holds the lists of the successful run.
    TestSupport::writeFile(other.path() + QStringLiteral("/00_99.txt"), "alt");
    // Language 2 is Italian, and the index has German and French lines, so no chapter is left to
    // write.
    QCOMPARE(
        writeTarmedChapterTree(other.path(), 2, QString::fromLatin1(componentIndex), {}, &error),
        TarmedRunResult::Failed);
    QVERIFY2(error.contains(QLatin1String("Sprache des Laufs (I)")), qPrintable(error));
    // The old file stands alone: no chapter list and no half-made collection were begun before the
    // refusal.
    QCOMPARE(QDir(other.path()).entryList(QDir::Files), QStringList({"00_99.txt"}));
    QCOMPARE(TestSupport::readFile(other.path() + QStringLiteral("/00_99.txt")), QByteArray("alt"));
}

// The same run is stopped at two points, in the middle of chapter 00 and at its last position, to
// show that a chapter is written whole or not at all.
void TstTarmedComponentLists::cancelKeepsFinishedChapters()
{
    TarmedComponentFixture fx;
    QDir().mkpath(fx.out());
    bool stop = false;
    TarmedRunHooks hooks;
    // The flag stays set once the code has been reached, as later steps with other codes must not
    // clear it again.
    hooks.step = [&stop](const QString &code) { stop = stop || code == QLatin1String("00.0020"); };
    hooks.cancelled = [&stop]() { return stop; };
    QCOMPARE(writeTarmedChapterTree(fx.out(), 0, QString::fromLatin1(componentIndex), hooks),
             TarmedRunResult::Cancelled);
    // The chapter in progress is not written; nothing was finished before it.
    QCOMPARE(QDir(fx.out()).entryList(QDir::Files), QStringList());

    // The hook for cancelled reads the same flag, so it has to be reset before the second run or
    // that would stop at once.
    stop = false;
    // 00.0030 is the last position of chapter 00. The chapter is therefore still finished and
    // written, and the run ends before 02.txt.
    hooks.step = [&stop](const QString &code) { stop = stop || code == QLatin1String("00.0030"); };
    QCOMPARE(writeTarmedChapterTree(fx.out(), 0, QString::fromLatin1(componentIndex), hooks),
             TarmedRunResult::Cancelled);
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00.txt"))), QString::fromLatin1(tree00));
    // What is finished so far stays under the interim name. 00_99.txt is not made, so an
    // incomplete collection cannot pass for a complete one.
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00_99.copy.txt"))), QString::fromLatin1(tree00));
    QVERIFY(!QFile::exists(fx.out(QStringLiteral("02.txt"))));
    QVERIFY(!QFile::exists(fx.out(QStringLiteral("00_99.txt"))));
}

// Every chapter once, the first (handed out by GetFirstChapter) included; chapters handed out in
// another order or more than once: every position once, in the file of its own top-level
// chapter, in the code lists and in the tree alike.
void TstTarmedComponentLists::codeListsWithTheIndex()
{
    QFETCH(QStringList, chapters);
    TarmedComponentFixture fx;
    // Each entry serves twice. "00.01\tKonsultation" becomes the row "D\t00.01\tKonsultation" of
    // the component's table and the line "00.01\tD\tKonsultation" of the index that the tree is
    // written from, so both runs see the same order.
    QByteArray table("Language\tNumber\tText\n");
    QString index;
    for (const QString &chapter : chapters) {
        table += "D\t" + chapter.toUtf8() + '\n';
        index += chapter.section(QLatin1Char('\t'), 0, 0) + QStringLiteral("\tD\t")
                 + chapter.section(QLatin1Char('\t'), 1) + QLatin1Char('\n');
    }
    // Replaces the chapters that the fixture wrote; this has to come before the first run.
    QVERIFY(TestSupport::writeFile(
        fx.dir.path() + QStringLiteral("/components/sumex_tarmed/chapters.tsv"), table));
    // Both runs write files named 00.txt and 02.txt, so the tree gets a folder of its own.
    QDir().mkpath(fx.out(QStringLiteral("tree/")));
    QCOMPARE(writeTarmedCodeLists(fx.out(), 0, {}), TarmedRunResult::Done);
    // Sorted and without repeats in every data row, whatever order the component handed the
    // chapters out in.
    QCOMPARE(
        readAnsi(fx.out(QStringLiteral("KPtarmed.txt"))),
        QStringLiteral("00\tD\tGrundleistungen\n00.01\tD\tKonsultation\n02\tD\tPsychiatrie\n"));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00.txt"))), QString::fromLatin1(flat00));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("02.txt"))), QString::fromLatin1(flat02));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00_99.txt"))), QString::fromLatin1(flat00) + flat02);
    QCOMPARE(writeTarmedChapterTree(fx.out(QStringLiteral("tree/")), 0, index, {}),
             TarmedRunResult::Done);
    QCOMPARE(readAnsi(fx.out(QStringLiteral("tree/00.txt"))), QString::fromLatin1(tree00));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("tree/02.txt"))), QString::fromLatin1(tree02));
}

// The same three chapters in different orders. The expected files are the same for each row, so a
// new row needs nothing but its list.
void TstTarmedComponentLists::codeListsWithTheIndex_data()
{
    QTest::addColumn<QStringList>("chapters");
    const QString top = QStringLiteral("00\tGrundleistungen");
    const QString sub = QStringLiteral("00.01\tKonsultation");
    const QString psy = QStringLiteral("02\tPsychiatrie");
    QTest::newRow("in order, each once") << QStringList{top, sub, psy};
    QTest::newRow("02 first") << QStringList{psy, top, sub};
    // The walk comes back to 00 after 02. A list opened afresh at each change of chapter would
    // lose what 00.txt held before.
    QTest::newRow("sub-chapter after 02") << QStringList{top, psy, sub};
    // Top-level chapter 00 is handed out a second time; its positions must not be written again.
    QTest::newRow("00 again at the end") << QStringList{top, sub, psy, top};
    QTest::newRow("00.01 twice") << QStringList{top, sub, sub, psy};
}

// The probes go to a file of their own, which grows with each run, while the lists written
// alongside are made anew.
void TstTarmedComponentLists::cumulationProbesAppend()
{
    TarmedComponentFixture fx;
    QDir().mkpath(fx.out());
    const QString probes = fx.out(QStringLiteral("test_listen.txt"));
    // The single combination rule gives two lines, one as Combination and one as Descendant, with
    // the same texts.
    const QString lines
        = QStringLiteral("Combination: 00.0010: -- txxx1: nicht mit txxx2: x code: 00.0020\n"
                         "Descendant: 00.0010: -- tDxx1: nicht mit tDxx2: x code: 00.0020\n"
                         "Inclusion: 00.0015: -- tIxx: enthalten code: 00.0010\n"
                         // The master record 00.0015, then passed over, is probed as well.
                         "Inclusion: 00.0015: -- tIxx: enthalten code: 00.0010\n");
    // The second run finds the lines of the first and adds its own behind them.
    for (int run = 1; run <= 2; ++run) {
        QCOMPARE(writeTarmedCumulationProbes(fx.out(), 0, QString::fromLatin1(componentIndex),
                                             probes, {}),
                 TarmedRunResult::Done);
        QCOMPARE(readAnsi(probes), run == 1 ? lines : lines + lines);
    }
    // Not doubled after two runs, and in the flat form, not as a tree.
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00_99.txt"))), QString::fromLatin1(flat00) + flat02);

    // A probe file that cannot be written to: the hits are not lost unseen.
    const QString blocked = fx.out(QStringLiteral("gesperrt"));
    // A folder under the name of the probe file makes opening it for writing fail, whatever rights
    // the test runs with.
    QVERIFY(QDir().mkpath(blocked));
    QString error;
    QCOMPARE(writeTarmedCumulationProbes(fx.out(), 0, QString::fromLatin1(componentIndex), blocked,
                                         {}, &error),
             TarmedRunResult::Failed);
    // The text is compared in full, with its blanks at both ends and the line break before the
    // file name.
    QCOMPARE(error, QStringLiteral(" Die Listen sind unvollständig:\nDie Datei %1 konnte nicht "
                                   "ergänzt werden. ")
                        .arg(blocked));
}

// Covers three runs over the same component: a complete one, one cancelled along the way, and one
// without a database for the hierarchy.
void TstTarmedComponentLists::allListFiles()
{
    TarmedComponentFixture fx;
    const QString db = fx.dir.path() + QStringLiteral("/tarmed.db");
    {
        PSQLiteDatabase d(db);
        QVERIFY(d.open());
        // The component run takes the master and slave pairs from the database, so a table with
        // these four columns is enough here.
        d.exec(QStringLiteral(
            "CREATE TABLE LEISTUNG_HIERARCHIE (LNR_MASTER CHAR(255), LNR_SLAVE CHAR(255), "
            "GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER);"));
        // The pair ended on 31.12.2001, and mast_sl.txt is expected to contain it all the same.
        d.exec(QStringLiteral(
            "INSERT INTO LEISTUNG_HIERARCHIE VALUES ('00.0010','00.0015','20010101','20011231');"));
        d.close();
    }
    QString error;
    QCOMPARE(writeTarmedComponentFiles(fx.out(), 0, db, {}, &error), TarmedRunResult::Done);
    // Language 0 leads to the subfolder "german", which the run adds to the folder it was given.
    const QString g = fx.out(QStringLiteral("german/"));
    QCOMPARE(readAnsi(g + QStringLiteral("mast_sl.txt")), QStringLiteral("00.0015\t00.0010\n"));
    QCOMPARE(
        readAnsi(g + QStringLiteral("KPtarmed.txt")),
        QStringLiteral("00\tD\tGrundleistungen\n00.01\tD\tKonsultation\n02\tD\tPsychiatrie\n"));
    // The 1 in the third column of 00.0020 comes from SideRequired. 00.0030 is listed although it
    // has no tax points.
    QCOMPARE(readAnsi(g + QStringLiteral("chapter.txt")),
             QStringLiteral("00.0010\t00.01\t0\t1\t1\tA\n00.0015\t00.01\t0\t1\t0\tA\n"
                            "00.0020\t00.01\t1\t0.5\t1\tA\n00.0030\t00.01\t0\t1\t1\tA\n"
                            "02.0010\t02\t0\t1\t1\tA\n"));
    QCOMPARE(readAnsi(g + QStringLiteral("tar_list/00.txt")), QString::fromLatin1(tree00));
    QCOMPARE(readAnsi(g + QStringLiteral("tarmedG.txt")), QString::fromLatin1(tree00));
    QCOMPARE(readAnsi(g + QStringLiteral("tar_list/02.txt")), QString::fromLatin1(tree02));
    QCOMPARE(readAnsi(g + QStringLiteral("tarmedAll.txt")), QString::fromLatin1(tree00) + tree02);
    // Chapter 02 is the last one: its list is still written.
    QCOMPARE(readAnsi(g + QStringLiteral("tarmedPsy.txt")), QString::fromLatin1(tree02));
    // Unlike the flat lists, tar_code keeps a line for 00.0030, with nothing but its code, and has
    // no empty line between the chapters.
    QCOMPARE(
        readAnsi(g + QStringLiteral("tar_code")),
        QStringLiteral("00.0010\tKonsultation\t9.57\t8.19\t\n00.0015\tZuschlag\t10.88\t0.00\t\n"
                       "00.0020\tWeitere\t50.00%\t100.00%\t\n00.0030\t\n"
                       "02.0010\tPsychotherapie\t20.00\t5.10\t\n"));

    // Cancelled in chapter 02: the finished lists stay, tarmedAll.txt and tar_code are not made.
    const QString base = fx.dir.path() + QStringLiteral("/abbruch");
    TarmedRunHooks hooks;
    bool stop = false;
    // Raised at the last position of chapter 00, so that list is still finished.
    hooks.step = [&stop](const QString &code) { stop = stop || code == QLatin1String("00.0030"); };
    hooks.cancelled = [&stop]() { return stop; };
    QCOMPARE(writeTarmedComponentFiles(base, 0, db, hooks), TarmedRunResult::Cancelled);
    QVERIFY(QFile::exists(base + QStringLiteral("/german/tar_list/00.txt")));
    QVERIFY(QFile::exists(base + QStringLiteral("/german/chapter.txt")));
    QVERIFY(!QFile::exists(base + QStringLiteral("/german/tarmedAll.txt")));
    QVERIFY(!QFile::exists(base + QStringLiteral("/german/tar_code")));

    // Without tarmed.db the hierarchy cannot be written: the run says so instead of "Done".
    const QString noDb = fx.dir.path() + QStringLiteral("/ohne");
    // The variable was used before. Clearing it makes sure that the text checked below comes from
    // this run.
    error.clear();
    QCOMPARE(writeTarmedComponentFiles(noDb, 0, fx.dir.path() + QStringLiteral("/fehlt.db"), {},
                                       &error),
             TarmedRunResult::Failed);
    QVERIFY2(error.contains(QLatin1String("mast_sl.txt")), qPrintable(error));
    // Failed does not mean that nothing was written: the lists that need no database are there.
    QVERIFY(QFile::exists(noDb + QStringLiteral("/german/tarmedAll.txt")));
}

// A component without chapter data finds nothing: the runs are refused, and KPtarmed.txt and
// the lists made before stay as they were.
void TstTarmedComponentLists::noChaptersKeepsTheLists()
{
    TarmedComponentFixture fx;
    // The table keeps its header, so it can be read but holds no chapter.
    QVERIFY(TestSupport::writeFile(
        fx.dir.path() + QStringLiteral("/components/sumex_tarmed/chapters.tsv"),
        "Language\tNumber\tText\n"));
    QDir().mkpath(fx.out(QStringLiteral("german/")));
    for (const char *name : {"KPtarmed.txt", "00_99.txt", "german/KPtarmed.txt",
                             "german/tarmedAll.txt"})
        QVERIFY(TestSupport::writeFile(fx.out(QLatin1String(name)), "alt\n"));
    QString error;
    // KPtarmed.txt is written from the same chapters, so going on would replace it with an empty
    // file.
    QCOMPARE(writeTarmedCodeLists(fx.out(), 0, {}, &error), TarmedRunResult::Failed);
    QVERIFY2(error.contains(QLatin1String("keine Kapitel")), qPrintable(error));
    error.clear();
    // No database is named either, and yet the message has to speak of the missing chapters, the
    // reason for refusing the whole run.
    QCOMPARE(writeTarmedComponentFiles(fx.out(), 0, QString(), {}, &error),
             TarmedRunResult::Failed);
    QVERIFY2(error.contains(QLatin1String("keine Kapitel")), qPrintable(error));
    for (const char *name : {"KPtarmed.txt", "00_99.txt", "german/KPtarmed.txt",
                             "german/tarmedAll.txt"})
        QCOMPARE(TestSupport::readFile(fx.out(QLatin1String(name))), QByteArray("alt\n"));
}

// Chapters in the run's language but no position in it, and a hierarchy table without rows: the
// run is refused and every list, the chapter index and mast_sl.txt among them, stays as it was.
void TstTarmedComponentLists::chaptersWithoutPositionsKeepTheLists()
{
    TarmedComponentFixture fx;
    // Italian has two chapters here, while the positions of the fixture are German and French. The
    // index alone could be written, and that is what must not happen.
    QVERIFY(TestSupport::writeFile(
        fx.dir.path() + QStringLiteral("/components/sumex_tarmed/chapters.tsv"),
        "Language\tNumber\tText\nD\t00\tGrundleistungen\nI\t00\tPrestazioni di base\n"
        "I\t02\tPsichiatria\n"));
    const QStringList names{"italian/mast_sl.txt", "italian/KPtarmed.txt", "italian/chapter.txt",
                            "italian/tar_list/00.txt", "italian/tarmedG.txt",
                            "italian/tarmedAll.txt", "italian/tar_code"};
    for (const QString &name : names)
        QVERIFY(TestSupport::writeFile(fx.out(name), "alt\n"));
    const QString db = fx.dir.path() + QStringLiteral("/tarmed.db");
    {
        PSQLiteDatabase d(db);
        QVERIFY(d.open());
        // The table exists but has no rows, which is a different case from a missing table or a
        // missing database file.
        d.exec(QStringLiteral("CREATE TABLE LEISTUNG_HIERARCHIE (LNR_MASTER CHAR(255), LNR_SLAVE "
                              "CHAR(255), GUELTIG_VON INTEGER, GUELTIG_BIS INTEGER);"));
        d.close();
    }
    QString error;
    QCOMPARE(writeTarmedComponentFiles(fx.out(), 2, db, {}, &error), TarmedRunResult::Failed);
    QVERIFY2(error.contains(QLatin1String("keine Position in der Sprache I")), qPrintable(error));
    // The hierarchy table is empty too: mast_sl.txt is not emptied either.
    QVERIFY2(error.contains(QLatin1String("LEISTUNG_HIERARCHIE")), qPrintable(error));
    for (const QString &name : names)
        QCOMPARE(TestSupport::readFile(fx.out(name)), QByteArray("alt\n"));
}

// Chapter 02 has no position in the run's language: its list and tarmedPsy.txt were emptied
// while the run said "Done". The run is refused, naming the chapter, and every list stays.
void TstTarmedComponentLists::oneChapterWithoutPositionsKeepsTheLists()
{
    TarmedComponentFixture fx;
    const QString services = fx.dir.path() + QStringLiteral("/components/sumex_tarmed/services.tsv");
    QString text = QString::fromLatin1(TestSupport::readFile(services));
    // remove() does nothing if the text is not found, so this line has to match the row in the
    // fixture exactly, down to its TABs. If the two drift apart, the check for chapter 02 in the
    // message fails.
    text.remove(QStringLiteral("D\t02.0010\t02\tPsychotherapie\t20.00\t5.10\t1\t1\t\t\t0\tA\n"));
    QVERIFY(TestSupport::writeFile(services, text.toLatin1()));
    const QStringList names{"german/KPtarmed.txt", "german/chapter.txt", "german/tar_list/00.txt",
                            "german/tar_list/02.txt", "german/tarmedPsy.txt",
                            "german/tarmedAll.txt", "german/tar_code"};
    for (const QString &name : names)
        QVERIFY(TestSupport::writeFile(fx.out(name), "alt\n"));
    QString error;
    // Chapter 00 has its positions and could be written, but one chapter without any is enough to
    // refuse the run before the first file is touched.
    QCOMPARE(writeTarmedComponentFiles(fx.out(), 0, QString(), {}, &error),
             TarmedRunResult::Failed);
    QVERIFY2(error.contains(QLatin1String("Kapitel 02 keine Position in der Sprache D")),
             qPrintable(error));
    for (const QString &name : names)
        QCOMPARE(TestSupport::readFile(fx.out(name)), QByteArray("alt\n"));
}

// A list file that cannot be written (a folder in its place) and a hierarchy the database
// lacks: the other files are written, the old mast_sl.txt stays, and the run names them.
void TstTarmedComponentLists::failedWritesAreNamed()
{
    TarmedComponentFixture fx;
    // A folder under the name of the list makes writing it fail, while the files beside it can
    // still be written.
    QDir().mkpath(fx.out(QStringLiteral("00.txt")));
    QString error;
    QCOMPARE(writeTarmedChapterTree(fx.out(), 0, QString::fromLatin1(componentIndex), {}, &error),
             TarmedRunResult::Failed);
    QVERIFY2(error.contains(fx.out(QStringLiteral("00.txt"))), qPrintable(error));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("02.txt"))), QString::fromLatin1(tree02));
    // The collection contains chapter 00 although 00.txt could not be written, so it does not
    // depend on the single file.
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00_99.txt"))), QString::fromLatin1(tree00) + tree02);

    const QString db = fx.dir.path() + QStringLiteral("/ohne_hierarchie.db");
    {
        PSQLiteDatabase d(db);
        QVERIFY(d.open());
        // A valid database with some other table: it opens, and it is the query for the hierarchy
        // that fails.
        d.exec(QStringLiteral("CREATE TABLE VERSION (GUELTIG_VON INTEGER);"));
        d.close();
    }
    const QString g = fx.out(QStringLiteral("alle/german/"));
    QVERIFY(TestSupport::writeFile(g + QStringLiteral("mast_sl.txt"), "00.0015\t00.0010\n"));
    // The second obstacle. Both this file and the missing hierarchy have to be named in one
    // message.
    QDir().mkpath(g + QStringLiteral("tarmedG.txt"));
    error.clear();
    QCOMPARE(writeTarmedComponentFiles(fx.out(QStringLiteral("alle")), 0, db, {}, &error),
             TarmedRunResult::Failed);
    QCOMPARE(TestSupport::readFile(g + QStringLiteral("mast_sl.txt")),
             QByteArray("00.0015\t00.0010\n"));
    QVERIFY2(error.contains(QLatin1String("LEISTUNG_HIERARCHIE")), qPrintable(error));
    QVERIFY2(error.contains(g + QStringLiteral("tarmedG.txt")), qPrintable(error));
    // tar_list/00.txt has the same contents as the blocked tarmedG.txt and is written regardless.
    QCOMPARE(readAnsi(g + QStringLiteral("tar_list/00.txt")), QString::fromLatin1(tree00));
    QCOMPARE(readAnsi(g + QStringLiteral("tarmedAll.txt")), QString::fromLatin1(tree00) + tree02);
}

// A component that does not open: no list is touched, and the run says why.
void TstTarmedComponentLists::componentNotOpening()
{
    TarmedComponentFixture fx;
    // Overwrites the component.ini of the fixture. The component is still found but refuses to
    // open, which gives another message than the missing one in missingComponent.
    TestSupport::writeFile(fx.dir.path() + QStringLiteral("/components/sumex_tarmed/component.ini"),
                           "[Validation]\nOpenResult = false\n");
    const QString g = fx.out(QStringLiteral("german/"));
    QVERIFY(TestSupport::writeFile(g + QStringLiteral("KPtarmed.txt"), "alt\n"));
    QVERIFY(TestSupport::writeFile(fx.out(QStringLiteral("00_99.txt")), "alt\n"));
    QString error;
    QCOMPARE(writeTarmedComponentFiles(fx.out(), 0, QString(), {}, &error),
             TarmedRunResult::Failed);
    QCOMPARE(error, QStringLiteral(" Der TarmedValidator 'Sumex' lässt sich nicht öffnen; es "
                                   "wurden keine Listen geschrieben. "));
    QCOMPARE(TestSupport::readFile(g + QStringLiteral("KPtarmed.txt")), QByteArray("alt\n"));
    QCOMPARE(writeTarmedChapterTree(fx.out(), 0, QString::fromLatin1(componentIndex), {}, &error),
             TarmedRunResult::Failed);
    QCOMPARE(TestSupport::readFile(fx.out(QStringLiteral("00_99.txt"))), QByteArray("alt\n"));
    // The old file is the only one in the folder, so the run did not start any other list either.
    QCOMPARE(QDir(g).entryList(QDir::Files), QStringList{"KPtarmed.txt"});
}

// Three listings that show the component's data more directly than the lists do; they report
// success as a bool instead of a TarmedRunResult.
void TstTarmedComponentLists::testListings()
{
    TarmedComponentFixture fx;
    QDir().mkpath(fx.out());
    QString error;
    QString documentation;
    QVERIFY(writeTarmedChapter02Listing(fx.out(QStringLiteral("tarmedTEST.xls")), &error,
                                        &documentation));
    QVERIFY(documentation.contains(QStringLiteral("CreateSearch")) || !documentation.isEmpty());
    // Despite its ending the file is plain text with TABs between the columns. Chapter 02 alone is
    // in it.
    QCOMPARE(readAnsi(fx.out(QStringLiteral("tarmedTEST.xls"))),
             QStringLiteral("02\t02.0010\tPsychotherapie\t20.00\t5.10\t\t\n"));
    QVERIFY(writeTarmedPositionListing(fx.out(QStringLiteral("tarmedTEST.txt")), &error));
    // The French row of 00.0010 adds no second line.
    QCOMPARE(readAnsi(fx.out(QStringLiteral("tarmedTEST.txt"))),
             QStringLiteral("00.0010\t00.01\t0\t1\t1\tA\n00.0015\t00.01\t0\t1\t0\tA\n"
                            "00.0020\t00.01\t1\t0.5\t1\tA\n00.0030\t00.01\t0\t1\t1\tA\n"
                            "02.0010\t02\t0\t1\t1\tA\n"));
    QVERIFY(writeTarmedTestChapterFiles(fx.out(), QString::fromLatin1(componentIndex), &error));
    // The values stand as the component gives them: 0 instead of 0.00 for 00.0015, points instead
    // of percentages for 00.0020, and the title of 00.0030, which tree00 does not show.
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00.txt"))),
             QStringLiteral("00\tGrundleistungen\n\t00.01\tKonsultation\n"
                            "\t\t00.0010\tKonsultation\t9.57\t8.19\tNur einmal\t\t\n"
                            "\t\t\t00.0015\tZuschlag\t10.88\t0\t\t\t\n"
                            "\t\t00.0020\tWeitere\t9.57\t8.19\t\t\t\n"
                            "\t\t00.0030\tOhne Punkte\t\t\tM\tT\t\n"));
}

// The lists are Windows-1252: "’", "œ", "–" and "€" are written as its bytes; a character it
// lacks stands as "?" and is named with file and line, and the run does not pass for done.
void TstTarmedComponentLists::eightBitCodePage()
{
    TarmedComponentFixture fx;
    const QString f = fx.dir.path() + QStringLiteral("/components/sumex_tarmed/");
    // Written as UTF-8, since Latin-1 could not hold these characters. The last two columns of the
    // usual table are left out, which the run has to accept.
    TestSupport::writeFile(
        f + QStringLiteral("services.tsv"),
        QStringLiteral("Language\tCode\tChapter\tName255\tTP_MT\tTP_TT\tInternalFactor_MT\t"
                       "InternalFactor_TT\tMedicalInfo\tTechnicalInfo\n"
                       "D\t00.0010\t00.01\tl’œsophage – séance\t80\t1\t1\t1\t80€\t\n"
                       "D\t02.0010\t02\tDauer ≤ 5 Min.\t20\t5\t1\t1\t\t\n")
            .toUtf8());
    QDir().mkpath(fx.out());
    QString error;
    QCOMPARE(writeTarmedCodeLists(fx.out(), 0, {}, &error), TarmedRunResult::Failed);
    // In Windows-1252 the bytes 92, 9C, 96 and E9 are ’, œ, – and é. The literal is split after E9
    // because the "a" that follows is a hex digit and would be read as part of the escape.
    QCOMPARE(TestSupport::readFile(fx.out(QStringLiteral("00.txt"))),
             QByteArray("00.0010\tl\x92\x9Csophage \x96 s\xE9"
                        "ance\t80.00\t1.00\t\n\n"));
    // The character that the code page lacks becomes a single "?", and the rest of the line stays
    // as it is.
    QCOMPARE(TestSupport::readFile(fx.out(QStringLiteral("02.txt"))),
             QByteArray("02.0010\tDauer ? 5 Min.\t20.00\t5.00\t\n"));
    const QString note = QStringLiteral(", Zeile %1: Das Zeichen „≤“ (U+2264) gibt es in ANSI "
                                        "(Windows-1252) nicht; es steht dort als „?“.");
    QCOMPARE(error, QStringLiteral(" Die Listen sind unvollständig:\n")
                        + fx.out(QStringLiteral("02.txt")) + note.arg(1) + QLatin1Char('\n')
                        + fx.out(QStringLiteral("00_99.txt")) + note.arg(3) + QLatin1Char(' '));
    QCOMPARE(readAnsi(fx.out(QStringLiteral("00_99.txt"))),
             QStringLiteral("00.0010\tl’œsophage – séance\t80.00\t1.00\t\n\n02.0010\tDauer ? 5 "
                            "Min.\t20.00\t5.00\t\n"));
}

void TstTarmedComponentLists::missingComponent()
{
    // There is no fixture here: the variable points to a folder without any component, which is
    // also the output folder of the runs.
    QTemporaryDir empty;
    qputenv("VESK_COMPONENTS", empty.path().toUtf8());
    QString error;
    QCOMPARE(
        writeTarmedChapterTree(empty.path(), 0, QString::fromLatin1(componentIndex), {}, &error),
        TarmedRunResult::Failed);
    QCOMPARE(error, QStringLiteral(" Der TarmedValidator 'Sumex' ist nicht installiert! "));
    QVERIFY(!tarmedComponentInstalled());
    QVERIFY(!writeTarmedPositionListing(empty.path() + QStringLiteral("/x.txt"), &error));
    // Removed by hand, as no fixture does it, so that the next test does not look for its
    // component in this folder.
    qunsetenv("VESK_COMPONENTS");
    // Neither a chapter list nor x.txt was created, so a missing component is noticed before a
    // file is opened.
    QCOMPARE(QDir(empty.path()).entryList(QDir::Files), QStringList());
}

VESK_TEST(TstTarmedComponentLists)
#include "tst_tarmedcomponentlists.moc"
