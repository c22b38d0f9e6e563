// Typing a new therapist or insurer into its master-data form, as a user would.
#pragma once

#include "masterdatacontroller.h"

#include <QList>
#include <QPair>
#include <QString>

namespace MasterDataDriver {

using Values = QList<QPair<QString, QString>>; // form line key and text

// Opens the new-record form of the kind, types each text into its line (key clicks into the
// line editor; a combo line gets the item of that text), presses "Speichern" and closes the
// form. Returns the number the record was stored under, empty when it was not stored.
QString createRecord(MasterDataController *masterData, MasterDataController::Kind kind,
                     const Values &values);

} // namespace MasterDataDriver
