// Who performed a service, as the records of both XML files name it.
#include "serviceperformer.h"

namespace Platform {

QString delegatedTherapistRole()
{
    return QStringLiteral("Delegierter");
}

QString delegatedTherapistOf(const QString &storedNumber)
{
    const QString nr = storedNumber.trimmed();
    return nr == QLatin1String("0") ? QString() : nr;
}

ServiceParties serviceParties(const QString &storedNumber,
                              const QHash<QString, QString> &archivedEans,
                              const QString &providerEan)
{
    // simplified() turns tabs and line breaks into spaces, which are then removed, so a number
    // stored in groups comes out as one run of characters.
    const QString provider = providerEan.simplified().remove(QLatin1Char(' '));
    // Both start as the provider; only the performing side is replaced below, so the responsible
    // one stays.
    ServiceParties parties{provider, provider};
    const QString delegated = delegatedTherapistOf(storedNumber);
    if (delegated.isEmpty())
        return parties;
    // value() gives an empty string for an unknown number, so a missing copy and a blank EAN both
    // fall back to the provider. The lookup uses the trimmed number.
    const QString ean = archivedEans.value(delegated).simplified().remove(QLatin1Char(' '));
    if (!ean.isEmpty())
        parties.provider = ean;
    return parties;
}

} // namespace Platform
