// The expert imports of payers and patients.
#include "mappedimport.h"

#include "atomicwriter.h"

#include "casepayers.h"
#include "casestore.h"
#include "importnumbers.h"
#include "patientfile.h"
#include "patientnumbertables.h"
#include "payeridentity.h"
#include "personidentity.h"
#include "personlistimport.h"

#include "platformnames.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "sqltransaction.h"
#include "textimport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

namespace MappedImport {

namespace {

bool isWholeNumber(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// The case columns a mapping may write: law, reason, insurer, the insurer's case number, the date
// of the accident or event, the begin of treatment and the diagnosis. A mapping with any of them
// takes cases; which stored case a record is decides PatientFile::matchingCase by law and payer.
const char *const kCaseColumns[] = {"zahl_gesetz", "gesetz_grund", "zahl_ean", "zahl_firma_bez",
                                    "gesetz_fallnr", "gesetz_datum", "eintritt", "diag_code",
                                    "diag_text"};

// The case columns a mapping writes, with their place among the mapping's columns.
QList<QPair<QString, int>> mappedCaseColumns(const Mapping &m)
{
    QList<QPair<QString, int>> columns;
    for (const char *column : kCaseColumns) {
        const int c = m.columns.indexOf(QLatin1String(column));
        if (c >= 0)
            columns << qMakePair(QString::fromLatin1(column), c);
    }
    return columns;
}

} // namespace

Texts texts(Target target)
{
    const QString common1 = QStringLiteral(
        "<hr><b>Hilfe</b><p>Wählen Sie zu den Spalten Ihrer Datei je einen Spaltennamen der Datenbank(DB) aus. "
        "Wenn Sie Felder(rechts) leer lassen, so werden die dazugehörigen Spalten(links) nicht in die Datenbank "
        "transferiert.</p><p>Ihre Datei muss im reinen Textformat vorliegen. ");
    const QString common2 = QStringLiteral(
        "<p>Die erste Zeile Ihrer Datei wird beim Einlesen ignoriert und müssen Sie für Ihre eigenen Spaltennamen "
        "verwenden. <u>Jede</u> Spalte Ihrer Datei <u>muss</u> einen Spaltennamen zuoberst haben.</p>");
    Texts t;
    if (target == Target::Payers) {
        t.table = QStringLiteral("zahler_2_vesk");
        t.keys = QStringList{QStringLiteral("nr")};
        t.fileCaption = QStringLiteral("Kostenträger importieren aus Datei (Experte)");
        t.mappingCaption = QStringLiteral("Einstellen der Konfiguration für Kostenträger-Import");
        t.mappingFile = QStringLiteral("kostImp.cf");
        t.busy = QStringLiteral("Die Kostenträger werden importiert ...");
        t.progressCaption = QStringLiteral("Die Kostenträger-Daten werden transferiert, bitte warten ...");
        t.success = QStringLiteral(" Die Kostenträger wurden erfolgreich importiert! ");
        t.help = common1
                 + QStringLiteral("Die Daten jedes Kostenträgers müssen sich in je einer Zeile befinden, mit Tabulatoren "
                                  "getrennt. In der ersten Spalte muss eine eindeutige Nummer (ganze Zahl) sein.")
                 + common2
                 + QStringLiteral("<p>Die Spalte 'Gesetz' gibt an, nach welchem Gesetz (KVG, UVG, ...) abgerechnet "
                                  "wird. In deser Spalte müssen Sie eine Nummer für die verschiedenene Gesetze wie folgt "
                                  "eintragen:<br><br><table><tr><td><b>Gesetz</b></td><td><b>Nummer</b></td><tr>"
                                  "<tr><td>KVG</td><td>0</td><tr><tr><td>UVG</td><td>1</td><tr>"
                                  "<tr><td>IVG</td><td>2</td><tr><tr><td>MVG</td><td>3</td><tr>"
                                  "<tr><td>VVG</td><td>4</td><tr><tr><td>Andere</td><td>5</td><tr></table>");
    } else {
        t.table = QStringLiteral("patienten_1_vesk");
        t.keys = QStringList{QStringLiteral("nr"), QStringLiteral("f_nr")};
        t.fileCaption = QStringLiteral("Patienten importieren aus Datei (Experte)");
        t.mappingCaption = QStringLiteral("Einstellen der Konfiguration für Patienten-Import");
        t.mappingFile = QStringLiteral("patImp.cf");
        t.busy = QStringLiteral("Die Patienten werden importiert ...");
        t.progressCaption = QStringLiteral("Die Patientendaten werden transferiert, bitte warten ...");
        t.success = QStringLiteral(" Die Patienten wurden erfolgreich importiert! ");
        t.help = common1
                 + QStringLiteral("Die Daten jedes Patienten müssen sich in je einer Zeile befinden, mit Tabulatoren "
                                  "getrennt. In der ersten Spalte muss eine eindeutige Pat.-Nummer, in der zweiten "
                                  "Spalte die pro Patient eindeutige Fallnummmer sein. <p>Eine neue Fallnummer tritt "
                                  "immer dann ein, wenn der Patienten wieder neu in Behandlung kommt oder der "
                                  "Kostenträger gewechselt hat.</p><p>Die Pat.- und Fall-Nummern beginnen mit 1, dann "
                                  "2, 3, 4, ...</p>")
                 + common2;
    }
    return t;
}

bool parse(const QString &text, File *file, QString *error)
{
    QList<int> numbers;
    QStringList lines = TextImport::lines(text, QLatin1Char('\t'), &file->blank, &numbers);
    file->header = lines.value(0).split(QLatin1Char('\t'));
    file->records.clear();
    file->lines.clear();
    file->refusedLines.clear();
    const QString headerFault = TextImport::lineFault(lines.value(0));
    if (!headerFault.isEmpty()) {
        *error = QStringLiteral(" Die Datei wurde nicht gelesen: die Kopfzeile (Zeile ")
                 + QString::number(numbers.value(0)) + QStringLiteral(") ") + headerFault
                 + QStringLiteral(". ");
        return false;
    }
    if (file->header.size() <= 2) {
        *error = QStringLiteral(" Die Datei hat nicht genügend Spalten! \n (Trennzeichen müssen Tabulatoren sein) ");
        return false;
    }
    const int n = file->header.size();
    for (int i = 1; i < lines.size(); ++i) {
        const QString at
            = QStringLiteral("Zeile ") + QString::number(numbers.at(i)) + QStringLiteral(": ");
        const QString fault = TextImport::lineFault(lines.at(i));
        if (!fault.isEmpty()) {
            file->refusedLines << at + fault;
            continue;
        }
        QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        if (fields.size() > n) {
            file->refusedLines << at + QString::number(fields.size())
                                      + QStringLiteral(" Felder, die Kopfzeile hat nur ")
                                      + QString::number(n) + QStringLiteral(" Spalten");
            continue;
        }
        // A line cut short (a damaged or truncated file) would blank the stored fields of the
        // columns it lacks.
        if (fields.size() < n) {
            file->refusedLines << at + QStringLiteral("nur ") + QString::number(fields.size())
                                      + QStringLiteral(" Felder, die Kopfzeile hat ") + QString::number(n)
                                      + QStringLiteral(" Spalten");
            continue;
        }
        file->records << fields;
        file->lines << numbers.at(i);
    }
    return true;
}

QStringList offeredColumns(Target target)
{
    const Texts t = texts(target);
    QStringList columns = tableColumnList(t.table).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &key : t.keys)
        columns.removeAll(key);
    return columns;
}

int mappingLineCount(Target target, const File &file)
{
    return qMin(file.header.size(), tableColumnCount(texts(target).table));
}

QStringList readMapping(const QString &path, Target target, int lines)
{
    const Texts t = texts(target);
    const QStringList offered = offeredColumns(target);
    QStringList stored;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        stored = Platform::fromAnsi(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList choices = t.keys;
    for (int i = t.keys.size(); i < lines; ++i) {
        const QString name = stored.value(i).trimmed();
        choices << (offered.contains(name) ? name : QString());
    }
    return choices.mid(0, qMax(lines, t.keys.size()));
}

bool writeMapping(const QString &path, const QStringList &choices, QString *error)
{
    // An empty choice is written as "-" so that the line is kept when the file is read again.
    QStringList lines;
    for (const QString &c : choices)
        lines << (c.isEmpty() ? QStringLiteral("-") : c);
    return Platform::writeFileAtomically(path, Platform::toAnsi(lines.join(QLatin1Char('\n'))), error);
}

Mapping mapping(Target target, const QStringList &choices)
{
    const Texts t = texts(target);
    const QStringList offered = offeredColumns(target);
    Mapping m;
    for (int k = 0; k < t.keys.size(); ++k) {
        m.columns << t.keys.at(k);
        m.fileColumns << k;
    }
    for (int k = t.keys.size(); k < choices.size(); ++k) {
        const QString name = choices.at(k);
        if (name.isEmpty() || !offered.contains(name) || m.columns.contains(name))
            continue;
        m.columns << name;
        m.fileColumns << k;
    }
    return m;
}

QList<QPair<int, int>> badKeys(Target target, const QList<QStringList> &records)
{
    const int keys = texts(target).keys.size();
    QList<QPair<int, int>> bad;
    for (int r = 0; r < records.size(); ++r) {
        for (int k = 0; k < keys; ++k) {
            if (!isWholeNumber(records.at(r).value(k))) {
                bad << qMakePair(r, k);
                break;
            }
        }
    }
    return bad;
}

Result transfer(PSQLiteDatabase &db, Target target, const Mapping &m,
                const QList<QStringList> &records, Mode mode,
                const ImportProgress &progress)
{
    const Texts t = texts(target);
    Result r;
    r.read = records.size();
    if (!db.tableExists(t.table))
        db.exec(createTableSql(t.table));
    if (!db.tableExists(t.table)) {
        r.tableMissing = true;
        return r;
    }
    const int keys = t.keys.size();
    QString where = QStringLiteral(" WHERE nr = ?");
    if (keys == 2)
        where += QStringLiteral(" AND f_nr = ?");
    QString placeholders;
    for (int c = 0; c < m.columns.size(); ++c)
        placeholders += c == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    // Column names come from the table's own schema (mapping() drops any other).
    const QString insert = QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + m.columns.join(QLatin1Char(','))
                           + QStringLiteral(") VALUES (") + placeholders + QStringLiteral(");");
    // A blank cell of the file never blanks a stored value: an address, a telephone number or a
    // name the file does not give stays as it is.
    QString update;
    for (int c = keys; c < m.columns.size(); ++c) {
        const QString &column = m.columns.at(c);
        update += (update.isEmpty() ? QString() : QStringLiteral(", ")) + column
                  + QStringLiteral(" = COALESCE(NULLIF(TRIM(?), ''), ") + column + QLatin1Char(')');
    }
    if (!update.isEmpty())
        update = QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET ") + update + where + QLatin1Char(';');

    SqlTransaction transaction(&db);
    int done = 0; // records handled so far
    const QList<QPair<QString, int>> caseColumns
        = target == Target::Patients ? mappedCaseColumns(m) : QList<QPair<QString, int>>();
    // The case values a record gives, by column.
    const auto caseOf = [&m, &caseColumns](const QStringList &record) {
        QHash<QString, QString> values;
        for (const auto &column : caseColumns)
            values.insert(column.first, record.value(m.fileColumns.at(column.second)));
        return values;
    };
    // The cases of each patient (by number) a record of this run was taken into or added as: no
    // later record of the file is that case again.
    QHash<QString, QSet<QString>> takenCases;
    // Which stored case of the record's patient is the record's case: by the one case identity
    // of every case import (PatientFile::matchingCase), its law and payer.
    const auto matchingCase = [&db, &caseOf, &takenCases](const QStringList &record,
                                                         const QVariantList &keyValues,
                                                         QString *caseNr) {
        const QString patient
            = QString::number(keyValues.value(0).toString().trimmed().toLongLong());
        return PatientFile::matchingCase(db, keyValues.value(0).toString(),
                                         keyValues.value(1).toString(), caseOf(record),
                                         takenCases.value(patient), caseNr);
    };
    // Who the payers stored here are, by the one rule of every payer import: the EAN where both
    // give one, else all content. The stored rows are read in the mapped columns (and the EAN,
    // which names a stored payer where the file has none), so that both sides give their fields
    // in the same order; each record written is taken again as it is stored now.
    Platform::PayerIdentity payerIds;
    QStringList payerColumns = m.columns;
    if (!payerColumns.contains(QStringLiteral("ean")))
        payerColumns << QStringLiteral("ean");
    // Column names from the table's own schema (mapping() drops any other), the number bound.
    const QString payerRowSql = QStringLiteral("SELECT ") + payerColumns.join(QLatin1Char(','))
                                + QStringLiteral(" FROM zahler_2_vesk");
    const auto takeStoredPayer = [&db, &payerIds, &payerColumns, &payerRowSql](const QString &nr) {
        db.exec(payerRowSql + QStringLiteral(" WHERE nr = ?;"), {nr});
        if (!db.lastError().isEmpty())
            return false;
        for (const QStringList &row : db.rows())
            payerIds.take(Platform::PayerIdentity::holderOf(payerColumns, row));
        return true;
    };
    if (target == Target::Payers) {
        db.exec(payerRowSql + QStringLiteral(" ORDER BY CAST(nr AS INTEGER);"));
        if (!db.lastError().isEmpty()) {
            r.read = records.size();
            return r;
        }
        for (const QStringList &row : db.rows())
            payerIds.take(Platform::PayerIdentity::holderOf(payerColumns, row));
    }
    // The payer a case names by the number of the file's installation: ours only where it is the
    // payer stored under that number.
    CasePayers casePayers;
    if (target == Target::Patients && !casePayers.read(db, m.columns, nullptr)) {
        r.failed = records.size();
        return r;
    }
    // The numbers of the records taken so far: a number given twice in one file is not taken the
    // second time (the later line would silently overwrite the first).
    QHash<QString, int> numbersInFile;
    // The patient numbers this run added: known to later records only by the same record.
    QSet<QString> addedInRun;
    QVector<PatientFile::AddedPerson> addedPersons;
    ImportNumbers::PatientNumbers patientNumbers(db);
    for (const QStringList &fileRecord : records)
        patientNumbers.reserve(fileRecord.value(0));
    const int birthColumn = target == Target::Patients
                                ? m.columns.indexOf(QStringLiteral("geb"))
                                : -1;
    // Payers are decided in the order of their numbers, not of the lines: a record is decided
    // against the payers the run took before it, so that a file naming one payer twice (under two
    // numbers, or an alike one) stores and lists the same in any order of its lines. A number the
    // file gives to records of different content takes none of them: which one were meant
    // depends on nothing but their order.
    QVector<int> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    QHash<int, QStringList> contested; // record index -> the other records of its number
    if (target == Target::Payers) {
        const auto numberOf = [&records](int i) {
            const QString key = records.at(i).value(0);
            return isWholeNumber(key) ? key.trimmed().toLongLong()
                                      : std::numeric_limits<qlonglong>::min();
        };
        std::stable_sort(order.begin(), order.end(),
                         [&numberOf](int a, int b) { return numberOf(a) < numberOf(b); });
        const auto contentOf = [&m, &records](int i) {
            QStringList values;
            for (int c = 0; c < m.columns.size(); ++c)
                values << Platform::PayerIdentity::folded(
                    records.at(i).value(m.fileColumns.at(c)).simplified());
            return values;
        };
        QHash<qlonglong, QVector<int>> byNumber;
        for (int i : qAsConst(order)) {
            if (isWholeNumber(records.at(i).value(0)))
                byNumber[numberOf(i)].append(i);
        }
        // Of the records of one number, those the payers stored before the run refuse (another
        // payer under a stored number, a stored EAN elsewhere, alike a stored one) are refused
        // in any order; the others would each be taken.
        const auto taken = [&](int i) {
            QStringList values;
            for (int c = 0; c < m.columns.size(); ++c)
                values << records.at(i).value(m.fileColumns.at(c));
            const Platform::PayerIdentity::Verdict v
                = payerIds.decide(Platform::PayerIdentity::holderOf(m.columns, values)).verdict;
            return v == Platform::PayerIdentity::New || v == Platform::PayerIdentity::Same;
        };
        for (QVector<int> same : qAsConst(byNumber)) {
            if (same.size() < 2)
                continue;
            same.erase(std::remove_if(same.begin(), same.end(), [&taken](int i) { return !taken(i); }),
                       same.end());
            if (same.size() < 2)
                continue;
            bool differ = false;
            for (int i : same)
                differ = differ || contentOf(i) != contentOf(same.first());
            if (!differ)
                continue;
            for (int i : same) {
                for (int j : same) {
                    if (j != i)
                        contested[i] << QString::number(j + 1);
                }
            }
        }
    }
    for (const int index : qAsConst(order)) {
        const QStringList &fileRecord = records.at(index);
        if (progress && !progress(done, records.size())) {
            r = Result();
            r.read = records.size();
            r.cancelled = true;
            return r;
        }
        ++done;
        // Named by its place in the file, as the user reads it.
        const int handled = index + 1;
        if (contested.contains(index)) {
            r.clashLines << QStringLiteral("Datensatz %1: die Nummer %2 steht auch im Datensatz %3 "
                                           "der Datei, mit anderem Inhalt; nicht übernommen")
                                .arg(handled)
                                .arg(fileRecord.value(0).trimmed().toLongLong())
                                .arg(contested.value(index).join(QStringLiteral(", ")));
            continue;
        }
        // The birth date as the table stores it (yyyyMMdd), whatever form the file writes it in:
        // compared and stored in another form it would take a stored person again.
        QStringList record = fileRecord;
        if (birthColumn >= 0 && m.fileColumns.at(birthColumn) < record.size()) {
            QString &cell = record[m.fileColumns.at(birthColumn)];
            QString date;
            if (!PersonListImport::birthDate(cell, &date)) {
                r.dateLines << QStringLiteral("Datensatz %1: das Geburtsdatum \"%2\" ist kein "
                                              "Datum (TT.MM.JJJJ)")
                                   .arg(handled)
                                   .arg(cell.trimmed());
                continue;
            }
            if (!date.isEmpty())
                cell = date;
        }
        QVariantList keyValues;
        bool valid = true;
        for (int k = 0; k < keys; ++k) {
            valid = valid && isWholeNumber(record.value(k));
            keyValues << record.value(k);
        }
        if (!valid) {
            ++r.refused;
            continue;
        }
        QStringList keyTexts;
        for (const QVariant &v : qAsConst(keyValues))
            keyTexts << QString::number(v.toString().trimmed().toLongLong());
        const int firstLine = numbersInFile.value(keyTexts.join(QLatin1Char('/')));
        if (firstLine > 0) {
            r.clashLines << QStringLiteral("Datensatz %1: die Nummer %2 steht schon im Datensatz %3 "
                                           "der Datei; nicht übernommen")
                                .arg(handled)
                                .arg(keyTexts.join(QLatin1Char('/')))
                                .arg(firstLine);
            continue;
        }
        // A number that only services, invoices or a history keep here is no one's: the record's
        // person takes the next free number, named, and never shows that history.
        QString numberNote;
        if (target == Target::Patients) {
            const QString ourNr = patientNumbers.ours(keyValues.value(0).toString(), &numberNote);
            if (ourNr.isEmpty()) {
                ++r.failed;
                continue;
            }
            keyValues[0] = ourNr;
            record[0] = ourNr;
        }
        // A payer of the file is a stored one by its EAN where both give one (by law and name
        // where the EAN stands for several), else by all its content: another payer under a
        // stored number, or one whose EAN is stored under another number and name, is named and
        // takes nothing; one that a payer stored under another number is by name and address is
        // that payer, listed as alike and not added again.
        if (target == Target::Payers) {
            QStringList values;
            for (int c = 0; c < m.columns.size(); ++c)
                values << record.value(m.fileColumns.at(c));
            const Platform::PayerIdentity::Holder given
                = Platform::PayerIdentity::holderOf(m.columns, values);
            const Platform::PayerIdentity::Decision d = payerIds.decide(given);
            const QString line = QStringLiteral("Datensatz ") + QString::number(handled)
                                 + QStringLiteral(": ");
            if (d.verdict == Platform::PayerIdentity::Other) {
                QString clash = QStringLiteral("der Zahler Nr. %1 ist hier %2, die Datei nennt %3")
                                    .arg(given.number, Platform::PayerIdentity::describe(d.stored),
                                         Platform::PayerIdentity::describe(given));
                if (!d.differing.isEmpty())
                    clash += QStringLiteral(" (verschieden: ") + d.differing.join(QStringLiteral(", "))
                             + QLatin1Char(')');
                r.clashLines << line + clash;
                continue;
            }
            if (d.verdict == Platform::PayerIdentity::IdElsewhere) {
                r.clashLines << line
                                    + QStringLiteral("%1 ist hier schon als Zahler Nr. %2 erfasst")
                                          .arg(Platform::PayerIdentity::describe(d.stored),
                                               d.stored.number);
                continue;
            }
            if (d.verdict == Platform::PayerIdentity::Alike) {
                r.alikeLines << line
                                    + QStringLiteral("der Zahler Nr. %1 der Datei gleicht dem Zahler "
                                                     "Nr. %2 hier; nicht hinzugefügt")
                                          .arg(given.number, d.stored.number);
                continue;
            }
        }
        // A patient number of this practice that belongs to another person takes nothing of the
        // record: neither its values over that person's nor a case under that person.
        bool newPatient = false;
        PatientFile::Person person;
        if (target == Target::Patients) {
            // A column the file does not have is null and not compared; a blank cell is empty and
            // tells no match.
            const auto field = [&](const char *column) {
                const int c = m.columns.indexOf(QLatin1String(column));
                if (c < 0)
                    return QString();
                const QString cell = record.value(m.fileColumns.at(c));
                return cell.isNull() ? QString(QLatin1String("")) : cell;
            };
            const PatientFile::Person given{field("name"), field("gname"), field("vorname"),
                                            field("geb"), field("gesetz_ahv")};
            person = given;
            QString dbError;
            QString clash = PatientFile::numberClash(db, record.value(0), given, &dbError,
                                                     PatientFile::Blanks::Differ);
            if (!dbError.isEmpty()) {
                ++r.failed;
                continue;
            }
            const int stored = db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE nr = ? LIMIT 1;"),
                                       {record.value(0)});
            if (!db.lastError().isEmpty()) {
                ++r.failed;
                continue;
            }
            newPatient = stored == 0;
            // Without a name or birth date the file cannot tell whether a number stored here is
            // its person: nothing of it goes to that number, neither over a case nor as a new one.
            if (clash.isEmpty() && field("name").isNull() && field("geb").isNull() && !newPatient)
                clash = QStringLiteral("die Patienten-Nr ") + record.value(0).trimmed()
                        + QStringLiteral(" ist hier vergeben; ohne Name und Geburtsdatum in der Datei ist "
                                         "nicht zu erkennen, ob es dieselbe Person ist");
            // The same person stored under another number: the file's new number would make them
            // twice. A patient this run added is that person only by the same record, so that a
            // blank in one record ("Keller Hans" without a birth date) never makes two others
            // one, whatever their order; a number stored here without a clash is this person.
            if (clash.isEmpty() && newPatient)
                clash = PatientFile::storedUnderOtherNumber(db, record.value(0), given, &dbError,
                                                            addedInRun);
            if (!dbError.isEmpty()) {
                ++r.failed;
                continue;
            }
            if (!clash.isEmpty()) {
                r.clashLines << QStringLiteral("Datensatz ") + QString::number(handled) + QStringLiteral(": ") + clash;
                continue;
            }
        }
        // A case of the file under a number of a stored patient is ours only when its content
        // is: otherwise it is another case, added under the patient's next free case number and
        // named, so that no case of ours is written over by another program's numbering.
        QString caseNote;
        if (target == Target::Patients && !caseColumns.isEmpty()) {
            QString caseNr;
            const int found = matchingCase(record, keyValues, &caseNr);
            if (found < 0) {
                ++r.failed;
                continue;
            }
            // A stored case the record is is no other record's of the file, whatever becomes of
            // this one (taken, updated or skipped as stored).
            if (found == 1)
                takenCases[QString::number(keyValues.value(0).toString().trimmed().toLongLong())].insert(caseNr);
            const QString fileCase = keyValues.value(0).toString().trimmed() + QLatin1Char('/')
                                     + keyValues.value(1).toString().trimmed();
            if (!caseNr.isEmpty() && caseNr != keyValues.value(1).toString().trimmed()) {
                const QString ours
                    = keyValues.value(0).toString().trimmed() + QLatin1Char('/') + caseNr;
                caseNote = found == 1
                               ? QStringLiteral("der Fall %1 der Datei ist hier Fall %2").arg(fileCase, ours)
                               : QStringLiteral("der Fall %1 ist hier ein anderer Fall; als Fall %2 "
                                                "hinzugefügt")
                                     .arg(fileCase, ours);
                keyValues[1] = caseNr;
            }
        }
        const bool exists = db.exec(QStringLiteral("SELECT nr FROM ") + t.table + where + QLatin1Char(';'), keyValues) > 0;
        QString payerNote;
        if (target == Target::Patients && casePayers.numberAt() >= 0) {
            using Reference = Platform::PayerReference;
            QStringList values;
            for (int c = 0; c < m.columns.size(); ++c)
                values << record.value(m.fileColumns.at(c));
            const Reference::Decision payer = casePayers.decide(values);
            const QString line = QStringLiteral("Datensatz ") + QString::number(handled)
                                 + QStringLiteral(": ")
                                 + CasePayers::named(keyValues.value(0).toString(),
                                                     keyValues.value(1).toString(), payer);
            if (payer.verdict == Reference::Other || payer.verdict == Reference::Unknown
                || payer.verdict == Reference::Several) {
                r.payerLines << line;
                continue;
            }
            // A blank number keeps a stored case's payer (a blank cell never blanks a value).
            if (payer.verdict == Reference::Found || payer.verdict == Reference::NumberOnly)
                record[m.fileColumns.at(casePayers.numberAt())] = payer.number;
            if (payer.verdict == Reference::Found
                || (payer.verdict == Reference::NumberOnly && !exists))
                payerNote = line;
        }
        if (exists) {
            if (mode == Mode::NewOnly || update.isEmpty()) {
                ++r.skipped;
                r.skippedLines << QStringLiteral("Datensatz ") + QString::number(handled)
                                      + QStringLiteral(": die Nr ") + keyValues.value(0).toString().trimmed()
                                      + QStringLiteral(" ist schon gespeichert");
                // A stored case under another number than the file's is named as such too.
                if (!caseNote.isEmpty())
                    r.caseLines << QStringLiteral("Datensatz ") + QString::number(handled)
                                       + QStringLiteral(": ") + caseNote;
                continue;
            }
            QVariantList values;
            for (int c = keys; c < m.columns.size(); ++c)
                values << record.value(m.fileColumns.at(c));
            const auto write = [&db, &update, &values, &keyValues] {
                db.exec(update, values + keyValues);
                return db.lastError().isEmpty();
            };
            // A case whose law the file changes has its open TARMED services priced under the new
            // law by the rule of the case's law, as a change in the case form does.
            const bool lawMapped = target == Target::Patients && keys == 2
                                   && m.columns.contains(QStringLiteral("zahl_gesetz"));
            const bool written = lawMapped ? writeCaseRow(db, keyValues.value(0).toString(),
                                                          keyValues.value(1).toString(), write)
                                           : write();
            // Later records are decided against the payer as it is stored now.
            if (written && target == Target::Payers)
                takeStoredPayer(keyValues.value(0).toString());
            if (written && db.lastError().isEmpty()) {
                ++r.updated;
                if (!payerNote.isEmpty())
                    r.payerNotes << payerNote;
                if (!caseNote.isEmpty())
                    r.caseLines << QStringLiteral("Datensatz ") + QString::number(handled)
                                       + QStringLiteral(": ") + caseNote;
                numbersInFile.insert(keyTexts.join(QLatin1Char('/')), handled);
            } else {
                ++r.failed;
            }
        } else {
            QVariantList values;
            for (int c = 0; c < m.columns.size(); ++c)
                values << (c < keys ? keyValues.value(c) : record.value(m.fileColumns.at(c)));
            db.exec(insert, values);
            if (db.lastError().isEmpty() && target == Target::Payers)
                takeStoredPayer(keyValues.value(0).toString());
            if (db.lastError().isEmpty()) {
                ++r.inserted;
                if (!numberNote.isEmpty())
                    r.numberLines << QStringLiteral("Datensatz ") + QString::number(handled)
                                         + QStringLiteral(": ") + numberNote;
                if (target == Target::Patients && newPatient) {
                    addedInRun << keyValues.value(0).toString().trimmed();
                    addedPersons.append({QStringLiteral("Datensatz ") + QString::number(handled)
                                             + QStringLiteral(": "),
                                         keyValues.value(0).toString().trimmed(), person});
                }
                if (target == Target::Patients && keys == 2)
                    takenCases[QString::number(keyValues.value(0).toString().trimmed().toLongLong())].insert(
                        QString::number(keyValues.value(1).toString().trimmed().toLongLong()));
                if (!payerNote.isEmpty())
                    r.payerNotes << payerNote;
                if (!caseNote.isEmpty())
                    r.caseLines << QStringLiteral("Datensatz ") + QString::number(handled)
                                       + QStringLiteral(": ") + caseNote;
                numbersInFile.insert(keyTexts.join(QLatin1Char('/')), handled);
            } else {
                ++r.failed;
            }
        }
    }
    // Named in the order of the records, as the user reads the file.
    if (target == Target::Payers) {
        const auto recordOf = [](const QString &line) {
            static const QRegularExpression at(QStringLiteral("^Datensatz (\\d+)"));
            const QRegularExpressionMatch match = at.match(line);
            return match.hasMatch() ? match.captured(1).toLongLong() : -1;
        };
        const auto byRecord = [&recordOf](const QString &a, const QString &b) {
            return recordOf(a) < recordOf(b);
        };
        for (QStringList *lines : {&r.clashLines, &r.alikeLines, &r.skippedLines})
            std::stable_sort(lines->begin(), lines->end(), byRecord);
    }
    QString alikeError;
    r.alikePersonLines = PatientFile::mayBeOnePerson(db, addedPersons, &alikeError);
    if (!alikeError.isEmpty()) {
        // Nothing is written without its report: the transaction is rolled back.
        r.alikePersonLines.clear();
        r.failed = r.inserted + r.updated;
        r.inserted = r.updated = 0;
        return r;
    }
    r.committed = transaction.commit();
    if (!r.committed)
        r.alikePersonLines.clear();
    if (progress)
        progress(done, records.size());
    return r;
}

QString reportText(Target target, const Result &r, bool *complete)
{
    // "erfolgreich" only when every line went in: a line already stored is named as well.
    *complete = r.skipped == 0 && r.refused == 0 && r.failed == 0 && r.refusedLines.isEmpty()
                && r.clashLines.isEmpty() && r.dateLines.isEmpty() && r.caseLines.isEmpty()
                && r.alikeLines.isEmpty() && r.payerLines.isEmpty() && r.payerNotes.isEmpty()
                && r.numberLines.isEmpty() && r.alikePersonLines.isEmpty();
    if (*complete)
        return texts(target).success;
    QString text = QStringLiteral(" Von ") + QString::number(r.read)
                   + QStringLiteral(" Zeilen wurden ") + QString::number(r.inserted)
                   + QStringLiteral(" neu eingefügt und ") + QString::number(r.updated)
                   + QStringLiteral(" geändert. ");
    if (r.skipped > 0)
        text += QStringLiteral("\n ") + QString::number(r.skipped)
                + QStringLiteral(" waren bereits vorhanden: ") + TextImport::noteList(r.skippedLines);
    if (r.refused > 0)
        text += QStringLiteral("\n ") + QString::number(r.refused)
                + QStringLiteral(" Zeilen ohne gültige Nummer wurden nicht übernommen! ");
    if (r.failed > 0)
        text += QStringLiteral("\n ") + QString::number(r.failed)
                + QStringLiteral(" Zeilen konnten nicht übernommen werden! ");
    if (!r.clashLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.clashLines.size())
                + (target == Target::Payers
                       ? QStringLiteral(" Datensätze gehören zu einem anderen oder schon erfassten "
                                        "Zahler und wurden nicht übernommen: ")
                       : QStringLiteral(" Datensätze tragen die Nummer eines anderen oder eines "
                                        "schon erfassten Patienten und wurden nicht übernommen: "))
                + TextImport::noteList(r.clashLines);
    if (!r.alikePersonLines.isEmpty())
        text += QStringLiteral("\n ACHTUNG: ") + QString::number(r.alikePersonLines.size())
                + QStringLiteral(" Datensätze nennen vielleicht dieselbe Person wie ein anderer "
                                 "(nichts unterscheidet sie sicher), bitte prüfen: ")
                + TextImport::noteList(r.alikePersonLines);
    if (!r.caseLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.caseLines.size())
                + QStringLiteral(" Fälle der Datei tragen hier die Nummer eines anderen Falls "
                                 "desselben Patienten: ")
                + TextImport::noteList(r.caseLines);
    if (!r.numberLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.numberLines.size())
                + QStringLiteral(" Datensätze wurden unter einer anderen Patientennummer als der der "
                                 "Datei übernommen: ")
                + TextImport::noteList(r.numberLines);
    if (!r.alikeLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.alikeLines.size())
                + QStringLiteral(" Zahler gleichen einem hier gespeicherten Zahler unter anderer "
                                 "Nummer und wurden nicht hinzugefügt (bei Bedarf von Hand "
                                 "erfassen): ")
                + TextImport::noteList(r.alikeLines);
    if (!r.payerLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.payerLines.size())
                + QStringLiteral(" Fälle nennen einen Zahler, der hier unter dieser Nummer ein "
                                 "anderer oder nicht zu finden ist, und wurden nicht übernommen: ")
                + TextImport::noteList(r.payerLines);
    if (!r.payerNotes.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.payerNotes.size())
                + QStringLiteral(" Fälle wurden mit einem anderen Zahler als der Nummer der Datei "
                                 "oder ohne Zahler übernommen: ")
                + TextImport::noteList(r.payerNotes);
    if (!r.dateLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.dateLines.size())
                + QStringLiteral(" Datensätze mit einem Geburtsdatum, das kein Datum ist, wurden "
                                 "nicht übernommen: ")
                + TextImport::noteList(r.dateLines);
    if (!r.refusedLines.isEmpty())
        text += QStringLiteral("\n ") + QString::number(r.refusedLines.size())
                + QStringLiteral(" Zeilen der Datei wurden nicht gelesen: ")
                + TextImport::noteList(r.refusedLines);
    return text;
}

} // namespace MappedImport
