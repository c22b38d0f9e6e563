/*
 * Carries a case's billed services between the database, tab-separated Latin-1 files and the
 * clipboard, and decides for each incoming line whether the case holds that service already. Lines
 * are cut by splitFields and brought to nine content values, whose joined key HeldServices counts
 * against stored, displayed and previously read services. addShown and readFile have to run before
 * identify, and each line is asked about once and in order, because the counts grow with every
 * question. storeFileLines tests neither shape nor values, so fileShapeError and checkFileLines
 * belong before it; it then inserts, prices and records everything in one transaction. Records of
 * read files, source row numbers and pasted invoice rows are kept in tables of their own, so that
 * a later read or paste recognises the same service.
 */
#include "serviceexchange.h"

#include "basetext.h"
#include "billingsettings.h"
#include "casestore.h"
#include "daypricing.h"
#include "entrychecks.h"
#include "invoicecount.h"
#include "outsiderecords.h"
#include "personidentity.h"
#include "positionamount.h"
#include "positionrow.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "runreport.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "servicekeys.h"
#include "sqltransaction.h"
#include "textimport.h"

#include <QSet>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ServiceExchange {

namespace {

// Separates the fields of a line and also joins patient and case number into one case key, which
// later code splits again. No field can hold a tab itself, since splitFields cuts at each one.
const QChar tab(QLatin1Char('\t'));
const QString crlf = QStringLiteral("\r\n");

// A count as the service grid takes it: digits with at most one decimal point (or comma),
// above 0; a part of a pack only for medicaments.
bool isGridCount(const QString &value, const QString &list)
{
    // Works on a copy with the comma turned into a point, so "1,5" and "1.5" take the same path.
    // "1.2.3" fails on its second point and an empty value fails at once.
    QString count = value;
    count.replace(QLatin1Char(','), QLatin1Char('.'));
    if (count.isEmpty() || count.count(QLatin1Char('.')) > 1)
        return false;
    for (const QChar c : count) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    bool ok = false;
    const double n = count.toDouble(&ok);
    // "." passes the character test but is no number, so ok is false here. The form !(n > 0)
    // refuses 0 and would refuse NaN too, and a digit string too long for a double fails as not
    // finite.
    if (!ok || !(n > 0) || !std::isfinite(n))
        return false;
    // With list "Medi" 1.5 is accepted; with any other list floor(1.5) is 1, which differs from
    // 1.5, so the count is refused. "2.0" passes everywhere because its value is whole.
    return list == QLatin1String("Medi") || n == std::floor(n);
}

// The count as stored: the decimal comma as a point.
QString storedCount(const QString &value)
{
    return QString(value).replace(QLatin1Char(','), QLatin1Char('.'));
}

// value() gives an empty string for an index past the end, where at() would assert. Short lines
// can therefore be read before their number of fields has been checked.
QString field(const QStringList &fields, int i)
{
    return fields.value(i);
}

// A patient or case number as the database holds it: a file may write "05" for 5.
QString numberText(const QString &value)
{
    // Text that is no whole number comes back trimmed but otherwise unchanged, so "A5" stays "A5"
    // and an empty value stays empty. Each case key is compared in this form: a key built from raw
    // text would treat "05" and "5" as two cases.
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : value.trimmed();
}

// Checks shared by both forms; fields are: date (stored form), count, number, list, body, reference.
void commonChecks(QStringList &errors, int n, const QString &date, const QString &count,
                  const QString &number, const QString &list, const QString &body,
                  const QString &reference)
{
    // Every test appends its own message and none stops the others, so one line can report several
    // faults in one go. The date has to arrive in stored form; checkClipboardLines converts it
    // before the call.
    const QString at = QString::number(n);
    if (!isStoredDate(date))
        errors << at + QStringLiteral(". Zeile: Datum unkorrekt");
    if (!isGridCount(count, list))
        errors << at + QStringLiteral(". Zeile: Anzahl unkorrekt");
    if (number.isEmpty())
        errors << at + QStringLiteral(". Zeile: Positionsnummer fehlt");
    if (!isExchangeList(list))
        errors << at + QStringLiteral(". Zeile: Listentyp unkorrekt");
    if (!body.isEmpty() && body != QLatin1String("R") && body != QLatin1String("L") && body != QLatin1String("n"))
        errors << at + QStringLiteral(". Zeile: Bei Körper darf nur nichts oder 'L' oder 'R' oder 'n' eingetragen sein");
    // A reference is refused for every list except "TarM", but a "TarM" line without one passes,
    // since an empty reference is not tested further.
    if (!reference.isEmpty() && list != QLatin1String("TarM"))
        errors << at + QStringLiteral(". Zeile: Bezugsziffer bei dieser Liste nicht notwendig");
}

} // namespace

// A number that finds no therapist gives a Party with empty fields and leaves error untouched, so
// a caller tells "not found" from "not read" by the error text alone.
Party readParty(PSQLiteDatabase &db, const QString &therapistNr, QString *error)
{
    Party p;
    const int found = db.exec(QStringLiteral("SELECT ean,zsr,vorname,name FROM therapeuten_1_vesk WHERE nr = ?;"),
                              {therapistNr});
    if (error && !db.lastError().isEmpty())
        *error = QStringLiteral("Die Therapeuten konnten nicht gelesen werden: ") + db.lastError();
    if (found > 0) {
        const QStringList row = db.rows().first();
        p.ean = row.value(0);
        p.zsr = row.value(1);
        p.firstName = row.value(2);
        p.name = row.value(3);
    }
    return p;
}

QStringList fileHeader(const QDateTime &at, const QString &version, const Party &biller, const Party &provider)
{
    const auto partyLine = [](const QString &label, const Party &p) {
        return QStringList{label, p.ean, p.zsr, p.name, p.firstName}.join(tab);
    };
    // Without an AM/PM mark Qt reads "hh" as hours from 0 to 23, so exports twelve hours apart get
    // different stamps. fileMark uses this whole first line to recognise the file again.
    return {QStringList{QStringLiteral("Datum/Zeit yyyyMMddhhmmss"), at.toString(QStringLiteral("yyyyMMddhhmmss")),
                        QStringLiteral("VESK Version"), version}
                .join(tab),
            partyLine(QStringLiteral("Rechnungssteller: "), biller),
            partyLine(QStringLiteral("Leistungserbringer: "), provider), fileColumns().join(tab)};
}

// The position in this list is the index used throughout: running number 0, patient 1, case 2,
// date 3, count 4, position 5, list 6, session 7, body side 8, reference 9. The SELECT in
// openServiceLines and the fields of gridServiceLine follow the same order.
QStringList fileColumns()
{
    return {QStringLiteral("i"),      QStringLiteral("k_nr"),    QStringLiteral("k_f_nr"),  QStringLiteral("datum"),
            QStringLiteral("anzahl"), QStringLiteral("pos_nr"),  QStringLiteral("liste"),   QStringLiteral("session"),
            QStringLiteral("koerper"), QStringLiteral("bezif")};
}

// The clipboard form has nine columns and names no patient, case or running number. Its date
// stands at index 2 instead of 3, which gridRowOfLine and checkClipboardLines allow for.
QString clipboardHeader()
{
    return QStringList{QStringLiteral("Therapeut-Nr"), QStringLiteral("NPL"),        QStringLiteral("Datum"),
                       QStringLiteral("Anzahl"),       QStringLiteral("Position-Nr"), QStringLiteral("Listentyp"),
                       QStringLiteral("Session"),      QStringLiteral("Koerperseite"), QStringLiteral("Bezugsziffer")}
        .join(tab);
}

// The last line ends with CR LF as well. toLatin1 cannot report a character it has no code for and
// may replace or drop it, so fileEncodingError has to be asked about the same lines first.
QByteArray fileBytes(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + crlf;
    return text.toLatin1();
}

// Stops at the first character above U+00FF and names its line and field, both counted from 1. The
// euro sign, U+20AC, is such a character, while "ä", U+00E4, passes. An empty result means that
// fileBytes loses nothing.
QString fileEncodingError(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(tab);
        for (int k = 0; k < fields.size(); ++k) {
            for (const QChar c : fields.at(k)) {
                if (c.unicode() > 0xFF) {
                    return QStringLiteral("Die Datei wurde nicht geschrieben: ")
                           + QString::number(i + 1) + QStringLiteral(". Zeile, ")
                           + QString::number(k + 1) + QStringLiteral(". Feld ('") + fields.at(k)
                           + QStringLiteral("') enthält das Zeichen '") + c
                           + QStringLiteral(
                               "', das im Zeichensatz der Leistungsdatei (Latin-1) fehlt.");
                }
            }
        }
    }
    return QString();
}

QString fileText(const QByteArray &bytes)
{
    return TextImport::decode(bytes).text;
}

// The rows come back as finished service lines without the header. If either number is empty, the
// open services of all cases are read, not none. An empty list can mean no open services or a
// failed read, and error tells the two apart.
QStringList openServiceLines(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr, QString *error)
{
    const QString columns = QStringLiteral("SELECT i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif "
                                           "FROM rechpos_1_vesk ");
    const QString order = QStringLiteral(" ORDER BY k_nr,k_f_nr,i;");
    if (patientNr.isEmpty() || caseNr.isEmpty())
        db.exec(columns + order);
    else
        db.exec(columns + QStringLiteral("WHERE k_nr = ? AND k_f_nr = ?") + order, {patientNr, caseNr});
    QStringList lines;
    if (!db.lastError().isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Leistungen konnten nicht gelesen werden: ") + db.lastError();
        return lines;
    }
    // Each value is trimmed before joining. The columns were selected in the order of fileColumns,
    // so the joined row needs no rearranging.
    for (const QStringList &row : db.rows()) {
        QStringList values;
        for (const QString &v : row)
            values << v.trimmed();
        lines << values.join(tab);
    }
    return lines;
}

// Gives a grid row the ten-field shape of a file line, with the date in stored form. Besides
// exporting, this is the way grid and pasted rows reach HeldServices: callers run the result
// through splitFields and take mid(1, 9) as the content, so both sources are compared by the same
// rules.
QString gridServiceLine(const QStringList &row, const QString &patientNr, const QString &caseNr)
{
    return QStringList{row.value(ServiceColumn::RunningNr),
                       patientNr,
                       caseNr,
                       dateToStored(row.value(ServiceColumn::Date).trimmed()),
                       row.value(ServiceColumn::Quantity),
                       row.value(ServiceColumn::Number),
                       row.value(ServiceColumn::List),
                       row.value(ServiceColumn::Session),
                       row.value(ServiceColumn::Body),
                       row.value(ServiceColumn::Reference)}
        .join(tab);
}

// Unlike gridServiceLine this keeps the date as the grid shows it, so checkClipboardLines and
// storeClipboardLines convert it with dateToStored on the way back.
QString clipboardText(const QList<QStringList> &rows)
{
    QString text = clipboardHeader() + crlf;
    for (const QStringList &row : rows) {
        text += QStringList{row.value(ServiceColumn::Therapist), row.value(ServiceColumn::Npl),
                            row.value(ServiceColumn::Date).trimmed(), row.value(ServiceColumn::Quantity),
                            row.value(ServiceColumn::Number), row.value(ServiceColumn::List),
                            row.value(ServiceColumn::Session), row.value(ServiceColumn::Body),
                            row.value(ServiceColumn::Reference)}
                    .join(tab)
                + crlf;
    }
    return text;
}

QStringList gridRowOfLine(const QStringList &fields, LineForm form)
{
    using namespace ServiceColumn;
    // All cells are created first because the assignments below use operator[], which needs an
    // existing index. Cells the line says nothing about, the price and text among them, stay empty
    // for pricing to fill.
    QStringList cells;
    cells.reserve(Count);
    for (int dc = 0; dc < Count; ++dc)
        cells << QString();
    // From the date on both forms run in the same order, so one offset serves both. The count is
    // at 3 in a clipboard line and at 4 in a file line, and the reference at 8 and 9.
    const int date = form == LineForm::Clipboard ? 2 : 3;
    // Therapist and NPL mark exist only in the clipboard form. In a file line fields 0 and 1 are
    // the running number and the patient and must not land in these cells.
    if (form == LineForm::Clipboard) {
        cells[Therapist] = fields.value(0);
        cells[Npl] = fields.value(1);
    }
    cells[Date] = dateToDisplay(fields.value(date));
    cells[Quantity] = storedCount(fields.value(date + 1));
    cells[Number] = fields.value(date + 2);
    cells[List] = fields.value(date + 3);
    cells[Session] = sessionOrOne(fields.value(date + 4));
    cells[Body] = fields.value(date + 5);
    cells[Reference] = fields.value(date + 6);
    return cells;
}

QStringList splitLines(const QString &text)
{
    return TextImport::lines(text);
}

// Both forms address fields by index, so empty fields are kept: dropping one would shift all that
// follow. Content keys depend on this cleaning too, since a stray space would make two equal
// services differ.
QStringList splitFields(const QString &line)
{
    QStringList fields = line.split(tab, Qt::KeepEmptyParts);
    for (QString &f : fields) {
        // Most fields need no change; only those with white space to fold are copied.
        bool plain = true;
        for (int k = 0; plain && k < f.size(); ++k) {
            const QChar c = f.at(k);
            // A blank counts as plain only inside the field and when no further white space
            // follows it. " A  b " fails at its first character and becomes "A b", while "A b" is
            // left alone. Any other white space, such as a no-break space, also triggers
            // simplified().
            if (c.isSpace())
                plain = c == QLatin1Char(' ') && k > 0 && k + 1 < f.size() && !f.at(k + 1).isSpace();
        }
        if (!plain)
            f = f.simplified();
    }
    return fields;
}

// Stored lines and content keys both take the session through here, so a service compares equal to
// its own stored row however the session was written.
QString sessionOrOne(const QString &value)
{
    return QString::number(Platform::billedSession(value));
}

// The comparison is exact, so "tarm" is not accepted for "TarM". The set is static and built on
// the first call only.
bool isExchangeList(const QString &code)
{
    static const QSet<QString> codes = {QStringLiteral("TarM"), QStringLiteral("Talt"), QStringLiteral("Medi"),
                                        QStringLiteral("MiGe"), QStringLiteral("Lab"),  QStringLiteral("Phy"),
                                        QStringLiteral("Ergo")};
    return codes.contains(code);
}

