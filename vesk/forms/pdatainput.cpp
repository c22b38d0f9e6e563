// PDataInput: building the window from its form configuration file, its geometry and closing.
#include "pdatainput.h"

#include "pbutton.h"
#include "pbuttondblclick.h"
#include "pbuttonrep.h"
#include "piconfactory.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "pplusminus.h"
#include "programfolder.h"
#include "ptitlesbar.h"
#include "pupdown.h"
#include "waitcursor.h"
#include "windowgrey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

// Builds a form window from an ini-style configuration file and governs how it closes.
// loadConfig() applies the settings, has the inner form load its table, fills the bars, places and
// shows the window, and last records the texts as they stand. closeEvent() compares against that
// record to decide whether a refresh is signalled, after it has settled unsaved edits with the
// user. The PIniFile is shared by these steps and reads from whichever group was set last, so each
// step selects its group before reading.
const QColor kBarColor = WindowGrey::kColour;

QWidget *makeBar(QWidget *parent, const QString &name)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(name);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, kBarColor);
    bar->setPalette(p);
    // A plain child widget does not paint its Window colour unless this is on.
    bar->setAutoFillBackground(true);
    return bar;
}

// A key that switches something on: not empty and greater than 0 as an integer.
bool isOn(const QString &value)
{
    return !value.isEmpty() && value.toInt() > 0;
}

// Tolerates null, so the result of a make function can be passed straight in. A widget already in
// the layout is not inserted a second time, only shown.
void addToBar(QWidget *bar, QWidget *w)
{
    if (!w)
        return;
    auto *layout = qobject_cast<QBoxLayout *>(bar->layout());
    if (layout && layout->indexOf(w) < 0)
        layout->addWidget(w);
    w->show();
}

// A width or height as written in the file, split into its number and the way measured() has to
// apply it.
struct SizeValue {
    int number = 0;
    char mode = 0; // 0 plain, '+' or '-' measured from the workspace
    bool fromSpace = false;
};

// "600" gives 600 in plain mode; "space-20" gives 20 with mode '-', which measured() turns into
// the workspace length less 20. "space" alone gives 0 in plain mode, which placeOnAxis() widens to
// the full axis.
SizeValue sizeValue(const QString &text)
{
    SizeValue v;
    if (!text.contains(QLatin1String("space"))) {
        v.number = text.toInt();
        return v;
    }
    v.fromSpace = true;
    // Minus is looked for first and wins when both signs occur.
    if (text.contains(QLatin1Char('-')))
        v.mode = '-';
    else if (text.contains(QLatin1Char('+')))
        v.mode = '+';
    QString rest = text;
    // Signs and word are removed wherever they stand, so "20-space" means the same as "space-20".
    rest.remove(QLatin1String("space")).remove(QLatin1Char('-')).remove(QLatin1Char('+'));
    v.number = rest.trimmed().toInt();
    return v;
}

// In 64 bits and held to the int range: a huge number in the file must not overflow.
int measured(const SizeValue &v, int total)
{
    qint64 length = v.number;
    if (v.mode == '+')
        length = qint64(total) + v.number;
    else if (v.mode == '-')
        length = qint64(total) - v.number;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), length,
                              std::numeric_limits<int>::max()));
}

// One axis of the workspace geometry: a position containing "center" centres the window on the
// axis, or fills it when the window does not fit; a length of 80 or less fills the axis.
void placeOnAxis(const QString &position, const QString &size, int total, int *start, int *length)
{
    *start = position.toInt();
    *length = measured(sizeValue(size), total);
    // With a total of 1000 and a size of "space-200" the length is 800 and the start 100; a length
    // of 1000 or more gives start 0 and length 1000.
    if (position.contains(QLatin1String("center"), Qt::CaseInsensitive)) {
        if (*length < total) {
            *start = int((qint64(total) - *length) / 2);
        } else {
            *start = 0;
            *length = total;
        }
    }
    // A missing or unreadable size has parsed to 0, and a negative one is below the limit as well,
    // so these also fill the axis.
    if (*length <= 80)
        *length = total;
}

} // namespace

