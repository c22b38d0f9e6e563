// The patient text file of the export and the add-import.
#include "patientfile.h"
#include "atomicwriter.h"

#include "casepayers.h"
#include "caselaw.h"
#include "importnumbers.h"
#include "patientnumbertables.h"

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

// A person named with all the first names and the birth date as dd.MM.yyyy:
// "Müller Anna Maria (geb. 03.04.1961)".
QString shownInFull(const Person &p)
{
    QString text = QString(p.name + QLatin1Char(' ') + p.firstName + QLatin1Char(' ')
                           + p.moreFirstNames)
                       .simplified();
    if (!p.birth.trimmed().isEmpty())
        text += QStringLiteral(" (geb. ") + Platform::PersonIdentity::shownDate(p.birth)
                + QLatin1Char(')');
    return text.isEmpty() ? QStringLiteral("(ohne Namen)") : text;
}

// The stored person of a row read as "nr, name, gname, vorname, geb, gesetz_ahv, vorname2,
// vorname3".
Person personOfRow(const QStringList &row)
{
    return Person{row.value(1).trimmed(),
                  row.value(2).trimmed(),
                  row.value(3).trimmed(),
                  row.value(4).trimmed(),
                  row.value(5).trimmed(),
                  QString(row.value(6) + QLatin1Char(' ') + row.value(7)).simplified()};
}

const char kPersonColumns[]
    = "SELECT nr,name,gname,vorname,geb,gesetz_ahv,vorname2,vorname3 FROM patienten_1_vesk ";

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
                Person *stored, QString *error, const QSet<QString> &takenInRun)
{
    QVariantList values;
    const QString sql = findStoredSql(given, exceptNr, &values);
    db.exec(sql, values);
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // A row that agrees in every field goes before one found by the insurance number alone; a
    // row the same run stored counts only for the same record.
    const QList<QStringList> rows = db.rows();
    QVector<Platform::PersonIdentity::Candidate> candidates;
    candidates.reserve(rows.size());
    for (const QStringList &row : rows)
        candidates.append({personOfRow(row), takenInRun.contains(row.value(0).trimmed())});
    const int found = Platform::PersonIdentity::findPerson(candidates, given);
    if (found < 0)
        return false;
    *nr = rows.at(found).value(0).trimmed();
    if (stored)
        *stored = personOfRow(rows.at(found));
    return true;
}

QStringList caseIdentityColumns()
{
    return {QStringLiteral("zahl_gesetz"), QStringLiteral("zahl_ean"),
            QStringLiteral("zahl_firma_bez")};
}

namespace {

// Whether a stored case (its identity values by column) is the case a file gives: every value
// both give agrees. *compared is false when the file gives none.
bool sameCase(const QHash<QString, QString> &stored, const QHash<QString, QString> &inFile,
              bool *compared)
{
    *compared = false;
    const auto given = [](const QString &v) { return !v.trimmed().isEmpty(); };
    for (auto it = inFile.cbegin(); it != inFile.cend(); ++it) {
        const QString &column = it.key();
        const QString there = it.value();
        const QString here = stored.value(column);
        if (!given(there))
            continue;
        *compared = true;
        if (!given(here))
            continue;
        bool same = true;
        if (column == QLatin1String("zahl_gesetz"))
            same = lawOfCode(here.trimmed()) == lawOfCode(there.trimmed());
        else if (column == QLatin1String("zahl_firma_bez"))
            // The EAN decides where both give one; the name only without it.
            same = (given(stored.value(QStringLiteral("zahl_ean")))
                    && given(inFile.value(QStringLiteral("zahl_ean"))))
                   || Platform::PersonIdentity::sameName(here, there);
        else
            same = Platform::PersonIdentity::sameName(here, there);
        if (!same)
            return false;
    }
    return true;
}

} // namespace

