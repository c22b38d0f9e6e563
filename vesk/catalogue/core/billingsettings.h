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

// The text of one billing value as the program holds it at the moment ("" before they are
// loaded).
QString billingValue(BillingValue which);

// The switch of the reduced AL factor for physicians without a specialist title: set at
// start-up from [DavUzodo] Reduktionsfaktor of vesk.ini and toggled from the settings menu.
extern bool reductionFactorSwitch;

