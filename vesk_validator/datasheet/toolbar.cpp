// DATA::ToolBar and DATA::Action.
#include "toolbar.h"

#include "button.h"
#include "combobox.h"
#include "iconpixmap.h"
#include "view.h"
#include "widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace DATA {

namespace {

// The one bookmark box of the process, parentless until a tool bar shows it; the tool bars that
// have a place for it, newest last; and the one connection of its choice to a widget.
struct ToolBarBookmarks
{
    // Guarded pointer: the box turns null here once it is deleted, so every user of it tests for
    // null first, and addBookmarkGroup makes a new one when needed.
    QPointer<P5::ComboBox> box;
    // A holder that dies with its tool bar leaves a null entry behind, which
    // toolBarPlaceBookmarkBox skips. The order matters: the last living entry gets the box.
    QList<QPointer<QWidget>> holders;
    // Kept so that updateBookmarkBox can cut the link to the previous widget before it makes the
    // next one.
    QMetaObject::Connection choice;
};

// Built on first use and shared by all tool bars. It has no lock and holds widgets, so it belongs
// to the GUI thread. The guarded pointers own nothing: deletion is left to whichever parent the
// box has.
ToolBarBookmarks &toolBarBookmarks()
{
    static ToolBarBookmarks bookmarks;
    return bookmarks;
}

// Puts the box into the newest place that still lives, or takes it out of every tool bar.
void toolBarPlaceBookmarkBox(const QWidget *leaving)
{
    // `leaving` names a holder that must not be chosen although it still exists: a tool bar's
    // destructor runs while its child widgets are alive, so the guarded pointer to its holder is
    // not yet null.
    ToolBarBookmarks &b = toolBarBookmarks();
    if (!b.box)
        return;
    for (int i = b.holders.size() - 1; i >= 0; --i) {
        QWidget *holder = b.holders.at(i);
        if (!holder || holder == leaving)
            continue;
        // Changing the parent hides a widget and takes it out of its old layout, so this is
        // skipped when the box is already in place. After a real move the show() below is what
        // makes it visible again.
        if (b.box->parentWidget() != holder) {
            b.box->setParent(holder);
            holder->layout()->addWidget(b.box);
        }
        b.box->show();
        return;
    }
    // No place is left. A visible widget without parent would be a window of its own, hence the
    // hiding. Giving up the parent also keeps the box from being deleted together with the holder.
    b.box->hide();
    b.box->setParent(nullptr);
}

// The number after a prefix keyword; 0 when there is none or it is no number.
int toolBarKeywordNumber(const QString &keyword, int prefixLength)
{
    // A keyword that ends with its prefix leaves an empty rest, which toInt() turns into 0;
    // "bookmarkstext80" with prefix length 13 gives 80.
    return keyword.mid(prefixLength).toInt();
}

// An MDI sub-window by its class (Qt gives it no object name) or by the object name a host set.
bool toolBarIsMdiWindow(const QWidget *widget)
{
    // inherits() compares class names up the inheritance chain, so subclasses count as well. A
    // null widget gives false, which toolBarInMdiWindow relies on for a missing grandparent.
    return widget
           && (widget->inherits("QMdiSubWindow")
               || widget->objectName() == QLatin1String("QMdiSubWindow"));
}

bool toolBarInMdiWindow(const QWidget *widget)
{
    // Looks at the parent and the grandparent only: a sheet may sit directly in the sub-window or
    // inside one container. One nested deeper counts as an ordinary window's sheet in
    // activeWidget.
    const QWidget *parent = widget->parentWidget();
    return parent && (toolBarIsMdiWindow(parent) || toolBarIsMdiWindow(parent->parentWidget()));
}

} // namespace

// The measures shared by the controls of one createTools call, taken once so that buttons, labels
// and fields match in font and height.
struct ToolBar::ToolMetrics
{
    QFont font;
    int iconHeight = 0;
    int textMargin = 0;
    // The bare text width in pixels; callers add textMargin themselves.
    int width(const QString &text) const { return QFontMetrics(font).horizontalAdvance(text); }
};

ToolBar::ToolBar(const QString &title, QWidget *parent) : QToolBar(title, parent)
{
    setFloatable(true);
    setMovable(true);
}

