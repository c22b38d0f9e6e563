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
        bool held = false;
        bool small = false;
        const qlonglong key = fileNr.trimmed().toLongLong(&small);
        if (!RecordNumbers::isRecordNumber(fileNr.trimmed())) {
            held = false;
        } else if (small) {
            if (!load())
                return QString();
            held = m_elsewhere.contains(key) && !m_patients.contains(key);
        } else {
            bool ok = false;
            held = heldWithoutPatient(m_db, fileNr, &ok);
            if (!ok)
                return QString();
        }
        if (!held)
            return fileNr.trimmed();
        if (!load())
            return QString();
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
