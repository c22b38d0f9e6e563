// The patient text file of the export and the add-import.
#include "patientfile.h"
#include "atomicwriter.h"

#include "casepayers.h"
#include "importnumbers.h"

#include "personlistimport.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "recordnumbers.h"
#include "sqltransaction.h"
#include "textimport.h"


namespace PatientFile {

namespace {

const char kTable[] = "patienten_1_vesk";

QString fieldOf(const QString &value)
{
    QString v = value.trimmed();
    for (QChar &c : v) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return v;
}

// Why the pair of patient and case number of an import line is refused; "" when both are numbers.
QString addImportNumberFault(const QString &nr, const QString &caseNr)
{
    if (!RecordNumbers::isRecordNumber(nr))
        return QStringLiteral("die Patienten-Nr '") + nr.trimmed()
               + QStringLiteral("' ist keine Zahl");
    if (!RecordNumbers::isRecordNumber(caseNr))
        return QStringLiteral("die Fall-Nr '") + caseNr.trimmed()
               + QStringLiteral("' ist keine Zahl");
    return QString();
}

// How a person is named in a message: name, first name and birth date.
QString shown(const Person &p)
{
    QString text = QString(p.name + QLatin1Char(' ') + p.firstName).simplified();
    if (!p.birth.trimmed().isEmpty())
        text += QStringLiteral(" (geb. ") + p.birth.trimmed() + QLatin1Char(')');
    return text.isEmpty() ? QStringLiteral("(ohne Namen)") : text;
}

// The stored person of a row read as "nr, name, gname, vorname, geb, gesetz_ahv".
Person personOfRow(const QStringList &row)
{
    return Person{row.value(1).trimmed(), row.value(2).trimmed(), row.value(3).trimmed(),
                  row.value(4).trimmed(), row.value(5).trimmed()};
}

const char kPersonColumns[] = "SELECT nr,name,gname,vorname,geb,gesetz_ahv FROM patienten_1_vesk ";

} // namespace

QString numberClash(PSQLiteDatabase &db, const QString &nr, const Person &given, QString *error,
                    Blanks blanks)
{
    // The given fields untrimmed: a null cell (no such column) stays apart from a blank one.
    db.exec(QLatin1String(kPersonColumns)
                + QStringLiteral("WHERE nr = ? ORDER BY CAST(f_nr AS INTEGER);"),
            {nr});
    if (error)
        *error = db.lastError();
    if (!db.lastError().isEmpty() || db.rows().isEmpty())
        return QString();
    // The patient's cases may name him differently (a name changed with marriage): the line is
    // his when it names the person of one of them. The message names the first case.
    const QList<QStringList> cases = db.rows();
    for (const QStringList &row : cases) {
        if (Platform::PersonIdentity::mayBeStoredPerson(personOfRow(row), given, blanks))
            return QString();
    }
    // The same insurance number under other names: the stored person, whose names the record
    // must not change unseen.
    for (const QStringList &row : cases) {
        const Person stored = personOfRow(row);
        if (Platform::PersonIdentity::sameInsuranceNumber(stored, given))
            return QStringLiteral("die Patienten-Nr ") + nr.trimmed() + QStringLiteral(" ist hier ")
                   + shown(stored) + QStringLiteral(" mit derselben AHV-Nr. (")
                   + Platform::PersonIdentity::differences(stored, given,
                                                           QStringLiteral("in der Datei"))
                         .join(QStringLiteral("; "))
                   + QStringLiteral("); nicht übernommen");
    }
    return QStringLiteral("die Patienten-Nr ") + nr.trimmed() + QStringLiteral(" gehört hier zu ")
           + shown(personOfRow(cases.first())) + QStringLiteral(", in der Datei zu ")
           + shown(given);
}

QString findStoredSql(const Person &given, const QString &exceptNr, QVariantList *values)
{
    // SQLite folds ASCII letters only: the names are compared in findStored, on the rows of the
    // birth date (in every form a stored date may have), of no birth date and of the record's
    // insurance number (which decides alone, whatever the date). The date and the insurance
    // number are compared in the very form the patient table's indexes hold, so that each line
    // of an import searches them instead of reading every patient.
    values->clear();
    QString sql = QLatin1String(kPersonColumns) + QStringLiteral("WHERE 1");
    QDate birth;
    QString byDate;
    if (Platform::PersonIdentity::readDate(given.birth, &birth) && birth.isValid()) {
        const QStringList forms = Platform::PersonIdentity::storedDateForms(birth);
        byDate = QStringLiteral("TRIM(COALESCE(geb,'')) IN (''");
        for (const QString &form : forms) {
            byDate += QStringLiteral(",?");
            *values << form;
        }
        byDate += QLatin1Char(')');
    } else if (!given.birth.trimmed().isEmpty()) {
        byDate = QStringLiteral("TRIM(COALESCE(geb,'')) IN ('',?)");
        *values << given.birth.trimmed();
    }
    if (!byDate.isEmpty()) {
        sql += QStringLiteral(" AND (") + byDate;
        if (Platform::PersonIdentity::isInsuranceNumber(given.insuranceNumber)) {
            sql += QStringLiteral(" OR REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(gesetz_ahv,''),"
                                  "'.',''),' ',''),'-',''),'/','') = ?");
            *values << Platform::PersonIdentity::insuranceKey(given.insuranceNumber);
        }
        sql += QLatin1Char(')');
    }
    if (!exceptNr.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND CAST(nr AS INTEGER) <> CAST(? AS INTEGER)");
        *values << exceptNr.trimmed();
    }
    sql += QStringLiteral(" ORDER BY CAST(nr AS INTEGER), CAST(f_nr AS INTEGER);");
    return sql;
}

bool findStored(PSQLiteDatabase &db, const Person &given, const QString &exceptNr, QString *nr,
                Person *stored, QString *error)
{
    QVariantList values;
    const QString sql = findStoredSql(given, exceptNr, &values);
    db.exec(sql, values);
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // A row that agrees in every field goes before one found by the insurance number alone.
    int found = -1;
    const QList<QStringList> rows = db.rows();
    for (int i = 0; i < rows.size(); ++i) {
        const Person candidate = personOfRow(rows.at(i));
        if (!Platform::PersonIdentity::isStoredPerson(candidate, given))
            continue;
        const bool agrees
            = Platform::PersonIdentity::differences(candidate, given, QString()).isEmpty();
        if (found < 0 || agrees)
            found = i;
        if (agrees)
            break;
    }
    if (found < 0)
        return false;
    *nr = rows.at(found).value(0).trimmed();
    if (stored)
        *stored = personOfRow(rows.at(found));
    return true;
}

QString header()
{
    return tableColumnList(QLatin1String(kTable)).replace(QLatin1Char(','), QLatin1Char('\t'));
}

QString exportText(PSQLiteDatabase &db, QString *error)
{
    QString text = header() + QLatin1Char('\n');
    db.exec(QStringLiteral("SELECT ") + tableColumnList(QLatin1String(kTable)) + QStringLiteral(" FROM ")
            + QLatin1String(kTable) + QStringLiteral(" ORDER BY nr;"));
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Patienten konnten nicht gelesen werden: ") + db.lastError();
        return QString();
    }
    const int columns = tableColumnCount(QLatin1String(kTable));
    for (const QStringList &row : db.rows()) {
        for (int c = 0; c < columns; ++c) {
            text += fieldOf(row.value(c));
            text += c + 1 < columns ? QLatin1Char('\t') : QLatin1Char('\n');
        }
    }
    return text;
}

