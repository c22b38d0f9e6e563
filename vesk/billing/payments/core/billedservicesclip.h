// The services of a stored invoice as the clipboard text that the service window pastes.
#pragma once

#include <QString>

class PSQLiteDatabase;

namespace BilledServicesClip {

// The title line ("Therapeut-Nr", "NPL", "Datum", ...) and one line per billed service of the
// invoice (an empty therapist field, then pflicht, datum as "dd.MM.yyyy", anzahl, pos_nr, liste,
// session, koerper, bezif, each trimmed), tab-separated, lines ended by CR LF. Empty when the
// invoice has no billed service.
QString text(PSQLiteDatabase *db, const QString &invoiceNumber);

} // namespace BilledServicesClip
