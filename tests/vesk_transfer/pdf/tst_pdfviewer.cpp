// The viewer window on the invoice writer's documents: title, pages, search and its messages.
#include "message.h"
#include "pdffixtures.h"
#include "pdfview.h"
#include "pdfviewer.h"
#include "testregistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace P5;

// Message boxes are caught by a hook and only their texts kept, so a test can tell whether the
// user would have been told something. init() and cleanup() are run by QtTest around each test
// function.
class TestPdfViewer : public QObject
{
    Q_OBJECT

    QStringList m_messages;
    QList<int> m_closeTimes;

private slots:
    void init()
    {
        m_messages.clear();
        // Closing the box at once keeps a test from waiting for a user. The list is emptied
        // before, so the counts begin at zero in each test.
        Message::setShowHook([this](Message *box) {
            m_messages << box->text();
            box->close();
        });
    }

    // The hook captures this test object but is set on the Message class, so it has to be taken
    // out before the object goes away.
    void cleanup() { Message::setShowHook(Message::ShowHook()); }

    // Sixty items are asked for so that the invoice needs at least two pages; otherwise the search
    // below could not hit a later page.
    void showsAStoredInvoiceUnderItsNumber()
    {
        int pages = 0;
        QByteArray pdf = PdfFixtures::invoicePdf(60, &pages);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(pages >= 2);

        auto *viewer = new PdfViewer;
        // close() at the end of the test also deletes the viewer, so the pointer must not be used
        // after that.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        {
            // As the transfer window does it: a temporary array that goes away after loading.
            QByteArray temporary = pdf;
            QVERIFY(viewer->load(&temporary, QString()));
        }
        viewer->pdfView()->setSizeFitH();
        viewer->resize(940, 1000);
        viewer->setTitle(QStringLiteral("Rechnung Nr. 4711  - PDF Viewer"));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->pdfView()->repaint();
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Rechnung Nr. 4711  - PDF Viewer"));
        QCOMPARE(viewer->pdfView()->pageCount(), pages);
        QCOMPARE(viewer->pageCountLabel()->text(), QStringLiteral("1 / %1").arg(pages));

        // A hit on a later page scrolls it into the middle of the view; the words of one line
        // do not run into those of the next ("Leistung 6" above "02.11.2026").
        viewer->searchField()->setText(QStringLiteral("leistung 60"));
        QTest::keyClick(viewer->searchField(), Qt::Key_Return);
        QVERIFY(m_messages.isEmpty());
        const SearchMark mark = viewer->pdfView()->textIndex().marks().first();
        QVERIFY(mark.page >= 2);
        viewer->pdfView()->repaint();
        // The search has to scroll by itself: the test only repaints and then expects the page of
        // the hit to be the current one.
        QCOMPARE(viewer->pdfView()->currentPage(), mark.page);

        // A miss: the information box, which closes itself after five seconds.
        viewer->searchField()->setText(QStringLiteral("Zahnarzt"));
        // F3 goes to the window and not to the search field, and only as a release, so the search
        // has to start from there.
        QTest::keyRelease(viewer, Qt::Key_F3);
        QTRY_COMPARE(m_messages, QStringList{QStringLiteral("<info>Der Text konnte nicht gefunden werden.")});
        QVERIFY(viewer->pdfView()->textIndex().marks().isEmpty());
        viewer->close();
    }

    void searchListsAndFindAll()
    {
        PdfViewer viewer;
        viewer.resize(600, 700);
        viewer.show();
        QByteArray pdf = PdfFixtures::kitPdf(5);
        QVERIFY(viewer.load(&pdf));
        PdfView *view = viewer.pdfView();

        // Not found as a whole, then each term after the previous one.
        viewer.searchField()->setText(QStringLiteral("Inhalt2;Inhalt4"));
        // The text with its semicolon is not in the document, so it is split into two terms, which
        // leave one mark each, on the pages 2 and 4.
        viewer.gotoNextText();
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(view->textIndex().marks().keys(), (QList<int>{2, 4}));
        const int v = view->verticalScrollBar()->value();
        // The two hits are pages apart and may not fit into one view, so the check only asks for a
        // position somewhere around the marked range.
        QVERIFY(v > view->pageSlots().value(2).top - 700 && v < view->pageSlots().value(4).top + 842);

        // Splitting leaves no term at all, which is no failed search, so no box may appear. The
        // wait gives a message that comes late the time to arrive before the list is checked.
        viewer.searchField()->setText(QStringLiteral(";;"));
        viewer.gotoNextText();
        QTest::qWait(50);
        QVERIFY(m_messages.isEmpty());

        viewer.searchField()->setText(QStringLiteral("rechnung"));
        viewer.findAll();
        // The word is on each of the five pages, which makes five marks.
        QCOMPARE(view->textIndex().marks().size(), 5);
        view->clearSelection();
        QVERIFY(view->textIndex().marks().isEmpty());

        viewer.searchField()->setText(QStringLiteral("Zahnarzt"));
        viewer.findAll();
        // Every miss brings its own box: the first comes from marking all, the second from the
        // search backwards.
        QTRY_COMPARE(m_messages.size(), 1);
        viewer.gotoPrevText();
        QTRY_COMPARE(m_messages.size(), 2);

        // Only the selected part of the field is searched.
        viewer.searchField()->setText(QStringLiteral("xxx Inhalt3"));
        // Position 4 and length 7 select exactly "Inhalt3", without the "xxx " before it.
        viewer.searchField()->setSelection(4, 7);
        viewer.gotoNextText();
        QCOMPARE(view->textIndex().marks().first().page, 3);
    }

    // The view is loaded directly, so the window title can only follow through the view's own
    // title. Without a file just " PDF Viewer" remains. Once setTitle() was called, a further load
    // no longer changes the title.
    void titleFollowsTheViewUnlessSet()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(PdfFixtures::kitPdf(2));
        // Closing writes the buffered data to disk, which the load below depends on.
        f.close();
        PdfViewer viewer;
        QCOMPARE(viewer.windowTitle(), QStringLiteral(" PDF Viewer"));
        QVERIFY(viewer.pdfView()->load(file));
        QCOMPARE(viewer.windowTitle(), file + QStringLiteral("  - PDF Viewer"));
        viewer.setTitle(QStringLiteral("Eigen"));
        QVERIFY(viewer.pdfView()->load(file));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Eigen"));
    }

    // setColor() takes no value and switches over at each call. The tool tip names what the next
    // click will do and not the present state: in grey it offers colour.
    void colourToggle()
    {
        PdfViewer viewer;
        QVERIFY(viewer.pdfView()->isColor());
        viewer.setColor();
        QVERIFY(!viewer.pdfView()->isColor());
        QCOMPARE(viewer.colorButton()->toolTip(), QStringLiteral("In Farbe anzeigen"));
        viewer.setColor();
        QVERIFY(viewer.pdfView()->isColor());
        QCOMPARE(viewer.colorButton()->toolTip(), QStringLiteral("In Grauskala anzeigen"));
    }
};

VESK_TEST(TestPdfViewer)
#include "tst_pdfviewer.moc"
