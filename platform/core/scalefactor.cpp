// The rule for a TARMED position's scale factors.
#include "scalefactor.h"

#include <cmath>

namespace Platform {

double scaleFactor(const QString &stored)
{
    return stored.trimmed().isEmpty() ? 1.0 : decimalNumber(stored);
}

QString scaleFactorText(const QString &stored)
{
    // Apart from the trimming and the decimal mark the text is passed on unchecked and keeps its
    // digits: "1,10" becomes "1.10".
    QString t = stored.trimmed();
    if (t.isEmpty())
        return QStringLiteral("1");
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

bool hasBlankScaleFactor(const PositionNumbers &n)
{
    // One blank factor of the two is enough. The list name is compared exactly, upper and lower
    // case included.
    return n.liste.trimmed() == QLatin1String("TarM")
           && (n.isAl.trimmed().isEmpty() || n.isTl.trimmed().isEmpty());
}

namespace {

QString shownDate(const QString &date)
{
    QString shown = date.trimmed();
    // Only eight characters without a dot are rearranged: "20240307" becomes "07.03.2024".
    // "1.3.2024" also has eight characters, and its dots keep it as it is.
    if (shown.size() == 8 && !shown.contains(QLatin1Char('.')))
        shown = shown.mid(6, 2) + QLatin1Char('.') + shown.mid(4, 2) + QLatin1Char('.') + shown.left(4);
    return shown;
}

} // namespace

QString unwritableFactorRow(const PositionNumbers &n, const QString &code, const QString &date)
{
    // Without a stored total there is nothing the computed price could contradict.
    if (!hasBlankScaleFactor(n) || n.total.trimmed().isEmpty())
        return QString();
    // The total is cleared in a copy, so that positionAmount has to price the row from its other
    // numbers and the stored total is not compared with itself.
    PositionNumbers fromNumbers = n;
    fromNumbers.total.clear();
    const double computed = positionAmount(fromNumbers).total;
    // The limit of 0.015 below lies midway between one and two Rappen, so binary fractions cannot
    // tip the result: 12.35 against 12.34 passes, 12.36 is reported.
    const double stored = roundedToRappen(decimalNumber(n.total));
    // The parts and the VAT are each rounded to the Rappen; the pricer may have rounded their
    // sum instead: one Rappen apart is the same price.
    if (std::fabs(computed - stored) < 0.015)
        return QString();
    const QString shown = shownDate(date);
    return QStringLiteral("Position %1 vom %2: gespeichert mit %3 Fr., ihre Taxpunkte und "
                          "Taxpunktwerte ergeben ohne Skalierungsfaktor %4 Fr.")
        .arg(code.trimmed(), shown, QString::number(stored, 'f', 2),
             QString::number(computed, 'f', 2));
}

QString unwritableRow(const PositionNumbers &n, const QString &text, const QString &code, const QString &date)
{
    // The factor reason wins when both apply, so a row gives one message at a time.
    const QString factors = unwritableFactorRow(n, code, date);
    if (!factors.isEmpty())
        return factors;
    // A position that bills nothing may go without text.
    if (positionBills(n) && text.trimmed().isEmpty())
        return QStringLiteral("Position %1 vom %2: ohne Text gespeichert; eine Leistung ohne Bezeichnung "
                              "kann nicht in die XML-Rechnung geschrieben werden.")
            .arg(code.trimmed(), shownDate(date));
    return QString();
}

} // namespace Platform
