// The biller, provider and payee this workstation works as.
#pragma once

#include <QString>
#include <QStringList>

namespace WorkstationRoles {

// The [Therapeut] role keys of vesk.ini as this program read them at its start: from then on
// therapistSetting() answers them from here, so that another workstation's choice, saved in the
// shared vesk.ini meanwhile, neither changes whose invoices this workstation makes nor the
// provider its caption names. Keys: chefNr, chefNrLe, chefNrEZ, chefNrCopy, chefNrLeCopy.
void pin();
// This workstation's own choice of a role (also saved in vesk.ini for the next start).
void choose(const QStringList &keys, const QString &nr);
// Back to reading vesk.ini at every use.
void unpin();
// The pinned value of a role key; false when the key is not pinned.
bool pinned(const QString &key, QString *value);
// "" while the roles are known; else, when vesk.ini was there and could not be read at the start,
// the German refusal of every new invoice of the session (the roles read as empty would name
// therapist 1 on each). The refusal stays until the next start or until this workstation has
// chosen each of its roles anew.
QString unreadRefusal();

} // namespace WorkstationRoles
