/*
 * Runs a one-line editor whose typing rules depend on the kind given to setInputType. The event
 * handler sends key presses to keyPressEvent, which first turns navigation keys into signals, then
 * lets Space open a chooser, and last hands the key to the number, price or date handler or to
 * QLineEdit. The number and price handlers change the text themselves and drop keys they do not
 * know, while date lines type freely. controlPrice and controlDate then rework the finished text
 * as a whole. Date stepping and the date tip share m_referenceDate, which is kept apart from the
 * text in the line.
 */
#include "edit.h"

#include "calendar.h"
#include "formvalues.h"
#include "navigationkeys.h"
#include "tip.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QRegularExpression>

namespace P5 {

namespace {
// Named apart from QLineEdit's own members (its echo mode Password is 2).
enum Kind {
    // A kind without a constant here, such as the initial 0, gets plain QLineEdit typing and no
    // chooser.
    KindNumber = 1, KindPrice = 2, KindDate = 3, KindBirth = 4, KindDir = 6, KindFile = 7,
    KindFileRel = 11, KindDirRel = 12, KindColor = 14, KindFont = 15, KindPassword = 16
};
// QLineEdit's own "no limit".
constexpr int noLimit = 32767;
} // namespace

Edit::Edit(QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    QPalette pal = QApplication::palette();
    // Opaque white in all colour groups, so the base colour does not follow the application's
    // palette.
    pal.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(255, 255, 255, 255)));
    setPalette(pal);
}

Edit::~Edit()
{
    // The tip is created without a parent, so no Qt parent frees it. It is null when no date kind
    // was ever set, and deleting null does nothing.
    delete m_dateTip;
}

// Can be called again for each line served: drops and echo mode are set anew for the kind, while
// text and decimals stay. A date kind also resets the reference date to today, so a setDate must
// come after this call.
void Edit::setInputType(int kind)
{
    m_kind = kind;
    // A dropped text would bypass the typing rules of a price line.
    setAcceptDrops(kind != KindPrice);
    setEchoMode(kind == KindPassword ? QLineEdit::Password : QLineEdit::Normal);
    if (kind == KindDate || kind == KindBirth) {
        m_referenceDate = QDate::currentDate();
        if (!m_dateTip) {
            m_dateTip = new Tip(nullptr, QString());
            m_dateTip->hide();
        }
    }
}

void Edit::setDecimals(int decimals)
{
    // The -1 switches off the check on the number of decimals, because priceKey and pastePrice
    // only apply it when m_decimals is above 0.
    if (decimals < 0)
        m_decimals = -1;
    else if (decimals < 2)
        m_decimals = 2;
    else
        m_decimals = decimals;
}

QString Edit::formatPrice(const QString &text, int decimals, bool *ok)
{
    return FormValues::formatPrice(text, decimals, ok);
}

QString Edit::plainDateText(const QDate &date)
{
    return FormValues::plainDateText(date);
}

QString Edit::normalizeDate(QString text, int kind)
{
    return FormValues::normalizeDate(text, kind, QDate::currentDate());
}

QString Edit::dateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    setToolTip(FormValues::dateToolTip(date));
    return plainDateText(date);
}

// An invalid date empties the line and leaves an invalid reference date, with which dateKey falls
// back to plain typing until H, T or another setDate supplies a valid one.
void Edit::setDate(const QDate &date)
{
    m_referenceDate = date;
    setText(dateText(date));
}

void Edit::controlPrice()
{
    // An empty price line is allowed: it stays empty and raises no invalidPrice.
    if (text().isEmpty())
        return;
    bool ok = false;
    const QString formatted = formatPrice(text(), m_decimals, &ok);
    if (ok)
        setText(formatted);
    else
        emit invalidPrice(text());
}

void Edit::controlDate()
{
    setText(normalizeDate(text(), m_kind));
}