// The size is tested first, which keeps at(0) and at(3) within the list. The column line is
// compared after splitFields, so extra spaces around the names do no harm. A file with four header
// lines and no service passes.
QString fileShapeError(const QStringList &lines)
{
    if (lines.size() < 4 || !lines.at(0).startsWith(QLatin1String("Datum/Zeit"))
        || splitFields(lines.at(3)) != fileColumns())
        return QStringLiteral("Die Datei ist keine Leistungsdatei: die vier Kopfzeilen fehlen oder sind beschädigt.");
    return QString();
}

// The header lines stay in front, so the result is again a complete file whose services start at
// index 4, and the other functions can take it as it is. Patient and case are compared as numbers,
// so a line with "05" is kept for patient 5.
QStringList keepCase(const QStringList &lines, const QString &patientNr, const QString &caseNr)
{
    QStringList kept = lines.mid(0, 4);
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (numberText(field(f, 1)) == numberText(patientNr) && numberText(field(f, 2)) == numberText(caseNr))
            kept << lines.at(n);
    }
    return kept;
}

// Uses the same test as keepCase, turned round: each service line is either kept there or named
// here. The two have to change together, or a line could vanish without being mentioned.
QStringList otherCaseLines(const QStringList &lines, const QString &patientNr, const QString &caseNr)
{
    QStringList other;
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (numberText(field(f, 1)) == numberText(patientNr) && numberText(field(f, 2)) == numberText(caseNr))
            continue;
        // The arg() call with several strings fills all places in one pass. Chained calls would
        // also replace a "%3" that happened to stand inside a field.
        other << QStringLiteral("%1. Zeile: Pat.-Nr %2, Fall %3: %4 (%5) vom %6")
                     .arg(QString::number(n), field(f, 1), field(f, 2), field(f, 5), field(f, 6),
                          dateToDisplay(field(f, 3)));
    }
    return other;
}

QStringList unpricedRows(const QList<QStringList> &rows, const QString &language, const QString &law)
{
    // The catalogue files are opened once for all rows.
    PSQLiteDatabase::KeptHandles keep;
    // Every row is priced anew (a total it brought along is not the catalogue's), each among all
    // the others: a percentage supplement counts the main services of its date wherever they stand.
    QList<QStringList> unpriced;
    // The row is taken by value because it is padded and emptied. A short row is filled up to
    // Count, so that the cells addressed by column below exist.
    for (QStringList cells : rows) {
        while (cells.size() < ServiceColumn::Count)
            cells.append(QString());
        cells[ServiceColumn::Total].clear();
        unpriced << cells;
    }
    QList<bool> priced;
    QStringList notices;
    // billed.at(r) further down relies on one result per given row in the given order. priced and
    // notices are read with value(), so a shorter list would read as false and as an empty notice.
    const QList<QStringList> billed = billedRows(unpriced, PricingContext{language, law, false}, &priced, &notices);
    QStringList unknown;
    // A row is unknown when pricing left its text empty. The one exception is a row that was not
    // priced and whose notice is exactly the one for a percentage without a main service; an
    // unpriced row with another notice is still listed.
    for (int r = 0; r < unpriced.size(); ++r) {
        const QStringList &given = unpriced.at(r);
        // Named as given: number, list and date before pricing filled the row.
        const QString name = QStringLiteral("%1 (%2) vom %3")
                                 .arg(given.value(ServiceColumn::Number).trimmed(),
                                      given.value(ServiceColumn::List).trimmed(), given.value(ServiceColumn::Date));
        // A percentage supplement that finds no main service here is not unknown: it is priced,
        // or refused by name, among the case's services.
        if (billed.at(r).value(ServiceColumn::Text).trimmed().isEmpty()
            && (priced.value(r)
                || notices.value(r) != percentWithoutMainText(given.value(ServiceColumn::Number),
                                                               given.value(ServiceColumn::Date))))
            unknown << name;
    }
    return unknown;
}

// Each line is priced as a list of one, so a percentage supplement never sees its main service
// here. It is the exception in unpricedRows that keeps such a line from being reported as missing
// from the catalogue.
QStringList unpricedFileLines(PSQLiteDatabase &db, const QStringList &lines)
{
    // Each case is priced under its own law and language, as its service window prices it.
    QHash<QString, QPair<QString, QString>> cases;
    QStringList unknown;
    // Declared outside the loop because unpricedRows runs once per line and its own keep ends with
    // each call.
    PSQLiteDatabase::KeptHandles keep;
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        const QString key = field(f, 1) + tab + field(f, 2);
        auto it = cases.find(key);
        // Law and language are read once per case and reused for its other lines, so a file with a
        // hundred lines of one case reads one header.
        if (it == cases.end()) {
            const CaseHeader header = readCaseHeader(db, field(f, 1), field(f, 2));
            it = cases.insert(key, {caseLanguageLetter(header.language), header.law});
        }
        const QStringList names
            = unpricedRows({gridRowOfLine(f, LineForm::File)}, it.value().first, it.value().second);
        if (!names.isEmpty())
            unknown << QString::number(n) + QStringLiteral(". Zeile: Position ") + names.first()
                           + QStringLiteral(" gibt es im Katalog nicht");
    }
    return unknown;
}

// Expects at least one name: an empty list would get the plural sentence with nothing below it.
// The closing sentence says that nothing was inserted, so the caller may use this text only when
// it refuses the whole insertion.
QString unpricedMessage(const QStringList &unknown)
{
    return (unknown.size() == 1 ? QStringLiteral("Diese Position gibt es im Katalog nicht:\n")
                                : QStringLiteral("Diese Positionen gibt es im Katalog nicht:\n"))
           + unknown.join(QLatin1Char('\n')) + QStringLiteral("\nEs wurde keine Position eingefügt.");
}