// This body runs before the base class deletes the child widgets, so a box sitting in this bar's
// holder has been moved out by the time the holder goes.
ToolBar::~ToolBar()
{
    // The box is not ours: it moves on to another tool bar or waits without parent.
    if (bookmarkHolder)
        toolBarPlaceBookmarkBox(bookmarkHolder);
}

// Adds the controls in the order of the keywords, upper or lower case alike; a further call
// appends to what is there. attachWidget hands a widget the search box as it stands at that
// moment, so the search keyword has to be handled before widgets are attached.
void ToolBar::createTools(const QStringList &keywords)
{
    // Only the size is fixed; the family comes from the bar's font at this moment. Widths computed
    // from it are not computed again when attachWidget later sets another font on the bar.
    ToolMetrics m;
    m.font = font();
    m.font.setPointSize(11);
    const QFontMetrics metrics(m.font);
    // Icons are one text line plus 4 pixels high, which keeps them level with the text buttons.
    // The width of three X is the spare room around each caption.
    m.iconHeight = metrics.lineSpacing() + 4;
    m.textMargin = metrics.horizontalAdvance(QStringLiteral("XXX"));

    for (const QString &raw : keywords) {
        const QString k = raw.toLower();
        // No keyword fits two branches: the short names are compared whole, so "bookmarkstext"
        // does not match "bookmarks", nor "historywithmenu" match "history".
        if (k == QLatin1String("separator")) {
            addSeparator();
        } else if (k == QLatin1String("multilines")) {
            addMenuButton(m, "multiLines",
                          QStringLiteral("Umschalten Ein-/Mehrzeiliger Text pro Zeile"),
                          &ToolBar::setUnsetMultiLines,
                          {{QStringLiteral("Maximale Anzahl Linien pro Zeile"),
                            &ToolBar::setMaximumLinesPerRow}});
            addMenuButton(m, "pxAdjColumns32", QStringLiteral("Spaltenbreiten anpassen"),
                          &ToolBar::optimizeAllColWidths,
                          {{QStringLiteral("Breite der markierte Spalte anpassen"),
                            &ToolBar::optimizeCurrentColWidth}});
        } else if (k == QLatin1String("reset")) {
            addTextButton(m, QStringLiteral("Reset"),
                          QStringLiteral("Zurücksetzen auf erste unsortierte Ansicht"),
                          &ToolBar::resetToFirstLook);
        } else if (k == QLatin1String("editor")) {
            addTextButton(m, QStringLiteral("Ed"), QStringLiteral("Editor anzeigen/verstecken"),
                          &ToolBar::showHideSecondEditor);
            // Remembered because its caption is also the state that showSourceInSecondEditor reads
            // and switches.
            sourceButton = addTextButton(m, QStringLiteral("Src"),
                                         QStringLiteral("Editor PlainText anzeigen"),
                                         &ToolBar::showSourceInSecondEditor);
        } else if (k == QLatin1String("calculate")) {
            addTextButton(m, QStringLiteral("Calc"),
                          QStringLiteral("Zellen berechnen Formeln: Ein/Aus"),
                          &ToolBar::enableDisableCalculating);
        } else if (k == QLatin1String("gotoline")) {
            addLabel(m, QStringLiteral(" Gehe zu Zeile: "), QString());
            m_rowField = new QLineEdit(this);
            m_rowField->setFont(m.font);
            // Room for five digits plus the margin. It is a width, not a limit: longer numbers can
            // still be typed.
            m_rowField->setFixedWidth(m.width(QStringLiteral("99999")) + m.textMargin);
            // Return in the field and the "->" button lead to the same slot, which reads the field
            // itself.
            connect(m_rowField, &QLineEdit::returnPressed, this, &ToolBar::gotoRow);
            addWidget(m_rowField);
            addTextButton(m, QStringLiteral("->"), QStringLiteral("Gehe zu Zeilennummer"),
                          &ToolBar::gotoRow);
        } else if (k == QLatin1String("historyselectedrows")) {
            addIconButton(m, "back", QStringLiteral("Gehe zu vorher markierter Zeile"),
                          &ToolBar::gotoRowBack);
            addSeparator();
            addIconButton(m, "forward", QStringLiteral("Gehe zu nachher markierter Zeile"),
                          &ToolBar::gotoRowForward);
        } else if (k == QLatin1String("zoom")) {
            addIconButton(m, "zoomIn", QStringLiteral("Schrift vergrössern"), &ToolBar::zoomIn);
            addSeparator();
            addIconButton(m, "zoomStd", QStringLiteral("Schrift Standardgrösse"),
                          &ToolBar::zoomStandard);
            addSeparator();
            addIconButton(m, "zoomOut", QStringLiteral("Schrift verkleinern"), &ToolBar::zoomOut);
        } else if (k == QLatin1String("fontbold")) {
            addIconButton(m, "tarvinBold", QStringLiteral("Schrift fett umschalten"),
                          &ToolBar::setUnsetFontBold);
        } else if (k.startsWith(QLatin1String("bookmarkstext"))) {
            // The prefix has 13 letters; the number after it is extra width in pixels for the box,
            // none when it is missing.
            addBookmarkGroup(m, toolBarKeywordNumber(k, 13));
        } else if (k == QLatin1String("bookmarks")) {
            addIconButton(m, "setMark", QStringLiteral("Setze oder lösche Lesezeichen"),
                          &ToolBar::setUnsetBookmark);
            addSeparator();
            addIconButton(m, "markForward", QStringLiteral("Gehe zum nächstunteren Lesezeichen"),
                          &ToolBar::gotoNextBookmark);
            addSeparator();
            addIconButton(m, "markBack", QStringLiteral("Gehe zum nächstoberen Lesezeichen"),
                          &ToolBar::gotoPrevBookmark);
            addSeparator();
            addIconButton(m, "markCont",
                          QStringLiteral("Gehe fortlaufend zum nächsten Lesezeichen"),
                          &ToolBar::continueToBookmark);
            addSeparator();
            addIconButton(m, "marksDelete", QStringLiteral("Lösche alle Lesezeichen"),
                          &ToolBar::deleteAllBookmarks);
        } else if (k == QLatin1String("history")) {
            addIconButton(m, "undo", QStringLiteral("Inhalt zurücksetzen"), &ToolBar::historyBack);
            addSeparator();
            addIconButton(m, "redo", QStringLiteral("Inhalt wiederherstellen"),
                          &ToolBar::historyForward);
        } else if (k == QLatin1String("historywithmenu")) {
            // The entry with an empty text and a null slot becomes a separator line in the menu.
            addMenuButton(m, "undo", QStringLiteral("Inhalt zurücksetzen"), &ToolBar::historyBack,
                          {{QStringLiteral("History anzeigen"), &ToolBar::showHistory},
                           {QString(), nullptr},
                           {QStringLiteral("Alle Daten auf die Anfangswerte der History setzen"),
                            &ToolBar::setAllDataToOriginValuesFromHistory}});
            addSeparator();
            addMenuButton(m, "redo", QStringLiteral("Inhalt wiederherstellen"),
                          &ToolBar::historyForward,
                          {{QStringLiteral("History anzeigen"), &ToolBar::showHistory},
                           {QString(), nullptr},
                           {QStringLiteral("Alle Daten auf die Endwerte der History setzen"),
                            &ToolBar::setAllDataToLastValuesFromHistory}});
        } else if (k == QLatin1String("searchreplacetext")) {
            // With a null slot the click stays unconnected here; the button can still be found by
            // its object name, "findText".
            addIconButton(m, "findText", QStringLiteral("Suche nach Text"), nullptr);
        } else if (k.startsWith(QLatin1String("searchtext"))) {
            // The bare keyword has 10 letters and gets a minimum width of 200 pixels;
            // "searchtext350" gives 350. A rest that is no number gives 0, so no minimum is asked
            // for.
            addSearchGroup(m, k.size() <= 10 ? 200 : toolBarKeywordNumber(k, 10));
        } else if (k == QLatin1String("loadfromfile")) {
            addIconButton(m, "fileOpen", QString(), &ToolBar::loadFromFile);
        } else if (k == QLatin1String("savetofile")) {
            addIconButton(m, "fileSave", QString(), &ToolBar::saveToFile);
        } else if (k == QLatin1String("topdf")) {
            addIconButton(m, "pdf", QStringLiteral("Als PDF-Datei anzeigen"), nullptr);
        } else if (k == QLatin1String("print")) {
            addIconButton(m, "print", QStringLiteral("Drucken"), nullptr);
        } else if (k == QLatin1String("exit")) {
            // Built by hand because addIconButton connects to slots of the tool bar only, while
            // this click goes to the application.
            auto *button = new QToolButton(this);
            button->setCursor(Qt::PointingHandCursor);
            const QPixmap pixmap = P5::iconPixmap(QStringLiteral("exit"), m.iconHeight);
            button->setIcon(QIcon(pixmap));
            button->setIconSize(pixmap.size());
            button->setToolTip(QStringLiteral("Programm beenden"));
            connect(button, &QToolButton::clicked, qApp, &QCoreApplication::quit);
            addWidget(button);
        } else if (k == QLatin1String("btx_loadfromfile")) {
            addTextButton(m, QStringLiteral("Load from file"), QString(), &ToolBar::loadFromFile);
        } else if (k == QLatin1String("btx_savetofile")) {
            addTextButton(m, QStringLiteral("Save to file"), QString(), &ToolBar::saveToFile);
        } else if (k == QLatin1String("btx_savetofileas")) {
            addTextButton(m, QStringLiteral("Save to file as"), QString(), &ToolBar::saveToFileAs);
        }
        // Any other keyword (also the recognised ones without controls) adds nothing.
    }
}

