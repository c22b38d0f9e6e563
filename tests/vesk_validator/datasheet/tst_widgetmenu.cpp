// DATA::Widget context menu: the entries of the cell menu by sheet, tree and pane grid, their
// effect on the sheet, the bookmark menu over the marker strip, and requests that must leave the
// sheet alone (title row, past the last row, empty sheet, keyboard, menu switched off).
#include "sheetscrollbar.h"
#include "testregistry.h"
#include "widgetfixture.h"

#include <QMenu>
#include <QScreen>
#include <QSignalSpy>

using namespace DATA;

namespace {

// Delivers the request with sendEvent, which runs the widget's handler before returning, so a
// caller can look at the menu, the current cell or the signals straight away. The position is in
// the widget's own coordinates, and the global one is worked out from it.
void menuRequest(QWidget *w, const QPoint &pos,
                 QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    QContextMenuEvent event(reason, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &event);
}

// Uses the geometry of pane 0_0, so after a split the requests still go to the top left pane. Rows
// and columns count from 0, without the title row.
QPoint menuCellCentre(WidgetFixture &f, int row, int col)
{
    return f.view.cellRect(row, col, f.widget->pane(QStringLiteral("0_0"))).center();
}

// What the window system shows of the widget (partial repaints included).
QImage menuScreen(QWidget *w)
{
    // Reads the pixels back from the window system. QWidget::grab() would paint the widget afresh
    // and so hide anything a partial repaint had left behind.
    return QGuiApplication::primaryScreen()
        ->grabWindow(w->winId(), 0, 0, w->width(), w->height())
        .toImage();
}

// Flattens a menu to one string so that order, separators and texts are compared at once: two
// entries with a separator between them give "a;|;b". A submenu counts only by its title; its own
// entries need a call with that submenu.
QString menuEntries(const QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts.join(QLatin1Char(';'));
}

// The text must match exactly and submenus are not searched. Null means that the entry is not
// offered, which the tests also use to check for absence.
QAction *menuEntry(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// The open menus of the widget other than its cell menu.
QList<QMenu *> menuOthers(Widget *w)
{
    QList<QMenu *> menus;
    // Only direct children are looked at, so a menu parented to another menu is not counted.
    for (QMenu *m : w->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (m != w->contextCellMenu() && m->isVisible())
            menus << m;
    }
    return menus;
}

// What a cell of a flat sheet offers while no row is hidden and inserting is allowed. The umlauts
// are UTF-8 bytes, so the text has to be read with fromUtf8.
const char *const kMenuFlat = "Spalte formatieren;|;Spaltenbreite anpassen;|;Zeile verstecken;|;"
                              "Neue Zeile unterhalb einfügen;Neue Zeile oberhalb einfügen";
const char *const kMenuSplit = "|;Fenster horizontal teilen;Fenster vertikal teilen";

} // namespace

// Every test builds its own fixture, so no sheet, pane grid or menu carries over from one test to
// the next. Within a test the steps do build on each other, and row numbers depend on the steps
// before.
class TestWidgetMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariants, so pointer types passed by signals have
        // to be registered before a spy is created.
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    // The tail is what follows the flat entries. At 4 x 2 no further split is offered, only its
    // removal; at 3 x 2 both are, giving "|;Fenster horizontal teilen;Fenster vertikal
    // teilen;|;Alle Teilungen aufheben".
    void splitEntriesByPaneGrid_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("tail");
        QTest::newRow("one pane") << 1 << 1 << QString::fromUtf8(kMenuSplit);
        QTest::newRow("4 x 2") << 4 << 2 << "|;Alle Teilungen aufheben";
        QTest::newRow("3 x 2") << 3 << 2
                               << QString::fromUtf8(kMenuSplit) + ";|;Alle Teilungen aufheben";
    }

    void splitEntriesByPaneGrid()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, tail);
        WidgetFixture f(5);
        f.widget->resize(900, 700);
        f.widget->setMultiView(columns, rows);
        QVERIFY(f.showActive());
        menuRequest(f.widget, menuCellCentre(f, 1, 1));
        QMenu *menu = f.widget->contextCellMenu();
        QVERIFY(menu);
        QCOMPARE(menuEntries(menu), QString::fromUtf8(kMenuFlat) + ";" + tail);
        // The first entry, "Spalte formatieren", carries the alignments as a submenu.
        QCOMPARE(menuEntries(menu->actions().first()->menu()),
                 QStringLiteral("Linksbündig;|;Zentriert;|;Rechtsbündig"));
        // The request itself moves the current cell to the one under the pointer.
        QCOMPARE(f.view.currentRow(), 1);
        QCOMPARE(f.view.currentColumn(), 1);
        menu->close();
    }

    // One sheet goes through all the steps. The row inserted below row 2 becomes row 3 and makes
    // six rows; hiding row 2 later does not renumber the others, so row 3 is then the one right
    // below the hidden row.
    void entriesChangeTheSheet()
    {
        WidgetFixture f(5);
        QVERIFY(f.showActive());
        QSignalSpy inserted(f.widget.data(), &Widget::rowInserted);

        menuRequest(f.widget, menuCellCentre(f, 2, 0));
        menuEntry(f.widget->contextCellMenu(), QStringLiteral("Neue Zeile unterhalb einfügen"))
            ->trigger();
        QCOMPARE(f.view.rowCount(), 6);
        QCOMPARE(f.view.cellValue(3, 0, false), QString());
        QCOMPARE(inserted.count(), 1);

        menuRequest(f.widget, menuCellCentre(f, 1, 1));
        menuEntry(f.widget->contextCellMenu()->actions().first()->menu(),
                  QStringLiteral("Rechtsbündig"))
            ->trigger();
        // The alignment is a set of flags, so only the bit for the right side is tested.
        QVERIFY(f.view.columnAlignment(1) & Qt::AlignRight);

        menuRequest(f.widget, menuCellCentre(f, 2, 0));
        menuEntry(f.widget->contextCellMenu(), QStringLiteral("Zeile verstecken"))->trigger();
        QVERIFY(f.view.isRowHidden(2));

        // Around the hidden row the menu offers it back, and every hidden row at once.
        menuRequest(f.widget, menuCellCentre(f, 3, 0));
        QMenu *menu = f.widget->contextCellMenu();
        QVERIFY(menuEntry(menu, QStringLiteral("Zeile oberhalb anzeigen")));
        QVERIFY(!menuEntry(menu, QStringLiteral("Zeile unterhalb anzeigen")));
        QVERIFY(menuEntry(menu, QStringLiteral("Alle Zeilen anzeigen")));
        menuEntry(menu, QStringLiteral("Zeile oberhalb anzeigen"))->trigger();
        QVERIFY(!f.view.isRowHidden(2));

        menuRequest(f.widget, menuCellCentre(f, 1, 0));
        menuEntry(f.widget->contextCellMenu(), QStringLiteral("Fenster vertikal teilen"))
            ->trigger();
        QCOMPARE(f.widget->paneKeys().size(), 2);
        menuRequest(f.widget, menuCellCentre(f, 1, 0));
        menuEntry(f.widget->contextCellMenu(), QStringLiteral("Alle Teilungen aufheben"))
            ->trigger();
        QCOMPARE(f.widget->paneRowCount(), 1);
        menuRequest(f.widget, menuCellCentre(f, 1, 0));
        QVERIFY(!menuEntry(f.widget->contextCellMenu(), QStringLiteral("Alle Teilungen aufheben")));
        // An open menu could lie over the widget and get into the screen pictures compared below.
        f.widget->contextCellMenu()->close();

        // After the split is gone a sideways scroll paints what a full repaint paints: the
        // lower pane of the former grid is not painted over the one pane now shown.
        f.view.setCurrentRow(-1);
        f.widget->horizontalBars().first()->setValue(1);
        // Has to be taken before repaint(), which redraws the whole widget at once and would wipe
        // out any leftover of the former pane.
        const QImage scrolled = menuScreen(f.widget);
        f.widget->repaint();
        QCOMPARE(scrolled, menuScreen(f.widget));
    }

    void noNewRowsWhereNoneMayBeInserted()
    {
        WidgetFixture f(4);
        f.widget->setInsertRowsAllowed(false);
        QVERIFY(f.showActive());
        menuRequest(f.widget, menuCellCentre(f, 1, 0));
        const QString entries = menuEntries(f.widget->contextCellMenu());
        // Both insert entries begin with this text, so one check covers them. The next one shows
        // that the menu did open and that hiding a row does not depend on the insert permission.
        QVERIFY(!entries.contains(QLatin1String("Neue Zeile")));
        QVERIFY(entries.contains(QLatin1String("Zeile verstecken")));
    }

    void treeOffersOnlyOpeningAClosedBranch()
    {
        // A leading tab makes a child row: k1 is row 0 with the children c1 and c2 in rows 1 and
        // 2, and k2 is row 3 without any. Hiding rows 1 and 2 closes the branch of k1.
        WidgetFixture f(0, QStringLiteral("A\tB\nk1\tx\n\tc1\ty\n\tc2\tz\nk2\tw\n"));
        QVERIFY(f.showActive());
        f.view.setRowHidden(1, true);
        f.view.setRowHidden(2, true);
        menuRequest(f.widget, menuCellCentre(f, 0, 1));
        QString entries = menuEntries(f.widget->contextCellMenu());
        QVERIFY(entries.contains(QStringLiteral("Alle Kindpositionen öffnen")));
        // "anzeigen" stands for all the entries that bring hidden rows back. In a tree they must
        // be missing even though the row below the clicked one is hidden.
        for (const char *row : {"Zeile verstecken", "Neue Zeile", "anzeigen"})
            QVERIFY2(!entries.contains(QString::fromUtf8(row)), row);
        menuEntry(f.widget->contextCellMenu(), QStringLiteral("Alle Kindpositionen öffnen"))
            ->trigger();
        QVERIFY(!f.view.isRowHidden(1));
        QVERIFY(!f.view.isRowHidden(2));

        menuRequest(f.widget, menuCellCentre(f, 3, 1)); // no children
        entries = menuEntries(f.widget->contextCellMenu());
        QVERIFY(!entries.contains(QStringLiteral("Alle Kindpositionen öffnen")));
    }

    void bookmarkMenuOverTheMarkerStrip()
    {
        WidgetFixture f(5);
        f.widget->setMarkerStripsVisible(true, false);
        QVERIFY(f.showActive());
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        // Two pixels inside the pane's left edge lies on the marker strip; the height is taken
        // from a cell of row 3, so the request means that row.
        const QPoint strip(pane->rect.left() + 2, menuCellCentre(f, 3, 0).y());
        menuRequest(f.widget, strip);
        QVERIFY(!f.widget->contextCellMenu());
        QList<QMenu *> menus = menuOthers(f.widget);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menuEntries(menus.first()), QStringLiteral("Lesezeichen setzen"));
        menus.first()->actions().first()->trigger();
        // trigger() runs the action without closing the menu. Left open, it would be counted by
        // menuOthers at the next request.
        menus.first()->close();
        QVERIFY(f.view.bookmarks.contains(3));

        menuRequest(f.widget, strip);
        menus = menuOthers(f.widget);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menuEntries(menus.first()),
                 QStringLiteral("Lesezeichen löschen;|;Alle Lesezeichen löschen"));
        menus.first()->close();
        // Row 1 has no bookmark while row 3 has one: setting is offered for the row itself,
        // deleting all for the sheet.
        menuRequest(f.widget, QPoint(strip.x(), menuCellCentre(f, 1, 0).y()));
        menus = menuOthers(f.widget);
        QCOMPARE(menuEntries(menus.last()),
                 QStringLiteral("Lesezeichen setzen;|;Alle Lesezeichen löschen"));
        menus.last()->actions().last()->trigger();
        QVERIFY(f.view.bookmarks.isEmpty());
    }

    void requestsThatLeaveTheSheetAlone()
    {
        WidgetFixture f(3);
        QVERIFY(f.showActive());
        f.view.setCurrentRow(1);
        f.view.setCurrentColumn(1);
        const SplitView *pane = f.widget->pane(QStringLiteral("0_0"));
        const int x = menuCellCentre(f, 0, 0).x();
        // The title row and the space below the last row: no menu, the current cell stays.
        for (const QPoint &pos :
             {QPoint(x, pane->rect.top() + 2), QPoint(x, pane->rect.bottom() - 4)}) {
            menuRequest(f.widget, pos);
            QVERIFY(!f.widget->contextCellMenu());
            QCOMPARE(f.view.currentRow(), 1);
            QCOMPARE(f.view.currentColumn(), 1);
        }

        // With the menu switched off the users get the request with the cell.
        QSignalSpy requested(f.widget.data(), &Widget::contextMenu);
        f.widget->setContextMenuEnabled(false);
        menuRequest(f.widget, menuCellCentre(f, 2, 0));
        QVERIFY(!f.widget->contextCellMenu());
        // The spy was created after the requests on the title row and below the last row, so this
        // one is its first. Arguments 1 and 2 are the row and the column.
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(1).toInt(), 2);
        QCOMPARE(requested.at(0).at(2).toInt(), 0);

        // A keyboard request: only the signal, at the centre of the current cell.
        f.widget->setContextMenuEnabled(true);
        QPoint centre;
        // The event is valid only while it is being delivered, so its position is copied inside
        // the slot.
        connect(f.widget.data(), &Widget::contextMenu, this,
                [&centre](QContextMenuEvent *e) { centre = e->pos(); });
        // The point (5, 5) is deliberately away from the current cell. The request must report row
        // 2, made current by the mouse request before, and the centre of that cell.
        menuRequest(f.widget, QPoint(5, 5), QContextMenuEvent::Keyboard);
        QVERIFY(!f.widget->contextCellMenu());
        QCOMPARE(requested.count(), 2);
        QCOMPARE(requested.at(1).at(1).toInt(), 2);
        QVERIFY(qAbs(centre.x() - menuCellCentre(f, 2, 0).x()) <= 1);
        f.view.setCurrentRow(-1);
        menuRequest(f.widget, QPoint(5, 5), QContextMenuEvent::Keyboard);
        // Without a current row a keyboard request has no cell to report, so the count stays at 2.
        QCOMPARE(requested.count(), 2);
    }

    void emptySheetAndWidgetGoingWithOpenMenu()
    {
        {
            WidgetFixture empty(0);
            QVERIFY(empty.showActive());
            menuRequest(empty.widget, QPoint(100, 100));
            QVERIFY(!empty.widget->contextCellMenu());
            QCOMPARE(empty.view.currentRow(), -1);
        }
        // Created on the heap so that the test decides when the fixture goes, while the menu is
        // still open.
        auto *f = new WidgetFixture(4);
        QVERIFY(f->showActive());
        menuRequest(f->widget, menuCellCentre(*f, 1, 0));
        // QPointer turns null when the menu is destroyed, so the last check proves that the menu
        // went together with the fixture and did not outlive it.
        QPointer<QMenu> menu = f->widget->contextCellMenu();
        QVERIFY(menu && menu->isVisible());
        delete f; // the sheet goes while its menu is open
        QVERIFY(!menu);
    }
};

VESK_TEST(TestWidgetMenu)
#include "tst_widgetmenu.moc"
