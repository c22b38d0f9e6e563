// The numbers a patient import gives new patients: the one rule of the person list, the patient
// file and the expert import.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class PSQLiteDatabase;

namespace ImportNumbers {

// The next patient number no table of the practice uses (patients, services, invoices, the
// medical history: PatientNumberTables), and above `above`; 0 with *ok false when a table could
// not be read. Called inside the import's write transaction, it counts the rows added so far.
qulonglong nextFreePatientNr(PSQLiteDatabase &db, qulonglong above = 0, bool *ok = nullptr);

// The patient numbers one import run gives. A file's number stays where a patient has it here
// (whether it is the same person is the person identity's question) or no table uses it; a
// number only services, invoices or a history keep (a patient deleted, or an older version) gives
// way to the next free number, above every number of the file, the same one for every record of
// that number in the run: a person stored under it would show that history.
class PatientNumbers
{
public:
    explicit PatientNumbers(PSQLiteDatabase &db);
    // A number of the file: numbers given instead lie above all of them.
    void reserve(const QString &fileNr);
    // The number here for the file's number; *note (when given) names a number given instead
    // ("die Pat.-Nr 9 der Datei ... als Patient Nr. 12"), else is cleared. "" on a failed read.
    QString ours(const QString &fileNr, QString *note = nullptr);

private:
    // Reads once which numbers the patients and the other tables hold, and the largest number
    // used: an import adds patients only under numbers no other table holds, or above all, so
    // what it reads stays true for the whole run.
    bool load();

    PSQLiteDatabase &m_db;
    bool m_loaded = false;
    qulonglong m_largestStored = 0;
    QSet<qlonglong> m_patients;
    QSet<qlonglong> m_elsewhere;
    qulonglong m_largestInFile = 0;
    qulonglong m_largestGiven = 0;
    QHash<qulonglong, QString> m_given;
};

} // namespace ImportNumbers