// The icon's name doubles as the object name, so two buttons with the same icon in one bar share
// it. `slot` may be null, which leaves the button without a connection.
void ToolBar::addIconButton(const ToolMetrics &m, const char *icon, const QString &tip,
                            void (ToolBar::*slot)())
{
    auto *button = new QToolButton(this);
    button->setCursor(Qt::PointingHandCursor);
    const QPixmap pixmap = P5::iconPixmap(QLatin1String(icon), m.iconHeight);
    button->setIcon(QIcon(pixmap));
    // The icon size is taken from the pixmap, so icons that are wider than high are not squeezed
    // into a square.
    button->setIconSize(pixmap.size());
    button->setToolTip(tip);
    button->setObjectName(QLatin1String(icon));
    if (slot)
        connect(button, &QToolButton::clicked, this, slot);
    addWidget(button);
}

// Extends an icon button by a menu: a click on the button itself still runs `slot`, its arrow
// opens the entries.
void ToolBar::addMenuButton(const ToolMetrics &m, const char *icon, const QString &tip,
                            void (ToolBar::*slot)(),
                            const QList<QPair<QString, void (ToolBar::*)()>> &entries)
{
    addIconButton(m, icon, tip, slot);
    // addIconButton returns nothing, but its addWidget() has just appended an action, so the last
    // action's widget is the new button. Nothing may be added to the bar between these two lines.
    auto *button = qobject_cast<QToolButton *>(widgetForAction(actions().constLast()));
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The button is made the parent because QToolButton::setMenu() does not take ownership; the
    // menu then goes with its button.
    auto *menu = new QMenu(button);
    for (const auto &entry : entries) {
        if (!entry.second)
            menu->addSeparator();
        else
            menu->addAction(entry.first, this, entry.second);
    }
    button->setMenu(menu);
}