QStringList checkFileLines(PSQLiteDatabase &db, const QStringList &lines)
{
    QStringList errors;
    QHash<QString, bool> caseExists;
    // This pass covers the header lines too, while the field checks below start at index 4. A line
    // can therefore appear twice in the list, once for its raw text and once for its values.
    for (int n = 0; n < lines.size(); ++n) {
        const QString fault = TextImport::lineFault(lines.at(n));
        if (!fault.isEmpty())
            errors << QString::number(n) + QStringLiteral(". Zeile: ") + fault;
    }
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        const QString at = QString::number(n);
        // The tests below use at() up to index 9, so a short line has to be left here. It gets
        // this one message and neither its values nor its patient are checked.
        if (f.size() < 10) {
            errors << at + QStringLiteral(". Zeile: Es fehlen Felder (10 erwartet, ") + QString::number(f.size())
                          + QStringLiteral(" gefunden)");
            continue;
        }
        if (f.at(1).isEmpty())
            errors << at + QStringLiteral(". Zeile: Pat.Nr leer");
        if (f.at(2).isEmpty())
            errors << at + QStringLiteral(". Zeile: Pat.FallNr leer");
        commonChecks(errors, n, f.at(3), f.at(4), f.at(5), f.at(6), f.at(8), f.at(9));
        const QString key = f.at(1) + tab + f.at(2);
        // The patient table is asked once per case and the answer is remembered, but the message
        // is added for every line of a missing case, so that each line at fault is named.
        auto found = caseExists.find(key);
        if (found == caseExists.end()) {
            const bool exists = db.exec(QStringLiteral("SELECT nr,f_nr FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                                        {f.at(1), f.at(2)})
                                > 0;
            found = caseExists.insert(key, exists);
        }
        if (!found.value())
            errors << at + QStringLiteral(". Zeile: Patient mit dieser Nummer/Fallnummer gibt es nicht");
    }
    return errors;
}

// Gives one text per case in the order the file first names them. Lines without a patient or case
// number are passed over here, since checkFileLines reports them. After a failed read the list is
// empty and error is set, so that no half list is put before the user.
QStringList filePatients(PSQLiteDatabase &db, const QStringList &lines, QString *error)
{
    QStringList patients;
    QSet<QString> seen;
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (f.size() < 3 || f.at(1).isEmpty() || f.at(2).isEmpty())
            continue;
        const QString key = f.at(1) + tab + f.at(2);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        db.exec(QStringLiteral("SELECT name,vorname,geb FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                {f.at(1), f.at(2)});
        if (!db.lastError().isEmpty()) {
            if (error)
                *error = db.lastError();
            return {};
        }
        // value(0) gives an empty row when the case does not exist here. The name built from it is
        // then blank and not used, because the text below asks rows().isEmpty() first and says so
        // instead.
        const QStringList row = db.rows().value(0);
        QString who = QString(row.value(0) + QLatin1Char(' ') + row.value(1)).simplified();
        if (!row.value(2).trimmed().isEmpty())
            who += QStringLiteral(" (geb. ") + Platform::PersonIdentity::shownDate(row.value(2))
                   + QLatin1Char(')');
        patients << QStringLiteral("Pat.-Nr %1, Fall %2: ").arg(f.at(1), f.at(2))
                        + (db.rows().isEmpty() ? QStringLiteral("hier kein Patient")
                                               : QStringLiteral("hier ") + who);
    }
    return patients;
}

// The paragraph with the patients is added only when there are names to show. Patient numbers
// belong to the practice that wrote the file, so number 5 there may be a different person here,
// and only the user can tell.
QString otherBillerQuestion(const QString &localEan, const QStringList &patients)
{
    QString text = QStringLiteral("Die Datei ist nicht vom Rechnungssteller mit der EAN ") + localEan
                   + QStringLiteral(" erstellt worden. \nWollen Sie den Vorgang fortsetzen?");
    if (!patients.isEmpty())
        text += QStringLiteral("\n\nDie Datei nennt ihre Patienten nur mit den Nummern der Praxis, "
                               "die sie geschrieben hat. Ihre Leistungen kommen hier zu:\n")
                + patients.join(QLatin1Char('\n'))
                + QStringLiteral("\nBitte prüfen Sie, ob das dieselben Personen sind.");
    return text;
}

// Index 0 is the clipboard's header, so services start at 1. There is no patient test because this
// form names none: the case is the one the rows are pasted into.
QStringList checkClipboardLines(const QStringList &lines)
{
    QStringList errors;
    for (int n = 1; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        // Nine fields are needed because the tests below read up to index 8 with at(); a shorter
        // line gets this message only.
        if (f.size() < 9) {
            errors << QString::number(n) + QStringLiteral(". Zeile: Es fehlen Felder (9 erwartet, ")
                          + QString::number(f.size()) + QStringLiteral(" gefunden)");
            continue;
        }
        if (!f.at(1).isEmpty() && f.at(1) != QLatin1String("#"))
            errors << QString::number(n) + QStringLiteral(". Zeile: Bei NPL darf nur nichts oder '#' eingetragen sein");
        commonChecks(errors, n, dateToStored(f.at(2)), f.at(3), f.at(4), f.at(5), f.at(7), f.at(8));
    }
    return errors;
}

namespace {
QString serviceContentKey(const QStringList &values);
QStringList contentValues(const QStringList &values);

// The services each case took from files read: content (serviceContentKey) and how often.
QString takenServicesTableSql()
{
    // The UNIQUE constraint is what lets recordFile use INSERT OR IGNORE: a second insert of the
    // same service in the same case does nothing, and its count stays for the UPDATE that follows.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS le_genommen_vesk ( k_nr CHAR(20), k_f_nr CHAR(20), "
                          "leistung TEXT, anzahl INT4, UNIQUE (k_nr, k_f_nr, leistung) );");
}
} // namespace

// A file is known again by either of two marks: its first line, which carries the export time, or
// the SHA-256 of its bytes. The hash also works for files with an empty first line, the stamp also
// when the bytes were changed below the first line.
FileMark fileMark(const QByteArray &bytes, const QStringList &lines)
{
    FileMark mark{lines.value(0).trimmed(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                  {},
                  fileSource(lines),
                  {}};
    mark.services = HeldServices::servicesOfLines(lines);
    // Running numbers mean something only within the numbering of one source, so lines are keyed
    // only when the header names one. Otherwise keyed stays empty and recordFile skips the row
    // keys.
    if (!mark.source.isEmpty())
        mark.keyed = HeldServices::keyedLines(lines);
    return mark;
}

// An earlier read is preferred to an earlier export, and among equals the oldest is taken, so a
// file exported here and later read here is reported as read. An empty stamp matches nothing, or
// all files without a first line would look alike. A failed query gives found = false, the same as
// no match.
EarlierImport earlierImport(PSQLiteDatabase &db, const FileMark &mark)
{
    EarlierImport earlier;
    db.exec(serviceImportTableSql());
    db.exec(QStringLiteral("SELECT eingelesen,fall,zeilen,art FROM le_importe_vesk WHERE (stempel = ? AND stempel <> '') "
                           "OR pruefsumme = ? ORDER BY CASE WHEN art = 'E' THEN 1 ELSE 0 END, eingelesen LIMIT 1;"),
            {mark.stamp, mark.digest});
    if (!db.lastError().isEmpty() || db.rows().isEmpty())
        return earlier;
    const QStringList row = db.rows().first();
    earlier.found = true;
    earlier.at = row.value(0).trimmed();
    earlier.caseText = row.value(1).trimmed();
    earlier.rows = row.value(2).trimmed().toInt();
    earlier.exported = row.value(3).trimmed() == QLatin1String("E");
    return earlier;
}

QString earlierImportQuestion(const EarlierImport &earlier)
{
    // The time is parsed in the format recordFile writes. Text that does not parse is shown as
    // stored instead of leaving a gap in the question.
    const QDateTime at = QDateTime::fromString(earlier.at, QStringLiteral("yyyyMMddHHmmss"));
    const QString when = at.isValid() ? at.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm")) : earlier.at;
    // An empty case text is recordFile's way of noting a read or export that was not limited to
    // one case.
    const QString where = earlier.caseText.isEmpty()
                              ? QStringLiteral("alle Patienten")
                              : QStringLiteral("Fall ") + earlier.caseText;
    const QString what = (earlier.exported ? QStringLiteral("Diese Datei wurde am ") + when
                                                 + QStringLiteral(" aus dieser Datenbank exportiert (")
                                           : QStringLiteral("Diese Datei wurde bereits am ") + when
                                                 + QStringLiteral(" eingelesen ("))
                         + where + QStringLiteral(", ") + QString::number(earlier.rows)
                         + (earlier.rows == 1 ? QStringLiteral(" Leistung") : QStringLiteral(" Leistungen"))
                         + QStringLiteral(").");
    return what
           + (earlier.exported ? QStringLiteral("\nIhre Leistungen sind hier womöglich noch gespeichert.") : QString())
           + QStringLiteral("\n\nSollen die Leistungen trotzdem hinzugefügt werden?");
}

// Opens no transaction of its own, so after false some statements may already have run and the
// caller has to undo them; storeFileLines does so by leaving before its commit. The database's
// last error tells the reason.
bool recordFile(PSQLiteDatabase &db, const FileMark &mark, const QString &patientNr, const QString &caseNr,
                int rows, const QDateTime &at, bool exported)
{
    db.exec(serviceImportTableSql());
    if (!db.lastError().isEmpty())
        return false;
    const QString caseText
        = patientNr.isEmpty() || caseNr.isEmpty() ? QString(QLatin1String("")) : patientNr + QLatin1Char('/') + caseNr;
    db.exec(QStringLiteral("INSERT INTO le_importe_vesk (stempel,pruefsumme,eingelesen,fall,zeilen,art) "
                           "VALUES (?,?,?,?,?,?);"),
            {mark.stamp, mark.digest, at.toString(QStringLiteral("yyyyMMddHHmmss")), caseText, rows,
             exported ? QStringLiteral("E") : QStringLiteral("I")});
    if (!db.lastError().isEmpty())
        return false;
    // The services read (of the case, where one was chosen) are taken: as often as the file that
    // gave them most often. A file written from here gives what the case holds: nothing taken.
    if (exported)
        return true;
    db.exec(takenServicesTableSql());
    if (!db.lastError().isEmpty())
        return false;
    // With a case chosen only its own services are recorded, since the file's other lines were not
    // stored. The owner numbers come from normalised keys, so the chosen numbers are brought to
    // the same form before comparing.
    const auto ofTheCase = [&caseText, &patientNr, &caseNr](const QStringList &owner) {
        return caseText.isEmpty() || (owner.value(0) == numberText(patientNr) && owner.value(1) == numberText(caseNr));
    };
    for (auto c = mark.services.constBegin(); c != mark.services.constEnd(); ++c) {
        const QStringList owner = c.key().split(tab);
        if (!ofTheCase(owner))
            continue;
        // The row is first created with 0 and then raised to the larger count. A file giving a
        // service twice stores 2; a later file giving it once leaves MAX(2, 1) = 2, and one giving
        // it three times raises it to 3. Adding up instead would let every repeated read increase
        // the number.
        for (auto it = c.value().constBegin(); it != c.value().constEnd(); ++it) {
            db.exec(QStringLiteral("INSERT OR IGNORE INTO le_genommen_vesk (k_nr,k_f_nr,leistung,anzahl) "
                                   "VALUES (?,?,?,0);"),
                    {owner.value(0), owner.value(1), it.key()});
            if (!db.lastError().isEmpty())
                return false;
            db.exec(QStringLiteral("UPDATE le_genommen_vesk SET anzahl = MAX(anzahl, ?) WHERE k_nr = ? "
                                   "AND k_f_nr = ? AND leistung = ?;"),
                    {it.value(), owner.value(0), owner.value(1), it.key()});
            if (!db.lastError().isEmpty())
                return false;
        }
    }
    // What the source gave under each row key, now: a line the source gave before names the
    // service it became (HeldServices::sourceMatches; a change taken into it moves that service,
    // storeFileLines), a line new here the service of its content (stored, or there already). A
    // row key the file does not give keeps what it named, unless the file gives its service
    // under another.
    if (mark.source.isEmpty() || mark.keyed.isEmpty())
        return true;
    db.exec(serviceSourceLinesTableSql());
    if (!db.lastError().isEmpty())
        return false;
    for (auto c = mark.keyed.constBegin(); c != mark.keyed.constEnd(); ++c) {
        const QStringList owner = c.key().split(tab);
        if (!ofTheCase(owner))
            continue;
        // Row key to a pair: the content the source gave last and the content of the service that
        // line became here. The two differ once the service has been corrected on this side.
        QHash<QString, QPair<QString, QString>> records;
        db.forEachRow(QStringLiteral("SELECT zeile,gegeben,hier FROM le_quellzeilen_vesk WHERE quelle = ? AND k_nr = ? "
                                     "AND k_f_nr = ?;"),
                      {mark.source, owner.value(0), owner.value(1)}, [&records](const PSQLiteDatabase::Row &r) {
                          records.insert(r.value(0).trimmed(), {r.value(1), r.value(2)});
                      });
        if (!db.lastError().isEmpty())
            return false;
        QHash<QString, QStringList> given;
        for (auto r = records.cbegin(); r != records.cend(); ++r)
            given.insert(r.key(), r.value().first.split(tab));
        // The same matching as in readFile, over the same lines and records, so what is recorded
        // here agrees with what identify decided for each line. The records must not be rewritten
        // between the two.
        const QHash<QString, QString> matches = HeldServices::sourceMatches(c.value(), given);
        const QList<QString> matchedList = matches.values();
        const QSet<QString> matched(matchedList.cbegin(), matchedList.cend());
        QHash<QString, QPair<QString, QString>> now;
        // Starts with the old keys that this file neither gives nor has matched to a line; these
        // keep what they named. Say key 3 was recorded before and the file now gives that service
        // under 5: the old 3 is dropped here and its service goes on under 5.
        for (auto r = records.cbegin(); r != records.cend(); ++r) {
            if (!c.value().contains(r.key()) && !matched.contains(r.key()))
                now.insert(r.key(), r.value());
        }
        // Each line is recorded with its present content. A matched line takes over the service
        // its earlier key named, and an unmatched one names itself, since it was stored as given
        // or was there already.
        for (auto it = c.value().constBegin(); it != c.value().constEnd(); ++it) {
            const QString was = matches.value(it.key());
            now.insert(it.key(), {it.value(), was.isEmpty() ? it.value() : records.value(was).second});
        }
        // Row keys can change places within a case, for example 1 and 2 swapped, so the case's
        // records of this source are replaced as a whole; updating one key after the other could
        // overwrite a record still needed.
        db.exec(QStringLiteral("DELETE FROM le_quellzeilen_vesk WHERE quelle = ? AND k_nr = ? AND k_f_nr = ?;"),
                {mark.source, owner.value(0), owner.value(1)});
        if (!db.lastError().isEmpty())
            return false;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            db.exec(QStringLiteral("INSERT INTO le_quellzeilen_vesk (quelle,k_nr,k_f_nr,zeile,gegeben,hier) "
                                   "VALUES (?,?,?,?,?,?);"),
                    {mark.source, owner.value(0), owner.value(1), it.key(), it.value().first, it.value().second});
            if (!db.lastError().isEmpty())
                return false;
        }
    }
    return true;
}

namespace {

// A service's content as its identity compares it: patient, case, date (yyyyMMdd), count,
// number, list, session, body side and reference, numbers as numbers ("05" is case 5, "1.00" is
// the count 1), whichever form wrote them.
QStringList contentValues(const QStringList &values)
{
    // Expects nine values starting with the patient, that is fields 1 to 9 of a file line. The
    // index of each value stays the same: date 2, count 3, position 4, list 5, session 6, body
    // side 7, reference 8. A count that is no number is kept as text, so that it still takes part
    // in the comparison.
    bool ok = false;
    const double count = storedCount(values.value(3)).toDouble(&ok);
    return {numberText(values.value(0)), numberText(values.value(1)), values.value(2),
            ok ? QString::number(count) : values.value(3), values.value(4), values.value(5),
            sessionOrOne(values.value(6)), values.value(7), values.value(8)};
}

// What a service is among those of its case (contentValues) as one text.
QString serviceContentKey(const QStringList &values)
{
    return Platform::OutsideRecords::contentKey(contentValues(values));
}

// The rows of the case's services that are stored: open ones (invoice "") and those billed on an
// invoice that counts (its number), each with the nine values of its content.
void forEachStoredService(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                          const std::function<void(const QStringList &values, const QString &invoice)> &each)
{
    // Open services and those billed on an invoice that counts: a service invoiced since the
    // export was read is still stored.
    db.forEachRow(QStringLiteral("SELECT k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,"
                                 "bezif,'' FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? UNION "
                                 "ALL SELECT k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,"
                                 "koerper,bezif,r_nr FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = "
                                 "? AND %1;")
                      .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr"))),
                  {numberText(patientNr), numberText(caseNr), numberText(patientNr), numberText(caseNr)},
                  [&](const PSQLiteDatabase::Row &r) {
                      // Column 9 is '' for an open service and the invoice number for a billed
                      // one. The query joins both tables with UNION ALL because a plain UNION
                      // would fold two equal services into one and make every count taken from
                      // here too small.
                      QStringList values;
                      for (int c = 0; c < 9; ++c)
                          values << r.value(c).trimmed();
                      // A date an older version stored as dd.MM.yyyy is the same date.
                      values[2] = dateToStored(values.at(2));
                      each(values, r.value(9).trimmed());
                  });
}

// A changed value of a service named for the user: "Anzahl 2 → 3".
QStringList changedParts(const QStringList &before, const QStringList &now)
{
    static const QList<QPair<int, const char *>> parts{{2, "Datum"},   {3, "Anzahl"},  {4, "Position"},
                                                       {5, "Liste"},   {6, "Session"}, {7, "Körperseite"},
                                                       {8, "Bezugsziffer"}};
    // Patient and case are not compared, since a change is always looked up within its case. Both
    // lists have to come from contentValues, or "1.00" against "1" would be reported as a change
    // of the count.
    QStringList changed;
    for (const auto &p : parts) {
        QString was = before.value(p.first);
        QString is = now.value(p.first);
        if (was == is)
            continue;
        if (p.first == 2) {
            was = dateToDisplay(was);
            is = dateToDisplay(is);
        }
        // An empty value is written out as "leer", as otherwise one side of the arrow would be
        // blank when a body side or reference is added or removed.
        const auto shown = [](const QString &v) { return v.isEmpty() ? QStringLiteral("leer") : v; };
        changed << QString::fromUtf8(p.second) + QLatin1Char(' ') + shown(was) + QStringLiteral(" → ") + shown(is);
    }
    return changed;
}

// A service of a case but for its count (contentValues): its position on its day, with its
// session, body side and reference. Two services of one position on one day are told apart by
// these; a count alone tells nothing, it is what a correction changes.
QString slotOfValues(const QStringList &values)
{
    // mid(2) drops patient and case, after which the count stands at index 1 and is removed. Left
    // are date, position, list, session, body side and reference. As the case is gone, slots may
    // be compared only within one case, which is why CaseHeld keeps them per case.
    QStringList slot = values.mid(2);
    slot.removeAt(1);
    return slot.join(tab);
}

// The fields of a content key (OutsideRecords::contentKey) as they were joined: "|" separates
// them, a backslash escapes the character after it.
QStringList fieldsOfKey(const QString &key)
{
    // Undoes the escaping so that the parts of a stored key can be read again: a\|b|c gives the
    // two fields "a|b" and "c". A backslash at the very end has nothing to escape and is kept as
    // text. An empty key gives one empty field.
    QStringList fields{QString()};
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == QLatin1Char('\\') && i + 1 < key.size())
            fields.last() += key.at(++i);
        else if (c == QLatin1Char('|'))
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

// A service as a record of a pasted row keeps it (serviceContentKey): the position on its day
// (slotOfValues), which a correction of its count or price keeps.
QString slotOfKey(const QString &content)
{
    // The parts go through contentValues once more, so that a key from the database and a row from
    // the grid end in the same slot text.
    return slotOfValues(contentValues(fieldsOfKey(content)));
}

// A held service as a question names it, in the service window's words (EntryChecks): "offen
// (Anzahl 2)", "verrechnet mit Rechnung 12 (Anzahl 1)".
QString heldServiceName(const QStringList &values, const QString &invoice)
{
    EntryChecks::HeldService held;
    held.invoice = invoice;
    held.count = values.value(3);
    return EntryChecks::heldServiceText(held);
}

// A day-clinic flat rate held on a day as a question names it: "Ganztags, offen".
QString flatRateName(const QStringList &values, const QString &invoice)
{
    return values.value(4) + QStringLiteral(", ")
           + (invoice.isEmpty() ? QStringLiteral("offen") : QStringLiteral("verrechnet mit Rechnung ") + invoice);
}

} // namespace

// Open services and those on counting invoices are added together under one key, so two open and
// one billed service of the same content give 3.
QHash<QString, int> storedServiceCounts(PSQLiteDatabase &db, const QString &patientNr,
                                        const QString &caseNr)
{
    QHash<QString, int> counts;
    forEachStoredService(db, patientNr, caseNr,
                         [&counts](const QStringList &values, const QString &) { ++counts[serviceContentKey(values)]; });
    return counts;
}

// The source is made of EAN and ZSR of biller and provider; the names are left out, so a changed
// name does not turn it into another source. If all four are empty the result is empty, and every
// use of row keys is switched off.
QString fileSource(const QStringList &lines)
{
    const QStringList biller = splitFields(lines.value(1));
    const QStringList provider = splitFields(lines.value(2));
    const QStringList parts{biller.value(1), biller.value(2), provider.value(1), provider.value(2)};
    for (const QString &part : parts) {
        if (!part.isEmpty())
            return parts.join(QLatin1Char('|'));
    }
    return QString();
}

QString SourceChange::text() const
{
    // given holds nine content values starting with the patient, but describe expects a running
    // number in front. The empty entry put before them moves everything into its place.
    QStringList before = given;
    before.prepend(QString());
    // describe() reads a services file's line: running number first, then the content.
    QStringList named = contentValues(fields.mid(1, 9));
    // Names the service as it was given before and then the differences only, so a corrected count
    // ends in ": Anzahl 2 → 3". Both sides are normalised values.
    return HeldServices::describe(before) + QStringLiteral(": ")
           + changedParts(given, named).join(QStringLiteral(", "));
}

QString SourceChange::leftText() const
{
    // An open service needs no remark because its change can still be taken. The other two states
    // say why nothing is changed here; Gone leaves the switch and is answered by the last return.
    switch (state) {
    case State::Open:
        return text();
    case State::Billed:
        return text() + QStringLiteral(" (verrechnet mit Rechnung ") + invoice + QStringLiteral(", nicht geändert)");
    case State::Gone:
        break;
    }
    return text() + QStringLiteral(" (hier gelöscht oder seither geändert, nicht übernommen)");
}

// Maps the case key to a content key and its number of occurrences in the file. The operator[]
// calls create missing entries with 0 before the increment. Nine fields are enough here: without
// the tenth, the reference, that value counts as empty.
QHash<QString, QHash<QString, int>> HeldServices::servicesOfLines(const QStringList &lines)
{
    QHash<QString, QHash<QString, int>> services;
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (f.size() < 9)
            continue;
        ++services[numberText(f.value(1)) + tab + numberText(f.value(2))]
                  [serviceContentKey(f.mid(1, 9))];
    }
    return services;
}

