// PInputLines: the shared colours applied to a form, the form language, stored geometry and the
// shared tool bar "Eingabefenster".
#include "pinputlines.h"

#include "inputcolors.h"
#include "labeltriangle.h"
#include "pfieldwidgets.h"
#include "pinifile.h"
#include "pinputlines_parts.h"
#include "ptitlestrip.h"
#include "settingsave.h"
#include "translation.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace {

using PInputLinesParts::setBackground;

// State common to all forms of the program. "attached" counts the forms that have switched to the
// tool bar, while "current" is the one whose button box lies in it; the other attached forms keep
// their boxes hidden. The guarded pointers become null when the bar or the form is destroyed.
struct SharedToolBar
{
    QPointer<QToolBar> bar;
    QPointer<PInputLines> current;
    int attached = 0;
};

SharedToolBar &shared()
{
    static SharedToolBar s;
    return s;
}

} // namespace

// ---- colours ------------------------------------------------------------------------------------

void PInputLines::setGroupBackground(const QString &group, const QColor &color)
{
    // A group's background consists of its title row, its spacer and the parent widgets of its
    // lines. Title row and spacer may be absent, and lines without a widget are skipped.
    QList<QWidget *> rows;
    if (QWidget *title = m_data.groupTitleRow(group))
        rows << title;
    if (QWidget *spacer = m_data.groupSpacer(group))
        rows << spacer;
    for (const PInputLineRecord &r : m_data.lines()) {
        if (r.group == group && r.widget)
            rows << r.widget->parentWidget();
    }
    for (QWidget *row : qAsConst(rows)) {
        setBackground(row, color);
        // Only labels directly inside the row are coloured, so the input fields and anything
        // nested in them keep their own look.
        for (QLabel *label : row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            setBackground(label, color);
    }
}

void PInputLines::setGroupTitleColor(const QString &group, const QColor &color)
{
    QWidget *title = m_data.groupTitleRow(group);
    if (!title)
        return;
    for (QLabel *label : title->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        QPalette p = label->palette();
        // The Disabled colour group is not touched, so a disabled title keeps its usual text
        // colour.
        p.setColor(QPalette::Active, QPalette::WindowText, color);
        p.setColor(QPalette::Inactive, QPalette::WindowText, color);
        label->setPalette(p);
    }
}

// Rows are recoloured only if the first line belongs to a group; the triangle gets its colour in
// either case.
void PInputLines::setGroupColor(const QString &group, const QColor &color)
{
    if (!m_data.groupOfFirstLine().isEmpty()) {
        setGroupBackground(group, color);
        setDecorWidgets();
    }
    m_triangle->setColor(inputColors().colorTriangle);
}

// Moves the highlight from the old group to the new one. m_currentGroup still names the old group
// while its normal colours are restored, so it must be updated after that. Calling it again with
// the same group just repaints the highlight.
void PInputLines::applyCurrentGroupColors(const QString &group)
{
    const InputColors &c = inputColors();
    if (group != m_currentGroup && !m_currentGroup.isEmpty()) {
        setGroupColor(m_currentGroup, c.colorBoxBG);
        setGroupTitleColor(m_currentGroup, c.colorTitelText);
    }
    setGroupColor(group, c.colorBoxBG_Sel);
    setGroupTitleColor(group, c.colorMarkText_Sel);
    m_currentGroup = group;
    m_strip->update();
}

// Applies the shared colours to the whole form again, for instance after they were changed.
// Without a current line nothing is done.
void PInputLines::updateColors()
{
    const int current = currentLine();
    if (current < 0)
        return;
    const InputColors &c = inputColors();
    // Painting is held back so the many single changes do not flicker. It is switched on again
    // near the end, so no return may be added in between.
    viewport()->setUpdatesEnabled(false);
    setBackground(this, c.colorBoxBG);
    setBackground(viewport(), c.colorBoxBG);
    setBackground(widget(), c.colorBoxBG);
    QStringList done;
    for (int i = 0; i < m_data.lineCount(); ++i) {
        const QString g = m_data.groupOfLine(i);
        // Each group is coloured once, at its first line; the list also covers groups whose lines
        // do not follow one another.
        if (!done.contains(g)) {
            done << g;
            if (g == m_currentGroup) {
                setGroupColor(g, c.colorBoxBG_Sel);
                setGroupTitleColor(g, c.colorMarkText_Sel);
            } else {
                setGroupColor(g, c.colorBoxBG);
                setGroupTitleColor(g, c.colorTitelText);
            }
        }
        m_data.setLabelColor(i, i == current ? c.colorMarkText_Sel : c.colorMarkText);
    }
    m_triangle->setColor(c.colorTriangle);
    m_triangle->update();
    // The filler below the last row continues the last group, so it is highlighted together with
    // it.
    const bool lastCurrent = lastRowGroup() == m_currentGroup && !m_data.groupOfFirstLine().isEmpty();
    setBackground(m_endFiller, lastCurrent ? c.colorBoxBG_Sel : c.colorBoxBG);
    viewport()->setUpdatesEnabled(true);
    widget()->update();
    m_strip->update();
    update();
}

// ---- language -------------------------------------------------------------------------------------

void PInputLines::loadLanguage(const QString &folder)
{
    // The file name is appended directly, so the folder has to end with a separator.
    PIniFile ini(folder + QStringLiteral("vesk.ini"));
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("Menus"));
    m_language = ini.readEntry(QStringLiteral("Sprache"), QStringLiteral("deutsch"));
    // German is the language of the texts in the code, so any name containing "deu" is stored as
    // empty, which makes translate() return its text unchanged.
    if (m_language.toLower().contains(QLatin1String("deu")))
        m_language.clear();
}