// Unlike addIconButton this connects without a test, so `slot` must be given. The button belongs
// to the tool bar; the returned pointer is for callers that change it later.
P5::Button *ToolBar::addTextButton(const ToolMetrics &m, const QString &caption, const QString &tip,
                                   void (ToolBar::*slot)())
{
    auto *button = new P5::Button(caption, this);
    button->setFont(m.font);
    // Fixed for the caption given now. A later setText() does not widen the button: "Html" has to
    // fit into the width of "Src" plus the margin.
    button->setFixedWidth(m.width(caption) + m.textMargin);
    button->setToolTip(tip);
    connect(button, &QAbstractButton::clicked, this, slot);
    addWidget(button);
    return button;
}

void ToolBar::addLabel(const ToolMetrics &m, const QString &caption, const QString &tip)
{
    auto *label = new QLabel(caption, this);
    label->setFont(m.font);
    label->setFixedWidth(m.width(caption) + m.textMargin);
    label->setToolTip(tip);
    addWidget(label);
}

// Gives this bar a place for the shared bookmark box and brings the box there. Since there is one
// box, the font and width set here also hold when it later moves back to an older tool bar.
void ToolBar::addBookmarkGroup(const ToolMetrics &m, int extraWidth)
{
    ToolBarBookmarks &b = toolBarBookmarks();
    if (!b.box) {
        // Created without parent; toolBarPlaceBookmarkBox at the end gives it one. This also runs
        // again if an earlier box was deleted.
        b.box = new P5::ComboBox(nullptr);
        b.box->setObjectName(QStringLiteral("bookmarkBox"));
    }
    const int width = m.width(QStringLiteral("Zeile 100000")) + m.textMargin + extraWidth;
    b.box->setFont(m.font);
    b.box->setFixedWidth(width);
    // The empty holder stays in the bar for good, so the box can leave and come back to the same
    // position among the controls.
    if (!bookmarkHolder) {
        bookmarkHolder = new QWidget(this);
        auto *layout = new QHBoxLayout(bookmarkHolder);
        layout->setContentsMargins(0, 0, 0, 0);
        addWidget(bookmarkHolder);
        b.holders.append(bookmarkHolder);
    } else {
        // A second group in the same tool bar: this place becomes the newest again.
        b.holders.removeAll(bookmarkHolder);
        // Appending makes this holder the newest, and the call below, with no holder excluded,
        // therefore chooses it.
        b.holders.append(bookmarkHolder);
    }
    toolBarPlaceBookmarkBox(nullptr);
}

