// Rows of the catalogue add-position dialogs, own tariffs and the laboratory surcharge.
#include "positionadding.h"
#include "rowcalculation.h"

#include "basetext.h"
#include "billingsettings.h"
#include "cataloguereading.h"
#include "messagesink.h"
#include "numbers.h"
#include "positionamount.h"
#include "positionprice.h"
#include "positionrow.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "taxpoints.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <QSet>
#include <QUrl>

namespace {

using namespace ServiceColumn;

// Builds the grid rows for positions picked from the catalogues or the own tariffs, and keeps the
// laboratory surcharge rows in step with the analyses they belong to. A picked line is first
// tested for count and identifying numbers and shown as HTML; then it is read again from the
// catalogue for the service date and the case's language and turned into a row. VAT rate and
// tax-point value are looked up before a row is filled with them, and an unknown one gives a
// message and an empty list in place of a row. The surcharge functions work on the finished rows,
// matching them by date, session and the start of their text.
QStringList emptyRow()
{
    QStringList r;
    for (int i = 0; i < Count; ++i)
        r << QString();
    return r;
}

QString dateItem(const QString &date)
{
    return dateToDisplay(dateToStored(date));
}

// The rows of a catalogue statement whose second bound value is the language: those in the
// case's language, else the German ones (serviceTextLanguages), so that a list without rows in
// the case's language still gives the position its text and points.
QList<QStringList> rowsInServiceLanguage(PSQLiteDatabase &db, const QString &sql, QVariantList params,
                                         const QString &language)
{
    // Each pass overwrites the value at index 1, so params must hold at least two values. The
    // first language that yields rows supplies all of them; rows of two languages are never mixed.
    for (const QString &l : serviceTextLanguages(language)) {
        params[1] = l;
        db.exec(sql, params);
        if (!db.rows().isEmpty())
            return db.rows();
    }
    return {};
}

// CODE, NAME, TP of LABOR or PHYSIO valid at the date; empty without a row or database.
QStringList pointsCatalogueRow(const QString &table, const QString &code, const QString &language,
                               const QString &date)
{
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return {};
    PSQLiteDatabase &db = *catalogue;
    // A table name cannot be a bound value, so it is joined into the statement; the callers pass
    // only the constants LABOR and PHYSIO. Both ends of the validity period count as valid, and
    // value(0) gives an empty list when no row was found.
    const QStringList row
        = rowsInServiceLanguage(db,
                                QStringLiteral("SELECT CODE,NAME,TP FROM ") + table
                                    + QStringLiteral(" WHERE CODE = ? AND LANGUAGE = ? AND VALID_FROM <= ? "
                                                     "AND VALID_TO >= ?;"),
                                {code, language, date, date}, language)
              .value(0);
    return row;
}

QString blockP(const QString &title, const QString &text)
{
    return QStringLiteral("<hr><b>") + title + QStringLiteral(":</b><p>") + text + QStringLiteral("</p><br>");
}

QString blockInline(const QString &title, const QString &text)
{
    return QStringLiteral("<hr><b>") + title + QStringLiteral(":</b>&nbsp;") + text + QStringLiteral("<br>");
}

// Besides blank text only the exact text "0" counts as not given; "0.00" is a given value here.
bool givenValue(const QString &v)
{
    const QString t = v.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

QString countOf(const QStringList &row)
{
    return row.value(Quantity);
}

} // namespace

QString wrongCountText()
{
    return QStringLiteral("Bitte geben Sie eine korrekte Anzahl (1, 2,...) ein!");
}

QString wrongDateText()
{
    return QStringLiteral("Bitte geben Sie ein korrektes Datum ein!");
}

bool isAcceptedCount(CatalogueKind kind, const QString &count)
{
    const QString t = count.trimmed();
    if (t.isEmpty())
        return false;
    // Medicaments may be counted in fractions, so 0.5 is accepted for them. For the other kinds
    // toInt gives 0 for any text that is no whole number, which refuses "1.5" and "abc" in the
    // same way as "0".
    if (kind == CatalogueKind::Medicament)
        return amountOf(t) != 0.0;
    return t.toInt() != 0;
}

bool isPlainCount(const QString &count, bool decimals)
{
    QString t = count.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty() || t.count(QLatin1Char('.')) > 1
        || !std::all_of(t.cbegin(), t.cend(),
                        [](QChar c) { return c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }))
        return false;
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && value > 0 && std::isfinite(value) && (decimals || value == std::floor(value));
}

