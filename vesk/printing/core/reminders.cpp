#include "reminders.h"

#include "invoiceaddresses.h"
#include "invoicesettings.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "numbers.h"
#include "pinifile.h"
#include "positionprice.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace Reminders {

namespace {

// The first row of a query with the number bound; empty texts when there is none.
QStringList firstRow(PSQLiteDatabase *db, const QString &sql, const QString &number, int columns,
                     bool simplified = false, bool *found = nullptr)
{
    db->exec(sql, {number});
    QStringList row = db->rowCount() > 0 ? db->rows().value(0) : QStringList();
    if (found)
        *found = !row.isEmpty();
    while (row.size() < columns)
        row << QString();
    for (QString &v : row)
        v = simplified ? v.simplified() : v.trimmed();
    return row;
}

QString initial(const QString &firstName)
{
    return firstName.isEmpty() ? QString() : firstName.left(1) + QStringLiteral(". ");
}

// Options of r_opt_vesk: records separated by LF "£££" LF, fields by TAB (empty fields dropped);
// key = field 0, value = field 2.
QMap<QString, QString> parseOptions(const QString &text)
{
    QMap<QString, QString> out;
    const QStringList records = text.split(QStringLiteral("\n£££\n"));
    for (const QString &record : records) {
        const QStringList fields = record.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        out.insert(fields.value(0).trimmed(), fields.value(2).trimmed());
    }
    return out;
}

// The party an addressee option names. An invoice made without stored options (the invoice
// generator) went to the insurer only as the original under tiers payant; else to the patient,
// or to the guardian when the case has one. Never the insurer by default.
QString storedAddressee(const QMap<QString, QString> &options, const char *key, bool tiersPayant,
                        const InvoiceAddressSource &addresses, bool original)
{
    const QString stored = options.value(QLatin1String(key));
    if (!stored.isEmpty())
        return stored;
    if (tiersPayant && original)
        return QStringLiteral("Versicherung");
    const bool guardian = !addresses.caseRow.value(16).isEmpty()     // gar_name
                          || !addresses.caseRow.value(10).isEmpty(); // gar_bez
    return guardian ? QStringLiteral("Vormund") : QStringLiteral("Patient");
}

} // namespace

QString displayName(const QString &t, const QString &v, const QString &n)
{
    if (!v.isEmpty() && !t.isEmpty()) {
        if (n.size() + v.size() + t.size() + 2 <= 27)
            return t + QLatin1Char(' ') + v + QLatin1Char(' ') + n;
        return t + QLatin1Char(' ') + v.left(1) + QStringLiteral(". ") + n;
    }
    if (!v.isEmpty())
        return n.size() + v.size() + 1 <= 27 ? QString(v + QLatin1Char(' ') + n)
                                             : QString(v.left(1) + QStringLiteral(". ") + n);
    if (!t.isEmpty())
        return t + QLatin1Char(' ') + n;
    return n;
}

