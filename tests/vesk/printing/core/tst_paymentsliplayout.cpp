// The payment-slip layout as the invoice printing and the slip-layout window's sample page read
// it: which groups are set, the numbers of odd texts, and the file read as the window reads it.
#include "paymentsliplayout.h"

#include "programfolder.h"
#include "sliplayoutfile.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

class TestPaymentSlipLayout : public QObject
{
    Q_OBJECT

private slots:
    void valuesAndGroups_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("set");
        QTest::addColumn<double>("number");
        QTest::newRow("number") << "31.5" << true << 31.5;
        QTest::newRow("blanks around") << " 4.0 " << true << 4.0;
        QTest::newRow("leading number") << "12abc" << true << 12.0;
        QTest::newRow("exponent") << "1e2" << true << 100.0;
        QTest::newRow("no number") << "abc" << true << 0.0;
        QTest::newRow("blank") << "  " << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void valuesAndGroups()
    {
        QFETCH(QString, text);
        QFETCH(bool, set);
        QFETCH(double, number);
        QStringList values = SlipLayoutFile::valuesFromText(SlipLayoutFile::standardList(), {});
        values[6] = text; // receipt account x
        const PaymentSlipLayout layout = PaymentSlipLayout::fromValues(values);
        QCOMPARE(layout.isSet(6), set);
        QCOMPARE(layout.number(6), number);
        QCOMPARE(layout.hasGroup(PaymentSlipLayout::ReceiptAccount), set);
        QCOMPARE(layout.x(PaymentSlipLayout::ReceiptAccount), number);
        QCOMPARE(layout.y(PaymentSlipLayout::ReceiptAccount), 297.0 - 236.0);
    }

    // The file's first and last line place its values, as in the slip-layout window; lines it
    // does not give are left out; a file of fewer than six characters gives the standard layout.
    void fileReadAsTheWindowReadsIt()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        QVERIFY(folder.write(QStringLiteral("billopt"), "8\t6\t31.0\t236.0\t9.0\t"));
        PaymentSlipLayout layout = PaymentSlipLayout::load();
        QVERIFY(layout.hasGroup(PaymentSlipLayout::ReceiptAccount));
        QCOMPARE(layout.x(PaymentSlipLayout::ReceiptAccount), 31.0);
        QCOMPARE(layout.y(PaymentSlipLayout::ReceiptAccount), 297.0 - 236.0);
        QCOMPARE(layout.size(PaymentSlipLayout::ReceiptAccount), 9.0);
        QVERIFY(!layout.hasGroup(PaymentSlipLayout::ReceiptBank));
        QVERIFY(!layout.isSet(PaymentSlipLayout::kCodingLinePitch));

        QVERIFY(folder.write(QStringLiteral("billopt"), "1\t2"));
        layout = PaymentSlipLayout::load();
        QCOMPARE(layout.x(PaymentSlipLayout::CodingLine), 199.5);
        QCOMPARE(layout.codingLinePitch(), 2.54);
        QCOMPARE(layout.amountPitch(), 5.1);
        setProgramFolder(saved);
    }
};

VESK_TEST(TestPaymentSlipLayout)
#include "tst_paymentsliplayout.moc"