QString sessionText(const QString &session)
{
    // Blank or unreadable text gives 0 from toInt and therefore session "1", just as a stored 0
    // does; " 03 " becomes "3".
    const int s = session.trimmed().toInt();
    return s == 0 ? QStringLiteral("1") : QString::number(s);
}

// The values of the picked line are set first and stay when the catalogue cannot be opened or does
// not hold the code. The validity dates come only from a catalogue row, so they are not filled in
// that case.
MigelItem migelItemForDialog(const QStringList &line, const QString &language)
{
    MigelItem item;
    item.code = line.value(0);
    item.text = line.value(1);
    item.quantity = line.value(2);
    item.unit = line.value(3);
    item.price = line.value(4);
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return item;
    PSQLiteDatabase &db = *catalogue;
    // An item has a row per period: the newest describes it.
    const QList<QStringList> rows
        = rowsInServiceLanguage(db,
                                QStringLiteral("SELECT CODE,NAME,TP,QUANTITY,UNIT,VALID_FROM,VALID_TO FROM MIGEL "
                                               "WHERE CODE = ? AND LANGUAGE = ? ORDER BY VALID_FROM DESC;"),
                                {item.code, language}, language);
    if (rows.isEmpty())
        return item;
    const QStringList &r = rows.first();
    item.code = r.value(0);
    item.text = r.value(1);
    item.price = r.value(2);
    item.quantity = r.value(3);
    item.unit = r.value(4);
    item.validFrom = dateToDisplay(r.value(5));
    item.validTo = dateToDisplay(r.value(6));
    return item;
}

// Keeps a list usable after its last period has ended: with a newest VALID_TO of 20231231, the
// date 20240115 is read as 20231231, while 20230601 stays as it is. The maximum is that of the
// whole table, so a code that ended earlier than the list is still not found. With an empty table
// or no database the date is returned unchanged.
QString catalogueReadDate(const QString &table, const QString &date)
{
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return date;
    PSQLiteDatabase &db = *catalogue;
    db.exec(QStringLiteral("SELECT MAX(VALID_TO) FROM ") + table + QLatin1Char(';'));
    const QString newest = db.rows().value(0).value(0).trimmed();
    if (!newest.isEmpty() && newest.toLongLong() < date.toLongLong())
        return newest;
    return date;
}

QString catalogueDialogCaption(CatalogueKind kind, const QStringList &line)
{
    switch (kind) {
    case CatalogueKind::Medicament:
        return QStringLiteral("Medikament hinzufügen (") + line.value(0) + QLatin1Char(')');
    case CatalogueKind::Laboratory:
        return QStringLiteral("Laboranalyse hinzufügen (") + line.value(0) + QLatin1Char(')');
    case CatalogueKind::Physiotherapy:
        return QStringLiteral("Physio-Position hinzufügen (") + line.value(0) + QLatin1Char(')');
    case CatalogueKind::Migel:
        return QStringLiteral("Material hinzufügen (Nr ") + line.value(0) + QLatin1Char(')');
    }
    return QString();
}

QString labSurchargeUnknownRefusal(const QList<QStringList> &rows)
{
    // Both conditions are needed for a refusal: settings that were not read and at least one
    // analysis among the rows. Rows without an analysis, and an empty list, pass even when the
    // settings are unknown.
    if (!pricingSwitchesUnread || std::none_of(rows.begin(), rows.end(), isLabAnalysis))
        return QString();
    return QStringLiteral("Die Datei 'vesk.ini' konnte beim Programmstart nicht gelesen werden: ob der "
                          "Labor Zuschlag gilt, ist nicht bekannt, die Laboranalyse wird nicht erfasst. "
                          "Bitte die Datei prüfen (Zugriffsrechte, Datenträger) und das Programm neu "
                          "starten.");
}

