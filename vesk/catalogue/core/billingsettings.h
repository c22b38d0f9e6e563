// The program-wide billing values and the reduced AL factor switch of the practice's provider.
// Pricing takes the law of a service's own case from its caller, never from here.
#pragma once

#include <QString>

// Positions of the ten billing values in billingValues (the line order of the file rwerte,
// which the main window loads at start-up).
enum class BillingValue {
    OwnTariffTaxPoint = 0, // "TPW für 'Eigene Tarife'"
    TarmedKvgTaxPoint = 1, // "TPW für Tarmed KVG"
    VatServices = 2,       // "MwSt für AL/TL"
    VatMedicaments = 3,    // "MwSt für Medikamente"
    VatMigel = 4,          // "MwSt für MiGeL"
    VatLaboratory = 5,     // "MwSt für Labor"
    VatPhysio = 6,         // "MwSt für Physio"
    TarmedUvgTaxPoint = 7, // "TPW für Tarmed UVG"
    TarmedIvgTaxPoint = 8, // "TPW für Tarmed IVG"
    TarmedMvgTaxPoint = 9  // "TPW für Tarmed MVG"
};

// One billing value for pricing, or why it is not known. Not known means rwerte existed at start
// and could not be read: no built-in value and no 0 % stands in for the practice's value, and
// whoever prices with it refuses with `refusal` (German, naming the file and the value).
struct KnownBillingValue
{
    QString value;   // as held ("8.100"); "" before the values are loaded (no program start)
    QString refusal; // empty while the value is known
    bool known() const { return refusal.isEmpty(); }
};

// The one reader of the billing values for pricing: the value the program holds now, or the
// refusal while rwerte could not be read.
KnownBillingValue billingValue(BillingValue which);

// The VAT rate of a list for a service performed on serviceDate (yyyyMMdd or dd.MM.yyyy) that is
// priced now: the rate the practice set, unless that is a Swiss legal rate (standard 8.0 / 7.7 /
// 8.1 %, reduced 2.5 / 2.6 %) that came into force after the service's date; then the legal rate
// in force on that date (8.1 % set, service of December 2023: "7.700"). A rate of another kind
// (0, a rate of its own) and a date that cannot be read take the rate as set. The refusal of
// billingValue while the rate is not known.
KnownBillingValue vatRateAt(BillingValue which, const QString &serviceDate);

// The switch of the reduced AL factor for physicians without a specialist title: set at
// start-up from [DavUzodo] Reduktionsfaktor of vesk.ini and toggled from the settings menu.
extern bool reductionFactorSwitch;

// The switch of the laboratory surcharge (4707.10, 4707.20 counted from a day's analyses): set at
// start-up from [Labor] Zuschlag of vesk.ini and toggled from the settings menu.
extern bool labSupplementOn;

// True while vesk.ini exists and could not be read at start: the pricing switches (the reduced AL
// factor, the laboratory surcharge) are not known, and the TARMED lookup prices nothing rather
// than take a switch's default for the practice's setting.
extern bool pricingSwitchesUnread;
// The refusal of a service priced while pricingSwitchesUnread, in German naming vesk.ini.
QString pricingSwitchesRefusal();

