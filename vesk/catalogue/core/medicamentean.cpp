// The EAN-13 code of Swiss medicaments.
#include "medicamentean.h"

// Strips blanks, widens an 8-character code to 12 and appends the check digit, weighting even
// indexes 1 and odd ones 3.
QString completeMedicamentEan(const QString &code)
{
    QString c = code.trimmed();
    c.remove(QLatin1Char(' '));
    if (c.size() == 8)
        c.prepend(QStringLiteral("7680"));
    if (c.size() != 12)
        return QString();
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += c.at(i).digitValue() * (i % 2 ? 3 : 1);
    // A sum of 97 gives 3; a sum of 100 gives 10 - 0 = 10, which the outer % 10 turns into 0.
    return c + QString::number((10 - sum % 10) % 10);
}
