// showPdfInViewer: placement and fit mode from [PDF-Viewer] of vesk.ini, and the bytes handed on.
#include "pdfkitdocument.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "programfolder.h"
#include "showpdfinviewer.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {

// Builds a small PDF in memory, hands it to showPdfInViewer() and checks where the viewer window
// ends up, how the page is fitted and that the bytes arrive unchanged. Each data row supplies the
// settings section, which is written into a temporary program folder before the call. Depending on
// the row, the window is expected either centred on the screen or at the stored position and size.
QByteArray onePagePdf()
{
    PdfKit::Document doc;
    doc.init();
    doc.pageInit(1, 0, QStringLiteral("0 0 595 842"), QStringLiteral("0 0 595 842"));
    doc.beginText();
    doc.setFont(QStringLiteral("Helvetica"), QStringLiteral("WinAnsiEncoding"), 12);
    doc.text(72, 700, 0, QStringLiteral("Vorschau"));
    doc.endText();
    // Completes the document, so the buffer is fetched only after this call.
    doc.finalizeAll();
    return doc.buffer();
}

} // namespace

class ShowPdfInViewerTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QByteArray>("section"); // [PDF-Viewer] lines; "-" for no vesk.ini group
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QRect>("geometry"); // when not automatic
        QTest::addColumn<int>("fit");

        // Expected wherever a key is missing or unusable; each of the four numbers is replaced on
        // its own.
        const QRect defaults(5, 30, 580, 842);
        QTest::newRow("no settings") << QByteArray("-") << true << QRect() << 1;
        // Automatic placement ignores the stored values: despite FitHV and x-pos the row expects
        // fit mode 1 and no fixed geometry.
        QTest::newRow("ON as the settings dialog writes it")
            << QByteArray("Auto=ON\r\nview=FitHV\r\nx-pos=40\r\n") << true << QRect() << 1;
        QTest::newRow("ein") << QByteArray("Auto=Ein\r\n") << true << QRect() << 1;
        QTest::newRow("yes") << QByteArray("Auto=YES\r\n") << true << QRect() << 1;
        QTest::newRow("1") << QByteArray("Auto=1\r\n") << true << QRect() << 1;
        QTest::newRow("stored, FitHV")
            << QByteArray("Auto=\r\nx-pos=40\r\ny-pos=60\r\nwidth=500\r\nheight=700\r\nview=FitHV\r\n")
            << false << QRect(40, 60, 500, 700) << 2;
        QTest::newRow("stored, FitH")
            << QByteArray("Auto=off\r\nx-pos=40\r\ny-pos=60\r\nwidth=500\r\nheight=700\r\nview=FitH\r\n")
            << false << QRect(40, 60, 500, 700) << 1;
        QTest::newRow("JA counts as off") << QByteArray("Auto=JA\r\n") << false << defaults << 1;
        QTest::newRow("empty Auto, keys missing")
            << QByteArray("Auto=\r\n") << false << defaults << 1;
        // The view name must match exactly; in lower case it falls back to mode 1.
        QTest::newRow("fithv in other case") << QByteArray("Auto=\r\nview=fithv\r\n") << false
                                             << defaults << 1;
        // A negative y is a valid position and is kept, while a width of 0 and texts that are no
        // numbers give way to the defaults 5, 580 and 842.
        QTest::newRow("damaged numbers")
            << QByteArray("Auto=\r\nx-pos=abc\r\ny-pos=-20\r\nwidth=0\r\nheight=x\r\n") << false
            << QRect(5, -20, 580, 842) << 1;
    }

    void placement()
    {
        QFETCH(QByteArray, section);
        QFETCH(bool, automatic);
        QFETCH(QRect, geometry);
        QFETCH(int, fit);
        TestSupport::TempProgramFolder folder;
        setProgramFolder(folder.path());
        // Without the file placement is automatic, whereas a present but empty Auto key turns it
        // off. The marker keeps these two cases apart.
        if (section != "-")
            QVERIFY(folder.write(QStringLiteral("vesk.ini"), "[PDF-Viewer]\r\n" + section));

        const QByteArray pdf = onePagePdf();
        PPdfViewer viewer;
        showPdfInViewer(&viewer, pdf.constData(), uint(pdf.size()));

        QCOMPARE(viewer.pdfView()->pdfData(), pdf);
        QCOMPARE(viewer.pdfView()->fitMode(), fit);
        if (automatic) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // The height is limited to the usable screen: with 768 pixels available, 842 becomes
            // 768.
            QCOMPARE(viewer.size(), QSize(580, qMin(842, screen.height())));
            // One pixel of tolerance, because halving whole numbers can round the centre either
            // way.
            QVERIFY(qAbs(viewer.geometry().center().x() - screen.center().x()) <= 1);
            QVERIFY(qAbs(viewer.geometry().center().y() - screen.center().y()) <= 1);
        } else {
            QCOMPARE(viewer.pos(), geometry.topLeft());
            QCOMPARE(viewer.size(), geometry.size());
        }
        // Loads the document directly, without waiting for events, to show that the bytes handed
        // on can be read as a PDF.
        viewer.pdfView()->loadData();
        QCOMPARE(viewer.pdfView()->pageCount(), 1);
    }
};

VESK_TEST(ShowPdfInViewerTest)
#include "tst_showpdfinviewer.moc"
