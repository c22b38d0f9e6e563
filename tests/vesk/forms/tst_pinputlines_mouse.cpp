// Tests of the input form's mouse editing: marking lines by dragging over them and the line
// context menu (its entries, when they are offered and what each of them does).
#include "inputcolors.h"
#include "pfieldwidgets.h"
#include "pinputlines.h"
#include "testregistry.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

// Groups of text lines keyed k0 .. kN with the texts t0 .. tN.
void buildFilledGroups(PInputLines &form, int groups, int perGroup)
{
    for (int g = 0; g < groups; ++g) {
        form.addTitle(QStringLiteral("Gruppe %1").arg(g + 1));
        for (int i = 0; i < perGroup; ++i) {
            // Numbers run on across the groups: with four lines per group, the third line of the
            // second group is 1 * 4 + 2 = 6, so its text is "t6" and its key "k6". Titles count
            // from 1.
            const int n = g * perGroup + i;
            form.addLine(QStringLiteral("Feld %1").arg(n), QStringLiteral("t%1").arg(n));
            form.setLineKey(QStringLiteral("k%1").arg(n));
        }
    }
}

bool showForm(PInputLines &form)
{
    // Mouse positions are computed from the real geometry of the rows, so a form has to be shown
    // and laid out before drag or openMenu is used on it. The fixed size keeps the layout the same
    // for each test.
    form.resize(420, 560);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    form.activateWindow();
    QTest::qWait(350); // the delayed layout steps of the first show
    return true;
}

QWidget *fieldOf(const PInputLines &form, int line)
{
    // Events have to go to the part of a line's widget that the user clicks into. The helpers and
    // tests use this widget both as the receiver and for mapping coordinates.
    return PInputLines::editWidget(form.data().widget(line));
}

QString marked(const PInputLines &form)
{
    QString s;
    for (int i = 0; i < form.data().lineCount(); ++i)
        s += form.isLineSelected(i) ? QLatin1Char('x') : QLatin1Char('.');
    return s;
}

// A real drag: press in the field of line `from`, move (the pressed field keeps the mouse) to the
// given x of the field of line `to`, release there.
void drag(PInputLines &form, int from, int to, int xInTarget, bool release = true)
{
    // The pressed field receives the press, the moves and the release, also when the position lies
    // over another line, because Qt keeps sending mouse events to the pressed widget. The form
    // therefore has to find the target line from the position.
    QWidget *source = fieldOf(form, from);
    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    QWidget *target = fieldOf(form, to);
    const QPoint global = target->mapToGlobal(QPoint(xInTarget, target->height() / 2));
    // The target point is taken through global coordinates into those of the pressed field, so it
    // may lie far outside that field or be negative when dragging upwards.
    const QPoint inSource = source->mapFromGlobal(global);
    // a few intermediate steps as a hand would make them
    const QPoint start(5, 5);
    // The three moves lie at one third, two thirds and the full distance, so the last one ends
    // exactly on the target. For a height difference of 90 the y values are 35, 65 and 95.
    for (int step = 1; step <= 3; ++step) {
        const QPoint p = start + (inSource - start) * step / 3;
        // Built by hand so that it carries the state of a drag: no button causes the move, but the
        // left one is held down.
        QMouseEvent move(QEvent::MouseMove, p, source->mapToGlobal(p), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source, &move);
    }
    // With release set to false the drag stays open, and the caller can go on moving and must send
    // the release itself.
    if (release)
        QTest::mouseRelease(source, Qt::LeftButton, {}, inSource);
}

QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    // Separators are left out, so the expected lists hold just the entries a user can read.
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

QAction *findEntry(QMenu *menu, const QString &path)
{
    // A path such as "Leeren/Alle Felder" is followed one menu level per part. The result is null
    // as soon as a part is not found, so callers can check one pointer.
    const QStringList parts = path.split(QLatin1Char('/'));
    QAction *found = nullptr;
    for (const QString &part : parts) {
        if (!menu)
            return nullptr;
        found = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == part)
                found = a;
        }
        if (!found)
            return nullptr;
        // An entry without a submenu gives null here. That is fine for the last part of the path;
        // with parts left, the next round returns null.
        menu = found->menu();
    }
    return found;
}

