// Payment-slip drawing primitives, read back with poppler.
#include "billform.h"
#include "pdfkitdocument.h"
#include "pdfreadback.h"

#include "testregistry.h"

#include <QImage>
#include <QtTest>
#include <poppler-qt5.h>

using namespace PdfReadBack;

namespace {

// Draws single payment-slip elements on an otherwise empty A4 page and checks where they land in
// the finished PDF. Each test calls startPage(), draws through billForm() and closes the document
// with finish(). The text tests then compare word positions in millimetres, while the square is
// rendered to an image and probed by pixel. The box here is in points: 595 x 842 is about 210 x
// 297 mm.
const QString kA4 = QStringLiteral("0 0 595 842");

// The unit is 72 / 25.4 points, so the tests can pass coordinates in millimetres.
void startPage(PdfKit::Document &doc, bool ocrb)
{
    doc.setDefaultUnit(2.8346457);
    doc.init();
    doc.pageInit(1, 0, kA4, kA4);
    if (ocrb)
        doc.setFontDirectories(QStringLiteral(VESK_OCRB_DIR), QStringLiteral(VESK_OCRB_DIR));
}

// Ends the document, so all drawing has to be done before this call.
QByteArray finish(PdfKit::Document &doc)
{
    doc.finalizeAll();
    return doc.buffer();
}

} // namespace

class TestBillForm : public QObject
{
    Q_OBJECT
private slots:
    void spacedTextKeepsEveryCell()
    {
        PdfKit::Document doc;
        startPage(doc, true);
        doc.beginText();
        billForm(true).drawSpacedText(doc, QStringLiteral("12 45"), 12, 10, 100, 2.54f);
        doc.endText();
        const Pdf pdf(finish(doc));
        QVERIFY(pdf.hasEmbeddedOcrb());
        // Poppler may join neighbouring characters; the first and fourth start their words.
        const QList<Word> words = pdf.words(0);
        // The blank takes a cell of its own: the "4" has index 3 and starts at 10 + 3 x 2.54 =
        // 17.62.
        QCOMPARE(words.size(), 2);
        QVERIFY(qAbs(words.at(0).left - 10.0) < 0.3);
        QCOMPARE(words.at(0).text, QStringLiteral("12"));
        QVERIFY(qAbs(words.at(1).left - 17.62) < 0.3);
        QCOMPARE(words.at(1).text, QStringLiteral("45"));
    }

    // The last character ends at the given right edge of 114.5, and the one before it a step of
    // 5.1 further left, at 109.4.
    void spacedTextRightAlignsEachCharacter()
    {
        PdfKit::Document doc;
        startPage(doc, true);
        billForm(true).drawSpacedTextRight(doc, QStringLiteral("85"), 11.9f, 114.5f, 52, 5.1f);
        const QList<Word> words = Pdf(finish(doc)).words(0);
        QCOMPARE(words.size(), 2);
        const Word five = find(words, QStringLiteral("5"));
        const Word eight = find(words, QStringLiteral("8"));
        QVERIFY2(qAbs(five.right - 114.5) < 0.3, qPrintable(QString::number(five.right)));
        QVERIFY2(qAbs(eight.right - 109.4) < 0.3, qPrintable(QString::number(eight.right)));
    }

    void withoutOcrbCourierStandsIn()
    {
        // Also after a hidden group left size 0 in force.
        PdfKit::Document doc;
        startPage(doc, false);
        // Size 0 is set on purpose: the drawing call has to set its own size for the text to be
        // found.
        doc.setFont(QStringLiteral("Helvetica"), QStringLiteral("WinAnsiEncoding"), 0);
        billForm(false).drawSpacedTextRight(doc, QStringLiteral("85"), 11.9f, 114.5f, 52, 5.1f);
        const Pdf pdf(finish(doc));
        const QList<Word> words = pdf.words(0);
        QCOMPARE(words.size(), 2);
        QVERIFY(qAbs(find(words, QStringLiteral("5")).right - 114.5) < 0.3);
        QVERIFY(!pdf.hasEmbeddedOcrb());
        QVERIFY(pdf.fonts().join(QLatin1Char(' ')).contains(QLatin1String("Courier")));
    }

    void filledSquareIsBlack()
    {
        PdfKit::Document doc;
        startPage(doc, false);
        billForm(false).drawFilledSquare(doc, 20, 100);
        const QByteArray bytes = finish(doc);
        std::unique_ptr<Poppler::Document> d(Poppler::Document::loadFromData(bytes));
        std::unique_ptr<Poppler::Page> page(d->page(0));
        // 288 dpi: one millimetre is about 11.3 pixels.
        const QImage image = page->renderToImage(288, 288);
        const double px = 288 / 25.4;
        const auto at = [&](double xmm, double ymm) {
            // Image rows count from the top, hence 297 - ymm: a height of 100.44 mm falls in row
            // 2228.
            return qGray(image.pixel(int(xmm * px), int((297 - ymm) * px)));
        };
        // Two dark points inside, then light ones to the left, to the right and above, which
        // confine the square drawn at 20/100.
        QVERIFY(at(20.44, 100.44) < 60);
        QVERIFY(at(20.1, 100.8) < 60);
        QVERIFY(at(19.6, 100.44) > 200);
        QVERIFY(at(21.3, 100.44) > 200);
        QVERIFY(at(20.44, 101.3) > 200);
    }
};

VESK_TEST(TestBillForm)
#include "tst_billform.moc"