QHash<QString, QHash<QString, QString>> HeldServices::keyedLines(const QStringList &lines)
{
    QHash<QString, QHash<QString, QString>> keyed;
    // Remembers keys already found twice. With three lines under key 7, the first is entered and
    // the second removes it; without this set the third would be entered again and pass for the
    // only one.
    QSet<QString> repeated;
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList f = splitFields(lines.at(n));
        if (f.size() < 10)
            continue;
        bool ok = false;
        // The running number is turned into a number and back, so "007" and "7" are one key. Zero,
        // negative numbers and text give no key, and such a line is later recognised by its
        // content alone.
        const qlonglong key = f.at(0).toLongLong(&ok);
        if (!ok || key <= 0)
            continue;
        const QString caseKey = numberText(f.at(1)) + tab + numberText(f.at(2));
        const QString rowKey = QString::number(key);
        if (repeated.contains(caseKey + tab + rowKey))
            continue;
        QHash<QString, QString> &ofCase = keyed[caseKey];
        if (ofCase.contains(rowKey)) {
            // A row key two lines give is no key of either.
            ofCase.remove(rowKey);
            repeated.insert(caseKey + tab + rowKey);
            continue;
        }
        // The content is joined with tabs, not as a content key, because this text is stored in
        // the source table as it is and split again by tab when read.
        ofCase.insert(rowKey, contentValues(f.mid(1, 9)).join(tab));
    }
    return keyed;
}

// The table is created first, so that the query also works in a database that has never read a
// file. If more than one row gives the same content, the larger count holds, in line with the
// maximum kept by recordFile.
QHash<QString, int> HeldServices::takenServiceCounts(PSQLiteDatabase &db, const QString &patientNr,
                                                    const QString &caseNr)
{
    QHash<QString, int> counts;
    db.exec(takenServicesTableSql());
    db.forEachRow(QStringLiteral("SELECT leistung,anzahl FROM le_genommen_vesk WHERE k_nr = ? AND "
                                 "k_f_nr = ?;"),
                  {numberText(patientNr), numberText(caseNr)},
                  [&](const PSQLiteDatabase::Row &r) {
                      counts[r.value(0)] = std::max(counts.value(r.value(0)), r.value(1).toInt());
                  });
    return counts;
}

// Reads nothing yet; ofCase loads a case when it is first needed. One object serves one file or
// one paste, because m_inFile and the slotUsed counts go up with each line and would make the
// lines of a second run look like further repetitions.
HeldServices::HeldServices(PSQLiteDatabase &db)
    : m_db(db)
{
}

// Loads all that is known of a case on first use and keeps it, so the counts that identify raises
// are kept as well. The reference points into m_cases, where a call for another case inserts a new
// entry; fetch it again after such a call instead of holding on to it.
HeldServices::CaseHeld &HeldServices::ofCase(const QString &patientNr, const QString &caseNr)
{
    const QString caseKey = numberText(patientNr) + tab + numberText(caseNr);
    auto it = m_cases.find(caseKey);
    if (it != m_cases.end())
        return it.value();
    CaseHeld held;
    forEachStoredService(m_db, patientNr, caseNr, [&held](const QStringList &values, const QString &invoice) {
        // Each service is counted twice over, by its full content and by its slot without the
        // count. The first finds equal services, the second finds the same position on the same
        // day with another count. billed and billedSlots hold one invoice number per service, so
        // their length is the number of billed services.
        const QString key = serviceContentKey(values);
        if (invoice.isEmpty())
            ++held.open[key];
        else
            held.billed[key] << invoice;
        const QStringList content = contentValues(values);
        const QString slot = slotOfValues(content);
        if (invoice.isEmpty())
            ++held.openSlots[slot];
        else
            held.billedSlots[slot] << invoice;
        held.slotStored[slot] << heldServiceName(content, invoice);
        if (ServiceGroups::isDayClinicFlatRate(content.value(4)))
            held.flatRates[content.value(2)] << flatRateName(content, invoice);
    });
    // m_error keeps the first failure and loading goes on with whatever was read. A failed read
    // can therefore look like a case without services, and callers have to ask error() before they
    // rely on the answers.
    if (m_error.isEmpty())
        m_error = m_db.lastError();
    QString birthError;
    held.birth = EntryChecks::birthDateOf(m_db, numberText(patientNr), numberText(caseNr), &birthError);
    if (m_error.isEmpty())
        m_error = birthError;
    held.taken = takenServiceCounts(m_db, patientNr, caseNr);
    if (m_error.isEmpty())
        m_error = m_db.lastError();
    // Needs m_source, which readFile sets before it reloads the cases. The two texts are split by
    // tab into the nine values that the source gave and that the service has here.
    if (!m_source.isEmpty()) {
        m_db.exec(serviceSourceLinesTableSql());
        m_db.forEachRow(QStringLiteral("SELECT zeile,gegeben,hier FROM le_quellzeilen_vesk WHERE quelle = ? AND "
                                       "k_nr = ? AND k_f_nr = ?;"),
                        {m_source, numberText(patientNr), numberText(caseNr)},
                        [&held](const PSQLiteDatabase::Row &r) {
                            held.keyed.insert(r.value(0).trimmed(),
                                              {r.value(1).split(tab), r.value(2).split(tab)});
                        });
        if (m_error.isEmpty())
            m_error = m_db.lastError();
    }
    return m_cases.insert(caseKey, held).value();
}

// Displayed rows are counted apart from the stored ones, because most of them can be the same
// services. identify takes the larger of the two numbers; adding the rows to held.open would count
// a service twice.
void HeldServices::addShown(const QString &patientNr, const QString &caseNr, const QList<QStringList> &rows)
{
    CaseHeld &held = ofCase(patientNr, caseNr);
    for (const QStringList &row : rows) {
        const QStringList values = splitFields(gridServiceLine(row, patientNr, caseNr)).mid(1, 9);
        ++held.shown[serviceContentKey(values)];
        const QStringList content = contentValues(values);
        held.slotShown[slotOfValues(content)]
            << QStringLiteral("in der Liste (Anzahl ") + content.value(3) + QLatin1Char(')');
        if (ServiceGroups::isDayClinicFlatRate(content.value(4)))
            held.flatRatesShown[content.value(2)] << content.value(4) + QStringLiteral(", in der Liste");
    }
}

// Takes a whole line with the running number in front, which mid(1, 9) leaves out.
QString HeldServices::slotOf(const QStringList &fields)
{
    return slotOfValues(contentValues(fields.mid(1, 9)));
}

// Has to run before the first identify, since it sets aside the services that keyed lines stand
// for. m_source comes first because ofCase reads the row keys of exactly that source. For a file
// without a source nothing is matched and only contents are compared.
void HeldServices::readFile(const QStringList &lines)
{
    m_source = fileSource(lines);
    m_fileKeys.clear();
    if (m_source.isEmpty())
        return;
    m_fileKeys = keyedLines(lines);
    // The cases were read without the source's row keys: read again with them, keeping what the
    // window shows.
    const QHash<QString, CaseHeld> before = m_cases;
    // Clearing the cache makes ofCase read each case again, now with the row keys. What the window
    // shows is not in the database and has to be carried over by hand, so addShown may be called
    // before this method.
    m_cases.clear();
    for (auto c = before.cbegin(); c != before.cend(); ++c) {
        const QStringList owner = c.key().split(tab);
        CaseHeld &held = ofCase(owner.value(0), owner.value(1));
        held.shown = c.value().shown;
        held.slotShown = c.value().slotShown;
        held.flatRatesShown = c.value().flatRatesShown;
    }
    // A line the source gave before is the service it became here: that service is the line's,
    // so a line of the same content without such a key (given before or after it) does not count
    // it as its own.
    m_matches.clear();
    // Say the case holds one service X that row key 3 became, and the file gives key 3 with a new
    // count plus an unkeyed line equal to X. m_inFile[X] is raised to 1 here, so the unkeyed line
    // counts as the second X against one stored and is not taken for the same service.
    for (auto c = m_fileKeys.cbegin(); c != m_fileKeys.cend(); ++c) {
        const QStringList owner = c.key().split(tab);
        CaseHeld &held = ofCase(owner.value(0), owner.value(1));
        QHash<QString, QStringList> given;
        for (auto k = held.keyed.cbegin(); k != held.keyed.cend(); ++k)
            given.insert(k.key(), k.value().first);
        const QHash<QString, QString> matches = sourceMatches(c.value(), given);
        m_matches.insert(c.key(), matches);
        for (const QString &was : matches) {
            const QStringList here = held.keyed.value(was).second;
            ++m_inFile[serviceContentKey(here)];
            ++held.slotUsed[slotOfValues(contentValues(here))];
        }
    }
}