void ToolBar::addSearchGroup(const ToolMetrics &m, int minimumWidth)
{
    addLabel(m, QStringLiteral(" Suche:"), QStringLiteral("Textsuche in aktiver Spalte"));
    m_searchBox = new P5::ComboBox(this);
    m_searchBox->setFont(m.font);
    m_searchBox->setMinimumWidth(minimumWidth);
    // The box must be editable before lineEdit() is used below: until then it has no line edit to
    // connect to.
    m_searchBox->setEditable(true);
    m_searchBox->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_searchBox->clear();
    // Filled before the connections are made: the first item put into an empty editable box
    // becomes its text, which would otherwise reach setTextToFind as if typed.
    m_searchBox->insertItems(0, searchHistory);
    connect(m_searchBox->lineEdit(), &QLineEdit::textChanged, this, &ToolBar::setTextToFind);
    // Needed beside textChanged: choosing the entry that already stands in the field changes no
    // text, yet is still passed on.
    connect(m_searchBox, &QComboBox::textActivated, this, &ToolBar::setTextToFind);
    connect(m_searchBox, &P5::ComboBox::pressedReturnKey, this, &ToolBar::findTextByReturn);
    connect(m_searchBox, &P5::ComboBox::pressedF3Key, this, &ToolBar::findText);
    connect(m_searchBox, &P5::ComboBox::pressedF4Key, this, &ToolBar::findTextRev);
    connect(m_searchBox, &P5::ComboBox::pressedF5Key, this, &ToolBar::findTextExact);
    connect(m_searchBox, &P5::ComboBox::pressedF6Key, this, &ToolBar::findTextOnlyLeft);
    addWidget(m_searchBox);
    addTextButton(m, QStringLiteral(">>"), QString(), &ToolBar::findText);
    addTextButton(m, QStringLiteral("<<"), QString(), &ToolBar::findTextRev);
}

// A null widget is ignored. The bar takes over the font of the widget attached last, and the
// widget gets the current search box to work with.
void ToolBar::attachWidget(Widget *widget)
{
    if (!widget)
        return;
    widgets.append(widget);
    widget->setSearchBox(m_searchBox);
    setFont(widget->font());
}

void ToolBar::detachWidget(Widget *widget)
{
    if (!widget)
        return;
    // Removes every entry of the widget, so one call is enough even if it was attached more than
    // once.
    widgets.removeAll(widget);
}

QList<Widget *> ToolBar::attachedWidgets() const
{
    QList<Widget *> list;
    // Widgets deleted without detachWidget leave null entries in the list; they are left out here,
    // so callers get living widgets only.
    for (const QPointer<Widget> &w : widgets) {
        if (w)
            list.append(w);
    }
    return list;
}

// Finds the sheet that the slots act on, among the visible ones attached to this bar, or null. In
// an MDI window the one with the focus wins, elsewhere the one in the active window. Finding it
// this way also refills the bookmark box from it, so the call is more than a query.
Widget *ToolBar::activeWidget()
{
    Widget *fallback = nullptr;
    const QList<Widget *> live = Widget::liveWidgets();
    for (Widget *candidate : live) {
        if (!candidate || !widgets.contains(candidate) || candidate->isHidden())
            continue;
        if (toolBarInMdiWindow(candidate)) {
            if (candidate->hasFocus()) {
                updateBookmarkBox(candidate);
                return candidate;
            }
            // No MDI sheet has the focus while the user types in the search box, for instance. The
            // last one met then stands in: with A and B both unfocused, B is returned. The loop
            // goes on because a later candidate may still be the exact match; the bookmark box is
            // left as it was.
            fallback = candidate;
        } else if (candidate->isActiveWindow()) {
            updateBookmarkBox(candidate);
            return candidate;
        }
    }
    // A sheet outside an MDI window never becomes the fallback, so with its window inactive the
    // result may be null and the slots do nothing.
    return fallback;
}

