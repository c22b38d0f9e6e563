// The invoice data record and what feeds it.
#include "invoicerecord.h"

#include "basetext.h"
#include "invoicesettings.h"
#include "numbers.h"
#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QRegularExpression>

#include <cmath>

namespace {

QStringList simplifiedRow(PSQLiteDatabase *db, int columns)
{
    QStringList row;
    for (int i = 0; i < columns; ++i)
        row.append(db->rows().value(0).value(i).simplified());
    return row;
}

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
    return QDate::fromString(setting, Qt::ISODate);
}

QDateTime adjusted(QDateTime d, const QDate &fixedDate, const QString &treatmentEnd)
{
    if (fixedDate.isValid())
        d.setDate(fixedDate);
    const QDate end = storedDay(dateToStored(treatmentEnd));
    if (end.isValid() && end > d.date())
        d.setDate(end);
    return d;
}

} // namespace

CaseInsurance CaseInsurance::read(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr)
{
    CaseInsurance c;
    db->exec(QStringLiteral(
                 "SELECT gesetz_typ,gar_ort,zahl_gesetz,gesetz_nr,gesetz_fallnr,gesetz_datum,"
                 "gesetz_vertrag,gesetz_ivg,gesetz_id,arb_nr,arb_personJN,arb_bez,arb_abt,arb_name,"
                 "arb_vorname,arb_plz,arb_ort,erb_spital FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
             {patientNr, caseNr});
    const QStringList r = simplifiedRow(db, 18);
    c.paymentType = r.value(0).toInt();
    c.guardianPlace = r.value(1);
    c.lawCode = r.value(2).toInt();
    c.insuredNr = r.value(3);
    c.caseNr = r.value(4);
    c.eventDate = r.value(5);
    c.decisionNr = r.value(7);
    c.nif = r.value(8).trimmed();
    if (!r.value(9).isEmpty())
        c.employer = r.value(9);
    else if (!r.value(11).isEmpty())
        c.employer = r.value(11) + (r.value(12).isEmpty() ? QString() : QLatin1Char(' ') + r.value(12));
    else if (!r.value(13).isEmpty())
        c.employer = (r.value(14).isEmpty() ? QString() : r.value(14) + QLatin1Char(' ')) + r.value(13);
    c.place = r.value(17) == QLatin1String("1") ? QStringLiteral("Spital") : QStringLiteral("Praxis");
    if (c.nif.isEmpty() && c.lawCode == 2) {
        const QString nr = therapistSetting(QStringLiteral("chefNrLe"),
                                            therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1")));
        db->exec(QStringLiteral("SELECT nif FROM therapeuten_1_vesk WHERE nr = ?;"), {nr});
        c.nif = db->rows().value(0).value(0);
    }
    return c;
}

InvoiceChoices::Deposit InvoiceChoices::readDeposit(const QString &typed)
{
    Deposit d;
    QString t = typed.trimmed();
    t.remove(QLatin1Char('\''));
    t.remove(QChar(0x2019));
    if (t.isEmpty())
        return d;
    // Digits, at most one "." with at most two decimals, a sign in front; nothing a reader of
    // numbers would take in other ways ("1e3", "1 000", "250.-").
    static const QRegularExpression amount(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = amount.match(t);
    const QString whole = m.captured(2), decimals = m.captured(3);
    if (!m.hasMatch() || (whole.isEmpty() && decimals.isEmpty()) || decimals.size() > 2 || whole.size() > 12) {
        d.problem = QStringLiteral("Die Anzahlung \"%1\" ist kein Betrag in Franken und Rappen.").arg(t);
        return d;
    }
    const qint64 rappen = whole.toLongLong() * 100 + QString(decimals + QStringLiteral("00")).left(2).toLongLong();
    if (!m.captured(1).isEmpty() && rappen != 0) {
        d.problem = QStringLiteral("Die Anzahlung %1 ist negativ.").arg(t);
        return d;
    }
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

InvoiceChoices InvoiceChoices::fromLines(const std::function<QString(const QString &)> &text,
                                         const CaseInsurance &ins)
{
    InvoiceChoices c;
    c.rechnungArt = text(QStringLiteral("rechnungsart"));
    c.verguetungArt = text(QStringLiteral("vergütungsart")).contains(QLatin1String("TP"))
                          ? QStringLiteral("TP") : QStringLiteral("TG");
    c.bemerkung = text(QStringLiteral("bemerkung"));
    c.anzahlung = roundTo5CentsText(double(readDeposit(text(QStringLiteral("betrag chf"))).rappen) / 100.0);
    c.dateAnzahlung = text(QStringLiteral("datum der anz"));
    c.titelErsteRech = text(QStringLiteral("titel links 1"));
    c.titelErsteRechRe = text(QStringLiteral("titel rechts 1"));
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
    case 2:
        c.nif = text(QStringLiteral("versnr"));
        c.fallNr = text(QStringLiteral("fallnr"));
        c.fallDatum = text(QStringLiteral("falldatum"));
        c.betrieb = text(QStringLiteral("betrieb"));
        break;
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

InvoiceTime InvoiceTime::fix(PSQLiteDatabase *db, const QString &treatmentEnd,
                             const std::function<QDateTime()> &now)
{
    InvoiceTime t;
    const QDate fixedDate = fixedInvoiceDate();
    t.dateTime = adjusted(now(), fixedDate, treatmentEnd);
    t.text = timestampText(t.dateTime);
    for (int tries = 0; tries < 100000; ++tries) {
        db->exec(QStringLiteral("SELECT datum_uhr FROM r_vesk WHERE datum_uhr = ?;"), {t.text});
        if (db->rowCount() == 0)
            break;
        // A clock that has not moved on (or a fixed date setting) would give the same text
        // again: then the last try moves on by one second.
        QDateTime next = adjusted(now().addSecs(1), fixedDate, treatmentEnd);
        if (next <= t.dateTime)
            next = t.dateTime.addSecs(1);
        t.dateTime = next;
        t.text = timestampText(t.dateTime);
    }
    return t;
}

QMap<QString, QString> buildInvoiceRecord(PSQLiteDatabase *db, const InvoiceRecordInput &in)
{
    db->exec(QStringLiteral(
                 "SELECT name,vorname,strasse,plz,ort,geb,geschlecht,eintritt,nr,f_nr,gesetz_ahv,"
                 "gesetz_nr,arb_nr,gesetz_typ,kanton,zahl_gesetz,gesetz_grund,gesetz_vertrag,aufg_ean,"
                 "aufg_zsr,aufg_titel,aufg_vorname,aufg_name,aufg_plz,aufg_ort,diag_katalog,diag_code,"
                 "diag_text,gesetz_datum,zahl_nr,gname FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
             {in.patientNr, in.caseNr});
    const QStringList p = simplifiedRow(db, 31);

    QMap<QString, QString> m = in.therapists;
    m[QStringLiteral("patNr")] = in.patientNr;
    m[QStringLiteral("patFallNr")] = in.caseNr;
    m[QStringLiteral("patName")] = p.value(0).trimmed().isEmpty() ? p.value(30).trimmed() : p.value(0).trimmed();
    m[QStringLiteral("patVorname")] = p.value(1);
    m[QStringLiteral("patStrasse")] = p.value(2);
    m[QStringLiteral("patPlz")] = p.value(3);
    m[QStringLiteral("patOrt")] = p.value(4);
    m[QStringLiteral("patGeboren")] = dateToDisplay(p.value(5));
    const QString sex = p.value(6);
    // A gender that is not recorded is printed as unknown, never guessed.
    m[QStringLiteral("patSex")] = sex.trimmed() == QLatin1String("1")   ? QStringLiteral("F")
                                  : sex.trimmed() == QLatin1String("2") ? QStringLiteral("M")
                                                                        : QStringLiteral("?");
    m[QStringLiteral("patAhv")] = checkAhvNumber(p.value(10), in.ahvNotice);
    m[QStringLiteral("patGesetzTyp")] = lawNameFromCode(p.value(15));
    m[QStringLiteral("patBehGrund")] = treatmentReasonFromCode(p.value(16));
    m[QStringLiteral("patAuftragEan")] = p.value(18);
    m[QStringLiteral("patAuftragZsr")] = p.value(19);
    QString doctor = p.value(22).trimmed();
    if (!doctor.isEmpty()) {
        if (!p.value(21).trimmed().isEmpty())
            doctor = p.value(21).trimmed().left(1) + QStringLiteral(". ") + doctor;
        if (!p.value(20).trimmed().isEmpty())
            doctor = p.value(20).trimmed() + QLatin1Char(' ') + doctor;
    }
    m[QStringLiteral("patAuftragName")] = doctor;
    m[QStringLiteral("patAuftragPlz")] = p.value(23);
    m[QStringLiteral("patAuftragOrt")] = p.value(24);
    QString catalogue = p.value(25), code = p.value(26), text = p.value(27);
    defaultDiagnosis(catalogue, code, text);
    m[QStringLiteral("patDiagKatalog")] = catalogue;
    m[QStringLiteral("patDiagCode")] = code;
    m[QStringLiteral("patDiagText")] = text;

    m[QStringLiteral("ReNr")] = in.number;
    m[QStringLiteral("reTyp")] = QStringLiteral("101");
    m[QStringLiteral("dt")] = in.time.text;
    m[QStringLiteral("timeStamp")] = QString::number(in.time.dateTime.toSecsSinceEpoch());

    const InvoiceChoices &c = in.choices;
    m[QStringLiteral("rechnungArt")] = c.rechnungArt;
    m[QStringLiteral("verguetungArt")] = c.verguetungArt;
    m[QStringLiteral("bemerkZeileZwei")] = c.bemerkung;
    m[QStringLiteral("anzahlung")] = c.anzahlung;
    m[QStringLiteral("dateAnzahlung")] = c.dateAnzahlung;
    m[QStringLiteral("titelErsteRech")] = c.titelErsteRech;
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
    m[QStringLiteral("fallDatum")] = dateToDisplay(c.fallDatum);
    m[QStringLiteral("betriebNrName")] = c.betrieb;
    m[QStringLiteral("erbringOrt")] = c.erbringOrt;
    m[QStringLiteral("zahlNr")] = in.payerNr;
    m[QStringLiteral("zEan")] = in.payerEan;
    m[QStringLiteral("behBeginn")] = in.behBeginn;
    m[QStringLiteral("behEnde")] = in.behEnde;
    return m;
}
