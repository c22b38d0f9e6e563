// The practice program's own rule check of recorded service positions.
#include "positioncheck.h"

#include "caselaw.h"
#include "medicamentmonths.h"
#include "positionamount.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "taxpoints.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// Checks recorded service positions against the tariff databases and returns German HTML texts, an
// entry for each row that has something to report. The entry point opens or borrows the databases,
// sorts the caller's list and hands both to one run object. That object checks a row's own data
// first, because the later steps cut the date by fixed character places, and then branches on the
// position's list to the TARMED rules, the own-tariff notice or a lookup in the other catalogues.
// A second path uses the same object only to find supplements billed without their reference
// position, and turns the result into a single message.
const QString lineEnd = QStringLiteral("<br>");

// A yyyyMMdd date (8 characters) as dd.MM.yyyy; other texts unchanged.
QString displayDate(const QString &date)
{
    // Example: "20240315" gives "15" + "." + "03" + "." + "2024". A text that already holds a dot
    // is returned as it is, so converting twice does no harm.
    if (!date.contains(QLatin1Char('.')) && date.size() == 8)
        return date.mid(6, 2) + QLatin1Char('.') + date.mid(4, 2) + QLatin1Char('.') + date.left(4);
    return date;
}

// dd.MM.yyyy as yyyyMMdd.
QString queryDate(const QString &display)
{
    // Cuts by place, so the text must be a full dd.MM.yyyy: "15.03.2024" gives "2024" + "03" +
    // "15". In this form the order of the texts is the order of the days, which the GUELTIG_VON
    // and GUELTIG_BIS comparisons in the SQL need.
    return display.right(4) + display.mid(3, 2) + display.left(2);
}

double number(const QString &text)
{
    return text.trimmed().toDouble();
}

// Each word stops at the letter P because checkRow appends "osition: " to it: "TarM" ends up as
// "Tarmed-Position: ", "Medi" as "Medikamentenposition: ". Change the two places together.
QString kindWord(const QString &list)
{
    if (list == QLatin1String("TarM"))
        return QStringLiteral("Tarmed-P");
    if (list == QLatin1String("Talt"))
        return QStringLiteral("Eigene P");
    if (list == QLatin1String("Medi"))
        return QStringLiteral("Medikamentenp");
    if (list == QLatin1String("Lab"))
        return QStringLiteral("Labor-P");
    if (list == QLatin1String("Phy"))
        return QStringLiteral("Physio-P");
    if (list == QLatin1String("MiGe"))
        return QStringLiteral("MiGeL-P");
    return QStringLiteral("P");
}

// The first row of a statement, or an empty list (a failing statement counts as no row).
QStringList firstRow(PSQLiteDatabase &db, const QString &sql, const QVariantList &params)
{
    // The callers read cells with value(), which gives an empty text beyond the end of the list,
    // so an empty result can be read cell by cell without a check.
    if (db.exec(sql, params) < 1 || !db.lastError().isEmpty())
        return QStringList();
    return db.rows().value(0);
}

// An open database the check owns or borrows; owned ones are closed and deleted at the end.
struct DatabaseHandle
{
    // The pointer the check works with, whether the database is borrowed or owned. For an owned
    // one it points at the object held by `owned` and must not be used after the handle is gone.
    PSQLiteDatabase *db = nullptr;
    std::unique_ptr<PSQLiteDatabase> owned;
    ~DatabaseHandle()
    {
        // A borrowed database stays open for its caller. As this runs in the destructor, the early
        // returns in validatePositions close an already opened catalogue too.
        if (owned)
            owned->close();
    }
};

// The TARMED file of the case, by the one rule of the catalogue of a law; without a case the one
// of KVG.
QString tarmedFileFor(const ServicePosition &first)
{
    // The fallback is worked out first, so that a position without patient or case number, or a
    // failed connection, still gets a catalogue. A case that isn't found ends at the same file,
    // since the missing row yields an empty law code.
    const QString file = tarmedCatalogueFile(lawOfCode(QString()));
    const QString patient = first.k_nr.trimmed();
    const QString caseNr = first.k_f_nr.trimmed();
    if (patient.isEmpty() || caseNr.isEmpty())
        return file;
    PSQLiteDatabase practice;
    if (!connectDatabase(&practice))
        return file;
    practice.exec(QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND "
                                 "f_nr = ?;"),
                  {patient, caseNr});
    const QString law = lawOfCode(practice.rows().value(0).value(0));
    practice.close();
    return tarmedCatalogueFile(law);
}

// Birth date limits of the age rule, measured back from the reference day.
QDate minusUnits(const QDate &day, int count, int unit)
{
    // Counts back in calendar units, not in fixed numbers of days. addMonths and addYears move to
    // the last day of the month where the day doesn't exist: 31.03.2024 less one month is
    // 29.02.2024.
    switch (unit) {
    case 21:
        return day.addDays(-qint64(count));
    case 22:
        return day.addDays(-7 * qint64(count));
    case 23:
        return day.addMonths(-count);
    case 26:
        return day.addYears(-count);
    default:
        return day;
    }
}