bool exportToFile(PSQLiteDatabase &db, const QString &path, QString *error)
{
    const QString text = exportText(db, error);
    return !text.isNull() && Platform::writeFileAtomically(path, text.toUtf8(), error);
}

QString readFile(const QString &path, bool *ok)
{
    TextImport::Decoded decoded;
    *ok = TextImport::readFile(path, &decoded);
    return decoded.text;
}

ImportResult addImport(PSQLiteDatabase &db, const QString &text, const ImportProgress &progress)
{
    ImportResult r;
    QList<int> lineNumbers;
    QStringList lines = TextImport::lines(text, QLatin1Char('\t'), &r.blank, &lineNumbers);
    if (lines.isEmpty() || lines.first() != header()) {
        r.formatError = true;
        return r;
    }
    const QString table = QLatin1String(kTable);
    if (!db.tableExists(table))
        db.exec(createTableSql(table));
    if (!db.tableExists(table)) {
        r.tableMissing = true;
        return r;
    }
    lines.removeFirst();
    lineNumbers.removeFirst();
    r.read = lines.size();
    const QString columns = tableColumnList(table);
    const int n = tableColumnCount(table);
    QString placeholders;
    for (int c = 0; c < n; ++c)
        placeholders += c == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns
                           + QStringLiteral(") VALUES (") + placeholders + QStringLiteral(");");

    const QStringList columnNames = columns.split(QLatin1Char(','));
    const int nameAt = columnNames.indexOf(QStringLiteral("name"));
    const int firstNameAt = columnNames.indexOf(QStringLiteral("vorname"));
    const int birthAt = columnNames.indexOf(QStringLiteral("geb"));
    const int birthNameAt = columnNames.indexOf(QStringLiteral("gname"));
    const int insuranceAt = columnNames.indexOf(QStringLiteral("gesetz_ahv"));

    SqlTransaction transaction(&db);
    // The payer a case names by the number of the file's installation: ours only where it is the
    // payer stored under that number.
    CasePayers payers;
    QString payerError;
    if (!payers.read(db, columnNames, &payerError)) {
        r.rejected = lines.size();
        r.refusedLines << QStringLiteral("die Kostenträger liessen sich nicht lesen (") + payerError
                              + QLatin1Char(')');
        return r;
    }
    ImportNumbers::PatientNumbers numbers(db);
    for (const QString &line : qAsConst(lines))
        numbers.reserve(line.section(QLatin1Char('\t'), 0, 0));
    for (int i = 0; i < lines.size(); ++i) {
        if (progress && !progress(i, lines.size())) {
            r.cancelled = true;
            r.added = 0;
            return r;
        }
        const QString &line = lines.at(i);
        const QString at
            = QStringLiteral("Zeile ") + QString::number(lineNumbers.at(i)) + QStringLiteral(": ");
        const QString fault = TextImport::lineFault(line);
        if (!fault.isEmpty()) {
            ++r.rejected;
            r.refusedLines << at + fault;
            continue;
        }
        QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > n) {
            ++r.rejected;
            r.refusedLines << at + QString::number(fields.size())
                                  + QStringLiteral(" Felder, die Kopfzeile hat nur ")
                                  + QString::number(n) + QStringLiteral(" Spalten");
            continue;
        }
        // A stray line (the end of a list, a blank number) must not become a patient: a number
        // that is no number would stand above every other in the numbering of new patients.
        const QString numberFault = addImportNumberFault(fields.value(0), fields.value(1));
        if (!numberFault.isEmpty()) {
            ++r.rejected;
            r.refusedLines << at + numberFault;
            continue;
        }
        // A number that only services, invoices or a history keep here (its patient deleted, or
        // an older database) is no one's: the file's person takes the next free number, named,
        // and never shows that history.
        QString numberNote;
        const QString ourNr = numbers.ours(fields.value(0), &numberNote);
        if (ourNr.isEmpty()) {
            ++r.rejected;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + db.lastError() + QLatin1Char(')');
            continue;
        }
        fields[0] = ourNr;
        // A line cut short (a damaged or truncated file) would store empty fields, and empty
        // names match every person of a number.
        if (fields.size() < n) {
            ++r.rejected;
            r.refusedLines << at + QStringLiteral("nur ") + QString::number(fields.size())
                                  + QStringLiteral(" Felder, die Kopfzeile hat ") + QString::number(n)
                                  + QStringLiteral(" Spalten");
            continue;
        }
        // The birth date as the table stores it (yyyyMMdd), whatever form the file writes it in:
        // compared and stored in another form it would take a stored person again.
        if (birthAt >= 0) {
            QString date;
            if (!PersonListImport::birthDate(fields.at(birthAt), &date)) {
                ++r.rejected;
                r.refusedLines << at + QStringLiteral("das Geburtsdatum \"")
                                      + fields.at(birthAt).trimmed()
                                      + QStringLiteral("\" ist kein Datum (TT.MM.JJJJ)");
                continue;
            }
            if (!date.isEmpty())
                fields[birthAt] = date;
        }
        // A number of this practice that belongs to another person here takes nothing of the
        // file's: neither a case under that person nor the person's name. The file has every
        // column, so a blank name, first name or birth date names nobody: no match for a stored
        // person who has one.
        const auto cell = [&fields](int at) {
            const QString value = fields.value(at);
            return value.isNull() ? QString(QLatin1String("")) : value;
        };
        const Person given{cell(nameAt), cell(birthNameAt), cell(firstNameAt), cell(birthAt),
                           cell(insuranceAt)};
        QString dbError;
        QString clash = numberClash(db, fields.value(0), given, &dbError, Blanks::Differ);
        // The same person stored under another number: the file's number would make them twice.
        if (clash.isEmpty() && dbError.isEmpty())
            clash = storedUnderOtherNumber(db, fields.value(0), given, &dbError);
        if (!dbError.isEmpty()) {
            ++r.rejected;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + dbError + QLatin1Char(')');
            continue;
        }
        if (!clash.isEmpty()) {
            ++r.rejected;
            ++r.clashes;
            r.refusedLines << at + clash;
            continue;
        }
        if (db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                    {fields.value(0), fields.value(1)})
            > 0) {
            ++r.skipped;
            continue;
        }
        using Reference = Platform::PayerReference;
        const Reference::Decision payer = payers.decide(fields);
        const QString payerNote = CasePayers::named(fields.value(0), fields.value(1), payer);
        if (payer.verdict == Reference::Other || payer.verdict == Reference::Unknown
            || payer.verdict == Reference::Several) {
            ++r.rejected;
            r.refusedLines << at + payerNote;
            continue;
        }
        if (payer.verdict == Reference::Found || payer.verdict == Reference::NumberOnly)
            fields[payers.numberAt()] = payer.number;
        QVariantList values;
        for (int c = 0; c < n; ++c)
            values << fields.value(c);
        db.exec(insert, values);
        if (db.lastError().isEmpty()) {
            ++r.added;
            if (!numberNote.isEmpty())
                r.numberLines << at + numberNote;
            if (payer.verdict == Reference::Found || payer.verdict == Reference::NumberOnly)
                r.payerLines << at + payerNote;
        } else {
            ++r.rejected;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + db.lastError()
                                  + QLatin1Char(')');
        }
    }
    r.committed = transaction.commit();
    if (!r.committed)
        r.added = 0;
    return r;
}

