// The therapists' roles on the invoice ([Therapeut] of vesk.ini) and the reduction-factor state
// that follows the service provider ([DavUzodo]).
#pragma once

#include <QString>
#include <QStringList>

namespace TherapistRoles {

// The role keys of [Therapeut]: "chefNr" (invoice issuer), "chefNrLe" (service provider),
// "chefNrCopy", "chefNrLeCopy" (issuer and provider of copy and receipt), "chefNrEZ" (payee).
QStringList keys();

// The therapist numbers the roles name now, trimmed, each once. A role left empty falls back as
// the invoices resolve it: the issuer to therapist "1", the provider, the issuer's copy and the
// payee to the issuer, the provider's copy to the provider.
QStringList roleNumbers();

// Writes nr under each key of [Therapeut] and saves vesk.ini; false when the file does not load
// or cannot be written.
bool store(const QStringList &roleKeys, const QString &nr);

// The reduction-factor state a provider with this EAN asks for: 1 on when the EAN is an item of
// [DavUzodo] Reduktion_EAN_Liste (";"-separated, exact text), 0 off when it is not, -1 (leave
// the switch) for an empty EAN.
int reductionWanted(const QString &ean);

// Stores [DavUzodo] Reduktionsfaktor "Ein" or "Aus"; false when vesk.ini cannot be written.
bool storeReduction(bool on);

// The main window's caption naming the provider: the caption is cut before its first ". ";
// when it holds "Leistungserbringer: ", the name replaces what follows it, otherwise
// " -- Leistungserbringer: " and the name are appended; ". " ends it.
QString providerCaption(const QString &caption, const QString &name);

} // namespace TherapistRoles
