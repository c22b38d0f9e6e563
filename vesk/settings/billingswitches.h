// The five billing switches of the settings menu: the flags of mainsettings.h, stored in vesk.ini
// as "Ein" or "Aus".
#pragma once

#include <QString>

namespace BillingSwitches {

enum class Switch {
    MediEan,       // [Medikamente] EAN, medicamentEanOn
    LabSupplement, // [Labor] Zuschlag, labSupplementOn
    RfeCode,       // [Medkey-RFE-Code] Anzeige, rfeCodesOn
    Reporting,     // [Berichtsmeldungen] Anzeige, reportingOn
};

// Inverts the flag, stores it (vesk.ini created when missing) and, for the code list and the
// reporting list switched on, reloads the list. The new state; when it cannot be stored the flag
// stays as it was (the user has been told), that state is returned and *stored is false.
bool toggle(Switch which, bool *stored = nullptr);
// The confirmation of the new state (" Labor Zuschlag ist eingeschaltet. " ...).
QString confirmation(Switch which, bool on);

struct ReductionChange
{
    bool switched = false; // false when the practice database could not be opened or vesk.ini
                           // could not be written (the user has been told; nothing changed)
    bool on = false;
    QString ean; // of the current service provider; empty when it has none
};
// The reduction factor: inverts reductionFactorOn, keeps [DavUzodo] Reduktion_EAN_Liste (the
// current provider's EAN added once or removed) and stores Reduktionsfaktor. Needs the practice
// database for the provider's EAN; without it nothing changes (connectDatabase has told the
// user).
ReductionChange toggleReductionFactor();
QString confirmation(const ReductionChange &change);

} // namespace BillingSwitches
