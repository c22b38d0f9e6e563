// PLineIn: key, mouse and menu handling and the selection colours.
#include "plinein.h"

#include "inputcolors.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

#include <limits>

// A line edit cuts its text at 32,767 characters unless told otherwise: a stored value longer
// than that would be shown cut and saved so. Fields take any length; the number and amount
// fields set their own limit for typing.
PLineIn::PLineIn(QWidget *parent, const QString &name)
    : QLineEdit(parent)
{
    setObjectName(name);
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, &PLineIn::normaliseEdit);
}

PLineIn::PLineIn(const QString &text, QWidget *parent, const QString &name)
    : QLineEdit(parent)
{
    setObjectName(name);
    setMaxLength(std::numeric_limits<int>::max());
    setText(text);
    connect(this, &QLineEdit::textEdited, this, &PLineIn::normaliseEdit);
}

bool PLineIn::isSpace(uint codePoint)
{
    return QChar::category(codePoint) == QChar::Separator_Space;
}

QString PLineIn::enteredText(const QString &text)
{
    bool plain = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    const QVector<uint> points = text.toUcs4();
    for (const uint point : points) {
        if (point == 0x200B || point == 0xFEFF)
            continue;
        if (isSpace(point))
            out += QLatin1Char(' ');
        else
            out += QString::fromUcs4(&point, 1);
    }
    return out.normalized(QString::NormalizationForm_C);
}

// Typing, a paste into the field and a drop all end here (textEdited is not sent for setText()).
void PLineIn::normaliseEdit()
{
    const QString current = text();
    const QString normal = enteredText(current);
    if (normal == current)
        return;
    const int cursor = qMin(enteredText(current.left(cursorPosition())).size(), normal.size());
    setText(normal);
    setCursorPosition(cursor);
}

void PLineIn::setSelected(bool selected)
{
    QPalette pal = palette();
    if (selected) {
        deselect();
        pal.setColor(QPalette::Base, inputColors().colorInputBG_Sel);
        if (isReadOnly())
            pal.setColor(QPalette::Window, inputColors().colorInputBG_Sel);
    } else if (isReadOnly()) {
        pal.setColor(QPalette::Base, inputColors().colorInputBG_ReadOnly);
        pal.setColor(QPalette::Window, inputColors().colorInputBG_ReadOnly);
    } else {
        pal.setColor(QPalette::Base, Qt::white);
    }
    setPalette(pal);
    m_selected = selected;
}

bool PLineIn::isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool PLineIn::isDigitText(const QString &text)
{
    return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

bool PLineIn::handleCursorKey(QKeyEvent *event)
{
    const int key = event->key();
    const bool moveKey = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home
        || key == Qt::Key_End;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ShiftModifier && moveKey) {
        QLineEdit::keyPressEvent(event);
        return true;
    }
    event->accept();
    switch (key) {
    case Qt::Key_Left: cursorBackward(false); return true;
    case Qt::Key_Right: cursorForward(false); return true;
    case Qt::Key_Home: home(false); return true;
    case Qt::Key_End: end(false); return true;
    case Qt::Key_Delete: del(); return true;
    case Qt::Key_Backspace: backspace(); return true;
    default: return false;
    }
}

void PLineIn::insertAtCursor(const QString &character)
{
    const int pos = cursorPosition();
    QString t = text();
    t.insert(pos, character);
    setText(t);
    setCursorPosition(pos + character.size());
}

void PLineIn::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    emit sendThis(this);
}

void PLineIn::keyPressEvent(QKeyEvent *event)
{
    if (isReturn(event)) {
        emit pressedReturnKey();
        QLineEdit::keyPressEvent(event);
        // The line edit lets Return travel on to the parents; in a dialog that would press the
        // default button, and the form has seen the key already.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PLineIn::contextMenuEvent(QContextMenuEvent *event)
{
    emit popupSignal(event);
}

void PLineIn::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Opening a menu over the field is no end of the input.
    if (event->reason() != Qt::PopupFocusReason)
        emit lostFocus();
}

#include "moc_plinein.cpp"