// A workspace is not handed to the base class as parent: addSubWindow() below gives the window its
// real parent, the frame. An ordinary parent is passed on unchanged.
PDataInput::PDataInput(QWidget *parent, const QString &name)
    : PWorkBox(qobject_cast<QMdiArea *>(parent) ? nullptr : parent)
{
    // Only a null argument counts as top level. A window for a workspace also starts without a
    // parent, yet applyGeometry() must not treat it as free-standing.
    m_topLevel = parent == nullptr;
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PDataInput") + name);
    setEmitClosed(true);
    // addSubWindow() wraps the window in a QMdiSubWindow, which is what parentWidget() then
    // returns and what applyGeometry() and closeEvent() look for.
    if (auto *area = qobject_cast<QMdiArea *>(parent)) {
        area->addSubWindow(this);
    }

    m_topBar = makeBar(this, QStringLiteral("TopBar"));
    m_tabBarBox = makeBar(this, QStringLiteral("TabBarBox"));
    m_form = new PInputLines(this, objectName());
    boxLayout()->addWidget(m_topBar);
    boxLayout()->addWidget(m_tabBarBox);
    // The stretch factor gives all spare height to the form; the bars keep their own.
    boxLayout()->addWidget(m_form, 1);
    // The form keeps its bottom bar inside its own frame, so that it can hand it to the shared
    // tool bar and take it back.
    m_topBar->hide();
    // Both bars stay hidden until loadConfig() has put something into them.
    m_tabBarBox->hide();

    connect(m_form, &PInputLines::signalLastRowReturn, this, &PDataInput::signalLastRowReturn);
    connect(m_form, &PInputLines::pressedEscapeKey, this, &PDataInput::pressedEscapeKey);
    connect(m_form, &PInputLines::lineChanged, this, &PDataInput::lineChanged);
    connect(m_form, &PInputLines::newCaption, this, &PDataInput::newCaption);
    connect(m_form, &PInputLines::saveSuccess, this, &PDataInput::saveSuccess);
}

PDataInput::~PDataInput() = default;

QWidget *PDataInput::bottomBar() const
{
    return m_form->bottomBox();
}

bool PDataInput::setDatabase(const QString &driver, const QString &databaseFile,
                             const QString &host, int port, const QString &user,
                             const QString &password)
{
    return m_form->setDatabase(driver, databaseFile, host, port, user, password);
}

// Empty key lists mean that no particular record is named.
void PDataInput::loadConfigForNew(const QString &configFile, const QString &overrideFile,
                                  QMainWindow *mainWindow, QMdiArea *workspace)
{
    loadConfig(configFile, overrideFile, mainWindow, workspace, QStringList(), QStringList());
}

