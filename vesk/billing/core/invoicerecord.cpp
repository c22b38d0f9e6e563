// The invoice data record and what feeds it.
#include "invoicerecord.h"

#include "basetext.h"
#include "invoicearchive.h"
#include "invoicesettings.h"
#include "numbers.h"
#include "pinifile.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Gathers the values of one invoice from the case row, the dialog and the clock into a single map
// of strings. A case row, current or copied, is read by column name and feeds both CaseInsurance
// and caseRecordKeys, so new invoices and remakes share the same conversions.
// InvoiceChoices::fromLines lays the dialog's lines over the insurance data, and InvoiceTime::fix
// picks a date-time whose text is looked up in r_vesk. buildInvoiceRecord comes last, since it
// needs the finished choices and time. The time text carries unpadded milliseconds: 7 ms ends in
// ".7", not ".007".
QString timestampText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.")) + QString::number(dt.time().msec());
}

// The invoice date set in [Rechnung] Datum of vesk.ini; invalid for "auto", none or no date.
QDate fixedInvoiceDate()
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return QDate();
    ini.setGroup(QStringLiteral("Rechnung"));
    const QString setting = ini.readEntry(QStringLiteral("Datum"), QStringLiteral("auto"));
    if (setting.isEmpty() || setting == QLatin1String("auto"))
        return QDate();
    // Text that is not an ISO date gives an invalid date, which adjusted() treats like no setting,
    // so the clock's date stays.
    return QDate::fromString(setting, Qt::ISODate);
}

// Only the day is replaced, the time of day stays. The order matters: the treatment end is
// compared with the day already moved by the setting. With the clock at 10.03. 14:05, a fixed date
// of 01.03. and a treatment end of 15.03., the result is 15.03. 14:05.
QDateTime adjusted(QDateTime d, const QDate &fixedDate, const QString &treatmentEnd)
{
    if (fixedDate.isValid())
        d.setDate(fixedDate);
    const QDate end = storedDay(dateToStored(treatmentEnd));
    // An empty or unreadable treatment end is invalid here and leaves the day alone.
    if (end.isValid() && end > d.date())
        d.setDate(end);
    return d;
}

} // namespace

namespace {

// Must run directly after the query, as it reads the result held by db. The values are named by
// the column list of patienten_1_vesk, so the query has to select exactly tableColumnList of that
// table. Only the first row is used.
QMap<QString, QString> simplifiedRowMap(PSQLiteDatabase *db)
{
    QMap<QString, QString> row;
    if (db->rows().isEmpty())
        return row;
    row = columnValueMap(QStringLiteral("patienten_1_vesk"), db->rows().first());
    for (auto it = row.begin(); it != row.end(); ++it)
        it.value() = it.value().simplified();
    return row;
}

} // namespace

QMap<QString, QString> caseRow(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("patienten_1_vesk"))
                 + QStringLiteral(" FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
             {patientNr, caseNr});
    return simplifiedRowMap(db);
}

QMap<QString, QString> caseCopyRow(PSQLiteDatabase *db, const QString &number)
{
    // The column list is that of patienten_1_vesk although the copy table is read. The copy then
    // has the same keys as caseRow, and fromRow and caseRecordKeys can take either.
    db->exec(QStringLiteral("SELECT ") + tableColumnList(QStringLiteral("patienten_1_vesk"))
                 + QStringLiteral(" FROM r_patienten_1_vesk WHERE r_nr = ?;"),
             {number.trimmed()});
    return simplifiedRowMap(db);
}

