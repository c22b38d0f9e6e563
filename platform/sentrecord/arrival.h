// "Angekommen": the user says MediData has a file an earlier sending handed over without a
// report. Both sending programs (the practice program's XML 4.0 send and the transfer program's
// 4.40 send) take that answer here and nowhere else: what was handed over is recorded as sent
// through Journal::recordArrived (its name and digest as the journal holds them, without a
// MediData id), the hand-over is settled accepted, and a file that still holds what was handed
// over moves into the folder of sent files beside its folder of created files.
#pragma once

#include "sendjournal.h"

#include <QString>

namespace SentRecord {

struct Arrival
{
    enum Outcome {
        NotTaken,   // the record or the journal could not take it: the file stays held (error says why)
        Moved,      // recorded, settled, moved into the folder of sent files
        SourceLeft, // recorded, settled, copied there; the file could not be removed from 'created'
        NotMoved,   // recorded and settled; no copy could be placed in the folder of sent files
        Changed,    // recorded and settled; the file changed since the hand-over and stays held
        Gone,       // recorded and settled; the file is no longer in its folder
    };
    Outcome outcome = NotTaken;
    QString note;  // a German sentence beginning with the file's name (empty for NotTaken)
    QString error; // why it was not taken
};

// The folder of sent files beside the folder of created files that holds path
// (".../XMLinvoices/created/x.xml" gives ".../XMLinvoices/transmitted/"), or fallback when that
// folder is not named "created".
QString transmittedFolderBeside(const QString &path, const QString &fallback);

// Takes "Angekommen" for file (as Journal::unreported gives it; its bytes are filled when the file
// still holds what was handed over). fallbackFolder: the folder of sent files when the file does
// not lie in a folder named "created". The one way of both programs to record an arrival.
Arrival takeArrival(Journal &journal, const HandedFile &file, const QString &fallbackFolder);

} // namespace SentRecord