QString catalogueLineRefusal(CatalogueKind kind, const QStringList &line)
{
    // Columns 3 and 7 are the two numbers catalogueServiceRow chooses from for the row's position
    // number; with neither of them the row would have an empty one. The other kinds are identified
    // by their code and always pass.
    if (kind != CatalogueKind::Medicament || givenValue(line.value(3)) || givenValue(line.value(7)))
        return QString();
    return QStringLiteral("Das Medikament '") + line.value(0).trimmed()
           + QStringLiteral("' hat weder eine Swissmedic-Nr noch einen Pharmacode. Ohne eine "
                            "dieser Nummern kann es "
                            "nicht als Leistung erfasst werden.");
}

QString cataloguePanelHtml(CatalogueKind kind, const QStringList &line, const MigelItem &migel)
{
    QString html;
    // The columns of line change their meaning with the kind: column 3 is the Swissmedic number of
    // a medicament, the anonymous code of an analysis and the limitation of a physiotherapy
    // position. For MiGeL nothing is read from line; all values come from migel, which has to be
    // filled by migelItemForDialog beforehand.
    switch (kind) {
    case CatalogueKind::Medicament: {
        html += blockP(QStringLiteral("Medikament Name"), line.value(0).trimmed());
        html += blockP(QStringLiteral("Substanz"), line.value(1));
        html += blockP(QStringLiteral("Preis"), line.value(2).trimmed());
        const QString swissmedic = line.value(3).trimmed();
        if (!swissmedic.isEmpty())
            html += QStringLiteral("<hr><b>SwissMedic-Nr:</b>&nbsp;") + swissmedic + QStringLiteral("<br>");
        else
            html += QStringLiteral("<hr><b>SwissMedic-Nr:</b><p>Keine SwissMedic-Nr!<br>Möglicherweise wird es "
                                   "deshalb von der Versicherung <b>nicht</b> bezahlt!</p><br>");
        if (!line.value(4).isEmpty())
            html += blockInline(QStringLiteral("Generikum"), line.value(4));
        if (!line.value(5).isEmpty())
            html += blockInline(QStringLiteral("Selbstbehalt -20%"), line.value(5));
        if (!line.value(6).isEmpty())
            html += blockInline(QStringLiteral("Limitation"), line.value(6));
        const QString pharmacode = line.value(7).trimmed();
        html += blockP(QStringLiteral("Pharmacode"),
                       pharmacode.isEmpty() ? QStringLiteral("Kein Pharmacode!") : pharmacode);
        break;
    }
    case CatalogueKind::Laboratory:
        html += blockP(QStringLiteral("Analyse Name"), line.value(1));
        html += blockP(QStringLiteral("Preis"), line.value(2));
        if (givenValue(line.value(3)))
            html += blockP(QStringLiteral("Anonymer Code"), line.value(3));
        if (givenValue(line.value(4)))
            html += blockP(QStringLiteral("Interpretation / Limitation"), line.value(4));
        break;
    case CatalogueKind::Physiotherapy:
        html += blockP(QStringLiteral("Physio-Positionstext"), line.value(1));
        html += blockP(QStringLiteral("Preis"), line.value(2));
        if (givenValue(line.value(3)))
            html += blockP(QStringLiteral("Limitation"), line.value(3));
        if (givenValue(line.value(4)))
            html += blockP(QStringLiteral("Interpretation"), line.value(4));
        break;
    case CatalogueKind::Migel:
        html += blockP(QStringLiteral("MiGeL Positionstext"), migel.text);
        if (givenValue(migel.quantity))
            html += blockP(QStringLiteral("Einheit"), migel.quantity + QLatin1Char(' ') + migel.unit);
        else
            html += blockP(QStringLiteral("Einheit"), migel.unit);
        html += blockP(QStringLiteral("Preis"), migel.price);
        html += blockP(QStringLiteral("Gültig"), QStringLiteral("Von ") + migel.validFrom + QStringLiteral(" bis ")
                                                      + migel.validTo);
        break;
    }
    return html;
}

