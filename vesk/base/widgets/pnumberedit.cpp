// PNumberEdit: which characters a number may hold.
#include "pnumberedit.h"

#include <QKeyEvent>

// Narrows the typing of PLineEdit to numbers: keyPressEvent turns a comma into a point, then the
// base class asks acceptsCharacter about each character.
PNumberEdit::PNumberEdit(QWidget *parent)
    : PLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool PNumberEdit::acceptsCharacter(QChar c) const
{
    // isDigit() also holds for digits of other scripts; the bound leaves 0 to 9.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    // Judges the text as it will be once the selection is replaced: in "1.5" with ".5" selected,
    // "1" remains and a new point is welcome.
    const QString rest = QString(text()).remove(selectionStart() < 0 ? 0 : selectionStart(),
                                                selectedText().size());
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    if (c == QLatin1Char('.') || c == QLatin1Char(','))
        return !rest.contains(QLatin1Char('.'));
    if (c == QLatin1Char('-'))
        return at == 0 && !rest.startsWith(QLatin1Char('-'));
    return false;
}

void PNumberEdit::keyPressEvent(QKeyEvent *event)
{
    // The decimal comma of a Swiss keyboard is the decimal point: "1,5" is one and a half.
    if (event->text() == QLatin1String(",") && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        QKeyEvent point(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."),
                        event->isAutoRepeat(), ushort(event->count()));
        PLineEdit::keyPressEvent(&point);
        // Qt reads the accepted state from the original event, so the substitute's result is
        // copied back.
        event->setAccepted(point.isAccepted());
        return;
    }
    PLineEdit::keyPressEvent(event);
}

#include "moc_pnumberedit.cpp"
