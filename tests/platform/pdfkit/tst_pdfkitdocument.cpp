// The PDF document layer, read back with poppler: geometry, text placement, fonts, state rules.
#include "pdfkitdocument.h"

#include "testregistry.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <poppler-qt5.h>

using PdfKit::Document;

namespace {

constexpr double kMm = 2.8346457;
// A4 in whole points. The height 842 returns in the checks below wherever a y from the top is
// turned into one from the bottom.
const QString kA4 = QStringLiteral("0 0 595 842");
const QString kHelvetica = QStringLiteral("Helvetica");
const QString kWinAnsi = QStringLiteral("WinAnsiEncoding");

// libharu's refusals as the layer logs them.
QStringList g_refusals;

// A message handler is a plain function pointer without user data, so the result goes into a
// global. Messages that don't mention libharu are dropped, not passed on.
void recordRefusals(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("libharu")))
        g_refusals << message;
}

struct Word {
    QString text;
    QRectF box; // points, origin top left of the page as shown
};

// Poppler hands over ownership of the document and returns null when the bytes can't be read, so
// the tests check the result before using it.
std::unique_ptr<Poppler::Document> readPdf(const QByteArray &bytes)
{
    return std::unique_ptr<Poppler::Document>(Poppler::Document::loadFromData(bytes));
}

// Lists the words of a page, counted from 0, in the order Poppler returns them; a page that
// doesn't exist gives an empty list.
QList<Word> words(Poppler::Document *doc, int page)
{
    QList<Word> out;
    std::unique_ptr<Poppler::Page> p(doc->page(page));
    if (!p)
        return out;
    const QList<Poppler::TextBox *> boxes = p->textList();
    for (Poppler::TextBox *b : boxes) {
        out.append({b->text(), b->boundingBox()});
        // textList() leaves its boxes to the caller, so each is freed once its text and rectangle
        // are copied.
        delete b;
    }
    return out;
}

// Returns the first match only, so the tests place words that occur once. A word not found gives a
// null rectangle, whose isValid() is false.
QRectF boxOf(const QList<Word> &list, const QString &text)
{
    for (const Word &w : list) {
        if (w.text == text)
            return w.box;
    }
    return QRectF();
}

QStringList texts(const QList<Word> &list)
{
    QStringList out;
    for (const Word &w : list)
        out << w.text;
    return out;
}

// At 72 dpi one pixel is one point, so page coordinates can be used as pixel positions. A missing
// page gives a null image.
QImage render(Poppler::Document *doc, int page)
{
    std::unique_ptr<Poppler::Page> p(doc->page(page));
    return p ? p->renderToImage(72, 72) : QImage();
}

// Compression and unit are set before init(), and the page is begun last. The unit is the factor
// from drawing coordinates to points.
void startA4(Document &pdf, double unit = 1.0, bool compress = true)
{
    pdf.setCompression(compress);
    pdf.setDefaultUnit(unit);
    pdf.init();
    pdf.pageInit(1, 0, kA4, kA4);
}

// The tolerance is inclusive and, for the positions checked here, in points.
bool near(double a, double b, double tolerance = 0.5)
{
    return qAbs(a - b) <= tolerance;
}

} // namespace

class PdfKitDocumentTest : public QObject
{
    Q_OBJECT

private:
    // The handler found by init(), kept so that cleanup() can put it back.
    QtMessageHandler m_previousHandler = nullptr;

private slots:
    // Runs before each test function, so a test sees only the refusals it caused itself.
    void init()
    {
        g_refusals.clear();
        m_previousHandler = qInstallMessageHandler(recordRefusals);
    }

    // Without this, messages after the test would still end in recordRefusals() instead of the
    // handler that was active before.
    void cleanup() { qInstallMessageHandler(m_previousHandler); }

