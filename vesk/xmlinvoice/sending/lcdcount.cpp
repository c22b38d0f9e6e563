// The "done/total" count of the MediData progress boxes.
#include "lcdcount.h"

namespace LcdCount {

int digits(int total)
{
    return 2 * QString::number(total).size() + 1;
}

QString text(int value, int digits, int total)
{
    const QString tail = QLatin1Char('/') + QString::number(total);
    const QString number = QString::number(value);
    const int width = digits - tail.size();
    return (number.size() < width ? QString(width - number.size(), QLatin1Char('0')) : QString())
           + number + tail;
}

} // namespace LcdCount
