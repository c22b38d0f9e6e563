// The page view: opening, layout, fitting, navigation, painting, links and outline.
#include "pdffixtures.h"
#include "pdfview.h"
#include "pdfviewer.h"
#include "testregistry.h"
#include "treewidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

using namespace P5;

namespace {

// The events go out through sendEvent(), which returns after the widget has handled them, so a
// caller can check the effect at once. The release names the left button as its cause but no
// button as still held, as Qt reports it for a real click.
void click(QWidget *w, const QPoint &pos)
{
    QTest::mouseMove(w, pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The view with its drop handler in reach.
class DropView : public PdfView
{
public:
    using PdfView::dropEvent;
};

} // namespace

// The temporary folder is shared by the test slots and removed together with the test object. File
// names therefore have to differ between tests that must not overwrite each other's documents.
class TestPdfView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The data reaches the disk when the QFile is destroyed at the end of the function, so the
    // file is complete before a caller opens the returned full path.
    QString write(const QString &name, const QByteArray &data)
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    }

private slots:
    // A failed load does not keep the document shown before: after the 12 pages, the missing file
    // and the file that is no PDF both leave a page count of 0.
    void loadsFilesAndBytesAndRefusesTheRest()
    {
        PdfView view;
        QSignalSpy titles(&view, &PdfView::titleChanged);
        const QString file = write(QStringLiteral("zwoelf.pdf"), PdfFixtures::kitPdf(12));
        QVERIFY(view.load(file));
        QCOMPARE(view.pageCount(), 12);
        QCOMPARE(titles.last().at(0).toString(), file + QStringLiteral("  - PDF Viewer"));

        QVERIFY(!view.load(m_dir.filePath(QStringLiteral("fehlt.pdf"))));
        QCOMPARE(view.pageCount(), 0);
        const QString text = write(QStringLiteral("kein.pdf"), "Das ist kein PDF.");
        QVERIFY(!view.load(text));
        QCOMPARE(view.pageCount(), 0);

        // The bytes go away right after loading: the view keeps its own copy.
        auto *bytes = new QByteArray(PdfFixtures::kitPdf(3));
        QVERIFY(view.loadFromBytes(bytes));
        bytes->fill('x');
        delete bytes;
        view.resize(400, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.repaint();
        QCOMPARE(view.visiblePages().first(), 1);
        // Page 3 lies outside the 600 high view, so finding its text shows that pages not painted
        // yet can still be read after the caller's buffer is gone.
        QVERIFY(view.findText(QStringLiteral("Inhalt3"), true));
        QCOMPARE(view.textIndex().marks().first().page, 3);
    }

    // setZoom() only stores the factor, and init() applies it to the layout. The resolution is 72
    // times the zoom, so 1.5 gives 108.
    void layoutAndZoomAreAppliedOnce()
    {
        PdfView view;
        view.resize(500, 700);
        { QByteArray pdf = PdfFixtures::kitPdf(3, {2}); QVERIFY(view.loadFromBytes(&pdf)); }
        // A4 at 72 dpi: 595 x 842, the landscape page 842 x 595.
        QCOMPARE(view.pageSlots().value(1).width, 595);
        QCOMPARE(view.pageSlots().value(2).height, 595);
        // The widest page sets the width of the column, here the landscape page 2, plus a margin
        // of 18 on either side.
        QCOMPARE(view.contentWidth(), 842 + 36);
        // A gap of 20 lies above the first page, between pages and below the last one, which adds
        // up to 2359.
        QCOMPARE(view.contentHeight(), 20 + 842 + 20 + 595 + 20 + 842 + 20);
        view.setZoom(1.5f);
        view.init();
        QCOMPARE(view.resolution(), 108);
        // Applying the factor to the current resolution would give 162 here.
        view.init(); // a second layout keeps the zoom as it is
        QCOMPARE(view.resolution(), 108);
        view.setZoom(0.1f);
        view.init();
        // A zoom of 0.1 would mean about 7 dots per inch, so the lower limit of 54 takes over.
        QCOMPARE(view.resolution(), 54);
    }

    void fitsWidthAndWholePageAndRefitsOnResize()
    {
        PdfView view;
        view.resize(800, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.load(write(QStringLiteral("fit.pdf"), PdfFixtures::kitPdf(4))));
        view.repaint();
        view.setSizeFitH();
        QVERIFY(view.isFitWidth());
        // Both side margins (36) and a further 16 are taken off the view width, which leaves 748.
        const int available = 800 - 36 - 16;
        const int width = view.pageSlots().value(1).width;
        // The resolution is a whole number, so the page seldom fills the space exactly. 748 would
        // need 90.5 dots per inch; 90 gives a width of about 744. One step is worth about 8.3
        // pixels, hence the tolerance of 10.
        QVERIFY2(width <= available && width > available - 10, qPrintable(QString::number(width)));

        view.setSizeFitHV();
        QVERIFY(!view.isFitWidth());
        QVERIFY(view.pageSlots().value(1).height <= 700 - 40);
        // One dot per inch changes the height of an A4 page by about 11.7 pixels, hence 15 here.
        // For 660 the result is 56 dots per inch and a height of about 655.
        QVERIFY(view.pageSlots().value(1).height > 700 - 40 - 15); // whole dots per inch

        // The mode survives a resize: the whole page still fits the new height.
        view.resize(800, 900);
        // QTRY_VERIFY keeps the event loop running until the new layout is there, so the test does
        // not rely on the refit being finished when resize() returns.
        QTRY_VERIFY(view.pageSlots().value(1).height > 900 - 40 - 15);
        QVERIFY(view.pageSlots().value(1).height <= 900 - 40);
        // However small the view, the pages keep at least 54 dots per inch.
        view.resize(800, 300);
        QTRY_COMPARE(view.resolution(), 54);
    }

    // Every jump is followed by repaint(), which paints at once, before the current page or the
    // label is read. That way the numbers belong to the new scroll position and not to the one
    // before.
    void navigatesAndReportsThePage()
    {
        PdfViewer viewer;
        viewer.resize(580, 842);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(viewer.load(write(QStringLiteral("nav.pdf"), PdfFixtures::kitPdf(12))));
        PdfView *view = viewer.pdfView();
        view->setSizeFitH();
        view->repaint();
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("1 / 12"));

        viewer.pageField()->setText(QStringLiteral("3"));
        QTest::keyClick(viewer.pageField(), Qt::Key_Return);
        view->repaint();
        // The jump stops 20 above the page, so the gap over it stays in sight.
        QCOMPARE(view->verticalScrollBar()->value(), view->pageSlots().value(3).top - 20);
        QCOMPARE(viewer.pageCountLabel()->text(), QStringLiteral("3 / 12"));

        view->gotoNextPage();
        view->repaint();
        QCOMPARE(view->currentPage(), 4);
        view->gotoPrevPage();
        view->repaint();
        QCOMPARE(view->currentPage(), 3);

        // Letters ask for page 0, which does not exist: nothing moves.
        const int before = view->verticalScrollBar()->value();
        viewer.pageField()->setText(QStringLiteral("abc"));
        QTest::keyClick(viewer.pageField(), Qt::Key_Return);
        QCOMPARE(view->verticalScrollBar()->value(), before);

        // Only a key release is sent, so End and Home have to act on the release and not on the
        // press.
        QTest::keyRelease(view, Qt::Key_End);
        view->repaint();
        QCOMPARE(view->currentPage(), 12);
        view->gotoNextPage(); // on the last page
        view->repaint();
        QCOMPARE(view->currentPage(), 12);
        QTest::keyRelease(view, Qt::Key_Home);
        view->repaint();
        QCOMPARE(view->currentPage(), 1);
        // On page 1 there is no page before, and the view stays at the very top.
        view->gotoPrevPage();
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // The view is 500 high and starts at 882, where page 2 begins. Page 2 reaches down to 1724, so
    // page 3 is out of sight as well.
    void paintsOnlyThePagesInSight()
    {
        PdfView view;
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        { QByteArray pdf = PdfFixtures::kitPdf(3); QVERIFY(view.loadFromBytes(&pdf)); }
        // Page 1 with the gap below it ends exactly at the viewport top: not painted.
        view.verticalScrollBar()->setValue(20 + 842 + 20);
        view.repaint();
        QCOMPARE(view.visiblePages(), QList<int>{2});
        // A page narrower than the view is centred.
        QCOMPARE(view.pageLeft(2), (700 - 595 - 16) / 2);
    }

    // PDF coordinates count upwards from the bottom of the page and widget coordinates downwards,
    // so a point at height 350 on a page 400 high lies 50 below the page's top edge.
    void followsLinksButNotWebLinks()
    {
        PdfView view;
        view.resize(400, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        { QByteArray pdf = PdfFixtures::handPdf(); QVERIFY(view.loadFromBytes(&pdf)); }
        view.repaint();
        const QList<PdfView::LinkArea> areas = view.linkAreas().values(1);
        // Two areas are recorded for page 1, yet linkAt() gives 0 for the point on the web link.
        // Zero stands for no target page, and neither the cursor nor the scroll position reacts to
        // it.
        QCOMPARE(areas.size(), 2);
        const int left = view.pageLeft(1);
        const int top = 20;
        // The internal link: [20 340 120 365] on a page 400 high, at 72 dpi.
        const QPoint onLink(left + 50, top + 400 - 350);
        const QPoint onWeb(left + 50, top + 400 - 310);
        QCOMPARE(view.linkAt(onLink.x(), onLink.y()), 3);
        QCOMPARE(view.linkAt(onWeb.x(), onWeb.y()), 0);

        QTest::mouseMove(&view, onWeb);
        QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);
        click(&view, onWeb);
        QCOMPARE(view.verticalScrollBar()->value(), 0);

        QTest::mouseMove(&view, onLink);
        QCOMPARE(view.cursor().shape(), Qt::PointingHandCursor);
        click(&view, onLink);
        // Page 3 at the top, as far as the column reaches.
        QCOMPARE(view.verticalScrollBar()->value(),
                 qMin(view.pageSlots().value(3).top - 20, view.verticalScrollBar()->maximum()));
        // The comparison before accepts the end of the scroll range too. This one makes sure that
        // the click really moved the view past the start of page 2.
        QVERIFY(view.verticalScrollBar()->value() > view.pageSlots().value(2).top);

        // After scrolling sideways the hit test follows the page.
        view.resize(200, 500);
        view.setZoom(1.0f);
        view.init();
        view.horizontalScrollBar()->setValue(30);
        view.verticalScrollBar()->setValue(0);
        view.repaint();
        // linkAt() takes positions in the viewport. The page starts at its margin of 18 less the
        // 30 scrolled, at -12, so the point 50 into the page is at x = 38.
        QCOMPARE(view.linkAt(18 - 30 + 50, top + 400 - 350), 3);
    }

    // Column 0 holds the title of an entry and column 1 its page number, which stays empty for an
    // entry that leads to no page. The tree stays in use across documents: loading one without an
    // outline empties and hides it, so the pointer is still good for the last checks.
    void outlineFillsTheBookmarksTree()
    {
        PdfViewer viewer;
        viewer.resize(600, 600);
        viewer.show();
        { QByteArray pdf = PdfFixtures::handPdf(); QVERIFY(viewer.load(&pdf)); }
        QVERIFY(viewer.hasBookmarks());
        TreeWidget *tree = viewer.createBookmarkTree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Einleitung"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("1"));
        QTreeWidgetItem *appendix = tree->topLevelItem(1);
        QCOMPARE(appendix->text(1), QStringLiteral("3"));
        QCOMPARE(appendix->child(0)->text(0), QStringLiteral("Web"));
        QCOMPARE(appendix->child(0)->text(1), QString());
        viewer.browse(appendix);
        QScrollBar *bar = viewer.pdfView()->verticalScrollBar();
        QCOMPARE(bar->value(), qMin(viewer.pdfView()->pageSlots().value(3).top - 20, bar->maximum()));
        QVERIFY(bar->value() > 0);
        QVERIFY(tree->isVisible());
        { QByteArray pdf = PdfFixtures::kitPdf(2); QVERIFY(viewer.load(&pdf)); }
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(!tree->isVisible());
    }

    // The handler is called directly, without a real drag. The second drop uses a new event, so
    // nothing the first one may have accepted carries over. The events do not own the mime data,
    // which therefore has to outlive both.
    void droppedFileIsOpenedWithItsWholePath()
    {
        DropView view;
        view.resize(400, 500);
        view.show();
        const QString file = write(QStringLiteral("gezogen.pdf"), PdfFixtures::kitPdf(2));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        view.dropEvent(&drop);
        QCOMPARE(view.pageCount(), 0); // drops are off by default
        view.setDropEnabled(true);
        QDropEvent drop2(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        view.dropEvent(&drop2);
        QCOMPARE(view.pageCount(), 2);
        QCOMPARE(view.fileName(), file);
    }
};

VESK_TEST(TestPdfView)
#include "tst_pdfview.moc"
