// pdfText / pdfTextAligned read back through poppler, and the OCR-B preparation of setupOcrbFont.
#include "pdfkitdocument.h"
#include "pdftext.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>
#include <poppler-qt5.h>

namespace {

const double kUnit = 2.8346457; // points per millimetre
const double kPageHeight = 842;

// One A4 page in millimetres with Helvetica 12 selected inside a text object; write() adds texts.
struct MmPage {
    PdfKit::Document doc;
    MmPage(bool compressed = true)
    {
        doc.setCompression(compressed);
        doc.setDefaultUnit(kUnit);
        doc.init();
        doc.pageInit(1, 0, QStringLiteral("0 0 595 842"), QStringLiteral("0 0 595 842"));
        doc.beginText();
        doc.setFont(QStringLiteral("Helvetica"), QStringLiteral("WinAnsiEncoding"), 12);
    }
    QByteArray finish()
    {
        doc.endText();
        doc.finalizeAll();
        return doc.buffer();
    }
};

// A word's box in points, in PDF orientation: y grows upwards from the foot of the page.
struct Word {
    QString text;
    double left, right, bottom, top;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

QList<Word> words(const QByteArray &pdf)
{
    QList<Word> result;
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    if (!doc)
        return result;
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    const QList<Poppler::TextBox *> boxes = page->textList();
    for (Poppler::TextBox *b : boxes) {
        const QRectF r = b->boundingBox();
        result.append({b->text(), r.left(), r.right(), kPageHeight - r.bottom(),
                       kPageHeight - r.top()});
    }
    qDeleteAll(boxes);
    return result;
}

} // namespace

class PdfTextTest : public QObject
{
    Q_OBJECT

private slots:
    void blankTextsWriteNothing()
    {
        MmPage page(false);
        pdfText(page.doc, 20, 200, 0, QString());
        pdfText(page.doc, 20, 200, 0, QStringLiteral("   "));
        pdfTextAligned(page.doc, 20, 190, 0, 2, QStringLiteral(" \t "));
        pdfText(page.doc, 20, 180, 0, QStringLiteral("Rechnung"));
        pdfTextAligned(page.doc, 20, 170, 0, 2, QStringLiteral("Total"));
        const QByteArray pdf = page.finish();
        // Uncompressed content: one show-text operator per text that was written.
        QCOMPARE(pdf.count(" Tj"), 2);
        const QList<Word> found = words(pdf);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).text, QStringLiteral("Rechnung"));
        QCOMPARE(found.at(1).text, QStringLiteral("Total"));
    }

    // The anchor of each mode lands on the given point. The vertical anchors are measured against
    // the same text written on the baseline, so poppler's notion of glyph height cancels out:
    // half height lowers the text by half the cap height, top by the ascent (Helvetica: both
    // 718/1000 of the size).
    void alignedAnchors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("horizontal"); // 0 left, 1 middle, 2 right end at x
        QTest::addColumn<double>("drop");    // points below the baseline version
        const double cap = 0.718 * 12;
        for (int mode = 0; mode < 9; ++mode) {
            const double drop = mode / 3 == 0 ? 0 : mode / 3 == 1 ? cap / 2 : cap;
            QTest::addRow("mode %d", mode) << mode << mode % 3 << drop;
        }
    }

    void alignedAnchors()
    {
        QFETCH(int, mode);
        QFETCH(int, horizontal);
        QFETCH(double, drop);
        const double x = 100, y = 150; // mm
        const QString text = QStringLiteral("Zahlungsfrist");

        MmPage reference;
        pdfText(reference.doc, 10, y, 0, text);
        const QList<Word> base = words(reference.finish());
        MmPage page;
        pdfTextAligned(page.doc, x, y, 0, mode, text);
        const QList<Word> found = words(page.finish());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).text, text);
        const Word &box = found.at(0);

        const double anchor = horizontal == 0   ? box.left
                              : horizontal == 1 ? (box.left + box.right) / 2
                                                : box.right;
        QVERIFY2(qAbs(anchor - x * kUnit) <= 0.5,
                 qPrintable(QStringLiteral("anchor %1, expected %2").arg(anchor).arg(x * kUnit)));
        QVERIFY2(qAbs(box.width() - base.at(0).width()) <= 0.5, "width changed");
        const double lowered = base.at(0).bottom - box.bottom;
        QVERIFY2(qAbs(lowered - drop) <= 0.5,
                 qPrintable(QStringLiteral("lowered %1, expected %2").arg(lowered).arg(drop)));
    }

    // Turned text keeps its anchor: at 90 degrees the text runs upwards and, with mode 2, ends at y.
    void turnedTextEndsOnTheAnchor()
    {
        const double x = 100, y = 150;
        MmPage page;
        pdfTextAligned(page.doc, x, y, 90, 2, QStringLiteral("Kopie"));
        const QList<Word> found = words(page.finish());
        QCOMPARE(found.size(), 1);
        const Word &box = found.at(0);
        QVERIFY2(qAbs(box.top - y * kUnit) <= 0.5, qPrintable(QString::number(box.top)));
        QVERIFY(box.height() > box.width());
        QVERIFY((box.left + box.right) / 2 < x * kUnit); // glyphs stand left of the upward baseline
    }

    void ocrbFiles_data()
    {
        QTest::addColumn<QStringList>("files");     // in ocrb/ before the call
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("filesAfter"); // sorted
        QTest::newRow("upper-case OCRB")
            << QStringList{"OCRB.PFB", "OCRB.PFM"} << true << QStringList{"ocrb.pfb", "ocrb.pfm"};
        QTest::newRow("OCR-B with mixed endings")
            << QStringList{"OCR-B.pfb", "OCR-B.PFM"} << true << QStringList{"ocrb.pfb", "ocrb.pfm"};
        QTest::newRow("longer names")
            << QStringList{"ocr-b10bt.pfb", "OcrB_Regular.pfm"} << true
            << QStringList{"ocrb.pfb", "ocrb.pfm"};
        QTest::newRow("already prepared")
            << QStringList{"ocrb.pfb", "ocrb.pfm"} << true << QStringList{"ocrb.pfb", "ocrb.pfm"};
        QTest::newRow("prepared file is kept")
            << QStringList{"OCRB.PFB", "ocrb.pfb", "OCR-B.pfm"} << true
            << QStringList{"OCRB.PFB", "ocrb.pfb", "ocrb.pfm"};
        QTest::newRow("metrics missing")
            << QStringList{"OCRB.PFB"} << false << QStringList{"ocrb.pfb"};
        QTest::newRow("outline of another font")
            << QStringList{"Helvetica.pfb", "OCR-B.pfm"} << false
            << QStringList{"Helvetica.pfb", "ocrb.pfm"};
        QTest::newRow("other endings are left")
            << QStringList{"OCRB.afm", "OCRB.ttf"} << false << QStringList{"OCRB.afm", "OCRB.ttf"};
        QTest::newRow("empty folder") << QStringList{} << false << QStringList{};
    }

    void ocrbFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, available);
        QFETCH(QStringList, filesAfter);
        TestSupport::TempProgramFolder folder;
        QDir().mkpath(folder.file(QStringLiteral("ocrb")));
        for (const QString &name : files)
            QVERIFY(folder.write(QStringLiteral("ocrb/") + name, name.toLatin1()));
        setProgramFolder(folder.path());
        ocrbFontAvailable = !available; // the call must set it either way

        setupOcrbFont();

        QCOMPARE(ocrbFontAvailable, available);
        QCOMPARE(QDir(folder.file(QStringLiteral("ocrb"))).entryList(QDir::Files, QDir::Name),
                 filesAfter);
        // A renamed file keeps its content; the prepared file of "prepared file is kept" too.
        if (files.contains(QStringLiteral("ocrb.pfb")))
            QCOMPARE(folder.read(QStringLiteral("ocrb/ocrb.pfb")), QByteArray("ocrb.pfb"));
    }

    void ocrbFolderMissing()
    {
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        ocrbFontAvailable = true;
        setupOcrbFont();
        QVERIFY(!ocrbFontAvailable);
    }
};

VESK_TEST(PdfTextTest)
#include "tst_pdftext.moc"