QString PInputLines::translate(const QString &text) const
{
    return m_language.isEmpty() ? text : translateMenuText(text, m_language);
}

// ---- geometry ------------------------------------------------------------------------------------

void PInputLines::saveGeometry(QWidget *window)
{
    // A minimized or hidden window is not saved, so its temporary state does not replace the last
    // useful geometry.
    if (!window || m_geometryFile.isEmpty() || window->isMinimized() || !window->isVisible())
        return;
    PIniFile ini(m_geometryFile);
    if (!ini.isLoaded())
        return;
    ini.setGroup(QStringLiteral("geometry"));
    // Written even when empty, so that an earlier "maximized" is cleared once the window has its
    // normal size again.
    ini.writeEntry(QStringLiteral("show"),
                   window->isMaximized() ? QStringLiteral("maximized") : QString());
    ini.writeEntry(QStringLiteral("x"), QString::number(window->x()));
    ini.writeEntry(QStringLiteral("y"), QString::number(window->y()));
    ini.writeEntry(QStringLiteral("width"), QString::number(window->width()));
    ini.writeEntry(QStringLiteral("height"), QString::number(window->height()));
    ini.writeEntry(QStringLiteral("colWidth_0"), QString::number(m_colWidthV));
    ini.writeEntry(QStringLiteral("colWidth_1"), QString::number(m_colWidthH));
    QString view;
    // The one-group view counts only within the one-column view, and the orientation only outside
    // it: with m_oneColumn and m_oneGroup set, "oneGroup" is stored whatever m_horizontal says.
    if (m_oneColumn)
        view = m_oneGroup ? QStringLiteral("oneGroup") : QStringLiteral("oneColumn");
    else
        view = m_horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical");
    ini.writeEntry(QStringLiteral("view"), view);
    saveSettingOrTell(ini);
}

void PInputLines::loadGeometry(QWidget *window)
{
    if (!window || m_geometryFile.isEmpty())
        return;
    PIniFile ini(m_geometryFile);
    ini.setGroup(QStringLiteral("geometry"));
    // For a maximized window the stored position and size are not applied.
    if (ini.readEntry(QStringLiteral("show")).trimmed() == QLatin1String("maximized")) {
        window->show();
        window->showMaximized();
        return;
    }
    const QRect r(ini.readEntry(QStringLiteral("x"), QStringLiteral("10")).toInt(),
                  ini.readEntry(QStringLiteral("y"), QStringLiteral("10")).toInt(),
                  ini.readEntry(QStringLiteral("width"), QStringLiteral("400")).toInt(),
                  ini.readEntry(QStringLiteral("height"), QStringLiteral("400")).toInt());
    window->setGeometry(r);
    window->show();
    // Inside an MDI area the frame around the window is what the user sees and moves, so it gets
    // the rectangle as well.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->setGeometry(r);
    // Delayed by 150 ms to let the layout settle after show(). With the form as context object,
    // the call is dropped if the form is destroyed before.
    QTimer::singleShot(150, this, &PInputLines::adjustTriangle);
}

// ---- shared tool bar -----------------------------------------------------------------------------

QToolBar *PInputLines::sharedToolBar()
{
    return shared().bar;
}

PInputLines *PInputLines::sharedToolBarForm()
{
    return shared().current;
}

int PInputLines::attachedFormCount()
{
    return shared().attached;
}

void PInputLines::setMainWindow(QMainWindow *mainWindow, QMdiArea *workspace)
{
    m_mainWindow = mainWindow;
    m_workspace = workspace;
}

