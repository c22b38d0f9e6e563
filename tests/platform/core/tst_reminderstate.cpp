// Whether an invoice may be reminded of, from its stored state: the rule every reminder (paper,
// XML 4.0 and 4.40) goes through.
#include "reminderstate.h"
#include "testregistry.h"

#include <QtTest>

class TestReminderState : public QObject
{
    Q_OBJECT

private slots:
    // A paid amount that is negative or no number refuses the reminder, naming the invoice;
    // one that reads as an amount leaves what is still due.
    void paidAmounts_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("refusal"); // part of the refusal, "" for none
        QTest::addColumn<qint64>("due");      // Rappen left of 54.40, to 5 Rappen as the slip asks
        QTest::newRow("nothing paid") << "" << "" << qint64(5440);
        QTest::newRow("part paid") << "10.00" << "" << qint64(4440);
        QTest::newRow("comma and thousands mark") << "0'010,5" << "" << qint64(4390);
        QTest::newRow("negative") << "-10.00" << "negativ" << qint64(0);
        QTest::newRow("two decimal marks") << "1.000,00" << "keine Zahl" << qint64(0);
        QTest::newRow("blank inside") << "1 000.00" << "keine Zahl" << qint64(0);
        QTest::newRow("infinite") << "inf" << "keine Zahl" << qint64(0);
        QTest::newRow("paid in full") << "54.40" << "ist bezahlt" << qint64(0);
        QTest::newRow("one Rappen left") << "54.39" << "" << qint64(0);
        QTest::newRow("two Rappen left") << "54.38" << "" << qint64(0);
        QTest::newRow("three Rappen left") << "54.37" << "" << qint64(5);
        QTest::newRow("five Rappen left") << "54.35" << "" << qint64(5);
        QTest::newRow("twelve Rappen left") << "54.28" << "" << qint64(10);
    }
    void paidAmounts()
    {
        QFETCH(QString, paid);
        QFETCH(QString, refusal);
        QFETCH(qint64, due);
        const Platform::ReminderState state = Platform::reminderStateOf(
            QString(), QString(), paid, QStringLiteral("54.40"));
        const QString why = Platform::reminderRefusal(QStringLiteral("17"), state);
        if (refusal.isEmpty()) {
            QCOMPARE(why, QString());
            QCOMPARE(Platform::reminderAmounts(0, 5440, state).due, due);
            // What rounds to nothing on the slip is nothing due.
            QCOMPARE(Platform::anythingDue(5440 - Platform::storedRappen(paid)), due > 0);
        } else {
            QVERIFY2(why.contains(refusal) && why.contains(QStringLiteral("Rechnung Nr 17")),
                     qPrintable(why));
        }
    }
};

VESK_TEST(TestReminderState)
#include "tst_reminderstate.moc"