int matchingCase(PSQLiteDatabase &db, const QString &nr, const QString &fileCaseNr,
                 const QHash<QString, QString> &identity, const QSet<QString> &taken,
                 QString *caseNr)
{
    caseNr->clear();
    const QStringList columns = caseIdentityColumns();
    // Column names from our own schema, the number bound.
    db.exec(QStringLiteral("SELECT f_nr,") + columns.join(QLatin1Char(','))
                + QStringLiteral(" FROM patienten_1_vesk WHERE nr = ? ORDER BY CAST(f_nr AS INTEGER);"),
            {nr.trimmed()});
    if (!db.lastError().isEmpty())
        return -1;
    const QList<QStringList> cases = db.rows();
    if (cases.isEmpty())
        return 0;
    QHash<QString, QString> inFile;
    for (const QString &column : columns) {
        if (identity.contains(column))
            inFile.insert(column, identity.value(column));
    }
    bool compared = false;
    for (const QString &value : qAsConst(inFile))
        compared = compared || !value.trimmed().isEmpty();
    if (!compared)
        return 0;
    const QString own = QString::number(fileCaseNr.trimmed().toLongLong());
    QStringList same;
    for (const QStringList &row : cases) {
        const QString number = QString::number(row.value(0).trimmed().toLongLong());
        if (taken.contains(number))
            continue;
        QHash<QString, QString> stored;
        for (int c = 0; c < columns.size(); ++c)
            stored.insert(columns.at(c), row.value(c + 1));
        bool any = false;
        if (sameCase(stored, inFile, &any))
            same << number;
    }
    if (same.contains(own)) {
        *caseNr = own;
        return 1;
    }
    if (!same.isEmpty()) {
        *caseNr = same.first();
        return 1;
    }
    // A number free here stays the file's; one taken (by another case, or by services of a
    // deleted one) gives way to the next free number.
    bool ok = false;
    if (!PatientNumberTables::caseInUse(db, nr.trimmed(), own, &ok) && ok) {
        *caseNr = own;
        return 0;
    }
    if (!ok)
        return -1;
    const qulonglong largest = PatientNumberTables::largestCaseNr(db, nr.trimmed(), &ok);
    if (!ok)
        return -1;
    *caseNr = QString::number(largest + 1);
    return 0;
}

