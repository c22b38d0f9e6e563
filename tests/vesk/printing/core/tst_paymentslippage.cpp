// The payment-slip page as the invoice writer draws it, read back with poppler: every text ends
// within its part of the slip and on the paper, and without the OCR-B files the slip is still
// filled in and says what is missing.
#include "invoicefixture.h"
#include "pdfreadback.h"

#include "esrreference.h"
#include "invoicewriter.h"

#include "testregistry.h"

#include <QtTest>

using namespace PdfReadBack;

namespace {

// The receipt part ends at its perforation 60.5 mm from the left edge; printers leave the last
// 5 mm of the 210 mm paper blank.
constexpr double kSlipReceiptRight = 60.5;
constexpr double kSlipPaperRight = 205.0;

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// Texts that end past their part's right edge, with their ends in millimetres.
QStringList textsOffTheirPart(const Pdf &slip)
{
    QStringList off;
    for (const Word &w : slip.words(0)) {
        // The strip below the coding line runs across both parts.
        const bool receipt = w.left < kSlipReceiptRight && w.bottom > 10;
        const double limit = receipt ? kSlipReceiptRight : kSlipPaperRight;
        if (w.right > limit + 0.05)
            off << w.text + QStringLiteral(" ends at ") + QString::number(w.right, 'f', 1);
    }
    return off;
}

} // namespace

class TestPaymentSlipPage : public QObject
{
    Q_OBJECT
private slots:
    void textsEndWithinTheirPart_data()
    {
        QTest::addColumn<bool>("ocrb");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QStringList>("payer");
        const QStringList payer{"Anna Muster", "Bernstrasse 1", "3000 Bern"};
        const QStringList longPayer{"Anna-Katharina Muster-Oberholzer von Grafenried",
                                    "Obere Bernstrasse 112b, Postfach 4711",
                                    "3000 Bern 22 Breitenrain-Lorraine"};
        const QString longPayee
            = QStringLiteral("Gemeinschaftspraxis Dres. med. Muster-Oberholzer und Partner");
        QTest::newRow("OCR-B, as set up") << true << QString() << payer;
        QTest::newRow("OCR-B, long names") << true << longPayee << longPayer;
        QTest::newRow("Courier, as set up") << false << QString() << payer;
        QTest::newRow("Courier, long names") << false << longPayee << longPayer;
    }

    void textsEndWithinTheirPart()
    {
        QFETCH(bool, ocrb);
        QFETCH(QString, payee);
        QFETCH(QStringList, payer);
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("1030"));
        r.noStore = true;
        r.payerLines = payer;
        if (!payee.isEmpty())
            r.invoiceData[QStringLiteral("arztEZName")] = payee;
        InvoiceWriterSettings s = f.settings();
        s.ocrbOn = ocrb;
        s.bankLine1 = QStringLiteral("Berner Kantonalbank AG, Geschäftsstelle Breitenrain");
        const InvoiceWriteResult result = writeInvoiceDocuments(r, s);
        QVERIFY2(result.ok, qPrintable(result.error));

        const Pdf slip(result.documents.slip);
        const QStringList off = textsOffTheirPart(slip);
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
        // Both references are whole: the receipt's in its part, the payment part's right of it.
        const QString reference = Esr::formattedReference(result.documents.reference);
        const QString text = slip.text(0);
        QCOMPARE(text.count(reference), 2);
        QCOMPARE(slip.stripText(0, 16, 21), withoutSpaces(result.documents.codingLine01));
        if (!payee.isEmpty()) {
            QVERIFY(text.contains(QLatin1String("Gemeinschaftspraxis")));
            QVERIFY(text.contains(QLatin1String("Grafenried")));
        }
    }

    void withoutOcrbTheSlipIsFilledInAndNamesTheFolder()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("17"));
        r.noStore = true;
        InvoiceWriterSettings s = f.settings();
        s.ocrbOn = false;
        const InvoiceWriteResult result = writeInvoiceDocuments(r, s);
        QVERIFY2(result.ok, qPrintable(result.error));
        const QString line01 = withoutSpaces(result.documents.codingLine01);
        const QString missing = QStringLiteral("Schrift OCR-B fehlt (Ordner ")
                                + f.folder().file(QStringLiteral("ocrb/"));

        const Pdf slip(result.documents.slip);
        QVERIFY(!slip.hasEmbeddedOcrb());
        QVERIFY(slip.fonts().join(QLatin1Char(' ')).contains(QLatin1String("Courier")));
        // Amounts in their boxes: francs "54", centimes "40" on the receipt and payment part.
        const QList<Word> words = slip.words(0);
        const struct
        {
            const char *digit;
            double rightEnd;
        } boxes[] = {{"4", 38.0}, {"5", 32.9}, {"4", 99.0},  {"5", 93.9},
                     {"0", 54.0}, {"4", 48.9}, {"0", 114.5}, {"4", 109.4}};
        for (const auto &box : boxes) {
            bool found = false;
            for (const Word &w : words)
                found |= w.text == QLatin1String(box.digit) && qAbs(w.right - box.rightEnd) < 0.3;
            QVERIFY2(found, qPrintable(QString::number(box.rightEnd)));
        }
        QCOMPARE(slip.text(0).count(Esr::formattedReference(result.documents.reference)), 2);
        QCOMPARE(slip.stripText(0, 16, 21), line01);
        QVERIFY2(slip.text(0).simplified().contains(missing), qPrintable(slip.text(0)));

        // The invoice documents with the slip's coding line carry it, and the same note.
        for (const QByteArray &pdf : {result.documents.originalEsr, result.documents.copyEsr}) {
            const Pdf esr(pdf);
            QVERIFY(!esr.stripText(0, 16, 23).isEmpty());
            QVERIFY(esr.text(0).simplified().contains(missing));
        }
        QCOMPARE(Pdf(result.documents.originalEsr).stripText(0, 16, 23), line01);
        // The documents without the coding line have no note.
        QVERIFY(!Pdf(result.documents.original).text(0).contains(QLatin1String("OCR-B")));
    }
};

VESK_TEST(TestPaymentSlipPage)
#include "tst_paymentslippage.moc"