bool Edit::event(QEvent *event)
{
    // Every key goes to keyPressEvent, so Tab and Backtab never reach the focus chain.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void Edit::focusOutEvent(QFocusEvent *event)
{
    // A dialog opened from the editor takes the focus and so hides it too, which is why choosers
    // such as setInputDate end in showFocused.
    hide();
    QLineEdit::focusOutEvent(event);
}

void Edit::contextMenuEvent(QContextMenuEvent *event)
{
    // Replaces QLineEdit's own menu, whose paste entry would go round the typing rules. The event
    // lives only while it is being delivered, so a receiver must use it in a direct connection.
    emit popupSignal(event);
}

void Edit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Without the keypad flag, a key on the number pad carries the same modifiers as its twin on
    // the main block.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    // Has to come before the kind handlers, because cursorKey would take the same key as a plain
    // Delete and remove one character.
    if (key == Qt::Key_Delete && (mods & Qt::ControlModifier)) {
        setText(QString());
        return;
    }
    switch (key) {
    case Qt::Key_PageUp:
        emit pressedPageUp();
        return;
    case Qt::Key_PageDown:
        emit pressedPageDown();
        return;
    case Qt::Key_Escape:
        emit pressedEscapeKey();
        return;
    // Enter leaves the line like Tab and does not reach QLineEdit, so returnPressed is not emitted
    // for it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit pressedTabKey();
        return;
    default:
        break;
    }
    if (emitTabAndCtrlKeys(this, key, mods))
        return;
    // Kept from the kind handlers: the number and price filters would swallow these keys, and
    // dateKey would show its tip for them.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Space) {
        // Paths and font names can contain spaces, so there a plain Space is typed and only
        // Ctrl+Space opens the chooser. Dates and colours open it with either.
        const bool ctrl = mods & Qt::ControlModifier;
        if ((ctrl && (m_kind == KindDir || m_kind == KindFile || m_kind == KindFileRel || m_kind == KindDirRel
                      || m_kind == KindFont))
            || m_kind == KindDate || m_kind == KindBirth || m_kind == KindColor) {
            openChooser(m_kind);
            return;
        }
    }
    switch (m_kind) {
    case KindDate:
    case KindBirth:
        dateKey(event);
        return;
    case KindNumber:
        numberKey(event);
        return;
    case KindPrice:
        priceKey(event);
        return;
    default:
        QLineEdit::keyPressEvent(event);
        return;
    }
}

// Gives number and price lines the editing keys that their filters would otherwise drop; true
// means the key is used up. Left at position 0 stays there, since QLineEdit raises a negative
// position to 0, and a position past the end is ignored.
bool Edit::cursorKey(QKeyEvent *event)
{
    const int pos = cursorPosition();
    switch (event->key()) {
    case Qt::Key_Left:
        setCursorPosition(pos - 1);
        return true;
    case Qt::Key_Right:
        setCursorPosition(pos + 1);
        return true;
    case Qt::Key_Delete: {
        deselect();
        QString t = text();
        t.remove(pos, 1);
        setText(t);
        setCursorPosition(pos);
        return true;
    }
    // The cursor is set again because setText moves it to the end. In "12.5" with the cursor at 2,
    // the "2" goes, leaving "1.5" with the cursor at 1.
    case Qt::Key_Backspace: {
        deselect();
        if (pos > 0) {
            QString t = text();
            t.remove(pos - 1, 1);
            setText(t);
            setCursorPosition(pos - 1);
        }
        return true;
    }
    case Qt::Key_Home:
        setCursorPosition(0);
        return true;
    case Qt::Key_End:
        setCursorPosition(text().size());
        return true;
    default:
        return false;
    }
}

// The position is read before setText, which puts the cursor at the end. setText also clears the
// undo history and emits textChanged but not textEdited.
void Edit::insertTyped(const QString &typed)
{
    const int pos = cursorPosition();
    QString t = text();
    t.insert(pos, typed);
    setText(t);
    setCursorPosition(pos + typed.size());
}

void Edit::numberKey(QKeyEvent *event)
{
    if (cursorKey(event))
        return;
    const int key = event->key();
    const int limit = maxLength() >= noLimit ? -1 : maxLength();
    if (key == Qt::Key_Plus) {
        // Steps a count; an identifier (a GLN, a number with leading zeros) is never changed by
        // a key that slipped.
        static const QRegularExpression count(QStringLiteral("^(0|-?[1-9][0-9]{0,8})?$"));
        // At most nine digits match, so the conversion and the addition cannot overflow. An empty
        // line counts as 0 and becomes "1", "-1" becomes "0", and "0123" is left alone.
        if (!count.match(text()).hasMatch())
            return;
        const QString next = QString::number(text().toLongLong() + 1);
        // A step that would outgrow the line is dropped: with a limit of 2, "99" stays.
        if (limit < 0 || next.size() <= limit)
            setText(next);
        return;
    }
    // A minus only types the sign, also on a positive value: stepping down there would leave
    // the lowered value followed by a sign.
    const bool typed = (key >= Qt::Key_0 && key <= Qt::Key_9) || event->text() == QLatin1String("-");
    if (!typed)
        return;
    // The selection goes before the length check, so a full line can be overtyped: with a limit of
    // 5 and "12345" selected, typing 7 gives "7".
    if (hasSelectedText())
        del();
    if (limit > 0 && text().size() >= limit)
        return;
    insertTyped(key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar('0' + (key - Qt::Key_0)))
                                                     : QStringLiteral("-"));
}

