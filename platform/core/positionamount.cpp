// What one service position bills.
#include "positionamount.h"

#include "scalefactor.h"

#include <QStringList>

#include <cmath>

namespace Platform {

double decimalNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? value : 0.0;
}

double roundedToRappen(double amount)
{
    // The product of a few stored decimals lands a few units of the last binary place beside the
    // decimal it stands for (1.005 is stored as 1.00499999...): a tie is recognised with a margin
    // far below a Rappen and far above that error.
    const double cents = std::fabs(amount) * 100.0;
    const double rounded = std::floor(cents + 0.5 + cents * 1e-12 + 1e-9);
    const double result = rounded / 100.0;
    return amount < 0 ? -result : result;
}

double vatOf(double net, double rate)
{
    return rate == 0.0 ? 0.0 : roundedToRappen(net * rate / 100.0);
}

namespace {

double factorOrOne(const QString &text)
{
    return text.trimmed().isEmpty() ? 1.0 : decimalNumber(text);
}

bool isBilledList(const QString &liste)
{
    static const QStringList lists
        = {QStringLiteral("TarM"), QStringLiteral("Medi"), QStringLiteral("MiGe"),
           QStringLiteral("Lab"),  QStringLiteral("Phy"),  QStringLiteral("Talt")};
    return lists.contains(liste.trimmed());
}

// The unit price of a position priced in francs, else its tax points.
double priceOrPoints(const PositionNumbers &n)
{
    const double price = decimalNumber(n.preis);
    return price != 0.0 ? price : decimalNumber(n.tpal);
}

} // namespace

void positionParts(const PositionNumbers &n, double *al, double *tl)
{
    const double count = decimalNumber(n.anzahl);
    const QString liste = n.liste.trimmed();
    double a = 0, t = 0;
    if (liste == QLatin1String("TarM")) {
        const double tpw = factorOrOne(n.tpw);
        const double tpwTl = n.tpwTl.trimmed().isEmpty() ? tpw : decimalNumber(n.tpwTl);
        a = scaleFactor(n.isAl) * tpw * decimalNumber(n.tpal) * count;
        t = scaleFactor(n.isTl) * tpwTl * decimalNumber(n.tptl) * count;
    } else if (liste == QLatin1String("Medi") || liste == QLatin1String("MiGe")) {
        a = priceOrPoints(n) * count;
    } else if (liste == QLatin1String("Lab") || liste == QLatin1String("Phy")) {
        a = factorOrOne(n.tpw) * decimalNumber(n.tpal) * count;
    } else if (liste == QLatin1String("Talt")) {
        a = factorOrOne(n.tpw) * priceOrPoints(n) * count;
    }
    if (al)
        *al = a;
    if (tl)
        *tl = t;
}

PositionAmount positionAmount(const PositionNumbers &n)
{
    PositionAmount a;
    a.rate = decimalNumber(n.mwst);
    if (!isBilledList(n.liste))
        return a;
    double al = 0, tl = 0;
    positionParts(n, &al, &tl);
    if (!n.total.trimmed().isEmpty()) {
        a.total = roundedToRappen(decimalNumber(n.total));
        a.net = a.rate == 0.0 ? a.total : roundedToRappen(a.total / (1.0 + a.rate / 100.0));
        a.al = roundedToRappen(al);
        const double technical = roundedToRappen(tl);
        // TL is what its own numbers give (points x factor x value x count), never the rest
        // after AL. Where the numbers do not give the stored amount (a row priced with other
        // numbers than it shows), AL takes the difference, as long as TL fits into the amount;
        // otherwise TL is the rest after AL.
        if (roundedToRappen(a.al + technical) != a.net && technical * a.net >= 0.0
            && std::fabs(technical) <= std::fabs(a.net))
            a.al = roundedToRappen(a.net - technical);
        if (a.al > a.net && a.net >= 0)
            a.al = a.net;
    } else {
        a.al = roundedToRappen(al);
        a.net = roundedToRappen(a.al + roundedToRappen(tl));
        a.total = roundedToRappen(a.net + vatOf(a.net, a.rate));
    }
    a.tl = roundedToRappen(a.net - a.al);
    a.vat = roundedToRappen(a.total - a.net);
    return a;
}

int billedSession(const QString &stored)
{
    bool ok = false;
    const int session = stored.trimmed().toInt(&ok);
    return ok ? billedSession(session) : 1;
}

int billedSession(int stored)
{
    return stored < 1 ? 1 : stored;
}

QString billedSessionSql(const QString &column)
{
    // A text is a number when it reads back as itself as a whole number (blanks around it
    // allowed), as QString::toInt reads it; anything else is session 1.
    const QString trimmed = QStringLiteral("TRIM(CAST(") + column + QStringLiteral(" AS TEXT))");
    const QString number = QStringLiteral("CAST(") + trimmed + QStringLiteral(" AS INTEGER)");
    return QStringLiteral("(CASE WHEN ") + trimmed + QStringLiteral(" GLOB '[0-9]*' AND ") + trimmed
           + QStringLiteral(" NOT GLOB '*[^0-9]*' AND ") + number + QStringLiteral(" >= 1 THEN ") + number
           + QStringLiteral(" ELSE 1 END)");
}

bool isObligatoryService(const QString &pflicht)
{
    const QString mark = pflicht.trimmed();
    return !mark.startsWith(QLatin1Char('#')) && !mark.startsWith(QLatin1Char('*'));
}

bool positionBills(const PositionNumbers &n)
{
    return isBilledList(n.liste);
}

QString vatRateText(double rate)
{
    return QString::number(rate, 'g', 6);
}

} // namespace Platform
