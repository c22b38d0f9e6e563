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

bool PatientNumbers::load()
{
    if (m_loaded)
        return true;
    bool read = false;
    const QList<PatientNumberTables::Table> tables = PatientNumberTables::tables(m_db, &read);
    if (!read)
        return false;
    QSet<qlonglong> patients;
    QSet<qlonglong> elsewhere;
    for (const PatientNumberTables::Table &t : tables) {
        // One pass per table instead of one per file line. Table and column names come from the
        // database's own schema (plain identifiers only); compared as numbers, older rows keep
        // the numbers as text.
        m_db.exec(QStringLiteral("SELECT DISTINCT CAST(TRIM(") + t.nrColumn
                  + QStringLiteral(") AS INTEGER) FROM \"") + t.table + QStringLiteral("\";"));
        if (!m_db.lastError().isEmpty())
            return false;
        QSet<qlonglong> &into = t.table == QLatin1String("patienten_1_vesk") ? patients : elsewhere;
        for (const QStringList &row : m_db.rows())
            into.insert(row.value(0).toLongLong());
    }
    const qulonglong largest = PatientNumberTables::largestPatientNr(m_db, 0, &read);
    if (!read)
        return false;
    m_patients = patients;
    m_elsewhere = elsewhere;
    m_largestStored = largest;
    m_loaded = true;
    return true;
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
        // A record number has at most 18 digits: it fits the key.
        if (!RecordNumbers::isRecordNumber(fileNr.trimmed()))
            return fileNr.trimmed();
        if (!load())
            return QString();
        const qlonglong key = fileNr.trimmed().toLongLong();
        if (!m_elsewhere.contains(key) || m_patients.contains(key))
            return fileNr.trimmed();
        // Above the numbers given before in the run too: a record refused leaves its number
        // unused. What the run adds lies below the file's largest number or is given here.
        const qulonglong next = qMax(m_largestStored, qMax(m_largestInFile, m_largestGiven)) + 1;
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