// Sends a context-menu event to the field of `line` (a right click there) and returns the menu
// that popped up (null when none did).
QMenu *openMenu(PInputLines &form, int line, QPoint *globalPos = nullptr)
{
    QWidget *field = fieldOf(form, line);
    const QPoint local(6, field->height() / 2);
    const QPoint global = field->mapToGlobal(local);
    if (globalPos)
        *globalPos = global;
    // Position and global position have to describe the same point, because the test for the
    // menu's place compares the popup with the global one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, global);
    QApplication::sendEvent(field, &event);
    QApplication::processEvents();
    // Returns whatever popup is active at this moment. A menu left open by an earlier step would
    // be mistaken for the new one, so tests close theirs before opening the next.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Opens the line menu at `line` and, once it is up, triggers the entry by its path.
bool chooseEntry(PInputLines &form, int line, const QString &path)
{
    bool triggered = false;
    // Queued before the menu is opened, so that it runs as soon as events are processed, even if
    // opening the menu does not return until it is closed.
    QTimer::singleShot(0, [&]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *a = menu ? findEntry(menu, path) : nullptr;
        // A disabled entry counts as not chosen, so a true result also says that the entry was
        // offered as enabled.
        if (a && a->isEnabled()) {
            // The menu is closed before the action is triggered, as happens with a real choice, so
            // the action finds the form active and not a popup.
            menu->close();
            // the window system gives the activation back to the form's window on a close
            QApplication::setActiveWindow(form.window());
            a->trigger();
            triggered = true;
        }
    });
    openMenu(form, line);
    // Gives the timer time to run if it has not yet done so. The lambda holds references to local
    // variables, so it has to be finished before this function returns.
    QTest::qWait(20);
    // Reached with an open popup when the entry was missing or disabled; closing it keeps the
    // following openMenu from finding the old menu.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    return triggered;
}

} // namespace

// These tests work on forms that are on screen and send them events as a user's mouse would. Most
// of them use the same steps: fill a form, show it, drag or click to set the marked and the
// current line, then open the menu and inspect or trigger entries. The clipboard, the input
// colours and the active popup belong to the whole application, so init and cleanup, which Qt Test
// calls around each test function and each data row, reset them.
class TestPInputLinesMouse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dragOverLinesMarksRange_data();
    void dragOverLinesMarksRange();
    void clickIntoFieldUnmarks();
    void dragWithCopyPasteForbiddenMarksNothing();
    void menuEntriesPerForm_data();
    void menuEntriesPerForm();
    void menuOpensAtClickAndListsGroups();
    void menuOnLabelsBackgroundAndScrollBars();
    void cutAndCopyNeedASelection();
    void pasteNeedsClipboardOrBuffer();
    void undoRedoAvailability();
    void entriesDoWhatTheySay_data();
    void entriesDoWhatTheySay();
    void copyByMenuPastesIntoAnotherForm();
    void gotoEntryFocusesGroup();
    void groupOfSpacerIsTheGroupItCloses();
};

void TestPInputLinesMouse::init()
{
    // inputColors gives access to colours shared by all forms, so a change made elsewhere would
    // otherwise carry over into these tests. The clipboard is emptied because the paste entries
    // depend on what it holds.
    inputColors() = InputColors::defaults();
    QApplication::clipboard()->clear();
}

void TestPInputLinesMouse::cleanup()
{
    // A failed check leaves the test function at once, perhaps with its menu still open, but
    // cleanup runs all the same. The loop is needed because a submenu and its parent can be open
    // together.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// ---- drag selection ------------------------------------------------------------------------

void TestPInputLinesMouse::dragOverLinesMarksRange_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("leftOfField");
    QTest::addColumn<QString>("expected"); // one character per line, x = marked
    // Start and end are expected in ascending order whatever the direction: a drag from 6 up to 2
    // gives 2 and 6.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // eight lines in two groups, one column
    QTest::newRow("down over the fields") << 1 << 4 << false << ".xxxx..." << 1 << 4;
    QTest::newRow("up over the fields") << 6 << 2 << false << "..xxxxx." << 2 << 6;
    QTest::newRow("down across the group title") << 2 << 5 << false << "..xxxx.." << 2 << 5;
    QTest::newRow("up to the first line") << 3 << 0 << false << "xxxx...." << 0 << 3;
    QTest::newRow("down to the last line") << 5 << 7 << false << ".....xxx" << 5 << 7;
    // The mouse beside the fields still selects by its height, so a hand that drifts over the
    // labels does not break off the marking.
    QTest::newRow("up with the mouse left of the fields") << 5 << 2 << true << "..xxxx.." << 2 << 5;
    QTest::newRow("down with the mouse left of the fields") << 1 << 3 << true << ".xxx...." << 1 << 3;
    // A drag that stays in one field is ordinary text selection: start and end are both that line,
    // and nothing is marked.
    QTest::newRow("within one field") << 3 << 3 << false << "........" << 3 << 3;
}

