// The catalogue rows, checks and service row of a TARMED position being added.
#include "tarmedadding.h"

#include "basetext.h"
#include "billingsettings.h"
#include "positionprice.h"
#include "positionrow.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"
#include "taxpoints.h"

namespace {

using namespace ServiceColumn;

// Empty text, a fraction such as "12.5" and a number too large for int all give 0, so a caller
// cannot tell a bad value from a stored 0.
int wholeNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

bool TarmedVersion::pointsZero() const
{
    return amountOf(tpAl) == 0.0 && amountOf(tpTl) == 0.0;
}

// The first query selects the type alone, so several versions of one type still give a single row;
// a position with mixed types stops there. The second adds the date in rising order and takes the
// last row: versions of type "H" from 20040101 and 20140101 give 20140101.
QString plainMainPositionDate(PSQLiteDatabase &db, const QString &number)
{
    if (db.exec(QStringLiteral("SELECT DISTINCT LEISTUNG_TYP FROM LEISTUNG WHERE LNR = ?;"), {number}) != 1)
        return QString();
    db.exec(QStringLiteral("SELECT DISTINCT LEISTUNG_TYP,GUELTIG_VON FROM LEISTUNG WHERE LNR = ? ORDER BY GUELTIG_VON;"),
            {number});
    // Without rows the index is -1, and value() then gives an empty list, which fails the "H" test
    // and ends in an empty date.
    const QStringList last = db.rows().value(db.rows().size() - 1);
    return last.value(0) == QLatin1String("H") ? last.value(1) : QString();
}

TarmedVersion tarmedVersionAt(PSQLiteDatabase &db, const QString &number, const QString &date)
{
    TarmedVersion v;
    // Dates in the form yyyyMMdd sort as text in calendar order, so plain comparisons work. Both
    // ends are inclusive: a version still counts on its last day.
    db.exec(QStringLiteral("SELECT LEISTUNG_TYP,SEITE,SEX,TP_AL,TP_TL,F_AL,F_TL FROM LEISTUNG WHERE LNR = ? "
                           "AND LEISTUNG_TYP != 'M' AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
            {number, date, date});
    // The untouched result has found = false. Callers need that flag, because a version that
    // exists may have an empty type as well.
    if (db.rows().isEmpty())
        return v;
    const QStringList r = db.rows().first();
    v.found = true;
    v.type = r.value(0).trimmed();
    v.side = r.value(1).trimmed();
    v.sex = r.value(2).trimmed();
    v.tpAl = r.value(3).trimmed();
    v.tpTl = r.value(4).trimmed();
    v.fAl = r.value(5).trimmed();
    v.fTl = r.value(6).trimmed();
    return v;
}

QStringList tarmedMasters(PSQLiteDatabase &db, const QString &number, const QString &date)
{
    db.exec(QStringLiteral("SELECT DISTINCT LNR_MASTER FROM LEISTUNG_HIERARCHIE WHERE LNR_SLAVE = ? "
                           "AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
            {number, date, date}, true);
    // When no master is valid at the date, value(0) gives an empty list.
    return db.rows().value(0);
}

QString tarmedPanelHtml(PSQLiteDatabase &db, const QString &number, const QString &language,
                        const QString &date)
{
    // The case's language, else German: a catalogue without texts in it still shows one.
    QStringList r;
    // The first language with a row wins, even if some of its texts are blank; texts of two
    // languages are not mixed in one panel.
    for (const QString &l : serviceTextLanguages(language)) {
        r = db.firstRow(QStringLiteral("SELECT BEZ_255,MED_INTERPRET,TECH_INTERPRET FROM LEISTUNG_TEXT WHERE LNR = ? "
                                       "AND SPRACHE = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
                        {number, l, date, date});
        if (!r.isEmpty())
            break;
    }
    // Each section is added only when its text is not blank. If no language had a row, r is empty,
    // every value() is empty and the panel text stays empty.
    QString html;
    if (!r.value(0).trimmed().isEmpty())
        html += QStringLiteral("<hr><b>Text der Position:</b><p>") + r.value(0).trimmed() + QStringLiteral("</p><br>");
    if (!r.value(1).trimmed().isEmpty())
        html += QStringLiteral("<hr><b>Medizinische Interpretation:</b><p>") + r.value(1) + QStringLiteral("</p><br>");
    if (!r.value(2).trimmed().isEmpty())
        html += QStringLiteral("<hr><b>Technische Interpretation:</b><p>") + r.value(2) + QStringLiteral("</p><br>");
    return html;
}

QString tarmedMissingText(const QString &number, const QString &date)
{
    return QStringLiteral("Die Position ") + number + QStringLiteral(" gibt es nicht am ")
           + dateToDisplay(date) + QStringLiteral(" !");
}

QString tarmedMissingBusyText(const QString &number, const QString &date)
{
    return QStringLiteral("Diese Position ") + number + QStringLiteral(" gibt es nicht am ")
           + dateToDisplay(date) + QStringLiteral(" !");
}

QString tarmedNoTypeText(const QString &number, const QString &date)
{
    return QStringLiteral("Diese Position ") + number + QStringLiteral(" konnte zum Datum ")
           + dateToDisplay(date) + QStringLiteral(" nicht im Katalog gefunden werden.");
}

PatientSexAge patientSexAge(const QString &patientNr, const QString &caseNr)
{
    PatientSexAge p;
    // This opens its own connection to the practice database, while the catalogue functions use
    // the one they are given. If it cannot connect, both fields stay empty, which tarmedSexMessage
    // treats as an unknown sex.
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return p;
    db.exec(QStringLiteral("SELECT geb,geschlecht FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
            {patientNr, caseNr});
    const QStringList r = db.rows().value(0);
    db.close();
    p.birthDate = r.value(0).trimmed();
    p.sex = r.value(1).trimmed();
    return p;
}

QString tarmedSexMessage(const QString &number, const QString &catalogueSex, const QString &patientSex)
{
    const QString sex = catalogueSex.trimmed();
    if (sex.isEmpty())
        return QString();
    const QString head = QStringLiteral("Die Position ") + number + QStringLiteral(" kann nur bei einer ");
    // An unknown patient sex is handled before the comparisons below, because those would report a
    // mismatch where in fact nothing could be checked.
    if (patientSex != QLatin1String("1") && patientSex != QLatin1String("2")) {
        return head + (sex == QLatin1String("1") ? QStringLiteral("weiblichen") : QStringLiteral("männlichen"))
               + QStringLiteral(" Person abgerechnet werden. Es kann nicht überprüft werden, ob die Position "
                                "verrechenbar ist, da bei den Patientenstammdaten das Geschlecht nicht angegeben "
                                "wurde. Bitte tragen Sie dies noch ein. Es muss immer bei den Stammdaten angegeben "
                                "werden.");
    }
    // The two codes differ: a woman is "1" in both, but a man is "0" in the catalogue and "2" in
    // the patient data, so the values cannot simply be compared. Catalogue "0" with patient "2"
    // passes; catalogue "1" with patient "2" gives a message.
    if (sex == QLatin1String("1") && patientSex != QLatin1String("1"))
        return head + QStringLiteral("weiblichen Person abgerechnet werden.");
    if (sex == QLatin1String("0") && patientSex != QLatin1String("2"))
        return head + QStringLiteral("männlichen Person abgerechnet werden.");
    return QString();
}

TarmedAgeRule tarmedAgeRule(PSQLiteDatabase &db, const QString &number, const QString &date)
{
    TarmedAgeRule rule;
    db.exec(QStringLiteral("SELECT VON_ALTER,BIS_ALTER,VON_TOLERANZ,BIS_TOLERANZ,ZR_EINHEIT FROM LEISTUNG_ALTER "
                           "WHERE LNR = ? AND GUELTIG_VON <= ? AND GUELTIG_BIS >= ?;"),
            {number, date, date});
    // Without a row the rule keeps found = false, and tarmedAgeMessage then raises no objection.
    if (db.rows().isEmpty())
        return rule;
    const QStringList r = db.rows().first();
    rule.found = true;
    rule.fromAge = wholeNumber(r.value(0));
    rule.toAge = wholeNumber(r.value(1));
    rule.fromTolerance = wholeNumber(r.value(2));
    rule.toTolerance = wholeNumber(r.value(3));
    rule.unit = wholeNumber(r.value(4));
    return rule;
}

// Ages are turned into birth dates: the lower age gives the latest allowed birth, the upper age
// the earliest. Comparing days avoids computing the patient's age in four different units.
QString tarmedAgeMessage(const QString &number, const TarmedAgeRule &rule, const QString &birthDate,
                         const QString &patientSex, const QDate &reference)
{
    if (!rule.found)
        return QString();
    const QDate birth = storedDay(birthDate);
    QDate latest = reference;   // the latest allowed birth date
    QDate earliest = reference; // the earliest allowed birth date
    // For a birth after the reference date both limits stay on that date. They are then equal, the
    // "oder" branch below accepts the birth, and no message appears.
    if (!(birth > reference)) {
        switch (rule.unit) {
        case 21:
            latest = latest.addDays(-rule.fromAge);
            earliest = earliest.addDays(-rule.toAge);
            break;
        case 22:
            // The qint64 cast makes the multiplication run in 64 bits, so a very large number of
            // weeks cannot overflow int.
            latest = latest.addDays(-7 * qint64(rule.fromAge));
            earliest = earliest.addDays(-7 * qint64(rule.toAge));
            break;
        case 23:
            // Qt moves to the last valid day when the target month is shorter: one month before 31
            // March is the last day of February.
            latest = latest.addMonths(-rule.fromAge);
            earliest = earliest.addMonths(-rule.toAge);
            break;
        case 26:
            latest = latest.addYears(-rule.fromAge);
            earliest = earliest.addYears(-rule.toAge);
            break;
        default:
            break;
        }
        // The tolerances widen the range at both ends. For 6 to 12 years with 30 days each and the
        // reference 15.06.2020, births from 16.05.2008 to 15.07.2014 fit.
        latest = latest.addDays(rule.fromTolerance);
        earliest = earliest.addDays(-rule.toTolerance);
    }
    bool fits;
    QString joining;
    // With the lower age below the upper one, the birth must lie between both limits. Otherwise
    // the rule means two outer ranges, and one is enough: from 65 or up to 6 years at 15.06.2020
    // accepts births up to 15.06.1955 or from 15.06.2014. A rule with only a lower age has toAge 0
    // and lands here too; its earliest date is then the reference itself, so births before that
    // day depend on the lower limit alone.
    if (latest > earliest) {
        fits = !(birth > latest) && !(birth < earliest);
        joining = QStringLiteral(" und");
    } else {
        fits = !(birth > latest) || !(birth < earliest);
        joining = QStringLiteral(" oder");
    }
    if (fits)
        return QString();
    const QString unit = rule.unit == 21   ? QStringLiteral("Tag/e")
                         : rule.unit == 22 ? QStringLiteral("Woche/n")
                         : rule.unit == 23 ? QStringLiteral("Monat/e")
                                           : QStringLiteral("Jahr/e");
    // An upper age outside 1 to 54999 is left out of the wording, although the date check above
    // has already used it.
    const bool upper = rule.toAge >= 1 && rule.toAge <= 54999;
    QString text = QStringLiteral("Alter muss");
    if (rule.fromAge > 0) {
        text += QStringLiteral(" >= ") + QString::number(rule.fromAge) + QLatin1Char(' ') + unit;
        if (rule.fromTolerance > 0)
            text += QStringLiteral(" (- ") + QString::number(rule.fromTolerance) + QStringLiteral(" Tage)");
        if (upper)
            text += joining;
    }
    if (upper) {
        text += QStringLiteral(" <= ") + QString::number(rule.toAge) + QLatin1Char(' ') + unit;
        if (rule.toTolerance > 0)
            text += QStringLiteral(" (+ ") + QString::number(rule.toTolerance) + QStringLiteral(" Tage)");
    }
    text += QStringLiteral(" sein.");
    // When neither limit was worded, only the frame of the sentence is left; it is dropped and the
    // general refusal stands alone.
    if (text == QLatin1String("Alter muss sein."))
        text.clear();
    // Only "2" gives the masculine wording; an unknown sex gets the feminine one.
    QString message = QStringLiteral("Die Position ") + number
                      + (patientSex == QLatin1String("2")
                             ? QStringLiteral(" darf nicht bei dem Alter des Patienten eingesetzt werden.")
                             : QStringLiteral(" darf nicht bei dem Alter der Patientin eingesetzt werden."));
    if (!text.isEmpty())
        message += QLatin1Char(' ') + text;
    return message;
}

QString tarmedCheckQuestion(const QString &message)
{
    return message + QStringLiteral("\n\nWir empfehlen abzubrechen! Trotzdem weiter?");
}

QString agreedTaxPoints(const QString &amount, double taxPointValue)
{
    // Testing the tax-point value here also protects the division below from a zero divisor.
    if (amount.trimmed().isEmpty() || amountOf(amount) == 0.0 || taxPointValue == 0.0)
        return QStringLiteral("0.00");
    // The shortest text of the tax points that gives the agreed amount again to the Rappen: six
    // significant digits are enough below some thousand points, not above (12345.67 francs at
    // 0.89 would come back as 12345.64).
    const double agreed = amountOf(amount);
    const double points = agreed / taxPointValue;
    // Comparing whole Rappen avoids an equality test on doubles, where tiny rounding differences
    // would reject a fitting text.
    const qint64 agreedCents = qRound64(agreed * 100.0);
    const auto givesAgreed = [&](const QString &text) {
        return qRound64(text.toDouble() * taxPointValue * 100.0) == agreedCents;
    };
    const QString sixDigits = QString::number(points, 'g', 6);
    if (givesAgreed(sixDigits))
        return sixDigits;
    // Decimals are added one at a time until the product matches. For 12345.67 at 0.89 the points
    // are 13871.5393..., six digits give 13871.5 and fail, and two decimals give 13871.54, which
    // returns the agreed amount.
    for (int decimals = 2; decimals <= 6; ++decimals) {
        const QString text = QString::number(points, 'f', decimals);
        if (givesAgreed(text))
            return text;
    }
    // If no shorter text matched, 15 significant digits keep nearly all that a double can hold.
    return QString::number(points, 'g', 15);
}

QString tarmedTaxPointValueText(const QString &date, const QString &law, QString *refusal)
{
    // For any law that is not a TARMED law the value stays 1, so points and francs are the same
    // number.
    double value = 1.0;
    if (isTarmedLaw(law)) {
        QString error;
        const QString stored = taxPointValue(date, law, &error);
        // A refusal is no value: read as a number it would be 0 and price the row at 0.00.
        if (stored.isNull()) {
            if (refusal)
                *refusal = error;
            // Null is the signal for a refusal; tarmedServiceRow tests for it with isNull(), so an
            // empty but non-null text would not do.
            return QString();
        }
        value = amountOf(stored);
    }
    return QString::number(value, 'g', 6);
}

QStringList tarmedServiceRow(const TarmedEntry &entry, const QString &language, const QString &law,
                             QString *refusal)
{
    // Both values that can be refused are fetched before the price lookup. The first refusal ends
    // the function, so *refusal holds one reason and no half-filled row gets out.
    const QString value = tarmedTaxPointValueText(entry.date, law, refusal);
    if (value.isNull())
        return QStringList();
    const KnownBillingValue vat = vatRateAt(BillingValue::VatServices, entry.date);
    if (!vat.known()) {
        if (refusal)
            *refusal = vat.refusal;
        return QStringList();
    }
    const QStringList found = lookupPositionPrice(language, nullptr, QStringLiteral("TarM"), entry.date, entry.count,
                                                  entry.number, entry.reference, entry.tpAl, entry.tpTl, QString(),
                                                  value, law);
    QStringList r;
    // The row must have its full length first, because assigning through an index past the end of
    // a QStringList is not allowed.
    for (int i = 0; i < Count; ++i)
        r << QString();
    r[Date] = dateToDisplay(entry.date);
    r[Quantity] = entry.count;
    r[Number] = entry.number;
    // value() gives an empty text for a column the lookup did not deliver, so a short or empty
    // result leaves gaps in the row instead of failing.
    r[Text] = found.value(Text);
    r[TpAl] = found.value(TpAl);
    r[TpTl] = found.value(TpTl);
    // One tax-point value fills both columns; it is the same text the lookup was given, so row and
    // lookup agree.
    r[TpwAl] = value;
    r[TpwTl] = value;
    r[List] = QStringLiteral("TarM");
    r[Session] = entry.session;
    r[Body] = entry.side;
    r[Vat] = vat.value;
    r[Art] = QStringLiteral("ambulatory");
    r[Typ] = QStringLiteral("001");
    r[Reference] = entry.reference;
    // These columns are copied by bare index, so the lookup result and the service row must keep
    // the same column layout.
    r[29] = found.value(29);
    r[31] = found.value(31);
    // A percentage supplement: the catalogue gives its percentages, not points. It is priced from
    // the main services of its date when it is added to the grid, never at its percentages.
    if (found.value(Text).contains(QLatin1Char('%')) || found.value(TpAl).contains(QLatin1Char('%'))) {
        // Both columns are cleared together, although only the text and TpAl are tested for the
        // percent sign.
        r[TpAl].clear();
        r[TpTl].clear();
    }
    return r;
}