QString unitText(int unit)
{
    switch (unit) {
    case 21:
        return QStringLiteral("Tag/e");
    case 22:
        return QStringLiteral("Woche/n");
    case 23:
        return QStringLiteral("Monat/e");
    default:
        return QStringLiteral("Jahr/e");
    }
}

// One run of the check over the sorted positions.
class PositionCheck
{
public:
    // Positions and databases are kept as references, so they must outlive the object, and the
    // list must not be reordered or resized while it is in use: m_dates is filled once here and
    // matched to the rows by index.
    PositionCheck(const QList<ServicePosition> &positions, PSQLiteDatabase &tarmed,
                  PSQLiteDatabase &tariffs, const QString &sex, const QString &birth, bool own)
        : m_positions(positions)
        , m_tarmed(tarmed)
        , m_tariffs(tariffs)
        , m_sex(sex)
        , m_birth(QDate::fromString(birth, QStringLiteral("yyyyMMdd")))
        , m_own(own)
    {
        for (const ServicePosition &p : positions)
            m_dates.append(displayDate(p.datum.trimmed()));
    }

    QStringList run()
    {
        QStringList report;
        for (int i = 0; i < m_positions.size(); ++i) {
            // An empty text means that the row has nothing to report, so the report can hold fewer
            // entries than there are rows. The row number is found in the entry's header, not in
            // its place in the report.
            const QString entry = checkRow(i);
            if (!entry.isEmpty())
                report.append(entry);
        }
        return report;
    }

private:
    QString checkRow(int index);
    QString checkRowData(const ServicePosition &p, const QString &display) const;
    QString checkTarmed(int index, const ServicePosition &p, const QString &date,
                        const QString &display);
    QString checkAge(const QString &n, const QString &date, const QString &diePrefix);
    QString checkSupplement(int index, const QStringList &entry, const ServicePosition &p,
                            const QString &date, const QString &display, const QString &n);
    QString checkTypeB(int index, const QStringList &entry, const ServicePosition &p,
                       const QString &date, const QString &display, const QString &n);
    QString billedReferenceHint(int index, const QString &reference, const QString &hintPrefix) const;
public:
    // Whether row index is a "Z" position of the catalogue whose reference position (its own
    // Bezugsziffer where the catalogue allows it, otherwise one of the catalogue's main positions
    // of it) is billed on no row of its date and session.
    bool supplementWithoutReference(int index);

private:
    QString checkCatalogue(const ServicePosition &p, const QString &date, const QString &display);
    bool referenceExists(const QString &reference, const QString &date);
    QString clampDate(const QString &maxSql, const QString &date);
    QStringList sameSessionNumbers(int index) const;

    const QList<ServicePosition> &m_positions;
    PSQLiteDatabase &m_tarmed;
    PSQLiteDatabase &m_tariffs;
    // "1" female, "2" male, empty when unknown, as normalizedPatientSex delivers it.
    QString m_sex;
    // Invalid when no usable birth date was given, which turns the age rule off.
    QDate m_birth;
    // Whether positions of the practice's own tariff ("Talt") are reported as errors; when false
    // they pass without a message.
    bool m_own;
    QStringList m_dates; // dd.MM.yyyy form of each row's date, for the searches over the list
};

QString PositionCheck::checkRow(int index)
{
    const ServicePosition &p = m_positions.at(index);
    // An entirely blank row is skipped without a message, but it still counts in the numbering, as
    // the header uses the index in the list.
    if (p.pos_nr.trimmed().isEmpty() && p.datum.trimmed().isEmpty() && p.anzahl.trimmed().isEmpty())
        return QString();
    QString display = p.datum;
    if (!display.contains(QLatin1Char('.')) && display.size() == 8)
        display = displayDate(display);
    const QString header = QStringLiteral("<hr><b>Zeile ") + QString::number(index + 1)
                           + QStringLiteral(":<br>Datum: ") + display + QStringLiteral(", ")
                           + kindWord(p.liste) + QStringLiteral("osition: ") + p.pos_nr
                           + QStringLiteral(", Anzahl: ") + p.anzahl + QStringLiteral("</b><br><br>");

    // A fault in the row's own data ends the row here. The catalogue queries need a position
    // number and a valid date, and without them would only add misleading follow-up errors.
    const QString rowError = checkRowData(p, display);
    if (!rowError.isEmpty())
        return header + rowError;

    const QString date = queryDate(display.trimmed());
    QString messages;
    if (p.liste == QLatin1String("TarM")) {
        messages = checkTarmed(index, p, date, display);
    } else if (p.liste == QLatin1String("Talt")) {
        if (m_own) {
            messages = QStringLiteral("FEHLER: die Rechnung enthält eine eigene Position: ") + p.pos_nr
                       + QStringLiteral(" vom ") + display
                       + QStringLiteral(". Wahrscheinlich wird diese nicht von der Versicherung "
                                        "anerkannt und kann nicht elektronisch versandt werden.")
                       + lineEnd;
        }
    } else {
        messages = checkCatalogue(p, date, display);
    }
    return messages.isEmpty() ? QString() : header + messages;
}

