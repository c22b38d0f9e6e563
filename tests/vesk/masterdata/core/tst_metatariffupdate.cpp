// The metatariff positions brought into line with the TARMED list files, on a real practice
// database and real list files.
#include "cppsource.h"
#include "masterfiles.h"
#include "metatariffupdate.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

class MetatariffUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    // Only TARMED rows change, in every metatariff; "lists/00.txt" wins being read second; a
    // text with "%" and a number with a trailing blank change nothing; prices stay.
    void onlyTarmedRowsChange()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(createPracticeDatabase(folder.file("praxis.db")));
        PSQLiteDatabase db(folder.file("praxis.db"));
        QVERIFY(db.open());
        db.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, preis, tpal, tptl, liste) "
                "VALUES "
                "('M1', '1', '00.0010', 'alt', '16.56', '1', '1', 'TarM'), "
                "('M2', '2', '00.0010', 'alt', '33.12', '1', '1', 'TarM'), "
                "('M1', '1', '00.0010', 'eigen', '5.00', '2', '2', 'Frei'), "
                "('M1', '1', '00.0020', 'alt', '1.00', '1', '1', 'TarM'), "
                "('M1', '1', '00.0030', 'alt', '1.00', '1', '1', 'TarM'), "
                "('M1', '1', '00.0040', 'alt', '1.00', '1', '1', 'TarM');");
        QVERIFY(db.lastError().isEmpty());
        QVERIFY(folder.write("02.txt", "02\tKapitel\n\t\t00.0010\tKapiteltext\t7.00\t6.00\t\t\n"));
        QVERIFY(folder.write("00.txt", "00\tGrundleistungen\n\t00.01\tKonsultationen\n"
                                       "\t\t00.0010\tKonsultation, erste 5 Min. (mit Gespr\xe4"
                                       "ch)\t9.57\t8.19\t\t\n"
                                       "\t\t00.0020\t+ je weitere 5 Min. (50 %)\t9.57\t8.19\n"
                                       "\t\t00.0030 \tmit Blank\t1\t1\n"
                                       // Windows-1252: the dash and the ligature are no
                                       // control codes.
                                       "\t\t00.0040\tZuschlag \x96 \x8cuvre\t5.00\t4.00\n"));
        const MetatariffUpdate::Result r = MetatariffUpdate::updateFromLists(
            db, {folder.file("02.txt"), folder.file("fehlt.txt"), folder.file("00.txt")});
        QVERIFY(r.committed);
        QCOMPARE(r.filesRead, 2);
        db.exec(
            "SELECT metaNr,nr,text,preis,tpal,tptl,liste FROM metatarife_2_vesk ORDER BY rowid;");
        QCOMPARE(db.rows(),
                 (QList<QStringList>{{"M1", "00.0010", "Konsultation, erste 5 Min. (mit Gespräch)",
                                      "16.56", "9.57", "8.19", "TarM"},
                                     {"M2", "00.0010", "Konsultation, erste 5 Min. (mit Gespräch)",
                                      "33.12", "9.57", "8.19", "TarM"},
                                     {"M1", "00.0010", "eigen", "5.00", "2", "2", "Frei"},
                                     {"M1", "00.0020", "alt", "1.00", "1", "1", "TarM"},
                                     {"M1", "00.0030", "alt", "1.00", "1", "1", "TarM"},
                                     {"M1", "00.0040", "Zuschlag \u2013 \u0152uvre", "1.00",
                                      "5.00", "4.00", "TarM"}}));
        // Without TARMED positions no file is read.
        db.exec("UPDATE metatarife_2_vesk SET liste = 'Frei';");
        QCOMPARE(MetatariffUpdate::updateFromLists(db, {folder.file("00.txt")}).filesRead, 0);
        db.close();
    }

    // The practice's own metatariff export read back after the TARMED values were brought up
    // to date: the same bundles, nothing added, in every mode. A position the practice wrote
    // itself ("Frei") still counts with its text and values: changed, the bundle is another one.
    void ownExportReadBackAfterTheUpdate()
    {
        for (const int mode : {int(MasterFiles::Mode::Add), int(MasterFiles::Mode::Update)}) {
            for (const bool ownChanged : {false, true}) {
                TestSupport::TempProgramFolder folder;
                QVERIFY(createPracticeDatabase(folder.file("praxis.db")));
                PSQLiteDatabase db(folder.file("praxis.db"));
                QVERIFY(db.open());
                db.exec("INSERT INTO metatitel_vesk VALUES ('M1', 'Konsultation');");
                QVERIFY(db.lastError().isEmpty());
                db.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, preis, tpal, tptl, "
                        "liste) VALUES "
                        "('M1', '1', '00.0010', 'alt', '16.56', '9.57', '8.19', 'TarM'), "
                        "('M1', '1', 'X1', 'eigen', '5.00', '', '', 'Frei');");
                QVERIFY(db.lastError().isEmpty());
                const QString exported = MasterFiles::exportText(db, MasterFiles::Kind::Metatariffs);
                QVERIFY(folder.write("00.txt", "00\tGrundleistungen\n"
                                               "\t\t00.0010\tKonsultation, erste 5 Min.\t9.80\t8.40\n"));
                const MetatariffUpdate::Result updated
                    = MetatariffUpdate::updateFromLists(db, {folder.file("00.txt")});
                QVERIFY2(updated.committed && updated.updated == 1, qPrintable(updated.error));
                if (ownChanged)
                    db.exec("UPDATE metatarife_2_vesk SET preis = '6.00' WHERE nr = 'X1';");
                const MasterFiles::Result r = MasterFiles::importText(
                    db, MasterFiles::Kind::Metatariffs, MasterFiles::Mode(mode), exported);
                QVERIFY2(r.committed, qPrintable(r.refused.join('\n')));
                QCOMPARE(r.added > 0, ownChanged);
                db.exec("SELECT count(*) FROM metatitel_vesk;");
                QCOMPARE(db.rows().value(0).value(0), ownChanged ? QString("2") : QString("1"));
                db.close();
            }
        }
    }

    // A catalogue line without its text and both tax points (a file cut short, a heading that
    // repeats the number) leaves the positions as they are instead of emptying their values.
    void incompleteLinesChangeNothing()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(createPracticeDatabase(folder.file("praxis.db")));
        PSQLiteDatabase db(folder.file("praxis.db"));
        QVERIFY(db.open());
        db.exec("INSERT INTO metatarife_2_vesk (metaNr, anz, nr, text, tpal, tptl, liste) VALUES "
                "('M1', '1', '00.0010', 'alt', '9.57', '8.19', 'TarM'), "
                "('M1', '1', '00.0020', 'alt', '4.00', '3.00', 'TarM'), "
                "('M1', '1', '00.0030', 'alt', '2.00', '1.00', 'TarM');");
        QVERIFY(db.lastError().isEmpty());
        // 00.0020 also in a line with its text but empty tax points: refused by its number.
        QVERIFY(folder.write("00.txt", "\t00.0020\n\t\t00.0030\tNeu\t2.50\t1.50\n"
                                       "\t\t00.0020\tKonsultation, jede weitere\t\t\t35.52\n"
                                       "\t\t00.0010\tKonsultation, ers"));
        const MetatariffUpdate::Result r
            = MetatariffUpdate::updateFromLists(db, {folder.file("00.txt")});
        QVERIFY(r.committed);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.refused, QStringList{"00.0020"});
        db.exec("SELECT nr,text,tpal,tptl FROM metatarife_2_vesk ORDER BY nr;");
        QCOMPARE(db.rows(), (QList<QStringList>{{"00.0010", "alt", "9.57", "8.19"},
                                                {"00.0020", "alt", "4.00", "3.00"},
                                                {"00.0030", "Neu", "2.50", "1.50"}}));
        db.close();
    }

    // The practice's list: the language of the menus, the date folder in force on the day, every
    // chapter list with "00.txt" last.
    void practiceListByLanguageAndDay_data()
    {
        QTest::addColumn<QString>("menuLanguage");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("date");
        QTest::newRow("German today") << "deutsch" << QDate(2026, 12, 17) << "deutsch/" << "20180101/";
        QTest::newRow("before the 2018 list") << "deutsch" << QDate(2017, 12, 31) << "deutsch/" << "20040101/";
        QTest::newRow("before any list") << "deutsch" << QDate(2000, 1, 1) << "deutsch/" << "20040101/";
        QTest::newRow("French menus") << QString::fromUtf8("français") << QDate(2026, 1, 1) << "francais/" << "20180101/";
        QTest::newRow("Italian without its folder") << "italiano" << QDate(2026, 1, 1) << "deutsch/" << "20180101/";
        QTest::newRow("KVG and UVG of one date") << "deutsch" << QDate(2030, 1, 1) << "deutsch/" << "20300101_KVG/";
    }
    void practiceListByLanguageAndDay()
    {
        QFETCH(QString, menuLanguage);
        QFETCH(QDate, day);
        QFETCH(QString, language);
        QFETCH(QString, date);
        TestSupport::TempProgramFolder folder;
        for (const char *file : {"deutsch/20040101/lists/00.txt", "deutsch/20180101/lists/00.txt",
                                 "deutsch/20180101/lists/39.txt", "deutsch/20180101/lists/02.txt",
                                 "deutsch/20300101_UVG/lists/00.txt", "deutsch/20300101_KVG/lists/00.txt",
                                 "francais/20180101/lists/00.txt"})
            QVERIFY(folder.write(QString("tar_list/") + file, "x"));
        const MetatariffUpdate::PracticeList list
            = MetatariffUpdate::practiceList(folder.file("tar_list/"), menuLanguage, day);
        QCOMPARE(list.languageFolder, language);
        QCOMPARE(list.dateFolder, date);
        QVERIFY(!list.files.isEmpty());
        QVERIFY2(list.files.last().endsWith(language + date + "lists/00.txt"), qPrintable(list.files.last()));
        if (date == "20180101/" && language == "deutsch/")
            QCOMPARE(list.files.size(), 3);
    }

    // The list files reach the update only through updateForPractice: no code of the programs
    // but the update's own calls updateFromLists or hands it a list a window chose.
    void onlyThePracticeListReachesTheUpdate()
    {
        int calls = 0;
        for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            for (int i = 0; i < all.size(); ++i) {
                if (all.at(i).kind != CppSource::Token::Word
                    || (all.at(i).text != "updateFromLists" && all.at(i).text != "practiceList"))
                    continue;
                ++calls;
                QVERIFY2(file.name.startsWith("vesk/masterdata/core/metatariffupdate."),
                         qPrintable(file.name + ":" + QString::number(all.at(i).line)));
            }
        }
        QVERIFY(calls > 0);
    }
};

VESK_TEST(MetatariffUpdateTest)
#include "tst_metatariffupdate.moc"