// Null until some tool bar has been given a bookmark group.
P5::ComboBox *ToolBar::bookmarkBox()
{
    return toolBarBookmarks().box;
}

void ToolBar::updateBookmarkBox(Widget *widget)
{
    ToolBarBookmarks &b = toolBarBookmarks();
    if (!widget || !b.box || !widget->view())
        return;
    // Without this a choice would also jump in the sheet shown before. On the first call the
    // connection is empty and nothing happens.
    QObject::disconnect(b.choice);
    b.box->clear();
    // The map runs by ascending key, so the entries stand in row order. Keys count from 0 and the
    // labels from 1: key 4 is shown as "Zeile 5: ...".
    const QMap<int, QString> &marks = widget->view()->bookmarks;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        b.box->addItem(QStringLiteral("Zeile %1: %2").arg(it.key() + 1).arg(it.value()));
    // With the widget as receiver the connection ends by itself when the widget is deleted. The
    // chosen entry's whole text is passed on, so gotoBookmark gets the wording built above;
    // qOverload picks its string version.
    b.choice = connect(b.box.data(), &QComboBox::textActivated, widget,
                       qOverload<const QString &>(&Widget::gotoBookmark));
}

// Changes more than the looks: showSourceInSecondEditor decides by this caption, and any text
// other than "Src" counts as "Html" at the next click.
void ToolBar::setSourceButtonText(const QString &text)
{
    if (sourceButton)
        sourceButton->setText(text);
}

QString ToolBar::sourceButtonText() const
{
    // Empty when no "editor" keyword has created the button.
    return sourceButton ? sourceButton->text() : QString();
}

// --- Slots -----------------------------------------------------------------------------------

void ToolBar::gotoRow()
{
    Widget *w = activeWidget();
    if (!w || !m_rowField || !w->view())
        return;
    // The number typed is a row label: the stored row's number, wherever a sort shows it.
    const int n = m_rowField->text().trimmed().toInt();
    // The label is turned into the row of the current view first. Text that is no number arrives
    // as label 0.
    w->gotoRowInPane(w->view()->viewRowOfLabel(n), nullptr, true);
    // The focus was in the row field or on the button; moving it to the sheet lets keys act there
    // and lets activeWidget recognise an MDI sheet by its focus.
    w->setFocus(Qt::OtherFocusReason);
}

void ToolBar::showSourceInSecondEditor()
{
    Widget *w = activeWidget();
    // Tested before the caption changes, so it does not flip while there is no second editor to
    // follow it.
    if (!w || !w->secondEditor() || !sourceButton)
        return;
    // The caption names what the next click will show: on "Src" it becomes "Html" and the widget
    // is told to show "Src", then the other way round.
    if (sourceButton->text() == QLatin1String("Src")) {
        sourceButton->setText(QStringLiteral("Html"));
        w->showSourceInSecondEditor(QStringLiteral("Src"));
    } else {
        sourceButton->setText(QStringLiteral("Src"));
        w->showSourceInSecondEditor(QStringLiteral("Html"));
    }
}

// Defines one slot that passes its call to the active widget and does nothing without one. `call`
// is pasted after "w->", so it may carry fixed arguments and a name other than the slot's.
#define DATA_TOOLBAR_FORWARD(slot, call)                                                           \
    void ToolBar::slot()                                                                           \
    {                                                                                              \
        if (Widget *w = activeWidget())                                                            \
            w->call;                                                                               \
    }