    void pagesInNumberOrderAndSwitchable()
    {
        Document pdf;
        startA4(pdf);
        // Page 3 begun before page 2, then page numbers written back on every page afterwards,
        // as the table and form writers do.
        pdf.pageInit(3, 0, kA4, kA4);
        // Begun in the order 1, 3, 2; the finished file must hold the pages in number order.
        pdf.pageInit(2, 0, kA4, kA4);
        QCOMPARE(pdf.pageCount(), 3);
        for (int p = 1; p <= 3; ++p) {
            pdf.setCurrentPage(p);
            pdf.beginText();
            pdf.setFont(kHelvetica, kWinAnsi, 8);
            // Mode 2 puts the right end of the text at x = 555.
            pdf.textAligned(555, 35, 0, 2, QStringLiteral("%1/3").arg(p));
            pdf.endText();
        }
        pdf.setCurrentPage(7); // does not exist: ignored
        pdf.finalizeAll();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        QCOMPARE(doc->numPages(), 3);
        for (int p = 0; p < 3; ++p) {
            std::unique_ptr<Poppler::Page> page(doc->page(p));
            QCOMPARE(page->pageSizeF(), QSizeF(595, 842));
            QCOMPARE(page->orientation(), Poppler::Page::Portrait);
            // Poppler counts pages from 0 and the document from 1, hence p + 1. Each page may hold
            // its own number and nothing else.
            QCOMPARE(texts(words(doc.get(), p)), QStringList{QStringLiteral("%1/3").arg(p + 1)});
        }
        // Also shows that choosing page 7 was ignored without reaching libharu as a bad call.
        QVERIFY(g_refusals.isEmpty());
    }

    void alignedTextPositions_data()
    {
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("mode");

        // The mode holds two values: mode % 3 is the horizontal anchor (left, middle, right end),
        // mode / 3 the vertical one (baseline, half the cap height, full cap height).
        for (int mode = 0; mode < 9; ++mode)
            QTest::addRow("points mode %d", mode) << 1.0 << 300.0 << 400.0 << mode;
        // Slip amounts: rappen right-aligned on their cell edges in millimetres.
        QTest::newRow("mm right end 114.5") << kMm << 114.5 << 100.0 << 2;
        QTest::newRow("mm right end 109.4") << kMm << 109.4 << 100.0 << 2;
        QTest::newRow("mm left 12.54, half height") << kMm << 12.54 << 250.0 << 3;
        // Mode 7 is 2 * 3 + 1: centred on x, with the top of the capitals at y.
        QTest::newRow("mm middle, top") << kMm << 105.0 << 20.0 << 7;
    }

    void alignedTextPositions()
    {
        QFETCH(double, unit);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, mode);

