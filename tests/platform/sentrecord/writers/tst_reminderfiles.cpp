// The journal reads what the writers write: files of the transfer program's 4.40 creation, made
// from invoices the practice program's writer stored, are known as reminders or not, and a
// reminder of an invoice paid since it was written is held back at the sending.
#include "sendjournal.h"
#include "xmlcreation.h"
#include "xmlfixture.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

// Each data row takes one file through its whole life: the fixture stores invoice 1, XmlCreation
// writes its file in the row's type, readFileInvoice tells number and reminder from the bytes, and
// Journal::check decides whether the file may go. The payment is entered only after the file is
// written and read. The bytes are thus those of an open invoice, and a hold can come only from
// what the database says at the time of the check.
class TestReminderFiles : public QObject
{
    Q_OBJECT

private slots:
    void fourFortyFiles_data()
    {
        QTest::addColumn<QString>("type");
        // The text chooses the column that records the payment: "ok" sets bezahlt_ok, any other
        // text that isn't empty goes into bezahlt_betrag as the amount.
        QTest::addColumn<QString>("paid"); // "" open, "ok" marked paid, else the amount paid
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<int>("reason");
        QTest::newRow("reminder, open") << "1. Mahnung" << "" << "Reminder1_Orig_00000001.xml" << true
                                        << int(SentRecord::Hold::None);
        QTest::newRow("reminder, marked paid") << "1. Mahnung" << "ok" << "Reminder1_Orig_00000001.xml" << true
                                               << int(SentRecord::Hold::Paid);
        // Here the paid mark stays unset and the amount alone must bring the hold. 54.40 has to
        // cover the total of the fixture's default invoice, so a change of that total needs a
        // change here.
        QTest::newRow("reminder, paid in full") << "2. Mahnung" << "54.40"
                                                << "Reminder2_Orig_00000001.xml" << true
                                                << int(SentRecord::Hold::Paid);
        // The type sets both parts of the name: the level gives Reminder3, "Kopie" turns Orig into
        // Copy. A copy is held like an original.
        QTest::newRow("reminder copy, marked paid") << "3. Mahnung Kopie" << "ok" << "Reminder3_Copy_00000001.xml"
                                                    << true << int(SentRecord::Hold::Paid);
        // An invoice's own file is no reminder.
        QTest::newRow("original") << "Original" << "" << "Invoice_Orig_00000001.xml" << false
                                               << int(SentRecord::Hold::None);
    }
    void fourFortyFiles()
    {
        QFETCH(QString, type);
        QFETCH(QString, paid);
        QFETCH(QString, name);
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice(XmlFixture::Invoice()));
        Z5::DialogValues dialog = XmlFixture::dialog();
        dialog.role = QStringLiteral("production");
        dialog.type = type;
        Z5::XmlCreation creation(f.context());
        // Messages of the creation are swallowed, so no window can stop the test; the outcome is
        // judged by the files written.
        creation.showMessage = [](const QString &, const QString &, int) {};
        const Z5::CreationOutcome out = creation.run(dialog);
        QCOMPARE(out.writtenFiles.size(), 1);
        const QString path = out.writtenFiles.first();
        QCOMPARE(QFileInfo(path).fileName(), name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const SentRecord::FileInvoice read = SentRecord::readFileInvoice(path, bytes);
        QVERIFY(read.readable);
        QCOMPARE(read.number, 1);
        // QTEST compares with the row's "reminder" column directly, which is why that column isn't
        // fetched above.
        QTEST(read.reminder, "reminder");
        if (paid == QLatin1String("ok"))
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_ok = '1' WHERE nr = 1;")));
        else if (!paid.isEmpty())
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = ? WHERE nr = 1;"), {paid}));
        // Opened after the update and given the bytes read before it, as at a sending some time
        // after the creation.
        SentRecord::Journal journal(f.context().databaseFile);
        QVERIFY(journal.isOpen());
        const SentRecord::Hold hold = journal.check(path, bytes);
        QFETCH(int, reason);
        QVERIFY2(int(hold.reason) == reason, qPrintable(hold.text));
    }
};

VESK_TEST(TestReminderFiles)
#include "tst_reminderfiles.moc"