QHash<QString, QString> HeldServices::sourceMatches(const QHash<QString, QString> &lines,
                                                    const QHash<QString, QStringList> &given)
{
    QStringList keys = lines.keys();
    // Keys are sorted as numbers, so "9" comes before "10". The order of a QHash is not defined,
    // and without sorting the same file could be matched differently from one run to the next.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    QStringList givenKeys = given.keys();
    std::sort(givenKeys.begin(), givenKeys.end(),
              [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    // From the row key of a line to the row key given before. used makes sure that each earlier
    // service is claimed by one line at most; match() fills both, and nothing else may.
    QHash<QString, QString> matches;
    QSet<QString> used;
    const auto match = [&](const QString &line, const QString &was) {
        matches.insert(line, was);
        used.insert(was);
    };
    // The position of a service: its number and list.
    const auto position = [](const QStringList &values) -> QString { return values.value(4) + tab + values.value(5); };
    // The row keys given before by content and by position, in their order.
    QHash<QString, QStringList> byContent;
    QHash<QString, QStringList> byPosition;
    for (const QString &g : qAsConst(givenKeys)) {
        byContent[given.value(g).join(tab)] << g;
        byPosition[position(given.value(g))] << g;
    }
    // What the source gave again: under the same row key, then under another.
    for (const QString &k : qAsConst(keys)) {
        // First pass, the clearest case: same row key and same content. It runs over all lines
        // before the next pass, so that no line with equal content takes away a service that its
        // own key still names.
        if (given.contains(k) && given.value(k).join(tab) == lines.value(k))
            match(k, k);
    }
    for (const QString &k : qAsConst(keys)) {
        if (matches.contains(k))
            continue;
        // Second pass: equal content under another key, the lowest free one first. If 1 and 2 both
        // gave A before and the file now gives A under 1 and 5, then 1 stays with 1 and 5 takes 2.
        for (const QString &g : byContent.value(lines.value(k))) {
            if (!used.contains(g)) {
                match(k, g);
                break;
            }
        }
    }
    // What the source changed since, of the services given before that no line gives again. The
    // source numbers its services anew as it deletes and sorts them, so a row key may name another
    // service than before: a line is first the one service given before with its position on its
    // date (its count, session, body side or reference corrected), and the service under its own
    // row key with its position (its date corrected); where these two are different services, a
    // line that names one of them by both is matched first, and what is left of the other goes to
    // the service on its date. Then the one service with the line's position whose row key the
    // file now gives to another service given before (numbered anew, since it moved among the
    // others); then the service under the line's own row key on the line's date (its position
    // corrected). A line with a row key given before to another service of another position and
    // day is another service: the source gave the key again.
    const auto date = [](const QStringList &values) -> QString { return values.value(2); };
    QSet<QString> displaced;
    for (auto m = matches.cbegin(); m != matches.cend(); ++m) {
        if (m.key() != m.value())
            displaced.insert(m.key());
    }
    // The one service not matched yet with the line's position on the line's date ("" for none
    // or more than one), and how many there are.
    const auto onItsDay = [&](const QString &k, int *count = nullptr) -> QString {
        // An empty result can mean no candidate or several, so the number goes out through count
        // for the pass that needs to know the difference.
        const QStringList line = lines.value(k).split(tab);
        QStringList found;
        for (const QString &g : byPosition.value(position(line))) {
            if (!used.contains(g) && date(given.value(g)) == date(line))
                found << g;
        }
        if (count)
            *count = int(found.size());
        return found.size() == 1 ? found.first() : QString();
    };
    // The service not matched yet under the line's own row key, when it has the line's position.
    const auto underItsKey = [&](const QString &k) -> QString {
        // The position has to agree as well, since a reused number with another position on it
        // says nothing about the service it named before.
        return given.contains(k) && !used.contains(k) && position(given.value(k)) == position(lines.value(k).split(tab))
                   ? k
                   : QString();
    };
    // Repeats because every match removes a candidate and can make another line clear. It ends for
    // certain: each further round has matched at least one more line, and matched lines are
    // skipped.
    for (bool progress = true; progress;) {
        progress = false;
        for (const QString &k : qAsConst(keys)) {
            if (matches.contains(k))
                continue;
            const QString day = onItsDay(k);
            const QString own = underItsKey(k);
            // Two services point to the line, or the one on its date is what another line's own
            // row key names with its position: decided once the clear lines are matched.
            if (!day.isEmpty() && !own.isEmpty() && day != own)
                continue;
            if (own.isEmpty() && !day.isEmpty() && day != k && lines.contains(day) && !matches.contains(day)
                && underItsKey(day) == day)
                continue;
            const QString was = own.isEmpty() ? day : own;
            if (!was.isEmpty()) {
                match(k, was);
                progress = true;
            }
        }
        // The clear rules go first again after every success; the weaker choice below is made only
        // when a full round has found nothing.
        if (progress)
            continue;
        // Left with lines that two services point to: the service on the line's date.
        for (const QString &k : qAsConst(keys)) {
            // One match, then out of this loop: the service just taken may have settled other
            // lines, which the clear rules should decide before another choice by date is made.
            const QString day = matches.contains(k) ? QString() : onItsDay(k);
            if (!day.isEmpty()) {
                match(k, day);
                progress = true;
                break;
            }
        }
    }
    for (const QString &k : qAsConst(keys)) {
        if (matches.contains(k))
            continue;
        // If unmatched services of this position remain on the line's own day, the line belongs
        // with them but it cannot be told to which. It is then not tied to a service of another
        // day either.
        int sameDay = 0;
        onItsDay(k, &sameDay);
        if (sameDay > 0)
            continue;
        const QStringList line = lines.value(k).split(tab);
        QStringList moved;
        // Only services whose old number the file has given away are considered, and only a single
        // one is accepted. With two candidates the line stays unmatched and identify judges it by
        // its content.
        for (const QString &g : byPosition.value(position(line))) {
            if (!used.contains(g) && displaced.contains(g))
                moved << g;
        }
        if (moved.size() == 1)
            match(k, moved.first());
    }
    // Last pass: same row key and same date but any position, so a line whose position number was
    // corrected still finds its service. It comes last because a position that agrees is the
    // stronger sign.
    for (const QString &k : qAsConst(keys)) {
        if (!matches.contains(k) && given.contains(k) && !used.contains(k)
            && date(given.value(k)) == date(lines.value(k).split(tab)))
            match(k, k);
    }
    return matches;
}

// Expects the ten fields of a file line and changes the counts as it answers, so it is called once
// per line and in file order. change is filled only for Changed; where is filled for Held, SameDay
// and FlatRateOfDay. Both may be null.
HeldServices::Kind HeldServices::identify(const QStringList &fields, SourceChange *change, QString *where)
{
    CaseHeld &held = ofCase(fields.value(1), fields.value(2));
    const QString caseKey = numberText(fields.value(1)) + tab + numberText(fields.value(2));
    const QString key = serviceContentKey(fields.mid(1, 9));
    bool ok = false;
    const qlonglong rowKey = fields.value(0).toLongLong(&ok);
    const QString rowKeyText = ok && rowKey > 0 ? QString::number(rowKey) : QString();
    // Without a usable row key rowKeyText is empty, no match is found, and the line goes on to the
    // comparison by content below.
    const QString was = m_matches.value(caseKey).value(rowKeyText);
    const auto known = was.isEmpty() ? held.keyed.cend() : held.keyed.constFind(was);
    if (!rowKeyText.isEmpty() && known != held.keyed.cend()) {
        // The service the source gave before (counted by readFile()).
        const QStringList &given = known.value().first;
        const QStringList &here = known.value().second;
        const QString hereKey = serviceContentKey(here);
        // Say the source gave count 2 and it was corrected here to 3. A line with 2 brings nothing
        // new and one with 3 agrees with what is here, so both are held. A line with 4 is a change
        // made at the source.
        if (key == serviceContentKey(given) || key == hereKey) {
            if (where)
                *where = whereHeld(fields);
            return Kind::Held;
        }
        if (change) {
            change->fields = fields;
            change->given = given;
            change->here = here;
            change->invoice.clear();
            // Looks for the service as it is here now, not as it was given. An open one is
            // preferred to a billed one of equal content because only that one can still be
            // changed. If neither exists, it was deleted or altered since, and the change is only
            // reported.
            if (held.open.value(hereKey) > 0) {
                change->state = SourceChange::State::Open;
            } else if (!held.billed.value(hereKey).isEmpty()) {
                change->state = SourceChange::State::Billed;
                change->invoice = held.billed.value(hereKey).first();
            } else {
                change->state = SourceChange::State::Gone;
            }
        }
        return Kind::Changed;
    }
    // A window shows the case's open rows or an invoice's, both stored, with what was typed
    // since; a file read before gave what was taken then, though it may have been corrected or
    // deleted here since: a service counts as often as the database, the window or the files
    // read before hold it, whichever is most.
    const QString slot = slotOf(fields);
    const int stored = held.open.value(key) + int(held.billed.value(key).size());
    // The largest number and not the sum, since the three sources overlap: with two stored, the
    // same two shown and one taken from a file, there are 2. The first two equal lines are held
    // and the third goes on to the tests below.
    const int there = std::max({stored, held.shown.value(key), held.taken.value(key)});
    // The count goes up whatever the outcome, so that the next equal line is compared as the
    // following one. The key contains patient and case, so lines of other cases do not interfere.
    if (++m_inFile[key] <= there) {
        // A held line also uses up one service of its slot. Otherwise a later line with another
        // count would be asked about because of a service this line already stands for.
        ++held.slotUsed[slot];
        if (where)
            *where = whereHeld(fields);
        return Kind::Held;
    }
    // A day bills one day-clinic flat rate at most: one held that day, or given by a line before.
    const QStringList values = contentValues(fields.mid(1, 9));
    const bool flatRate = ServiceGroups::isDayClinicFlatRate(values.value(4));
    if (flatRate) {
        // The stored rates come first and the displayed ones only when there are none, so a rate
        // that is both stored and shown is named once. New rates accepted from the same input are
        // added to flatRates further down and are found here by the next line.
        QStringList rates = held.flatRates.value(values.value(2));
        if (rates.isEmpty())
            rates = held.flatRatesShown.value(values.value(2));
        if (!rates.isEmpty()) {
            if (where)
                *where = QStringLiteral("der Tag hat bereits eine Tagespauschale der Tagesklinik (")
                         + rates.join(QStringLiteral("; "))
                         + QStringLiteral("), ein Tag verrechnet höchstens eine");
            return Kind::FlatRateOfDay;
        }
    }
    // The position on that day held under another count (or held as often as lines stood for it
    // so far): each service held there stands for one line.
    const QStringList storedThere = held.slotStored.value(slot);
    const QStringList shownThere = held.slotShown.value(slot);
    int &used = held.slotUsed[slot];
    // With one service held in the slot under count 2 and two lines with counts 3 and 4, the first
    // finds used 0 below 1 and is asked about, the second finds 1 and goes through as new. The
    // larger of stored and shown is used for the same reason as above.
    if (used < std::max(storedThere.size(), shownThere.size())) {
        ++used;
        if (where)
            *where = QStringLiteral("am selben Tag bereits erfasst: ")
                     + (storedThere.isEmpty() ? shownThere : storedThere).join(QStringLiteral(", "));
        return Kind::SameDay;
    }
    ++used;
    if (flatRate)
        held.flatRates[values.value(2)] << values.value(4) + QStringLiteral(", ebenfalls neu");
    return Kind::New;
}

// SameDay, FlatRateOfDay and Changed count as taken as well; only New gives false. Like identify
// this raises the counts, so it must not be called for a line that identify has already seen.
bool HeldServices::take(const QStringList &fields)
{
    return identify(fields) != Kind::New;
}

// The content is compared in the case the row goes to, while origin names the invoice and case it
// was copied from. After the two invoice tests the row is judged by identify like an unkeyed file
// line.
HeldServices::Kind HeldServices::identifyRow(const QString &patientNr, const QString &caseNr, const QStringList &row,
                                             const BilledOrigin &origin, QString *where, QStringList *invoices)
{
    // The clipboard carries no row key of a source.
    QStringList fields = splitFields(gridServiceLine(row, patientNr, caseNr));
    fields[0].clear();
    if (!origin.isEmpty()) {
        // A row of an invoice that counts and bills it is billed, whichever case it goes to: the
        // n-th row of a content is billed when the invoice bills n such rows in its own case.
        QStringList source = splitFields(gridServiceLine(row, origin.patientNr, origin.caseNr));
        source[0].clear();
        const QString sourceKey = serviceContentKey(source.mid(1, 9));
        const QString invoice = origin.invoice.trimmed();
        // ofCase lists only invoices that count, so a row from a cancelled invoice gets 0 here and
        // goes on to the second test.
        const int billedThere
            = int(ofCase(origin.patientNr, origin.caseNr).billed.value(sourceKey).count(invoice));
        // If the invoice bills two such rows and three are pasted, the first two find 0 and 1
        // below 2 and are billed. The third finds 2 and goes on, since it is one more than the
        // invoice holds.
        if (billedThere > 0 && m_fromInvoice[invoice + tab + sourceKey]++ < billedThere) {
            // Both counts of the receiving case go up although the row is not added, as identify
            // would have done for a held row.
            ++m_inFile[serviceContentKey(fields.mid(1, 9))];
            ++ofCase(patientNr, caseNr).slotUsed[slotOf(fields)];
            if (where) {
                *where = QStringLiteral("verrechnet mit Rechnung ") + invoice;
                if (numberText(origin.patientNr) != numberText(patientNr)
                    || numberText(origin.caseNr) != numberText(caseNr))
                    *where += QStringLiteral(" (Fall %1/%2)").arg(numberText(origin.patientNr),
                                                                  numberText(origin.caseNr));
            }
            if (invoices)
                *invoices = QStringList{invoice};
            return Kind::Held;
        }
    }
    // A row of an invoice that does not bill it (cancelled) is the service it billed: held when
    // that service was given from the invoice as often as it billed it, wherever it went since
    // (another case, another window's change of an invoice); else it is that service given again,
    // and a service here merely equal to it is another one of the same day, asked about.
    const RowOrigin from = rootOf(originOf(row, origin));
    // billedOn counts the rows of the invoice whether it is cancelled or not. 0 means that the row
    // names no invoice or that the invoice has no such service, and then only the content decides.
    const int billedThere = from.isEmpty() ? 0 : billedOn(from);
    if (billedThere > 0) {
        const QStringList given = givenFrom(from);
        const int nth = ++m_fromInvoice[from.invoice + tab + from.archived];
        // If the cancelled invoice billed two and one of them was given before, the first pasted
        // row makes 1 + 1 = 2 and may still go in. The second makes 1 + 2 = 3, more than was
        // billed, and is refused as already taken over.
        if (int(given.size()) + nth > billedThere) {
            ++m_inFile[serviceContentKey(fields.mid(1, 9))];
            ++ofCase(patientNr, caseNr).slotUsed[slotOf(fields)];
            if (where) {
                QStringList places = given;
                places.removeDuplicates();
                *where = QStringLiteral("aus der Rechnung ") + from.invoice
                         + QStringLiteral(" bereits übernommen: ") + places.join(QStringLiteral(", "));
            }
            if (invoices)
                *invoices = QStringList();
            return Kind::Held;
        }
    }
    Kind kind = identify(fields, nullptr, where);
    // The row is still owed from its invoice, so an equal service in the case is not proof that it
    // is there already. Held is softened to SameDay, which leaves the decision to the user.
    if (billedThere > 0 && kind == Kind::Held) {
        kind = Kind::SameDay;
        if (where)
            *where = QStringLiteral("am selben Tag bereits erfasst: ") + *where;
    }
    // Only the invoice a row was copied from is named as not cancelled (with the advice to cancel
    // it before billing its services again): a row of a cancelled invoice that merely equals a
    // service another invoice bills is no service of that invoice, and cancelling it would bill
    // both on one invoice. A row that names no invoice (copied from open rows, or a clipboard an
    // older version wrote) names none either.
    if (invoices)
        *invoices = QStringList();
    return kind;
}

// The archived key is built with the invoice's own patient and case, not with those of the
// receiving case, because billedOn compares it with the rows stored under that invoice.
RowOrigin HeldServices::originOf(const QStringList &row, const BilledOrigin &origin)
{
    if (origin.isEmpty())
        return {};
    const QStringList source = splitFields(gridServiceLine(row, origin.patientNr, origin.caseNr));
    return {origin.invoice.trimmed(), serviceContentKey(source.mid(1, 9))};
}

// Rows taken over but not saved yet have no record in the database. Counting them by root lets
// givenFrom include them, so that pasting twice before saving does not exceed what the invoice
// billed.
void HeldServices::addShownOrigins(const QList<RowOrigin> &origins)
{
    for (const RowOrigin &shown : origins) {
        const RowOrigin o = rootOf(shown);
        if (!o.isEmpty())
            ++m_shownOrigins[o.invoice + tab + o.archived];
    }
}

// Follows a service back to the first invoice that billed it. Say it was billed on 10, given again
// and billed on 12, and 12 was cancelled too: a row copied from 12 leads back to 10, and what was
// given is counted there once for the whole chain.
RowOrigin HeldServices::rootOf(const RowOrigin &origin)
{
    RowOrigin at = origin;
    // A row corrected since it was given (its count or price) is the invoice's service of its
    // position on its day.
    if (!at.isEmpty() && billedOn(at) == 0) {
        const QString slot = slotOfKey(at.archived);
        const QHash<QString, int> billed = m_billedOn.value(at.invoice);
        for (auto it = billed.cbegin(); it != billed.cend(); ++it) {
            if (slotOfKey(it.key()) == slot) {
                at.archived = it.key();
                break;
            }
        }
    }
    // Protects against records that point at each other, which would otherwise never end. The same
    // set also collects the steps taken, whose result is stored in m_roots at the end.
    QSet<QString> seen;
    while (!at.isEmpty()) {
        const QString key = at.invoice + tab + at.archived;
        if (seen.contains(key))
            break;
        seen.insert(key);
        const auto known = m_roots.constFind(key);
        if (known != m_roots.constEnd()) {
            at = known.value();
            break;
        }
        // The records of rows pasted from another invoice into the invoice's case at the
        // service's position on its day: the invoice billed that service given again. The
        // earliest record decides. A record names the first invoice of its chain (recordPasted
        // writes what rootOf gives).
        const QStringList fields = fieldsOfKey(at.archived);
        const QString caseKey = fields.value(0) + tab + fields.value(1);
        // The records of a case are read once and grouped by slot. Ordering by rowid keeps the
        // order of insertion within each group, on which the choice of the earliest record below
        // depends.
        auto records = m_caseRecords.find(caseKey);
        if (records == m_caseRecords.end()) {
            QHash<QString, QList<RowOrigin>> bySlot;
            m_db.exec(pastedOriginsTableSql());
            m_db.forEachRow(QStringLiteral("SELECT r_nr,quelle,leistung FROM le_herkunft_vesk WHERE k_nr = ? AND "
                                           "k_f_nr = ? ORDER BY rowid;"),
                            {fields.value(0), fields.value(1)}, [&bySlot](const PSQLiteDatabase::Row &r) {
                                bySlot[slotOfKey(r.value(2))].append({r.value(0).trimmed(), r.value(1)});
                            });
            if (m_error.isEmpty())
                m_error = m_db.lastError();
            records = m_caseRecords.insert(caseKey, bySlot);
        }
        RowOrigin earlier;
        // A record naming the same invoice would not lead any further back and is passed over. The
        // first one from another invoice is the step back, and when there is none the present
        // invoice is the root.
        for (const RowOrigin &r : records.value().value(slotOfKey(at.archived))) {
            if (r.invoice != at.invoice) {
                earlier = r;
                if (!earlier.isEmpty())
                    break;
            }
        }
        if (earlier.isEmpty())
            break;
        at = earlier;
    }
    // All steps passed get the same root, so a later question that enters the chain anywhere is
    // answered at once.
    for (const QString &key : qAsConst(seen))
        m_roots.insert(key, at);
    return at;
}

// Has to be called before givenFrom first reads the invoice concerned, because that result is
// cached with the numbers of that moment.
void HeldServices::leaveOut(const QString &patientNr, const QString &caseNr, const QString &content)
{
    ++m_leftOut[numberText(patientNr) + tab + numberText(caseNr)][slotOfKey(content)];
}

// Reads the archived rows of an invoice once and counts them by content, without asking whether
// the invoice still counts. That is on purpose of use here: a cancelled invoice still says how
// many of its services may be given again. An unknown invoice or content gives 0.
int HeldServices::billedOn(const RowOrigin &origin)
{
    auto it = m_billedOn.find(origin.invoice);
    if (it == m_billedOn.end()) {
        QHash<QString, int> counts;
        m_db.forEachRow(QStringLiteral("SELECT k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,bezif FROM "
                                       "r_rechpos_1_vesk WHERE r_nr = ?;"),
                        {origin.invoice}, [&counts](const PSQLiteDatabase::Row &r) {
                            QStringList values;
                            for (int c = 0; c < 9; ++c)
                                values << r.value(c).trimmed();
                            values[2] = dateToStored(values.at(2));
                            ++counts[serviceContentKey(values)];
                        });
        if (m_error.isEmpty())
            m_error = m_db.lastError();
        it = m_billedOn.insert(origin.invoice, counts);
    }
    return it.value().value(origin.archived);
}

QStringList HeldServices::givenFrom(const RowOrigin &origin)
{
    auto it = m_given.find(origin.invoice);
    if (it == m_given.end()) {
        // Each record stands for a service of its case at the position on the day it became
        // (corrected since in its count or price, it is still that service), open or billed on
        // an invoice that counts, and each such service for one record at most (the earlier
        // first), a service written now for none: a record whose service was deleted or moved
        // since, or went with a cancelled invoice, gives nothing any more.
        struct Record
        {
            QString archived, patientNr, caseNr, content;
        };
        QList<Record> records;
        m_db.exec(pastedOriginsTableSql());
        m_db.forEachRow(QStringLiteral("SELECT quelle,k_nr,k_f_nr,leistung FROM le_herkunft_vesk WHERE r_nr = ? "
                                       "ORDER BY rowid;"),
                        {origin.invoice}, [&records](const PSQLiteDatabase::Row &r) {
                            records.append({r.value(0), r.value(1).trimmed(), r.value(2).trimmed(), r.value(3)});
                        });
        if (m_error.isEmpty())
            m_error = m_db.lastError();
        QHash<QString, QStringList> given;
        QHash<QString, int> used;
        // For each record in order, n is how many earlier ones claimed the same slot. With one
        // open and one billed service there and three records, n = 0 stands for the open one, n =
        // 1 for the billed one, and n = 2 reaches the number there and gives nothing.
        for (const Record &r : qAsConst(records)) {
            const QString caseKey = numberText(r.patientNr) + tab + numberText(r.caseNr);
            const CaseHeld held = ofCase(r.patientNr, r.caseNr);
            const QString slot = slotOfKey(r.content);
            const QStringList invoices = held.billedSlots.value(slot);
            const int open = held.openSlots.value(slot);
            // Rows written just now are in the database already and would otherwise be taken for
            // the services of older records; m_leftOut subtracts them again.
            const int there = open + int(invoices.size()) - m_leftOut.value(caseKey).value(slot);
            const int n = used[caseKey + tab + slot]++;
            if (n >= there)
                continue;
            const QString inCase = QStringLiteral(" (Fall %1/%2)").arg(numberText(r.patientNr), numberText(r.caseNr));
            // The open services of a slot are given out first and the billed ones after them, so n
            // - open is the index into the invoice numbers.
            given[r.archived] << (n < open ? QStringLiteral("gespeichert")
                                           : QStringLiteral("verrechnet mit Rechnung ")
                                                 + invoices.value(std::min(n - open, int(invoices.size()) - 1)))
                                         + inCase;
        }
        it = m_given.insert(origin.invoice, given);
    }
    QStringList places = it.value().value(origin.archived);
    // Added to a copy on every call and not to the cache, since the displayed rows are counted
    // apart from the database. There is one entry per row, because callers use the length of the
    // list as the number given.
    for (int n = m_shownOrigins.value(origin.invoice + tab + origin.archived); n > 0; --n)
        places << QStringLiteral("in der Liste");
    return places;
}

// Called after the rows themselves are stored and before their transaction is committed. False
// with a filled refusal means that services were taken over elsewhere meanwhile; false without one
// is a database error. In both cases nothing may be committed, as the refusal tells the user that
// nothing was saved.
bool HeldServices::recordPasted(const QString &patientNr, const QString &caseNr, const QList<PastedRow> &rows,
                                QString *refusal)
{
    if (refusal)
        refusal->clear();
    if (rows.isEmpty())
        return true;
    m_db.exec(pastedOriginsTableSql());
    if (!m_db.lastError().isEmpty())
        return false;
    // What the rows became here is written already: it stands for none of the records before.
    QList<QString> contents;
    for (const PastedRow &p : rows) {
        QStringList fields = splitFields(gridServiceLine(p.row, patientNr, caseNr));
        contents << serviceContentKey(fields.mid(1, 9));
        leaveOut(patientNr, caseNr, contents.last());
    }
    QHash<QString, int> nth;
    QStringList refused;
    // All roots are worked out before the first record is inserted, because rootOf reads the same
    // table and would otherwise meet the records of this very call.
    QList<RowOrigin> roots;
    for (const PastedRow &p : rows)
        roots << rootOf(p.origin);
    for (int n = 0; n < rows.size(); ++n) {
        const RowOrigin &o = roots.at(n);
        const int billed = o.isEmpty() ? 0 : billedOn(o);
        if (billed == 0)
            continue;
        const QStringList given = givenFrom(o);
        // nth counts the rows of this call with the same origin. If two were billed and one was
        // given before, the first row reaches 2 and is accepted, the second reaches 3 and is
        // refused.
        if (int(given.size()) + ++nth[o.invoice + tab + o.archived] > billed) {
            QStringList places = given;
            places.removeDuplicates();
            QStringList fields = splitFields(gridServiceLine(rows.at(n).row, patientNr, caseNr));
            refused << describe(fields) + QStringLiteral(": aus der Rechnung ") + o.invoice
                           + QStringLiteral(" bereits übernommen: ") + places.join(QStringLiteral(", "));
        }
    }
    // The reads above do not stop on a failure, so it is tested once here, before anything is
    // concluded from the counts or written.
    if (!error().isEmpty())
        return false;
    if (!refused.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("Diese Leistungen einer stornierten Rechnung wurden inzwischen an anderer "
                                      "Stelle bereits übernommen und werden nicht nochmals gespeichert:\n")
                       + TextImport::noteList(refused)
                       + QStringLiteral("\n\nBitte löschen Sie sie in der Liste; es wurde nichts gespeichert.");
        return false;
    }
    const QString at = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // Only rows whose origin is known on its invoice are recorded. The record names the root, not
    // the invoice last copied from, which keeps the way back in rootOf one step long.
    for (int n = 0; n < rows.size(); ++n) {
        const RowOrigin &o = roots.at(n);
        if (o.isEmpty() || billedOn(o) == 0)
            continue;
        m_db.exec(QStringLiteral("INSERT INTO le_herkunft_vesk (r_nr,quelle,k_nr,k_f_nr,leistung,am) VALUES "
                               "(?,?,?,?,?,?);"),
                {o.invoice, o.archived, numberText(patientNr), numberText(caseNr), contents.at(n), at});
        if (!m_db.lastError().isEmpty())
            return false;
    }
    // The cached records lack the ones just written, so the next rootOf has to read the table
    // again.
    m_caseRecords.clear();
    return true;
}

// Uses a new HeldServices, so that the counts come from the database as it is at this moment and
// not from what was known when the rows were pasted.
bool recordPastedRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                      const QList<PastedRow> &rows, QString *refusal)
{
    HeldServices held(db);
    return held.recordPasted(patientNr, caseNr, rows, refusal);
}

// Gives one origin per row in the same order, empty where none is known. It lets a row copied out
// of the case again still tell which invoice it came from first.
QList<BilledOrigin> givenOriginsOfRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                       const QList<QStringList> &rows, const QHash<int, RowOrigin> &pending)
{
    struct Record
    {
        QString invoice, archived, slot;
        bool used = false;
    };
    QList<Record> records;
    db.exec(pastedOriginsTableSql());
    db.forEachRow(QStringLiteral("SELECT r_nr,quelle,leistung FROM le_herkunft_vesk WHERE k_nr = ? AND k_f_nr = ? "
                                 "ORDER BY rowid;"),
                  {numberText(patientNr), numberText(caseNr)}, [&records](const PSQLiteDatabase::Row &r) {
                      records.append({r.value(0).trimmed(), r.value(1), slotOfKey(r.value(2))});
                  });
    // The archived key carries patient and case of the invoice's own case in its first two parts,
    // so they need not be stored separately.
    const auto billedOrigin = [](const RowOrigin &o) {
        const QStringList fields = fieldsOfKey(o.archived);
        return BilledOrigin{o.invoice, fields.value(0), fields.value(1)};
    };
    QList<BilledOrigin> origins;
    for (int n = 0; n < rows.size(); ++n) {
        // pending is keyed by the row's index in rows. Its entries are rows not saved yet, for
        // which no record exists, so they go before the search below.
        const auto shown = pending.constFind(n);
        if (shown != pending.constEnd()) {
            origins << billedOrigin(shown.value());
            continue;
        }
        const QStringList fields = splitFields(gridServiceLine(rows.at(n), patientNr, caseNr));
        const QString slot = slotOfValues(contentValues(fields.mid(1, 9)));
        BilledOrigin origin;
        for (Record &r : records) {
            // Each record serves one row only. Two rows in the same slot therefore take two
            // records, the older one first, and a third row without a record gets an empty origin.
            if (!r.used && r.slot == slot) {
                r.used = true;
                origin = billedOrigin({r.invoice, r.archived});
                break;
            }
        }
        origins << origin;
    }
    return origins;
}