// Turns the raw columns into typed and derived values. An empty or non-numeric code reads as 0
// through toInt, which is also a valid payment type and law.
CaseInsurance CaseInsurance::fromRow(PSQLiteDatabase *db, const QMap<QString, QString> &row)
{
    const auto v = [&row](const char *column) { return row.value(QLatin1String(column)).simplified(); };
    CaseInsurance c;
    c.paymentType = v("gesetz_typ").toInt();
    c.guardianPlace = v("gar_ort");
    c.lawCode = v("zahl_gesetz").toInt();
    c.insuredNr = v("gesetz_nr");
    c.caseNr = v("gesetz_fallnr");
    c.eventDate = v("gesetz_datum");
    c.decisionNr = v("gesetz_ivg");
    c.nif = v("gesetz_id");
    // The first source that is filled wins: the employer's number, then the name with the
    // department, then the person. For example "Muster AG" with department "Lager" gives "Muster
    // AG Lager", but a filled arb_nr would hide both.
    if (!v("arb_nr").isEmpty())
        c.employer = v("arb_nr");
    else if (!v("arb_bez").isEmpty())
        c.employer = v("arb_bez") + (v("arb_abt").isEmpty() ? QString() : QLatin1Char(' ') + v("arb_abt"));
    else if (!v("arb_name").isEmpty())
        c.employer = (v("arb_vorname").isEmpty() ? QString() : v("arb_vorname") + QLatin1Char(' ')) + v("arb_name");
    c.place = v("erb_spital") == QLatin1String("1") ? QStringLiteral("Spital") : QStringLiteral("Praxis");
    // The case's own NIF has priority; only an IVG case without one asks for the provider's. A
    // null db skips the lookup, which readCopy relies on.
    if (c.nif.isEmpty() && c.lawCode == 2 && db) {
        const QString nr = therapistSetting(QStringLiteral("chefNrLe"),
                                            therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")));
        db->exec(QStringLiteral("SELECT nif FROM therapeuten_1_vesk WHERE nr = ?;"), {nr});
        // value(0) on an empty result yields an empty row and then an empty string, so an unknown
        // provider leaves the NIF empty.
        c.nif = db->rows().value(0).value(0);
    }
    return c;
}

CaseInsurance CaseInsurance::read(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr)
{
    return fromRow(db, caseRow(db, patientNr, caseNr));
}

CaseInsurance CaseInsurance::readCopy(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                                      const QString &caseNr)
{
    const QMap<QString, QString> copy = caseCopyRow(db, number);
    // Without a copy the current case decides everything, the NIF included, and nifNotice stays
    // empty.
    if (copy.isEmpty())
        return read(db, patientNr, caseNr);
    // Passing no database keeps fromRow from filling in the current provider's NIF, which would
    // hide that the invoice has to supply its own.
    CaseInsurance c = fromRow(nullptr, copy);
    if (c.lawCode == 2) {
        const Platform::InvoiceNif nif = InvoiceArchive::archivedNif(
            db, number, therapistSetting(QStringLiteral("chefNrLe"), therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"))));
        // The result replaces whatever NIF the copied row held. The notice is added only when the
        // NIF did not come from the archive.
        c.nif = nif.nif;
        if (!nif.archived)
            c.nifNotice = Platform::invoiceNifNotice(number, nif.nif);
    }
    return c;
}

// Touches no database, so the same row, terms and settings lead to the same keys. An empty row
// still produces every key, which keeps the record complete for a missing case.
QMap<QString, QString> caseRecordKeys(const QMap<QString, QString> &row, bool ahvNotice,
                                      const Platform::InvoiceTerms *storedTerms)
{
    const auto v = [&row](const char *column) { return row.value(QLatin1String(column)).simplified(); };
    QMap<QString, QString> m;
    // The name falls back to gname when the name column is empty.
    m[QStringLiteral("patName")] = v("name").isEmpty() ? v("gname") : v("name");
    m[QStringLiteral("patVorname")] = v("vorname");
    m[QStringLiteral("patStrasse")] = v("strasse");
    m[QStringLiteral("patPlz")] = v("plz");
    m[QStringLiteral("patOrt")] = v("ort");
    m[QStringLiteral("patGeboren")] = dateToDisplay(v("geb"));
    // A gender that is not recorded is printed as unknown, never guessed.
    m[QStringLiteral("patSex")] = v("geschlecht") == QLatin1String("1")   ? QStringLiteral("F")
                                  : v("geschlecht") == QLatin1String("2") ? QStringLiteral("M")
                                                                          : QStringLiteral("?");
    m[QStringLiteral("patAhv")] = checkAhvNumber(v("gesetz_ahv"), ahvNotice);
    m[QStringLiteral("patGesetzTyp")] = lawNameFromCode(v("zahl_gesetz"));
    m[QStringLiteral("patBehGrund")] = treatmentReasonFromCode(v("gesetz_grund"));
    m[QStringLiteral("patAuftragEan")] = v("aufg_ean");
    m[QStringLiteral("patAuftragZsr")] = v("aufg_zsr");
    // Built from the back: the surname first, then the initial, then the title in front, as in
    // "Dr. med. H. Muster". Without a surname the result stays empty, even if title or first name
    // are filled.
    QString doctor = v("aufg_name");
    if (!doctor.isEmpty()) {
        if (!v("aufg_vorname").isEmpty())
            doctor = v("aufg_vorname").left(1) + QStringLiteral(". ") + doctor;
        if (!v("aufg_titel").isEmpty())
            doctor = v("aufg_titel") + QLatin1Char(' ') + doctor;
    }
    m[QStringLiteral("patAuftragName")] = doctor;
    m[QStringLiteral("patAuftragPlz")] = v("aufg_plz");
    m[QStringLiteral("patAuftragOrt")] = v("aufg_ort");
    // These three are working copies that the calls below complete in place, so the keys may be
    // written only afterwards.
    QString catalogue = v("diag_katalog"), code = v("diag_code"), text = v("diag_text");
    if (storedTerms)
        invoiceDiagnosis(*storedTerms, catalogue, code, text);
    else
        defaultDiagnosis(catalogue, code, text);
    m[QStringLiteral("patDiagKatalog")] = catalogue;
    m[QStringLiteral("patDiagCode")] = code;
    m[QStringLiteral("patDiagText")] = text;
    return m;
}

// Computes in whole Rappen to avoid rounding errors of floating point. Each rejection returns
// before rappen is set, so a result with a problem carries the amount 0.
InvoiceChoices::Deposit InvoiceChoices::readDeposit(const QString &typed)
{
    Deposit d;
    QString t = typed.trimmed();
    // Thousands marks are removed wherever they stand, so "1'250.50" is checked as "1250.50". The
    // messages below quote this shortened text.
    t.remove(QLatin1Char('\''));
    t.remove(QChar(0x2019));
    if (t.isEmpty())
        return d;
    // Digits, at most one "." with at most two decimals, a sign in front; nothing a reader of
    // numbers would take in other ways ("1e3", "1 000", "250.-").
    static const QRegularExpression amount(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = amount.match(t);
    const QString whole = m.captured(2), decimals = m.captured(3);
    // The pattern also matches "-" and "." alone, so at least one digit is required here. Limiting
    // the whole part to 12 digits keeps the multiplication by 100 far inside the range of qint64.
    if (!m.hasMatch() || (whole.isEmpty() && decimals.isEmpty()) || decimals.size() > 2 || whole.size() > 12) {
        d.problem = QStringLiteral("Die Anzahlung \"%1\" ist kein Betrag in Franken und Rappen.").arg(t);
        return d;
    }
    // Padding with "00" and cutting to two digits turns "5" into 50 and nothing into 0: "12.5"
    // gives 1200 + 50 = 1250, "12." gives 1200 and ".5" gives 50.
    const qint64 rappen = whole.toLongLong() * 100 + QString(decimals + QStringLiteral("00")).left(2).toLongLong();
    // A minus sign before zero is accepted, so "-0.00" counts as no deposit.
    if (!m.captured(1).isEmpty() && rappen != 0) {
        d.problem = QStringLiteral("Die Anzahlung %1 ist negativ.").arg(t);
        return d;
    }
    // For example 12.52 is 1252 Rappen with a remainder of 2 and is refused, while 12.55 passes.
    if (rappen % 5 != 0) {
        d.problem = QStringLiteral("Die Anzahlung %1 ist nicht auf 5 Rappen gerundet: der "
                                   "Einzahlungsschein kennt nur ganze 5 Rappen. Bitte die Anzahlung "
                                   "prüfen.")
                        .arg(t);
        return d;
    }
    d.rappen = rappen;
    return d;
}

// The text function is asked by line key and returns the text shown for that line. The insurance
// fields are filled from the case first and then overwritten by law code, so a law without such
// lines keeps the case's values.
InvoiceChoices InvoiceChoices::fromLines(const std::function<QString(const QString &)> &text,
                                         const CaseInsurance &ins)
{
    InvoiceChoices c;
    c.rechnungArt = text(QStringLiteral("rechnungsart"));
    c.verguetungArt = text(QStringLiteral("vergütungsart")).contains(QLatin1String("TP"))
                          ? QStringLiteral("TP") : QStringLiteral("TG");
    c.bemerkung = text(QStringLiteral("bemerkung"));
    // A deposit with a problem enters here as 0 without a message. The caller has to ask
    // depositProblem beforehand if the user is to be told.
    c.anzahlung = roundTo5CentsText(double(readDeposit(text(QStringLiteral("betrag chf"))).rappen) / 100.0);
    c.dateAnzahlung = text(QStringLiteral("datum der anz"));
    c.titelErsteRech = text(QStringLiteral("titel links 1"));
    c.titelErsteRechRe = text(QStringLiteral("titel rechts 1"));
    // Anything but exactly "Ja", an empty line included, becomes "Nein", so firstIsCopy and
    // secondIsCopy deal with two values only.
    c.kopie1 = text(QStringLiteral("kopie 1")) == QLatin1String("Ja") ? QStringLiteral("Ja") : QStringLiteral("Nein");
    c.titelZweiteRech = text(QStringLiteral("titel links 2"));
    c.titelZweiteRechRe = text(QStringLiteral("titel rechts 2"));
    c.kopie2 = text(QStringLiteral("kopie 2")) == QLatin1String("Ja") ? QStringLiteral("Ja") : QStringLiteral("Nein");
    c.adressat1 = text(QStringLiteral("adressat 1"));
    c.adressat2 = text(QStringLiteral("adressat 2"));
    c.zahlender = text(QStringLiteral("zahlender"));

    c.versNr = ins.insuredNr;
    c.nif = ins.nif;
    c.fallNr = ins.caseNr;
    c.fallDatum = ins.eventDate;
    c.betrieb = ins.employer;
    switch (ins.lawCode) {
    case 0: case 1: case 4:
        c.versNr = text(QStringLiteral("versnr"));
        c.fallNr = text(QStringLiteral("fallnr"));
        c.fallDatum = text(QStringLiteral("falldatum"));
        c.betrieb = text(QStringLiteral("betrieb"));
        break;
    // For IVG the line "versnr" carries the NIF, so it goes to nif and versNr keeps the insured
    // number of the case.
    case 2:
        c.nif = text(QStringLiteral("versnr"));
        c.fallNr = text(QStringLiteral("fallnr"));
        c.fallDatum = text(QStringLiteral("falldatum"));
        c.betrieb = text(QStringLiteral("betrieb"));
        break;
    // For MVG only case number and date come from the dialog; insured number and employer stay
    // those of the case.
    case 3:
        c.fallNr = text(QStringLiteral("fallnr"));
        c.fallDatum = text(QStringLiteral("falldatum"));
        break;
    default:
        break;
    }
    c.erbringOrt = text(QStringLiteral("erbringungsort"));
    return c;
}

// The setting is read once, so all tries use the same fixed date. dateTime and text are replaced
// together and stay in step.
InvoiceTime InvoiceTime::fix(PSQLiteDatabase *db, const QString &treatmentEnd,
                             const std::function<QDateTime()> &now)
{
    InvoiceTime t;
    const QDate fixedDate = fixedInvoiceDate();
    t.dateTime = adjusted(now(), fixedDate, treatmentEnd);
    t.text = timestampText(t.dateTime);
    // The bound ends the search even if the query keeps finding rows.
    for (int tries = 0; tries < 100000; ++tries) {
        db->exec(QStringLiteral("SELECT datum_uhr FROM r_vesk WHERE datum_uhr = ?;"), {t.text});
        if (db->rowCount() == 0)
            break;
        // A clock that has not moved on (or a fixed date setting) would give the same text
        // again: then the last try moves on by one second.
        QDateTime next = adjusted(now().addSecs(1), fixedDate, treatmentEnd);
        // This makes each try strictly later than the one before. With a clock standing at
        // 14:05:30.250, the second try is 14:05:31.250; the third would compute the same time
        // again and is moved to 14:05:32.250 instead.
        if (next <= t.dateTime)
            next = t.dateTime.addSecs(1);
        t.dateTime = next;
        t.text = timestampText(t.dateTime);
    }
    return t;
}

// Later assignments win: the therapist values form the base, the case keys replace equal ones, and
// the number, time and choices are written last. The time must already be fixed, since it is only
// copied here.
QMap<QString, QString> buildInvoiceRecord(PSQLiteDatabase *db, const InvoiceRecordInput &in)
{
    const QMap<QString, QString> row = caseRow(db, in.patientNr, in.caseNr);
    QMap<QString, QString> m = in.therapists;
    // No stored terms are passed, so a case without a diagnosis takes today's default.
    const QMap<QString, QString> fromCase = caseRecordKeys(row, in.ahvNotice);
    for (auto it = fromCase.begin(); it != fromCase.end(); ++it)
        m[it.key()] = it.value();
    m[QStringLiteral("patNr")] = in.patientNr;
    m[QStringLiteral("patFallNr")] = in.caseNr;

    m[QStringLiteral("ReNr")] = in.number;
    m[QStringLiteral("reTyp")] = QStringLiteral("101");
    m[QStringLiteral("dt")] = in.time.text;
    // Comes from the same date-time as "dt" but in whole seconds, so invoices within one second
    // can share it while their "dt" differs.
    m[QStringLiteral("timeStamp")] = QString::number(in.time.dateTime.toSecsSinceEpoch());

    const InvoiceChoices &c = in.choices;
    m[QStringLiteral("rechnungArt")] = c.rechnungArt;
    m[QStringLiteral("verguetungArt")] = c.verguetungArt;
    m[QStringLiteral("bemerkZeileZwei")] = c.bemerkung;
    m[QStringLiteral("anzahlung")] = c.anzahlung;
    m[QStringLiteral("dateAnzahlung")] = c.dateAnzahlung;
    m[QStringLiteral("titelErsteRech")] = c.titelErsteRech;
    // The middle titles have no source in the choices and are set empty so that the keys exist in
    // the record.
    m[QStringLiteral("titelErsteRechMi")] = QString();
    m[QStringLiteral("titelErsteRechRe")] = c.titelErsteRechRe;
    m[QStringLiteral("titelZweiteRech")] = c.titelZweiteRech;
    m[QStringLiteral("titelZweiteRechMi")] = QString();
    m[QStringLiteral("titelZweiteRechRe")] = c.titelZweiteRechRe;
    m[QStringLiteral("kopie_1")] = c.kopie1;
    m[QStringLiteral("kopie_2")] = c.kopie2;
    m[QStringLiteral("versNr")] = c.versNr;
    m[QStringLiteral("NIF_IV")] = c.nif;
    m[QStringLiteral("fallNr")] = c.fallNr;
    // The date may come from the case row or from the dialog line, depending on the law, and is
    // brought to the display form here for both.
    m[QStringLiteral("fallDatum")] = dateToDisplay(c.fallDatum);
    m[QStringLiteral("betriebNrName")] = c.betrieb;
    m[QStringLiteral("erbringOrt")] = c.erbringOrt;
    m[QStringLiteral("zahlNr")] = in.payerNr;
    m[QStringLiteral("zEan")] = in.payerEan;
    m[QStringLiteral("behBeginn")] = in.behBeginn;
    m[QStringLiteral("behEnde")] = in.behEnde;
    return m;
}