// Takes a form's button box out of the tool bar and hides it in the form. The form still counts as
// attached, so setToolBar() can bring the box back when its window is activated.
static void returnBottomBox(PInputLines *form)
{
    if (!form)
        return;
    QFrame *box = form->bottomBox();
    box->setParent(form);
    box->move(0, 0);
    box->hide();
}

void PInputLines::bottomToToolBar()
{
    if (m_attached)
        bottomToToolBarOff();
    else if (m_mainWindow && m_workspace)
        bottomToToolBarOn(m_mainWindow, m_workspace);
}

// Puts this form's box into the shared tool bar, which the first attached form creates. The bar
// shows one box at a time, so the box of the form shown before goes back first. A second call
// while attached does nothing, which keeps the count right.
void PInputLines::bottomToToolBarOn(QMainWindow *mainWindow, QMdiArea *workspace)
{
    if (m_attached || !mainWindow)
        return;
    SharedToolBar &s = shared();
    if (!s.bar) {
        s.bar = mainWindow->addToolBar(QStringLiteral("Eingabefenster"));
        s.bar->setObjectName(QStringLiteral("Eingabefenster"));
        s.bar->show();
    }
    m_attached = true;
    ++s.attached;
    m_mainWindow = mainWindow;
    m_workspace = workspace;
    if (s.current && s.current != this)
        returnBottomBox(s.current);
    m_bottomBox->setFixedHeight(32);
    m_bottomBox->setParent(s.bar);
    m_bottomBox->move(0, 0);
    // setParent() hides a widget, so the box must be shown again after each move.
    m_bottomBox->show();
    s.bar->setMinimumHeight(34);
    s.current = this;
    m_topMargin = m_repeatTitle ? m_rowHeight : 0;
    updateMargins();
    if (workspace)
        connect(workspace, &QMdiArea::subWindowActivated, this, &PInputLines::setToolBar,
                Qt::UniqueConnection);
}

void PInputLines::bottomToToolBarOff()
{
    if (!m_attached)
        return;
    SharedToolBar &s = shared();
    m_attached = false;
    --s.attached;
    // Without this the next window activation would pull the box back into the bar.
    if (m_workspace)
        disconnect(m_workspace, &QMdiArea::subWindowActivated, this, &PInputLines::setToolBar);
    if (s.current == this)
        s.current = nullptr;
    m_topMargin = m_repeatTitle ? m_rowHeight : 0;
    // The box must leave the bar before the bar is deleted below, or it would be destroyed with it
    // as a child.
    m_bottomBox->setParent(this);
    m_bottomBox->setFixedHeight(32);
    m_bottomBox->show();
    updateMargins();
    widget()->update();
    update();
    // With two attached forms the first detach leaves the count at 1 and the bar in place; the
    // second brings it to 0 and removes the bar.
    if (s.attached <= 0 && s.bar) {
        s.attached = 0;
        s.bar->close();
        s.bar->deleteLater();
        // deleteLater() works only when control returns to the event loop, and the guarded pointer
        // would stay set until then. Clearing it now makes a form attached in the meantime create
        // a new bar.
        s.bar = nullptr;
    }
}

// Runs in every attached form on each activation of a subwindow. The form inside the activated
// window swaps its box into the bar; the others only take part in enabling or disabling it. A null
// window, sent when no subwindow is active, changes nothing.
void PInputLines::setToolBar(QWidget *activated)
{
    if (!activated)
        return;
    SharedToolBar &s = shared();
    if (!s.bar)
        return;
    if (activated == window() || activated->isAncestorOf(this)) {
        if (s.current && s.current != this)
            returnBottomBox(s.current);
        m_bottomBox->setParent(s.bar);
        m_bottomBox->move(0, 0);
        m_bottomBox->show();
        s.current = this;
    }
    bool attachedInside = false;
    for (PInputLines *form : activated->findChildren<PInputLines *>()) {
        if (form->isAttached())
            attachedInside = true;
    }
    // The bar is usable only while the active window contains an attached form; otherwise its
    // buttons would act on a form in another window.
    if (attachedInside) {
        s.bar->setEnabled(true);
        m_bottomBox->setEnabled(true);
    } else if (s.bar->isEnabled()) {
        s.bar->setEnabled(false);
    }
}

void PInputLines::closeEvent(QCloseEvent *event)
{
    // Detaches before closing, so that the box returns to its form and the count drops; for a form
    // that is not attached this does nothing.
    bottomToToolBarOff();
    QScrollArea::closeEvent(event);
}