// The order matters: the table is loaded before the bars are filled, and the start texts are taken
// at the very end. A missing or unloadable file returns without showing the window, whereas a file
// without a table name shows it bare.
void PDataInput::loadConfig(const QString &configFile, const QString &overrideFile,
                            QMainWindow *mainWindow, QMdiArea *workspace,
                            const QStringList &keyColumns, const QStringList &keyValues)
{
    WaitCursor wait;
    m_mainWindow = mainWindow;
    m_workspace = workspace;
    m_form->setMainWindow(mainWindow, workspace);
    const QString absolute = QFileInfo(configFile).absoluteFilePath();
    m_form->setConfigFile(absolute);
    if (!QFileInfo::exists(absolute))
        return;
    PIniFile ini(absolute);
    if (!ini.isLoaded()) {
        // closeEvent() compares with these texts, so they are recorded on this early way out as
        // well.
        m_initialTexts = m_form->textsOfAllLines();
        return;
    }

    ini.setGroup(QStringLiteral("default"));
    const QString icon = ini.readEntry(QStringLiteral("icon"));
    if (!icon.isEmpty()) {
        const QIcon pixmap(PIconFactory(icon));
        setWindowIcon(pixmap);
        m_form->setWindowIcon(pixmap);
    }
    m_form->setCaptionTemplates(ini.readEntry(QStringLiteral("caption")),
                                ini.readEntry(QStringLiteral("caption_for_new")));
    m_form->setPrintTitleTemplates(ini.readEntry(QStringLiteral("print_title")),
                                   ini.readEntry(QStringLiteral("print_title_for_new")));
    const QString warning = ini.readEntry(QStringLiteral("warning"));
    // No entry means the warning is on. "0" turns it off, and so does any text that is not a
    // number, because it converts to 0.
    m_form->setWarnUnsaved(warning.isEmpty() || warning.toInt() != 0);
    const QString history = ini.readEntry(QStringLiteral("history"));
    // A missing entry keeps the history on and passes a maximum of 0; "50" passes 50; "0" or a
    // non-number switches the history off.
    if (!history.isEmpty() && history.toInt() == 0) {
        m_form->enableHistory(false);
    } else {
        m_form->enableHistory(true);
        m_form->setHistoryMaximum(history.toInt());
    }
    const QString rowHeight = ini.readEntry(QStringLiteral("row_height"));
    if (isOn(rowHeight))
        m_form->setRowHeight(rowHeight.toInt());
    if (isOn(ini.readEntry(QStringLiteral("repeate_title"))))
        m_form->setRepeatTitle(true);

    ini.setGroup(QStringLiteral("table"));
    const QString table = ini.readEntry(QStringLiteral("db_tablename")).trimmed();
    if (table.isEmpty()) {
        show();
        return;
    }
    QString definitionFile = ini.readEntry(QStringLiteral("path")).trimmed();
    // A relative path is resolved against the program folder, or against the current working
    // directory when no program folder is known.
    if (QFileInfo(definitionFile).isRelative()) {
        definitionFile = programFolder().isEmpty()
            ? QFileInfo(definitionFile).absoluteFilePath()
            : QDir(programFolder()).absoluteFilePath(definitionFile);
    }
    QString select = ini.readEntry(QStringLiteral("select_command")).trimmed();
    if (!overrideFile.trimmed().isEmpty()) {
        PIniFile override(overrideFile.trimmed());
        if (override.isLoaded()) {
            // The override file has one group per form, named after the configuration file without
            // its folder. Forms with equal file names in different folders therefore share a
            // group.
            override.setGroup(QFileInfo(absolute).fileName());
            const QString replacement = override.readEntry(QStringLiteral("select_command")).trimmed();
            if (!replacement.isEmpty())
                select = replacement;
        }
    }

    if (!select.isEmpty())
        m_form->loadTableWithSelect(table, select, definitionFile, keyColumns, keyValues);
    else
        m_form->loadTable(table, definitionFile, keyColumns, keyValues);
    // Clears whatever loading marked as changed, so that closing an untouched form raises no
    // question.
    m_form->setUnmodified();

    ini.setGroup(QStringLiteral("default"));
    // The key limit is set before setNew() in both cases. With both keys on, setNew() runs twice
    // and the limit from "initiate_newMax" is the one that stays.
    if (isOn(ini.readEntry(QStringLiteral("initiate_new")))) {
        m_form->setNewKeyLimit(QString());
        m_form->setNew();
    }
    const QString newMax = ini.readEntry(QStringLiteral("initiate_newMax"));
    if (isOn(newMax)) {
        m_form->setNewKeyLimit(newMax);
        m_form->setNew();
    }
    if (isOn(ini.readEntry(QStringLiteral("hide_lines_enabled")))) {
        const QString rows = ini.readEntry(QStringLiteral("conf_lines_path")).trimmed();
        if (!rows.isEmpty()) {
            // Unlike the table definition, this file is looked for beside the configuration file
            // and not in the program folder.
            m_form->setConfRowsFile(QFileInfo(absolute).absolutePath() + QLatin1Char('/') + rows);
            m_form->loadConfRows();
        }
    }

    // "top_bar" is a switch in "default" and also the name of the group holding the details.
    if (isOn(ini.readEntry(QStringLiteral("top_bar")))) {
        ini.setGroup(QStringLiteral("top_bar"));
        if (isOn(ini.readEntry(QStringLiteral("search_fields")))) {
            m_form->makeSearchFields(m_topBar);
            QList<int> sortCols;
            // An entry that is not a number becomes column 0.
            const QStringList parts = ini.readListEntry(QStringLiteral("search_sort_cols"));
            for (const QString &part : parts)
                sortCols << part.trimmed().toInt();
            m_form->setSearchSortCols(sortCols);
            m_topBar->show();
        }
        if (isOn(ini.readEntry(QStringLiteral("tabbar")))) {
            addToBar(m_tabBarBox, m_form->makeTabBar(m_tabBarBox));
            m_tabBarBox->show();
        }
        // The "bottom_bar" switch below is read from "default".
        ini.setGroup(QStringLiteral("default"));
    }

    if (isOn(ini.readEntry(QStringLiteral("bottom_bar"))))
        fillBottomBar(ini, absolute);

    ini.setGroup(QStringLiteral("default"));
    // These three need exactly "1", whereas isOn() accepts any positive number. They are set in
    // either case, so a missing entry clears the prohibition.
    m_form->setForbidCopyPaste(ini.readEntry(QStringLiteral("forbid_copy_paste")).toLower()
                               == QLatin1String("1"));
    m_form->setForbidPopup(ini.readEntry(QStringLiteral("forbid_popup")).toLower()
                           == QLatin1String("1"));
    m_form->setForbidHiding(ini.readEntry(QStringLiteral("forbid_hiding")).toLower()
                            == QLatin1String("1"));
    if (isOn(ini.readEntry(QStringLiteral("focus_firstline"))))
        m_form->setFocusFirstLine();

    // Shows the window and leaves another group selected, hence the setGroup() that follows.
    applyGeometry(ini);

    ini.setGroup(QStringLiteral("default"));
    // One column takes precedence when both keys are on.
    if (isOn(ini.readEntry(QStringLiteral("only_one_col"))))
        m_form->setViewOneColumn();
    else if (isOn(ini.readEntry(QStringLiteral("only_one_group"))))
        m_form->setViewOneGroup();

    // Taken last, so that texts filled in by setNew() belong to the starting state and do not
    // count as a change.
    m_initialTexts = m_form->textsOfAllLines();
}