InvoiceWriteRequest buildRequest(PSQLiteDatabase *db, const QString &nr, int reminderNumber,
                                 const QString &amountPaid, const QString &paymentDate,
                                 const QString &language, bool reprice)
{
    InvoiceWriteRequest r;
    r.noStore = true;
    r.reminder = true;
    r.database = db;
    r.language = language;
    QMap<QString, QString> &m = r.invoiceData;
    auto set = [&m](const char *key, const QString &value) { m.insert(QLatin1String(key), value); };

    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Rechnung"));
    const bool boxPrefix = ini.readEntry(QStringLiteral("Postfach"), QStringLiteral("1")).toInt() != 0;

    set("ReNr", nr);
    bool patientFound = false;
    const QStringList p = firstRow(
        db,
        QStringLiteral("SELECT nr,f_nr,name,gname,vorname,strasse,plz,ort,geb,geschlecht,gesetz_ahv,"
                       "zahl_gesetz,gesetz_grund,aufg_ean,aufg_zsr,diag_code,diag_katalog,diag_text,"
                       "aufg_titel,aufg_vorname,aufg_name,aufg_plz,aufg_ort,gesetz_nr,gesetz_kanton,"
                       "erb_spital,gesetz_datum,gesetz_fallnr,gesetz_ivg,arb_nr,arb_name "
                       "FROM r_patienten_1_vesk WHERE r_nr = ?;"),
        nr, 31, false, &patientFound);
    QString lawName;
    if (patientFound) {
        set("patNr", p[0]);
        set("patFallNr", p[1]);
        set("patName", p[2].isEmpty() ? p[3] : p[2]);
        set("patVorname", p[4]);
        set("patStrasse", p[5]);
        set("patPlz", p[6]);
        set("patOrt", p[7]);
        set("patGeboren", p[8].size() == 8 ? dateToDisplay(p[8]) : p[8]);
        const QString sex = p[9];
        set("patSex", sex.isEmpty() || sex == QLatin1String("1") ? QStringLiteral("F")
                      : sex == QLatin1String("2")                 ? QStringLiteral("M")
                                                                  : sex);
        set("patAhv", checkAhvNumber(p[10], true));
        lawName = lawNameFromCode(p[11]);
        set("patGesetzTyp", lawName);
        set("patBehGrund", treatmentReasonFromCode(p[12]));
        set("patAuftragEan", p[13]);
        set("patAuftragZsr", p[14]);
        QString code = p[15], catalogue = p[16], text = p[17];
        defaultDiagnosis(catalogue, code, text);
        set("patDiagCode", code);
        set("patDiagKatalog", catalogue);
        set("patDiagText", text);
        QString referrer = p[20];
        if (!referrer.isEmpty()) {
            referrer = initial(p[19]) + referrer;
            if (!p[18].isEmpty())
                referrer = p[18] + QLatin1Char(' ') + referrer;
        }
        set("patAuftragName", referrer);
        set("patAuftragPlz", p[21]);
        set("patAuftragOrt", p[22]);
        set("versNr", p[23]);
        set("erbringOrt", p[25] == QLatin1String("1") ? QStringLiteral("Spital") : QStringLiteral("Praxis"));
        set("fallDatum", dateToDisplay(p[26]));
        set("fallNr", lawName == QLatin1String("IVG") ? p[28] : p[27]);
        set("betriebNrName", p[29].isEmpty() ? p[30] : p[29]);
        r.lawCode = p[11].toInt();
    }

    bool payerFound = false;
    const QStringList z = firstRow(db, QStringLiteral("SELECT ean FROM r_zahler_1_vesk WHERE r_nr = ?;"),
                                   nr, 1, false, &payerFound);
    if (payerFound)
        set("zEan", z[0]);

    bool billerFound = false;
    const QStringList b = firstRow(
        db,
        QStringLiteral("SELECT titel,vorname,name,strasse,plz,ort,kanton,tel,fax,email,ean,zsr,postf "
                       "FROM r_therapeuten_1_vesk WHERE r_nr = ? AND tel2P != 'Leistungserbringer';"),
        nr, 13, false, &billerFound);
    if (billerFound) {
        set("arztName", displayName(b[0], b[1], b[2]));
        set("arztStrasse", b[3]);
        set("arztPlz", b[4]);
        set("arztOrt", b[5]);
        set("arztKanton", b[6]);
        set("arztTel", b[7]);
        set("arztFax", b[8]);
        set("arztEmail", b[9]);
        set("ean", b[10]);
        set("eanCopy", b[10]);
        set("zsr", b[11]);
        set("zsrCopy", b[11]);
        set("arztEZName", m.value(QStringLiteral("arztName")));
        set("arztEZStrasse", b[3]);
        set("arztEZPlz", b[4]);
        set("arztEZOrt", b[5]);
        set("arztEZPostfach", b[12]);
    }
    bool providerFound = false;
    QStringList l = firstRow(
        db,
        QStringLiteral("SELECT titel,vorname,name,strasse,plz,ort,tel,fax,email,ean,zsr "
                       "FROM r_therapeuten_1_vesk WHERE r_nr = ? AND tel2P = 'Leistungserbringer';"),
        nr, 11, false, &providerFound);
    // The writer stores a provider row only when the provider differs from the biller: without
    // one the biller provided the services, and the reminder names the biller as provider
    // instead of printing an empty provider EAN and ZSR.
    if (!providerFound && billerFound)
        l = QStringList{b[0], b[1], b[2], b[3], b[4], b[5], b[7], b[8], b[9], b[10], b[11]};
    if (providerFound || billerFound) {
        set("arztLeistName", displayName(l[0], l[1], l[2]));
        set("arztLeistStrasse", l[3]);
        set("arztLeistPlz", l[4]);
        set("arztLeistOrt", l[5]);
        set("arztLeistTel", l[6]);
        set("arztLeistFax", l[7]);
        set("arztLeistEmail", l[8]);
        set("eanLeist", l[9]);
        set("eanLeistCopy", l[9]);
        set("zsrLeist", l[10]);
        set("zsrLeistCopy", l[10]);
    }
    for (const char *suffix : {"Name", "Strasse", "Plz", "Ort", "Tel", "Fax", "Email"}) {
        m.insert(QStringLiteral("arztCopy") + QLatin1String(suffix),
                 m.value(QStringLiteral("arzt") + QLatin1String(suffix)));
        m.insert(QStringLiteral("arztLeistCopy") + QLatin1String(suffix),
                 m.value(QStringLiteral("arztLeist") + QLatin1String(suffix)));
    }
    if (providerFound || billerFound) {
        const QString ean = m.value(QStringLiteral("eanLeist")).isEmpty() ? m.value(QStringLiteral("ean"))
                                                                           : m.value(QStringLiteral("eanLeist"));
        set("NIF_IV", firstRow(db, QStringLiteral("SELECT nif FROM therapeuten_1_vesk WHERE ean = ?;"), ean, 1)[0]);
    }

    bool invoiceFound = false;
    const QStringList v = firstRow(
        db, QStringLiteral("SELECT datum_uhr,vergart,kopie,anz_betrag,anz_datum,art FROM r_vesk WHERE nr = ?;"),
        nr, 6, false, &invoiceFound);
    QDateTime created;
    if (invoiceFound) {
        const QString d = v[0];
        created = QDateTime(QDate(d.mid(6, 4).toInt(), d.mid(3, 2).toInt(), d.mid(0, 2).toInt()),
                            QTime(d.mid(11, 2).toInt(), d.mid(14, 2).toInt(), d.mid(17, 2).toInt(),
                                  d.mid(20, 3).toInt()));
        set("timeStamp", QString::number(created.toSecsSinceEpoch()));
        set("dt", d);
        set("verguetungArt", v[1] == QLatin1String("0") ? QStringLiteral("TG")
                             : v[1] == QLatin1String("1") ? QStringLiteral("TP")
                                                           : v[1]);
        set("anzahlung", v[3]);
        set("dateAnzahlung", v[4]);
        set("rechnungArt", v[5] == QLatin1String("385") ? QStringLiteral("Schlussrechnung")
                           : v[5] == QLatin1String("326") ? QStringLiteral("Zwischenrechnung")
                           : v[5] == QLatin1String("384") ? QStringLiteral("Nachtragsrechnung")
                                                          : v[5]);
    }
    r.invoiceDate = created;
    r.invoiceTime = created;
    if (!amountPaid.isEmpty())
        set("anzahlung", QString::number(m.value(QStringLiteral("anzahlung")).toDouble() + amountPaid.toDouble(), 'f', 2));
    if (!paymentDate.isEmpty())
        set("dateAnzahlung", paymentDate);

    const QMap<QString, QString> options =
        parseOptions(firstRow(db, QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = ?;"), nr, 1)[0]);
    set("bemerkZeileZwei", options.value(QStringLiteral("bemerkung")));
    const bool tp = m.value(QStringLiteral("verguetungArt")) == QLatin1String("TP");
    const QStringList titles = invoiceTitles;
    set("titelErsteRech", titles.value(tp ? 2 : 0));
    set("titelZweiteRech", titles.value(tp ? 3 : 1));
    set("titelErsteRechRe", titles.value(4));
    set("titelZweiteRechRe", titles.value(5));
    const QString mahnung = QString::number(reminderNumber) + QStringLiteral(". Mahnung");
    set("titelErsteRechMi", mahnung);
    set("titelZweiteRechMi", mahnung);
    // The reminder goes to whom the invoice went, with the invoice's own address blocks: the
    // addressees and the payer stored with its options, built from the rows it archived.
    const InvoiceAddressSource addresses = InvoiceAddressSource::readArchived(db, nr, boxPrefix);
    const QString first = storedAddressee(options, "adressat 1", tp, addresses, true);
    const QString second = storedAddressee(options, "adressat 2", tp, addresses, false);
    const QString payer = options.contains(QStringLiteral("zahlender"))
                              ? options.value(QStringLiteral("zahlender"))
                              : first;
    const bool copy1 = options.value(QStringLiteral("kopie 1")) == QLatin1String("Ja");
    const bool copy2 = tp && options.value(QStringLiteral("kopie 2")) == QLatin1String("Ja");
    set("kopie_1", copy1 ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    set("kopie_2", copy2 ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    r.watermarkOriginal = copy1;
    r.watermarkCopy = copy2;
    r.watermarkOn = false;

    r.addresseeLines1 = addresses.addressLines(first);
    r.addresseeLines2 = addresses.addressLines(second);
    r.payerLines = addresses.payerLines(payer);

    // Positions.
    db->exec(
        QStringLiteral("SELECT datum,session,pos_nr,pflicht,anzahl,pos_text,preis,tpal,tptl,tpw,"
                       "liste,total,koerper,bezif,is_al,is_tl,mwst,tpw_tl FROM r_rechpos_1_vesk "
                       "WHERE r_nr = ?;"),
        {nr});
    const QList<QStringList> rows = db->rowCount() > 0 ? db->rows() : QList<QStringList>();
    for (const QStringList &row : rows) {
        auto f = [&row](int i) { return row.value(i).trimmed(); };
        ServicePosition s;
        const QString d = f(0);
        s.datum = d.mid(6, 2) + QLatin1Char('.') + d.mid(4, 2) + QLatin1Char('.') + d.left(4);
        s.session = f(1).toInt();
        s.pos_nr = f(2);
        s.pflicht = f(3);
        s.anzahl = f(4);
        s.pos_text = f(5);
        s.preis = f(6);
        s.tpal = !f(7).isEmpty() ? f(7) : !f(6).isEmpty() ? f(6) : QStringLiteral("0.00");
        s.tptl = f(8);
        s.tpw = f(9);
        s.liste = f(10);
        s.total = row.value(11);
        s.koerper = f(12);
        s.bezif = f(13);
        // The position bills what the invoice billed: its stored total with its VAT rate and the
        // numbers it was priced with (an empty scale factor counts 1). Only its text is looked up
        // again, in the reminder's language.
        s.is_al = f(14);
        s.is_tl = f(15);
        s.mwst = f(16);
        s.tpw_tl = f(17);
        if (reprice) {
            const PositionRow priced = lookupPositionPrice(
                language, nullptr, s.liste, s.datum, s.anzahl, s.pos_nr, s.bezif, s.tpal, s.tptl,
                QString(), s.tpw, lawName);
            if (!priced.value(6).isEmpty())
                s.pos_text = priced.value(6);
        }
        r.positions << s;
    }
    std::sort(r.positions.begin(), r.positions.end());
    if (!r.positions.isEmpty()) {
        set("behBeginn", r.positions.first().datum);
        set("behEnde", r.positions.last().datum);
    }
    return r;
}

} // namespace Reminders

bool makeReminders(const QString &number, int reminderNumber, const QString &amountPaid,
                   const QString &paymentDate)
{
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase);
    if (!connectDatabase(db.get()))
        return false;
    const QString language = tarmedListSettings.languageFolder.left(1).toUpper();
    const InvoiceWriteRequest r =
        Reminders::buildRequest(db.get(), number, reminderNumber, amountPaid, paymentDate, language);
    InvoiceWriteResult written;
    const bool ok = writeInvoicePdf(r.noStore, r.reminder, r.preview, r.invoiceDate, r.database,
                                    r.language, r.positions, r.invoiceData, r.addresseeLines1,
                                    r.addresseeLines2, r.lawCode, r.invoiceTime, r.watermarkOn,
                                    r.payerLines, r.watermarkOriginal, r.watermarkCopy, &written);
    db->close();
    if (!ok) {
        QString text = QStringLiteral("Die Mahnung zur Rechnung Nr. ") + number.toHtmlEscaped()
                       + QStringLiteral(" konnte nicht erstellt werden.");
        if (!written.error.isEmpty())
            text += QStringLiteral("<br>") + written.error.toHtmlEscaped();
        if (!written.detail.isEmpty())
            text += QStringLiteral("<br>") + written.detail.toHtmlEscaped();
        Messages::show(text, 0, QStringLiteral("Mahnung"));
    }
    return ok;
}
