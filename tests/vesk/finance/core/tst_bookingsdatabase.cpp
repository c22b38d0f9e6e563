// The bookkeeping list files and the bookkeeping database with its account report.
#include "bookingsdatabase.h"
#include "listfile.h"
#include "psqlitedatabase.h"

#include "sqliterows.h"
#include "testregistry.h"

#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Follows bookkeeping rows through their stages: list text written and parsed, rows turned into
// bookings, bookings stored in a SQLite file and read back as account sheets. listRow and
// sampleList supply the rows, and writeBooked runs conversion and storage in one go, returning a
// word for the stage reached. The tests alter single cells of the sample and compare results or
// error texts. The failure tests first store the sample's five bookings, then let a second
// transfer fail and count that the five are still there.
Bookkeeping::Row listRow(const QString &date, const QString &text, const QString &advice,
                         const QString &credit, const QString &debit, const QString &soll,
                         const QString &haben)
{
    return {date, text,  advice,    credit,    debit,     QString(), QString(),
            soll, haben, QString(), QString(), QString(), QString()};
}

// The expected values below depend on the order of these rows. Row 2 has no account, so six rows
// give five bookings. Row 6 has the earliest date and account 1020 on both sides, which tests the
// sorting and the self-booking in the sheets. Index 3 is the row the refusal tests alter, hence
// "Zeile 4" in their messages.
Bookkeeping::Rows sampleList()
{
    return {
        listRow("05.01.2024", "  Miete Januar  ", "", "", "1500.00", "6000", "1020"),
        listRow("06.01.2024", "ohne Konto", "", "99.00", "", "", ""),
        listRow("07.01.2024", "Avis Lieferant", "2 450.10 -", "", "3.00", "4000", "1020"),
        listRow("08.01.2024", "ESR", "120.5 +", "", "", "1020", "3200"),
        listRow("09.01.2024", "nur Haben", "", "1'000.00", "", "", "3200"),
        listRow("03.01.2024", "Umbuchung", "", "", "10", "1020", "1020"),
    };
}

// The rows are converted before the file is opened, so a refused list never touches the database.
// The connection is closed before returning, which lets the caller read the file through another
// one.
QString writeBooked(const QString &file, const Bookkeeping::Rows &rows, QString *error)
{
    QList<Bookkeeping::Booking> bookings;
    if (!Bookkeeping::bookingsFromRows(rows, &bookings, error))
        return QStringLiteral("refused");
    PSQLiteDatabase db(file);
    if (!db.open())
        return QStringLiteral("not open");
    const bool ok = Bookkeeping::writeBookings(&db, bookings, error);
    db.close();
    return ok ? QStringLiteral("ok") : QStringLiteral("failed");
}

} // namespace

class TestBookingsDatabase : public QObject
{
    Q_OBJECT

private slots:
    void listFileBytes()
    {
        // The line feed and the tab inside the text would break the line and column structure;
        // they come out as blanks and the trailing blanks are cut.
        Bookkeeping::Rows rows{
            listRow("05.01.2024", "Zeile 1\nZeile\t2  ", "", "10.00", "", "6000", ""),
            listRow("06.01.2024", "zwei", "5.00 -", "", "", "", "1020"),
            listRow("07.01.2024", "drei", "", "", "1.00", "", ""),
        };
        QStringList titles = Bookkeeping::columnTitles();
        // In a title the line feed is dropped without a blank, so "Te\nxt" is written as "Text".
        titles[1] = QStringLiteral("Te\nxt");
        const QString list = Bookkeeping::listFileText(titles, rows);
        QCOMPARE(
            list,
            QString(
                "Datum\tText\tBetrag Avis\tGutschrift\tLastschrift\tSaldo\tIdentifier\tKonto Soll\t"
                "Konto Haben\tBemerkung\tGebühr\tEinz./Bearb.\tDateiname\n"
                "05.01.2024\tZeile 1 Zeile 2\t\t10.00\t\t\t\t6000\t\t\t\t\t\n"
                "06.01.2024\tzwei\t5.00 -\t\t\t\t\t\t1020\t\t\t\t\n"
                "07.01.2024\tdrei\t\t\t1.00\t\t\t\t\t\t\t\t"));
        // The export: visible rows, CR LF after each but the list's last row.
        QCOMPARE(Bookkeeping::exportFileText(rows, {false, false, false}),
                 QString("05.01.2024\tZeile 1 Zeile 2\t\t10.00\t\t\t\t6000\t\t\t\t\t\r\n"
                         "06.01.2024\tzwei\t5.00 -\t\t\t\t\t\t1020\t\t\t\t\r\n"
                         "07.01.2024\tdrei\t\t\t1.00\t\t\t\t\t\t\t\t"));
        // True hides a row. Only the first row is exported here and it still ends in CR LF,
        // because the exception is for the last row of the list, not the last visible one.
        QVERIFY(Bookkeeping::exportFileText(rows, {false, true, true}).endsWith("\t\r\n"));
    }