// Returns a row of Count texts, or an empty list once the reason has been shown, when the VAT rate
// or the tax-point value of the date is unknown. Medicaments and material carry a price of their
// own with the neutral factor 1.00; laboratory and physiotherapy carry tax points with the value
// valid at the date.
QStringList catalogueServiceRow(CatalogueKind kind, const QStringList &line, const QString &date,
                                const QString &count, const QString &session,
                                const QString &language)
{
    // The list's VAT rate first: while it is not known no row is made (never one at 0 %).
    const BillingValue vatOfKind = kind == CatalogueKind::Medicament   ? BillingValue::VatMedicaments
                                   : kind == CatalogueKind::Laboratory ? BillingValue::VatLaboratory
                                   : kind == CatalogueKind::Migel      ? BillingValue::VatMigel
                                                                       : BillingValue::VatPhysio;
    const KnownBillingValue vat = vatRateAt(vatOfKind, date);
    if (!vat.known()) {
        Messages::show(QLatin1Char(' ') + vat.refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
        return QStringList();
    }
    QStringList r = emptyRow();
    r[Date] = dateItem(date);
    r[Session] = sessionText(session);
    switch (kind) {
    case CatalogueKind::Medicament: {
        const QString price = line.value(2).trimmed();
        const QString swissmedic = line.value(3).trimmed();
        const QString pharmacode = line.value(7).trimmed();
        r[Quantity] = count;
        // The Swissmedic number goes first and the pharmacode is used only without one; a "0" in
        // either column counts as missing.
        r[Number] = givenValue(swissmedic) ? swissmedic : givenValue(pharmacode) ? pharmacode : QString();
        r[Text] = line.value(0);
        r[Price] = price.isEmpty() ? QString() : normalizePrice(price);
        r[TpwAl] = QStringLiteral("1.00");
        r[List] = QStringLiteral("Medi");
        r[Vat] = vat.value;
        break;
    }
    case CatalogueKind::Laboratory:
    case CatalogueKind::Physiotherapy: {
        const bool lab = kind == CatalogueKind::Laboratory;
        const QString table = lab ? QStringLiteral("LABOR") : QStringLiteral("PHYSIO");
        QString code = line.value(0);
        QString name = line.value(1);
        QString points = line.value(2);
        // The line may come from another language or period than the service, so code, name and
        // points are replaced together by the row valid at the date. When nothing is found, the
        // three values of the line stay in use.
        const QStringList found = pointsCatalogueRow(table, code, language, catalogueReadDate(table, date));
        if (!found.isEmpty()) {
            code = found.value(0);
            name = found.value(1);
            points = found.value(2);
        }
        QString error;
        const QString value
            = taxPointValue(date, lab ? QStringLiteral("Labor") : QStringLiteral("Physiotherapie"), &error);
        // The test is for a null string, not an empty one: null is how taxPointValue reports that
        // it has no value, with the reason in error.
        if (value.isNull()) {
            // No tax-point value for the date: no row, never one without a value.
            Messages::show(QLatin1Char(' ') + error + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
            return QStringList();
        }
        // These two kinds are counted in whole units: " 3 " becomes 3, but "2.5" would become 0,
        // so the count has to pass isAcceptedCount before it gets here. The other two kinds keep
        // the count as typed.
        const int n = count.trimmed().toInt();
        r[Quantity] = QString::number(n);
        r[Number] = code;
        r[Text] = name;
        r[TpAl] = points.trimmed().isEmpty() ? QString() : normalizePrice(points.trimmed());
        r[TpwAl] = value;
        r[List] = lab ? QStringLiteral("Lab") : QStringLiteral("Phy");
        r[Vat] = vat.value;
        break;
    }
    case CatalogueKind::Migel: {
        // The item is read twice. This call gives its newest period, and the statement below
        // replaces it by the period valid at the service date. For an item with one price for 2023
        // and another for 2024, a service of 20230510 thus ends with the 2023 price; without a
        // period for that date the newest values remain.
        MigelItem item = migelItemForDialog(line, language);
        CatalogueReading reading;
        if (PSQLiteDatabase *catalogue = reading.database()) {
            const QString at = catalogueReadDate(QStringLiteral("MIGEL"), date);
            const QStringList found
                = rowsInServiceLanguage(*catalogue,
                                        QStringLiteral("SELECT CODE,NAME,TP,QUANTITY,UNIT FROM MIGEL WHERE CODE = ? "
                                                       "AND LANGUAGE = ? AND VALID_FROM <= ? AND VALID_TO >= ?;"),
                                        {item.code, language, at, at}, language)
                      .value(0);
            if (!found.isEmpty()) {
                item.code = found.value(0);
                item.text = found.value(1);
                item.price = found.value(2);
                item.quantity = found.value(3);
                item.unit = found.value(4);
            }
        }
        // The package is added to the text so that the row shows what one unit is: text "Verband",
        // quantity "10" and unit "Stück" give "Verband: 10 Stück". With only one of the two, that
        // one follows the colon alone.
        QString text = item.text;
        if (!item.quantity.isEmpty() && !item.unit.isEmpty())
            text += QStringLiteral(": ") + item.quantity + QLatin1Char(' ') + item.unit;
        else if (!item.quantity.isEmpty())
            text += QStringLiteral(": ") + item.quantity;
        else if (!item.unit.isEmpty())
            text += QStringLiteral(": ") + item.unit;
        QString price = item.price;
        price.replace(QLatin1Char(','), QLatin1Char('.'));
        r[Quantity] = count;
        r[Number] = item.code;
        r[Text] = text;
        r[Price] = price;
        r[TpwAl] = QStringLiteral("1.00");
        r[List] = QStringLiteral("MiGe");
        r[Vat] = vat.value;
        break;
    }
    }
    return r;
}

namespace {

// The date and session of a row as every run bills them: a blank session (a row typed into the
// grid) is session 1.
QString dayOf(const QStringList &r)
{
    // The key looks like "20240305/1". A row with a blank session and one with session 1 get the
    // same key, which lets a typed row match a row from a dialog.
    return dateToStored(r.value(Date).trimmed()) + QLatin1Char('/')
           + QString::number(Platform::billedSession(r.value(Session)));
}

// How many analyses a row counts for its surcharge (or a surcharge row counts of its cap): its
// count read as the invoice bills it ("2", "2.0" and "2,0" alike), whole ones only; a count that
// is no number counts none.
int analysesOf(const QStringList &r)
{
    const double count = Platform::decimalNumber(r.value(Quantity));
    // The small addition keeps a count such as 2.9999999999, left by floating-point arithmetic,
    // from being cut to 2. A real fraction is still cut, 2.7 to 2, and zero or a negative count
    // gives 0.
    return count > 0 ? int(std::floor(count + 1e-9)) : 0;
}

} // namespace

QString surchargeCodeOfAnalysis(const QStringList &r)
{
    // The order of the two tests matters: a text starting with "Area(C" also starts with "Area(",
    // so the shorter test placed first would give each analysis the code 4707.20. Only the start
    // of the text decides, so a row whose text was rewritten no longer counts as an analysis.
    const QString text = r.value(Text);
    if (text.startsWith(QLatin1String("Area(C")))
        return QStringLiteral("4707.10");
    if (text.startsWith(QLatin1String("Area(")))
        return QStringLiteral("4707.20");
    return QString();
}

bool isLabSurcharge(const QStringList &r)
{
    const QString number = r.value(Number).trimmed();
    return number == QLatin1String("4707.10") || number == QLatin1String("4707.20");
}

// The highest count of the surcharge per day and session, as labSurchargeChanges applies it. A
// code that is neither surcharge gives 0.
int labSurchargeCap(const QString &code)
{
    return code.trimmed() == QLatin1String("4707.10") ? 12 : code.trimmed() == QLatin1String("4707.20") ? 24 : 0;
}

bool isLabAnalysis(const QStringList &row)
{
    return !surchargeCodeOfAnalysis(row).isEmpty();
}

QList<QStringList> labSurchargesWithoutAnalysis(const QList<QStringList> &rows)
{
    // Two passes are needed because a surcharge may stand above its analyses in the grid. The code
    // is part of the key, so an analysis that calls for 4707.20 does not support a 4707.10 of the
    // same day and session, and an analysis with count 0 supports none.
    QSet<QString> counted; // code + date + session with an analysis
    for (const QStringList &r : rows) {
        const QString code = surchargeCodeOfAnalysis(r);
        if (!code.isEmpty() && analysesOf(r) > 0)
            counted.insert(code + QLatin1Char('/') + dayOf(r));
    }
    QList<QStringList> alone;
    for (const QStringList &r : rows) {
        if (isLabSurcharge(r) && !counted.contains(r.value(Number).trimmed() + QLatin1Char('/') + dayOf(r)))
            alone << r;
    }
    return alone;
}

// Works out what must change in the rows of one day and session without touching rows itself. All
// indexes in the result refer to the list as passed in, so the changed counts have to be applied
// before the removals, and the removals in the order given. A row can appear in both lists.
SurchargeChanges labSurchargeChanges(const QList<QStringList> &rows, const QString &date,
                                     const QString &session, const QString &language,
                                     const QList<QStringList> &billedElsewhere)
{
    SurchargeChanges changes;
    int sumC = 0; // 4707.10
    int sumOther = 0; // 4707.20
    // A blank session (a row typed into the grid) is session 1, as every run bills it: a typed
    // analysis counts towards the surcharge of session 1, never gets one of its own.
    const int billed = Platform::billedSession(session);
    // The date parameter is compared as it is with the stored form of the row's date, so it must
    // be passed as yyyyMMdd; in display form no row would match.
    const auto sameDay = [&](const QStringList &r) {
        return dateToStored(r.value(Date)) == date && Platform::billedSession(r.value(Session)) == billed;
    };
    for (const QStringList &r : rows) {
        if (!sameDay(r))
            continue;
        const QString code = surchargeCodeOfAnalysis(r);
        if (code == QLatin1String("4707.10"))
            sumC += analysesOf(r);
        else if (!code.isEmpty())
            sumOther += analysesOf(r);
    }
    // The cap holds for the day, whatever invoice its rows are on: the surcharges billed on other
    // invoices take their part of it first, these rows bill at most what they left.
    int billedC = 0;
    int billedOther = 0;
    for (const QStringList &r : billedElsewhere) {
        if (!sameDay(r))
            continue;
        const QString number = r.value(Number).trimmed();
        if (number == QLatin1String("4707.10"))
            billedC += analysesOf(r);
        else if (number == QLatin1String("4707.20"))
            billedOther += analysesOf(r);
    }
    // With 30 analyses and 20 surcharges billed elsewhere, 24 - 20 leaves 4, so 4 are billed here.
    // With 25 billed elsewhere the remainder is -1, and the outer qMax turns it into 0 so that no
    // negative count reaches a row.
    sumOther = qMax(0, qMin(sumOther, labSurchargeCap(QStringLiteral("4707.20")) - billedOther));
    sumC = qMax(0, qMin(sumC, labSurchargeCap(QStringLiteral("4707.10")) - billedC));

    // This working copy takes up each change as it is decided, so that the removal loop at the end
    // sees the new counts and not those passed in.
    QList<QStringList> after = rows;
    const auto surcharge = [&](const QString &code, int sum) {
        if (sum <= 0) {
            // The analyses of the day were deleted, moved or counted down to none: their
            // surcharge goes with them.
            for (QStringList &r : after) {
                // The 0 is written to the working copy only and not reported as a changed count;
                // the loop at the end finds it and lists the row for removal.
                if (r.value(Number) == code && sameDay(r))
                    r[Quantity] = QStringLiteral("0");
            }
            return;
        }
        // One row per code carries the whole sum. With rows of 3 and 2 and a sum of 4, the first
        // is set to 4 and the second to 0, which the loop at the end then removes.
        bool first = true;
        for (int i = 0; i < after.size(); ++i) {
            const QStringList &r = after.at(i);
            if (r.value(Number) != code || !sameDay(r))
                continue;
            const QString count = first ? QString::number(sum) : QStringLiteral("0");
            // Cleared before the count is compared, so that a row already holding the right count
            // is still taken as found; otherwise a second surcharge row would be appended next to
            // it.
            first = false;
            if (r.value(Quantity) == count)
                continue;
            changes.changed.append({i, count});
            after[i][Quantity] = count;
        }
        if (!first)
            return;
        QStringList line = {code, QString(), QString()};
        QStringList row = catalogueServiceRow(CatalogueKind::Laboratory, line, date, QString::number(sum),
                                              session, language);
        const QStringList found
            = pointsCatalogueRow(QStringLiteral("LABOR"), code, language, catalogueReadDate(QStringLiteral("LABOR"), date));
        row[Number] = code;
        if (found.isEmpty()) {
            row[Text].clear();
            row[TpAl] = QStringLiteral("0.00");
        }
        changes.appended.append(row);
        after.append(row);
    };
    surcharge(QStringLiteral("4707.10"), sumC);
    surcharge(QStringLiteral("4707.20"), sumOther);
    // Going backwards lists the highest index first, so removing rows in this order does not shift
    // the indexes still to come. The loop is not limited to the day and session: a row of any date
    // whose number starts with 4707 and whose count is below 1 is listed.
    for (int i = after.size() - 1; i >= 0; --i) {
        if (Platform::decimalNumber(countOf(after.at(i))) < 1 && after.at(i).value(Number).startsWith(QLatin1String("4707")))
            changes.removed.append(i);
    }
    return changes;
}

// The line holds number, text, tax points and price, in that order. A price other than zero wins
// and the points are then left out: points 12.5 with price 40 give a row with price 40 and factor
// 1.00, while points 12.5 with price 0 give the points and the practice's own value. With neither,
// the row has no amount.
QStringList ownTariffServiceRow(const QStringList &line, const QString &date, const QString &count)
{
    const QString number = line.value(0).trimmed();
    const QString points = line.value(2).trimmed();
    const QString price = line.value(3).trimmed();
    // The VAT rate of services, and for tax points the own tax-point value: while one of them is
    // not known no row is made (never 0 % and never 1.00 in place of the practice's value).
    const KnownBillingValue vat = vatRateAt(BillingValue::VatServices, date);
    // The own tax-point value is asked for only when the row will be priced by points. In the
    // other cases the fixed 1.00 counts as known, so a practice without that setting can still
    // bill tariffs that have a price.
    const KnownBillingValue own = isEmptyOrZero(price) && !points.isEmpty()
                                      ? billingValue(BillingValue::OwnTariffTaxPoint)
                                      : KnownBillingValue{QStringLiteral("1.00"), QString()};
    // VAT comes first in the list and the loop stops at the first unknown value, so one message is
    // shown even when both are unknown.
    for (const KnownBillingValue &needed : {vat, own}) {
        if (!needed.known()) {
            Messages::show(QLatin1Char(' ') + needed.refusal + QLatin1Char(' '), 8000, QStringLiteral("Fehler"));
            return QStringList();
        }
    }
    QStringList r;
    // The row ends with the Vat column, while emptyRow goes by Count; columns are then written by
    // index, so each one set below must not lie after Vat.
    for (int i = 0; i <= Vat; ++i)
        r << QString();
    const int n = count.trimmed().toInt();
    r[Date] = dateItem(date);
    r[Quantity] = QString::number(n);
    r[Number] = number;
    r[Text] = line.value(1);
    r[List] = QStringLiteral("Talt");
    r[Session] = QStringLiteral("1");
    r[Vat] = vat.value;
    if (!isEmptyOrZero(price)) {
        r[Price] = normalizePrice(price);
        r[TpwAl] = QStringLiteral("1.00");
    } else if (!points.isEmpty()) {
        // Priced as lookupOwnTariffPosition prices it again: no value counts as 1.00.
        QString value = own.value;
        if (isEmptyOrZero(value))
            value = QStringLiteral("1.00");
        r[TpAl] = points;
        r[TpwAl] = value;
    }
    return r;
}

// Searches by the first word of the name only, since strength and form follow after a blank:
// "Name, Tabl 500 mg" becomes "Name" once the comma is removed. Language "F" leads to the French
// pages and any other letter to the German ones.
QString compendiumAddress(const QString &name, const QString &language)
{
    QString word = name;
    const int blank = word.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        word = word.left(blank);
    word = word.trimmed().remove(QLatin1Char(','));
    // The word is a path part of the address: characters with a meaning there are encoded.
    const QString path = language == QLatin1String("F") ? QStringLiteral("/fr") : QStringLiteral("/de");
    // Without the encoding a slash in the word would split the path; "A/B" becomes "A%2FB" and
    // stays one part of it.
    return QStringLiteral("https://compendium.ch/search/all/") + QString::fromLatin1(QUrl::toPercentEncoding(word))
           + path;
}