QStringList mayBeOnePerson(PSQLiteDatabase &db, const QVector<AddedPerson> &added, QString *error)
{
    QStringList lines;
    QVector<Person> persons;
    for (const AddedPerson &a : added)
        persons.append(a.person);
    const QVector<QVector<int>> namesakes = Platform::PersonIdentity::possiblySamePersons(persons);
    for (int i = 0; i < added.size(); ++i) {
        const AddedPerson &a = added.at(i);
        QStringList others;
        for (int j : namesakes.at(i)) {
            const AddedPerson &b = added.at(j);
            if (a.nr != b.nr && Platform::PersonIdentity::mayBeOnePerson(a.person, b.person))
                others << b.nr;
        }
        if (!others.isEmpty())
            lines << a.at + shown(a.person) + QStringLiteral(" als Patient Nr. ") + a.nr
                         + QStringLiteral(" hinzugefügt, vielleicht Patient Nr. ")
                         + others.join(QStringLiteral(", "));
    }
    // The patients stored before the run with the same birth date, under alike names: the table
    // is read once and its rows sorted by birth date, so a run of thousands of lines does not
    // read the whole table again for each person it added.
    QSet<QString> addedNrs;
    bool anyBirth = false;
    for (const AddedPerson &a : added) {
        addedNrs.insert(QString::number(a.nr.toLongLong()));
        QDate birth;
        anyBirth = anyBirth
                   || (Platform::PersonIdentity::readDate(a.person.birth, &birth) && birth.isValid());
    }
    if (!anyBirth)
        return lines;
    db.exec(QLatin1String(kPersonColumns)
            + QStringLiteral("ORDER BY CAST(nr AS INTEGER), CAST(f_nr AS INTEGER);"));
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = db.lastError();
        return lines;
    }
    const QList<QStringList> rows = db.rows();
    QHash<QDate, QVector<int>> rowsByBirth;
    for (int r = 0; r < rows.size(); ++r) {
        QDate birth;
        const Person stored = personOfRow(rows.at(r));
        if (Platform::PersonIdentity::readDate(stored.birth, &birth) && birth.isValid())
            rowsByBirth[birth].append(r);
    }
    for (const AddedPerson &a : added) {
        QDate birth;
        if (!Platform::PersonIdentity::readDate(a.person.birth, &birth) || !birth.isValid())
            continue;
        QStringList named;
        for (int r : rowsByBirth.value(birth)) {
            const QStringList &row = rows.at(r);
            const QString nr = QString::number(row.value(0).trimmed().toLongLong());
            if (addedNrs.contains(nr) || named.contains(nr))
                continue;
            const Person stored = personOfRow(row);
            if (Platform::PersonIdentity::alike(stored, a.person)) {
                named << nr;
                lines << a.at + shownInFull(a.person) + QStringLiteral(" als Patient Nr. ") + a.nr
                             + QStringLiteral(" hinzugefügt, möglicherweise dieselbe Person wie "
                                              "Patient Nr. ")
                             + nr + QStringLiteral(" (") + shownInFull(stored) + QLatin1Char(')');
            }
        }
    }
    return lines;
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
    QSet<QString> addedInRun;
    // The cases of each patient (by number) a line was taken as or added as: no later line of
    // the file is that case again.
    QHash<QString, QSet<QString>> takenCases;
    QVector<AddedPerson> added;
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
        // A patient number new here is a patient this run adds: known to the later lines only by
        // the same record. One stored here is, without a clash, this person already.
        const int storedRows
            = db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? LIMIT 1;"),
                      {fields.value(0)});
        if (dbError.isEmpty() && !db.lastError().isEmpty())
            dbError = db.lastError();
        const bool newPatient = storedRows == 0;
        // The same person stored under another number: the file's number would make them twice.
        if (clash.isEmpty() && dbError.isEmpty() && newPatient)
            clash = storedUnderOtherNumber(db, fields.value(0), given, &dbError, addedInRun);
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
        // Another installation numbers its cases as it likes: the line's case is a stored one
        // by its law and payer (matchingCase), counted in the file, never by its number alone.
        const QString patientKey = QString::number(fields.value(0).trimmed().toLongLong());
        const QString fileCase = fields.value(0).trimmed() + QLatin1Char('/') + fields.value(1).trimmed();
        QHash<QString, QString> identity;
        for (const QString &column : caseIdentityColumns()) {
            const int c = columnNames.indexOf(column);
            if (c >= 0)
                identity.insert(column, fields.value(c));
        }
        QString caseNr;
        const int caseFound = PatientFile::matchingCase(db, fields.value(0), fields.value(1), identity,
                                           takenCases.value(patientKey), &caseNr);
        if (caseFound < 0) {
            ++r.rejected;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + db.lastError() + QLatin1Char(')');
            continue;
        }
        const QString ownCase = QString::number(fields.value(1).trimmed().toLongLong());
        if (caseFound == 1) {
            takenCases[patientKey].insert(caseNr);
            ++r.skipped;
            r.skippedLines << at + QStringLiteral("der Fall %1 ist schon gespeichert")
                                       .arg(fields.value(0).trimmed() + QLatin1Char('/') + caseNr);
            if (caseNr != ownCase)
                r.caseLines << at + QStringLiteral("der Fall %1 der Datei ist hier Fall %2")
                                        .arg(fileCase, fields.value(0).trimmed() + QLatin1Char('/') + caseNr);
            continue;
        }
        QString caseNote;
        if (!caseNr.isEmpty() && caseNr != ownCase) {
            caseNote = QStringLiteral("der Fall %1 ist hier ein anderer Fall; als Fall %2 hinzugefügt")
                           .arg(fileCase, fields.value(0).trimmed() + QLatin1Char('/') + caseNr);
            fields[1] = caseNr;
        } else if (caseNr.isEmpty()
                   && db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                              {fields.value(0), fields.value(1)})
                          > 0) {
            // Neither law nor payer to tell the case by: its number decides.
            takenCases[patientKey].insert(ownCase);
            ++r.skipped;
            r.skippedLines << at + QStringLiteral("der Fall %1 ist schon gespeichert").arg(fileCase);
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
            if (newPatient) {
                addedInRun << fields.value(0).trimmed();
                added.append({at, fields.value(0).trimmed(), given});
            }
            takenCases[patientKey].insert(QString::number(fields.value(1).trimmed().toLongLong()));
            if (!caseNote.isEmpty())
                r.caseLines << at + caseNote;
            if (payer.verdict == Reference::Found || payer.verdict == Reference::NumberOnly)
                r.payerLines << at + payerNote;
        } else {
            ++r.rejected;
            r.refusedLines << at + QStringLiteral("von der Datenbank abgelehnt (") + db.lastError()
                                  + QLatin1Char(')');
        }
    }
    QString alikeError;
    r.alikeLines = PatientFile::mayBeOnePerson(db, added, &alikeError);
    if (!alikeError.isEmpty()) {
        r.rejected = r.read;
        r.refusedLines << QStringLiteral("von der Datenbank abgelehnt (") + alikeError
                              + QLatin1Char(')');
        r.added = 0;
        r.alikeLines.clear();
        return r;
    }
    r.committed = transaction.commit();
    if (!r.committed) {
        r.added = 0;
        r.alikeLines.clear();
    }
    return r;
}