    void listFileRead()
    {
        Bookkeeping::Rows rows;
        // A title line with no row after it is refused, while the single booking line at the end
        // of this test is accepted.
        QVERIFY(!Bookkeeping::parseListFile(QStringLiteral("Datum\tText"), 13, &rows));
        // Titles with the accounts exchanged, a short line, an advice row with stale amounts and a
        // final line feed (an empty last row).
        const QString text = QStringLiteral(
            "Datum\tText\tBetrag Avis\tGutschrift\tLastschrift\tSaldo\tIdentifier\t"
            "Konto Haben\tKonto Soll\n"
            "05.01.2024\tMiete\t\t\t1500.00\t\t\t1020\t6000\n"
            "06.01.2024\tkurz\n"
            "07.01.2024\tAvis\t5.00 -\t7.00\t8.00\t\t\t\t4000\n");
        QVERIFY(Bookkeeping::parseListFile(text, 13, &rows));
        // Three booking lines and the empty one after the final line feed make four rows.
        QCOMPARE(rows.size(), 4);
        // Short lines are filled up to the requested 13 columns, so the tests can index any column
        // without checking the length.
        for (const Bookkeeping::Row &r : rows)
            QCOMPARE(r.size(), 13);
        // The accounts are placed by their titles: the file has 1020 before 6000, under Konto
        // Haben and Konto Soll.
        QCOMPARE(rows.at(0).at(Bookkeeping::KontoSoll), QString("6000"));
        QCOMPARE(rows.at(0).at(Bookkeeping::KontoHaben), QString("1020"));
        QCOMPARE(rows.at(1).at(Bookkeeping::Text), QString("kurz"));
        // With an advice amount present, the credit 7.00 and the debit 8.00 of the line are
        // emptied.
        QCOMPARE(rows.at(2).mid(2, 3), (QStringList{"5.00 -", "", ""}));
        QCOMPARE(rows.at(2).at(Bookkeeping::KontoSoll), QString("4000"));
        QCOMPARE(rows.at(3), Bookkeeping::padded({QString()}));

        // An export file ("Speichern -> .txt") has no title line: its first booking is a row.
        QVERIFY(Bookkeeping::parseListFile(
            QStringLiteral("05.01.2024\tMiete\t\t\t1500.00\t\t\t6000\t1020\tAuszug\r\n"
                           "06.01.2024\tZins\t\t12.00\t\t\t\t1020\t6800\tAuszug"),
            13, &rows));
        // The four rows of the earlier call are replaced, not added to. Without titles the columns
        // are taken in their standard order, so the eighth field is Konto Soll.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).mid(0, 5),
                 (QStringList{"05.01.2024", "Miete", "", "", "1500.00"}));
        QCOMPARE(rows.at(0).at(Bookkeeping::KontoSoll), QString("6000"));
        QVERIFY(Bookkeeping::parseListFile(
            QStringLiteral("05.01.2024\tMiete\t\t\t1500.00\t\t\t6000\t1020"), 13, &rows));
        QCOMPARE(rows.size(), 1);
    }

    void bookingsOfTheList()
    {
        QList<Bookkeeping::Booking> b;
        QString error;
        QVERIFY(Bookkeeping::bookingsFromRows(sampleList(), &b, &error));
        QCOMPARE(b.size(), 5);
        // The number is the row's place in the list, counted from 1 with skipped rows included, so
        // it can be traced back to the list.
        QCOMPARE(b.at(0).nr, 1);
        QCOMPARE(b.at(0).text, QString("Miete Januar"));
        QCOMPARE(b.at(0).datum, QString("20240105"));
        QCOMPARE(b.at(1).nr, 3); // row 2 has no account and is skipped, but counted
        // "2 450.10 -" loses its blank and sign, and the minus makes it a debit. It takes the
        // place of the 3.00 in the row's own debit column.
        QCOMPARE(b.at(1).lastschrift, QString("2450.10"));
        // "120.5 +" becomes a credit, filled up to two decimals.
        QCOMPARE(b.at(2).gutschrift, QString("120.50"));
        QCOMPARE(b.at(3).gutschrift, QString("1000.00")); // thousands separator read, not 0
        QCOMPARE(b.at(3).soll, QString());

        // A signed advice amount alone is the booking's amount: a debit written from it before
        // its sign was turned must not stay beside it (the account sheet would take the debit).
        Bookkeeping::Rows turned = sampleList();
        turned[3][Bookkeeping::BetragAvis] = QStringLiteral("45.10 +");
        turned[3][Bookkeeping::Lastschrift] = QStringLiteral("45.10");
        QVERIFY(Bookkeeping::bookingsFromRows(turned, &b, &error));
        QCOMPARE(b.at(2).gutschrift, QString("45.10"));
        QCOMPARE(b.at(2).lastschrift, QString());

        Bookkeeping::Rows bad = sampleList();
        // The message quotes the amount without its sign, as "12,5x".
        bad[3][Bookkeeping::BetragAvis] = QStringLiteral("12,5x +");
        QVERIFY(!Bookkeeping::bookingsFromRows(bad, &b, &error));
        QCOMPARE(error, QString("Zeile 4: Der Betrag \"12,5x\" ist keine Zahl."));
        // A booking without a valid date would stand out of order in every account sheet.
        for (const QString &date : QStringList{"31.02.2024", "", "2024-01-08"}) {
            // Each round starts from a fresh sample so that the date is the only thing wrong: a
            // day that does not exist, no date, and a date in another notation.
            bad = sampleList();
            bad[3][Bookkeeping::Datum] = date;
            QVERIFY(!Bookkeeping::bookingsFromRows(bad, &b, &error));
            QCOMPARE(error, QString("Zeile 4: Das Datum \"%1\" ist kein Datum.").arg(date));
        }
    }

    // What the transfer does not book as it stands is named by row: an amount without an
    // account, a text longer than the table holds.
    void rowsLeftOutAreNamed()
    {
        Bookkeeping::Rows rows = sampleList();
        rows[0][Bookkeeping::Text] = QString(300, QLatin1Char('t'));
        QList<Bookkeeping::Booking> b;
        QString error;
        Platform::RunReport report;
        // Skipped and shortened rows do not refuse the list; the call succeeds and the report
        // alone tells of them.
        QVERIFY(Bookkeeping::bookingsFromRows(rows, &b, &error, &report));
        QCOMPARE(b.size(), 5);
        QCOMPARE(b.at(0).text.size(), 239);
        QCOMPARE(report.skipped, QStringList{"Zeile 2: 99.00 ohne Konto (\"ohne Konto\")"});
        QCOMPARE(report.clipped,
                 QStringList{"Zeile 1: der Text hat 300 Zeichen, gespeichert sind die ersten 239"});
        QVERIFY(!report.complete());
        // A row without account and without amount is no booking and nothing left out.
        Bookkeeping::Rows plain = sampleList();
        // This takes out "ohne Konto", the one sample row with an amount but no account.
        plain.removeAt(1);
        Platform::RunReport none;
        QVERIFY(Bookkeeping::bookingsFromRows(plain, &b, &error, &none));
        plain << listRow("10.01.2024", "Notiz", "", "", "", "", "");
        QVERIFY(Bookkeeping::bookingsFromRows(plain, &b, &error, &none));
        QVERIFY(none.complete());
    }

    // A booked row must say how much and in which direction: an advice amount without its sign
    // and a row without any amount refuse the list instead of being stored with both amounts
    // empty.
    void bookingsWithoutSignOrAmount_data()
    {
        // Each data row gives the three amount cells for row 4 and the exact message expected. The
        // row's date and accounts stay valid, so the refusal can come only from the amounts.
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("error");
        QTest::newRow("advice without sign")
            << "45.10" << "" << ""
            << "Zeile 4: Der Betrag Avis \"45.10\" hat kein Vorzeichen (\" -\" für Lastschrift, "
               "\" +\" für Gutschrift).";
        // An equal amount in the credit column does not stand in for the missing sign.
        QTest::newRow("advice without sign, credit given")
            << "45.10" << "45.10" << ""
            << "Zeile 4: Der Betrag Avis \"45.10\" hat kein Vorzeichen (\" -\" für Lastschrift, "
               "\" +\" für Gutschrift).";
        QTest::newRow("no amount") << "" << "" << "" << "Zeile 4: Die Buchung hat keinen Betrag.";
        // A sign without digits counts as no amount, not as a credit of zero.
        QTest::newRow("only a sign")
            << " +" << "" << "" << "Zeile 4: Die Buchung hat keinen Betrag.";
        // Amounts are stored in Rappen: anything finer would be stored as another amount.
        QTest::newRow("three decimals")
            << "" << "45.105" << ""
            << "Zeile 4: Der Betrag \"45.105\" hat mehr als zwei Nachkommastellen (Franken und "
               "Rappen).";
        // The comma is read as a decimal sign, which leaves three decimals in "1,234". An
        // apostrophe, as in 1'000.00 of the sample, separates thousands.
        QTest::newRow("thousands comma")
            << "" << "" << "1,234"
            << "Zeile 4: Der Betrag \"1,234\" hat mehr als zwei Nachkommastellen (Franken und "
               "Rappen).";
        QTest::newRow("advice with three decimals")
            << "12.345 -" << "" << ""
            << "Zeile 4: Der Betrag \"12.345\" hat mehr als zwei Nachkommastellen (Franken und "
               "Rappen).";
        // The account sheets show one amount per booking: the other would be lost.
        QTest::newRow("credit and debit")
            << "" << "100.00" << "30.00"
            << "Zeile 4: Die Buchung hat eine Gutschrift (100.00) und eine Lastschrift (30.00); "
               "eine Buchung hat nur einen Betrag.";
    }
    void bookingsWithoutSignOrAmount()
    {
        QFETCH(QString, advice);
        QFETCH(QString, credit);
        QFETCH(QString, debit);
        QFETCH(QString, error);
        Bookkeeping::Rows rows = sampleList();
        rows[3][Bookkeeping::BetragAvis] = advice;
        rows[3][Bookkeeping::Gutschrift] = credit;
        rows[3][Bookkeeping::Lastschrift] = debit;
        QTemporaryDir dir;
        const QString file = dir.filePath("konten001.db");
        QString why;
        // A good transfer comes first, so the counts at the end can show that the refused one
        // changed nothing.
        QCOMPARE(writeBooked(file, sampleList(), &why), QString("ok"));
        QCOMPARE(writeBooked(file, rows, &why), QString("refused"));
        QCOMPARE(why, error);
        // The bookings of the last transfer stay.
        QCOMPARE(sqliteRows(file, "SELECT COUNT(*) FROM buchungen WHERE gutschrift = '' AND "
                                  "lastschrift = '';")
                     .value(0)
                     .value(0),
                 QString("0"));
        QCOMPARE(sqliteRows(file, "SELECT COUNT(*) FROM buchungen;").value(0).value(0),
                 QString("5"));
    }

    void transferAndAccountSheets()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("konten001.db");
        QString error;
        QCOMPARE(writeBooked(file, sampleList(), &error), QString("ok"));
        // SQLite keeps the CREATE statement without its closing semicolon, so the last character
        // is cut off before comparing.
        QCOMPARE(sqliteRows(file, "SELECT sql FROM sqlite_master WHERE name='buchungen';")
                     .value(0)
                     .value(0),
                 Bookkeeping::bookingsTableSql().chopped(1));
        // The amount 2450.10 comes back from the table as 2450.1; the account sheet below shows it
        // with two decimals again.
        QCOMPARE(
            sqliteRows(
                file,
                "SELECT nr,datum,text,gutschrift,lastschrift,soll,haben FROM buchungen WHERE nr=3;")
                .value(0),
            (QStringList{"3", "20240107", "Avis Lieferant", "", "2450.1", "4000", "1020"}));

        PSQLiteDatabase db(file);
        QVERIFY(db.open());
        Bookkeeping::Rows sheets;
        // Only two of the four accounts get a name here; the heading of 3200 below shows the form
        // without one.
        QVERIFY(Bookkeeping::accountSheets(&db, {{"1020", "Post"}, {"6000", "Miete"}}, &sheets,
                                           &error));
        db.close();
        const QString o = QString();
        // Bookings stand in date order, so number 6 comes first. The fourth column is the other
        // account; the fifth holds the amount when 1020 is Soll, the sixth when it is Haben.
        // Number 6 has 1020 on both sides and appears once with both amounts. The totals are 10.00
        // + 120.50 = 130.50 and 10.00 + 1500.00 + 2450.10 = 3960.10. Two empty rows close the
        // sheet.
        const Bookkeeping::Rows expected1020{
            {o, o, "<b>KONTO NR.: 1020, Post</b>", o, o, o},
            {"6", "20240103", "Umbuchung", "1020", "10.00", "10.00"},
            {"1", "20240105", "Miete Januar", "6000", o, "1500.00"},
            {"3", "20240107", "Avis Lieferant", "4000", o, "2450.10"},
            {"4", "20240108", "ESR", "3200", "120.50", o},
            {o, o, o, "<b>Total:</b>", "<b>130.50</b>", "<b>3960.10</b>"},
            {o, o, o, o, o, o},
            {o, o, o, o, o, o},
        };
        QCOMPARE(sheets.mid(0, expected1020.size()), expected1020);
        QCOMPARE(sheets.at(8).at(2), QString("<b>KONTO NR.: 3200</b>"));
        // Haben of 3200 is 120.50 + 1000.00 = 1120.50. A side without bookings is totalled as
        // 0.00, not left empty.
        QCOMPARE(sheets.at(11).mid(4), (QStringList{"<b>0.00</b>", "<b>1120.50</b>"}));
        // A sheet has a heading, its bookings, a total and two empty rows: 4 + 4 for 1020, 4 + 2
        // for 3200, and 4 + 1 each for 4000 and 6000.
        QCOMPARE(sheets.size(), 8 + 6 + 5 + 5);
    }

    // A second connection holds the write lock: the transfer must report the failure and leave
    // the bookings of the last transfer.
    void lockedDatabaseKeepsOldBookings()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("konten001.db");
        QString error;
        QCOMPARE(writeBooked(file, sampleList(), &error), QString("ok"));

        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would take none before the first
        // statement that needs it, and the transfer could go through.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
        // One row instead of six: had the transfer replaced the bookings, the count below would be
        // 1 and not 5.
        Bookkeeping::Rows changed = sampleList().mid(0, 1);
        QCOMPARE(writeBooked(file, changed, &error), QString("failed"));
        QVERIFY(!error.isEmpty());
        sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(sqliteRows(file, "SELECT COUNT(*) FROM buchungen;").value(0).value(0),
                 QString("5"));
    }

    // The disk fills up in the middle of the inserts: the whole transfer is undone.
    void fullDiskKeepsOldBookings()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("konten001.db");
        QString error;
        QCOMPARE(writeBooked(file, sampleList(), &error), QString("ok"));
        const qint64 size = QFileInfo(file).size();

        Bookkeeping::Rows many;
        // 3000 texts of 230 characters are about 690,000 bytes, far above the 64 KiB of growth
        // allowed below. At 230 characters they also stay under the 239 at which texts are
        // shortened.
        for (int i = 0; i < 3000; ++i)
            many.append(listRow("05.01.2024", QString(230, QLatin1Char('a' + i % 26)), "", "",
                                "1.00", "6000", "1020"));
        struct rlimit old
        {
        };
        getrlimit(RLIMIT_FSIZE, &old);
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write returns an error instead, much as on a full disk.
        auto *previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        limited.rlim_cur = rlim_t(size + 64 * 1024);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The result is kept and compared only after the limit and the signal handler are
        // restored. A failing QCOMPARE returns at once and would leave the limit in force for
        // whatever runs next in this process.
        const QString result = writeBooked(file, many, &error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(result, QString("failed"));
        QCOMPARE(sqliteRows(file, "SELECT COUNT(*) FROM buchungen;").value(0).value(0),
                 QString("5"));
    }
};

VESK_TEST(TestBookingsDatabase)
#include "tst_bookingsdatabase.moc"
