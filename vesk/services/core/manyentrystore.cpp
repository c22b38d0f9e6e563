// The many-patient TARMED entry without its window.
#include "manyentrystore.h"

#include "basetext.h"
#include "billingsettings.h"
#include "casestore.h"
#include "cataloguereading.h"
#include "daypricing.h"
#include "entrychecks.h"
#include "invoicecount.h"
#include "pinifile.h"
#include "positionamount.h"
#include "positionprice.h"
#include "positionrow.h"
#include "practiceschema.h"
#include "rowcalculation.h"
#include "psqlitedatabase.h"
#include "servicedeletions.h"
#include "servicegrid.h"
#include "servicekeys.h"
#include "serviceposition.h"
#include "sqltransaction.h"
#include "taxpoints.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ManyEntry {

namespace {

const char kCaseColumns[] =
    "SELECT nr,f_nr,CASE WHEN name!='' THEN name ELSE gname END AS ng,vorname,geb FROM patienten_1_vesk ";
const char kOrder[] = " ORDER BY name,vorname;";
const char kInTreatment[] = "(austritt = '' OR austritt IS NULL)";

// The eight conditions that identify the services a grid row stands for. An empty body side or
// reference may be stored as '' or as NULL (older saves): both count as empty; the session is the
// first one as every run bills it (an empty one, a row typed into the service window, too).
QString serviceKey()
{
    return QStringLiteral("k_nr = ? AND k_f_nr = ? AND datum = ? AND pos_nr = ? AND liste = 'TarM' AND ")
           + Platform::billedSessionSql(QStringLiteral("session"))
           + QStringLiteral(" = 1 AND IFNULL(koerper, '') = '' AND IFNULL(bezif, '') = ''");
}

// One line of the table of saved rows; was (a corrected service) is what the service was before.
QString savedRowHtml(const EntryRow &row, const QString &n, const QString &count, const QString &was = QString())
{
    const QString what = was.isEmpty() ? QStringLiteral(". Zeile importiert: ") : QStringLiteral(". Zeile korrigiert: ");
    const QString before = was.isEmpty() ? QString() : QStringLiteral(" (vorher ") + was.toHtmlEscaped() + QLatin1Char(')');
    return QStringLiteral("<tr><td><b>") + n + what + QStringLiteral("</b> </td>")
           + QStringLiteral("<td align=center>") + dateToDisplay(row.date) + QStringLiteral("</td>")
           + QStringLiteral("<td align=center>") + row.patientNr + QStringLiteral("</td>")
           + QStringLiteral("<td align=center>") + row.caseNr + QStringLiteral("</td>")
           + QStringLiteral("<td align=left>") + row.name.toHtmlEscaped() + QStringLiteral("</td>")
           + QStringLiteral("<td align=left>") + row.firstName.toHtmlEscaped() + QStringLiteral("</td>")
           + QStringLiteral("<td align=left>") + count + QStringLiteral(" x ")
           + row.position.toHtmlEscaped() + before + QStringLiteral("</td></tr>");
}

// Writes the cells of grid row `grid` that differ from the stored form `stored` (the count
// always when writeCount) into the service rowid; texts are left as stored. The database error.
QString writeGridRow(PSQLiteDatabase &db, qlonglong rowid, const QStringList &grid, const QStringList &stored,
                     bool writeCount)
{
    const QStringList columns = tableColumnList(QStringLiteral("rechpos_1_vesk")).split(QLatin1Char(','));
    // The grid's data columns from the date on, in table order after i, k_nr and k_f_nr; the
    // running number and the save mark are not stored.
    QList<QPair<QString, QString>> cells;
    int column = 3;
    for (int dc = 0; dc < ServiceColumn::Count; ++dc) {
        if (dc == ServiceColumn::RunningNr || dc == ServiceColumn::SaveMark)
            continue;
        const int tableColumn = column++;
        if (dc < ServiceColumn::Quantity || dc == ServiceColumn::Text || dc == ServiceColumn::Text2
            || tableColumn >= columns.size())
            continue;
        // The cells that were stored as they are; only what the pricing changed is written, so
        // that a stored value the grid shows in another form is never rewritten.
        if (!(writeCount && dc == ServiceColumn::Quantity) && grid.value(dc) == stored.value(dc))
            continue;
        cells.append({columns.at(tableColumn).trimmed(), grid.value(dc)});
    }
    return updateStoredRow(db, rowid, cells);
}

// The case's rows the pricing changed written back (each only what changed); the database error.
QString writeChangedRows(PSQLiteDatabase &db, const CaseRows &c, const QList<QStringList> &rows,
                         const RowPricing &pricing, int skip)
{
    for (int r : pricing.changed) {
        if (r == skip || r < 0 || r >= c.rowids.size())
            continue;
        const QString error = writeGridRow(db, c.rowids.at(r), rows.at(r), c.stored.at(r), false);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

// The stored service (by rowid) takes the new count and is priced again as the service window
// prices a changed row, through the one pricing of a changed row (priceServiceRow), among all the
// case's services as the window lists them: a new count of the same service bills the price valid
// at its date (an own price from the row's own unit values, a catalogue position at its date under
// its case's law with the reduction the row carries); a corrected date or position (moved; wasDate
// and wasPosition are those it was stored with) is priced from what is known for that date; the
// percentage supplements of its old and new date are priced with it and written in the same step.
// The rest the row holds (therapist, mark, provider, texts) stays. notices receives what the
// pricing names (a supplement left without its main). The database error or the reason it cannot
// be priced, empty when it went through.
QString recountStored(PSQLiteDatabase &db, const QString &rowid, const QString &count,
                      const PricingContext &context, bool moved, const QString &wasDate,
                      const QString &wasPosition, QStringList *notices)
{
    const QStringList owner = db.firstRow(QStringLiteral("SELECT k_nr,k_f_nr FROM rechpos_1_vesk WHERE rowid = ?;"),
                                          {rowid});
    if (!db.lastError().isEmpty())
        return db.lastError();
    CaseRows c;
    if (!loadCaseRows(db, owner.value(0), owner.value(1), context, &c))
        return db.lastError();
    const int at = c.rowids.indexOf(rowid.toLongLong());
    if (at < 0)
        return QStringLiteral("Die gespeicherte Leistung wurde nicht gefunden.");
    // The row as it bills, before the user's change (at the date and position it was stored
    // with), and as it is now with the new count.
    const QStringList stored = c.stored.at(at);
    QStringList before = c.billed.at(at);
    if (moved) {
        before[ServiceColumn::Date] = dateToDisplay(wasDate);
        before[ServiceColumn::Number] = wasPosition;
    }
    QList<QStringList> rows = c.billed;
    rows[at][ServiceColumn::Quantity] = count;
    const RowPricing pricing = priceServiceRow(rows, at, before, context);
    // A correction the catalogues or the tax-point list cannot price at its date is not made.
    if (!pricing.refusal.isEmpty())
        return pricing.refusal;
    const QStringList grid = rows.at(at);
    const QString notice = pricing.notices.value(0);
    const QString orphan = percentWithoutMainText(stored.value(ServiceColumn::Number), stored.value(ServiceColumn::Date));
    if (!pricing.priced && pricing.notices.contains(orphan))
        return orphan;
    // A line corrected to another date or position is never kept at the old one's amount.
    if (moved && (!pricing.priced || grid.value(ServiceColumn::Total).trimmed().isEmpty()))
        return notice.isEmpty() ? QStringLiteral("Die Position ") + stored.value(ServiceColumn::Number)
                                      + QStringLiteral(" konnte nicht berechnet werden.")
                                : notice;
    QString error = writeGridRow(db, c.rowids.at(at), grid, stored, true);
    if (error.isEmpty())
        error = writeChangedRows(db, c, rows, pricing, at);
    if (notices)
        *notices << pricing.notices;
    return error;
}

// A service the entry has just stored (by rowid) priced as the service window prices a new row,
// with the storing workstation's values (context: its reduction switch): a percentage supplement
// from the main services of its date wherever they stand, written with its total; a main service
// written with its tax points and total, so that no later opening prices it with another
// workstation's switch, and the supplements of its date priced with it. A main service no pricing
// reaches stays as stored. The database error.
QString priceNewStored(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr, qlonglong rowid,
                       const PricingContext &context, QStringList *notices)
{
    CaseRows c;
    if (!loadCaseRows(db, patientNr, caseNr, context, &c))
        return db.lastError();
    const int at = c.rowids.indexOf(rowid);
    if (at < 0)
        return QString();
    QList<QStringList> rows = c.billed;
    const bool supplement = isTarmedPercentRow(c.stored.at(at));
    if (supplement) {
        rows[at][ServiceColumn::Total].clear();
    }
    const RowPricing pricing = priceServiceRow(rows, at, {}, context);
    if (notices)
        *notices << pricing.notices;
    if (supplement && !pricing.priced)
        return pricing.notices.value(0, QStringLiteral("Der Zuschlag konnte nicht berechnet werden."));
    if (pricing.priced) {
        const QString error = writeGridRow(db, rowid, rows.at(at), c.stored.at(at), true);
        if (!error.isEmpty())
            return error;
    }
    return writeChangedRows(db, c, rows, pricing, at);
}

// Whether the stored service (by rowid) bills as it stands among its case's services (rowBills),
// priced as every run prices them. A service not found, or a case that cannot be read, is left
// to the save's own error.
bool storedServiceBills(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr, qlonglong rowid,
                        const PricingContext &context)
{
    CaseRows c;
    if (!loadCaseRows(db, patientNr, caseNr, context, &c))
        return true;
    const int at = c.rowids.indexOf(rowid);
    return at < 0 || rowBills(c.billed.at(at));
}

// The stored service's values joined, as a later save compares them; "" when it is gone.
QString storedRowValues(PSQLiteDatabase &db, qlonglong rowid)
{
    if (db.exec(QStringLiteral("SELECT * FROM rechpos_1_vesk WHERE rowid = ?;"), QVariantList{rowid}) < 1)
        return QString();
    QStringList values = db.rows().value(0);
    for (QString &v : values)
        v.replace(QChar(0x1f), QChar(0x1e));
    return QStringLiteral("#") + values.join(QChar(0x1f));
}

// Whether the new service of row may be stored. For a TARMED percentage supplement (its text or
// TP AL holds "%"), *al and *tl receive its tax points: the catalogue's percentages of the points
// of the main TARMED services of its date among the case's services, each as it bills (context),
// wherever they are listed, as its direct fill takes them. False for a supplement that finds no
// points: it would be billed at 0.00. For any other position true, *al null.
bool percentSupplementPoints(PSQLiteDatabase &db, PSQLiteDatabase &catalogue, const EntryRow &row,
                             const QString &text, const PricingContext &context, QString *al, QString *tl)
{
    *al = QString();
    *tl = QString();
    const QStringList percent
        = catalogue.firstRow(QStringLiteral("SELECT TP_AL,TP_TL FROM LEISTUNG WHERE LNR = ? "
                                            "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                             {row.position, row.date, row.date});
    ServicePosition added;
    added.datum = row.date;
    added.pos_nr = row.position;
    added.pos_text = text;
    added.tpal = percent.value(0);
    added.tptl = percent.value(1);
    added.liste = QStringLiteral("TarM");
    added.anzahl = QStringLiteral("1");
    added.session = 1;
    const QStringList addedRow = storedGridRow(added);
    if (!isTarmedPercentRow(addedRow))
        return true;
    // The case's services as they bill, and the added one among them: it counts the main services
    // of its date wherever they stand.
    QList<QStringList> stored;
    for (const ServicePosition &p : loadCasePositions(db, row.patientNr, row.caseNr))
        stored << storedGridRow(p);
    QList<QStringList> rows = billedRows(stored, context);
    const int at = rows.size();
    rows << addedRow;
    const QPair<QString, QString> points = percentPointsOfDate(rows, at, percent.value(0), percent.value(1));
    if (amountOf(points.first) == 0.0 && amountOf(points.second) == 0.0)
        return false;
    *al = points.first;
    *tl = points.second;
    return true;
}

QList<QStringList> casesWhere(PSQLiteDatabase &db, const QString &condition, const QVariantList &params)
{
    db.exec(QLatin1String(kCaseColumns) + QStringLiteral("WHERE ") + condition + QLatin1String(kOrder), params);
    return db.rows();
}

// The billed positions: those of an invoice that counts. A cancelled invoice keeps its archive
// rows, but its services are not billed (its re-issue bills them).
QString billedPositions()
{
    return QStringLiteral("(SELECT * FROM r_rechpos_1_vesk WHERE %1)")
        .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr")));
}

QString singleValue(PSQLiteDatabase &db, const QString &sql, const QVariantList &params = {})
{
    if (db.exec(sql, params) < 1)
        return QString();
    return db.rows().value(0).value(0);
}


} // namespace

// ---- loading ------------------------------------------------------------------------------------

QList<QStringList> casesInTreatment(PSQLiteDatabase &db)
{
    return casesWhere(db, QStringLiteral("austritt = '' OR austritt IS NULL"), {});
}

QString cutOffDate(const QString &latest)
{
    const QDate d = storedDay(latest);
    if (!d.isValid())
        return latest;
    return d.addDays(-400).toString(QStringLiteral("yyyyMMdd"));
}

QList<QStringList> recentCases(PSQLiteDatabase &db)
{
    QString billed = singleValue(db, QStringLiteral("SELECT MAX(datum) FROM %1 b;").arg(billedPositions()));
    QString open = singleValue(db, QStringLiteral("SELECT MAX(datum) FROM rechpos_1_vesk;"));
    if (billed.isEmpty())
        billed = QStringLiteral("00000000");
    if (open.isEmpty())
        open = QStringLiteral("00000000");
    // One sub-select instead of a chain of OR terms: any number of patients.
    return casesWhere(db,
                      QLatin1String(kInTreatment)
                          + QStringLiteral(" AND nr IN (SELECT k_nr FROM %1 b WHERE datum >= ? "
                                           "UNION SELECT k_nr FROM rechpos_1_vesk WHERE datum >= ?)")
                                .arg(billedPositions()),
                      {cutOffDate(billed), cutOffDate(open)});
}

QList<QStringList> unbilledCases(PSQLiteDatabase &db, bool *noneBilled)
{
    const bool none
        = db.exec(QStringLiteral("SELECT DISTINCT k_nr FROM %1 b;").arg(billedPositions())) < 1;
    if (noneBilled)
        *noneBilled = none;
    if (none)
        return {};
    return casesWhere(db,
                      QLatin1String(kInTreatment)
                          + QStringLiteral(" AND nr NOT IN (SELECT k_nr FROM %1 b WHERE k_nr IS NOT NULL)")
                                .arg(billedPositions()),
                      {});
}

// ---- catalogue ----------------------------------------------------------------------------------

QString languageLetter(bool iniLoaded, const QString &sprache, const QString &languageFolder)
{
    if (!iniLoaded)
        return QStringLiteral("D");
    QString value = sprache.isEmpty() ? languageFolder : sprache;
    const QString lower = value.toLower();
    if (lower.contains(QLatin1String("it")))
        value = QStringLiteral("I");
    if (lower.contains(QLatin1String("fr")))
        value = QStringLiteral("F");
    if (lower.contains(QLatin1String("deu")))
        value = QStringLiteral("D");
    return value;
}

QString languageLetterOfFolder(const QString &programFolder, const QString &languageFolder)
{
    const QString path = programFolder + QStringLiteral("vesk.ini");
    if (!QFile::exists(path))
        return QStringLiteral("D");
    PIniFile ini(path);
    if (!ini.isLoaded())
        return QStringLiteral("D");
    ini.setGroup(QStringLiteral("Tarmed"));
    return languageLetter(true, ini.readEntry(QStringLiteral("Sprache"), QStringLiteral("deutsch/")), languageFolder);
}

QString catalogueFileOfLaw(const QString &law)
{
    return tarmedCatalogueFile(law);
}

QStringList splitCatalogueText(const QString &text)
{
    return {text.left(250), text.mid(250)};
}

bool positionExists(PSQLiteDatabase &catalogue, const QString &position, const QString &date)
{
    QString sql = QStringLiteral("SELECT LEISTUNG_TYP,SEITE,SEX,TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG "
                                 "WHERE LNR = ? AND LEISTUNG_TYP != 'M'");
    QVariantList params{position};
    if (!date.isEmpty()) {
        sql += QStringLiteral(" AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?");
        params << date << date;
    }
    return catalogue.exec(sql + QLatin1Char(';'), params) > 0;
}

QString positionText(PSQLiteDatabase &catalogue, const QString &position, const QString &letter,
                     const QString &date)
{
    // The language asked for, else German: a catalogue without texts in it still names the row.
    for (const QString &l : serviceTextLanguages(letter)) {
        QString sql = QStringLiteral("SELECT BEZ_255 FROM LEISTUNG_TEXT WHERE LNR = ? AND SPRACHE = ?");
        if (!date.isEmpty())
            sql += QStringLiteral(" AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?");
        QVariantList params{position, l};
        if (!date.isEmpty())
            params << date << date;
        if (catalogue.exec(sql + QLatin1Char(';'), params) > 0)
            return catalogue.rows().value(0).value(0).trimmed();
    }
    return QString();
}

// ---- saving -------------------------------------------------------------------------------------

SaveResult saveRows(PSQLiteDatabase &db, const QString &programFolder, const QList<EntryRow> &rows)
{
    SaveResult r;
    // Nothing stored, and why: a read or the transaction's start that met another workstation's
    // lock ends the run at once, never read as a missing table nor tried again row by row.
    const auto stop = [&r](const QString &error) {
        r.committed = false;
        r.error = error;
        return r;
    };
    // A service table never stands without the triggers that record its deletions.
    if (!db.tableExists(QStringLiteral("rechpos_1_vesk"))) {
        if (!db.lastError().isEmpty())
            return stop(db.lastError());
        if (!ServiceDeletions::createServiceTables(db))
            return stop(db.lastError().isEmpty() ? QStringLiteral("Die Tabelle der Leistungen konnte nicht angelegt werden.")
                                                 : db.lastError());
    }
    if (!db.tableExists(QStringLiteral("rechpos_1_vesk"))) {
        r.tableMissing = true;
        return stop(db.lastError().isEmpty() ? QStringLiteral("Die Tabelle der Leistungen fehlt.") : db.lastError());
    }
    // The catalogues of the whole save, each opened once when first needed.
    CatalogueReading catalogues;
    QString savedTable = QStringLiteral(
        "<table><tr bgcolor='#ddff99'><b><td align=center>Erfolgreich gespeichert</td><td align=center>Datum</td>"
        "<td align=center>Nr</td><td align=center>Fall</td><td align=center>Name</td>"
        "<td align=center>Vorname</td><td align=center>Leistung</td></b></tr>");
    const QString key = serviceKey();

    // Which line of this save stored which service: asked once per row, so kept by service.
    QHash<qint64, int> lineOfStoredService;
    const auto remember = [&](int line, const WrittenRow &written) {
        r.writtenRows.insert(line, written);
        if (written.rowid > 0)
            lineOfStoredService.insert(written.rowid, line);
    };

    // The write lock first: another workstation writing is met once, before any row is read.
    SqlTransaction transaction(&db, SqlTransaction::Immediate);
    if (!transaction.isActive())
        return stop(db.lastError());
    for (const EntryRow &row : rows) {
        if (row.date.isEmpty() && row.position.isEmpty() && row.count.isEmpty())
            continue;
        const QString n = QString::number(row.line);
        QStringList errors;
        if (row.patientNr.isEmpty())
            errors << n + QStringLiteral(". Zeile: Pat.Nr leer");
        if (row.caseNr.isEmpty())
            errors << n + QStringLiteral(". Zeile: Pat.FallNr leer");
        if (!isStoredDate(row.date))
            errors << n + QStringLiteral(". Zeile: Datum unkorrekt");
        if (row.position.isEmpty())
            errors << n + QStringLiteral(". Zeile: Positionsnummer fehlt");
        QString law = QStringLiteral("KVG");
        // The service texts are stored in the language of the row's case, as the service window
        // stores them, whatever language the catalogue lists show.
        QString letter = QStringLiteral("D");
        if (row.caseDeleted)
            // Its number may belong to another patient by now.
            errors << n + QStringLiteral(". Zeile: Der Fall dieser Zeile wurde gelöscht");
        else if (db.exec(QStringLiteral("SELECT nr,f_nr,zahl_gesetz,sprache FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                    {row.patientNr, row.caseNr})
            < 1)
            errors << n + QStringLiteral(". Zeile: Patient mit dieser Nummer/Fallnummer gibt es nicht");
        else {
            const QStringList found = db.rows().value(0);
            law = lawOfCode(found.value(2));
            letter = caseLanguageLetter(found.value(3));
        }
        // Only a typed 0 deletes; a row without a count or with one that is no count is refused
        // by name, never read as 0.
        const CountEntry countEntry = readCount(row.count);
        const bool countOk = countEntry.isCount();
        const bool zero = countEntry.kind == CountEntry::Zero;
        if (countEntry.kind == CountEntry::Empty)
            errors << n + QStringLiteral(". Zeile: Anzahl fehlt");
        else if (!countOk)
            errors << n + QStringLiteral(". Zeile: Anzahl unkorrekt ('") + row.count.toHtmlEscaped()
                          + QStringLiteral("' ist keine ganze Zahl)");
        const QString count = countOk ? countEntry.text : QStringLiteral("0");
        const QVariantList keyParams{row.patientNr, row.caseNr, row.date, row.position};

        // A row that stored its service before and is unchanged since is not written again.
        const WrittenRow &written = row.written;
        if (written.isSet() && written.date == row.date && written.position == row.position
            && written.count == count && countOk)
            continue;
        // The service this grid row wrote before stays the row's own while the row is the entry the
        // user typed: a corrected date or position changes that service, it never adds a second
        // one. A new entry on the row (a new day set with the space bar, the fields cleared and
        // filled again) owns it only at the same date and position; elsewhere it adds a service.
        const bool sameKey = written.date == row.date && written.position == row.position;
        const bool ownKey = written.isSet() && (sameKey || (written.rowid > 0 && !row.newEntry));
        const bool moved = ownKey && written.rowid > 0
                           && (written.date != row.date || written.position != row.position);

        // Everything one row changes is one step: undone when the row is not stored in the end.
        db.exec(QStringLiteral("SAVEPOINT manyentry_row;"));
        // The stored service this row stands for: the one this grid row wrote before; else the
        // only service with the key. Several services with the key (another therapist's, a
        // second session) are never changed on a guess.
        QString target;
        QString targetCount;
        if (ownKey && written.rowid > 0) {
            // Deleted or changed elsewhere since this row wrote it: refused, never reverted nor
            // brought back.
            const QString now = storedRowValues(db, written.rowid);
            if (now.isEmpty())
                errors << n + QStringLiteral(". Zeile: Die gespeicherte Leistung dieser Zeile wurde inzwischen "
                                             "verrechnet oder gelöscht; bitte im Leistungsfenster prüfen.");
            else if (now != written.stored)
                errors << n + QStringLiteral(". Zeile: Die gespeicherte Leistung dieser Zeile wurde inzwischen "
                                             "geändert; bitte im Leistungsfenster prüfen.");
            else {
                target = QString::number(written.rowid);
                targetCount = written.count;
            }
        } else if (!ownKey) {
            const int existing = db.exec(QStringLiteral("SELECT rowid,anzahl FROM rechpos_1_vesk WHERE ") + key
                                             + QStringLiteral(" ORDER BY CAST(i AS INTEGER), rowid;"),
                                         keyParams);
            const QList<QStringList> found = db.rows();
            // The service another line of this save just stored is never replaced by this one: the
            // report would say both were stored while one holds.
            int sameKeyLine = 0;
            for (const QStringList &f : found) {
                const int line = lineOfStoredService.value(f.value(0).toLongLong());
                if (line > 0 && r.writtenRows.value(line).rowid == f.value(0).toLongLong())
                    sameKeyLine = line;
            }
            if (sameKeyLine > 0) {
                errors << n + QStringLiteral(". Zeile: Die ") + QString::number(sameKeyLine)
                              + QStringLiteral(". Zeile hat denselben Patienten, dasselbe Datum und dieselbe "
                                               "Position; bitte dort die Anzahl ändern.");
            } else if (existing == 1) {
                target = found.at(0).value(0);
                targetCount = found.at(0).value(1);
            } else if (existing > 1) {
                bool sameCount = false;
                for (const QStringList &f : found)
                    sameCount = sameCount || Platform::decimalNumber(f.value(1)) == Platform::decimalNumber(count);
                if (sameCount && !zero)
                    errors << n + QStringLiteral(". Zeile: bereits gespeichert worden.");
                else
                    errors << n + QStringLiteral(". Zeile: Es gibt ") + QString::number(existing)
                                  + QStringLiteral(" gespeicherte Leistungen mit diesem Datum und dieser Position; "
                                                   "bitte im Leistungsfenster ändern.");
            }
        }
        bool recount = false;
        if (!target.isEmpty() && !zero) {
            if (moved)
                recount = true;
            // Compared as numbers: a count stored as "2.0" or "2,0" is the count 2 typed.
            else if (Platform::decimalNumber(targetCount) == Platform::decimalNumber(count))
                errors << n + QStringLiteral(". Zeile: bereits gespeichert worden.");
            else
                recount = true;
        }
        if (zero && errors.isEmpty()) {
            // Count 0 deletes the one service the row stands for (none stored: nothing to do); the
            // supplements of its date are priced without it in the same step, and one left
            // without a main service is named (set to 0.00, no run bills it).
            QStringList gone;
            QStringList notices;
            if (!target.isEmpty()) {
                const QString columns = tableColumnList(QStringLiteral("rechpos_1_vesk"));
                const QStringList values = db.firstRow(QStringLiteral("SELECT ") + columns
                                                           + QStringLiteral(" FROM rechpos_1_vesk WHERE rowid = ?;"),
                                                       {target});
                ServicePosition p;
                p.setFromList(values);
                gone = storedGridRow(p);
                db.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE rowid = ?;"), {target});
            }
            QString failure = db.lastError();
            if (failure.isEmpty() && !gone.isEmpty())
                failure = priceStoredDays(db, row.patientNr, row.caseNr, {gone}, &notices);
            if (failure.isEmpty()) {
                db.exec(QStringLiteral("RELEASE manyentry_row;"));
                WrittenRow deleted;
                deleted.date = row.date;
                deleted.position = row.position;
                deleted.count = count;
                remember(row.line, deleted);
                if (gone.isEmpty()) {
                    // Nothing to delete is no deletion: said so, never reported as done.
                    r.paragraphs << QStringLiteral("<b>") + n + QStringLiteral(". Zeile:</b> Die Leistung '")
                                        + row.position.toHtmlEscaped() + QStringLiteral("' vom ")
                                        + dateToDisplay(row.date)
                                        + QStringLiteral(" ist bei diesem Patienten nicht gespeichert; "
                                                         "es wurde nichts gelöscht.");
                    continue;
                }
                ++r.savedCount;
                ++r.deletedCount;
                // The report names the service deleted as it was stored (a corrected row deletes
                // its own service at the date and position it was stored with).
                r.paragraphs << QStringLiteral("<font color=#883333><b>Die Leistungen '")
                                    + gone.value(ServiceColumn::Number).toHtmlEscaped() + QStringLiteral("' vom ")
                                    + gone.value(ServiceColumn::Date) + QStringLiteral(" vom Patient der ") + n
                                    + QStringLiteral(". Zeile wurden gelöscht.</b></font>");
                for (const QString &notice : qAsConst(notices))
                    r.paragraphs << QStringLiteral("<b>") + n + QStringLiteral(". Zeile:</b> ")
                                        + notice.toHtmlEscaped()
                                        + QStringLiteral(" Der Zuschlag steht auf 0.00 und wird nicht verrechnet.");
                continue;
            }
            errors << n + QStringLiteral(". Zeile: Die Leistungen konnten nicht gelöscht werden.");
        }

        PSQLiteDatabase *catalogue = catalogues.databaseIn(programFolder, catalogueFileOfLaw(law));
        if (catalogue && !row.position.isEmpty() && !row.date.isEmpty() && !positionExists(*catalogue, row.position, row.date))
            errors << n + QStringLiteral(". Zeile: die Tarmedposition '") + row.position
                          + QStringLiteral(" mit Datum '") + dateToDisplay(row.date)
                          + QStringLiteral("' gibt es nicht.");
        if (!errors.isEmpty()) {
            db.exec(QStringLiteral("ROLLBACK TO manyentry_row;"));
            db.exec(QStringLiteral("RELEASE manyentry_row;"));
            if (!r.errorReported)
                r.paragraphs << QStringLiteral("<table><tr><td bgcolor='#ffcccc'><u>Nicht</u> gespeichert wurden "
                                               "folgende Zeilen:<td></tr></table>");
            for (const QString &error : errors)
                r.paragraphs << QStringLiteral("<b>Die Leistung der ") + n
                                    + QStringLiteral(". Zeile wurde <u>nicht</u> importiert, Fehler:</b>") + error;
            r.errorReported = true;
            r.refusedLines << row.line;
            continue;
        }

        // The row's changes kept, or (a failed write) the replaced services back: nothing lost.
        // What the pricing named (a supplement left without its main), reported with the row.
        QStringList notices;
        // was: the service before a correction ("" for a service added).
        const auto finishRow = [&](bool ok, const QString &rowid, const QString &failure = QString(),
                                   const QString &was = QString()) {
            ++r.insertCount;
            if (ok) {
                // The count as stored: a percentage supplement is counted once, whatever was typed.
                const QString storedCount
                    = singleValue(db, QStringLiteral("SELECT anzahl FROM rechpos_1_vesk WHERE rowid = ?;"), {rowid})
                          .trimmed();
                WrittenRow now;
                now.rowid = rowid.toLongLong();
                now.date = row.date;
                now.position = row.position;
                now.count = count;
                now.stored = storedRowValues(db, now.rowid);
                remember(row.line, now);
                db.exec(QStringLiteral("RELEASE manyentry_row;"));
                r.lastInsertOk = true;
                r.rowSaved = true;
                ++r.savedCount;
                // A service stored as it cannot bill is named, never counted as added or corrected.
                const PricingContext context{letter, law, reductionFactorSwitch};
                if (storedServiceBills(db, row.patientNr, row.caseNr, now.rowid, context)) {
                    ++(was.isEmpty() ? r.addedCount : r.correctedCount);
                } else {
                    r.unbillableLines << row.line;
                    r.paragraphs << QStringLiteral("<b>") + n + QStringLiteral(". Zeile:</b> Die Leistung '")
                                        + row.position.toHtmlEscaped() + QStringLiteral("' vom ")
                                        + dateToDisplay(row.date)
                                        + QStringLiteral(" wurde gespeichert, hat aber keinen Betrag und kann so "
                                                         "<u>nicht</u> verrechnet werden (eine Position nach "
                                                         "Aufwand braucht ihre Taxpunkte: bitte im "
                                                         "Leistungsfenster eintragen).");
                }
                savedTable += savedRowHtml(row, n, storedCount.isEmpty() ? count : storedCount, was);
                if (!storedCount.isEmpty() && storedCount != count)
                    r.paragraphs << QStringLiteral("<b>") + n + QStringLiteral(". Zeile:</b> Der Zuschlag '")
                                        + row.position.toHtmlEscaped() + QStringLiteral("' wurde mit Anzahl ")
                                        + storedCount + QStringLiteral(" statt ") + count
                                        + QStringLiteral(" gespeichert: ein Prozentzuschlag zählt einmal.");
                for (const QString &notice : qAsConst(notices))
                    r.paragraphs << QStringLiteral("<b>") + n + QStringLiteral(". Zeile:</b> ") + notice.toHtmlEscaped()
                                        + QStringLiteral(" Der Zuschlag steht auf 0.00 und wird nicht verrechnet.");
            } else {
                const QString error = (failure.isEmpty() ? db.lastError() : failure).toHtmlEscaped();
                db.exec(QStringLiteral("ROLLBACK TO manyentry_row;"));
                db.exec(QStringLiteral("RELEASE manyentry_row;"));
                r.lastInsertOk = false;
                if (!r.errorReported)
                    r.paragraphs << QStringLiteral("<table><tr><td bgcolor='#ffcccc'><u>Nicht</u> gespeichert wurden "
                                                   "folgende Zeilen:<td></tr></table>");
                r.paragraphs << QStringLiteral("<b>Die Leistung der ") + n
                                    + QStringLiteral(". Zeile konnte <u>nicht</u> gespeichert werden:</b> ") + error;
                r.errorReported = true;
                r.refusedLines << row.line;
            }
        };
        if (recount) {
            bool ok = true;
            if (moved) {
                // The row's own service takes the corrected date and position (with the
                // position's text); the pricing below prices it again.
                const QStringList text = splitCatalogueText(
                    catalogue ? positionText(*catalogue, row.position, letter, row.date) : QString());
                db.exec(QStringLiteral("UPDATE rechpos_1_vesk SET datum = ?, pos_nr = ?, pos_text = ?, "
                                       "pos_text2 = ? WHERE rowid = ?;"),
                        {row.date, row.position, text.at(0), text.at(1), target});
                ok = db.lastError().isEmpty();
            }
            // The case's own law; the practice's provider for a service without one of its own.
            const PricingContext context{letter, law, reductionFactorSwitch};
            const QString failure = ok ? recountStored(db, target, count, context, moved, written.date,
                                                       written.position, &notices)
                                       : db.lastError();
            const QString was = dateToDisplay(moved ? written.date : row.date) + QStringLiteral(", ") + targetCount
                                + QStringLiteral(" x ") + (moved ? written.position : row.position);
            finishRow(failure.isEmpty(), target, failure, was);
            continue;
        }
        const QString catalogueText = catalogue ? positionText(*catalogue, row.position, letter, row.date) : QString();
        const QStringList text = splitCatalogueText(catalogueText);
        // A percentage supplement stores the tax points it takes from the case's services above
        // it on its date, as the service window's direct fill gives them; its total is priced
        // from those points when it is billed.
        const PricingContext context{letter, law, reductionFactorSwitch};
        QString percentAl;
        QString percentTl;
        if (catalogue
            && !percentSupplementPoints(db, *catalogue, row, catalogueText, context, &percentAl, &percentTl)) {
            db.exec(QStringLiteral("ROLLBACK TO manyentry_row;"));
            db.exec(QStringLiteral("RELEASE manyentry_row;"));
            if (!r.errorReported)
                r.paragraphs << QStringLiteral("<table><tr><td bgcolor='#ffcccc'><u>Nicht</u> gespeichert wurden "
                                               "folgende Zeilen:<td></tr></table>");
            r.paragraphs << QStringLiteral("<b>Die Leistung der ") + n
                                + QStringLiteral(". Zeile wurde <u>nicht</u> importiert, Fehler:</b>") + n
                                + QStringLiteral(". Zeile: Der Zuschlag '") + row.position.toHtmlEscaped()
                                + QStringLiteral("' bezieht sich auf keine Tarmed-Leistung dieses Falls vom ")
                                + dateToDisplay(row.date)
                                + QStringLiteral("; bitte zuerst die Hauptleistung erfassen.");
            r.errorReported = true;
            r.refusedLines << row.line;
            continue;
        }
        // The next key of the case: above every key its rows hold, so no later change by key
        // reaches another row.
        const qint64 i = ServiceKeys::next(db, row.patientNr, row.caseNr);
        const QString keyError = i < 0 ? QStringLiteral("Die Leistungen des Falls konnten nicht gelesen werden: ")
                                             + db.lastError()
                                       : QString();
        if (i >= 0 && percentAl.isNull())
            db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,"
                                   "bezif,pos_text,pos_text2) VALUES (?,?,?,?,?,?,'TarM','1','','',?,?);"),
                    {QString::number(i), row.patientNr, row.caseNr, row.date, count, row.position, text.at(0),
                     text.at(1)});
        else if (i >= 0)
            db.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,liste,session,koerper,"
                                   "bezif,pos_text,pos_text2,tpal,tptl) VALUES (?,?,?,?,'1',?,'TarM','1','','',?,?,?,?);"),
                    {QString::number(i), row.patientNr, row.caseNr, row.date, row.position, text.at(0), text.at(1),
                     percentAl, percentTl});
        const bool inserted = keyError.isEmpty() && db.lastError().isEmpty();
        const QString insertedRowid = inserted ? singleValue(db, QStringLiteral("SELECT last_insert_rowid();")) : QString();
        // Priced among the case's services as the window prices a new row: a supplement with its
        // total, a main service with the supplements of its date.
        const QString failure = inserted ? priceNewStored(db, row.patientNr, row.caseNr, insertedRowid.toLongLong(),
                                                          context, &notices)
                                         : keyError;
        finishRow(inserted && failure.isEmpty(), insertedRowid, failure);
    }
    if (!transaction.commit()) {
        r.committed = false;
        r.error = db.lastError();
        r.rowSaved = false;
        r.lastInsertOk = false;
        r.savedCount = 0;
        r.paragraphs << QStringLiteral("<b>Die Leistungen konnten nicht gespeichert werden: ")
                            + db.lastError().toHtmlEscaped() + QStringLiteral("</b>");
        return r;
    }
    if (r.rowSaved) {
        if (r.errorReported)
            r.paragraphs << QStringLiteral("<hr>");
        r.paragraphs << savedTable + QStringLiteral("</tr></table>");
    }
    return r;
}

// ---- overview -----------------------------------------------------------------------------------

namespace {

struct ListFlags {
    bool session = false;
    bool reference = false;
    QString span() const
    {
        return QString::number(4 + (session ? 1 : 0) + (reference ? 1 : 0));
    }
};

QList<ServicePosition> loadPositions(PSQLiteDatabase &db, const QString &table, const QString &nr,
                                     const QString &caseNr, ListFlags *flags)
{
    const QList<ServicePosition> list = loadCasePositions(db, nr, caseNr, table);
    for (const ServicePosition &p : list) {
        flags->session = flags->session || p.session > 1;
        flags->reference = flags->reference || !p.bezif.isEmpty();
    }
    return list;
}

// The case's positions on invoices that count, with their flags.
QList<ServicePosition> loadBilledPositions(PSQLiteDatabase &db, const QString &nr, const QString &caseNr,
                                           ListFlags *flags)
{
    QSet<QString> counting;
    db.forEachRow(QStringLiteral("SELECT DISTINCT r_nr FROM %1 b WHERE k_nr = ? AND k_f_nr = ?;")
                      .arg(billedPositions()),
                  {nr, caseNr}, [&counting](const PSQLiteDatabase::Row &r) { counting.insert(r.value(0).trimmed()); });
    QList<ServicePosition> list;
    for (const ServicePosition &p : loadCasePositions(db, nr, caseNr, QStringLiteral("r_rechpos_1_vesk"))) {
        if (!counting.contains(p.r_nr.trimmed()))
            continue;
        flags->session = flags->session || p.session > 1;
        flags->reference = flags->reference || !p.bezif.isEmpty();
        list.append(p);
    }
    return list;
}

QString headerRows(const QString &span, const QString &patient, const QString &what, const ListFlags &flags)
{
    QString h = QStringLiteral("<br><table><tr><td colspan=") + span
                + QStringLiteral(" bgcolor=#ffcccc align=center><nobr>") + patient + what;
    h += QStringLiteral("<tr bgcolor=#ccffcc><td>Datum</td><td>Pos.-Nr</td><td>Anzahl</td><td>Text</td>");
    if (flags.session)
        h += QStringLiteral("<td>Sitzung</td>");
    if (flags.reference)
        h += QStringLiteral("<td>Bez.zif.</td>");
    return h + QStringLiteral("</tr>");
}

QString serviceRow(const ServicePosition &p, const ListFlags &flags, int cutAbove)
{
    QString text = p.pos_text;
    if (text.size() > cutAbove)
        text = text.left(121) + QStringLiteral(" ...");
    QString h = QStringLiteral("<tr><td>") + dateToDisplay(p.datum) + QStringLiteral("</td><td>")
                + p.pos_nr.toHtmlEscaped() + QStringLiteral("</td><td>") + p.anzahl
                + QStringLiteral("</td><td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
    if (flags.session)
        h += QStringLiteral("<td>") + QString::number(p.session) + QStringLiteral("</td>");
    if (flags.reference)
        h += QStringLiteral("<td>") + p.bezif.toHtmlEscaped() + QStringLiteral("</td>");
    return h + QStringLiteral("</tr>");
}

} // namespace

QString caseOverviewHtml(PSQLiteDatabase &db, const QString &nr, const QString &caseNr)
{
    QString h;
    db.exec(QStringLiteral("SELECT vorname,name,gname,geb FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"), {nr, caseNr});
    const QStringList person = db.rows().value(0);
    const QString name = person.value(1).isEmpty() ? person.value(2) : person.value(1);
    const QString geb = person.value(3);
    const QString birth
        = geb.isEmpty() ? QString() : QStringLiteral(", geb. ") + dateToDisplay(geb);
    const QString patient = QString(name + QLatin1Char(' ') + person.value(0) + birth).toHtmlEscaped()
                            + QStringLiteral(" (Nr ") + nr + QStringLiteral(", Fall ") + caseNr;

    ListFlags openFlags;
    const QList<ServicePosition> open = loadPositions(db, QStringLiteral("rechpos_1_vesk"), nr, caseNr, &openFlags);
    const QString openDate = dateToDisplay(singleValue(
        db, QStringLiteral("SELECT MAX(datum) FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
        {nr, caseNr}));
    const QString billedDate = dateToDisplay(singleValue(
        db,
        QStringLiteral("SELECT MAX(datum) FROM %1 b WHERE k_nr = ? AND k_f_nr = ?;").arg(billedPositions()),
        {nr, caseNr}));

    const QString span = openFlags.span();
    if (!openDate.isEmpty() || !billedDate.isEmpty()) {
        const QString cell = QStringLiteral("<br><table><tr><td colspan=") + span
                             + QStringLiteral(" bgcolor=#eeeeff align=left><nobr>");
        h += cell + QStringLiteral("<b>") + patient + QStringLiteral(")</b></td></tr>");
        if (!billedDate.isEmpty())
            h += cell + QStringLiteral("Datum der zuletzt verrechneten Leistung: ") + billedDate + QStringLiteral("</td></tr>");
        if (!openDate.isEmpty())
            h += cell + QStringLiteral("Datum der zuletzt noch nicht verrechneten Leistung: ") + openDate
                 + QStringLiteral("</td></tr>");
        h += QStringLiteral("</td></tr></table>");
    }

    bool headed = false;
    for (int k = open.size() - 1; k >= 0; --k) {
        const ServicePosition &p = open.at(k);
        if (p.pos_nr.isEmpty())
            continue;
        if (!headed) {
            h += headerRows(span, patient, QStringLiteral("), noch nicht verrechnete Leistungen:</td></tr>"), openFlags);
            headed = true;
        }
        h += serviceRow(p, openFlags, 125);
    }

    ListFlags billedFlags;
    const QList<ServicePosition> billed = loadBilledPositions(db, nr, caseNr, &billedFlags);
    const QString billedSpan = billedFlags.span();
    headed = false;
    int shown = 0;
    int notReached = 0;
    for (int k = billed.size() - 1; k >= 0; --k) {
        const ServicePosition &p = billed.at(k);
        if (!p.r_nr.isEmpty() && p.pos_nr.isEmpty())
            continue;
        if (shown == 100) {
            notReached = k + 1;
            break;
        }
        if (!headed) {
            h += headerRows(billedSpan, patient, QStringLiteral("), in Rechnung gestellte Leistungen:</td></tr>"),
                            billedFlags);
            headed = true;
        }
        h += serviceRow(p, billedFlags, 124);
        ++shown;
    }
    if (!billed.isEmpty() && shown == 0) {
        h += QStringLiteral("<br><table><tr><td colspan=") + billedSpan + QStringLiteral(" bgcolor=#ffcccc align=center><nobr>")
             + patient + QStringLiteral("):</td></tr>");
        h += QStringLiteral("<tr><td colspan=") + billedSpan
             + QStringLiteral(" align=center><br>Keine Leistungspositionen bisher erfasst.</td></tr>");
    } else if (notReached > 0) {
        h += QStringLiteral("<tr><td colspan=") + billedSpan + QStringLiteral("><br>und weitere ")
             + QString::number(notReached) + QStringLiteral(" Positionen ...</td></tr>");
    }
    if (!h.isEmpty())
        h += QStringLiteral("</table>");
    return h;
}

// ---- grid rules ---------------------------------------------------------------------------------

QList<int> fillTargets(const QList<RowState> &rows, EntryColumn column)
{
    QList<int> targets;
    for (int r = rows.size() - 1; r >= 0; --r) {
        const RowState &s = rows.at(r);
        if (s.hidden || !s.entries[column].isEmpty())
            continue;
        bool other = false;
        for (int c = 0; c < 3; ++c)
            other = other || (c != column && !s.entries[c].isEmpty());
        if (other)
            targets << r;
    }
    if (!targets.isEmpty())
        return targets;
    for (int r = rows.size() - 1; r >= 0; --r) {
        if (!rows.at(r).hidden && rows.at(r).selected)
            targets << r;
    }
    return targets;
}

CountEntry readCount(const QString &input)
{
    CountEntry e;
    const QString t = input.simplified();
    if (t.isEmpty())
        return e;
    // Digits only, as many as a count has: a letter typed for a digit ("l" for "1"), a sign, a
    // decimal or a count of ten digits is no count, never read as 0 or cut.
    const bool digits = t.size() <= 9 && std::all_of(t.cbegin(), t.cend(), [](QChar c) {
                            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                        });
    if (!digits) {
        e.kind = CountEntry::Invalid;
        return e;
    }
    e.value = t.toInt();
    e.kind = e.value == 0 ? CountEntry::Zero : CountEntry::Whole;
    e.text = QString::number(e.value);
    return e;
}

QString countRefusal(const QString &input)
{
    switch (readCount(input).kind) {
    case CountEntry::Empty:
        return QStringLiteral("Bitte eine Anzahl eingeben (0 löscht die Leistung).");
    case CountEntry::Invalid:
        return QStringLiteral("Die Anzahl '%1' ist keine ganze Zahl; erlaubt sind 1, 2, ... und 0, die die "
                              "Leistung löscht.")
            .arg(input.simplified());
    default:
        return QString();
    }
}

SaveQuestions saveQuestions(PSQLiteDatabase &db, const QList<EntryRow> &rows, const QDate &today)
{
    SaveQuestions q;
    QHash<QString, QDate> births;
    for (const EntryRow &row : rows) {
        const CountEntry count = readCount(row.count);
        // Only what the save would store as it stands: a deletion, a refusal or an unchanged row
        // asks nothing.
        if (row.patientNr.isEmpty() || row.caseNr.isEmpty() || row.caseDeleted || row.position.isEmpty()
            || !isStoredDate(row.date) || count.kind != CountEntry::Whole)
            continue;
        const WrittenRow &written = row.written;
        const bool sameKey = written.isSet() && written.date == row.date && written.position == row.position;
        if (sameKey && written.count == count.text)
            continue;
        const QString who = QString::number(row.line) + QStringLiteral(". Zeile (")
                            + QString(row.name + QLatin1Char(' ') + row.firstName).simplified() + QStringLiteral("): ");
        const QString caseKey = row.patientNr + QLatin1Char('/') + row.caseNr;
        if (!births.contains(caseKey)) {
            QString error;
            births.insert(caseKey, EntryChecks::birthDateOf(db, row.patientNr, row.caseNr, &error));
            if (!error.isEmpty()) {
                q.error = error;
                return q;
            }
        }
        const QString date = EntryChecks::unusualDateText(storedDay(row.date), births.value(caseKey), today);
        if (!date.isEmpty()) {
            q.dates << who + date;
            q.dateLines << row.line;
        }
        if (EntryChecks::isUnusualCount(count.value)) {
            q.counts << who + count.text + QStringLiteral(" x ") + row.position;
            q.countLines << row.line;
        }
        // The row's own service (stored by it before, now corrected or recounted) is no other one.
        if (sameKey)
            continue;
        QString error;
        QList<EntryChecks::HeldService> held
            = EntryChecks::servicesOnDay(db, row.patientNr, row.caseNr, row.date, row.position, true, QString(), &error);
        if (!error.isEmpty()) {
            q.error = error;
            return q;
        }
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&written](const EntryChecks::HeldService &s) {
                                      return written.rowid > 0 && s.rowid == written.rowid;
                                  }),
                   held.end());
        if (!held.isEmpty()) {
            q.held << who + EntryChecks::heldText(row.position, row.date, held);
            q.heldLines << row.line;
        }
    }
    return q;
}

QString clipboardText(const QString &date, const QString &position, const QString &count)
{
    return QStringLiteral("Datum\tPositionNr\tAnzahl\n") + date.trimmed() + QLatin1Char('\t') + position.trimmed()
           + QLatin1Char('\t') + count.trimmed();
}

bool parseClipboard(const QString &text, QStringList *entries)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() != 2 || lines.at(0) != QLatin1String("Datum\tPositionNr\tAnzahl"))
        return false;
    const QStringList fields = lines.at(1).split(QLatin1Char('\t'));
    if (fields.size() <= 2)
        return false;
    *entries = fields.mid(0, 3);
    return true;
}

} // namespace ManyEntry