// Expects the number of an invoice and names those of its services that are held or shown
// somewhere again. An empty list together with an empty error() means that none was given again.
QStringList HeldServices::givenAgain(const QString &invoice)
{
    const QString number = invoice.trimmed();
    // The result is not used: the call only fills m_billedOn for this invoice, whose keys are read
    // next.
    billedOn({number, QString()});
    QStringList contents = m_billedOn.value(number).keys();
    contents.sort();
    QStringList named;
    for (const QString &content : qAsConst(contents)) {
        QStringList places = givenFrom(rootOf({number, content}));
        if (places.isEmpty())
            continue;
        places.removeDuplicates();
        QStringList fields = fieldsOfKey(content);
        // The content starts with the patient, while describe expects the running number before
        // it.
        fields.prepend(QString());
        named << describe(fields) + QStringLiteral(": erneut übernommen, ") + places.join(QStringLiteral(", "));
    }
    return named;
}

// Refuses when the records cannot be read, since an empty list of names after a failed read would
// prove nothing. The error is therefore tested before the list.
bool cancellationMayBeTakenBack(PSQLiteDatabase &db, const QString &invoice, QString *refusal)
{
    if (refusal)
        refusal->clear();
    const QString number = invoice.trimmed();
    HeldServices held(db);
    const QStringList named = held.givenAgain(number);
    const QString error = held.error();
    if (!error.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("Die Stornierung der Rechnung %1 kann nicht aufgehoben werden: die "
                                      "übernommenen Leistungen konnten nicht gelesen werden: %2")
                           .arg(number, error);
        return false;
    }
    if (named.isEmpty())
        return true;
    if (refusal)
        *refusal = QStringLiteral("Die Stornierung der Rechnung %1 kann nicht aufgehoben werden: ihre Leistungen "
                                  "wurden erneut übernommen und zählen dort, sie würden doppelt verrechnet:\n")
                       .arg(number)
                   + TextImport::noteList(named)
                   + QStringLiteral("\n\nStornieren Sie zuerst die Rechnung, die sie erneut verrechnet, oder "
                                    "löschen Sie die offenen Leistungen. Es wurde nichts gespeichert.");
    return false;
}

bool HeldServices::takeRow(const QString &patientNr, const QString &caseNr, const QStringList &row)
{
    return identifyRow(patientNr, caseNr, row) != Kind::New;
}

// An empty result means that the line needs no question. where is used only for SameDay, as for
// the other kinds it explains why a line is held back and not what is to be checked.
QString HeldServices::askedWhy(const QStringList &fields, Kind kind, const QString &where)
{
    QStringList why;
    if (kind == Kind::SameDay)
        why << where;
    const QString odd = unusual(fields);
    if (!odd.isEmpty())
        why << odd;
    return why.join(QStringLiteral("; "));
}

QString HeldServices::unusual(const QStringList &fields)
{
    const QDate birth = ofCase(fields.value(1), fields.value(2)).birth;
    QStringList why;
    const QString date = EntryChecks::unusualDateText(storedDay(fields.value(3).trimmed()), birth);
    if (!date.isEmpty())
        why << date;
    bool ok = false;
    const QString count = storedCount(fields.value(4).trimmed());
    if (EntryChecks::isUnusualCount(count.toDouble(&ok)) && ok)
        why << EntryChecks::unusualCountText(count, fields.value(5));
    return why.join(QLatin1Char(' '));
}

