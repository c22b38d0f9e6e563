// PBoldButton: look and focus policy.
#include "pboldbutton.h"

PBoldButton::PBoldButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    // Only the active and inactive groups are set, so a disabled button keeps its usual text
    // colour.
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(80, 0, 0));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(80, 0, 0));
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the focus, and the user's typing, where it was.
    setFocusPolicy(Qt::NoFocus);
}

#include "moc_pboldbutton.cpp"
