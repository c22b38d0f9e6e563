// Date display text and the Qt 3 alignment converter.
#include "basetext.h"

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

Qt::Alignment alignFromQt3(int qt3Flags)
{
    Qt::Alignment a;
    if (qt3Flags & 1)
        a |= Qt::AlignLeft;
    if (qt3Flags & 2)
        a |= Qt::AlignRight;
    if (qt3Flags & 4)
        a |= Qt::AlignHCenter;
    if (qt3Flags & 8)
        a |= Qt::AlignJustify;
    if (qt3Flags & 16)
        a |= Qt::AlignTop;
    if (qt3Flags & 32)
        a |= Qt::AlignBottom;
    if (qt3Flags & 64)
        a |= Qt::AlignVCenter;
    return a;
}