// Goes from the strongest reason to the weakest: billed, stored, shown. What is left was found
// only through the files read before, for example a service that has since been corrected or
// deleted here. It changes no counts.
QString HeldServices::whereHeld(const QStringList &fields)
{
    const CaseHeld &held = ofCase(fields.value(1), fields.value(2));
    const QString key = serviceContentKey(fields.mid(1, 9));
    QStringList invoices = held.billed.value(key);
    invoices.removeDuplicates();
    if (!invoices.isEmpty())
        return QStringLiteral("verrechnet mit Rechnung ") + invoices.join(QStringLiteral(", "));
    if (held.open.value(key) > 0)
        return QStringLiteral("gespeichert");
    if (held.shown.value(key) > 0)
        return QStringLiteral("in der Liste");
    return QStringLiteral("schon einmal aus einer Datei übernommen");
}

QString HeldServices::error() const
{
    return m_error;
}

// Takes a file line with the running number at index 0, which it does not show. A date that is not
// in the form yyyyMMdd leaves its place empty.
QString HeldServices::describe(const QStringList &fields)
{
    return QStringLiteral("Patient %1/%2, %3, %4 %5, Anzahl %6")
        .arg(numberText(fields.value(1)), numberText(fields.value(2)),
             QDate::fromString(fields.value(3), QStringLiteral("yyyyMMdd")).toString(QStringLiteral("dd.MM.yyyy")),
             fields.value(6), fields.value(5), storedCount(fields.value(4)));
}

// A trial run of what storeFileLines will decide, with the same calls in the same order but
// without storing any service. If the two drift apart, the user is asked about other lines than
// the ones left out later.
FileQuestions fileQuestions(PSQLiteDatabase &db, const QStringList &lines, const QList<QStringList> &shownRows,
                            const QString &patientNr, const QString &caseNr)
{
    FileQuestions questions;
    HeldServices held(db);
    if (!shownRows.isEmpty())
        held.addShown(patientNr, caseNr, shownRows);
    held.readFile(lines);
    for (int n = 4; n < lines.size(); ++n) {
        const QStringList fields = splitFields(lines.at(n));
        SourceChange change;
        QString where;
        const HeldServices::Kind kind = held.identify(fields, &change, &where);
        if (kind == HeldServices::Kind::Changed) {
            questions.changes << change;
        } else if (kind == HeldServices::Kind::New || kind == HeldServices::Kind::SameDay) {
            // Lines that are held or break the flat-rate rule are not asked about, since no answer
            // could add them. A new line gets here too, because its date or count may still be
            // unusual.
            const QString why = held.askedWhy(fields, kind, where);
            if (!why.isEmpty())
                questions.asked << HeldServices::describe(fields) + QStringLiteral(": ") + why;
        }
    }
    return questions;
}

// The answer "Nein" corresponds to takeAsked = false in storeFileLines, which lists these lines as
// left out and stores the rest.
QString askedLinesQuestion(const QStringList &asked)
{
    return QStringLiteral("Diese Leistungen der Datei bitte prüfen (am selben Tag bereits erfasst oder "
                          "ungewöhnlich):\n")
           + TextImport::noteList(asked)
           + QStringLiteral("\n\nSollen sie trotzdem hinzugefügt werden? Mit \"Nein\" werden sie weggelassen, die "
                            "übrigen werden hinzugefügt.");
}

QString leftOutText(const QStringList &leftOut)
{
    if (leftOut.isEmpty())
        return QString();
    return QStringLiteral("\n\nACHTUNG: nicht hinzugefügt (bitte prüfen und allenfalls von Hand erfassen):\n")
           + TextImport::noteList(leftOut);
}

// Only changes of open services can be taken, so they form the question itself. Billed and
// vanished ones follow as a notice, so that "Ja" is not understood to cover them.
QString sourceChangesQuestion(const QList<SourceChange> &changes)
{
    QStringList open;
    QStringList left;
    for (const SourceChange &c : changes) {
        if (c.state == SourceChange::State::Open)
            open << c.text();
        else
            left << c.leftText();
    }
    QString text = QStringLiteral("Diese Leistungen hat dieselbe Quelle (gleiche Zeilennummer der Datei) schon "
                                  "einmal geliefert und seither geändert:\n")
                   + TextImport::noteList(open)
                   + QStringLiteral("\n\nSollen die Änderungen in die gespeicherten offenen Leistungen übernommen "
                                    "werden? Mit \"Nein\" bleiben sie, wie sie sind; keine wird ein zweites Mal "
                                    "hinzugefügt.");
    if (!left.isEmpty())
        text += QStringLiteral("\n\nHier nicht geändert werden (bitte prüfen):\n") + TextImport::noteList(left);
    return text;
}

QString sourceChangesText(const QStringList &taken, const QStringList &left)
{
    QString text;
    if (!taken.isEmpty())
        text += QStringLiteral("\n\nAn der Quelle geändert und in die gespeicherte Leistung übernommen:\n")
                + TextImport::noteList(taken);
    if (!left.isEmpty())
        text += QStringLiteral("\n\nACHTUNG: an der Quelle geändert, hier aber nicht geändert und nicht nochmals "
                               "hinzugefügt (bitte prüfen und allenfalls von Hand ändern):\n")
                + TextImport::noteList(left);
    return text;
}

// held and asked have one entry per row and can be read by row index; named, askedNamed and
// invoices hold only the rows concerned. Shown rows and their origins have to be entered before
// the first row is judged.
PasteCheck heldPastedRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                          const QList<QStringList> &shownRows, const QList<QStringList> &rows,
                          const QList<BilledOrigin> &origins, const QList<RowOrigin> &shownOrigins)
{
    PasteCheck check;
    HeldServices held(db);
    held.addShown(patientNr, caseNr, shownRows);
    held.addShownOrigins(shownOrigins);
    for (int n = 0; n < rows.size(); ++n) {
        const QStringList &row = rows.at(n);
        QString where;
        QStringList invoices;
        const HeldServices::Kind kind = held.identifyRow(patientNr, caseNr, row, origins.value(n), &where, &invoices);
        const QStringList fields = splitFields(gridServiceLine(row, patientNr, caseNr));
        // A row that breaks the flat-rate rule counts as there, so it is refused without a
        // question. Only New and SameDay go on to askedWhy.
        const bool there = kind != HeldServices::Kind::New && kind != HeldServices::Kind::SameDay;
        const QString why = there ? QString() : held.askedWhy(fields, kind, where);
        check.held << there;
        check.asked << !why.isEmpty();
        if (there) {
            check.named << HeldServices::describe(fields) + QStringLiteral(": ") + where;
            check.invoices << invoices;
        } else if (!why.isEmpty()) {
            check.askedNamed << HeldServices::describe(fields) + QStringLiteral(": ") + why;
        }
    }
    check.invoices.removeDuplicates();
    check.error = held.error();
    return check;
}