void TestPInputLinesMouse::dragOverLinesMarksRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, leftOfField);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    PInputLines form;
    buildFilledGroups(form, 2, 4);
    QVERIFY(showForm(form));
    // The expected ranges assume that the lines stand below each other. If the rows had more than
    // one x position, the form would have laid them out in columns, and this check would say so
    // before the drag fails in a confusing way.
    QSet<int> xs;
    for (QWidget *row : form.visibleRows())
        xs.insert(form.rowPosition(row).x());
    QCOMPARE(xs.size(), 1);

    // Counted from the left edge of the target field, so -20 is outside it on the left.
    const int x = leftOfField ? -20 : 10;
    drag(form, from, to, x);
    // The current line stays where the drag began and does not follow the mouse.
    QCOMPARE(form.currentLine(), from);
    QCOMPARE(marked(form), expected);
    QCOMPARE(form.hasSelection(), expected.contains(QLatin1Char('x')));
    QCOMPARE(form.selectionStart(), start);
    QCOMPARE(form.selectionEnd(), end);
    // moving after the release no longer drags
    QWidget *source = fieldOf(form, from);
    const QPoint p = source->mapFromGlobal(fieldOf(form, 7)->mapToGlobal(QPoint(10, 5)));
    // The same kind of move as in drag, but without a held button. It points at the last line,
    // which would extend the range if the form had missed the release.
    QMouseEvent move(QEvent::MouseMove, p, source->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    QCOMPARE(marked(form), expected);
}

