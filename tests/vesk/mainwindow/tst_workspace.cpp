// Arranging, centring, enlarging and closing workspace windows, the list zoom and the start
// buttons of the workspace.
#include "mainsettings.h"
#include "mainwindowfixture.h"
#include "menubuilder.h"
#include "messagesink.h"
#include "messagewindow.h"
#include "pdatalist.h"
#include "pdatatree.h"
#include "pworkspace.h"
#include "testregistry.h"
#include "workspacemanager.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

// A workspace window that refuses to close while `refuse` is set; onRefuse raises the veto, as a
// form does when the user answers "Abbrechen" to its unsaved-changes question.
class RefusingWindow : public QWidget
{
public:
    bool refuse = true;
    // Left empty, the refusal is silent: the window ignores the close but no veto is raised, a
    // case that closeAllKeepsRefusingWindows relies on.
    std::function<void()> onRefuse;

protected:
    // onRefuse runs before the event is ignored, so a veto is already up when the close attempt
    // returns to the code that asked for it. Once `refuse` is cleared the callback is skipped, and
    // a veto the test has taken back stays down.
    void closeEvent(QCloseEvent *event) override
    {
        if (!refuse) {
            event->accept();
            return;
        }
        if (onRefuse)
            onRefuse();
        event->ignore();
    }
};

// addSubWindow() makes sub-windows that are deleted on close, but through a posted event that
// waits for the event loop. A test that closes windows and checks its QPointers straight away has
// to deliver those events itself, or the pointers would still be set.
void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Runs the manager on a bare QMdiArea of exactly 1000 x 600, newly built for each test, so the
// rectangles in the tests are plain pixel arithmetic on that size. A test first makes its windows
// with add(), then picks the current one, because add() shows them in turn and activation can move
// with that.
class WorkspaceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<WorkspaceManager> m_manager;

    // The name goes to the inner widget, not to the sub-window around it. Without a widget a plain
    // one is made, which accepts being closed. The area owns the returned sub-window, so tests
    // that expect it to vanish hold it in a QPointer.
    QMdiSubWindow *add(const QString &name, const QRect &geometry, QWidget *widget = nullptr)
    {
        if (!widget)
            widget = new QWidget;
        widget->setObjectName(name);
        QMdiSubWindow *sub = m_area->addSubWindow(widget);
        sub->setGeometry(geometry);
        sub->show();
        return sub;
    }

    // The result follows the order of the list passed in, not the area's own window order, so
    // expected rectangles are matched to particular windows.
    static QList<QRect> geometries(const QList<QMdiSubWindow *> &subs)
    {
        QList<QRect> list;
        for (QMdiSubWindow *s : subs)
            list << s->geometry();
        return list;
    }

