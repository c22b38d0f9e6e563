// The conversion of old settings files into vesk.ini and config_1/.
#include "pinifile.h"
#include "programfolder.h"
#include "settingsmigration.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Each test puts old settings files into a temporary program folder, runs the migration there and
// checks three places: the new setting, the old file's original location and its copy below
// ini.old. The folder is handed over through setProgramFolder(), which has to come before run(),
// as run() takes no path. To provoke write errors the tests create a folder where a file is
// expected. The later tests run the migration repeatedly on the same folder, so that a conversion
// done once is seen to leave later changes alone.
class TestMigration : public QObject
{
    Q_OBJECT

    static QString value(const TestSupport::TempProgramFolder &folder, const QString &group,
                         const QString &key)
    {
        // The ini file is opened anew for every query, so the result reflects what is on disk. The
        // default "<missing>" tells an absent key from one stored with an empty value.
        PIniFile ini(folder.file(QStringLiteral("vesk.ini")));
        ini.setGroup(group);
        return ini.readEntry(key, QStringLiteral("<missing>"));
    }

private slots:
    // keysAndValues alternates key and expected value, all within the one group of the row. The
    // copy column holds the expected bytes below ini.old, so it repeats the content wherever the
    // file is converted.
    void singleFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("keysAndValues");
        QTest::addColumn<QByteArray>("copy"); // "<stays>": the old file is not converted

