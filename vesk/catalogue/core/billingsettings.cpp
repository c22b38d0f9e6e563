// The program-wide values that pricing reads.
#include "billingsettings.h"

#include "practiceglobals.h"

bool reductionFactorSwitch = false;
bool labSupplementOn = false;
bool pricingSwitchesUnread = false;

QString pricingSwitchesRefusal()
{
    return QStringLiteral("Die Datei 'vesk.ini' konnte beim Programmstart nicht gelesen werden: ob der "
                          "Reduktionsfaktor gilt, ist nicht bekannt, die Leistung wird nicht berechnet. "
                          "Bitte die Datei prüfen (Zugriffsrechte, Datenträger) und das Programm neu "
                          "starten.");
}

namespace {

QString valueName(BillingValue which)
{
    switch (which) {
    case BillingValue::OwnTariffTaxPoint: return QStringLiteral("der Taxpunktwert für 'Eigene Tarife'");
    case BillingValue::TarmedKvgTaxPoint: return QStringLiteral("der Taxpunktwert für Tarmed KVG");
    case BillingValue::TarmedUvgTaxPoint: return QStringLiteral("der Taxpunktwert für Tarmed UVG");
    case BillingValue::TarmedIvgTaxPoint: return QStringLiteral("der Taxpunktwert für Tarmed IVG");
    case BillingValue::TarmedMvgTaxPoint: return QStringLiteral("der Taxpunktwert für Tarmed MVG");
    case BillingValue::VatServices: return QStringLiteral("der Mehrwertsteuersatz für AL/TL");
    case BillingValue::VatMedicaments: return QStringLiteral("der Mehrwertsteuersatz für Medikamente");
    case BillingValue::VatMigel: return QStringLiteral("der Mehrwertsteuersatz für MiGeL");
    case BillingValue::VatLaboratory: return QStringLiteral("der Mehrwertsteuersatz für Labor");
    case BillingValue::VatPhysio: return QStringLiteral("der Mehrwertsteuersatz für Physio");
    }
    return QString();
}

} // namespace

KnownBillingValue billingValue(BillingValue which)
{
    KnownBillingValue result;
    // The values rwerte holds now: another workstation may have saved them since the start.
    refreshSharedSettings();
    // Not loaded at all (no program start read rwerte): as held, empty. Loaded with this line
    // empty: rwerte could not be read at start, and nothing stands in for the practice's value.
    if (billingValues.isEmpty())
        return result;
    result.value = billingValues.value(static_cast<int>(which)).trimmed();
    if (result.value.isEmpty())
        result.refusal = QStringLiteral("Die Datei 'rwerte' mit den Abrechnungswerten konnte nicht "
                                        "gelesen werden: ")
                         + valueName(which)
                         + QStringLiteral(" ist nicht bekannt, die Leistung wird nicht berechnet. "
                                          "Bitte die Datei prüfen und das Programm neu starten.");
    return result;
}

namespace {

// The Swiss legal VAT rates by the day they came into force, in percent.
struct LegalRates
{
    const char *from; // yyyyMMdd
    double standard, reduced;
};
const LegalRates kLegalRates[] = {{"20110101", 8.0, 2.5}, {"20180101", 7.7, 2.5}, {"20240101", 8.1, 2.6}};

QString storedDate(const QString &date)
{
    const QString t = date.trimmed();
    if (t.size() == 10 && t.at(2) == QLatin1Char('.') && t.at(5) == QLatin1Char('.'))
        return t.mid(6, 4) + t.mid(3, 2) + t.left(2);
    return t;
}

QString rateAt(const QString &set, const QString &serviceDate)
{
    const QString date = storedDate(serviceDate);
    bool ok = false;
    const double rate = QString(set).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || rate == 0.0 || date.size() != 8 || date < QLatin1String(kLegalRates[0].from))
        return set;
    const int periods = int(sizeof(kLegalRates) / sizeof(kLegalRates[0]));
    // The newest period whose legal rate the practice set: that rate is in force from its day on.
    for (int p = periods - 1; p >= 0; --p) {
        const bool standard = kLegalRates[p].standard == rate;
        if (!standard && kLegalRates[p].reduced != rate)
            continue;
        if (date >= QLatin1String(kLegalRates[p].from))
            return set;
        int then = p - 1;
        while (then > 0 && date < QLatin1String(kLegalRates[then].from))
            --then;
        const double old = standard ? kLegalRates[then].standard : kLegalRates[then].reduced;
        return old == rate ? set : QString::number(old, 'f', 3);
    }
    return set;
}

} // namespace

KnownBillingValue vatRateAt(BillingValue which, const QString &serviceDate)
{
    KnownBillingValue known = billingValue(which);
    if (!known.known())
        return known;
    known.value = rateAt(known.value, serviceDate);
    return known;
}