namespace {
// What a price line may hold while it is typed: digits, one point, a minus only in front.
bool isPriceInProgressForEdit(const QString &text)
{
    // Unfinished texts such as "", "-", "." and "-.5" must pass, or they could not be typed on the
    // way to a price. "1-", "1.2.3" and "1,5" fail.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    return pattern.match(text).hasMatch();
}
} // namespace

void Edit::pastePrice()
{
    const QString pasted = QApplication::clipboard()->text().trimmed();
    if (pasted.isEmpty())
        return;
    // The result is built in a copy and judged as a whole, so a refused paste leaves text and
    // selection untouched. With two decimals, pasting "07" after "12.5" gives "12.507", whose
    // three decimals are refused; pasting "0" gives "12.50" and is accepted.
    QString candidate = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        // The cursor may stand at either end of a selection, so the insertion point is taken from
        // its start.
        pos = selectionStart();
        candidate.remove(pos, selectedText().size());
    }
    candidate.insert(pos, pasted);
    const int dot = candidate.indexOf(QLatin1Char('.'));
    const bool tooManyDecimals
        = m_decimals > 0 && dot >= 0 && candidate.size() - dot - 1 > m_decimals;
    const int limit = maxLength() >= noLimit ? -1 : maxLength();
    if (!isPriceInProgressForEdit(candidate) || tooManyDecimals
        || (limit >= 0 && candidate.size() > limit)) {
        emit pasteRefused(pasted);
        return;
    }
    setText(candidate);
    setCursorPosition(pos + pasted.size());
}

void Edit::priceKey(QKeyEvent *event)
{
    if (cursorKey(event))
        return;
    // Must precede the filter below, which would drop the key since its text is neither a digit, a
    // point nor a minus.
    if (event->matches(QKeySequence::Paste)) {
        pastePrice();
        return;
    }
    const QString typedText = event->text();
    const bool typed = typedText.size() == 1
                       && (typedText == QLatin1String(".") || typedText == QLatin1String("-")
                           || (typedText.at(0) >= QLatin1Char('0') && typedText.at(0) <= QLatin1Char('9')));
    if (!typed)
        return;
    // The rules below then judge the text without the selection that the typed character replaces.
    if (hasSelectedText())
        del();
    const QString t = text();
    const int limit = maxLength() >= noLimit ? -1 : maxLength();
    if (typedText == QLatin1String(".") && t.contains(QLatin1Char('.')))
        return;
    if (limit >= 0 && t.size() >= limit)
        return;
    const int dot = t.indexOf(QLatin1Char('.')) + 1; // 1-based, 0: none
    const int length = t.size();
    const int cur = cursorPosition();
    // The number of decimals is length - dot. In "12.50" dot is 3 and 5 - 3 = 2, so with two
    // decimals nothing more goes in behind the point, while a digit before it is still possible.
    if (m_decimals > 0 && dot > 0 && cur >= dot && length - dot >= m_decimals)
        return;
    // Together with the next check, this keeps room for the point and two decimals. With a limit
    // of 10, seven characters fit before the point, a minus included: at dot 8 another one is
    // refused, as 8 >= 10 - 2.
    if (limit > 0 && dot > 0 && cur < dot && dot >= limit - 2)
        return;
    // The same reserve while there is no point yet: with a limit of 10 and seven characters typed,
    // only the point is still accepted, which allows "1234567.89".
    if (typedText != QLatin1String(".") && limit > 0 && dot == 0 && length >= limit - 3)
        return;
    // The minus only in front, and nothing typed before it.
    if (!isPriceInProgressForEdit(QString(t).insert(cur, typedText)))
        return;
    insertTyped(typedText);
}

