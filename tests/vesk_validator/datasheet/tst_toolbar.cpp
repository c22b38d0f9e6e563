// DATA::ToolBar and DATA::Action: the controls each keyword builds, the widget the buttons act
// on (active window, MDI focus), the bookmark box, the row field, the search box, the source
// button and the action's signals.
#include "button.h"
#include "combobox.h"
#include "testregistry.h"
#include "toolbar.h"
#include "widgetfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

using namespace DATA;

namespace {

// The tool tips of the bar's controls in order, "|" for a separator, "-" for a control without.
QString toolBarTips(ToolBar &bar)
{
    QStringList tips;
    const QList<QAction *> actions = bar.actions();
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            tips << QStringLiteral("|");
            continue;
        }
        // An action can have no widget on the bar, so the pointer is checked before its tool tip
        // is read. A missing widget and an empty tip both end up as "-", which keeps one entry for
        // each action and so shows the order of the controls.
        QWidget *w = bar.widgetForAction(action);
        tips << (w && !w->toolTip().isEmpty() ? w->toolTip() : QStringLiteral("-"));
    }
    return tips.join(QLatin1Char(';'));
}

// Looks the button up by object name, which is the name of its icon, for example "setMark".
// findChild searches the whole tree below the bar, so buttons inside a group widget are found too;
// a name that no button has gives nullptr.
QToolButton *toolBarButton(ToolBar &bar, const QString &icon)
{
    return bar.findChild<QToolButton *>(icon);
}

