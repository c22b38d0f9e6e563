// PNumberEdit: which characters a number may hold.
#include "pnumberedit.h"

PNumberEdit::PNumberEdit(QWidget *parent)
    : PLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool PNumberEdit::acceptsCharacter(QChar c) const
{
    if (c.isDigit() && c.unicode() < 128)
        return true;
    const QString rest = QString(text()).remove(selectionStart() < 0 ? 0 : selectionStart(),
                                                selectedText().size());
    const int at = hasSelectedText() ? selectionStart() : cursorPosition();
    if (c == QLatin1Char('.'))
        return !rest.contains(QLatin1Char('.'));
    if (c == QLatin1Char('-'))
        return at == 0 && !rest.startsWith(QLatin1Char('-'));
    return false;
}

#include "moc_pnumberedit.cpp"