// Widgets enter the bar in the order of these checks, so moving a block moves its button.
void PDataInput::fillBottomBar(PIniFile &ini, const QString &configFile)
{
    QWidget *bar = bottomBar();
    ini.setGroup(QStringLiteral("bottom_bar"));
    // The group is looked up at the time of the call: on() answers for whichever group was
    // selected last.
    auto on = [&ini](const char *key) { return isOn(ini.readEntry(QLatin1String(key))); };

    if (on("to_toolbar"))
        addToBar(bar, m_form->makeToolBarButton(bar));
    if (on("save"))
        addToBar(bar, m_form->makeSaveButton(bar));
    if (on("new")) {
        m_form->setNewKeyLimit(QString());
        addToBar(bar, m_form->makeNewButton(bar));
    }
    const QString newMax = ini.readEntry(QStringLiteral("newMax"));
    if (isOn(newMax)) {
        m_form->setNewKeyLimit(newMax);
        addToBar(bar, m_form->makeNewButton(bar));
    }
    for (PButton *b : m_form->makeSqlButtons(bar, configFile))
        addToBar(bar, b);
    for (PButton *b : m_form->makeTextButtons(bar, configFile))
        addToBar(bar, b);
    ini.setGroup(QStringLiteral("bottom_bar"));
    // Depends on the history switch that loadConfig() has already applied.
    if (on("undo_redo") && m_form->historyEnabled()) {
        addToBar(bar, m_form->makeUndoButton(bar));
        addToBar(bar, m_form->makeRedoButton(bar));
    }
    if (on("word")) {
        auto *gap = new QLabel(bar);
        // Adds no width of its own, only one more step of the layout's spacing before the Word
        // button.
        gap->setFixedWidth(0);
        QPalette p = gap->palette();
        p.setColor(QPalette::Window, kBarColor);
        gap->setPalette(p);
        gap->setAutoFillBackground(true);
        addToBar(bar, gap);
        addToBar(bar, m_form->makeWordButton(bar));
    }
    if (on("excel"))
        addToBar(bar, m_form->makeExcelButton(bar));
    if (on("pdf"))
        addToBar(bar, m_form->makePdfButton(bar));
    if (on("print"))
        addToBar(bar, m_form->makePrintButton(bar));
    if (on("basket"))
        addToBar(bar, m_form->makeEraseButton(bar));
    // Stays null unless the "columns" key is on; the orientation step below tests for that.
    PPlusMinus *columns = nullptr;
    PButton *orientation = nullptr;
    if (on("columns")) {
        // A box of its own without spacing keeps the two buttons together as one item of the bar.
        auto *box = new QWidget(bar);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        orientation = m_form->makeOrientationButton(box);
        columns = m_form->makeColumnsButton(box);
        addToBar(box, orientation);
        addToBar(box, columns);
        box->setFixedWidth(orientation->width() + columns->width() + 2);
        addToBar(bar, box);
    }

    ini.setGroup(QStringLiteral("default"));
    if (ini.readEntry(QStringLiteral("orientation")).toLower() == QLatin1String("vertical")) {
        // Called only while the form is horizontal, so one that is already vertical is left alone.
        if (m_form->isHorizontal())
            m_form->setFormatHV();
        if (columns) {
            columns->setToolTip(QStringLiteral("Spaltenanzahl"));
            columns->selectFirstRange();
        }
    }
    ini.setGroup(QStringLiteral("bottom_bar"));
    if (on("switch_views"))
        addToBar(bar, m_form->makeViewsButton(bar));
    if (on("goto"))
        addToBar(bar, m_form->makeGotoTitelButton(bar));
    ini.setGroup(QStringLiteral("default"));
    // Runs after the buttons have been added, and only if loadConfig() was given both a main
    // window and a workspace.
    if (isOn(ini.readEntry(QStringLiteral("connect_to_main"))) && m_mainWindow && m_workspace)
        m_form->bottomToToolBarOn(m_mainWindow, m_workspace);
    bar->show();
}

