// PPdfViewer: the controls drive the inner view.
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "testpdf.h"
#include "testregistry.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

// Drives a PPdfViewer through its own child widgets and reads the result back from the inner
// PPdfView. The first two tests load a three-page PDF in two steps, setPdfData() and then
// loadData(), before the window is shown, and then click buttons looked up by name. The last test
// loads nothing, because it only checks which widgets stay visible.
class PdfViewerTest : public QObject
{
    Q_OBJECT

private slots:
    void buttonsDriveTheView()
    {
        PPdfViewer viewer(nullptr, "viewer");
        QVERIFY(viewer.isWindow());
        QCOMPARE(viewer.pdfView(), viewer.view);
        // setPdfData() takes a bare pointer and a length, so the bytes are held in a named local.
        // A temporary would be gone before loadData() runs.
        const QByteArray pdf = TestPdf::threePages();
        viewer.pdfView()->setPdfData(pdf.constData(), uint(pdf.size()), PPdfView::FitWidth);
        viewer.pdfView()->loadData();
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        auto *pageLabel = viewer.findChild<QLabel *>(QStringLiteral("pageLabel"));
        QCOMPARE(pageLabel->text(), QStringLiteral(" Seite: 1 / 3"));

        QTest::mouseClick(viewer.button(QStringLiteral("next")), Qt::LeftButton);
        QCOMPARE(viewer.pdfView()->currentPage(), 2);
        QCOMPARE(pageLabel->text(), QStringLiteral(" Seite: 2 / 3"));
        QTest::mouseClick(viewer.button(QStringLiteral("prev")), Qt::LeftButton);
        QCOMPARE(viewer.pdfView()->currentPage(), 1);

        auto *zoom = viewer.findChild<QComboBox *>(QStringLiteral("zoom"));
        const int height = viewer.pdfView()->contentsHeight();
        zoom->setCurrentIndex(zoom->findData(200));
        // setCurrentIndex() from code does not emit activated(), which QComboBox keeps for a
        // choice made by the user, so the test emits it by hand.
        emit zoom->activated(zoom->currentIndex());
        QVERIFY(viewer.pdfView()->contentsHeight() > height);
        // The item data is a percentage and zoom() a factor: 200 becomes 2.0.
        QCOMPARE(viewer.pdfView()->zoom(), 2.0);
        QTest::mouseClick(viewer.button(QStringLiteral("fitSize")), Qt::LeftButton);
        QCOMPARE(viewer.pdfView()->fitMode(), int(PPdfView::FitWidthHeight));
        QTest::mouseClick(viewer.button(QStringLiteral("fitWidth")), Qt::LeftButton);
        QCOMPARE(viewer.pdfView()->fitMode(), int(PPdfView::FitWidth));
    }

    void colourToggleReloadsOnTheSamePage()
    {
        PPdfViewer viewer;
        const QByteArray pdf = TestPdf::threePages();
        viewer.pdfView()->setPdfData(pdf.constData(), uint(pdf.size()), PPdfView::FitWidth);
        viewer.pdfView()->loadData();
        viewer.show();
        // Page 3 rather than the first, so that a fall back to page 1 after the toggle would be
        // noticed below.
        viewer.pdfView()->gotoPage(3);
        // The data shown is the same: the document stays open, not opened again (an opening
        // cancelled then would leave the viewer empty).
        QAtomicInt openings = 0;
        const PPdfView::RenderHook previous = PPdfView::setRenderHook([&openings](int page) {
            if (page == kOpeningPage)
                openings.fetchAndAddOrdered(1);
        });
        // The hook is set by a static call and holds a reference to the local counter. The guard
        // puts the previous hook back on every way out, including the early return of a failed
        // QCOMPARE.
        auto restore = qScopeGuard([&previous] { PPdfView::setRenderHook(previous); });
        QToolButton *colour = viewer.button(QStringLiteral("colour"));
        // The tool tip names what the next click will do, not the present state: it offers grey
        // while the view is in colour.
        QCOMPARE(colour->toolTip(), QStringLiteral("In Grauskala anzeigen"));
        QTest::mouseClick(colour, Qt::LeftButton);
        QCOMPARE(openings.loadAcquire(), 0);
        QCOMPARE(colour->toolTip(), QStringLiteral("In Farbe anzeigen"));
        QVERIFY(!viewer.pdfView()->isColor());
        QVERIFY(viewer.pdfView()->hasDocument());
        QCOMPARE(viewer.pdfView()->currentPage(), 3);
        viewer.setColor();
        QVERIFY(viewer.pdfView()->isColor());
        QCOMPARE(colour->toolTip(), QStringLiteral("In Grauskala anzeigen"));
    }

    void hideControlsLeavesPages()
    {
        PPdfViewer viewer;
        viewer.show();
        viewer.hideControls();
        // isVisible() is also false for children of a window that is not shown. Without the show()
        // above, these checks would pass even if hideControls() did nothing.
        QVERIFY(!viewer.button(QStringLiteral("print"))->isVisible());
        QVERIFY(!viewer.findChild<QComboBox *>(QStringLiteral("zoom"))->isVisible());
        QVERIFY(!viewer.findChild<QLabel *>(QStringLiteral("pageLabel"))->isVisible());
        QVERIFY(viewer.pdfView()->isVisible());
    }
};

VESK_TEST(PdfViewerTest)
#include "tst_ppdfviewer.moc"