void TestPInputLinesMouse::clickIntoFieldUnmarks()
{
    PInputLines form;
    buildFilledGroups(form, 2, 4);
    QVERIFY(showForm(form));
    // dragging over several lines and back to the first one leaves nothing marked
    drag(form, 1, 4, 10, false);
    QCOMPARE(marked(form), QStringLiteral(".xxxx..."));
    QWidget *source = fieldOf(form, 1);
    QMouseEvent back(QEvent::MouseMove, QPoint(8, 5), source->mapToGlobal(QPoint(8, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &back);
    // The marks disappear as soon as the mouse is back in the pressed field, before the release:
    // the range is worked out again for each move and is not only extended.
    QCOMPARE(marked(form), QStringLiteral("........"));
    QVERIFY(!form.hasSelection());
    QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(8, 5));

    // a marked range is unmarked by a click into any field
    drag(form, 2, 6, 10);
    QCOMPARE(marked(form), QStringLiteral("..xxxxx."));
    QTest::mouseClick(fieldOf(form, 0), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(marked(form), QStringLiteral("........"));
    QVERIFY(!form.hasSelection());
    QCOMPARE(form.currentLine(), 0);

    // a press on a line's label is no click into a field: the range stays
    drag(form, 2, 6, 10);
    QTest::mouseClick(form.data().label(0), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(marked(form), QStringLiteral("..xxxxx."));
    QVERIFY(form.hasSelection());
}

void TestPInputLinesMouse::dragWithCopyPasteForbiddenMarksNothing()
{
    PInputLines form;
    buildFilledGroups(form, 2, 4);
    form.setForbidCopyPaste(true);
    QVERIFY(showForm(form));
    drag(form, 1, 5, 10);
    QCOMPARE(marked(form), QStringLiteral("........"));
    QVERIFY(!form.hasSelection());
}

// ---- the context menu ------------------------------------------------------------------------

void TestPInputLinesMouse::menuEntriesPerForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("forbidCopyPaste");
    QTest::addColumn<bool>("forbidPopup");
    QTest::addColumn<bool>("rowsFile");
    // The texts are listed in menu order, and the whole list is compared, so a moved entry fails
    // just like a missing one.
    QTest::addColumn<QStringList>("entries"); // empty: no menu
    const QString go = QStringLiteral("Gehe zu");
    const QString leeren = QStringLiteral("Leeren");
    // "Markieren" belongs to the clipboard entries: it disappears with them when copy and paste
    // are forbidden.
    const QStringList clip = {QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
                              QStringLiteral("Einfügen"), QStringLiteral("Markieren")};
    const QStringList hist = {QStringLiteral("Rückgängig"), QStringLiteral("Wiederherstellen")};
    QTest::newRow("plain") << QString() << false << false << false << false
                           << (QStringList{go} + clip + QStringList{leeren});
    QTest::newRow("history") << QString() << true << false << false << false
                             << (QStringList{go} + hist + clip + QStringList{leeren});
    QTest::newRow("copy and paste forbidden")
        << QString() << true << true << false << false << (QStringList{go} + hist + QStringList{leeren});
    // The entry for showing and hiding lines appears only when a file for the row configuration is
    // set, and it stands between "Markieren" and "Leeren".
    QTest::newRow("row configuration file")
        << QString() << false << false << false << true
        << (QStringList{go} + clip + QStringList{QStringLiteral("Zeilenanzeige"), leeren});
    QTest::newRow("popup forbidden") << QString() << true << false << true << false << QStringList();
    // A form whose name contains "Dialog" gets no menu, even with the history switched on; the
    // name does not have to be exactly that word.
    QTest::newRow("Dialog") << QStringLiteral("Dialog") << true << false << false << false
                            << QStringList();
    QTest::newRow("named ...Dialog...") << QStringLiteral("AdresseDialogX") << false << false
                                        << false << false << QStringList();
}

void TestPInputLinesMouse::menuEntriesPerForm()
{
    QFETCH(QString, name);
    QFETCH(bool, history);
    QFETCH(bool, forbidCopyPaste);
    QFETCH(bool, forbidPopup);
    QFETCH(bool, rowsFile);
    QFETCH(QStringList, entries);
    // Declared before the form, so the folder still exists while the form is destroyed. It removes
    // itself and the saved configuration at the end of the row.
    QTemporaryDir dir;
    PInputLines form(nullptr, name);
    buildFilledGroups(form, 2, 3);
    form.enableHistory(history);
    form.setForbidCopyPaste(forbidCopyPaste);
    form.setForbidPopup(forbidPopup);
    // The file does not exist yet at this point. Setting its path is enough for the menu entry,
    // but not for hiding lines.
    if (rowsFile)
        form.setConfRowsFile(dir.filePath(QStringLiteral("rows.conf")));
    QVERIFY(showForm(form));
    form.setFocusLine(1);
    const QString before = form.textsOfAllLines();

    QMenu *menu = openMenu(form, 1);
    if (entries.isEmpty()) {
        QVERIFY(!menu);
        // the event is taken by the form: the field's own menu does not open either
        QVERIFY(!QApplication::activePopupWidget());
        // A form without a menu must also ignore the right click as an edit.
        QCOMPARE(form.textsOfAllLines(), before);
        return;
    }
    QVERIFY(menu);
    // The popup is the form's own menu object, which lineMenu hands out, and not one made for this
    // click.
    QCOMPARE(menu, form.lineMenu());
    QCOMPARE(entryTexts(menu), entries);
    QCOMPARE(entryTexts(findEntry(menu, QStringLiteral("Leeren"))->menu()),
             (QStringList{QStringLiteral("Markierte Felder"), QStringLiteral("Aktuelles Feld"),
                          QStringLiteral("Felder unter dem Titel"), QStringLiteral("Alle Felder")}));
    if (!forbidCopyPaste) {
        QCOMPARE(entryTexts(findEntry(menu, QStringLiteral("Einfügen"))->menu()),
                 (QStringList{QStringLiteral("Ab aktuellem Eingabefeld"),
                              QStringLiteral("Automatische Plazierung")}));
        QCOMPARE(entryTexts(findEntry(menu, QStringLiteral("Markieren"))->menu()),
                 (QStringList{QStringLiteral("Zeilengruppe"), QStringLiteral("Alle Zeilen")}));
        // The path leads to the entry, keys is its expected shortcut and id the number stored in
        // the action's data. An id of 0 means that the number is not checked.
        const struct { const char *path; const char *keys; int id; } keyed[] = {
            {"Ausschneiden", "Ctrl+X", 222},
            {"Kopieren", "Ctrl+C", 333},
            {"Einfügen", "", 666},
            {"Einfügen/Ab aktuellem Eingabefeld", "Ctrl+V", 444},
            {"Einfügen/Automatische Plazierung", "", 555},
            {"Markieren/Alle Zeilen", "", 0},
        };
        for (const auto &k : keyed) {
            QAction *a = findEntry(menu, QString::fromUtf8(k.path));
            QVERIFY2(a, k.path);
            QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(k.keys)));
            if (k.id)
                QCOMPARE(a->data().toInt(), k.id);
        }
    }
    if (history) {
        // The history entries carry their numbers in the action's data like the clipboard ones, so
        // both the shortcut and the number must stay fixed.
        QCOMPARE(findEntry(menu, QStringLiteral("Rückgängig"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(findEntry(menu, QStringLiteral("Rückgängig"))->data().toInt(), 101);
        QCOMPARE(findEntry(menu, QStringLiteral("Wiederherstellen"))->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+Y")));
        QCOMPARE(findEntry(menu, QStringLiteral("Wiederherstellen"))->data().toInt(), 102);
    }
    if (rowsFile) {
        QCOMPARE(entryTexts(findEntry(menu, QStringLiteral("Zeilenanzeige"))->menu()),
                 (QStringList{QStringLiteral("Konfig. speichern"),
                              QStringLiteral("Zeilengruppe anzeigen"),
                              QStringLiteral("Alle Zeilen anzeigen")}));
        // The entries remain usable after the menu is closed, so the action can be found and
        // triggered without a popup in the way.
        menu->close();
        // once the file exists the menu also offers to hide the lines it names
        findEntry(menu, QStringLiteral("Zeilenanzeige/Konfig. speichern"))->trigger();
        QVERIFY(QFile::exists(form.confRowsFile()));
        // The menu is filled again at each opening, which is when the form notices that the file
        // now exists and adds the fourth entry.
        QMenu *again = openMenu(form, 1);
        QVERIFY(again);
        QCOMPARE(entryTexts(findEntry(again, QStringLiteral("Zeilenanzeige"))->menu()),
                 (QStringList{QStringLiteral("Konfig. speichern"),
                              QStringLiteral("Zeilengruppe anzeigen"),
                              QStringLiteral("Alle Zeilen anzeigen"),
                              QStringLiteral("Zeilen gemäss Konf. ausblenden")}));
        // refilled, not appended to
        QCOMPARE(entryTexts(again), entries);
    }
}

void TestPInputLinesMouse::menuOpensAtClickAndListsGroups()
{
    PInputLines form;
    form.addTitle(QStringLiteral("Person"));
    form.addLine(QStringLiteral("Name"), QString());
    form.addLine(QStringLiteral("Vorname"), QString());
    form.addTitle(QStringLiteral("Adresse"));
    form.addLine(QStringLiteral("Strasse"), QString());
    form.addTitle(QStringLiteral("Telefon"));
    form.addLine(QStringLiteral("Privat"), QString());
    form.addLine(QStringLiteral("Geschäft"), QString());
    QVERIFY(showForm(form));
    form.setFocusLine(0);
    QPoint global;
    QMenu *menu = openMenu(form, 2, &global);
    QVERIFY(menu);
    QCOMPARE(menu->pos(), global);
    // One entry per titled group, in the order of the titles; each of them is a target to jump to.
    QCOMPARE(entryTexts(findEntry(menu, QStringLiteral("Gehe zu"))->menu()),
             (QStringList{QStringLiteral("Person"), QStringLiteral("Adresse"),
                          QStringLiteral("Telefon")}));
    menu->close();
    // a right click on another line opens the same, refilled menu there
    QMenu *second = openMenu(form, 4, &global);
    // The same object comes back, so pointers to its entries taken before a second opening may no
    // longer be valid. The group list below has three entries again, not six.
    QCOMPARE(second, menu);
    QCOMPARE(second->pos(), global);
    QCOMPARE(entryTexts(findEntry(second, QStringLiteral("Gehe zu"))->menu()),
             (QStringList{QStringLiteral("Person"), QStringLiteral("Adresse"),
                          QStringLiteral("Telefon")}));
}

void TestPInputLinesMouse::menuOnLabelsBackgroundAndScrollBars()
{
    PInputLines form;
    buildFilledGroups(form, 6, 6);
    QVERIFY(showForm(form));
    form.setFocusLine(0);
    struct Target { const char *what; QWidget *widget; };
    // Places without a field of their own. Scroll bars have a standard context menu in Qt, which
    // has to give way to the form's menu.
    const Target targets[] = {
        {"label", form.data().label(1)},
        {"contents", form.widget()},
        {"vertical scroll bar", form.verticalScrollBar()},
        {"horizontal scroll bar", form.horizontalScrollBar()},
    };
    for (const Target &t : targets) {
        const QPoint local(3, 3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, t.widget->mapToGlobal(local));
        // a menu of the widget's own would block here; this closes it again
        bool ownMenu = false;
        QTimer guard;
        guard.setSingleShot(true);
        // If a widget runs its own menu, sendEvent does not return until that menu closes. The
        // timer still fires in the menu's event loop, notes the foreign popup and closes it, so
        // the test fails instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [&]() {
            QWidget *p = QApplication::activePopupWidget();
            if (p && p != form.lineMenu()) {
                ownMenu = true;
                p->close();
            }
        });
        // Started before the event is sent, since a blocking menu would not let a later line run.
        guard.start(300);
        QApplication::sendEvent(t.widget, &event);
        QVERIFY2(!ownMenu, t.what);
        QApplication::processEvents();
        QWidget *popup = QApplication::activePopupWidget();
        // The text in t.what names the place in the failure message, which otherwise would be the
        // same for all four targets.
        QVERIFY2(popup && popup == form.lineMenu(), t.what);
        // (a menu that would leave the screen is moved up by Qt)
        QCOMPARE(popup->pos().x(), t.widget->mapToGlobal(local).x());
        popup->close();
    }
}

void TestPInputLinesMouse::cutAndCopyNeedASelection()
{
    PInputLines form;
    buildFilledGroups(form, 2, 4);
    QVERIFY(showForm(form));
    form.setFocusLine(1);
    QMenu *menu = openMenu(form, 1);
    QVERIFY(menu);
    // A focused line alone is not enough: both entries need a range of marked lines.
    QVERIFY(!findEntry(menu, QStringLiteral("Ausschneiden"))->isEnabled());
    QVERIFY(!findEntry(menu, QStringLiteral("Kopieren"))->isEnabled());
    menu->close();

    drag(form, 1, 3, 10);
    // Opening the menu inside the marked range must not unmark it, unlike a left click into a
    // field.
    menu = openMenu(form, 2);
    QVERIFY(menu);
    QVERIFY(findEntry(menu, QStringLiteral("Ausschneiden"))->isEnabled());
    QVERIFY(findEntry(menu, QStringLiteral("Kopieren"))->isEnabled());
    menu->close();

    // dragging back to a single line withdraws them again
    drag(form, 3, 3, 10);
    QVERIFY(!form.hasSelection());
    menu = openMenu(form, 3);
    QVERIFY(menu);
    QVERIFY(!findEntry(menu, QStringLiteral("Kopieren"))->isEnabled());
}

void TestPInputLinesMouse::pasteNeedsClipboardOrBuffer()
{
    // The form is built once and only the clipboard changes between the cases, so the entries'
    // state has to be worked out anew at each opening.
    PInputLines form;
    buildFilledGroups(form, 1, 3);
    QVERIFY(showForm(form));
    form.setFocusLine(0);
    // The parent entry is checked with its two children, because a disabled parent would make
    // enabled children unreachable.
    const QStringList paths = {QStringLiteral("Einfügen"),
                               QStringLiteral("Einfügen/Ab aktuellem Eingabefeld"),
                               QStringLiteral("Einfügen/Automatische Plazierung")};
    struct Case { QString clipboard; bool block; bool enabled; };
    const Case cases[] = {
        {QString(), false, false},
        {QStringLiteral(" \n\t "), false, false},
        {QStringLiteral("Text"), false, true},
        {QStringLiteral("\n\n"), true, true}, // a block of empty lines
    };
    for (const Case &c : cases) {
        if (c.clipboard.isEmpty())
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setText(c.clipboard);
        // On systems with a separate mouse selection, such as X11, text selected elsewhere could
        // otherwise count as something to paste.
        if (QApplication::clipboard()->supportsSelection())
            QApplication::clipboard()->clear(QClipboard::Selection);
        // Comes after the plain text because it puts its own content on the clipboard. The text is
        // again only line ends, but together with the block of form lines it counts as content:
        // pasting empty lines is a valid way to clear fields.
        if (c.block)
            PInputLines::putBlockOnClipboard({form.formKind(), 0, 1, {"", ""}}, c.clipboard);
        QMenu *menu = openMenu(form, 0);
        QVERIFY(menu);
        for (const QString &path : paths)
            QVERIFY2(findEntry(menu, path)->isEnabled() == c.enabled, qPrintable(path + c.clipboard));
        menu->close();
    }
}

void TestPInputLinesMouse::undoRedoAvailability()
{
    PInputLines form;
    buildFilledGroups(form, 1, 3);
    form.enableHistory(true);
    QVERIFY(showForm(form));
    form.setFocusLine(0);
    // Gives two digits, undo first and redo second, 1 for enabled: "10" means that there is
    // something to undo and nothing to redo. It closes the menu again so that the next call starts
    // clean.
    auto availability = [&](int line) {
        QMenu *menu = openMenu(form, line);
        const QString s = menu ? QString::fromLatin1("%1%2")
                                     .arg(findEntry(menu, QStringLiteral("Rückgängig"))->isEnabled())
                                     .arg(findEntry(menu, QStringLiteral("Wiederherstellen"))->isEnabled())
                               : QStringLiteral("no menu");
        if (menu)
            menu->close();
        return s;
    };
    // The texts set while building the form are not a step that can be undone.
    QCOMPARE(availability(0), QStringLiteral("00"));
    // a change typed in a field is recorded when the menu opens
    QTest::keyClicks(fieldOf(form, 0), QStringLiteral("X"));
    QCOMPARE(availability(0), QStringLiteral("10"));
    // From here the states follow one recorded step: undo turns "t0X" into "t0" and leaves only
    // redo, "01"; redo brings "t0X" back and leaves only undo, "10".
    QVERIFY(chooseEntry(form, 0, QStringLiteral("Rückgängig")));
    QCOMPARE(form.text(0), QStringLiteral("t0"));
    QCOMPARE(availability(0), QStringLiteral("01"));
    QVERIFY(chooseEntry(form, 0, QStringLiteral("Wiederherstellen")));
    QCOMPARE(form.text(0), QStringLiteral("t0X"));
    QCOMPARE(availability(0), QStringLiteral("10"));
}

void TestPInputLinesMouse::entriesDoWhatTheySay_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("dragFirst"); // drag over lines 1 .. 2 before opening the menu
    QTest::addColumn<int>("focusLine");
    QTest::addColumn<QString>("texts");  // textsOfAllLines afterwards
    // Marks are compared after the action as well, since clearing, cutting and copying leave the
    // range marked.
    QTest::addColumn<QString>("marks");  // marked lines afterwards
    // two groups of three lines, line 4 read-only
    QTest::newRow("Leeren/Markierte Felder")
        << "Leeren/Markierte Felder" << true << 1 << "t0\t\t\tt3\tt4\tt5\t" << ".xx...";
    // With nothing marked the entry does nothing; it does not fall back to the current line.
    QTest::newRow("Leeren/Markierte Felder without marks")
        << "Leeren/Markierte Felder" << false << 1 << "t0\tt1\tt2\tt3\tt4\tt5\t" << "......";
    QTest::newRow("Leeren/Aktuelles Feld")
        << "Leeren/Aktuelles Feld" << false << 5 << "t0\tt1\tt2\tt3\tt4\t\t" << "......";
    QTest::newRow("Leeren/Felder unter dem Titel")
        << "Leeren/Felder unter dem Titel" << false << 3 << "t0\tt1\tt2\t\tt4\t\t" << "......";
    QTest::newRow("Leeren/Alle Felder")
        << "Leeren/Alle Felder" << false << 0 << "\t\t\t\tt4\t\t" << "......";
    QTest::newRow("Markieren/Zeilengruppe")
        << "Markieren/Zeilengruppe" << false << 5 << "t0\tt1\tt2\tt3\tt4\tt5\t" << "...x.x";
    QTest::newRow("Markieren/Alle Zeilen")
        << "Markieren/Alle Zeilen" << false << 2 << "t0\tt1\tt2\tt3\tt4\tt5\t" << "xxxxxx";
    // Cutting empties the marked lines but leaves them marked, so the texts differ from the
    // "Kopieren" row and the marks do not.
    QTest::newRow("Ausschneiden")
        << "Ausschneiden" << true << 1 << "t0\t\t\tt3\tt4\tt5\t" << ".xx...";
    QTest::newRow("Kopieren") << "Kopieren" << true << 1 << "t0\tt1\tt2\tt3\tt4\tt5\t" << ".xx...";
}

void TestPInputLinesMouse::entriesDoWhatTheySay()
{
    QFETCH(QString, entry);
    QFETCH(bool, dragFirst);
    QFETCH(int, focusLine);
    QFETCH(QString, texts);
    QFETCH(QString, marks);
    PInputLines form;
    buildFilledGroups(form, 2, 3);
    form.setLineReadOnly(4, true);
    QVERIFY(showForm(form));
    if (dragFirst) {
        drag(form, focusLine, 2, 10);
        QCOMPARE(marked(form), QStringLiteral(".xx..."));
    } else {
        // Uses a real click instead of setFocusLine, so the current line is set the way a user
        // sets it before opening the menu.
        QTest::mouseClick(fieldOf(form, focusLine), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(form.currentLine(), focusLine);
    }
    QVERIFY(chooseEntry(form, focusLine, entry));
    QCOMPARE(form.textsOfAllLines(), texts);
    QCOMPARE(marked(form), marks);
    if (entry == QLatin1String("Ausschneiden") || entry == QLatin1String("Kopieren")) {
        // Other programs get the plain text, one line per field with a line end after each. The
        // block beside it records the kind of form, which lets a later paste recognise its own
        // lines. For a cut the texts must have been taken before the fields were emptied.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("t1\nt2\n"));
        const PInputLinesBlock block = PInputLines::clipboardBlock();
        QCOMPARE(block.kind, form.formKind());
        QCOMPARE(block.texts, (QStringList{"t1", "t2"}));
    }
}

void TestPInputLinesMouse::copyByMenuPastesIntoAnotherForm()
{
    PInputLines source;
    buildFilledGroups(source, 1, 5);
    QVERIFY(showForm(source));
    drag(source, 2, 4, 10);
    QVERIFY(chooseEntry(source, 3, QStringLiteral("Kopieren")));
    // Hidden so that the target forms can become the active window. The copied lines stay on the
    // clipboard for all the cases below.
    source.hide();

    // A form of the same kind takes the lines at their places or from the current field; one
    // of another kind takes the copied text from the current field only.
    struct Case { const char *entry; int focus; bool sameKind; QString texts; };
    const Case cases[] = {
        {"Einfügen/Automatische Plazierung", 0, true, QStringLiteral("\t\tt2\tt3\tt4\t")},
        {"Einfügen/Ab aktuellem Eingabefeld", 0, true, QStringLiteral("t2\tt3\tt4\t\t\t")},
        {"Einfügen/Ab aktuellem Eingabefeld", 3, true, QStringLiteral("\t\t\tt2\tt3\t")},
        {"Einfügen/Automatische Plazierung", 0, false, QStringLiteral("\t\t\t\t\t")},
        {"Einfügen/Ab aktuellem Eingabefeld", 3, false, QStringLiteral("\t\t\tt2\tt3\t")},
    };
    for (const Case &c : cases) {
        PInputLines target;
        // Built with the same titles, keys and number of lines, it counts as the same kind even
        // though its texts are cleared. The other form has five lines too, but neither titles nor
        // keys.
        if (c.sameKind) {
            buildFilledGroups(target, 1, 5);
            target.clearLines();
        } else {
            for (int i = 0; i < 5; ++i)
                target.addLine(QStringLiteral("L%1").arg(i), QString());
        }
        QVERIFY(showForm(target));
        QTest::mouseClick(fieldOf(target, c.focus), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(target.currentLine(), c.focus);
        QVERIFY2(chooseEntry(target, c.focus, QString::fromUtf8(c.entry)), c.entry);
        QCOMPARE(target.textsOfAllLines(), c.texts);
    }
}

void TestPInputLinesMouse::gotoEntryFocusesGroup()
{
    PInputLines form;
    buildFilledGroups(form, 3, 2);
    QWidget tabHost; // going to a group by its title needs the form's tab bar
    form.makeTabBar(&tabHost);
    QVERIFY(showForm(form));
    form.setFocusLine(0);
    QVERIFY(chooseEntry(form, 0, QStringLiteral("Gehe zu/Gruppe 3")));
    // The focus may arrive only after the event loop has run, so the comparison is repeated until
    // it holds or the time limit passes.
    QTRY_COMPARE(form.currentLine(), 4);
    QVERIFY(chooseEntry(form, 4, QStringLiteral("Gehe zu/Gruppe 2")));
    QTRY_COMPARE(form.currentLine(), 2);
}

void TestPInputLinesMouse::groupOfSpacerIsTheGroupItCloses()
{
    PInputLines form;
    buildFilledGroups(form, 3, 3);
    QVERIFY(showForm(form));
    form.hideLine(1);
    form.hideLine(4);
    QVERIFY(form.isLineHidden(1) && form.isLineHidden(4));
    // The first spacer closes group 1: "Zeilengruppe anzeigen" over it shows group 1 again.
    QList<QWidget *> spacers;
    // Only visible rows are searched, in their order on the form, so first() lies between groups 1
    // and 2 and last() between groups 2 and 3.
    for (QWidget *row : form.visibleRows()) {
        if (row->objectName() == QLatin1String("EmptyField"))
            spacers.append(row);
    }
    QCOMPARE(spacers.size(), 2);
    // A press on a spacer names its line (the label itself leaves the event unaccepted).
    const auto pressOn = [](QWidget *spacer) {
        // Sent by hand as a press alone; a release is not needed, because the press already sets
        // the group that showLinesActiveGroup works on.
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), spacer->mapToGlobal(QPoint(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(spacer, &press);
    };
    pressOn(spacers.first());
    form.showLinesActiveGroup();
    QVERIFY(!form.isLineHidden(1));
    QVERIFY(form.isLineHidden(4));
    pressOn(spacers.last());
    form.showLinesActiveGroup();
    QVERIFY(!form.isLineHidden(4));
}

VESK_TEST(TestPInputLinesMouse)
#include "tst_pinputlines_mouse.moc"