        // The line end after the 1 does not count for the setting, but it has to survive in the
        // copy.
        QTest::newRow("riconOn 1") << "riconOn" << QByteArray("1\r\n") << "Rechnung"
                                   << QStringList{"Logo", "YES"} << QByteArray("1\r\n");
        // A text that sounds like consent is not enough: "yes" gives NO, whereas "1" gives YES.
        QTest::newRow("riconOn yes") << "riconOn" << QByteArray("yes") << "Rechnung"
                                     << QStringList{"Logo", "NO"} << QByteArray("yes");
        // An empty file counts as a valid "off": it gives NO and is moved away, unlike an empty
        // birth file, which stays.
        QTest::newRow("riconOn empty") << "riconOn" << QByteArray() << "Rechnung"
                                       << QStringList{"Logo", "NO"} << QByteArray();
        // With two lines the position comes from the file, while the other five keys are still
        // written, with their defaults.
        QTest::newRow("radresxy two lines")
            << "radresxy" << QByteArray("110.5\n42.25\n") << "Rechnung"
            << QStringList{"Xpos", "110.5", "Ypos", "42.25", "TP_Orig", "0", "TP_Kopie", "0",
                           "TG_Orig", "1", "TG_Beleg", "1", "Vormund_Patient", "0"}
            << QByteArray("110.5\n42.25\n");
        // The lines 3 to 6 of a complete file are the practice's own settings: carried over.
        QTest::newRow("radresxy seven lines carried over")
            << "radresxy" << QByteArray("100\r\n50\r\n1\r\n1\r\n0\r\n0\r\n1\r\n") << "Rechnung"
            << QStringList{"Xpos", "100", "Ypos", "50", "TP_Orig", "1", "TP_Kopie", "1", "TG_Orig", "0",
                           "TG_Beleg", "0", "Vormund_Patient", "1"}
            << QByteArray("100\r\n50\r\n1\r\n1\r\n0\r\n0\r\n1\r\n");
        // Five lines are not read in part: the 1 and 2 at the top do not become the position,
        // which falls back to 107.50 and 40.00. The file is retired nevertheless.
        QTest::newRow("radresxy five lines: defaults")
            << "radresxy" << QByteArray("1\n2\n3\n4\n5") << "Rechnung"
            << QStringList{"Xpos", "107.50", "Ypos", "40.00", "Vormund_Patient", "0"}
            << QByteArray("1\n2\n3\n4\n5");
        QTest::newRow("r_datum auto") << "r_datum" << QByteArray(" auto \n") << "Rechnung"
                                      << QStringList{"Datum", "auto"} << QByteArray(" auto \n");
        // The English text date is stored in ISO form, so "Sat May 20 1995" becomes 1995-05-20.
        QTest::newRow("r_datum text date")
            << "r_datum" << QByteArray("Sat May 20 1995") << "Rechnung"
            << QStringList{"Datum", "1995-05-20"} << QByteArray("Sat May 20 1995");
        // A date that does not read stays in its file: neither setting nor copy is made empty.
        QTest::newRow("r_datum no date") << "r_datum" << QByteArray("gestern") << "Rechnung"
                                         << QStringList{"Datum", "<missing>"} << QByteArray("<stays>");
        QTest::newRow("birth") << "birth" << QByteArray("7\n") << "Geburtstagsanzeige"
                               << QStringList{"Vorwarnzeit(Tage)", "7"} << QByteArray("7\n");
        // Blanks and a line end are no number of days: no key is written and the file remains
        // where it is.
        QTest::newRow("birth empty stays") << "birth" << QByteArray("  \n") << "Geburtstagsanzeige"
                                           << QStringList{"Vorwarnzeit(Tage)", "<missing>"}
                                           << QByteArray("<stays>");
        QTest::newRow("rinter") << "rinter" << QByteArray("30") << "Rechnung"
                                << QStringList{"Zahlungsfrist", "30"} << QByteArray("30");
        QTest::newRow("rcopy") << "rcopy" << QByteArray("NO") << "Rechnung"
                               << QStringList{"WasserzeichenKopie", "NO"} << QByteArray("NO");
        QTest::newRow("rpreview") << "rpreview" << QByteArray("0") << "Rechnung"
                                  << QStringList{"Vorschauzeichen", "0"} << QByteArray("0");
        // The three lines are catalogue, code and text in this order. The blanks around J45 are
        // dropped in the setting and kept in the copy.
        QTest::newRow("rdiagnos") << "rdiagnos" << QByteArray("1\n J45 \nAsthma\n")
                                  << "Standarddiagnose"
                                  << QStringList{"Katalog", "1", "Code", "J45", "Text", "Asthma"}
                                  << QByteArray("1\n J45 \nAsthma\n");
        // The copy is the file byte for byte, also when an editor saved it in UTF-8.
        QTest::newRow("rdiagnos in UTF-8")
            << "rdiagnos" << QByteArray("1\nJ45\nAsthma \xe2\x80\x93 leicht\n") << "Standarddiagnose"
            << QStringList{"Katalog", "1", "Code", "J45", "Text", "Asthma – leicht"}
            << QByteArray("1\nJ45\nAsthma \xe2\x80\x93 leicht\n");
        // The text in the third line does not rescue the file: with the first two lines blank, not
        // even Text is taken over.
        QTest::newRow("rdiagnos blank first lines stay")
            << "rdiagnos" << QByteArray(" \n \nText\n") << "Standarddiagnose"
            << QStringList{"Text", "<missing>"} << QByteArray("<stays>");
        QTest::newRow("chefNrLe") << "chefNrLe" << QByteArray(" 3 \n") << "Therapeut"
                                  << QStringList{"chefNrLe", "3"} << QByteArray(" 3 \n");
        QTest::newRow("chefNrCopy") << "chefNrCopy" << QByteArray("2") << "Therapeut"
                                    << QStringList{"chefNrCopy", "2"} << QByteArray("2");
    }

    void singleFiles()
    {
        // QFETCH finds a column by its name and checks its type, so these declarations must agree
        // with the addColumn calls of the data function.
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, group);
        QFETCH(QStringList, keysAndValues);
        QFETCH(QByteArray, copy);

        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(folder.write(file, content));
        SettingsMigration::run();

        // The list is walked in pairs; i + 1 in the condition keeps an odd last entry from reading
        // past the end.
        for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
            QCOMPARE(value(folder, group, keysAndValues.at(i)), keysAndValues.at(i + 1));
        // Both sides are checked in either case: a file that stays must not have left a copy, and
        // a converted one must be gone from its old place.
        if (copy == "<stays>") {
            QVERIFY(QFile::exists(folder.file(file)));
            QVERIFY(!QFile::exists(folder.file("ini.old/" + file)));
        } else {
            QVERIFY(!QFile::exists(folder.file(file)));
            QCOMPARE(folder.read("ini.old/" + file), copy);
        }
    }

    // The outcome depends on the kind of installation, so two folders are used: one without
    // vesk.ini and one whose vesk.ini switches VESK_DEFAULT off beforehand.
    void backupFolders()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(folder.write("backstor", "/data/quelle\n"));
        SettingsMigration::run();
        // Cutting nine characters presumes that the last part of the folder path is nine
        // characters long. The check for a trailing slash below confirms that the cut falls
        // exactly on the parent folder.
        const QString above = folder.path().left(folder.path().size() - 9);
        QCOMPARE(value(folder, "Backup", "1. Zielordner"), above);
        QVERIFY(above.endsWith('/'));
        // The standard installation keeps its own source folder.
        QCOMPARE(value(folder, "Backup", "Eigener Quellordner"), QStringLiteral("<missing>"));
        // The source path that was not taken over as a setting is still preserved in the copy.
        QCOMPARE(folder.read("ini.old/backstor"), QByteArray("/data/quelle\n"));

        TestSupport::TempProgramFolder expert;
        setProgramFolder(expert.path());
        // This has to be written before run(). With OFF, the first line of backstor becomes the
        // own source folder and the second the destination, in place of the parent folder.
        QVERIFY(expert.write("vesk.ini", "[VESK_TYPE]\r\nVESK_DEFAULT=OFF\r\n"));
        QVERIFY(expert.write("backstor", "/data/quelle\n/mnt/ziel\n"));
        SettingsMigration::run();
        QCOMPARE(value(expert, "Backup", "1. Zielordner"), QStringLiteral("/mnt/ziel"));
        QCOMPARE(value(expert, "Backup", "Eigener Quellordner"), QStringLiteral("/data/quelle"));
    }

    void hiddenLineLists()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QByteArray old;
        // This builds 21 entries, a to u at positions 0 to 20, each followed by a tab. Single
        // letters make it visible which positions the conversion drops.
        for (char c = 'a'; c <= 'u'; ++c)
            old += QByteArray(1, c) + "\t";
        QVERIFY(folder.write("hideL_ga.cf", "\n" + old + "\t\n"));
        QVERIFY(folder.write("hideL_th.cf", "   \n"));
        SettingsMigration::run();

        // The entries a, d, e, h, i, t and u are gone, that is positions 0, 3, 4, 7, 8, 19 and 20,
        // and 14 of 21 remain. The empty line before the list does not shift the count.
        QCOMPARE(folder.read("config_1/hideL_ga.cf"), QByteArray("b\tc\tf\tg\tj\tk\tl\tm\tn\to\tp\tq\tr\ts\t"));
        QCOMPARE(folder.read("ini.old/hideL_ga.cf"), "\n" + old + "\t\n");
        QVERIFY(!QFile::exists(folder.file("hideL_ga.cf")));
        // Without content there is no new list, but the old file is retired all the same.
        QVERIFY(!QFile::exists(folder.file("config_1/hideL_th.cf")));
        QVERIFY(!QFile::exists(folder.file("hideL_th.cf")));
        QVERIFY(QFile::exists(folder.file("ini.old/hideL_th.cf")));

        // Positions beyond the end are skipped; each position counts in the old list.
        QCOMPARE(SettingsMigration::convertHiddenLines("x0\tx1\tx2\tx3", {0, 2, 40}),
                 QStringLiteral("x1\tx3\t"));
    }

    // The files cover a single setting, an empty file, a therapist number and a list. Comparing
    // vesk.ini byte for byte also reveals a second run that merely rewrites or reorders it.
    void secondRunChangesNothing()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(folder.write("riconOn", "1"));
        QVERIFY(folder.write("radresxy", ""));
        QVERIFY(folder.write("chefNr", "4"));
        QVERIFY(folder.write("hideL_kd.cf", "a\tb\t"));
        SettingsMigration::run();
        const QByteArray ini = folder.read("vesk.ini");
        const QByteArray copy = folder.read("ini.old/radresxy");
        // Both spellings are accepted, because the blanks around the equals sign do not matter
        // here.
        QVERIFY(ini.contains("chefNr=4") || ini.contains("chefNr = 4"));
        SettingsMigration::run();
        QCOMPARE(folder.read("vesk.ini"), ini);
        QCOMPARE(folder.read("ini.old/radresxy"), copy);
    }

    // A single setting and a therapist number are both tried, as neither may lose its old file
    // while its value has not reached vesk.ini. No copy may appear either, since the file has not
    // been taken over.
    void unwritableSettingsKeepOldFiles()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // A folder in the place of vesk.ini cannot be loaded.
        QVERIFY(QDir().mkpath(folder.file("vesk.ini")));
        QVERIFY(folder.write("rinter", "30"));
        QVERIFY(folder.write("chefNrEZ", "2"));
        SettingsMigration::run();
        QVERIFY(QFile::exists(folder.file("rinter")));
        QVERIFY(QFile::exists(folder.file("chefNrEZ")));
        QVERIFY(!QFile::exists(folder.file("ini.old/rinter")));
    }

    // A new list that cannot be written keeps the old file and is named for the user.
    void unwritableListKeepsOldFile()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(QDir().mkpath(folder.file("config_1/hideL_ga.cf")));
        QVERIFY(folder.write("hideL_ga.cf", "a\tb\tc\td\te\t"));
        const QStringList problems = SettingsMigration::run();
        QCOMPARE(folder.read("hideL_ga.cf"), QByteArray("a\tb\tc\td\te\t"));
        QVERIFY(!QFile::exists(folder.file("ini.old/hideL_ga.cf")));
        // Exactly one problem is expected, so the failed list must not be reported twice or bring
        // further messages with it.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains("hideL_ga.cf"), qPrintable(problems.first()));
    }

    // Here the first half of the conversion succeeds and the second fails: the value is in
    // vesk.ini, but the old file could not be moved.
    void unwritableCopyKeepsOldFile()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // A folder in the place of the copy: the key is written, the old file stays for next time.
        QVERIFY(QDir().mkpath(folder.file("ini.old/rcopy")));
        QVERIFY(folder.write("rcopy", "YES"));
        SettingsMigration::run();
        QCOMPARE(value(folder, "Rechnung", "WasserzeichenKopie"), QStringLiteral("YES"));
        QVERIFY(QFile::exists(folder.file("rcopy")));
        // The file is still there, so the next run reports it again. If the list were empty,
        // value(0) would give an empty string and the check would fail without an access out of
        // range.
        QVERIFY(SettingsMigration::run().value(0).contains("rcopy"));
    }

    // An old file that cannot be moved away is taken over once: a value changed in vesk.ini since
    // then stays at every later start, for single files, therapist numbers and lists alike, and
    // the notice says the file was taken over but not moved.
    void oldFileThatStaysIsTakenOverOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("group"); // empty: a list file below config_1/
        QTest::addColumn<QString>("key");
        QTest::newRow("rinter") << "rinter" << "Rechnung" << "Zahlungsfrist";
        QTest::newRow("chefNr") << "chefNr" << "Therapeut" << "chefNr";
        QTest::newRow("hideL_th.cf") << "hideL_th.cf" << QString() << QString();
    }

    // The test follows one file through its life: taken over but stuck, setting changed by the
    // user, two more starts, and finally moved away once the obstacle is gone.
    void oldFileThatStaysIsTakenOverOnce()
    {
        QFETCH(QString, file);
        QFETCH(QString, group);
        QFETCH(QString, key);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // A folder in the place of the copy: the old file cannot be retired.
        QVERIFY(QDir().mkpath(folder.file("ini.old/" + file)));
        // The first entry of the old list is one the new list no longer has.
        const QByteArray old = group.isEmpty() ? QByteArray("x\t30") : QByteArray("30");
        // The list "x\t30" loses its first entry and becomes "30\t", so both kinds of file yield
        // 30 at first. That lets the later steps use 45 as the changed value throughout.
        QVERIFY(folder.write(file, old));
        const QString notice = SettingsMigration::notice(SettingsMigration::run());
        QVERIFY2(notice.contains(file + ": übernommen, aber nicht nach ini.old verschoben")
                     && notice.contains("nicht mehr gelesen, vesk.ini gilt"),
                 qPrintable(notice));

        // The practice changes the setting afterwards.
        if (group.isEmpty()) {
            QCOMPARE(folder.read("config_1/" + file), QByteArray("30\t"));
            QVERIFY(folder.write("config_1/" + file, "45\t"));
        } else {
            QCOMPARE(value(folder, group, key), QStringLiteral("30"));
            // The change has to be saved to disk, because run() and value() know nothing of this
            // object.
            PIniFile ini(folder.file("vesk.ini"));
            ini.setGroup(group);
            ini.writeEntry(key, QStringLiteral("45"));
            QVERIFY(ini.save());
        }
        // Two starts are needed: the first might respect the changed value and yet lose the note
        // that the file was already taken over, which only the second would reveal.
        for (int start = 0; start < 2; ++start) {
            const QStringList problems = SettingsMigration::run();
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains("übernommen, aber nicht"), qPrintable(problems.first()));
        }
        // Had the old file been read again, 30 would be back here in place of 45.
        if (group.isEmpty())
            QCOMPARE(folder.read("config_1/" + file), QByteArray("45\t"));
        else
            QCOMPARE(value(folder, group, key), QStringLiteral("45"));
        QCOMPARE(folder.read(file), old);

        // Once the copy can be written, the file moves away; the setting stays.
        QVERIFY(QDir(folder.file("ini.old/" + file)).removeRecursively());
        // An empty result means that nothing is left to report, so the notice ends with the
        // successful move.
        QVERIFY(SettingsMigration::run().isEmpty());
        QVERIFY(!QFile::exists(folder.file(file)));
        // The copy made this late still has the old content 30 and not the changed 45: it
        // preserves the old file, not the current setting.
        QCOMPARE(folder.read("ini.old/" + file), old);
        if (!group.isEmpty())
            QCOMPARE(value(folder, group, key), QStringLiteral("45"));
    }

    // A file whose settings could not be written is not marked: it stays and is tried again.
    void notWrittenIsTriedAgain()
    {
        // This is the counterpart to a file that was taken over but not moved: the value never
        // reached vesk.ini, so a later run must still read the file.
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        QVERIFY(QDir().mkpath(folder.file("vesk.ini")));
        QVERIFY(folder.write("rinter", "30"));
        const QString notice = SettingsMigration::notice(SettingsMigration::run());
        QVERIFY2(notice.contains("rinter: vesk.ini konnte nicht geschrieben werden; die Datei bleibt"),
                 qPrintable(notice));
        // With the obstacle removed, the same old file is converted without being written again,
        // which shows that the failed run left it usable.
        QVERIFY(QDir(folder.file("vesk.ini")).removeRecursively());
        QVERIFY(SettingsMigration::run().isEmpty());
        QCOMPARE(value(folder, "Rechnung", "Zahlungsfrist"), QStringLiteral("30"));
        QVERIFY(!QFile::exists(folder.file("rinter")));
    }
};

VESK_TEST(TestMigration)
#include "tst_migration.moc"
