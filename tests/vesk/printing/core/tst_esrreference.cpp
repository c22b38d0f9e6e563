// ESR reference numbers and coding lines.
#include "esrreference.h"
#include "numbers.h"

#include "testregistry.h"

#include <QtTest>

// Checks how customer number, time and invoice number are packed into a 27-digit ESR reference,
// and how that reference goes into a coding line. The reference cases are table-driven:
// referenceNumber_data() supplies the rows and referenceNumber() runs once for each. The other
// tests cover refused invoice numbers, the printed grouping and the parts of the coding line.
class TestEsrReference : public QObject
{
    Q_OBJECT
private slots:
    // The expected texts are split by field: 8 digits for the customer, 10 for the seconds, 7 for
    // the invoice and 1 more, 26 in all. The compiler joins the pieces.
    void referenceNumber_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<qlonglong>("seconds");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("first26");

        QTest::newRow("six-digit customer gets two zeros behind")
            << "123456" << 1793615400LL << "1" << "12345600" "1793615400" "0000001" "0";
        // Filled in front to six digits, then behind to eight: 12345 becomes 012345 and then
        // 01234500.
        QTest::newRow("five-digit customer: one zero in front, two behind")
            << "12345" << 1793615400LL << "1234" << "01234500" "1793615400" "0001234" "0";
        QTest::newRow("empty customer")
            << "  " << 1793615400LL << "42" << "00000000" "1793615400" "0000042" "0";
        QTest::newRow("long customer keeps eight digits")
            << "123456789" << 1793615400LL << "42" << "12345678" "1793615400" "0000042" "0";
        QTest::newRow("short time padded in front")
            << "123456" << 86400LL << "7" << "12345600" "0000086400" "0000007" "0";
        QTest::newRow("seven-digit invoice number")
            << "123456" << 1793615400LL << " 9999999 " << "12345600" "1793615400" "9999999" "0";
        // The first seven digits fill the invoice field and the eighth takes the last place:
        // 26000001 becomes 2600000 and 1.
        QTest::newRow("eight-digit invoice number takes the place of the 0")
            << "123456" << 1793615400LL << "26000001" << "12345600" "1793615400" "2600000" "1";
        QTest::newRow("leading zeros of the invoice number")
            << "123456" << 1793615400LL << "0001234567" << "12345600" "1793615400" "1234567" "0";
    }
    void referenceNumber()
    {
        QFETCH(QString, customer);
        QFETCH(qlonglong, seconds);
        QFETCH(QString, invoice);
        QFETCH(QString, first26);
        const QString ref = Esr::referenceNumber(
            customer, QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), invoice);
        QCOMPARE(ref.size(), 27);
        QCOMPARE(ref.left(26), first26);
        // The expected digit comes from esrCheckDigit() too, so this proves which 26 digits it
        // covers and where it stands. A fixed value is compared in codingLines().
        QCOMPARE(ref.right(1), QString::number(esrCheckDigit(first26)));
    }

    // An invoice number the reference cannot carry whole is refused, never cut: cut, three
    // invoices of one second would share one reference.
    void longInvoiceNumberIsRefused()
    {
        // Numbers of nine and ten digits, starting with the smallest that no longer fits. The
        // check and the builder have to agree, the builder by returning an empty text.
        for (const char *number : {"100000000", "123456789", "4000000000"}) {
            QVERIFY(!Esr::invoiceNumberFitsReference(QLatin1String(number)));
            QCOMPARE(Esr::referenceNumber(QStringLiteral("123456"),
                                          QDateTime::fromSecsSinceEpoch(1793615400, Qt::UTC),
                                          QLatin1String(number)),
                     QString());
        }
        // The largest number that fits, with eight digits.
        QVERIFY(Esr::invoiceNumberFitsReference(QStringLiteral("99999999")));
    }

    // Two digits, then five groups of five: 2 + 5 x 5 = 27.
    void formattedReference()
    {
        QCOMPARE(Esr::formattedReference(QStringLiteral("120000000000234478943216899")),
                 QStringLiteral("12 00000 00000 23447 89432 16899"));
    }

    // The first part is made of type 01, amount 0000394975 and check digit 3.
    void codingLines()
    {
        // The published example of a coding line: amount 3949.75, its check digit 3.
        QCOMPARE(Esr::codingLine(QStringLiteral("01"), QStringLiteral("3949.75"),
                                 QStringLiteral("120000000000234478943216899"),
                                 QStringLiteral("010001628")),
                 QStringLiteral("0100003949753>120000000000234478943216899+ 010001628>"));
        // The point is dropped and the amount filled in front to ten digits.
        QCOMPARE(Esr::amountPart(QStringLiteral("7.55")), QStringLiteral("0000000755"));
        // Without a slip type the check digit covers the amount part only.
        const QString untyped = Esr::codingLine(QString(), QStringLiteral("7.55"),
                                                QStringLiteral("1"), QStringLiteral("2"));
        // The short reference "1" and participant "2" appear as given, without padding.
        QCOMPARE(untyped, QStringLiteral("0000000755") + QString::number(esrCheckDigit(
                              QStringLiteral("0000000755")))
                              + QStringLiteral(">1+ 2>"));
        // Only the first two characters of the type count.
        QVERIFY(Esr::codingLine(QStringLiteral("0412"), QStringLiteral("1.00"), QStringLiteral("1"),
                                QStringLiteral("2"))
                    .startsWith(QLatin1String("040000000100")));
    }
};

VESK_TEST(TestEsrReference)
#include "tst_esrreference.moc"