// Finds a text button by its current caption and returns the first match or nullptr. A button
// whose caption changes, such as "Src", must be looked up before the click, since the old caption
// no longer finds it afterwards.
P5::Button *toolBarTextButton(ToolBar &bar, const QString &caption)
{
    const QList<P5::Button *> buttons = bar.findChildren<P5::Button *>();
    for (P5::Button *b : buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// Makes the window active and waits until the platform confirms it; the result is false when that
// does not happen in time. The tool bar picks its target by the active window, so the callers
// check this result before they click anything.
bool activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace

// QtTest runs the private slots as tests, each with its own fixtures and bars. The bookmark box is
// the exception: it is reached through a static function and shared by the bars of the program.
// The class has Q_OBJECT in a source file, so the moc output must be included at the end.
class TestToolBar : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant and needs the pointer types registered for
    // that. actionSendsOncePerTrigger reads the widget back out of such a variant.
    void initTestCase()
    {
        qRegisterMetaType<DATA::View *>();
        qRegisterMetaType<DATA::Widget *>();
    }

    // "keyword" is a comma separated list that the test splits before it calls createTools, and
    // "tips" is the string toolBarTips must return for the bar. "files", for example, asks for two
    // controls without tool tip and so expects "-;-".
    void keywordsBuildTheirControls_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("tips");
        QTest::newRow("separator in capitals") << "SEPARATOR"
                                               << "|";
        QTest::newRow("multilines") << "multilines"
                                    << "Umschalten Ein-/Mehrzeiliger Text pro Zeile;"
                                       "Spaltenbreiten anpassen";
        QTest::newRow("reset") << "reset"
                               << "Zurücksetzen auf erste unsortierte Ansicht";
        QTest::newRow("editor") << "editor"
                                << "Editor anzeigen/verstecken;Editor PlainText anzeigen";
        QTest::newRow("calculate") << "calculate"
                                   << "Zellen berechnen Formeln: Ein/Aus";
        QTest::newRow("gotoline") << "gotoline"
                                  << "-;-;Gehe zu Zeilennummer";
        QTest::newRow("historyselectedrows")
            << "historyselectedrows"
            << "Gehe zu vorher markierter Zeile;|;Gehe zu nachher markierter Zeile";
        QTest::newRow("zoom mixed case") << "ZoOm"
                                         << "Schrift vergrössern;|;Schrift Standardgrösse;|;"
                                            "Schrift verkleinern";
        QTest::newRow("fontbold") << "fontbold"
                                  << "Schrift fett umschalten";
        QTest::newRow("bookmarks")
            << "bookmarks"
            << "Setze oder lösche Lesezeichen;|;Gehe zum nächstunteren Lesezeichen;|;"
               "Gehe zum nächstoberen Lesezeichen;|;Gehe fortlaufend zum nächsten Lesezeichen;|;"
               "Lösche alle Lesezeichen";
        QTest::newRow("history") << "history"
                                 << "Inhalt zurücksetzen;|;Inhalt wiederherstellen";
        // Same tips as for "history": the difference is in the drop-down menus of the two buttons,
        // which menusAndGroupSizes looks at.
        QTest::newRow("historywithmenu") << "historywithmenu"
                                         << "Inhalt zurücksetzen;|;Inhalt wiederherstellen";
        QTest::newRow("searchreplacetext") << "searchreplacetext"
                                           << "Suche nach Text";
        QTest::newRow("searchtext") << "searchtext"
                                    << "Textsuche in aktiver Spalte;-;-;-";
        QTest::newRow("files") << "loadfromfile,savetofile"
                               << "-;-";
        QTest::newRow("topdf print exit") << "topdf,print,exit"
                                          << "Als PDF-Datei anzeigen;Drucken;Programm beenden";
        QTest::newRow("btx") << "btx_loadfromfile,btx_savetofile,btx_savetofileas"
                             << "-;-;-";
        // These words are accepted but add no action to the bar, so joining the empty list of tips
        // gives an empty string.
        QTest::newRow("recognised without controls")
            << "searchbyletter,linesperrow,optimizecols,toexcel,btx_print"
            << "";
        // Near misses of real keywords: one letter or digit too many and nothing is built. A
        // number at the end counts just for the keywords that take a width, such as
        // "searchtext350".
        QTest::newRow("unknown") << "separators,zoom2"
                                 << "";
    }

    void keywordsBuildTheirControls()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, tips);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools(keyword.split(QLatin1Char(',')));
        QCOMPARE(toolBarTips(bar), tips);
    }

    void menusAndGroupSizes()
    {
        ToolBar bar(QStringLiteral("Daten"));
        // Three search groups differ in the end of their keyword: no number, a number and a
        // letter. The bookmark group stands last, so the search boxes come first among the combo
        // boxes of the bar.
        bar.createTools({"historywithmenu", "multilines", "searchtext", "searchtext350",
                         "searchtextx", "bookmarkstext"});
        QStringList entries;
        for (const char *icon : {"undo", "redo", "multiLines", "pxAdjColumns32"}) {
            QToolButton *button = toolBarButton(bar, QLatin1String(icon));
            QVERIFY(button && button->menu());
            QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
            for (QAction *a : button->menu()->actions())
                entries << (a->isSeparator() ? QStringLiteral("|") : a->text());
        }
        // Eight entries in the order of the icon names above: three of "undo", three of "redo"
        // with their separators, then one each of "multiLines" and "pxAdjColumns32".
        QCOMPARE(entries.join(QLatin1Char(';')),
                 QStringLiteral("History anzeigen;|;Alle Daten auf die Anfangswerte der History "
                                "setzen;History anzeigen;|;Alle Daten auf die Endwerte der "
                                "History setzen;Maximale Anzahl Linien pro Zeile;Breite der "
                                "markierte Spalte anpassen"));

        const QList<P5::ComboBox *> boxes = bar.findChildren<P5::ComboBox *>();
        QList<int> widths;
        for (P5::ComboBox *box : boxes) {
            // The shared bookmark box is now a child of this bar as well and would add a fourth
            // width to the list.
            if (box != ToolBar::bookmarkBox())
                widths << box->minimumWidth();
        }
        // Without a number the box gets 200, "350" is taken as it is, and the "x", which is no
        // number, ends as 0. The extra brackets keep the commas of the list from being read as
        // macro arguments.
        QCOMPARE(widths, (QList<int>{200, 350, 0}));
        QCOMPARE(bar.searchBox(), boxes.at(2)); // the last group's box

        // A number after "bookmarkstext" is added to the plain width, unlike the one after
        // "searchtext", which is the minimum width itself. The plain width is read first because
        // the next call changes the same shared box.
        const int plain = ToolBar::bookmarkBox()->width();
        bar.createTools({"bookmarkstext120"});
        QCOMPARE(ToolBar::bookmarkBox()->width(), plain + 120);
    }

    void buttonsActOnTheActiveWindow()
    {
        WidgetFixture a(6), b(6), elsewhere(6);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"bookmarks"});
        bar.attachWidget(a.widget);
        bar.attachWidget(b.widget);
        // Every widget gets a different current row, so a bookmark set in the wrong widget cannot
        // pass for the right one.
        a.view.setCurrentRow(1);
        b.view.setCurrentRow(2);
        elsewhere.view.setCurrentRow(3);
        QToolButton *setMark = toolBarButton(bar, QStringLiteral("setMark"));
        QVERIFY(setMark);

        QVERIFY(activate(b.widget));
        QCOMPARE(bar.activeWidget(), b.widget.data());
        // The simulated click goes straight to the button and leaves the active window as it is,
        // so b is still the target while the click is handled.
        QTest::mouseClick(setMark, Qt::LeftButton);
        QVERIFY(b.view.bookmarks.contains(2));
        QVERIFY(a.view.bookmarks.isEmpty());

        QVERIFY(activate(a.widget));
        QTest::mouseClick(setMark, Qt::LeftButton);
        QVERIFY(a.view.bookmarks.contains(1));

        // A widget of no tool bar, a hidden one and a detached one are never acted on.
        QVERIFY(activate(elsewhere.widget));
        QTest::mouseClick(setMark, Qt::LeftButton);
        QVERIFY(elsewhere.view.bookmarks.isEmpty());
        QVERIFY(activate(a.widget));
        // The window of a stays active here, so the nullptr below comes from the detaching and not
        // from a change of window.
        bar.detachWidget(a.widget);
        QCOMPARE(bar.activeWidget(), nullptr);
        // Had the bar still reached a, this button would have removed the bookmark in row 1 that
        // was set above.
        QTest::mouseClick(toolBarButton(bar, QStringLiteral("marksDelete")), Qt::LeftButton);
        QVERIFY(a.view.bookmarks.contains(1));
        QVERIFY(activate(b.widget));
        b.widget->hide();
        QCOMPARE(bar.activeWidget(), nullptr);
    }

    void mdiWindowsByFocusElseTheLast()
    {
        // Both widgets live inside this one top-level window, so the active window alone cannot
        // tell them apart and the keyboard focus has to decide. The area is declared first and is
        // therefore destroyed after the fixtures and the bar.
        QMdiArea area;
        WidgetFixture a(6), b(6);
        QMdiSubWindow *subA = area.addSubWindow(a.widget);
        QMdiSubWindow *subB = area.addSubWindow(b.widget);
        ToolBar bar(QStringLiteral("Daten"));
        bar.attachWidget(a.widget);
        bar.attachWidget(b.widget);
        area.resize(800, 600);
        QVERIFY(activate(&area));
        subA->show();
        subB->show();
        a.widget->setFocus();
        // Focus changes may need a turn of the event loop, so the test polls for the focus before
        // it asks the bar for its widget.
        QTRY_VERIFY(a.widget->hasFocus());
        QCOMPARE(bar.activeWidget(), a.widget.data());
        b.widget->setFocus();
        QTRY_VERIFY(b.widget->hasFocus());
        QCOMPARE(bar.activeWidget(), b.widget.data());
        // With the focus elsewhere: the last of them in creation order.
        QLineEdit outside;
        QVERIFY(activate(&outside));
        QCOMPARE(bar.activeWidget(), b.widget.data());
    }

    void bookmarkBoxListsAndGoes()
    {
        WidgetFixture f(12);
        f.widget->setBookmarkTextColumns(0);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"bookmarkstext", "bookmarks"});
        bar.attachWidget(f.widget);
        QVERIFY(activate(f.widget));
        f.view.setCurrentRow(9);
        // Row 9 is marked before row 4, yet the box lists row 4 first: its entries follow the row
        // order, not the order of marking. The numbers shown count from 1, so row 4 reads "Zeile
        // 5".
        f.widget->setUnsetBookmark();
        f.view.setCurrentRow(4);
        QTest::mouseClick(toolBarButton(bar, QStringLiteral("setMark")), Qt::LeftButton);
        P5::ComboBox *box = ToolBar::bookmarkBox();
        QCOMPARE(box->items(), (QStringList{"Zeile 5: r4", "Zeile 10: r9"}));
        // The box sits in a group widget and that one sits in the bar, hence the parent of the
        // parent.
        QCOMPARE(box->parentWidget()->parentWidget(), &bar);

        f.view.setCurrentRow(0);
        box->setCurrentIndex(1);
        // Setting the index from code does not emit textActivated, which Qt keeps for a choice by
        // the user, so the test sends the signal itself. The entry at index 1 is "Zeile 10: r9"
        // and leads to row 9.
        emit box->textActivated(box->currentText());
        QCOMPARE(f.view.currentRow(), 9);

        // A row inserted above moves the bookmarks down; the box follows.
        f.view.setCurrentRow(0);
        f.widget->newRowAbove();
        // The new row at the top moves rows 4 and 9 to 5 and 10. The labels become 6 and 11, while
        // the cell texts stay, because the bookmarks moved with their rows.
        QCOMPARE(box->items(), (QStringList{"Zeile 6: r4", "Zeile 11: r9"}));
        QTest::mouseClick(toolBarButton(bar, QStringLiteral("marksDelete")), Qt::LeftButton);
        QVERIFY(box->items().isEmpty());
    }

    // One box serves all the bars and must not die with the bar that happens to hold it. The
    // QPointer turns null if the box is destroyed, so each QVERIFY(box) checks that it was handed
    // on before its parent went. The bars live on the heap to let the test choose the order of
    // deletion.
    void bookmarkBoxOutlivesItsToolBar()
    {
        WidgetFixture f(6);
        auto *first = new ToolBar(QStringLiteral("Eins"));
        first->createTools({"bookmarkstext"});
        auto *second = new ToolBar(QStringLiteral("Zwei"));
        second->createTools({"bookmarkstext"});
        QPointer<P5::ComboBox> box = ToolBar::bookmarkBox();
        QVERIFY(box);
        QCOMPARE(box->parentWidget()->parentWidget(), second); // the newest shows it
        {
            // The inner block destroys this bar at its closing brace, so the box has to move back
            // to the second bar at that point.
            ToolBar third(QStringLiteral("Drei"));
            third.createTools({"bookmarkstext"});
            QCOMPARE(box->parentWidget()->parentWidget(), &third);
        }
        // Back to the newest one left, then to the older one.
        QVERIFY(box);
        QCOMPARE(box->parentWidget()->parentWidget(), second);
        delete second;
        QVERIFY(box);
        QCOMPARE(box->parentWidget()->parentWidget(), first);

        // Without any tool bar it waits without parent and still takes bookmarks.
        delete first;
        QVERIFY(box);
        QVERIFY(!box->parentWidget());
        f.view.setCurrentRow(2);
        f.widget->setUnsetBookmark();
        QCOMPARE(box->count(), 1);
    }

    void rowFieldGoesAndFocuses()
    {
        WidgetFixture f(20);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"gotoline"});
        bar.attachWidget(f.widget);
        QVERIFY(activate(f.widget));
        // The field counts rows from 1 as the labels do, so "12" leads to row 11.
        QTest::keyClicks(bar.rowField(), QStringLiteral("12"));
        QTest::keyClick(bar.rowField(), Qt::Key_Return);
        QCOMPARE(f.view.currentRow(), 11);
        QTRY_VERIFY(f.widget->hasFocus());

        // Neither text names a row. The current row stays at 11, but the focus still goes back to
        // the widget, so typing continues in the sheet.
        for (const QString &text : {QStringLiteral("0"), QStringLiteral("zwölf")}) {
            // The focus is put into the field again first; otherwise the widget would still have
            // it from the step before and the check would prove nothing.
            bar.rowField()->setFocus();
            bar.rowField()->setText(text);
            QTest::mouseClick(toolBarTextButton(bar, QStringLiteral("->")), Qt::LeftButton);
            QCOMPARE(f.view.currentRow(), 11);
            QTRY_VERIFY(f.widget->hasFocus());
        }
    }

    // In a sorted view the field goes to the row whose label it names, not to the position.
    void rowFieldGoesToTheLabelInASortedView()
    {
        WidgetFixture f(20);
        // Sorting as integers puts 19 ahead of 9 in descending order; compared as text, 9 would
        // come first.
        f.view.setColumnSortKind(1, SortInteger);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"gotoline"});
        bar.attachWidget(f.widget);
        QVERIFY(activate(f.widget));
        f.view.sortByColumn(1);
        f.view.sortByColumn(1); // 19, 18, ..., 0
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("19"));
        QTest::keyClicks(bar.rowField(), QStringLiteral("3"));
        QTest::keyClick(bar.rowField(), Qt::Key_Return);
        // Label "3" belongs to data row 2, which the descending order shows at view row 17 (20 - 1
        // - 2). Taking the 3 as a position would have ended at view row 2, whose first cell is
        // "r17".
        QCOMPARE(f.view.rowLabel(f.view.currentRow()), QStringLiteral("3"));
        QCOMPARE(f.view.cellValue(f.view.currentRow(), 0, false), QStringLiteral("r2"));
    }

    void searchBoxFindsInTheWidget()
    {
        WidgetFixture f(8);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"searchtext"});
        bar.attachWidget(f.widget); // after the search group: the widget gets the box
        // QCOMPARE needs the same type on both sides, so the box is cast to the base class the
        // widget hands out.
        QCOMPARE(f.widget->searchBox(), static_cast<QComboBox *>(bar.searchBox()));
        QVERIFY(activate(f.widget));
        f.view.setCurrentRow(0);
        f.view.setCurrentColumn(0);
        QTest::keyClicks(bar.searchBox(), QStringLiteral("r5"));
        // F3 inside the box searches downwards from the current row 0 and stops at the row whose
        // cell holds "r5".
        QTest::keyClick(bar.searchBox(), Qt::Key_F3);
        QCOMPARE(f.view.currentRow(), 5);
        QTest::mouseClick(toolBarTextButton(bar, QStringLiteral("<<")), Qt::LeftButton);
        QCOMPARE(f.view.currentRow(), 5); // nothing above
    }

    void searchBoxGoneBeforeTheSheet()
    {
        WidgetFixture f(4);
        auto *bar = new ToolBar(QStringLiteral("Daten"));
        bar->createTools({"searchtext"});
        bar->attachWidget(f.widget);
        QVERIFY(f.widget->searchBox());
        // The box is destroyed with its bar while the sheet widget lives on. The widget's
        // reference to it has to become null here, or findText would reach into a destroyed
        // object.
        delete bar;
        QVERIFY(!f.widget->searchBox());
        QVERIFY(!f.widget->findText()); // no text to find, and no box left to ask
    }

    void everyButtonWithoutViewRowsOrCell()
    {
        Widget bare; // no view at all
        // The widget is on the stack, so closing it must not delete it as well.
        bare.setAttribute(Qt::WA_DeleteOnClose, false);
        WidgetFixture empty(0);
        WidgetFixture noCell(3);
        noCell.view.setCurrentRow(-1);
        noCell.view.setCurrentColumn(-1);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"multilines", "reset", "editor", "calculate", "gotoline",
                         "historyselectedrows", "zoom", "fontbold", "bookmarkstext", "bookmarks",
                         "history", "historywithmenu", "searchtext"});
        // Three targets that lack something: no view, a view without rows, and rows without a
        // current cell. Each is attached alone and detached at the end of its turn, so the buttons
        // cannot fall back on another one.
        for (Widget *w : {&bare, empty.widget.data(), noCell.widget.data()}) {
            bar.attachWidget(w);
            QVERIFY(activate(w));
            QCOMPARE(bar.activeWidget(), w);
            bar.rowField()->setText(QStringLiteral("2"));
            for (QToolButton *button : bar.findChildren<QToolButton *>()) {
                if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                    continue; // the tool bar's own extension button
                QTest::mouseClick(button, Qt::LeftButton);
                if (!button->menu())
                    continue;
                for (QAction *entry : button->menu()->actions()) {
                    // The entry that opens a dialog would wait for input and hang the test, so it
                    // is left out; the other entries are triggered directly without opening their
                    // menu.
                    if (!entry->text().startsWith(QLatin1String("Maximale"))) // a dialog
                        entry->trigger();
                }
            }
            for (P5::Button *button : bar.findChildren<P5::Button *>())
                QTest::mouseClick(button, Qt::LeftButton);
            bar.detachWidget(w);
        }
        // The zoom buttons clicked above change a zoom shared by the program, so it is put back
        // for the tests that follow.
        DATA::zoomStandard();
        QCOMPARE(noCell.view.rowCount(), 3);
        QVERIFY(noCell.view.bookmarks.isEmpty());
    }

    void sourceButtonAlternates()
    {
        WidgetFixture f(3);
        // The source button needs a rich text column to switch between; cell (1, 1) edited further
        // down lies in it.
        f.defineColumn(1, TypeRichText);
        ToolBar bar(QStringLiteral("Daten"));
        bar.createTools({"editor"});
        bar.attachWidget(f.widget);
        QVERIFY(activate(f.widget));
        P5::Button *source = toolBarTextButton(bar, QStringLiteral("Src"));
        QVERIFY(source);
        QTest::mouseClick(source, Qt::LeftButton); // no second editor: nothing
        QCOMPARE(bar.sourceButtonText(), QStringLiteral("Src"));

        QWidget host;
        // Constructing the editor with the widget is enough to make it the widget's second editor,
        // as the next line checks.
        CellEditor second(&host, f.widget);
        QCOMPARE(f.widget->secondEditor(), &second);
        host.show();
        f.widget->edit(1, 1);
        QTest::mouseClick(source, Qt::LeftButton);
        // The caption and the editor's source mode change together: "Html" goes with source mode
        // on, "Src" with it off. The pointer found under the old caption stays valid through both
        // clicks.
        QCOMPARE(bar.sourceButtonText(), QStringLiteral("Html"));
        QVERIFY(second.sourceMode());
        QTest::mouseClick(source, Qt::LeftButton);
        QCOMPARE(bar.sourceButtonText(), QStringLiteral("Src"));
        QVERIFY(!second.sourceMode());
    }

    void actionSendsOncePerTrigger()
    {
        WidgetFixture f(3);
        Action action(QStringLiteral("Übernehmen"), nullptr);
        // signalData exists with four and with five arguments, so qOverload has to pick the signal
        // each spy listens to. One trigger sends both of them.
        QSignalSpy four(&action, qOverload<Widget *, View *, int, int>(&Action::signalData));
        QSignalSpy five(
            &action, qOverload<Widget *, View *, int, int, const QString &>(&Action::signalData));
        action.trigger();
        QCOMPARE(four.count(), 0); // no values yet: nothing is sent
        action.setData(3, 7, f.widget, &f.view, QStringLiteral("Text"));
        // The second call replaces the values of the first instead of adding to them: a trigger
        // then sends once, with 4, 8 and "Neu", and nothing of 3, 7 and "Text".
        action.setData(4, 8, f.widget, &f.view, QStringLiteral("Neu"));
        action.trigger();
        QCOMPARE(four.count(), 1);
        QCOMPARE(five.count(), 1);
        QCOMPARE(five.at(0).at(2).toInt(), 4);
        QCOMPARE(five.at(0).at(3).toInt(), 8);
        QCOMPARE(five.at(0).at(4).toString(), QStringLiteral("Neu"));
        QCOMPARE(five.at(0).at(0).value<Widget *>(), f.widget.data());
    }
};

VESK_TEST(TestToolBar)
#include "tst_toolbar.moc"