QString PositionCheck::checkRowData(const ServicePosition &p, const QString &display) const
{
    // Only the first fault found is reported, in the order number, date, quantity.
    if (p.pos_nr.trimmed().isEmpty())
        return QStringLiteral("FEHLER: diese Zeile hat keine Positionsnummer.") + lineEnd;
    const QString date = display.trimmed();
    if (date.isEmpty())
        return QStringLiteral("FEHLER: diese Zeile hat kein Datum.") + lineEnd;
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = date.left(2).toInt(&dayOk);
    const int month = date.mid(3, 2).toInt(&monthOk);
    const int year = date.right(4).toInt(&yearOk);
    // The parts are read as numbers and then tested as a calendar day. "20240231" arrives here as
    // "31.02.2024", gives 31, 2 and 2024, and is refused because February has no 31st.
    if (!dayOk || !monthOk || !yearOk || date.size() != 10 || !QDate::isValid(year, month, day))
        return QStringLiteral("FEHLER: diese Zeile hat ein falsches Datum: ") + display + lineEnd;
    const QString quantity = p.anzahl.trimmed();
    // The quantity must be a number other than zero. Text that can't be read as a number counts as
    // 0 and is reported as missing; a negative quantity passes.
    if (quantity.isEmpty() || number(quantity) == 0)
        return QStringLiteral("FEHLER: bei dieser Zeile fehlt die Anzahl.") + lineEnd;
    return QString();
}