QString storedUnderOtherNumber(PSQLiteDatabase &db, const QString &nr, const Person &given,
                               QString *error, const QSet<QString> &takenInRun)
{
    QString storedNr;
    Person stored;
    if (!findStored(db, given, nr, &storedNr, &stored, error, takenInRun))
        return QString();
    const QString date = given.birth.trimmed().isEmpty() ? stored.birth : given.birth.trimmed();
    QString text = QStringLiteral("%1 %2 (%3) ist hier schon als Patient Nr. %4 erfasst")
                       .arg(given.firstName.trimmed(),
                            (given.name.trimmed().isEmpty() ? given.birthName : given.name).trimmed(),
                            date.isEmpty() ? QStringLiteral("ohne Geburtsdatum") : date, storedNr);
    // Found by the insurance number under other names or another date, or by the names beside a
    // number that is no valid one: named, not taken over.
    const QStringList differ
        = Platform::PersonIdentity::differences(stored, given, QStringLiteral("in der Datei"));
    if (!differ.isEmpty())
        text += (Platform::PersonIdentity::sameInsuranceNumber(stored, given)
                     ? QStringLiteral(" (dieselbe AHV-Nr.; ")
                     : QStringLiteral(" ("))
                + differ.join(QStringLiteral("; ")) + QLatin1Char(')');
    return text;
}

QString reportText(const ImportResult &r, bool *complete)
{
    *complete = r.added + r.skipped == r.read && r.payerLines.isEmpty() && r.numberLines.isEmpty()
                && r.caseLines.isEmpty() && r.alikeLines.isEmpty();
    if (*complete && r.skipped == 0)
        return QStringLiteral(" Die Patienten wurden erfolgreich hinzugefügt! ");
    QString text = QStringLiteral(" Von ") + QString::number(r.read)
                   + QStringLiteral(" gelesenen Zeilen wurden ") + QString::number(r.added)
                   + QStringLiteral(" Patienten hinzugefügt. ");
    if (r.skipped > 0)
        text += QStringLiteral("\n ") + QString::number(r.skipped)
                + QStringLiteral(" Zeilen waren bereits vorhanden (derselbe Fall des Patienten) und "
                                 "wurden übersprungen: ")
                + TextImport::noteList(r.skippedLines);
    if (!r.alikeLines.isEmpty())
        text += QStringLiteral("\n ACHTUNG: ") + QString::number(r.alikeLines.size())
                + QStringLiteral(" Zeilen nennen vielleicht dieselbe Person wie eine andere "
                                 "(nichts unterscheidet sie sicher), bitte prüfen: ")
                + TextImport::noteList(r.alikeLines);
    if (!r.caseLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.caseLines.size())
                + QStringLiteral(" Fälle der Datei tragen hier die Nummer eines anderen Falls "
                                 "desselben Patienten: ")
                + TextImport::noteList(r.caseLines);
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
