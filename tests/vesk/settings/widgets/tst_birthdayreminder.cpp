// The birthday reminder at start.
#include "birthdayreminder.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

// Checks the reminder in two stages: first the pure selection of rows from given patients, day and
// warning time, then loading from a real database file and reading the warning time from vesk.ini.
// The first stage passes fixed dates, so turns of the year and leap days can be tested on any day.
// The second needs the program folder and the connection settings set before the first load, since
// load is given only the day and the number of days.
class BirthdayReminderTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfTheDays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QStringList>("expected");
        // An expected row holds the days left, the birth date, the age, the name and the first
        // name. On the birthday itself the new age counts: 2025 - 1980 = 45.
        QTest::newRow("today, new age") << QDate(2025, 5, 3) << 0 << "19800503"
                                        << QStringList({"0", "19800503", "45", "Meier", "Eva"});
        QTest::newRow("tomorrow outside 0 days")
            << QDate(2025, 5, 3) << 0 << "19800504" << QStringList();
        // The age is that of today, not of the coming birthday: on 3 May 2025 the patient is still
        // 44.
        QTest::newRow("in 3 days, current age")
            << QDate(2025, 5, 3) << 7 << "19800506"
            << QStringList({"3", "19800506", "44", "Meier", "Eva"});
        QTest::newRow("2 January seen from 30 December")
            << QDate(2025, 12, 30) << 7 << "19800102"
            << QStringList({"3", "19800102", "45", "Meier", "Eva"});
        // The last day of the warning time is included: one day ahead with a limit of 1.
        QTest::newRow("1 January seen from 31 December")
            << QDate(2025, 12, 31) << 1 << "20000101"
            << QStringList({"1", "20000101", "25", "Meier", "Eva"});
        // The next 29 February is 64 days away, far outside the 7 days.
        QTest::newRow("29 February seen from 27 December before a leap year")
            << QDate(2027, 12, 27) << 7 << "20000229" << QStringList();
        QTest::newRow("29 February on the 29th")
            << QDate(2028, 2, 29) << 0 << "20000229"
            << QStringList({"0", "20000229", "28", "Meier", "Eva"});
        // 2025 has no 29 February, so the birthday is kept on the 28th, with the new age of 25.
        QTest::newRow("29 February on the 28th")
            << QDate(2025, 2, 28) << 0 << "20000229"
            << QStringList({"0", "20000229", "25", "Meier", "Eva"});
        QTest::newRow("passed this year") << QDate(2025, 5, 3) << 7 << "19800502" << QStringList();
        QTest::newRow("no birth date") << QDate(2025, 5, 3) << 7 << "" << QStringList();
    }

    void rowsOfTheDays()
    {
        QFETCH(QDate, today);
        QFETCH(int, days);
        QFETCH(QString, birth);
        QFETCH(QStringList, expected);
        // The name carries spaces that the expected rows lack, and the company name must not
        // appear while there is a name.
        const QList<QStringList> rows = BirthdayReminder::rows(
            {{birth, QStringLiteral(" Meier "), QStringLiteral("Firma"), QStringLiteral("Eva")}},
            today, days);
        // value(0) gives an empty list when there is no row, which is what the cases without a
        // reminder expect.
        QCOMPARE(rows.value(0), expected);
    }

    // From the practice database: a discharged patient is left out, an empty name gives the
    // company name; a missing database file is not created.
    void fromThePracticeDatabase()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        connectionSettings = ConnectionSettings();
        const QDate today = QDate::currentDate();
        // Runs before the database is made, since only then can it show that loading creates no
        // file.
        QVERIFY(BirthdayReminder::load(today, 0).isEmpty());
        QVERIFY(!QFile::exists(folder.file(connectionSettings.databaseFile)));

        QVERIFY(createPracticeDatabase(folder.file(connectionSettings.databaseFile)));
        PSQLiteDatabase db(folder.file(connectionSettings.databaseFile));
        QVERIFY(db.open());
        const QString birth = QStringLiteral("1990") + today.toString(QStringLiteral("MMdd"));
        // Both patients share one birth date, so only the discharge date can keep the second out.
        db.exec(
            QStringLiteral(
                "INSERT INTO patienten_1_vesk (nr, geb, name, gname, vorname, austritt) "
                "VALUES (1, ?, '', 'Praxis AG', 'Eva', ''), (2, ?, 'Weg', '', 'Max', '20200101');"),
            {birth, birth});
        QVERIFY(db.lastError().isEmpty());
        db.close();
        const QList<QStringList> rows = BirthdayReminder::load(today, 0);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(3), QStringLiteral("Praxis AG"));

        // "-" reads as -1, while a word that is no number reads as 0. The file is rewritten
        // between the two calls, so daysAhead must read it anew.
        QVERIFY(folder.write(QStringLiteral("vesk.ini"),
                             "[Geburtstagsanzeige]\r\nVorwarnzeit(Tage)=-\r\n"));
        QCOMPARE(BirthdayReminder::daysAhead(), -1);
        QVERIFY(folder.write(QStringLiteral("vesk.ini"),
                             "[Geburtstagsanzeige]\r\nVorwarnzeit(Tage)=drei\r\n"));
        QCOMPARE(BirthdayReminder::daysAhead(), 0);
    }
};

VESK_TEST(BirthdayReminderTest)
#include "tst_birthdayreminder.moc"