// remaining is the number of rows that are neither held nor to be asked about. The end of the text
// depends on remaining and asked: if both are 0 it only states the result, otherwise it puts a
// question, and the caller has to offer the answers that fit.
QString pasteHeldText(const PasteCheck &check, int remaining)
{
    const int n = int(check.named.size());
    const int asked = int(check.askedNamed.size());
    QString text;
    if (n > 0) {
        text = (n == 1 ? QStringLiteral("ACHTUNG: 1 der eingefügten Leistungen ist bereits da")
                       : QStringLiteral("ACHTUNG: %1 der eingefügten Leistungen sind bereits da").arg(n))
               + QStringLiteral(" und wird nicht nochmals hinzugefügt (bitte prüfen und allenfalls von Hand "
                                "erfassen):\n")
               + TextImport::noteList(check.named);
        if (n != 1)
            text.replace(QStringLiteral(" und wird nicht"), QStringLiteral(" und werden nicht"));
    }
    if (!check.invoices.isEmpty())
        text += (check.invoices.size() == 1
                     ? QStringLiteral("\n\nDie Rechnung %1 ist nicht storniert: ihre Leistungen sind verrechnet.")
                           .arg(check.invoices.first())
                     : QStringLiteral("\n\nDie Rechnungen %1 sind nicht storniert: ihre Leistungen sind verrechnet.")
                           .arg(check.invoices.join(QStringLiteral(", "))))
                + QStringLiteral(" Um sie nochmals zu verrechnen, stornieren Sie zuerst die Rechnung.");
    if (asked > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n"))
                + QStringLiteral("Diese Leistungen bitte prüfen (am selben Tag bereits erfasst oder ungewöhnlich), "
                                 "sie werden nur auf Wunsch eingefügt:\n")
                + TextImport::noteList(check.askedNamed);
    if (remaining == 0 && asked == 0)
        return text + QStringLiteral("\n\nEs wurde keine Leistung eingefügt.");
    if (asked == 0)
        return text
               + (remaining == 1 ? QStringLiteral("\n\nSoll die übrige Leistung eingefügt werden?")
                                 : QStringLiteral("\n\nSollen die übrigen %1 Leistungen eingefügt werden?").arg(remaining));
    if (remaining == 0)
        return text
               + (asked == 1 ? QStringLiteral("\n\nSoll die genannte Leistung trotzdem eingefügt werden?")
                             : QStringLiteral("\n\nSollen die %1 genannten Leistungen trotzdem eingefügt werden?")
                                   .arg(asked));
    // Both groups exist here, so the text explains two buttons by name. With remaining = 3 and
    // asked = 2 it speaks of "3 Leistungen" and "2 genannten".
    return text
           + QStringLiteral("\n\n\"Ja, die übrigen einfügen\" fügt die übrigen %1 ein, \"Auch die genannten "
                            "einfügen\" dazu die %2 genannten.")
                 .arg(remaining == 1 ? QStringLiteral("Leistung") : QStringLiteral("%1 Leistungen").arg(remaining))
                 .arg(asked);
}

// Returns an error text, empty when the database did its work. found tells whether the change was
// taken; if it is false, refusal may hold the reason. used and found must not be null, refusal may
// be.
QString takeSourceChange(PSQLiteDatabase &db, const SourceChange &change, QSet<qlonglong> *used, bool *found,
                         QString *refusal)
{
    *found = false;
    const QString patientNr = change.here.value(0);
    const QString caseNr = change.here.value(1);
    PricingContext context;
    CaseRows caseRows;
    if (!loadCaseRowsUnderItsLaw(db, patientNr, caseNr, &context, &caseRows))
        return db.lastError();
    // The open service the row key became: the first of that content not changed yet.
    const QString hereKey = serviceContentKey(change.here);
    int r = -1;
    // Rows already changed in this run are skipped, so two changes of services with equal content
    // go into two different rows. Without used the second would overwrite the first.
    for (int k = 0; k < caseRows.stored.size() && r < 0; ++k) {
        if (used->contains(caseRows.rowids.at(k)))
            continue;
        if (serviceContentKey(splitFields(gridServiceLine(caseRows.stored.at(k), patientNr, caseNr)).mid(1, 9))
            == hereKey)
            r = k;
    }
    if (r < 0)
        return QString();
    *found = true;
    used->insert(caseRows.rowids.at(r));
    using namespace ServiceColumn;
    // Works on the priced rows of the case, so that pricing sees the other services, while the
    // search above and the comparison below use the rows as stored.
    QList<QStringList> rows = caseRows.billed;
    const QStringList before = rows.at(r);
    QStringList cells = before;
    const QStringList &f = change.fields;
    cells[Date] = dateToDisplay(f.value(3));
    cells[Quantity] = storedCount(f.value(4));
    cells[Number] = f.value(5);
    cells[List] = f.value(6);
    cells[Session] = sessionOrOne(f.value(7));
    cells[Body] = f.value(8);
    cells[Reference] = f.value(9);
    // Another position is another service: nothing of the one before is kept but its place.
    if (cells.at(Number) != before.value(Number).trimmed() || cells.at(List) != before.value(List).trimmed()
        || cells.at(Reference) != before.value(Reference).trimmed()) {
        // Text, prices and points belong to the former position and would otherwise stay beside
        // the new number. Columns 29 to 32 have no names here; they are the ones written below as
        // is_al, es_al, is_tl and es_tl.
        for (int dc : {int(Text), int(Text2), int(Price), int(TpAl), int(TpTl), int(TpwAl), int(TpwTl), int(Total),
                       int(Vat), int(Art), int(Typ), 29, 30, 31, 32})
            cells[dc].clear();
    }
    rows[r] = cells;
    // The row priced as every changed row is; the days it leaves and joins are priced below on
    // the stored rows, through the one pricing of the day.
    const RowPricing pricing = priceServiceRow(rows, r, before, context);
    if (!pricing.refusal.isEmpty()) {
        // Not priced at its new date: the service stays as it was, and the change is named as left.
        *found = false;
        // Releases the row again, since it was not changed and another change of equal content may
        // still claim it. Only the first line of the refusal is passed on, because it becomes part
        // of a list entry.
        used->remove(caseRows.rowids.at(r));
        if (refusal)
            *refusal = pricing.refusal.section(QLatin1Char('\n'), 0, 0).trimmed();
        return QString();
    }
    // Pricing can move the row among the others, so its index is asked for anew before it is read.
    const int at = pricing.day.indexAfter(r);
    if (at < 0)
        return QString();
    static const QList<QPair<int, const char *>> columns{
        {Date, "datum"},       {Quantity, "anzahl"}, {Number, "pos_nr"},  {Text, "pos_text"},   {Price, "preis"},
        {TpAl, "tpal"},        {TpTl, "tptl"},       {TpwAl, "tpw"},      {TpwTl, "tpw_tl"},    {Total, "total"},
        {List, "liste"},       {Session, "session"}, {Body, "koerper"},   {Vat, "mwst"},        {Art, "art"},
        {Typ, "typ"},          {Reference, "bezif"}, {Text2, "pos_text2"}, {29, "is_al"},       {30, "es_al"},
        {31, "is_tl"},         {32, "es_tl"}};
    QList<QPair<QString, QString>> written;
    for (const auto &c : columns) {
        QString now = rows.at(at).value(c.first);
        if (c.first == Date)
            now = dateToStored(now.trimmed());
        // The date is compared in stored form on both sides, since the grid shows it differently
        // and it would otherwise always look changed. The other cells are compared as text with
        // the stored row.
        const QString was = c.first == Date ? dateToStored(caseRows.stored.at(r).value(Date).trimmed())
                                            : caseRows.stored.at(r).value(c.first);
        // Only what the change moved is written.
        if (now != was)
            written.append({QLatin1String(c.second), now});
    }
    const QString error = updateStoredRow(db, caseRows.rowids.at(r), written);
    if (!error.isEmpty())
        return error;
    // The day it left and the day it joined, priced whole with it (their supplements, the
    // laboratory surcharges of their analyses).
    return priceStoredDays(db, patientNr, caseNr, {before, rows.at(at)});
}

// Everything from the first lookup to the last record is one transaction, and each early return
// leaves it uncommitted with result.stored set to 0. mark may be null, in which case the file is
// not recorded. patientNr and caseNr limit only that record: lines of other cases have to be
// removed beforehand with keepCase.
ImportResult storeFileLines(PSQLiteDatabase &db, const QStringList &lines, const FileMark *mark,
                            const QString &patientNr, const QString &caseNr, const FileAnswers &answers)
{
    ImportResult result;
    SqlTransaction transaction(&db);
    if (!transaction.isActive()) {
        result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden.");
        result.detail = db.lastError();
        return result;
    }
    // A line equal in every field to a service the case holds already, open or billed (the same
    // export read twice, or two exports of services still open at the source) is not stored
    // again but listed: the n-th equal line of the file is there when the case holds n such
    // services. A line whose source gave its row key before is the service that key became.
    HeldServices held(db);
    held.readFile(lines);
    QList<SourceChange> toTake;
    // Each line is numbered after the lines stored before it: the case's highest number is read
    // once, then counted on. The rows go in groups of one statement each.
    QHash<QString, qint64> highest;
    // The rows each case gets (their dates and sessions): their days are priced with them.
    QHash<QString, QList<QStringList>> daysOfCase;
    // The values of all waiting rows one after the other, ten per row in the order of the columns.
    // pending counts the rows and has to match, since it decides how many groups of placeholders
    // are written.
    QVariantList values;
    int pending = 0;
    const auto flush = [&]() {
        // Nothing waiting is a success, so the final flush may be called without asking whether
        // the last group was just written.
        if (pending == 0)
            return true;
        QString sql = QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,"
                                     "bezif) VALUES ");
        for (int k = 0; k < pending; ++k)
            sql += k == 0 ? QStringLiteral("(?,?,?,?,?,?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?,?,?,?,?,?)");
        db.exec(sql + QLatin1Char(';'), values);
        values.clear();
        // The number is noted before pending is reset and added only after the insert has
        // succeeded, so result.stored never includes a failed group.
        const int stored = pending;
        pending = 0;
        if (!db.lastError().isEmpty())
            return false;
        result.stored += stored;
        return true;
    };
    for (int n = 4; n < lines.size(); ++n) {
        QStringList f = splitFields(lines.at(n));
        SourceChange change;
        QString where;
        const HeldServices::Kind kind = held.identify(f, &change, &where);
        if (kind == HeldServices::Kind::Held) {
            result.alreadyStored << HeldServices::describe(f);
            continue;
        }
        if (kind == HeldServices::Kind::Changed) {
            // A change of an open service waits until the new lines are stored. Everything else
            // that changed is only reported, and no changed line is inserted as a second service.
            if (answers.takeChanges && change.state == SourceChange::State::Open)
                toTake << change;
            else
                result.changesLeft << change.leftText();
            continue;
        }
        if (kind == HeldServices::Kind::FlatRateOfDay) {
            result.leftOut << HeldServices::describe(f) + QStringLiteral(": ") + where;
            continue;
        }
        // A position held that day, an unusual date or count: stored only as the user said.
        const QString why = held.askedWhy(f, kind, where);
        // Without the user's consent such a line is left out but named with its reason, so that it
        // can be entered by hand.
        if (!why.isEmpty() && !answers.takeAsked) {
            result.leftOut << HeldServices::describe(f) + QStringLiteral(": ") + why;
            continue;
        }
        // Stored under the numbers as the database holds them, so that the next read finds them.
        f[1] = numberText(f.value(1));
        f[2] = numberText(f.value(2));
        const QString key = f.value(1) + tab + f.value(2);
        // The rows still wait in values and are not in the table yet, so asking for the next
        // number again would give the same one. If the next number is 8, 7 is remembered, the
        // first line gets 8 and the second 9.
        auto it = highest.find(key);
        if (it == highest.end()) {
            const qint64 next = ServiceKeys::next(db, f.value(1), f.value(2));
            if (next < 0)
                break;
            it = highest.insert(key, next - 1);
        }
        const qint64 i = ++it.value();
        // Only the cells that pricing needs to recognise the days are filled; the stored rows
        // themselves are priced later by priceStoredDays.
        QStringList day = emptyPositionRow();
        day[ServiceColumn::Date] = f.value(3);
        day[ServiceColumn::Number] = f.value(5);
        day[ServiceColumn::List] = f.value(6);
        day[ServiceColumn::Session] = sessionOrOne(f.value(7));
        daysOfCase[key] << day;
        values << QString::number(i) << f.value(1) << f.value(2) << f.value(3) << storedCount(f.value(4)) << f.value(5)
               << f.value(6) << sessionOrOne(f.value(7)) << f.value(8) << f.value(9);
        // 80 rows with ten values each bind 800 variables, which stays below the 999 that SQLite
        // commonly allows in one statement. Raising the group size means checking that limit.
        if (++pending == 80 && !flush())
            break;
    }
    // An error inside the loop stops before the final flush, because || evaluates the right side
    // only when the left is false. The last group, usually an incomplete one, is written here.
    if (!db.lastError().isEmpty() || !flush()) {
        result.stored = 0;
        result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden; es wurden keine Leistungen "
                                      "hinzugefügt.");
        result.detail = db.lastError();
        return result;
    }
    // The changes taken go into the open services their row keys became, after the new lines
    // are stored (a change prices the supplements of its day among them).
    QSet<qlonglong> changedRows;
    QList<SourceChange> taken;
    for (const SourceChange &change : qAsConst(toTake)) {
        bool found = false;
        QString refusal;
        const QString error = takeSourceChange(db, change, &changedRows, &found, &refusal);
        if (!error.isEmpty()) {
            result.stored = 0;
            result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden; es wurden keine Leistungen "
                                          "hinzugefügt.");
            result.detail = error;
            return result;
        }
        if (found) {
            result.changesTaken << change.text();
            taken << change;
        } else if (!refusal.isEmpty()) {
            // Not priced at its new date: the service stays as it was.
            result.changesLeft << change.text() + QStringLiteral(" (") + refusal
                                      + QStringLiteral(" Nicht übernommen, die Leistung bleibt, wie sie war.)");
        } else {
            SourceChange gone = change;
            // Reached when no open row with the expected content was left to change. The state is
            // corrected on a copy, so that the text says the service is gone instead of offering
            // the change as open.
            gone.state = SourceChange::State::Gone;
            result.changesLeft << gone.leftText();
        }
    }
    QHash<QString, bool> percentKnown;
    // Runs after all rows are stored, since the supplements of a day depend on all its services;
    // pricing while inserting would work with half a day. Each case is priced with the days it
    // received.
    for (auto c = daysOfCase.cbegin(); c != daysOfCase.cend(); ++c) {
        const QStringList owner = c.key().split(tab);
        const QString error
            = priceStoredDays(db, owner.value(0), owner.value(1), c.value(), &result.notices, &percentKnown);
        if (!error.isEmpty()) {
            result.stored = 0;
            result.error = QStringLiteral("Die Zuschläge der hinzugefügten Tage konnten nicht berechnet werden; es "
                                          "wurden keine Leistungen hinzugefügt.");
            result.detail = error;
            return result;
        }
    }
    // Comes after the inserts but within the same transaction, so a file is never noted as read
    // without its services being stored, nor the other way round.
    if (mark && !recordFile(db, *mark, patientNr, caseNr, result.stored, QDateTime::currentDateTime())) {
        result.stored = 0;
        result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden; es wurden keine Leistungen "
                                      "hinzugefügt.");
        result.detail = db.lastError();
        return result;
    }
    // A change taken moves the service its row key names.
    for (const SourceChange &change : qAsConst(taken)) {
        if (!mark || mark->source.isEmpty())
            break;
        // Has to follow recordFile. Until then a line numbered anew has no row under its present
        // key, and recordFile writes the old service into "hier" for every matched line, which
        // this statement replaces with the content now stored.
        db.exec(QStringLiteral("UPDATE le_quellzeilen_vesk SET hier = ? WHERE quelle = ? AND k_nr = ? AND k_f_nr = ? "
                               "AND zeile = ?;"),
                {contentValues(change.fields.mid(1, 9)).join(tab), mark->source, change.here.value(0),
                 change.here.value(1), QString::number(change.fields.value(0).toLongLong())});
        if (!db.lastError().isEmpty()) {
            result.stored = 0;
            result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden; es wurden keine Leistungen "
                                          "hinzugefügt.");
            result.detail = db.lastError();
            return result;
        }
    }
    if (!transaction.commit()) {
        result.stored = 0;
        result.error = QStringLiteral("Die Leistungen konnten nicht gespeichert werden.");
        result.detail = db.lastError();
        return result;
    }
    result.ok = true;
    return result;
}

// Lines belonging to other cases are reported as skipped together with the number added, so a file
// read for one case does not pass for one read completely.
QString importDoneText(int stored, const QStringList &otherCases)
{
    Platform::RunReport report;
    report.added = stored;
    for (const QString &line : otherCases)
        report.skipped << QStringLiteral("anderer Fall: ") + line;
    return report.text(QStringLiteral("Die Leistungen wurden erfolgreich hinzugefügt!"),
                       QStringLiteral("Die Leistungen wurden nur zum Teil hinzugefügt."));
}

// The three choices keep the sentence in agreement: "1 Leistung der Datei ist ... und wurde"
// against "3 Leistungen der Datei sind ... und wurden". An empty list gives no text, so the result
// can be appended without a test.
QString alreadyStoredText(const QStringList &alreadyStored)
{
    if (alreadyStored.isEmpty())
        return QString();
    return QStringLiteral("\n\nACHTUNG: %1 der Datei %2 bereits gespeichert und wurde%3 nicht "
                          "nochmals hinzugefügt (bitte prüfen und allenfalls von Hand "
                          "erfassen):\n")
               .arg(alreadyStored.size() == 1 ? QStringLiteral("1 Leistung")
                                              : QString::number(alreadyStored.size())
                                                    + QStringLiteral(" Leistungen"),
                    alreadyStored.size() == 1 ? QStringLiteral("ist") : QStringLiteral("sind"),
                    alreadyStored.size() == 1 ? QString() : QStringLiteral("n"))
           + TextImport::noteList(alreadyStored);
}

// An empty path means that the lines came from the clipboard, which clipboardWord then names in
// the heading.
QString rejectReport(const QStringList &errors, const QString &path, const QString &text, const QString &clipboardWord)
{
    QString html = QStringLiteral("<hr><b>Die Leistungen wurden nicht importiert</b><hr><br><b>Fehlerliste</b>:<br>");
    for (const QString &e : errors)
        html += e.toHtmlEscaped() + QStringLiteral("<br>");
    // Escaping comes before the line breaks are inserted. The other way round the "<br>" would be
    // escaped too and appear as text.
    const QString shown = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (path.isEmpty())
        return html + QStringLiteral("<hr><b>Inhalt vom ") + clipboardWord + QStringLiteral("</b>:<br>") + shown;
    return html + QStringLiteral("<hr>Folgende Datei wurde gelesen:<br>") + path.toHtmlEscaped()
           + QStringLiteral("<hr><b>Inhalt der Datei</b>:<br>") + shown;
}

// Stores pasted lines only if the case still is as the window loaded it. Otherwise
// caseRowsAsExpected fills result and nothing is written. The lines are expected with the
// clipboard header at index 0 and already checked.
CaseSaveResult storeClipboardLines(PSQLiteDatabase &db, const QStringList &lines,
                                   const QString &patientNr, const QString &caseNr,
                                   const QStringList &expectedRows,
                                   const CaseDeletions::Stamp &loadedAt, QList<QStringList> *added)
{
    CaseSaveResult result;
    const QString failed = QStringLiteral("Die Leistungen konnten nicht gespeichert werden; es "
                                          "wurden keine Leistungen hinzugefügt.");
    SqlTransaction transaction(&db);
    if (!transaction.isActive()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    if (!caseRowsAsExpected(db, patientNr, caseNr, expectedRows, &loadedAt, &result))
        return result;
    qint64 i = ServiceKeys::next(db, patientNr, caseNr);
    QList<QStringList> rows;
    // A number of 0 or less means that none could be found, and then the loop is not entered.
    // After a failed insert ok ends the loop, and the common exit below reports the error.
    bool ok = i > 0;
    for (int n = 1; ok && n < lines.size(); ++n, ++i) {
        const QStringList f = splitFields(lines.at(n));
        db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk "
                               "(i,k_nr,k_f_nr,th_nr,pflicht,datum,anzahl,pos_nr,liste,"
                               "session,koerper,bezif) VALUES (?,?,?,?,?,?,?,?,?,?,?,?);"),
                {QString::number(i), patientNr, caseNr, f.value(0), f.value(1),
                 dateToStored(f.value(2)), f.value(3), f.value(4), f.value(5),
                 sessionOrOne(f.value(6)), f.value(7), f.value(8)});
        ok = db.lastError().isEmpty();
        // Builds the row the window will show, with the running number just given and the mark
        // set, so that the caller need not read the case again.
        QStringList cells = gridRowOfLine(f, LineForm::Clipboard);
        cells[ServiceColumn::RunningNr] = QString::number(i);
        cells[ServiceColumn::SaveMark] = QStringLiteral("1");
        rows << cells;
    }
    QStringList after;
    if (ok) {
        // Read before the commit, so the rows contain the new services and nothing that another
        // program writes afterwards.
        after = storedCaseRows(db, patientNr, caseNr);
        ok = db.lastError().isEmpty();
    }
    if (!ok || !transaction.commit()) {
        result.error = failed;
        result.detail = db.lastError();
        return result;
    }
    result.ok = true;
    result.storedRows = after;
    // Handed out only after the commit has succeeded, so a caller never displays rows that were
    // not stored.
    if (added)
        *added = rows;
    return result;
}

} // namespace ServiceExchange