private slots:
    void init()
    {
        m_area.reset(new QMdiArea);
        // A frame or scroll bars would take pixels from the viewport and shift the expected
        // rectangles; the size check below stops the test if that happens.
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->resize(1000, 600);
        m_area->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
        QCOMPARE(m_area->viewport()->size(), QSize(1000, 600));
        m_manager.reset(new WorkspaceManager(m_area.get()));
        // This is a static call, not tied to the manager just made, so a choice left by an earlier
        // test cannot decide where the next window is enlarged first.
        WorkspaceManager::resetExtendChoice();
    }

    void cleanup()
    {
        // The manager was built on a raw pointer to the area, so it goes first and never outlives
        // it.
        m_manager.reset();
        m_area.reset();
    }

    void stripsShareTheWorkspace_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QList<QRect>>("expected");
        // 1000 / 3 gives 333, and the last strip takes the remaining pixel: 1000 - 2 * 333 = 334.
        // The three strips thus cover the full width without a gap. In the other row 600 / 3 = 200
        // leaves no remainder.
        QTest::newRow("side by side") << false
                                      << QList<QRect>{{0, 0, 333, 600}, {333, 0, 333, 600}, {666, 0, 334, 600}};
        QTest::newRow("one below the other")
            << true << QList<QRect>{{0, 0, 1000, 200}, {0, 200, 1000, 200}, {0, 400, 1000, 200}};
    }

    void stripsShareTheWorkspace()
    {
        QFETCH(bool, horizontal);
        QFETCH(QList<QRect>, expected);
        QMdiSubWindow *a = add(QStringLiteral("a"), {10, 10, 200, 150});
        QMdiSubWindow *b = add(QStringLiteral("b"), {50, 50, 200, 150});
        QMdiSubWindow *c = add(QStringLiteral("c"), {90, 90, 200, 150});
        // A maximised window has to return to normal state to take its strip, which is why both
        // its rectangle and its state are checked afterwards.
        b->showMaximized();
        m_area->setActiveSubWindow(a);
        m_manager->arrangeAll(horizontal);
        QCOMPARE(geometries({a, b, c}), expected);
        QVERIFY(!b->isMaximized());
        QCOMPARE(m_area->currentSubWindow(), a);
        // Holds for the row with `horizontal` true as well: the flag does not keep the direction
        // of the last arrangement once arrangeAll() has returned.
        QVERIFY(!m_manager->arrangingHorizontally());
    }

    void minimisedWindowsAndArrangements()
    {
        QMdiSubWindow *a = add(QStringLiteral("a"), {10, 10, 200, 150});
        QMdiSubWindow *b = add(QStringLiteral("b"), {50, 50, 200, 150});
        QMdiSubWindow *c = add(QStringLiteral("c"), {90, 90, 200, 150});
        c->showMinimized();
        m_area->setActiveSubWindow(a);

        // The minimised window gets no share, so two windows divide the width: 1000 / 2 = 500
        // each. arrangeAll() below restores it and divides by three again.
        m_manager->arrangeVisible(false);
        QCOMPARE(geometries({a, b}), (QList<QRect>{{0, 0, 500, 600}, {500, 0, 500, 600}}));
        QVERIFY(c->isMinimized());

        m_manager->arrangeAll(false);
        QVERIFY(!c->isMinimized());
        QCOMPARE(geometries({a, b, c}),
                 (QList<QRect>{{0, 0, 333, 600}, {333, 0, 333, 600}, {666, 0, 334, 600}}));
    }

    void hiddenWindowIsClosedByArrangement()
    {
        QMdiSubWindow *a = add(QStringLiteral("a"), {10, 10, 200, 150});
        QPointer<QMdiSubWindow> hidden = add(QStringLiteral("b"), {50, 50, 200, 150});
        QMdiSubWindow *c = add(QStringLiteral("c"), {90, 90, 200, 150});
        // Hidden is treated differently from minimised: arrangeAll() closes such a window instead
        // of bringing it back, and the other two share the width as 500 and 500.
        hidden->hide();
        m_area->setActiveSubWindow(a);
        m_manager->arrangeAll(false);
        deleteLaterNow();
        QVERIFY(hidden.isNull());
        QCOMPARE(geometries({a, c}), (QList<QRect>{{0, 0, 500, 600}, {500, 0, 500, 600}}));
    }

    void noCurrentWindowPlacesNothing()
    {
        QMdiSubWindow *a = add(QStringLiteral("a"), {10, 10, 200, 150});
        m_area->setActiveSubWindow(nullptr);
        // Clearing the active window need not clear the current one in QMdiArea. If one is kept,
        // the precondition of this test is not met, so it is skipped rather than failed.
        if (m_area->currentSubWindow())
            QSKIP("the area keeps a current window");
        m_manager->arrangeVisible(false);
        m_manager->centerCurrent();
        QCOMPARE(a->geometry(), QRect(10, 10, 200, 150));
    }

    void centreAndExtend_data()
    {
        QTest::addColumn<QRect>("start");
        QTest::addColumn<QRect>("centred");
        QTest::addColumn<QRect>("extended");
        // Centring keeps the size and ignores the old position: (1000 - 400) / 2 = 300 and (600 -
        // 200) / 2 = 200. Extending then changes only top and height, to 0 and 600.
        QTest::newRow("small") << QRect(7, 9, 400, 200) << QRect(300, 200, 400, 200) << QRect(300, 0, 400, 600);
        // A window that does not fit is shrunk to leave 10 pixels on each side: 1000 - 20 = 980
        // and 600 - 20 = 580. Extending afterwards gives up the margin above and below but keeps
        // the one at the left and right.
        QTest::newRow("larger than the workspace")
            << QRect(0, 0, 1200, 800) << QRect(10, 10, 980, 580) << QRect(10, 0, 980, 600);
    }

    void centreAndExtend()
    {
        QFETCH(QRect, start);
        QFETCH(QRect, centred);
        QFETCH(QRect, extended);
        QMdiSubWindow *a = add(QStringLiteral("a"), start);
        m_area->setActiveSubWindow(a);
        m_manager->centerCurrent();
        QCOMPARE(a->geometry(), centred);
        // Starts from the centred geometry, so the expected left edge and width come from the step
        // before, not from `start`.
        m_manager->extendCurrentVertically();
        QCOMPARE(a->geometry(), extended);
    }

    // Free space: a 600 x 200 strip top right and a 600 x 400 block bottom left.
    void extendInPlaceAlternates()
    {
        add(QStringLiteral("b"), {0, 0, 400, 200});
        add(QStringLiteral("c"), {600, 200, 400, 400});
        QMdiSubWindow *a = add(QStringLiteral("a"), {450, 250, 100, 100});
        m_area->setActiveSubWindow(a);
        // The block covers 600 * 400 = 240,000 pixels and the strip 600 * 200 = 120,000. The gap
        // between b and c, 200 wide and 600 high, covers 120,000 too; the strip is the one
        // expected as second choice.
        const QRect largest(0, 200, 600, 400);
        const QRect second(400, 0, 600, 200);

        m_manager->extendCurrentInPlace(false);
        QCOMPARE(a->geometry(), largest);
        m_manager->extendCurrentInPlace(false);
        QCOMPARE(a->geometry(), second);
        m_manager->extendCurrentInPlace(false);
        QCOMPARE(a->geometry(), largest);
        m_manager->extendCurrentInPlace(false);
        QCOMPARE(a->geometry(), second);
        // A change of the window list forgets the last choice.
        m_manager->extendCurrentInPlace(true);
        QCOMPARE(a->geometry(), largest);
    }

    // The second window refuses with a veto: the first is gone, it and the third stay; the next
    // close-all starts afresh.
    void closeAllStopsAtVeto()
    {
        // Shared by reference between the refusing window, which sets it, and the predicate given
        // to closeAll(), which reads it. That is how closeAll() can tell a veto from a plain
        // refusal.
        bool veto = false;
        QPointer<QMdiSubWindow> first = add(QStringLiteral("childA"), {0, 0, 200, 150});
        auto *refusing = new RefusingWindow;
        refusing->onRefuse = [&] { veto = true; };
        QPointer<QMdiSubWindow> second = add(QStringLiteral("childB"), {20, 20, 200, 150}, refusing);
        QPointer<QMdiSubWindow> third = add(QStringLiteral("childC"), {40, 40, 200, 150});

        QVERIFY(!m_manager->closeAll([&] { return veto; }));
        deleteLaterNow();
        QVERIFY(first.isNull());
        QVERIFY(second && second->isVisible());
        QVERIFY(third && third->isVisible());
        // The vetoing window and the one after it remain. The third would have accepted the close,
        // so its survival shows that the loop ended at the veto.
        QCOMPARE(m_area->subWindowList().size(), 2);

        // Both have to be cleared: the flag belongs to this test, not to the manager, and a window
        // still refusing would raise it again.
        veto = false;
        refusing->refuse = false;
        QVERIFY(m_manager->closeAll([&] { return veto; }));
        deleteLaterNow();
        QVERIFY(m_area->subWindowList().isEmpty());
    }

    // A window that refuses without a veto is left as it is, never deleted; unnamed windows are
    // closed at the end, and a veto there stops as well.
    void closeAllKeepsRefusingWindows()
    {
        bool veto = false;
        auto *silent = new RefusingWindow;
        QPointer<QMdiSubWindow> refused = add(QStringLiteral("childSilent"), {0, 0, 200, 150}, silent);
        // Tracks the inner widget apart from its sub-window, since the frame could survive while
        // its content was deleted or hidden.
        QPointer<QWidget> content = silent;
        QPointer<QMdiSubWindow> plain = add(QStringLiteral("list"), {20, 20, 200, 150});
        // True although a window is still open: the result reports that no veto came, not that the
        // area is empty.
        QVERIFY(m_manager->closeAll([&] { return veto; }));
        deleteLaterNow();
        QVERIFY(refused && content && content->isVisible());
        QVERIFY(plain.isNull());

        auto *vetoing = new RefusingWindow;
        vetoing->onRefuse = [&] { veto = true; };
        add(QStringLiteral("form"), {0, 0, 200, 150}, vetoing);
        QPointer<QMdiSubWindow> after = add(QStringLiteral("later"), {20, 20, 200, 150});
        // Lets the first window close this time, so the only refusal left is the one that raises
        // the veto.
        silent->refuse = false;
        QVERIFY(!m_manager->closeAll([&] { return veto; }));
        deleteLaterNow();
        QVERIFY(after && after->isVisible());
    }

    void zoomListsWithinLimits()
    {
        QWidget host;
        auto *list = new PDataList(&host, false, "PDataList_patients");
        auto *tree = new PDataTree(&host, "PDataTree_plan");
        auto *hidden = new PDataList(&host, false, "PDataList_hidden");
        auto *other = new PDataList(&host, false, "someTable");
        for (QWidget *w : {static_cast<QWidget *>(list), static_cast<QWidget *>(tree),
                           static_cast<QWidget *>(hidden), static_cast<QWidget *>(other)}) {
            QFont f = w->font();
            f.setPointSize(12);
            w->setFont(f);
        }
        host.show();
        // Hidden after the host is shown, so it is the one list with a matching name that is not
        // visible; `other` is visible but has another kind of name. Both must stay at 12 points.
        hidden->hide();
        const int oldHeight = QFontMetrics(list->font()).height();

        const int size = WorkspaceManager::zoomLists(&host, 1);
        // Only a range is checked, because how many points it takes to make the text at least two
        // pixels higher depends on the font and the screen. 17 is the upper limit.
        QVERIFY(size > 12 && size <= 17);
        QCOMPARE(tree->font().pointSize(), size);
        QVERIFY(QFontMetrics(list->font()).height() >= oldHeight + 2);
        QCOMPARE(list->horizontalHeader()->height(), QFontMetrics(list->font()).height() + 6);
        QCOMPARE(hidden->font().pointSize(), 12);
        QCOMPARE(other->font().pointSize(), 12);

        // At the limit nothing changes and nothing is reported for storing.
        QFont top = list->font();
        top.setPointSize(17);
        list->setFont(top);
        // The tree need not be at the limit itself, yet it must not grow alone: a list at 17
        // points stops the zoom for both.
        const QFont treeBefore = tree->font();
        QCOMPARE(WorkspaceManager::zoomLists(&host, 1), 0);
        QCOMPARE(list->font().pointSize(), 17);
        QCOMPARE(tree->font(), treeBefore);

        QFont bottom = list->font();
        bottom.setPointSize(4);
        list->setFont(bottom);
        QCOMPARE(WorkspaceManager::zoomLists(&host, -1), 0);
        QCOMPARE(list->font().pointSize(), 4);
    }
};