// Plus and minus step m_referenceDate, not the text in the line, and then overwrite that text.
// Other keys are typed unfiltered and leave the reference date as it is.
void Edit::dateKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_H || key == Qt::Key_T) {
        m_referenceDate = QDate::currentDate();
        setText(dateText(m_referenceDate));
        return;
    }
    if (!m_referenceDate.isValid()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool step = key == Qt::Key_Plus || key == Qt::Key_Minus;
    if (step) {
        const int direction = key == Qt::Key_Plus ? 1 : -1;
        const Qt::KeyboardModifiers mods = event->modifiers();
        // Shift is tested first and wins over Ctrl. Qt shortens a day the target month lacks: a
        // month after 31.01.2024 is 29.02.2024, and a further month gives 29.03.2024, not the
        // 31st.
        if (mods & Qt::ShiftModifier)
            m_referenceDate = m_referenceDate.addYears(direction);
        else if (mods & Qt::ControlModifier)
            m_referenceDate = m_referenceDate.addMonths(direction);
        else
            m_referenceDate = m_referenceDate.addDays(direction);
        setText(dateText(m_referenceDate));
    }
    if (m_dateTip) {
        // The label's own setter: the tip's setter reads its text as UTF-8 bytes.
        m_dateTip->setText(FormValues::dateTipText(m_referenceDate));
        // The tip is a window of its own and needs screen coordinates; the offset puts it below
        // the line being typed.
        m_dateTip->move(mapToGlobal(QPoint(20, fontMetrics().lineSpacing() + 20)));
        m_dateTip->adjustSize();
        m_dateTip->showDelayed();
    }
    // A step key must not reach QLineEdit, which would type the sign into the date just written.
    if (!step)
        QLineEdit::keyPressEvent(event);
}

void Edit::showFocused()
{
    show();
    setFocus(Qt::OtherFocusReason);
}

// Goes by its argument and not by m_kind, so a chooser can be opened without changing the typing
// rules. Each dialog blocks until it is closed.
void Edit::openChooser(int kind)
{
    switch (kind) {
    case KindDate:
    case KindBirth:
        setInputDate();
        break;
    case KindFile:
        setInputFile();
        break;
    case KindDir:
        setInputDir();
        break;
    case KindFileRel:
        setInputFileRel();
        break;
    case KindDirRel:
        setInputDirRel();
        break;
    case KindColor:
        setInputColor();
        break;
    case KindFont:
        setInputFont();
        break;
    default:
        break;
    }
}

void Edit::setInputDate()
{
    CalendarDialog dialog(this);
    dialog.calendar()->setDate(QDate::fromString(text(), QStringLiteral("dd.MM.yyyy")));
    // chosenDate belongs to the class and not to this dialog, so it is read right after the dialog
    // is accepted.
    if (dialog.exec() == QDialog::Accepted)
        setText(dateText(CalendarDialog::chosenDate));
    showFocused();
}

void Edit::setInputFile()
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Datei mit Pfad zum Einfügen holen"), text(), QStringLiteral("Dateien (*)"));
    // A cancelled dialog returns an empty name, and the line keeps its text.
    if (!chosen.isEmpty())
        setText(chosen);
    showFocused();
}

void Edit::setInputDir()
{
    const QString start = text().trimmed().isEmpty() ? QDir::currentPath() : text();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Verzeichnis mit Pfad zum Einfügen holen"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        setText(chosen);
    showFocused();
}

void Edit::chooseRelative(bool isFile)
{
    QString chosen;
    if (isFile) {
        chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Datei mit Pfad zum Einfügen holen"),
                                              text(), QStringLiteral("Dateien (*)"));
    } else {
        // A relative text is resolved against the working directory, the same base that
        // relativeChoice gets below: in /data, "out" starts the dialog in /data/out.
        const QString start = text().trimmed().isEmpty() ? QDir::currentPath()
                                                         : QFileInfo(text()).absoluteFilePath();
        chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Verzeichnis mit Pfad zum Einfügen holen"), start,
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    }
    if (chosen.isEmpty())
        return;
    const FormValues::RelativeChoice choice =
        FormValues::relativeChoice(QDir::currentPath(), chosen, isFile);
    setText(choice.text);
    if (choice.relative)
        setFocus(Qt::OtherFocusReason);
    else
        showFocused();
}

void Edit::setInputFileRel()
{
    chooseRelative(true);
}

void Edit::setInputDirRel()
{
    chooseRelative(false);
}

void Edit::setInputColor()
{
    const QColor colour = QColorDialog::getColor(QColor(text()), this, QString());
    // Cancelling yields an invalid colour. name() writes "#rrggbb", which QColor reads back as the
    // start colour next time.
    if (colour.isValid())
        setText(colour.name());
    showFocused();
}

void Edit::setInputFont()
{
    QFont start;
    start.fromString(text());
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, this, QString());
    // Cancelling returns the start font, so only ok tells a choice from a cancel. The toString
    // form is what fromString reads above.
    if (ok)
        setText(chosen.toString());
    showFocused();
}

void Edit::setInputTextLayout()
{
    setInputFont();
}

} // namespace P5

#include "moc_edit.cpp"
