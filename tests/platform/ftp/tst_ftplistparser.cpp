// Reading folder listings (MLSD, Unix and DOS/IIS LIST lines) and server time stamps.
#include "ftplistparser.h"

#include "testregistry.h"

#include <QtTest>

using Platform::FtpEntry;
using Platform::FtpListParser;

// Feeds single lines to FtpListParser and compares the entry or time it returns. LIST lines run
// through a table, listLines_data(), whose rows listLines() checks one by one; MLSD lines and bare
// time stamps have tests of their own. LIST times are expected as local time, MLSD and stamp times
// as UTC.
class TestFtpListParser : public QObject
{
    Q_OBJECT

private slots:
    // Rows with ok false fill the remaining columns with placeholders, which listLines() does not
    // compare.
    void listLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("isDir");
        QTest::addColumn<QDateTime>("modified");
        const auto local = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
        };
        // "now" of the parser is 2024-03-10 12:00 (see listLines()).
        QTest::newRow("unix file with year")
            << "-rw-r--r--   1 vesk  staff    123456 May  6  2023 tariffs_new.db" << true
            << "tariffs_new.db" << qint64(123456) << false << local(2023, 5, 6, 0, 0);
        // The carriage return at the end is stripped, whereas one inside a name makes the line
        // invalid (last row). March 9 lies before "now" and therefore keeps the year 2024.
        QTest::newRow("unix recent file, name with blanks")
            << "-rw-r--r-- 1 ftp ftp 42 Mar  9 07:05 lab list.txt\r" << true << "lab list.txt"
            << qint64(42) << false << local(2024, 3, 9, 7, 5);
        // December 24, 2024 would lie after 2024-03-10, so the year falls back to 2023.
        QTest::newRow("unix date without year in the future is last year")
            << "-rw-r--r-- 1 ftp ftp 7 Dec 24 18:30 tpwList.txt" << true << "tpwList.txt"
            << qint64(7) << false << local(2023, 12, 24, 18, 30);
        // With one column fewer, the fifth field is the month and no longer the size, so a fixed
        // count from the left would misread this line.
        QTest::newRow("unix without group column")
            << "-rw-r--r-- 1 owner 99 Jan 02 2020 migel.txt" << true << "migel.txt" << qint64(99)
            << false << local(2020, 1, 2, 0, 0);
        // A Unix folder keeps the size from its line, here 4096, while a DOS folder, which shows
        // none, gets 0.
        QTest::newRow("unix folder") << "drwxr-xr-x 2 0 0 4096 Feb 29 10:00 tariffs" << true
                                     << "tariffs" << qint64(4096) << true << local(2024, 2, 29, 10, 0);
        // The name ends before the arrow, and the link counts as a file, not as a folder.
        QTest::newRow("unix link keeps its own name")
            << "lrwxrwxrwx 1 ftp ftp 11 Jan  1  2022 current -> vesk_1.070" << true << "current"
            << qint64(11) << false << local(2022, 1, 1, 0, 0);
        QTest::newRow("dos file afternoon") << "01-15-24  03:04PM              1234 labList.txt" << true
                                            << "labList.txt" << qint64(1234) << false
                                            << local(2024, 1, 15, 15, 4);
        // The two-digit year 99 means 1999, while 24 in the row above means 2024. 12:00PM is noon.
        QTest::newRow("dos folder at noon") << "12-31-99  12:00PM       <DIR>          old stuff" << true
                                            << "old stuff" << qint64(0) << true
                                            << local(1999, 12, 31, 12, 0);
        // 12:30AM becomes 00:30, and a four-digit year is taken as it is.
        QTest::newRow("dos midnight, four-digit year")
            << "02-29-2024  12:30AM                 5 a.txt" << true << "a.txt" << qint64(5) << false
            << local(2024, 2, 29, 0, 30);
        QTest::newRow("unix total line") << "total 12" << false << QString() << qint64(0) << false << QDateTime();
        QTest::newRow("dos invalid date") << "13-45-24  03:04PM  12 x" << false << QString() << qint64(0)
                                          << false << QDateTime();
        // Nothing stands before the arrow, so no name is left and the line is refused.
        QTest::newRow("unix link without a name of its own")
            << "lrwxrwxrwx   1 ftp  =tp   11 Jan  4 10:00  -> p" << false << QString() << qint64(0)
            << false << QDateTime();
        QTest::newRow("garbage") << "hello world" << false << QString() << qint64(0) << false << QDateTime();
        QTest::newRow("carriage return inside a name")
            << "01-15-24  03:04PM              1234 lab\rList.txt" << false << QString() << qint64(0)
            << false << QDateTime();
    }

    void listLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, ok);
        FtpEntry e;
        // A fixed "now" keeps the rows without a year independent of the day the test runs.
        const QDateTime now(QDate(2024, 3, 10), QTime(12, 0), Qt::LocalTime);
        QCOMPARE(FtpListParser::parseListLine(line, &e, now), ok);
        if (!ok)
            return;
        QTEST(e.name, "name");
        QTEST(e.size, "size");
        QTEST(e.isDir, "isDir");
        // Each accepted line is exactly one of the two, file or folder.
        QCOMPARE(e.isFile, !e.isDir);
        QTEST(e.lastModified, "modified");
    }

    void mlsdLines()
    {
        FtpEntry e;
        // The name starts after the first blank behind the facts; further blanks belong to it.
        QVERIFY(FtpListParser::parseMlsdLine(
            QStringLiteral("type=file;size=2097152;modify=20230506070809;perm=r; big file.bin"), &e));
        QCOMPARE(e.name, QStringLiteral("big file.bin"));
        QCOMPARE(e.size, qint64(2097152));
        QVERIFY(e.isFile && !e.isDir);
        QCOMPARE(e.lastModified, QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC));

        // The same entry is passed again, so isFile from the first line has to be reset. Fact
        // names count in either case, and the fraction .5 means 500 ms.
        QVERIFY(FtpListParser::parseMlsdLine(QStringLiteral("Type=dir;Modify=20240101000000.5; sub"), &e));
        QVERIFY(e.isDir && !e.isFile);
        QCOMPARE(e.lastModified, QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));

        // These two lines stand for the listed folder itself and its parent, so they give no
        // entry.
        QVERIFY(!FtpListParser::parseMlsdLine(QStringLiteral("type=cdir;modify=20240101000000; ."), &e));
        QVERIFY(!FtpListParser::parseMlsdLine(QStringLiteral("type=pdir; .."), &e));
        QVERIFY(!FtpListParser::parseMlsdLine(QStringLiteral("no-facts-no-name"), &e));
        // A name with a line break inside could not be asked for again.
        QVERIFY(!FtpListParser::parseMlsdLine(QStringLiteral("type=file;size=1; archiv\rN10"), &e));
    }

    void timeVal()
    {
        QCOMPARE(FtpListParser::parseTimeVal(QStringLiteral("20231231235959")),
                 QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC));
        // Digits beyond the milliseconds are cut off: .123456 becomes 123 ms.
        QCOMPARE(FtpListParser::parseTimeVal(QStringLiteral("20230506070809.123456")),
                 QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 123), Qt::UTC));
        // Month 13 and plain text both give an invalid QDateTime, which is how a caller recognises
        // a failure.
        QVERIFY(!FtpListParser::parseTimeVal(QStringLiteral("20231331000000")).isValid());
        QVERIFY(!FtpListParser::parseTimeVal(QStringLiteral("File not found")).isValid());
    }
};

VESK_TEST(TestFtpListParser)
#include "tst_ftplistparser.moc"