        Document pdf;
        startA4(pdf, unit);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 12);
        // The width comes back in points whatever the unit is, so it is compared below without
        // scaling.
        const double width = pdf.stringWidth(QStringLiteral("Zahlung"));
        pdf.textAligned(x, y, 0, mode, QStringLiteral("Zahlung"));
        // Baseline reference at the same point, far to the right so the boxes don't touch.
        pdf.text(500 / unit, y, 0, QStringLiteral("Bezug"));
        pdf.endText();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        const QList<Word> list = words(doc.get(), 0);
        const QRectF box = boxOf(list, QStringLiteral("Zahlung"));
        const QRectF ref = boxOf(list, QStringLiteral("Bezug"));
        QVERIFY(box.isValid() && ref.isValid());

        // Helvetica: cap height and ascent 718/1000 of the size.
        QVERIFY(near(width, 12 * 0.001 * (611 + 556 + 556 + 222 + 556 + 556 + 556)));
        const double xPt = x * unit;
        // In points mode at x = 300 the left edge is 300 for mode 0, 278.32 for mode 1 and 256.64
        // for mode 2.
        const double expectedLeft = xPt - (mode % 3) * width / 2;
        QVERIFY2(near(box.left(), expectedLeft),
                 qPrintable(QStringLiteral("left %1, expected %2").arg(box.left()).arg(expectedLeft)));
        QVERIFY(near(box.right(), expectedLeft + width));
        // Mode / 3 of 1 lowers the text by 4.31 pt, 2 by 8.62 pt, and 0 leaves it on the baseline.
        const double lift = mode / 3 == 1 ? 12 * 0.718 / 2 : mode / 3 == 2 ? 12 * 0.718 : 0.0;
        // Page y grows downwards in poppler: a text moved down by `lift` has a larger bottom.
        QVERIFY2(near(box.bottom() - ref.bottom(), lift),
                 qPrintable(QStringLiteral("lowered %1, expected %2").arg(box.bottom() - ref.bottom()).arg(lift)));
        // Poppler's box reaches 0.207 of the size below the baseline, 2.48 pt at size 12. Adding
        // that to the bottom, turned into a y from below, gives the baseline back.
        QVERIFY(near(842 - ref.bottom() + 12 * 0.207, y * unit, 1.0));
        QVERIFY(g_refusals.isEmpty());
    }

    void anchorTurnsWithTheText()
    {
        Document pdf;
        startA4(pdf);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 12);
        const double width = pdf.stringWidth(QStringLiteral("Vorschau"));
        // Turned a quarter left, right end on the anchor: the word ends at (300, 400), running up.
        pdf.textAligned(300, 400, 90, 2, QStringLiteral("Vorschau"));
        pdf.endText();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        const QRectF box = boxOf(words(doc.get(), 0), QStringLiteral("Vorschau"));
        QVERIFY(box.isValid());
        // After the quarter turn the word's length runs along y: its end is the top of the box at
        // 400, its start the bottom at 400 - width.
        QVERIFY2(near(842 - box.top(), 400, 1.0), qPrintable(QString::number(842 - box.top())));
        QVERIFY(near(842 - box.bottom(), 400 - width, 1.0));
        // Glyphs stand to the left of the baseline, which runs up through x = 300.
        QVERIFY(box.left() < 300 && box.right() > 300 && box.right() < 304);
    }

    void coordinatesScaleButSizesStayPoints()
    {
        Document pdf;
        startA4(pdf, kMm);
        pdf.setLineWidth(1);
        pdf.setGray(0);
        // 0.8819444 mm = 2.5 pt; a 10 mm square at (20, 100) mm.
        pdf.rect(20, 100, 10, 10);
        pdf.fill();
        pdf.finalizeAll();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        const QImage img = render(doc.get(), 0);
        QCOMPARE(img.size(), QSize(595, 842));
        // Takes points counted from the bottom left, as the document does, and turns y round for
        // the image.
        auto dark = [&img](double xPt, double yPt) {
            return qGray(img.pixel(qRound(xPt), qRound(842 - yPt))) < 64;
        };
        // The square covers 56.7 to 85.0 pt across and 283.5 to 311.8 pt up. Samples keep 2 or 3
        // pt away from its edges, where smoothing could blur the colour.
        QVERIFY(dark(20 * kMm + 2, 100 * kMm + 2));
        QVERIFY(dark(30 * kMm - 2, 110 * kMm - 2));
        QVERIFY(!dark(30 * kMm + 3, 105 * kMm));
        QVERIFY(!dark(25 * kMm, 110 * kMm + 3));
    }

    void ocrbEmbeddedAndHelveticaBase14()
    {
        QVERIFY2(QFile::exists(QStringLiteral(VESK_OCRB_DIR "/ocrb.pfb")),
                 "OCR-B files missing: the build makes them with fontforge-nox from fonts-ocr-b");
        Document pdf;
        startA4(pdf, kMm);
        // The directories have to be known before setFont() asks for "ocrb".
        pdf.setFontDirectories(QStringLiteral(VESK_OCRB_DIR), QStringLiteral(VESK_OCRB_DIR));
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        pdf.text(20, 200, 0, QStringLiteral("Betrag"));
        pdf.setFont(QStringLiteral("ocrb"), kWinAnsi, 10);
        QCOMPARE(pdf.currentFontName(), QStringLiteral("ocrb"));
        pdf.textAligned(150, 100, 0, 2, QStringLiteral("0100003949753>"));
        pdf.endText();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        // The flags are needed because the checks inside the loop would also pass if neither font
        // were in the file.
        bool ocrb = false, helvetica = false;
        for (const Poppler::FontInfo &f : doc->fonts()) {
            // The file carries the name stored in the font itself, not the short name given to
            // setFont().
            if (f.name() == QLatin1String("OCRB-Regular")) {
                ocrb = true;
                QVERIFY(f.isEmbedded());
                QCOMPARE(f.type(), Poppler::FontInfo::Type1);
            } else if (f.name() == QLatin1String("Helvetica")) {
                helvetica = true;
                // Helvetica is one of the standard PDF fonts that a viewer supplies, so it is only
                // named in the file.
                QVERIFY(!f.isEmbedded());
            }
        }
        QVERIFY(ocrb);
        QVERIFY(helvetica);
        // OCR-B is fixed pitch: 14 characters of 0.723 em at 10 pt, right end at 150 mm.
        const QRectF line = boxOf(words(doc.get(), 0), QStringLiteral("0100003949753>"));
        QVERIFY(line.isValid());
        QVERIFY(near(line.right(), 150 * kMm));
        // 14 characters of 7.23 pt make 101.22 pt, ending at 150 mm = 425.2 pt.
        QVERIFY(near(line.width(), 14 * 7.23));
        QVERIFY(g_refusals.isEmpty());
    }

    void ocrbFromPfbAndPfmOnly()
    {
        // The system's own set-up looks for ocrb.pfb and ocrb.pfm only.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *suffix : {".pfb", ".pfm"}) {
            QVERIFY(QFile::copy(QStringLiteral(VESK_OCRB_DIR "/ocrb") + QLatin1String(suffix),
                                dir.filePath(QStringLiteral("ocrb")) + QLatin1String(suffix)));
        }
        Document pdf;
        startA4(pdf, kMm);
        pdf.setFontDirectories(dir.path(), dir.path());
        pdf.beginText();
        pdf.setFont(QStringLiteral("ocrb"), kWinAnsi, 12);
        // Five characters of 0.723 em at size 12 give 43.38 pt. The tight tolerance shows that the
        // widths are read correctly from these two files alone.
        QVERIFY(near(pdf.stringWidth(QStringLiteral("12345")), 5 * 12 * 0.723, 0.01));
        pdf.text(20, 100, 0, QStringLiteral("12345"));
        pdf.endText();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        const QList<Poppler::FontInfo> fonts = doc->fonts();
        // Helvetica was not chosen here, so OCR-B has to be the only font in the file.
        QCOMPARE(fonts.size(), 1);
        QCOMPARE(fonts.first().name(), QStringLiteral("OCRB-Regular"));
        QVERIFY(fonts.first().isEmbedded());
        const QRectF box = boxOf(words(doc.get(), 0), QStringLiteral("12345"));
        QVERIFY(near(box.left(), 20 * kMm));
        QVERIFY(g_refusals.isEmpty());
    }

    void missingFontKeepsCurrentFont()
    {
        QTemporaryDir empty;
        Document pdf;
        startA4(pdf, kMm);
        pdf.setFontDirectories(empty.path(), empty.path());
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 11);
        // The directory is empty, so this call must change nothing, neither the name nor the size:
        // 11 stays, not 20.
        pdf.setFont(QStringLiteral("ocrb"), kWinAnsi, 20);
        QCOMPARE(pdf.currentFontName(), kHelvetica);
        QCOMPARE(pdf.currentFontSize(), 11.0);
        pdf.text(20, 100, 0, QStringLiteral("010000482130"));
        pdf.endText();

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        QCOMPARE(texts(words(doc.get(), 0)), QStringList{QStringLiteral("010000482130")});
        // The digits still appear on the page, drawn in the font that stayed current.
        QCOMPARE(doc->fonts().size(), 1);
        QCOMPARE(doc->fonts().first().name(), kHelvetica);
    }

    void compressionSwitch()
    {
        for (const bool on : {true, false}) {
            Document pdf;
            startA4(pdf, 1.0, on);
            pdf.beginText();
            pdf.setFont(kHelvetica, kWinAnsi, 10);
            pdf.text(100, 100, 0, QStringLiteral("Rechnung"));
            pdf.endText();
            const QByteArray bytes = pdf.buffer();
            // Compressed page content hides the drawing operators, so the plain text can be found
            // in the bytes only with the switch off. Read back, both files give the same word.
            QCOMPARE(bytes.contains("/FlateDecode"), on);
            QCOMPARE(bytes.contains("(Rechnung) Tj"), !on);
            auto doc = readPdf(bytes);
            QVERIFY(doc);
            QCOMPARE(texts(words(doc.get(), 0)), QStringList{QStringLiteral("Rechnung")});
        }
    }

    void latin1TextSurvives()
    {
        Document pdf;
        startA4(pdf);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        // ü and è each have a place in WinAnsiEncoding, so these words need no other font.
        pdf.text(50, 700, 0, QStringLiteral("Zürich"));
        pdf.text(50, 650, 0, QStringLiteral("Genève"));
        pdf.endText();
        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        QCOMPARE(texts(words(doc.get(), 0)),
                 (QStringList{QStringLiteral("Zürich"), QStringLiteral("Genève")}));
    }

    // A text with letters beyond the 8-bit page is drawn in the embedded face of its weight and
    // measured in it; texts the page holds stay in Helvetica, which is current again afterwards.
    void lettersBeyondTheCodePageUseTheEmbeddedFace()
    {
        // Without a UTF-8 face there is nothing to fall back on, so the test is skipped, not
        // failed.
        if (PdfKit::textFaces().encoding != QLatin1String("UTF-8"))
            QSKIP("DejaVu Sans is not installed");
        Document pdf;
        startA4(pdf);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        // WinAnsiEncoding has no ř, and one such letter moves the whole word to the embedded face.
        const QString name = QString::fromUtf8("Dvořák");
        const double width = pdf.stringWidth(name);
        pdf.textAligned(300, 700, 0, 2, name);
        pdf.text(50, 650, 0, QStringLiteral("Zürich"));
        QCOMPARE(pdf.currentFontName(), kHelvetica);
        // In Helvetica ü is as wide as u. Equal widths show that texts within the code page are
        // still measured in Helvetica after the other face was used.
        QCOMPARE(pdf.stringWidth(QStringLiteral("Zürich")), pdf.stringWidth(QStringLiteral("Zurich")));
        pdf.setFont(QStringLiteral("Helvetica-Bold"), kWinAnsi, 10);
        // Ł and ı take the text box down the same path, this time with a bold font set, so the
        // bold face has to be used.
        pdf.textBox(50, 500, 200, 50, 0, 10, 0, 0, 1.0, false, QString::fromUtf8("Łukasz Yılmaz"));
        pdf.endText();
        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        const QList<Word> list = words(doc.get(), 0);
        QCOMPARE(texts(list), (QStringList{name, QStringLiteral("Zürich"), QString::fromUtf8("Łukasz"),
                                           QString::fromUtf8("Yılmaz")}));
        // Right-aligned by the width it is drawn with.
        QVERIFY(near(boxOf(list, name).right(), 300));
        QVERIFY(near(boxOf(list, name).width(), width, 1.0));
        QStringList fonts;
        for (const Poppler::FontInfo &f : doc->fonts())
            fonts << f.name();
        QVERIFY2(fonts.contains(QStringLiteral("Helvetica")), qPrintable(fonts.join(' ')));
        // filter() matches part of a name, so a prefix in front of the font name does no harm.
        // Exactly one bold face may appear.
        QVERIFY2(fonts.filter(QStringLiteral("DejaVuSans-Bold")).size() == 1, qPrintable(fonts.join(' ')));
        QVERIFY(g_refusals.isEmpty());
    }

    void fontSizeZeroWritesNothing()
    {
        Document pdf;
        startA4(pdf, kMm);
        pdf.beginText();
        // The slips' currency group drawn with size 0, then texts that only inherit the size.
        pdf.setFont(kHelvetica, kWinAnsi, 0);
        QCOMPARE(pdf.stringWidth(QStringLiteral("CHF")), 0.0);
        pdf.text(0, 297, 0, QStringLiteral("CHF"));
        pdf.textAligned(50, 50, 0, 2, QStringLiteral("85"));
        // Returns the height used, and 0 lets a caller that adds up heights carry on without
        // moving down.
        QCOMPARE(pdf.textBox(10, 10, 50, 10, 0, 0, 0, 0, 1.0, false, QStringLiteral("leer")), 0.0);
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        pdf.text(20, 150, 0, QStringLiteral("Sichtbar"));
        pdf.endText();
        pdf.finalizeAll();

        // Size 0 has to be dealt with before libharu sees it; a refusal logged here would mean the
        // value got through.
        QVERIFY2(g_refusals.isEmpty(), qPrintable(g_refusals.join(QLatin1Char('\n'))));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("slip.pdf"));
        // Goes through a file instead of buffer(), so saving is checked along with the content.
        QVERIFY(pdf.saveToFile(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        auto doc = readPdf(f.readAll());
        QVERIFY(doc);
        QCOMPARE(texts(words(doc.get(), 0)), QStringList{QStringLiteral("Sichtbar")});
    }

    void pathAndImageInsideTextObject()
    {
        QTemporaryDir dir;
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString jpeg = dir.filePath(QStringLiteral("logo0000.jpg"));
        // JPEG changes colours slightly even at quality 95, so the image colour is checked below
        // against limits and not for equality.
        QVERIFY(red.save(jpeg, "JPEG", 95));

        Document pdf;
        startA4(pdf);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        pdf.setTextRenderMode(0);
        pdf.text(50, 700, 0, QStringLiteral("Vorher"));
        pdf.setGray(0);
        // PDF allows neither path construction nor images inside a text object. The layer has to
        // leave the text object for them and take it up again, or "Nachher" would be lost.
        pdf.rect(100, 500, 50, 50);
        pdf.fill();
        // Width and height 0 ask for the image's natural size.
        pdf.importJpeg(jpeg, 300, 500, 0, 0, 0, 0, 0);
        pdf.text(50, 650, 0, QStringLiteral("Nachher"));
        pdf.endText();
        QVERIFY2(g_refusals.isEmpty(), qPrintable(g_refusals.join(QLatin1Char('\n'))));

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        QCOMPARE(texts(words(doc.get(), 0)),
                 (QStringList{QStringLiteral("Vorher"), QStringLiteral("Nachher")}));
        const QImage img = render(doc.get(), 0);
        // The centre of the 50 pt square; image rows count from the top, hence 842 - 525.
        QVERIFY(qGray(img.pixel(125, 842 - 525)) < 64);
        // JPEG at its natural size: one point per pixel.
        const QColor inside = img.pixelColor(302, 842 - 502);
        QVERIFY(inside.red() > 200 && inside.green() < 60);
        QVERIFY(img.pixelColor(337, 842 - 517).red() > 200);
        QCOMPARE(img.pixelColor(343, 842 - 510), QColor(Qt::white));
        QCOMPARE(img.pixelColor(320, 842 - 523), QColor(Qt::white));
    }

    void jpegSizesAndSharing()
    {
        QTemporaryDir dir;
        QImage blue(30, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const QString jpeg = dir.filePath(QStringLiteral("logo.jpg"));
        QVERIFY(blue.save(jpeg, "JPEG", 95));

        Document pdf;
        startA4(pdf, kMm, false);
        pdf.importJpeg(jpeg, 100, 100, 0, 0, 0, 0, 0);         // 30 x 10 pt
        // A given width and height scale with the unit, unlike the natural size in the line above.
        pdf.importJpeg(jpeg, 100, 150, 0, 20, 10, 0, 0);       // 20 x 10 mm
        pdf.pageInit(2, 0, kA4, kA4);
        pdf.importJpeg(jpeg, 100, 100, 0, 0, 0, 0, 0);
        // This file doesn't exist; the call must leave the rest of the document readable.
        pdf.importJpeg(dir.filePath(QStringLiteral("fehlt.jpg")), 10, 10, 0, 0, 0, 0, 0);
        const QByteArray bytes = pdf.buffer();
        // One image object however often the logo is drawn.
        QCOMPARE(bytes.count("/Subtype /Image"), 1);

        auto doc = readPdf(bytes);
        QVERIFY(doc);
        const QImage img = render(doc.get(), 0);
        auto isBlue = [&img](double xPt, double yPt) {
            const QColor c = img.pixelColor(qRound(xPt), qRound(842 - yPt));
            return c.blue() > 200 && c.red() < 60;
        };
        QVERIFY(isBlue(100 * kMm + 28, 100 * kMm + 8));
        // 33 pt lies just outside the natural width of 30 pt. Had the pixels been taken as
        // millimetres, the image would be 85 pt wide and this point blue.
        QVERIFY(!isBlue(100 * kMm + 33, 100 * kMm + 5));
        // The second image spans 100 to 120 mm across and 150 to 160 mm up, and this sample lies
        // just inside its upper right corner.
        QVERIFY(isBlue(120 * kMm - 2, 160 * kMm - 2));
        QVERIFY(!isBlue(120 * kMm + 3, 155 * kMm));
    }

    void refusedCallCostsOnlyThatCall()
    {
        Document pdf;
        startA4(pdf);
        pdf.fill();                 // no path: refused
        pdf.closePath();            // likewise
        // An unknown encoding is refused too; the valid setFont() that follows has to work all the
        // same.
        pdf.setFont(QStringLiteral("Helvetica"), QStringLiteral("NoSuchEncoding"), 10);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        pdf.text(100, 100, 0, QStringLiteral("Gespeichert"));
        pdf.endText();
        pdf.text(100, 200, 0, QStringLiteral("Ohne")); // outside a text object: gets its own
        pdf.beginText();                               // left open: closed on output
        pdf.text(100, 300, 0, QStringLiteral("Offen"));
        // Here refusals are expected: they have to be logged, not swallowed.
        QVERIFY(!g_refusals.isEmpty());

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        // The words come back from top to bottom (y 300, 200, 100), the reverse of the order they
        // were drawn in.
        QCOMPARE(texts(words(doc.get(), 0)),
                 (QStringList{QStringLiteral("Offen"), QStringLiteral("Ohne"),
                              QStringLiteral("Gespeichert")}));
    }

    void landscapeTable()
    {
        Document landscape;
        landscape.setCompression(true);
        landscape.init();
        landscape.pageInit(1, 1, kA4, kA4);
        // The turn comes before the shift, so the shift applies along the turned axes. The point
        // (807, 282) lands at (35, 35) on the upright sheet and shows at (807, 35) once the page
        // is turned; swapping the two calls would move it elsewhere.
        landscape.rotate(-90);
        landscape.translate(-842, -247);
        landscape.beginText();
        landscape.setFont(kHelvetica, kWinAnsi, 10);
        // Mode 1 centres the title on 421, half the 842 pt width of the turned page.
        landscape.textAligned(421, 812, 0, 1, QStringLiteral("Titel"));
        landscape.endText();
        landscape.beginText();
        landscape.setFont(kHelvetica, kWinAnsi, 8);
        landscape.textAligned(807, 282, 0, 2, QStringLiteral("1/1"));
        landscape.endText();
        QVERIFY(g_refusals.isEmpty());

        auto doc = readPdf(landscape.buffer());
        QVERIFY(doc);
        std::unique_ptr<Poppler::Page> page(doc->page(0));
        // The boxes passed in were upright A4; the sides are exchanged only because the page
        // carries a rotation, which Poppler reports as Seascape (270 degrees).
        QCOMPARE(page->pageSizeF(), QSizeF(842, 595));
        QCOMPARE(page->orientation(), Poppler::Page::Seascape);
        const QList<Word> list = words(doc.get(), 0);
        const QRectF title = boxOf(list, QStringLiteral("Titel"));
        const QRectF number = boxOf(list, QStringLiteral("1/1"));
        QVERIFY(title.isValid() && number.isValid());
        // A drawing point (x, y) shows at (x, y - 247) on the turned page.
        QVERIFY(near(title.center().x(), 421, 1.0));
        // 812 - 247 puts the baseline at 565, and the box ends 2.07 pt lower at size 10.
        QVERIFY(near(595 - title.bottom(), 812 - 247 - 10 * 0.207, 1.0));
        QVERIFY(near(number.right(), 807, 1.0));
        // The same sum for the page number: baseline at 35, less 1.66 pt at size 8.
        QVERIFY(near(595 - number.bottom(), 282 - 247 - 8 * 0.207, 1.0));
    }

    void textBoxWrapsAndReportsHeight()
    {
        Document pdf;
        startA4(pdf);
        pdf.beginText();
        pdf.setFont(kHelvetica, kWinAnsi, 10);
        // Three words of which two fit on a line of the 80 pt box, right-aligned; trailing line
        // feeds as the table writer appends them.
        const double used = pdf.textBox(100, 600, 80, 12, 0, 10, 2, 0, 1.0, false,
                                        QStringLiteral("Muster Hans Zürich\n\n"));
        const double one = pdf.textBox(300, 600, 200, 12, 0, 10, 0, 0, 1.0, false,
                                       QStringLiteral("Kurz"));
        const double none = pdf.textBox(300, 500, 200, 12, 0, 10, 0, 0, 1.0, false,
                                        QStringLiteral("\n\n"));
        pdf.endText();
        // Two lines of 12 pt: the line feeds at the end add no height, and a text made of nothing
        // else uses none.
        QCOMPARE(used, 2 * 12.0);
        QCOMPARE(one, 12.0);
        QCOMPARE(none, 0.0);

        auto doc = readPdf(pdf.buffer());
        QVERIFY(doc);
        const QList<Word> list = words(doc.get(), 0);
        const QRectF muster = boxOf(list, QStringLiteral("Muster"));
        const QRectF hans = boxOf(list, QStringLiteral("Hans"));
        const QRectF zuerich = boxOf(list, QStringLiteral("Zürich"));
        QVERIFY(muster.isValid() && hans.isValid() && zuerich.isValid());
        QVERIFY(near(muster.bottom(), hans.bottom()));
        QVERIFY(near(zuerich.bottom() - muster.bottom(), 12));
        // Both lines end at 100 + 80 = 180, so each line is aligned by its own width.
        QVERIFY(near(hans.right(), 180));
        QVERIFY(near(zuerich.right(), 180));
        // First baseline the ascent below the box top (612).
        QVERIFY(near(842 - muster.bottom() + 10 * 0.207, 612 - 7.18));
        QVERIFY(near(boxOf(list, QStringLiteral("Kurz")).left(), 300));
    }
};

VESK_TEST(PdfKitDocumentTest)
#include "tst_pdfkitdocument.moc"
