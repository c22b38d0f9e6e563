// The numbers a patient import gives new patients.
#include "importnumbers.h"

#include "patientnumbertables.h"
#include "psqlitedatabase.h"
#include "recordnumbers.h"

namespace ImportNumbers {

qulonglong nextFreePatientNr(PSQLiteDatabase &db, qulonglong above, bool *ok)
{
    bool read = false;
    // PatientNumberTables finds the patient table itself among those keyed by patient and case.
    const qulonglong used = PatientNumberTables::largestPatientNr(db, 0, &read);
    if (ok)
        *ok = read;
    return read ? qMax(used, above) + 1 : 0;
}

bool heldWithoutPatient(PSQLiteDatabase &db, const QString &nr, bool *ok)
{
    if (ok)
        *ok = false;
    const QString number = nr.trimmed();
    if (!RecordNumbers::isRecordNumber(number)) {
        if (ok)
            *ok = true;
        return false;
    }
    bool read = false;
    const QList<PatientNumberTables::Table> tables = PatientNumberTables::tables(db, &read);
    if (!read)
        return false;
    bool patient = false;
    bool elsewhere = false;
    for (const PatientNumberTables::Table &t : tables) {
        // Table and column names from the database's own schema (plain identifiers only), the
        // number bound; compared as numbers, older rows keep the numbers as text.
        db.exec(QStringLiteral("SELECT 1 FROM \"") + t.table + QStringLiteral("\" WHERE CAST(TRIM(") + t.nrColumn
                    + QStringLiteral(") AS INTEGER) = CAST(? AS INTEGER) LIMIT 1;"),
                {number});
        if (!db.lastError().isEmpty())
            return false;
        const bool has = !db.rows().isEmpty();
        if (t.table == QLatin1String("patienten_1_vesk"))
            patient = has;
        else
            elsewhere = elsewhere || has;
    }
    if (ok)
        *ok = true;
    return elsewhere && !patient;
}

PatientNumbers::PatientNumbers(PSQLiteDatabase &db)
    : m_db(db)
{
}

void PatientNumbers::reserve(const QString &fileNr)
{
    bool ok = false;
    const qulonglong n = fileNr.trimmed().toULongLong(&ok);
    if (ok)
        m_largestInFile = qMax(m_largestInFile, n);
}

QString PatientNumbers::ours(const QString &fileNr, QString *note)
{
    if (note)
        note->clear();
    bool isNumber = false;
    const qulonglong n = fileNr.trimmed().toULongLong(&isNumber);
    if (!isNumber)
        return fileNr;
    reserve(fileNr);
    const QString given = m_given.value(n);
    if (given.isEmpty()) {
        bool ok = false;
        const bool held = heldWithoutPatient(m_db, fileNr, &ok);
        if (!ok)
            return QString();
        if (!held)
            return fileNr.trimmed();
        // Above the numbers given before in the run too: a record refused leaves its number unused.
        const qulonglong next = nextFreePatientNr(m_db, qMax(m_largestInFile, m_largestGiven), &ok);
        if (!ok)
            return QString();
        m_largestGiven = next;
        m_given.insert(n, QString::number(next));
    }
    if (note)
        *note = QStringLiteral("die Pat.-Nr %1 der Datei hat hier keinen Patienten mehr, aber noch Leistungen, "
                               "Rechnungen oder eine Krankengeschichte; als Patient Nr. %2 hinzugefügt")
                    .arg(fileNr.trimmed(), m_given.value(n));
    return m_given.value(n);
}

} // namespace ImportNumbers