// For a workspace of 1000 x 700, x "center", width "600", y "10" and height "space-50" give a
// rectangle at (200, 10) measuring 600 x 650.
QRect PDataInput::workspaceGeometry(const QString &x, const QString &y, const QString &width,
                                    const QString &height, int workspaceWidth,
                                    int workspaceHeight)
{
    int left = 0;
    int top = 0;
    int w = 0;
    int h = 0;
    placeOnAxis(x, width, workspaceWidth, &left, &w);
    placeOnAxis(y, height, workspaceHeight, &top, &h);
    return QRect(left, top, w, h);
}

// Three ways to place the window: centred on the screen when top level, maximized, or measured
// from the workspace. Each of them ends by showing it.
void PDataInput::applyGeometry(PIniFile &ini)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = frame ? frame->mdiArea() : qobject_cast<QMdiArea *>(parentWidget());

    ini.setGroup(QStringLiteral("geometry_start"));
    if (m_topLevel) {
        // A negative size is no size (as resize() takes it), and cannot overflow the centring.
        const int w = qMax(0, ini.readEntry(QStringLiteral("width"), QStringLiteral("550")).toInt());
        const int h = qMax(0, ini.readEntry(QStringLiteral("height"), QStringLiteral("400")).toInt());
        resize(w, h);
        const QRect screen = QApplication::primaryScreen()
            ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
        const QRect mine(0, 0, w, h);
        // Subtracts the window's centre from the screen's: for a width of 550 on a screen from 0
        // to 1919 this is 959 - 274 = 685. Using the screen's own edges keeps it right when the
        // screen does not begin at 0.
        const int cx = (screen.left() + screen.right()) / 2 - (mine.left() + mine.right()) / 2;
        const int cy = (screen.top() + screen.bottom()) / 2 - (mine.top() + mine.bottom()) / 2;
        move(cx, cy);
        show();
        return;
    }

    ini.setGroup(QStringLiteral("default"));
    // The comparison is case-sensitive, and a maximized window ignores the "geometry_start"
    // entries.
    if (ini.readEntry(QStringLiteral("show")) == QLatin1String("maximized")) {
        if (frame && area) {
            frame->setGeometry(0, 0, area->viewport()->width(), area->viewport()->height());
            show();
            frame->showMaximized();
        } else if (!parentWidget()) {
            setGeometry(10, 10, 800, 800);
            show();
        } else {
            show();
        }
        return;
    }

    ini.setGroup(QStringLiteral("geometry_start"));
    const QString x = ini.readEntry(QStringLiteral("x"));
    const QString y = ini.readEntry(QStringLiteral("y"));
    const QString width = ini.readEntry(QStringLiteral("width"));
    const QString height = ini.readEntry(QStringLiteral("height"));
    if (!area) {
        // Not inside a workspace: nothing to measure from.
        show();
        return;
    }
    const QRect g = workspaceGeometry(x, y, width, height, area->viewport()->width(),
                                      area->viewport()->height());
    // Inside a frame the measures apply to the frame, so its title bar and borders are included in
    // the configured size.
    if (frame)
        frame->setGeometry(g);
    else
        setGeometry(g);
    show();
    if (frame)
        frame->show();
}