VESK_TEST(WorkspaceTest)

// The workspace slots of the main window itself.
class MainWindowWorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    void zoomStoresTheListFont()
    {
        MainWindowFixture f;
        auto *list = new PDataList(f.window->workspace(), false, "PDataList_x");
        QFont font = list->font();
        font.setPointSize(10);
        list->setFont(font);
        // The list has to be visible, as zooming passes over hidden ones.
        f.window->workspace()->addSubWindow(list)->show();
        QVERIFY(list->isVisible());

        f.window->zoomIn();
        const int size = list->font().pointSize();
        QVERIFY(size > 10);
        QCOMPARE(listFont().pointSize(), size);
        QCOMPARE(QString::fromLatin1(f.folder.read(QStringLiteral("font"))), listFont().toString());

        // At the limit the file is not touched.
        QVERIFY(f.folder.write(QStringLiteral("font"), "unchanged"));
        // 17 points is the upper limit, so zoomIn() has nothing to store. The text written above
        // is no font description, so any write by zoomIn() would show.
        font.setPointSize(17);
        list->setFont(font);
        f.window->zoomIn();
        QCOMPARE(f.folder.read(QStringLiteral("font")), QByteArray("unchanged"));
    }

    void startButtons()
    {
        MainWindowFixture f;
        MessageWindow::Recorder recorder;
        // The invoice generator finds nothing to invoice in the empty practice database.
        QStringList generator;
        // The sink refers to a local list, so the previous one is put back right after the call.
        // The notice arrives here and not in a message window, hence the recorder is still empty
        // afterwards.
        const Messages::Sink before = Messages::setSink([&generator](const Messages::Notice &n) { generator << n.text; });
        f.window->startFuncWorkspaceButtons(6);
        Messages::setSink(before);
        QCOMPARE(generator, QStringList{QStringLiteral(" Es sind keine Leistungen zum Abrechnen vorhanden! ")});
        QVERIFY(recorder.texts().isEmpty());
        // The service entry reaches the case chooser, which finds no patient here.
        QStringList chooser;
        const Messages::Sink old = Messages::setSink([&chooser](const Messages::Notice &n) { chooser << n.text; });
        f.window->startFuncWorkspaceButtons(7);
        Messages::setSink(old);
        QCOMPARE(chooser, QStringList{QStringLiteral("Keine Patienten zum Abrechnen vorhanden!")});
        // Neither number may bring up a message window; the count is still 0 before the next
        // button is tried.
        f.window->startFuncWorkspaceButtons(10);
        f.window->startFuncWorkspaceButtons(-1);
        QCOMPARE(recorder.shown.size(), 0);
        // "TARMED Hilfe" reaches its slot: without help files, the missing-file notice.
        f.window->startFuncWorkspaceButtons(2);
        QCOMPARE(recorder.shown.size(), 1);
        QVERIFY(recorder.shown.last().text.contains(QStringLiteral("vesk0000/help/tarmed")));
    }

    // The status-line menu box keeps its relative place and hides while the window is narrow.
    void statusBoxFollowsTheWindow()
    {
        MainWindowFixture f;
        mainWindow *w = f.window.get();
        QWidget *box = w->menus()->statusMenuBox();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->resize(1000, 500);
        // The window system may apply a resize later, so the size and the visibility of the box
        // are polled instead of read once.
        QTRY_COMPARE(w->width(), 1000);
        const int x = box->x();
        // Makes sure the box has really been placed away from the left edge; otherwise comparing
        // positions at the end would prove little.
        QVERIFY(x > 50);
        w->resize(500, 500);
        QTRY_VERIFY(!box->isVisible());
        w->resize(1000, 500);
        QTRY_VERIFY(box->isVisible());
        // Two pixels of tolerance leave room for rounding when the relative place is turned back
        // into a position.
        QVERIFY(qAbs(box->x() - x) <= 2);
    }

    void childsCloseAndDoNotQuit()
    {
        MainWindowFixture f;
        mainWindow *w = f.window.get();
        QPointer<QMdiSubWindow> a = w->workspace()->addSubWindow(new QWidget);
        a->widget()->setObjectName(QStringLiteral("childA"));
        a->show();
        auto *refusing = new RefusingWindow;
        refusing->setObjectName(QStringLiteral("childB"));
        // The veto takes the route of the main window's own slot here, so childsClose() has to
        // notice it without a predicate from the test.
        refusing->onRefuse = [w] { w->doNotQuit(); };
        QPointer<QMdiSubWindow> b = w->workspace()->addSubWindow(refusing);
        b->show();

        w->childsClose();
        deleteLaterNow();
        QVERIFY(a.isNull());
        QVERIFY(b && w->quitVetoed());

        // Unlike the closeAll() tests, nothing here takes the veto back. childsClose() has to drop
        // the old one itself, which the last check confirms.
        refusing->refuse = false;
        w->childsClose();
        deleteLaterNow();
        QVERIFY(b.isNull());
        QVERIFY(!w->quitVetoed());
    }
};

VESK_TEST(MainWindowWorkspaceTest)
#include "tst_workspace.moc"