// The active widget is looked up anew at every click, so one bar serves several sheets and no slot
// holds on to a widget.
DATA_TOOLBAR_FORWARD(setUnsetMultiLines, setUnsetMultiLines())
DATA_TOOLBAR_FORWARD(setMaximumLinesPerRow, setMaximumLinesPerRow())
DATA_TOOLBAR_FORWARD(optimizeAllColWidths, optimizeAllColWidths())
DATA_TOOLBAR_FORWARD(optimizeCurrentColWidth, optimizeCurrentColWidth())
DATA_TOOLBAR_FORWARD(resetToFirstLook, resetToFirstLook())
DATA_TOOLBAR_FORWARD(enableDisableCalculating, enableDisableCalculating())
DATA_TOOLBAR_FORWARD(historyBack, historyBack())
DATA_TOOLBAR_FORWARD(historyForward, historyForward())
DATA_TOOLBAR_FORWARD(historyCurrentRowBack, historyCurrentRowBack())
DATA_TOOLBAR_FORWARD(historyCurrentRowForward, historyCurrentRowForward())
DATA_TOOLBAR_FORWARD(setAllDataToOriginValuesFromHistory, setAllDataToOriginValuesFromHistory())
DATA_TOOLBAR_FORWARD(setAllDataToLastValuesFromHistory, setAllDataToLastValuesFromHistory())
DATA_TOOLBAR_FORWARD(showHistory, showHistory())
DATA_TOOLBAR_FORWARD(gotoRowBack, gotoRowBack())
DATA_TOOLBAR_FORWARD(gotoRowForward, gotoRowForward())
DATA_TOOLBAR_FORWARD(zoomIn, zoomIn())
DATA_TOOLBAR_FORWARD(zoomStandard, zoomStandard())
DATA_TOOLBAR_FORWARD(zoomOut, zoomOut())
DATA_TOOLBAR_FORWARD(setUnsetFontBold, setUnsetFontBold())
DATA_TOOLBAR_FORWARD(setUnsetBookmark, setUnsetBookmark(-1, true))
DATA_TOOLBAR_FORWARD(gotoNextBookmark, gotoNextBookmark())
DATA_TOOLBAR_FORWARD(gotoPrevBookmark, gotoPrevBookmark())
DATA_TOOLBAR_FORWARD(continueToBookmark, continueToBookmark())
DATA_TOOLBAR_FORWARD(deleteAllBookmarks, deleteAllBookmarks())
DATA_TOOLBAR_FORWARD(findText, findText(-1, -1))
DATA_TOOLBAR_FORWARD(findTextRev, findTextRev(-1, -1))
DATA_TOOLBAR_FORWARD(findTextByReturn, findTextByReturn())
DATA_TOOLBAR_FORWARD(findTextExact, findTextExact())
DATA_TOOLBAR_FORWARD(findTextOnlyLeft, findTextOnlyLeft())
DATA_TOOLBAR_FORWARD(loadFromFile, loadFromFile(false))
DATA_TOOLBAR_FORWARD(saveToFile, saveToFile())
DATA_TOOLBAR_FORWARD(saveToFileAs, saveToFileAs())

#undef DATA_TOOLBAR_FORWARD

void ToolBar::showHideSecondEditor()
{
    // Written out instead of forwarded by the macro, because it also needs a second editor to be
    // present.
    Widget *w = activeWidget();
    if (w && w->secondEditor())
        w->showHideSecondEditor();
}

// Runs at every change of the search text, while the focus is usually in the search box; for MDI
// sheets the text then goes to activeWidget's fallback.
void ToolBar::setTextToFind(const QString &text)
{
    if (Widget *w = activeWidget())
        w->setTextToFind(text);
}

// --- Action ----------------------------------------------------------------------------------

Action::Action(QObject *parent) : QAction(parent) {}

Action::Action(const QString &text, QObject *parent) : QAction(text, parent) {}

Action::Action(const QIcon &icon, const QString &text, QObject *parent)
    : QAction(icon, text, parent)
{
}

// Stores what a later trigger sends. The connection to sendData is made here and not in the
// constructors, so an action whose values were never set emits no signalData.
void Action::setData(int number1, int number2, Widget *widget, View *view, const QString &text)
{
    m_number1 = number1;
    m_number2 = number2;
    m_widget = widget;
    m_view = view;
    m_text = text;
    // One connection however often the values are set: a trigger sends once.
    connect(this, &QAction::triggered, this, &Action::sendData, Qt::UniqueConnection);
}

// Sends both forms of signalData, first without and then with the text. A receiver should connect
// to one of them, since connecting to both would run it twice per trigger. The checked state is
// ignored.
void Action::sendData(bool)
{
    emit signalData(m_widget, m_view, m_number1, m_number2);
    emit signalData(m_widget, m_view, m_number1, m_number2, m_text);
}

} // namespace DATA

#include "moc_toolbar.cpp"