QString storedUnderOtherNumber(PSQLiteDatabase &db, const QString &nr, const Person &given,
                               QString *error)
{
    QString storedNr;
    Person stored;
    if (!findStored(db, given, nr, &storedNr, &stored, error))
        return QString();
    const QString date = given.birth.trimmed().isEmpty() ? stored.birth : given.birth.trimmed();
    QString text = QStringLiteral("%1 %2 (%3) ist hier schon als Patient Nr. %4 erfasst")
                       .arg(given.firstName.trimmed(),
                            (given.name.trimmed().isEmpty() ? given.birthName : given.name).trimmed(),
                            date.isEmpty() ? QStringLiteral("ohne Geburtsdatum") : date, storedNr);
    // Found by the insurance number under other names or another date: named, not taken over.
    const QStringList differ
        = Platform::PersonIdentity::differences(stored, given, QStringLiteral("in der Datei"));
    if (!differ.isEmpty())
        text += QStringLiteral(" (dieselbe AHV-Nr.; ") + differ.join(QStringLiteral("; "))
                + QLatin1Char(')');
    return text;
}

QString reportText(const ImportResult &r, bool *complete)
{
    *complete = r.added + r.skipped == r.read && r.payerLines.isEmpty() && r.numberLines.isEmpty();
    if (*complete && r.skipped == 0)
        return QStringLiteral(" Die Patienten wurden erfolgreich hinzugefügt! ");
    QString text = QStringLiteral(" Von ") + QString::number(r.read)
                   + QStringLiteral(" gelesenen Zeilen wurden ") + QString::number(r.added)
                   + QStringLiteral(" Patienten hinzugefügt. ");
    if (r.skipped > 0)
        text += QStringLiteral("\n ") + QString::number(r.skipped)
                + QStringLiteral(" Zeilen waren bereits vorhanden (Patienten- und Fallnummer) und "
                                 "wurden übersprungen. ");
    if (!r.payerLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.payerLines.size())
                + QStringLiteral(" Fälle wurden mit einem anderen Zahler als der Nummer der Datei "
                                 "oder ohne Zahler übernommen: ")
                + TextImport::noteList(r.payerLines);
    if (!r.numberLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.numberLines.size())
                + QStringLiteral(" Zeilen wurden unter einer anderen Patientennummer als der der Datei "
                                 "übernommen: ")
                + TextImport::noteList(r.numberLines);
    if (r.rejected > 0)
        text += QStringLiteral("\n ") + QString::number(r.rejected)
                + QStringLiteral(" Zeilen konnten nicht übernommen werden! ")
                + TextImport::noteList(r.refusedLines);
    return text;
}

} // namespace PatientFile