void PDataInput::resizeEvent(QResizeEvent *event)
{
    PWorkBox::resizeEvent(event);
}

// With the warning switched off this reports false even for a modified form.
bool PDataInput::hasUnsavedWork() const
{
    return m_form && m_form->warnUnsaved() && m_form->isModified();
}

bool PDataInput::saveUnsavedWork()
{
    if (m_form && m_form->save())
        return true;
    // Tells listeners that the close or change was called off; the edits stay in the form.
    emit broken();
    return false;
}

void PDataInput::dropUnsavedWork()
{
    if (m_form)
        m_form->setUnmodified();
}

int PDataInput::askUnsavedWork()
{
    const int answer = PInputLines::askUnsavedChanges(windowTitle());
    // Any answer other than 0 or 1 counts as Cancel, the choice that loses nothing.
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}

void PDataInput::closeEvent(QCloseEvent *event)
{
    // The question belongs to the first round only, should a frame ask the window again.
    ++m_closeDepth;
    if (!m_closeConfirmed && m_form->warnUnsaved() && m_form->isModified()) {
        const int answer = PInputLines::askUnsavedChanges(windowTitle());
        if (answer == 0) {
            // A save that stored nothing keeps the window open with what was typed.
            if (!m_form->save()) {
                // Each early return takes back the increment. Otherwise the counter would not
                // reach 0 on a later close and m_closeConfirmed would stay set.
                --m_closeDepth;
                emit broken();
                event->ignore();
                return;
            }
        } else if (answer == 1) {
            m_form->setUnmodified();
        } else {
            --m_closeDepth;
            emit broken();
            event->ignore();
            return;
        }
    }
    // Set before the base class handles the event, so that a nested close event skips the
    // question.
    m_closeConfirmed = true;
    allowClose();
    event->accept();
    PWorkBox::closeEvent(event);
    // The base class may still have refused the event, so acceptance is tested again.
    if (event->isAccepted()) {
        if (m_form->referenceTexts() != m_initialTexts)
            emit closedForRefresh();
        // Closed from inside (Escape, close()): the empty workspace frame goes too. When the
        // frame started the close it is closing already and the deferred call finds it gone or
        // hidden.
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (frame) {
            // Deferred until this handler has returned. With the frame as context object the call
            // is dropped if the frame is destroyed first.
            QTimer::singleShot(0, frame, [frame]() {
                if (frame && frame->isVisible())
                    frame->close();
            });
        }
    }
    // Only the outermost round clears the confirmation, so a window that stays open asks again
    // next time.
    if (--m_closeDepth == 0)
        m_closeConfirmed = false;
}

#include "moc_pdatainput.cpp"