bool PositionCheck::referenceExists(const QString &reference, const QString &date)
{
    // Uses the same type filter and validity window as the lookup of the position itself, so a
    // reference must be a catalogue entry on the day of the service. Whether it was billed is a
    // separate question, answered by billedReferenceHint. A failing query counts as not found.
    m_tarmed.exec(QStringLiteral("SELECT LNR FROM LEISTUNG WHERE LNR = ? AND LEISTUNG_TYP != 'M' "
                                 "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                  {reference, date, date});
    return m_tarmed.lastError().isEmpty() && m_tarmed.rowCount() > 0;
}

// Position numbers of the rows billed on the same day in the same session as the row; a blank
// session is session 1, as the invoices bill it.
QStringList PositionCheck::sameSessionNumbers(int index) const
{
    QStringList numbers;
    const ServicePosition &p = m_positions.at(index);
    for (int i = 0; i < m_positions.size(); ++i) {
        const ServicePosition &other = m_positions.at(i);
        // Compares the display form of the dates, so a row stored as "20240315" and one stored as
        // "15.03.2024" fall on the same day. The row's own number is in the result as well.
        if (m_dates.at(i) == m_dates.at(index)
            && Platform::billedSession(other.session) == Platform::billedSession(p.session))
            numbers.append(other.pos_nr);
    }
    return numbers;
}

QString PositionCheck::billedReferenceHint(int index, const QString &reference,
                                           const QString &hintPrefix) const
{
    // This is a hint, not an error: the reference may be right and merely not recorded yet. It
    // searches the rows of the same day and session only, so the same reference billed on another
    // day doesn't count.
    if (sameSessionNumbers(index).contains(reference))
        return QString();
    return hintPrefix + QStringLiteral(" wurde die Bezugsziffer ") + reference
           + QStringLiteral(" in keiner Position abgerechnet. Diese könnten Sie noch erfassen.")
           + lineEnd;
}

bool PositionCheck::supplementWithoutReference(int index)
{
    const ServicePosition &p = m_positions.at(index);
    if (p.liste != QLatin1String("TarM") || p.pos_nr.trimmed().isEmpty())
        return false;
    const QString date = queryDate(m_dates.at(index));
    const QStringList entry = firstRow(
        m_tarmed,
        QStringLiteral("SELECT LEISTUNG_TYP FROM LEISTUNG WHERE LNR = ? AND LEISTUNG_TYP != 'M' "
                       "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
        {p.pos_nr.trimmed(), date, date});
    // Rows that aren't in the catalogue on that day, or are of another type, answer false: they
    // aren't this question's concern, and validatePositions reports an unknown number itself.
    if (entry.value(0) != QLatin1String("Z"))
        return false;
    QStringList mains;
    if (m_tarmed.exec(QStringLiteral("SELECT DISTINCT LNR_MASTER FROM LEISTUNG_HIERARCHIE WHERE "
                                     "LNR_SLAVE = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                      {p.pos_nr.trimmed(), date, date})
            > 0
        && m_tarmed.lastError().isEmpty()) {
        for (const QStringList &row : m_tarmed.rows())
            mains.append(row.value(0));
    }
    const QString reference = p.bezif.trimmed();
    // The recorded reference counts alone if the catalogue lists it as a main position or lists
    // none at all; otherwise the catalogue's mains take its place. With mains A and B, a recorded
    // A asks for A only, while a recorded C or a blank asks for A or B.
    const QStringList wanted
        = !reference.isEmpty() && (mains.isEmpty() || mains.contains(reference)) ? QStringList{reference} : mains;
    // With neither a recorded reference nor a main position there is nothing to look for, and
    // none_of over an empty list would be true and flag the row.
    if (wanted.isEmpty())
        return false;
    const QStringList billed = sameSessionNumbers(index);
    // One billed main position is enough; the others needn't be on the invoice.
    return std::none_of(wanted.begin(), wanted.end(), [&billed](const QString &n) { return billed.contains(n); });
}

QString PositionCheck::checkTarmed(int index, const ServicePosition &p, const QString &date,
                                   const QString &display)
{
    const QString n = p.pos_nr;
    const QString diePrefix = QStringLiteral("FEHLER: die Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    const QString beiPrefix = QStringLiteral("FEHLER: bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    const QString BeiPrefix = QStringLiteral("FEHLER: Bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;

    // The cells are read by place here, in checkSupplement and in checkTypeB: 0 type, 1 side, 2
    // sex, 3 and 4 the tax points AL and TL, 5 and 6 their factors. A new column belongs at the
    // end of the SELECT, or these indexes shift.
    const QStringList entry = firstRow(
        m_tarmed,
        QStringLiteral("SELECT LEISTUNG_TYP,SEITE,SEX,TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG WHERE "
                       "LNR = ? AND LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
        {n, date, date});
    if (entry.isEmpty()) {
        return QStringLiteral("FEHLER: die Tarmed Position ") + n + QStringLiteral(" gibt es nicht am ")
               + display + QStringLiteral(".") + lineEnd;
    }
    const QString type = entry.value(0).trimmed();
    const QString side = entry.value(1).trimmed();
    // The body side must be present exactly when the catalogue has "1" for it. A mismatch either
    // way ends the row's check, so sex, age and reference are looked at only once the side is
    // right.
    if (p.koerper.isEmpty() && side == QLatin1String("1"))
        return beiPrefix + QStringLiteral(" muss die Körperseite angegeben werden.") + lineEnd;
    if (!p.koerper.isEmpty() && side != QLatin1String("1"))
        return beiPrefix + QStringLiteral(" ist es nicht nötig, die Körperseite anzugeben.") + lineEnd;
    if (type.isEmpty()) {
        return QStringLiteral("FEHLER: die Tarmed Position ") + n + QStringLiteral(" konnte zum Datum ")
               + display + QStringLiteral(" nicht im Katalog gefunden werden.") + lineEnd;
    }

    QString messages;
    const QString sex = entry.value(2).trimmed();
    if (!sex.isEmpty()) {
        // Asks for the sex only when the position depends on it; for other positions an unknown
        // sex is no fault.
        if (m_sex.isEmpty()) {
            messages += diePrefix
                        + QStringLiteral(" fordert die Angabe des Geschlechts des Patienten. Tragen "
                                         "Sie dieses in die Stammdaten des Patienten ein!")
                        + lineEnd;
        } else if (sex == QLatin1String("1") && m_sex != QLatin1String("1")) {
            // The codings differ for men: "1" is female on both sides, but male is "0" in the
            // catalogue and "2" for the patient. Comparing the two values directly would refuse
            // each man.
            messages += diePrefix + QStringLiteral(" kann nur bei einer weiblichen Person abgerechnet werden.") + lineEnd;
        } else if (sex == QLatin1String("0") && m_sex != QLatin1String("2")) {
            messages += diePrefix + QStringLiteral(" kann nur bei einer männlichen Person abgerechnet werden.") + lineEnd;
        }
    }
    if (m_birth.isValid())
        messages += checkAge(n, date, diePrefix);

    // The reference rule depends on the type: H must have none, while Z, B and R need one under
    // differing conditions. Other types get no reference check.
    if (type == QLatin1String("H") && !p.bezif.trimmed().isEmpty()) {
        messages += diePrefix
                    + QStringLiteral(" ist eine Hauptleistung und braucht keine Bezugsziffer. Die "
                                     "Bezugsziffer sollte entfernt werden.")
                    + lineEnd;
    } else if (type == QLatin1String("Z")) {
        messages += checkSupplement(index, entry, p, date, display, n);
    } else if (type == QLatin1String("B")) {
        messages += checkTypeB(index, entry, p, date, display, n);
    } else if (type == QLatin1String("R")) {
        // For type R the reference must exist in the catalogue on that day, but no hint follows
        // when it isn't billed, unlike for Z and B.
        const QString reference = p.bezif.trimmed();
        if (reference.isEmpty())
            messages += BeiPrefix + QStringLiteral(" fehlt die Bezugsziffer.") + lineEnd;
        else if (!referenceExists(reference, date))
            messages += BeiPrefix + QStringLiteral(" hat es eine falsche Bezugsziffer.") + lineEnd;
    }
    return messages;
}

QString PositionCheck::checkAge(const QString &n, const QString &date, const QString &diePrefix)
{
    const QStringList ages = firstRow(
        m_tarmed,
        QStringLiteral("SELECT VON_ALTER,BIS_ALTER,VON_TOLERANZ,BIS_TOLERANZ,ZR_EINHEIT FROM "
                       "LEISTUNG_ALTER WHERE LNR = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
        {n, date, date});
    // A position without an age entry for this day may be billed at any age.
    if (ages.isEmpty())
        return QString();
    const int from = ages.value(0).trimmed().toInt();
    int to = ages.value(1).trimmed().toInt();
    if (to == 0)
        to = 60000;
    const int toleranceFrom = ages.value(2).trimmed().toInt();
    const int toleranceTo = ages.value(3).trimmed().toInt();
    const int unit = ages.value(4).trimmed().toInt();

    // The age counts on the day the service was given: a service is often billed much later.
    const QDate reference = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    QDate upper = reference;
    QDate lower = reference;
    // The ages become birth-date limits: the minimum age gives the latest birth date, the maximum
    // age the earliest, and the tolerances widen both by days. For a service on 15.06.2020, ages 6
    // to 16 in years and no tolerance, the birth must lie from 15.06.2004 to 15.06.2014. If the
    // birth is after the service, both limits stay on the service day and the rule raises no
    // error.
    if (m_birth <= reference) {
        upper = minusUnits(reference, from, unit).addDays(toleranceFrom);
        lower = minusUnits(reference, to, unit).addDays(-qint64(toleranceTo));
    }
    // When the minimum age is above the maximum, the entry means two open groups instead of a
    // span. From 65 and to 16 on 15.06.2020 give upper 15.06.1955 and lower 15.06.2004: born by
    // the first or from the second fits, born in 1980 doesn't.
    const bool range = upper > lower;
    const bool fits = range ? (m_birth >= lower && m_birth <= upper)
                            : (m_birth <= upper || m_birth >= lower);
    if (fits)
        return QString();

    const QString units = unitText(unit);
    QString explanation = QStringLiteral("Alter muss");
    if (from > 0) {
        explanation += QStringLiteral(" &gt;= ") + QString::number(from) + QLatin1Char(' ') + units;
        if (toleranceFrom > 0)
            explanation += QStringLiteral(" (- ") + QString::number(toleranceFrom) + QStringLiteral(" Tage)");
        // The joining word follows the test above: "und" for a span, "oder" for two separate
        // groups. The signs are written as &gt;= and &lt;= because the report is HTML.
        if (to > 0 && to < 55000)
            explanation += range ? QStringLiteral(" und") : QStringLiteral(" oder");
    }
    if (to > 0 && to < 55000) {
        explanation += QStringLiteral(" &lt;= ") + QString::number(to) + QLatin1Char(' ') + units;
        if (toleranceTo > 0)
            explanation += QStringLiteral(" (+ ") + QString::number(toleranceTo) + QStringLiteral(" Tage)");
    }
    explanation += QStringLiteral(" sein.");
    // With neither limit worth naming only the bare frame is left, which says nothing, so it is
    // dropped.
    if (explanation == QLatin1String("Alter muss sein."))
        explanation.clear();

    // The wording is masculine only for a patient known to be male; an unknown sex gets the
    // feminine form.
    QString message = diePrefix
                      + (m_sex == QLatin1String("2")
                             ? QStringLiteral(" darf nicht bei dem Alter des Patienten eingesetzt werden.")
                             : QStringLiteral(" darf nicht bei dem Alter der Patientin eingesetzt werden."));
    if (!explanation.isEmpty())
        message += QLatin1Char(' ') + explanation;
    return message + lineEnd;
}

QString PositionCheck::checkSupplement(int index, const QStringList &entry, const ServicePosition &p,
                                       const QString &date, const QString &display, const QString &n)
{
    const QString beiPrefix = QStringLiteral("FEHLER: bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    const QString hintPrefix = QStringLiteral("HINWEIS: Bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    QString messages;
    QString reference = p.bezif;

    const bool unitFactors = number(entry.value(5)) == 1 && number(entry.value(6)) == 1;
    const bool noPoints = number(entry.value(3)) == 0 && number(entry.value(4)) == 0;
    // With both factors 1 and no points of its own, the position isn't tied to the hierarchy
    // table: any reference valid on that day is accepted. Otherwise the main positions of the
    // hierarchy decide.
    if (unitFactors && noPoints) {
        if (reference.trimmed().isEmpty())
            messages += beiPrefix + QStringLiteral(" fehlt die Bezugsziffer.") + lineEnd;
        else if (!referenceExists(reference.trimmed(), date))
            messages += beiPrefix + QStringLiteral(" hat es eine falsche Bezugsziffer.") + lineEnd;
    } else {
        QStringList mains;
        if (m_tarmed.exec(QStringLiteral("SELECT DISTINCT LNR_MASTER FROM LEISTUNG_HIERARCHIE WHERE "
                                         "LNR_SLAVE = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                          {n, date, date})
                > 0
            && m_tarmed.lastError().isEmpty()) {
            for (const QStringList &row : m_tarmed.rows())
                mains.append(row.value(0));
        }
        // Shared by both branches below. It captures by reference and must be called before
        // `reference` is replaced by a suggestion, or it would quote the suggestion as the wrong
        // value.
        auto missingOrWrong = [&]() -> QString {
            if (reference.trimmed().isEmpty())
                return beiPrefix + QStringLiteral(" fehlt die Bezugsziffer.") + lineEnd;
            return beiPrefix + QStringLiteral(" ist die Bezugsziffer falsch: ") + reference
                   + QStringLiteral(".") + lineEnd;
        };
        // With a single possible main position the correction is certain, so it is suggested even
        // if it isn't billed. No main positions at all means that neither branch applies and the
        // recorded reference goes unjudged.
        if (mains.size() == 1 && reference.trimmed() != mains.first()) {
            messages += missingOrWrong();
            messages += QStringLiteral("Korrekturvorschlag: die Bezugsziffer ") + mains.first()
                        + QStringLiteral(" einsetzen.") + lineEnd;
            reference = mains.first();
        } else if (mains.size() > 1
                   && (reference.trimmed().isEmpty() || !mains.contains(reference.trimmed()))) {
            QStringList candidates;
            // With several possible mains, those billed on the same day and session are the likely
            // ones. Exactly one is suggested as the correction, more are offered as examples, and
            // with none only the error stands.
            for (const QString &number : sameSessionNumbers(index)) {
                if (mains.contains(number))
                    candidates.append(number);
            }
            messages += missingOrWrong();
            if (candidates.size() == 1) {
                messages += QStringLiteral("Korrekturvorschlag: die Bezugsziffer ") + candidates.first()
                            + QStringLiteral(" einsetzen.") + lineEnd;
                reference = candidates.first();
            } else if (candidates.size() > 1) {
                messages += QStringLiteral("Korrekturvorschlag: z.B. eine der Bezugsziffern ")
                            + candidates.join(QStringLiteral(", ")) + QStringLiteral(" einsetzen.")
                            + lineEnd;
            }
        }
    }
    // After a unique suggestion this tests the suggested reference, not the recorded one, so the
    // user also learns when the suggested position still has to be recorded.
    if (!reference.trimmed().isEmpty())
        messages += billedReferenceHint(index, reference.trimmed(), hintPrefix);
    return messages;
}

QString PositionCheck::checkTypeB(int index, const QStringList &entry, const ServicePosition &p,
                                  const QString &date, const QString &display, const QString &n)
{
    const QString beiPrefix = QStringLiteral("FEHLER: bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    const QString BeiPrefix = QStringLiteral("FEHLER: Bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    const QString hintPrefix = QStringLiteral("HINWEIS: Bei der Tarmed Position ") + n + QStringLiteral(" vom ") + display;
    const QString reference = p.bezif.trimmed();
    const bool unitFactors = number(entry.value(5)) == 1 && number(entry.value(6)) == 1;
    const QString prefix = unitFactors ? BeiPrefix : beiPrefix;

    QString messages;
    // Remembers a missing or unknown reference, so that the user isn't also told to record a
    // position that the catalogue doesn't have.
    bool referenceFault = false;
    if (reference.isEmpty()) {
        messages += prefix + QStringLiteral(" fehlt die Bezugsziffer.") + lineEnd;
        referenceFault = true;
    } else if (!referenceExists(reference, date)) {
        messages += prefix + QStringLiteral(" hat es eine falsche Bezugsziffer.") + lineEnd;
        referenceFault = true;
    }
    // Both the catalogue and the recorded row have zero points, so the position would be billed at
    // nothing. If the row carries agreed values of its own, there is no hint.
    if (unitFactors && number(entry.value(3)) == 0 && number(entry.value(4)) == 0
        && number(p.tpal) == 0 && number(p.tptl) == 0) {
        messages += hintPrefix
                    + QStringLiteral(" sind TP AL und TP TL gleich Null. Erfassen Sie diese Position "
                                     "nochmals neu und geben Sie die mit dem Kostenträger "
                                     "vereinbarten Werte ein.")
                    + lineEnd;
    }
    if (!referenceFault && !reference.isEmpty())
        messages += billedReferenceHint(index, reference, hintPrefix);
    return messages;
}

QString PositionCheck::clampDate(const QString &maxSql, const QString &date)
{
    // A service newer than the catalogue is looked up on the catalogue's last day. With a newest
    // date of 20231231, a service of 20240315 is checked as of 20231231 instead of being reported
    // as not found merely because the update is outstanding; one of 20231101 keeps its date.
    const QString newest = firstRow(m_tariffs, maxSql, {}).value(0);
    if (newest.toLongLong() < date.toLongLong())
        return newest;
    return date;
}

QString PositionCheck::checkCatalogue(const ServicePosition &p, const QString &serviceDate,
                                      const QString &display)
{
    const QString n = p.pos_nr;
    const QString notFound = QStringLiteral(" kann in der Datenbank nicht gefunden werden.");
    if (p.liste == QLatin1String("Medi")) {
        // The newest month is that of the official lists: the practice's own medicaments are
        // often valid for ever.
        const QString date = clampDate(
            newestOfficialMedicamentMonthSql(),
            serviceDate);
        QString number = n.trimmed();
        QString column = QStringLiteral("SM_NR");
        QVariant value;
        // The length picks the search column, and the order of the tests matters. Eight characters
        // are searched as SM_NR, four to seven as PHARMACODE. A longer code starting with 7680 has
        // the eight characters after that prefix cut out, so "7680123456789" is searched as
        // "12345678". Anything else is searched by the position's text.
        if (number.size() == 8) {
            value = number;
        } else if (number.size() >= 4 && number.size() <= 7) {
            column = QStringLiteral("PHARMACODE");
            value = number;
        } else if (number.startsWith(QLatin1String("7680"))) {
            number = number.mid(4, 8);
            value = number;
        } else {
            column = QStringLiteral("BEZ_D");
            value = p.pos_text;
        }
        // The column name is joined into the SQL because a placeholder can only stand for a value;
        // it comes from the fixed names above, while the recorded value is bound.
        const QStringList found = firstRow(
            m_tariffs,
            QStringLiteral("SELECT PHARMACODE,BEZ_D,PREIS,SM_NR FROM MEDIKAMENTE WHERE ") + column
                + QStringLiteral(" = ? AND DAT_VON <= ? AND DAT_BIS >= ?;"),
            {value, date, date});
        if (!found.isEmpty())
            return QString();
        return QStringLiteral("FEHLER: das Medikament: ") + p.pos_text + QStringLiteral(" vom ") + display
               + QStringLiteral(" mit der Nummer: ") + number + notFound + lineEnd;
    }

    QString table;
    QString columns;
    QString message;
    if (p.liste == QLatin1String("Lab")) {
        table = QStringLiteral("LABOR");
        columns = QStringLiteral("CODE,NAME,TP");
        message = QStringLiteral("FEHLER: die Laboranalyse: ") + n + QStringLiteral(" vom ") + display + notFound;
    } else if (p.liste == QLatin1String("Phy")) {
        table = QStringLiteral("PHYSIO");
        columns = QStringLiteral("CODE,NAME,TP");
        message = QStringLiteral("FEHLER: die Physio-Position: ") + n + QStringLiteral(" vom ") + display + notFound;
    } else if (p.liste == QLatin1String("MiGe")) {
        table = QStringLiteral("MIGEL");
        columns = QStringLiteral("CODE,NAME,TP,QUANTITY,UNIT");
        message = QStringLiteral("FEHLER: die MiGeL-Position: ") + n + QStringLiteral(" vom ") + display
                  + notFound + QStringLiteral(" Die Position ist für dieses Datum nicht gültig.");
    } else {
        // Rows of any other list have no catalogue here and pass without a message.
        return QString();
    }
    // The clamp works per table, as each catalogue can end on a different date.
    const QString date = clampDate(QStringLiteral("SELECT MAX(VALID_TO) FROM ") + table + QLatin1Char(';'),
                                   serviceDate);
    const QStringList found = firstRow(
        m_tariffs,
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table
            + QStringLiteral(" WHERE CODE = ? AND VALID_FROM <= ? AND VALID_TO >= ?;"),
        {n, date, date});
    return found.isEmpty() ? message + lineEnd : QString();
}

} // namespace

QString normalizedPatientSex(const QString &sex)
{
    // Only the first letter counts, in either case: "weiblich", "W" and "f" give "1", "M" gives
    // "2". The codes "1" and "2" pass through, and anything else becomes empty, which the TARMED
    // check treats as unknown.
    QString s = sex.trimmed();
    const QString first = s.left(1).toLower();
    if (first == QLatin1String("w") || first == QLatin1String("f"))
        s = QStringLiteral("1");
    else if (first == QLatin1String("m"))
        s = QStringLiteral("2");
    if (s != QLatin1String("1") && s != QLatin1String("2"))
        s.clear();
    return s;
}

QString normalizedBirthDate(const QString &birthDate)
{
    QString b = birthDate.trimmed();
    // "05.03.1980" becomes "1980" + "03" + "05". Whatever isn't a real calendar day afterwards
    // gives an empty text, and the age rule is then skipped without a message.
    if (b.size() == 10 && b.count(QLatin1Char('.')) == 2)
        b = b.mid(6, 4) + b.mid(3, 2) + b.left(2);
    if (b.size() != 8 || b.contains(QLatin1Char('.'))
        || !QDate::fromString(b, QStringLiteral("yyyyMMdd")).isValid())
        return QString();
    return b;
}

QStringList validatePositions(QList<ServicePosition> &positions, const QString &language,
                              const QString &sex, const QString &birthDate,
                              PSQLiteDatabase *tarmedDb, PSQLiteDatabase *tariffsDb,
                              bool reportOwnTariffs)
{
    Q_UNUSED(language) // upper-cased by the callers' convention; the report is German only
    if (positions.isEmpty())
        return QStringList();

    DatabaseHandle tarmed;
    tarmed.db = tarmedDb;
    // A database handed in is used as it stands and must already be open. Only without one does
    // the check open the file itself.
    if (!tarmed.db) {
        // Chosen by the first row in the caller's order, before the sort below. One catalogue
        // serves the whole list, so its rows should belong to cases under the same law.
        const QString relative = tarmedFileFor(positions.first());
        const QString path = programFolder() + relative;
        // Tested before opening because SQLite by default creates a missing file, and an empty
        // database would make each position look unknown. The failure is returned as the only
        // entry of the report.
        if (!QFileInfo(path).isFile()) {
            return {QStringLiteral("FEHLER: die Datenbankdatei '") + path
                    + QStringLiteral("' ist nicht vorhanden.")};
        }
        tarmed.owned = std::make_unique<PSQLiteDatabase>(path);
        if (!tarmed.owned->open())
            return {QStringLiteral("FEHLER: die Datenbankdatei tariffs/tarmed.db kann nicht geöffnet werden.")};
        tarmed.db = tarmed.owned.get();
    }
    DatabaseHandle tariffs;
    tariffs.db = tariffsDb;
    if (!tariffs.db) {
        const QString path = programFolder() + QStringLiteral("tariffs/tariffs.db");
        if (!QFileInfo(path).isFile())
            return {QStringLiteral("FEHLER: die Datenbankdatei tariffs/tariffs.db nicht vorhanden.")};
        tariffs.owned = std::make_unique<PSQLiteDatabase>(path);
        if (!tariffs.owned->open())
            return {QStringLiteral("FEHLER: die Datenbankdatei tariffs/tariffs.db kann nicht geöffnet werden.")};
        tariffs.db = tariffs.owned.get();
    }

    // Sorts the caller's own list, so the "Zeile" numbers in the report match the list as it is
    // after the call. The stable sort keeps equal rows in the order they were recorded.
    std::stable_sort(positions.begin(), positions.end());
    PositionCheck check(positions, *tarmed.db, *tariffs.db, normalizedPatientSex(sex),
                        normalizedBirthDate(birthDate), reportOwnTariffs);
    return check.run();
}

QList<int> supplementsWithoutReference(const QList<ServicePosition> &positions)
{
    // Only TARMED rows can be supplements to a reference position: without one the catalogue
    // is not opened (the generator asks this for every case it bills).
    const bool anyTarmed = std::any_of(positions.begin(), positions.end(), [](const ServicePosition &p) {
        return p.liste == QLatin1String("TarM") && !p.pos_nr.trimmed().isEmpty();
    });
    if (!anyTarmed)
        return {};
    // The positions stay in the caller's order here, so the returned indexes fit the list that was
    // passed in.
    PSQLiteDatabase tarmed(programFolder() + tarmedFileFor(positions.first()));
    // Without a usable catalogue nothing can be judged, so the result is empty, the same as when
    // no supplement stands alone.
    if (!QFileInfo(tarmed.databaseName()).isFile() || !tarmed.open())
        return {};
    QList<int> alone;
    {
        // Sex and birth date stay empty, and the TARMED database also fills the tariff parameter,
        // because supplementWithoutReference reads neither of them and queries only m_tarmed. The
        // block ends the object's life before the database it refers to is closed.
        PositionCheck check(positions, tarmed, tarmed, QString(), QString(), false);
        for (int i = 0; i < positions.size(); ++i) {
            if (check.supplementWithoutReference(i))
                alone << i;
        }
    }
    tarmed.close();
    return alone;
}

QString supplementsWithoutReferenceText(const QList<ServicePosition> &positions)
{
    // Runs the catalogue check itself. A caller that already has the indexes should use the other
    // overload and spare a second pass through the database.
    return supplementsWithoutReferenceText(positions, supplementsWithoutReference(positions));
}

QString supplementsWithoutReferenceText(const QList<ServicePosition> &positions, const QList<int> &alone)
{
    QStringList named;
    for (int i : alone) {
        // The indexes must come from this same list in unchanged order; sorting it in between
        // would name the wrong positions.
        const ServicePosition &p = positions.at(i);
        const QString date = p.datum.trimmed();
        named << p.pos_nr.trimmed() + QStringLiteral(" vom ")
                     + (date.size() == 8 && !date.contains(QLatin1Char('.')) ? displayDate(date) : date);
    }
    // An empty text tells the caller that there is nothing to object to.
    if (named.isEmpty())
        return QString();
    return QStringLiteral("Diese Zuschlagsleistungen werden ohne ihre Bezugsleistung am selben Tag verrechnet: ")
           + named.join(QStringLiteral(", "))
           + QStringLiteral(". Bitte die Bezugsleistung erfassen oder den Zuschlag löschen; die Rechnung wurde "
                            "nicht erstellt.");
}
