// The one check of a GLN every program goes through: thirteen digits, the last the GS1 check digit.
#include "gln.h"
#include "testregistry.h"

#include <QtTest>

// Runs each sample number through three functions that must agree: the classification, the plain
// thirteen-digit test and the warning text. A second test calls the check digit calculation
// directly with the digits that precede it. The enum is declared as a metatype so that it can be a
// column of the test table.
Q_DECLARE_METATYPE(Platform::GlnCheck)

class TestGln : public QObject
{
    Q_OBJECT

private slots:
    void glns_data()
    {
        using C = Platform::GlnCheck;
        QTest::addColumn<QString>("gln");
        QTest::addColumn<Platform::GlnCheck>("check");
        QTest::addColumn<QString>("warning");
        // Weights 1 and 3 alternate from the left: 7 + 3*6 + 0 + 3*1 = 28, and 2 is missing to the
        // next ten.
        QTest::newRow("valid") << "7601000000002" << C::Valid << "";
        QTest::newRow("valid, check digit 0") << "7601001304307" << C::Valid << "";
        QTest::newRow("placeholder recipient") << "2099999999998" << C::Valid << "";
        QTest::newRow("wrong check digit")
            << "7601000000001" << C::WrongCheckDigit
            << "GLN 7601000000001 (EAN Sender): Prüfziffer falsch";
        // The last two digits of the number 7601001304307 are exchanged: the first twelve now sum
        // to 74 and call for 6, but 0 stands there.
        QTest::newRow("digits swapped") << "7601001304370" << C::WrongCheckDigit
                                        << "GLN 7601001304370 (EAN Sender): Prüfziffer falsch";
        QTest::newRow("twelve digits") << "760100000000" << C::NotThirteenDigits << "";
        QTest::newRow("fourteen digits") << "76010000000020" << C::NotThirteenDigits << "";
        QTest::newRow("letter") << "760100000000X" << C::NotThirteenDigits << "";
        // Thirteen characters long, so a test of the length alone would accept it.
        QTest::newRow("blank inside") << "7601 00000002" << C::NotThirteenDigits << "";
        // Unicode counts these as decimal digits, as QChar::isDigit does; only 0 to 9 may pass.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٧٦٠١٠٠٠٠٠٠٠٠٢")
                                             << C::NotThirteenDigits << "";
        QTest::newRow("empty") << "" << C::NotThirteenDigits << "";
    }
    void glns()
    {
        QFETCH(QString, gln);
        QFETCH(Platform::GlnCheck, check);
        QFETCH(QString, warning);
        QCOMPARE(Platform::checkGln(gln), check);
        // A wrong check digit still counts as thirteen digits; the warning is likewise kept for
        // that case and stays empty for malformed input.
        QCOMPARE(Platform::isThirteenDigits(gln), check != Platform::GlnCheck::NotThirteenDigits);
        QCOMPARE(Platform::glnCheckDigitWarning(gln, QStringLiteral("EAN Sender")), warning);
    }

    void checkDigit()
    {
        QCOMPARE(Platform::gs1CheckDigit(QStringLiteral("760100000000")), 2);
        // Weighted sum 32 + 3*21 = 95, so 5 completes it to 100.
        QCOMPARE(Platform::gs1CheckDigit(QStringLiteral("768047505038")), 5);
        // Eleven digits, then twelve characters with a letter: both give -1, which no real check
        // digit can be.
        QCOMPARE(Platform::gs1CheckDigit(QStringLiteral("76010000000")), -1);
        QCOMPARE(Platform::gs1CheckDigit(QStringLiteral("76010000000a")), -1);
    }
};

VESK_TEST(TestGln)
#include "tst_gln.moc"
