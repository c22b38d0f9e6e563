// DATA::CellEditor: the input dialogs of date, file, folder, colour and font cells, the date
// check, the special characters and their tool bars; the library's date texts and FontComboBox.
// Every input works on the editor's whole text as plain text; the owner writes it into the cell.
#include "widgetinputs.h"

#include "calendar.h"
#include "celleditor.h"
#include "view.h"
#include "widget.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>

namespace DATA {

namespace {

// Both globals are shared by all cell editors of the process. The bars belong to their window as
// child widgets, so QPointer is needed: when the window deletes a bar the entry turns null, and
// the functions below can test it instead of using a dangling pointer.
QPointer<QToolBar> inputsSpecialCharBar;
QList<QPointer<QToolBar>> inputsSpecialCharBars;

// Skipping empty parts drops the leading slash and doubled or trailing ones: "/a/prog/" gives "a"
// and "prog", while the root "/" gives an empty list.
QStringList inputsComponents(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// How a chosen path relates to the current folder: the number of leading components that are
// equal, and whether the one is inside the other.
struct InputsPathRelation
{
    int equal = 0;
    bool inside = false; // the chosen path lies in a sub-folder of the current one
    bool above = false;  // the chosen path is a folder above the current one
};

// With the current folder "/a/prog", the chosen folder "/a/prog/x" gives equal 2 and inside, "/a"
// gives equal 1 and above, and "/a/prog2" gives equal 1 and neither. Components are compared
// case-sensitively.
InputsPathRelation inputsRelate(const QStringList &current, const QStringList &chosen)
{
    InputsPathRelation r;
    const int n = qMin(current.size(), chosen.size());
    while (r.equal < n && current.at(r.equal) == chosen.at(r.equal))
        ++r.equal;
    r.inside = r.equal == current.size() && chosen.size() > current.size();
    // A chosen root has no components and is not counted as above, so the callers then write the
    // full path instead of a row of "../".
    r.above = !current.isEmpty() && !chosen.isEmpty() && r.equal == chosen.size()
              && current.size() > r.equal;
    return r;
}

// A count of 2 gives "../../"; the trailing slash lets a file name be appended directly.
QString inputsUpSteps(int count)
{
    return QStringLiteral("../").repeated(count);
}

// The input dialogs live on the heap as children of the editor. When the editor goes while one
// is open (its sheet deleted by the host), the dialog goes with it; a dialog on the stack would
// then be deleted a second time. After exec() the caller touches neither when the editor is gone.
template <class Dialog> int inputsExec(Dialog *dialog, const QPointer<CellEditor> &editor)
{
    // exec() runs a nested event loop, in which the editor may be deleted. The guard is a local of
    // the caller, so it can still be read here. The -1 cannot be confused with QDialog::Rejected
    // (0) or QDialog::Accepted (1).
    const int result = dialog->exec();
    return editor ? result : -1;
}

// A file (or folder) chosen in a file dialog of the editor; empty when cancelled. *gone tells
// that the editor was deleted while the dialog was open.
QString inputsAskPath(CellEditor *editor, const QString &caption, const QString &start, bool folder,
                      bool *gone)
{
    const QPointer<CellEditor> guard(editor);
    auto *dialog = new QFileDialog(editor, caption, start,
                                   folder ? QString() : QStringLiteral("Dateien (*)"));
    if (folder) {
        dialog->setFileMode(QFileDialog::Directory);
        // setOptions replaces the whole set of options, so both flags are given in one call.
        // DontResolveSymlinks keeps a linked folder under the path the user picked.
        dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    const int result = inputsExec(dialog, guard);
    *gone = result < 0;
    // Here the dialog has already been destroyed together with its parent, so neither
    // selectedFiles() nor delete may be reached.
    if (*gone)
        return QString();
    // The selection is copied before the dialog is deleted. In the return below, value(0) yields
    // an empty string even if an accepted dialog has an empty list.
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return result == QDialog::Accepted ? chosen.value(0) : QString();
}

} // namespace

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    // Day and month are padded to two digits and the year to four: 5 March 2024 becomes
    // "05.03.2024", and the year 987 becomes "0987".
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString dateTextWithTip(QWidget *widget, const QDate &date)
{
    if (!date.isValid())
        return QString();
    static const QMap<QString, QString> dayNames{
        {"Monday", "Montag"},       {"Tuesday", "Dienstag"}, {"Wednesday", "Mittwoch"},
        {"Thursday", "Donnerstag"}, {"Friday", "Freitag"},   {"Saturday", "Samstag"},
        {"Sunday", "Sonntag"}};
    // The keys cover both English and German short names, such as "Mar" and "Mrz", because the
    // language of the names from QDate::toString depends on Qt and the locale. A name found in
    // neither form is shown as it came, through the default argument of value().
    static const QMap<QString, QString> monthNames{
        {"Jan", "Jan."}, {"Feb", "Febr."}, {"Mrz", "März"}, {"Mar", "März"}, {"Apr", "April"},
        {"May", "Mai"},  {"Jun", "Juni"},  {"Jul", "Juli"}, {"Aug", "Aug."}, {"Sep", "Sept."},
        {"Okt", "Okt."}, {"Oct", "Okt."},  {"Nov", "Nov."}, {"Dez", "Dez."}, {"Dec", "Dez."}};
    const QString day = date.toString(QStringLiteral("dddd"));
    const QString month = date.toString(QStringLiteral("MMM"));
    // The widget is optional; without one the call just returns the text of dateText.
    if (widget) {
        widget->setToolTip(QStringLiteral("%1. %2 %3  (%4)")
                               .arg(date.day(), 2, 10, QLatin1Char('0'))
                               .arg(monthNames.value(month, month))
                               .arg(date.year(), 4, 10, QLatin1Char('0'))
                               .arg(dayNames.value(day, day)));
    }
    return dateText(date);
}

FontComboBox::FontComboBox(QWidget *parent) : QFontComboBox(parent) {}

void FontComboBox::mousePressEvent(QMouseEvent *event)
{
    // The signal goes out before the base class handles the press and opens the list, so a
    // directly connected slot can still prepare the box or its owner. After the emit the normal
    // behaviour follows unchanged.
    emit clicked();
    QComboBox::mousePressEvent(event);
}

// --- CellEditor: input dialogs ---------------------------------------------------------------

void CellEditor::showAfterInput()
{
    // The common end of the inputs, on acceptance as on cancel: the dialog took the focus, so the
    // editor is shown first and then given the keyboard again.
    show();
    setFocus(Qt::OtherFocusReason);
}

void CellEditor::controlDate()
{
    // The text is replaced only when completion changed something; otherwise the editor's content
    // is not touched at all.
    const QString completed = completeDateText(toPlainText());
    if (completed != toPlainText())
        setWholeText(completed);
}

void CellEditor::setInputDate()
{
    const QPointer<CellEditor> guard(this);
    auto *dialog = new P5::CalendarDialog(this);
    // Eight characters without a dot are read as a compact date: "20240305" is 5 March 2024. The
    // dot test is needed because "5.3.2024" is eight characters long too; it goes through
    // completeDateText like other typed forms.
    const QString text = toPlainText().trimmed();
    QDate date = text.length() == 8 && !text.contains(QLatin1Char('.'))
                     ? QDate::fromString(text, QStringLiteral("yyyyMMdd"))
                     : QDate::fromString(completeDateText(text), QStringLiteral("dd.MM.yyyy"));
    // An empty or unreadable text opens the calendar on today.
    if (!date.isValid())
        date = QDate::currentDate();
    dialog->calendar()->setDate(date);
    const int result = inputsExec(dialog, guard);
    if (result < 0)
        return;
    delete dialog;
    // The chosen day is held in a static member of the dialog class, so it can be read after the
    // dialog is deleted. The result 1 is QDialog::Accepted; any other leaves the text as it was.
    if (result == 1)
        setWholeText(P5::CalendarDialog::chosenDate.toString(QStringLiteral("dd.MM.yyyy")));
    showAfterInput();
}

void CellEditor::setInputFile()
{
    bool gone = false;
    const QString chosen = inputsAskPath(this, QStringLiteral("Datei mit Pfad zum Einfügen holen"),
                                         toPlainText(), false, &gone);
    // When the editor is gone, `this` is no longer valid: the function must leave without calling
    // a member, not even showAfterInput().
    if (gone)
        return;
    if (!chosen.isEmpty())
        setWholeText(chosen);
    showAfterInput();
}

void CellEditor::setInputDir()
{
    // The trimmed text serves only to detect a blank editor, which starts the dialog in the
    // current folder; otherwise the text is passed on as it stands.
    const QString start = toPlainText().trimmed().isEmpty() ? QDir::currentPath() : toPlainText();
    bool gone = false;
    const QString chosen = inputsAskPath(
        this, QStringLiteral("Verzeichnis mit Pfad zum Einfügen holen"), start, true, &gone);
    if (gone)
        return;
    if (!chosen.isEmpty())
        setWholeText(chosen);
    showAfterInput();
}

// Paths are compared by whole components: a folder "/a/prog2" is not inside "/a/prog". A
// cancelled dialog leaves the text and brings the editor back, as the other inputs do.
void CellEditor::setInputFileRel()
{
    bool gone = false;
    const QString chosen = inputsAskPath(this, QStringLiteral("Datei mit Pfad zum Einfügen holen"),
                                         toPlainText(), false, &gone);
    if (gone)
        return;
    if (chosen.isEmpty()) {
        showAfterInput();
        return;
    }
    const QString current = QDir::currentPath();
    const QFileInfo info(chosen);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    const QStringList c = inputsComponents(current);
    const QStringList p = inputsComponents(folder);
    const InputsPathRelation r = inputsRelate(c, p);
    // With the current folder "/a/prog/x", a file "f.txt" in it is written as "f.txt",
    // "/a/prog/x/y/f.txt" as "y/f.txt", and "/a/f.txt" as "../../f.txt" (three components, one
    // equal, two steps up). A file in a sibling folder such as "/a/other" keeps its full path,
    // since it lies neither inside nor above.
    if (folder == current || (r.equal == c.size() && r.equal == p.size()))
        setWholeText(name);
    else if (r.inside)
        setWholeText(p.mid(c.size()).join(QLatin1Char('/')) + QLatin1Char('/') + name);
    else if (r.above)
        setWholeText(inputsUpSteps(c.size() - r.equal) + name);
    else
        setWholeText(chosen);
    showAfterInput();
}

void CellEditor::setInputDirRel()
{
    const QString text = toPlainText();
    // A relative text, as this input itself writes, is resolved against the current folder, so the
    // dialog opens at the folder the cell means.
    const QString start
        = QDir(text.trimmed().isEmpty() ? QDir::currentPath() : text).absolutePath();
    bool gone = false;
    const QString chosen = inputsAskPath(
        this, QStringLiteral("Verzeichnis mit Pfad zum Einfügen holen"), start, true, &gone);
    if (gone)
        return;
    if (chosen.isEmpty()) {
        showAfterInput();
        return;
    }
    const QString current = QDir::currentPath();
    const QString folder = QDir(chosen).absolutePath();
    const QStringList c = inputsComponents(current);
    const QStringList d = inputsComponents(folder);
    const InputsPathRelation r = inputsRelate(c, d);
    // The current folder itself is written as an empty text. A sub-folder gets no trailing slash
    // ("y/z"), a folder above keeps the one from inputsUpSteps ("../../"), and one that is neither
    // is written as the dialog returned it.
    if (folder == current || (r.equal == c.size() && r.equal == d.size()))
        setWholeText(QString());
    else if (r.inside)
        setWholeText(d.mid(c.size()).join(QLatin1Char('/')));
    else if (r.above)
        setWholeText(inputsUpSteps(c.size() - r.equal));
    else
        setWholeText(chosen);
    showAfterInput();
}

void CellEditor::setInputColor()
{
    QColor color;
    // A text that is no colour name leaves the colour invalid.
    color.setNamedColor(toPlainText());
    const QPointer<CellEditor> guard(this);
    auto *dialog = new QColorDialog(this);
    dialog->setCurrentColor(color);
    const int result = inputsExec(dialog, guard);
    if (result < 0)
        return;
    // The colour is read while the dialog still exists. A cancel is turned into an invalid QColor,
    // so the one isValid() test below covers both cases. name() writes "#rrggbb", so an alpha
    // value is not kept.
    const QColor chosen = result == QDialog::Accepted ? dialog->selectedColor() : QColor();
    delete dialog;
    if (chosen.isValid())
        setWholeText(chosen.name());
    showAfterInput();
}

void CellEditor::setInputFont()
{
    QFont font;
    // The text is expected in the form QFont::toString writes, which is also what this function
    // stores; an empty text leaves the default font.
    font.fromString(toPlainText());
    const QPointer<CellEditor> guard(this);
    auto *dialog = new QFontDialog(this);
    dialog->setCurrentFont(font);
    const int result = inputsExec(dialog, guard);
    if (result < 0)
        return;
    // The font is copied before the dialog is deleted. Since a QFont has no invalid state to test,
    // the dialog's result decides whether the text is replaced.
    const QFont chosen = dialog->selectedFont();
    delete dialog;
    if (result == QDialog::Accepted)
        setWholeText(chosen.toString());
    showAfterInput();
}

// --- CellEditor: special characters ------------------------------------------------------------

void CellEditor::setSpecialCharacters(const QString &text)
{
    // The character goes to an editor of the owner, which need not be the object that received the
    // click. The in-place editor comes first, the second editor next; when neither is visible and
    // writable, the character is dropped.
    if (!m_owner)
        return;
    CellEditor *inPlace = m_owner->editor();
    CellEditor *second = m_owner->secondEditor();
    if (inPlace && inPlace->isVisible() && !inPlace->isReadOnly()) {
        inPlace->insertPlainText(text);
    } else if (second && second->isVisible() && !second->isReadOnly()) {
        // The buttons never take the focus, so the second editor is given it here and typing can
        // go on after the inserted character.
        if (!second->hasFocus())
            second->setFocus(Qt::OtherFocusReason);
        second->insertPlainText(text);
    }
}

void CellEditor::setSpecialCharactersM(const QString &text)
{
    // The flag is up only while the text is inserted and the menu closes, which moves the focus;
    // it is lowered again on both paths. Without an open context menu nothing is inserted, and
    // clearing the pointer makes a second call for the same menu do nothing.
    m_noHide = true;
    if (m_contextMenu) {
        insertPlainText(text);
        m_contextMenu->close();
        m_contextMenu = nullptr;
        setFocus(Qt::OtherFocusReason);
    }
    m_noHide = false;
}

QToolBar *CellEditor::newSpecialCharToolBar(QWidget *parent, const QString &title, int from,
                                            int count)
{
    auto *bar = new QToolBar(title, parent);
    bar->setWindowTitle(title);
    QFont buttonFont = font();
    buttonFont.setPointSize(11);
    const QFontMetrics metrics(buttonFont);
    const int l = metrics.lineSpacing();
    // mid() stops at the end of the text, so the last bar may hold fewer buttons than count asks
    // for.
    const QString characters = specialCharacters().mid(from, count);
    for (const QChar c : characters) {
        auto *button = new SpecButton(QString(c), bar);
        button->setFont(buttonFont);
        // A button is at least square and grows for wide characters: with a line spacing of 18 it
        // is 26 by 26, and a character 30 wide gets a button of 38 by 26.
        button->setFixedSize(qMax(metrics.horizontalAdvance(c) + 8, l + 8), l + 8);
        // A button that took the focus would pull it out of the cell editor at the click, just
        // before the character is to be inserted there.
        button->setFocusPolicy(Qt::NoFocus);
        // clicked is overloaded, so qOverload picks the variant that carries the text. The
        // receiver is the editor that built the bar; Qt drops the connection when that editor is
        // deleted, so it has to live as long as the bar is in use.
        connect(button, qOverload<const QString &>(&SpecButton::clicked), this,
                &CellEditor::setSpecialCharacters);
        bar->addWidget(button);
    }
    return bar;
}

QToolBar *CellEditor::createSpecialCharToolBar(QWidget *parent)
{
    // One bar serves all callers. The parent counts only when the bar is made, at the first call
    // or after the earlier bar was deleted; otherwise the existing bar is returned whatever parent
    // is passed.
    if (!inputsSpecialCharBar) {
        inputsSpecialCharBar = newSpecialCharToolBar(parent, QStringLiteral("Sonderzeichen"), 0,
                                                     specialCharacters().size());
    }
    return inputsSpecialCharBar;
}

void CellEditor::addSpecialCharToolBars(QMainWindow *window, Qt::ToolBarArea area, bool)
{
    const QString characters = specialCharacters();
    // Bars that still exist, in whichever window, prevent a second set.
    if (!window || !specialCharToolBars().isEmpty() || characters.isEmpty())
        return;
    inputsSpecialCharBars.clear(); // bars of a window already gone
    int from = 0;
    for (int number = 1; from < characters.size(); ++number) {
        // The first bar holds nine characters and the later ones eight: 25 characters give three
        // bars starting at 0, 9 and 17, and a 26th would open a fourth bar with one button.
        const int count = number == 1 ? 9 : 8;
        const QString title = QStringLiteral("Sonderzeichen%1").arg(number);
        QToolBar *bar = newSpecialCharToolBar(window, title, from, count);
        // QMainWindow::saveState and restoreState identify tool bars by object name, so each bar
        // needs one that is unique and stays the same between runs.
        bar->setObjectName(title);
        inputsSpecialCharBars.append(bar);
        window->addToolBar(area, bar);
        from += count;
    }
}

QToolBar *CellEditor::specialCharToolBar()
{
    // Null before createSpecialCharToolBar has been called and again once the bar's parent has
    // deleted it.
    return inputsSpecialCharBar;
}

QList<QToolBar *> CellEditor::specialCharToolBars()
{
    QList<QToolBar *> bars;
    // Deleted bars stay in the list as null entries until addSpecialCharToolBars clears it, so
    // they are left out here. That function relies on this when it tests whether a living bar
    // remains.
    for (const QPointer<QToolBar> &bar : qAsConst(inputsSpecialCharBars)) {
        if (bar)
            bars.append(bar);
    }
    return bars;
}

} // namespace DATA

#include "moc_widgetinputs.cpp"
