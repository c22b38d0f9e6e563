// The TARMED list folders of the sample catalogues: language and date folders, the date folder
// chosen for a wanted date, the chapter lists with their texts and the settings they store.
#include "mainsettings.h"
#include "pinifile.h"
#include "samplefolder.h"
#include "tarmedlists.h"
#include "testregistry.h"

#include <QtTest>

// Checks how the TARMED list folders are found, chosen and remembered. The path runs from a
// language folder to a date folder to the chapter files in it, and the choice is held in the
// global tarmedListSettings and in vesk.ini. Folder names are passed with a trailing slash in most
// calls, as they are stored, while the folder listings return them without one.
class TestTarmedLists : public QObject
{
    Q_OBJECT

private slots:
    void foldersOfTheSampleCatalogues()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        QCOMPARE(tarmedLanguageFolders(), QStringList({"deutsch", "francais"}));
        // The date folders come oldest first; the choice by date below works on such an ordered
        // list.
        QCOMPARE(tarmedDateFolders("deutsch/"), QStringList({"20040101", "20180101"}));
        // Names shorter than the rules ask are no folders of the layout.
        QVERIFY(QDir().mkpath(f.file("tariffs/tar_list/it")));
        QVERIFY(QDir().mkpath(f.file("tariffs/tar_list/deutsch/2019")));
        QCOMPARE(tarmedLanguageFolders(), QStringList({"deutsch", "francais"}));
        QCOMPARE(tarmedDateFolders("deutsch/"), QStringList({"20040101", "20180101"}));
    }

    // Dates are compared as yyyymmdd numbers. The chosen folder is the one before the first later
    // folder: for 20230315, 20240101 is the first later one, so index 1 (20230101) is taken. A
    // date before all folders still gives 0, and an empty list gives -1.
    void dateFolderForWantedDate_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<qlonglong>("wanted");
        QTest::addColumn<int>("chosen");
        const QStringList sample = {"20040101", "20180101"};
        QTest::newRow("before the first") << sample << 19990101LL << 0;
        QTest::newRow("between two") << sample << 20100315LL << 0;
        QTest::newRow("on the second") << sample << 20180101LL << 1;
        QTest::newRow("after the last") << sample << 20251213LL << 1;
        const QStringList years = {"20220101", "20230101", "20240101"};
        QTest::newRow("March of the middle year") << years << 20230315LL << 1;
        // Names with a suffix read as 0: none is later, so the last one.
        QTest::newRow("suffixes") << QStringList({"20180101_KVG", "20190101_KVG"}) << 20251213LL << 1;
        QTest::newRow("no folders") << QStringList() << 20251213LL << -1;
    }
    void dateFolderForWantedDate()
    {
        QFETCH(QStringList, folders);
        QFETCH(qlonglong, wanted);
        QFETCH(int, chosen);
        QCOMPARE(chooseTarmedDateFolderIndex(folders, wanted), chosen);
    }

    void wantedDateFromSettings()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        const QDate today(2025, 12, 13);
        QCOMPARE(wantedTarmedDate(today), 20251213LL);
        // Only "manuell" makes the stored date count; its trailing slash is dropped before it is
        // read as a number.
        QVERIFY(f.write("vesk.ini", "[Tariflisten]\r\nAnzeige=manuell\r\n[Tarmed]\r\nDatum=20040101/\r\n"));
        QCOMPARE(wantedTarmedDate(today), 20040101LL);
        // The date is still in the file, but without "manuell" it is ignored and today is used.
        QVERIFY(f.write("vesk.ini", "[Tariflisten]\r\nAnzeige=\r\n[Tarmed]\r\nDatum=20040101/\r\n"));
        QCOMPARE(wantedTarmedDate(today), 20251213LL);
    }

    void displayForms()
    {
        // Only the first eight digits are turned into a date with dots; the suffix stays, and the
        // slash goes.
        QCOMPARE(tarmedDateFolderDisplay("20180101_KVG/"), QString("01.01.2018_KVG"));
        QCOMPARE(tarmedDateFolderFromText("01.01.2018_KVG"), QString("20180101_KVG/"));
        // Text that already has the folder's form is accepted too and just gets its slash.
        QCOMPARE(tarmedDateFolderFromText("20180101"), QString("20180101/"));
        // The second argument is the first day of the following list, so this one ends the day
        // before: 01.01.2018 gives 31.12.2017. Without a following list only the first day is
        // shown.
        QCOMPARE(tarmedValidityText("20040101/", "01.01.2018"), QString("01.01.2004 bis 31.12.2017"));
        QCOMPARE(tarmedValidityText("20180101/", ""), QString("01.01.2018"));
    }

    void chapterListsWithTheirTexts()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        const QList<TarmedListEntry> de = tarmedListEntries("deutsch/", "20180101/", "tariffs/tarmed_KVG.db");
        QCOMPARE(de.size(), 2);
        QCOMPARE(de.at(0).entry(), QString("00 Grundleistungen"));
        QCOMPARE(de.at(1).entry(), QString("39 Bildgebende Verfahren"));
        // The French folder has a file for chapter 00 only, and the text is read in the language
        // of the folder.
        const QList<TarmedListEntry> fr = tarmedListEntries("francais/", "20180101/", "tariffs/tarmed_KVG.db");
        QCOMPARE(fr.size(), 1);
        QCOMPARE(fr.at(0).entry(), QString("00 Prestations de base"));
        // A chapter the date folder has no file for is not in the list (the caller falls back to "00").
        QCOMPARE(tarmedListIndex(de, "39"), 1);
        QCOMPARE(tarmedListIndex(de, "02"), -1);
        // No chapter database: the entries keep empty texts.
        QCOMPARE(tarmedListEntries("deutsch/", "20180101/", "tariffs/none.db").at(0).entry(), QString("00 "));
        // A date folder that does not exist gives an empty list.
        QVERIFY(tarmedListEntries("deutsch/", "19990101/", "tariffs/tarmed_KVG.db").isEmpty());
    }

    void chapterDatabaseByLawOfTheCase()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        // One patient with three cases, so the second key alone must select the law: 0, 2 and 4.
        QVERIFY(f.insertPractice("patienten_1_vesk", {"nr", "f_nr", "zahl_gesetz"},
                                 {{"1", "1", "0"}, {"1", "2", "2"}, {"1", "3", "4"}}));
        // Without a patient the KVG database is used; of the three cases only law 2 leads to UVG.
        QCOMPARE(tarmedChapterDatabase("", ""), QString("tariffs/tarmed_KVG.db"));
        QCOMPARE(tarmedChapterDatabase("1", "1"), QString("tariffs/tarmed_KVG.db"));
        QCOMPARE(tarmedChapterDatabase("1", "2"), QString("tariffs/tarmed_UVG.db"));
        QCOMPARE(tarmedChapterDatabase("1", "3"), QString("tariffs/tarmed_KVG.db"));
    }

    void choiceIsStoredAndPathsFollow()
    {
        SampleFolder f;
        QVERIFY(f.isValid());
        // The settings are global to the program, so they are put back at the end for the tests
        // that follow.
        const TarmedListSettings saved = tarmedListSettings;
        setTarmedLanguageFolder("francais");
        setTarmedDateFolder("20180101");
        setTarmedListName("00 Prestations de base");
        // The paths are built from the stored choice, so this has to come after the three setters.
        updateTarmedListPaths();
        QCOMPARE(tarmedListSettings.chapterListFile, f.path() + "tariffs/tar_list/francais/20180101/lists/00.txt");
        // The MiGeL list depends on the language only, not on the date folder.
        QCOMPARE(tarmedListSettings.migelListFile, f.path() + "migel_list/francais.txt");
        QVERIFY(QFileInfo::exists(tarmedListSettings.chapter00ListFile));
        PIniFile ini(f.file("vesk.ini"));
        ini.setGroup("Tarmed");
        // The folders were passed without a slash and are stored with one; of the list name only
        // the chapter number "00" is kept, so the entry does not depend on the language of the
        // text.
        QCOMPARE(ini.readEntry("Sprache"), QString("francais/"));
        QCOMPARE(ini.readEntry("Datum"), QString("20180101/"));
        QCOMPARE(ini.readEntry("Kapitel"), QString("00"));
        tarmedListSettings = saved;
    }
};

VESK_TEST(TestTarmedLists)
#include "tst_tarmedlists.moc"
