// The check of an invoice's data before the invoice is made (or of a stored invoice).
#include "invoicecheck.h"

#include "invoicenif.h"

#include <algorithm>

#include "gln.h"
#include "invoicenumbering.h"
#include "invoicesettings.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "numbers.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "serviceperformer.h"

#include <QList>

namespace {

// Report appends texts without a line break of its own, so whoever builds a line ends it with this
// constant or with a literal tag in the text.
const QString br = QStringLiteral("<br>");
const QString errorPrefix = QStringLiteral("<b><font color=#FF0000>&gt;&gt;&gt;</font> FEHLER</b>: ");
const QString warningPrefix = QStringLiteral("<b><font color=#FF6600>&gt;&gt;&gt;</font> Warnung</b>: ");

// "20240305" is shown as "05.03.2024". Text that does not parse comes back unchanged instead of as
// an empty string, so the report can still show what is stored.
QString validDateText(const QString &yyyyMMdd)
{
    const QDate d = QDate::fromString(yyyyMMdd, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : yyyyMMdd;
}

// Eight characters alone are not enough: "20240230" passes the length test but names no day of the
// calendar and is refused by the parse.
bool isValidYmd(const QString &text)
{
    return text.size() == 8 && QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

// The report under construction: lines for both forms, lines of the full form only, and the
// count of errors the check itself found.
class Report
{
public:
    // Only a reference to the caller's string is kept. New lines go behind whatever it already
    // holds, and the string must outlive this object.
    Report(QString &text, bool brief)
        : m_text(text)
        , m_brief(brief)
    {
    }

    // Informational line: always, or only in the full form.
    void line(const QString &text, bool always = false)
    {
        // In the brief form a line gets through only with always set; in the full form the flag
        // makes no difference.
        if (always || !m_brief)
            m_text += text;
    }
    // Errors bypass line() and so appear in both forms. Each one also raises the count that
    // decides the result of validateInvoiceData, so a finding that must fail the check has to come
    // through here.
    void error(const QString &message)
    {
        m_text += errorPrefix + message;
        ++m_errors;
    }
    // A warning never raises the error count. The flag has no default here, so each caller decides
    // whether the brief form shows the warning too.
    void warning(const QString &message, bool always)
    {
        line(warningPrefix + message, always);
    }
    int errors() const { return m_errors; }
    bool brief() const { return m_brief; }

private:
    QString &m_text;
    bool m_brief;
    int m_errors = 0;
};

// Step 2: whom the invoice settings address each document to.
void checkAddressees(Report &r)
{
    PIniFile ini(veskIniPath());
    // If the ini file does not load, these strings stay empty and the defaults below are not
    // applied. The two Tiers payant tests then pass, both Tiers garant tests report an error and
    // the guardian test gives its warning.
    QString tpOrig, tpCopy, tgOrig, tgReceipt, guardianPatient;
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Rechnung"));
        // The defaults describe the arrangement the tests below accept: Tiers payant documents go
        // to the insurer, Tiers garant documents to the patient, and a guardian takes the
        // patient's place. An ini file without these keys therefore gives no error here.
        tpOrig = ini.readEntry(QStringLiteral("TP_Orig"), QStringLiteral("0"));
        tpCopy = ini.readEntry(QStringLiteral("TP_Kopie"), QStringLiteral("0"));
        tgOrig = ini.readEntry(QStringLiteral("TG_Orig"), QStringLiteral("1"));
        tgReceipt = ini.readEntry(QStringLiteral("TG_Beleg"), QStringLiteral("1"));
        guardianPatient = ini.readEntry(QStringLiteral("Vormund_Patient"), QStringLiteral("0"));
    }
    const QString correct = QStringLiteral("Bitte korrigieren unter dem Menu 'Einstellungen'->'Rechnung'->'Adressat'.<br>");
    const QString normally = QStringLiteral("Normalerweise wird der <u>Patient</u> als Adressat eingesetzt. Bitte allenfalls korrigieren unter dem Menu 'Einstellungen'->'Rechnung'->'Adressat'.<br>");
    const QString one = QStringLiteral("1");

    r.line(QStringLiteral("<hr><b> Validation der Adressate bei Rechnungsstellung </b><br><br>"));
    r.line(QStringLiteral("<u>Adressate bei Tiers <b>payant</b></u>:<br>"));
    // The value "1" stands for the patient as addressee. For Tiers payant that is the error; for
    // Tiers garant further down it is the reverse, and any value other than "1" is reported.
    if (tpOrig == one) {
        r.error(QStringLiteral("beim TP Rechnungsoriginal wird der Patient als Adressat eingesetzt.<br>"));
        // The hint is forced into the brief form because the error above it appears there too. The
        // hint after the guardian warning is not forced, since that warning belongs to the full
        // form alone.
        r.line(correct, true);
    } else {
        r.line(QStringLiteral("Beim TP Rechnungsoriginal wird die Versicherung als Adressat eingesetzt.<br>"));
    }
    if (tpCopy == one) {
        r.error(QStringLiteral("bei der TP Rechnungskopie wird der Patient als Adressat eingesetzt.<br>"));
        r.line(correct, true);
    } else {
        r.line(QStringLiteral("Bei der TP Rechnungskopie wird die Versicherung als Adressat eingesetzt.<br>"));
    }
    r.line(QStringLiteral("<u>Adressate bei Tiers <b>garant</b></u>:<br>"));
    if (tgOrig == one) {
        r.line(QStringLiteral("Beim TG Rechnungsoriginal wird der Patient als Adressat eingesetzt.<br>"));
    } else {
        r.error(QStringLiteral("beim TG Rechnungsoriginal wird die Versicherung als Adressat eingesetzt.<br>"));
        r.line(normally, true);
    }
    if (tgReceipt == one) {
        r.line(QStringLiteral("Beim TG Rückforderungsbeleg wird der Patient als Adressat eingesetzt.<br>"));
        r.line(QStringLiteral(" <br>"));
    } else {
        r.error(QStringLiteral("beim TG Rückforderungsbeleg wird die Versicherung als Adressat eingesetzt.<br>"));
        r.line(normally, true);
        r.line(QStringLiteral(" <br>"));
    }
    if (guardianPatient == QLatin1String("0")) {
        r.line(QStringLiteral("Falls ein Vormund vorhanden ist, wird dieser bei Tiers garant als Adressat eingesetzt.<br>"));
        r.line(QStringLiteral(" <br>"));
    } else {
        r.warning(QStringLiteral("falls ein Vormund vorhanden ist, wird dennoch der Patient bei Tiers garant als Adressat eingesetzt.<br>"), false);
        r.line(correct);
        r.line(QStringLiteral(" <br>"));
    }
}

// One therapist row with every blank removed (and the full stops of ZSR and NIF).
struct Therapist
{
    QString nr, name, firstName, plz, place, ean, zsr, nif, canton;

    // Relies on both therapist queries listing their columns in the same order; 3 and 4 (postf,
    // strasse) are skipped. QStringList::value() returns a copy, so the row itself keeps its
    // blanks, and a row that is too short yields empty fields. A stored ZSR "A 1234.56" becomes
    // "A123456".
    static Therapist fromRow(const QStringList &row)
    {
        auto clean = [&](int i) { return row.value(i).remove(QLatin1Char(' ')); };
        auto cleanNumber = [&](int i) { return clean(i).remove(QLatin1Char('.')); };
        Therapist t;
        t.nr = clean(0);
        t.name = clean(1);
        t.firstName = clean(2);
        t.plz = clean(5);
        t.place = clean(6);
        t.ean = clean(7);
        t.zsr = cleanNumber(8);
        t.nif = cleanNumber(9);
        t.canton = clean(10);
        return t;
    }

    // The label has to end with "EAN ", because the EAN follows it directly.
    QString summary(const QString &label) const
    {
        return label + ean + QStringLiteral(", ZSR ") + zsr + QStringLiteral(", NIF ") + nif
               + QStringLiteral(", ") + firstName + QLatin1Char(' ') + name + QStringLiteral(", ")
               + plz + QLatin1Char(' ') + place + br;
    }
};

// Reports every gap separately, so one row can add several errors. A name below two characters
// counts as missing; a missing first name is only a warning, shown in both forms. NIF and canton
// are not tested here: checkPatient does that, because the NIF matters only under IVG and the
// patient's record may supply the canton.
void roleTest(Report &r, const Therapist &t, const QString &role)
{
    const QString of = QStringLiteral(" des ") + role + QStringLiteral(" fehlt!<br>");
    if (t.name.size() < 2)
        r.error(QStringLiteral("Name") + of);
    if (t.firstName.size() < 2)
        r.warning(QStringLiteral("Vorname") + of, true);
    if (t.plz.isEmpty())
        r.error(QStringLiteral("PLZ") + of);
    if (t.place.isEmpty())
        r.error(QStringLiteral("Ort") + of);
    if (t.ean.isEmpty())
        r.error(QStringLiteral("EAN") + of);
    if (t.zsr.isEmpty())
        r.error(QStringLiteral("ZSR") + of);
}

// Step 3: biller, provider and payee; sets the practice canton and NIF.
void checkTherapists(Report &r, PSQLiteDatabase &db, const QString &invoiceNumber,
                     QString &practiceCanton, QString &practiceNif)
{
    r.line(QStringLiteral("<br><hr><b> Validation vom Rechnungssteller / Leistungserbringer / Zahlungsempfänger </b><br><br>"));
    const QString biller = therapistSetting(QStringLiteral("chefNr"), QStringLiteral("1"));
    // The biller's number is handed over as the default for the provider and the payee, so it has
    // to be read first.
    const QString provider = therapistSetting(QStringLiteral("chefNrLe"), biller);
    const QString payee = therapistSetting(QStringLiteral("chefNrEZ"), biller);

    // Without an invoice number the practice's current therapists are examined, with one the
    // therapists archived for that invoice. The archive query puts mwst_nr in the place of nif and
    // adds tel2P as column 11, which is read below as the role; rows of the first query have no
    // column 11 and yield an empty role.
    if (invoiceNumber.isEmpty()) {
        db.exec(QStringLiteral("SELECT nr,name,vorname,postf,strasse,plz,ort,ean,zsr,nif,kanton FROM therapeuten_1_vesk;"));
    } else {
        db.exec(QStringLiteral("SELECT nr,name,vorname,postf,strasse,plz,ort,ean,zsr,mwst_nr,kanton,tel2P FROM r_therapeuten_1_vesk WHERE r_nr = ?;"),
                {invoiceNumber});
    }
    // A failed query is treated like an empty table: no role is tested, and the practice canton
    // and NIF stay empty for checkPatient.
    QList<QStringList> rows = db.lastError().isEmpty() ? db.rows() : QList<QStringList>();
    // A stored invoice's therapists take the roles its archive gives them, whoever holds the
    // roles today; the copies' rows are no role of their own. Its NIF is the one archived (an
    // older archive holds the VAT number there, which is no NIF). An archive without roles (an
    // older version) is read by today's roles.
    QStringList archivedRoles;
    if (!invoiceNumber.isEmpty()) {
        for (QStringList &row : rows) {
            // Column 9 is replaced in the row itself, so Therapist::fromRow later picks up the
            // converted value without knowing where the row came from. The roles are collected
            // before any row is removed.
            row[9] = Platform::archivedTherapistNif(row.value(9));
            archivedRoles << row.value(11).trimmed();
        }
        // Nor are the copies of therapists delegated on its services, who hold no role of it.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const QStringList &row) {
                                      // These rows have to go before the rows are counted: an
                                      // invoice with one therapist and his copies is then left
                                      // with a single row and takes the short path below.
                                      const QString role = row.value(11).trimmed();
                                      return role.endsWith(QLatin1String("Copy"))
                                             || role == Platform::delegatedTherapistRole();
                                  }),
                   rows.end());
    }
    // One archived row with the biller's role is enough to switch all rows to archived roles;
    // today's settings then no longer count. For a new invoice the list is empty and this is
    // false.
    const bool byArchivedRole = archivedRoles.contains(QStringLiteral("Rechnungssteller"));

    // A lone therapist holds all three roles, whatever number or archived role the row carries.
    // The fields are tested once, so a missing PLZ gives one error instead of three, while the
    // summary is still printed for each role.
    if (rows.size() == 1) {
        const Therapist t = Therapist::fromRow(rows.first());
        roleTest(r, t, QStringLiteral("Rechnungssteller"));
        r.line(t.summary(QStringLiteral("Rechnungssteller:    EAN ")));
        r.line(t.summary(QStringLiteral("Leistungserbringer:  EAN ")));
        r.line(t.summary(QStringLiteral("Zahlungsempfänger:   EAN ")));
        practiceCanton = t.canton;
        practiceNif = t.nif;
        return;
    }
    for (const QStringList &row : rows) {
        const Therapist t = Therapist::fromRow(row);
        const QString nr = t.nr.trimmed();
        const QString role = row.value(11).trimmed();
        const bool isBiller = byArchivedRole ? role == QLatin1String("Rechnungssteller") : nr == biller;
        // Where the archive names no provider, the biller takes that role; the payee is handled
        // the same way. With archived roles "Rechnungssteller" and "Zahlungsempfaenger", the first
        // row is biller and provider and the second is payee only.
        const bool isProvider
            = byArchivedRole ? role == QLatin1String("Leistungserbringer")
                                   || (isBiller && !archivedRoles.contains(QStringLiteral("Leistungserbringer")))
                             : nr == provider;
        const bool isPayee
            = byArchivedRole ? role == QLatin1String("Zahlungsempfaenger")
                                   || (isBiller && !archivedRoles.contains(QStringLiteral("Zahlungsempfaenger")))
                             : nr == payee;
        if (isBiller) {
            roleTest(r, t, QStringLiteral("Rechnungssteller"));
            r.line(t.summary(QStringLiteral("Rechnungssteller:   EAN ")));
            r.line(QStringLiteral(" <br>"), true);
            // The biller's values are set outright, while those of provider and payee further down
            // only fill gaps. The order of the rows therefore does not matter when the biller has
            // a canton: a payee row with "ZH" read first is overwritten by a biller row with "BE".
            practiceCanton = t.canton;
            practiceNif = t.nif;
        }
        if (isProvider) {
            roleTest(r, t, QStringLiteral("Leistungserbringer"));
            r.line(t.summary(QStringLiteral("Leistungserbringer: EAN ")));
            r.line(QStringLiteral(" <br>"), true);
        }
        if (isPayee) {
            roleTest(r, t, QStringLiteral("Zahlungsempfänger"));
            r.line(t.summary(QStringLiteral("Zahlungsempfänger:  EAN ")));
            r.line(QStringLiteral(" <br>"), true);
        }
        // Runs after the biller block, so for a row holding several roles the biller's values are
        // already in place and only empty ones are filled.
        if (isProvider || isPayee) {
            if (practiceCanton.isEmpty())
                practiceCanton = t.canton;
            if (practiceNif.isEmpty())
                practiceNif = t.nif;
        }
    }
}

// The title is printed as stored but compared without surrounding blanks; the comparison is
// case-sensitive and on the whole text. Neither the line nor the warning is forced, so the brief
// form shows nothing of the titles.
void titleLine(Report &r, const QString &label, const QString &title, const QStringList &usual,
               const QString &warning)
{
    r.line(label + QStringLiteral(": <b>") + title + QStringLiteral("</b><br>"));
    if (!usual.contains(title.trimmed()))
        r.warning(warning, false);
}

// Step 4: reloads and examines the invoice layout values.
void checkLayout(Report &r)
{
    // The tests below read invoiceTitles, slipLayout and bankAccount, so these calls must stay
    // ahead of the first of them.
    MainSettings::readSlipLayout();
    MainSettings::readInvoiceTitles();
    MainSettings::readBankAccount();

    const QString doctor = QStringLiteral("Arztrechnung");
    r.line(QStringLiteral("<br><hr><b> Validation der Titel der Rechnung </b><br><br>"));
    // The position in invoiceTitles decides the document: 0 and 1 are the Tiers garant original
    // and receipt, 2 and 3 the Tiers payant original and copy. A position that does not exist
    // yields an empty title and so the warning.
    titleLine(r, QStringLiteral("Titel bei <u>Tiers Garant</u> Rechnungs<u>original</u>"),
              invoiceTitles.value(0), {doctor, QStringLiteral("TG-Rechnung")},
              QStringLiteral("als Titel wird meistens 'Arztrechnung' oder 'TG-Rechnung' eingetragen.<br>"));
    titleLine(r, QStringLiteral("Titel bei <u>Tiers Garant</u> Rechnung-<u>Rückforderungsbeleg</u>"),
              invoiceTitles.value(1), {QStringLiteral("Rückforderungsbeleg")},
              QStringLiteral("als Titel wird meistens 'Rückforderungsbeleg' eingetragen.<br>"));
    titleLine(r, QStringLiteral("Titel bei <u>Tiers payant</u> Rechnungs<u>original</u>"),
              invoiceTitles.value(2), {doctor, QStringLiteral("TP-Rechnung")},
              QStringLiteral("als Titel wird meistens 'Arztrechnung' oder 'TP-Rechnung' eingetragen.<br>"));
    titleLine(r, QStringLiteral("Titel bei <u>Tiers payant</u> Rechnungs<u>kopie</u>"),
              invoiceTitles.value(3), {doctor, QStringLiteral("TP-Rechnung")},
              QStringLiteral("als Titel wird meistens 'Arztrechnung' oder 'TP-Rechnung eingetragen.<br>"));
    r.line(QStringLiteral(" <br>"));

    const QString trust = slipLayout.trustCentre;
    r.line(QStringLiteral("<br><hr><b> Validation des Trustcenters </b><br><br>"));
    // A missing trust centre, or one whose name contains "test" in any case, is a warning of the
    // full form only and does not fail the check.
    if (trust.isEmpty()) {
        r.warning(QStringLiteral("es ist kein Trustcenter eingetragen. Holen Sie dies unter Einstellungen nach!<br>"), false);
    } else if (trust.toLower().contains(QLatin1String("test"))) {
        r.warning(QStringLiteral("das Trustcenter steht noch auf TEST-Trustcenter. Für die definitve Rechnungsstellung sollte ein korrektes Trustcenter eingetragen sein!<br>"), false);
    } else {
        r.line(QStringLiteral("Ihr Trustcenter ist: ") + trust + br);
    }
    r.line(QStringLiteral(" <br>"), true);

    const QString esr = slipLayout.esrParticipant;
    r.line(QStringLiteral("<br><hr><b> Validation der Bank-/Postkonto-Daten </b><br><br>"));
    // A missing participant number is only a warning, but one that is entered must have nine
    // characters: with eight, the check fails. The faulty number is printed in both forms, so that
    // the error after it can be understood.
    if (esr.isEmpty()) {
        r.warning(QStringLiteral("Sie haben keine ESR-Teilnehmer-Nr eingetragen: die Rechnungen lassen sich ohne diese nicht ans Trustcenter verschicken.<br>"), false);
    } else if (esr.size() != 9) {
        r.line(QStringLiteral("Ihre ESR-Teilnehmer-Nr ist falsch: ") + esr + br, true);
        r.error(QStringLiteral("Die ESR-Teilnehmer-Nr <u>muss</u> neun Ziffern lang sein!<br>"));
    } else {
        r.line(QStringLiteral("Ihre ESR-Teilnehmer-Nr ist: ") + esr + br);
    }
    // The customer number is asked for only once a bank address is entered; without an address
    // there is nothing to complain about.
    if (!bankAccount.address1.isEmpty() && bankAccount.customerNumber.isEmpty())
        r.warning(QStringLiteral("Sie haben eine Bankadresse angegeben, aber es fehlt die Bankidentifikationsnummer.<br>"), true);
    r.line(QStringLiteral(" <br>"), true);
}

// Step 5: the number the next invoice gets (or the stored invoice's own).
// The [Rechnung] Nummer setting the invoicing numbers by.
QString startNumberSetting()
{
    // "1" is the result both when the ini file does not load and when the key is absent, so the
    // numbering always receives a start value from here or the one stored.
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return QStringLiteral("1");
    ini.setGroup(QStringLiteral("Rechnung"));
    return ini.readEntry(QStringLiteral("Nummer"), QStringLiteral("1"));
}

// Completed years between birth and today; a birthday on a day this year lacks counts from
// the last day of that month that exists (not below the 28th).
int ageInYears(const QDate &birth, const QDate &today)
{
    // The difference of the years is one too high until this year's birthday is reached. Born on
    // 29.02.2008 and asked on 28.02.2023, the missing 29th is moved to the 28th, the birthday
    // counts as reached and the age is 15; a day earlier it is 14.
    int years = today.year() - birth.year();
    int day = birth.day();
    QDate birthday(today.year(), birth.month(), day);
    while (!birthday.isValid() && day > 28)
        birthday = QDate(today.year(), birth.month(), --day);
    if (birthday > today)
        --years;
    return years;
}

// Step 6: the patient, the guardian, the insurer, the law and the canton of the case.
void checkPatient(Report &r, PSQLiteDatabase &db, const QStringList &caseData,
                  const QString &invoiceNumber, const QString &practiceCanton,
                  const QString &practiceNif, const QDate &today)
{
    // The order of these columns is the order of the enum below, which indexes the row: name is 0,
    // gar_personJN is 12, erb_spital is 31. A column added, removed or moved here needs the same
    // change there. Both patient tables are read with this one list.
    const QString columns = QStringLiteral(
        "name,gname,vorname,geb,geschlecht,postf,strasse,plz,ort,diag_katalog,diag_code,diag_text,"
        "gar_personJN,gar_bez,gar_div,gar_name,gar_vorname,gar_postf,gar_strasse,gar_plz,gar_ort,"
        "gesetz_kanton,gesetz_datum,gesetz_ahv,gesetz_ivg,zahl_ean,zahl_firma_bez,zahl_postf,"
        "zahl_strasse,zahl_plz,zahl_ort,erb_spital");
    // Positions in caseData: 0 patient number, 1 case number, 2 "TP" for Tiers payant, 3 law, 4
    // reason for treatment, 5 "JA" when the guardian is to be the addressee. A list that is too
    // short yields empty strings.
    const QString patientNr = caseData.value(0);
    const QString caseNr = caseData.value(1);
    if (invoiceNumber.isEmpty()) {
        // For a new invoice only a case without a discharge entry matches; empty and NULL both
        // count as none.
        db.exec(QStringLiteral("SELECT ") + columns
                    + QStringLiteral(" FROM patienten_1_vesk WHERE nr = ? AND f_nr = ? AND (austritt = '' OR austritt IS NULL);"),
                {patientNr, caseNr});
    } else {
        db.exec(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM r_patienten_1_vesk WHERE r_nr = ?;"),
                {invoiceNumber});
    }
    if (!db.lastError().isEmpty() || db.rows().size() != 1)
        return;
    QStringList v = db.rows().first();
    // Trimming everything first lets the tests below treat a field of blanks as missing.
    for (QString &value : v)
        value = value.trimmed();
    enum {
        Name, GName, FirstName, Birth, Sex, PostBox, Street, Plz, Place, DiagCatalogue, DiagCode,
        DiagText, GarPerson, GarName1, GarDiv, GarName, GarFirstName, GarPostBox, GarStreet,
        GarPlz, GarPlace, Canton, AccidentDate, Ahv, IvNumber, PayerEan, PayerName, PayerPostBox,
        PayerStreet, PayerPlz, PayerPlace, Hospital
    };
    // Anything other than "TP" is handled as Tiers garant, an empty value included.
    const bool tiersPayant = caseData.value(2) == QLatin1String("TP");
    const bool guardianChosen = caseData.value(5) == QLatin1String("JA");
    const QString law = caseData.value(3);
    const QString reason = caseData.value(4);

    r.line(QStringLiteral("<br><hr><b> Validation vom Patienten mit Nr ") + patientNr
               + QStringLiteral(" und Fall-Nr ") + caseNr + QStringLiteral(" </b><br><br>"),
           true);
    r.line(tiersPayant ? QStringLiteral("<b>Tiers <u>payant</u> Rechnung</b><br>")
                       : QStringLiteral("<b>Tiers <u>garant</u> Rechnung</b><br>"),
           true);

    QString name = v.at(Name);
    if (name.size() < 2) {
        // The second name column steps in when the first holds fewer than two characters. The
        // error comes only if both are too short, and the name found is the one printed further
        // down.
        name = v.at(GName);
        if (name.size() < 2)
            r.error(QStringLiteral("Name des Patienten fehlt!<br>"));
    }
    if (v.at(FirstName).size() < 2)
        r.error(QStringLiteral("Vorname des Patienten fehlt!<br>"));

    const QString birth = v.at(Birth);
    // Keeps the stored text for the patient line unless the date is valid, so an unreadable date
    // is shown as it was entered.
    QString birthShown = birth;
    if (birth.isEmpty())
        r.error(QStringLiteral("Geburtsdatum des Patienten fehlt!<br>"));
    else if (!isValidYmd(birth))
        r.error(QStringLiteral("Geburtsdatum des Patienten ist nicht korrekt: ") + birth + br);
    else
        birthShown = validDateText(birth);

    bool sexOk = false;
    const int sex = v.at(Sex).toInt(&sexOk);
    QString salutation;
    // Text that is no number, an empty field and 0 all count as missing; the salutation is then
    // "?" and the wording below falls back to the masculine form.
    if (!sexOk || sex == 0) {
        r.error(QStringLiteral("Geschlecht des Patienten fehlt!<br>"));
        salutation = QStringLiteral("?");
    } else if (sex == 1) {
        salutation = QStringLiteral("Frau");
    } else if (sex == 2) {
        salutation = QStringLiteral("Herr");
    } else {
        salutation = QString::number(sex);
    }
    const bool female = salutation == QLatin1String("Frau");
    const QString subject = female ? QStringLiteral("Die Patientin") : QStringLiteral("Der Patient");
    const QString genitive = female ? QStringLiteral("der Patientin") : QStringLiteral("des Patienten");

    // A post box takes precedence over the street. The addresses of the guardian and the insurer
    // follow the same rule, and a missing line is only a warning of the full form for all three.
    const QString street = v.at(PostBox).isEmpty() ? v.at(Street) : v.at(PostBox);
    if (street.isEmpty())
        r.warning(QStringLiteral("Strasse ") + genitive + QStringLiteral(" fehlt (nicht zwingend notwendig).<br>"), false);
    if (v.at(Plz).isEmpty())
        r.error(QStringLiteral("PLZ ") + genitive + QStringLiteral(" fehlt!<br>"));
    if (v.at(Place).isEmpty())
        r.error(QStringLiteral("Ort ") + genitive + QStringLiteral(" fehlt!<br>"));
    r.line(salutation + QStringLiteral(" <b>") + v.at(FirstName) + QLatin1Char(' ') + name
               + QStringLiteral("</b>, geboren ") + birthShown + QStringLiteral(", ") + street
               + QStringLiteral(", ") + v.at(Plz) + QLatin1Char(' ') + v.at(Place) + br,
           true);

    // The two diagnosis tests are independent: with free text selected and both code and text
    // empty, two errors are reported.
    if (v.at(DiagCatalogue).toLower().contains(QLatin1String("frei")) && v.at(DiagText).isEmpty())
        r.error(QStringLiteral("Bei der Diagnose ist Freitext ausgewählt, jedoch ist kein Text eingetragen!<br>"));
    if (v.at(DiagCode).isEmpty() && v.at(DiagText).isEmpty())
        r.error(QStringLiteral("Bei der Diagnose sollte ein Code oder Freitext eingetragen sein!<br>"));

    const bool guardianPerson = v.at(GarPerson) == QLatin1String("1");
    // Either name field with at least two characters makes a guardian present, because a person
    // and an institution are printed from different fields further down.
    const bool guardianPresent = v.at(GarName).size() > 1 || v.at(GarName1).size() > 1;
    // Choosing a guardian who is not recorded is an error. One who is recorded is examined even if
    // the invoice does not go to him.
    if (!guardianPresent && guardianChosen) {
        r.error(subject + QStringLiteral(" hat keinen Vormund, obwohl für die Rechnungsstellung ein Vormund als Adressat gewählt wurde.<br>"));
    } else if (guardianPresent) {
        if (guardianPerson && !v.at(GarName1).isEmpty() && v.at(GarFirstName).isEmpty())
            r.error(QStringLiteral("Vorname des Vormunds fehlt!<br>"));
        const QString gStreet = v.at(GarPostBox).isEmpty() ? v.at(GarStreet) : v.at(GarPostBox);
        if (gStreet.isEmpty())
            r.warning(QStringLiteral("Strasse des Vormunds fehlt (nicht zwingend notwendig).<br>"), false);
        if (v.at(GarPlz).isEmpty())
            r.error(QStringLiteral("PLZ des Vormunds fehlt!<br>"));
        if (v.at(GarPlace).isEmpty())
            r.error(QStringLiteral("Ort des Vormunds fehlt!<br>"));
        QString who;
        if (guardianPerson) {
            who = v.at(GarFirstName) + QLatin1Char(' ') + v.at(GarName);
        } else {
            who = v.at(GarName1);
            if (!v.at(GarDiv).isEmpty())
                who += QLatin1Char(' ') + v.at(GarDiv);
        }
        r.line(subject + QStringLiteral(" hat einen Vormund: ") + who + QStringLiteral(", ") + gStreet
               + QStringLiteral(", ") + v.at(GarPlz) + QLatin1Char(' ') + v.at(GarPlace) + br);
        if (!tiersPayant && guardianChosen)
            r.line(QStringLiteral("Der <u>Vormund</u> wird als <u>Rechnungsadressat</u> eingesetzt.<br>"));
    }
    const QDate birthDate = QDate::fromString(birth, QStringLiteral("yyyyMMdd"));
    // An unreadable birth date has already been reported above and leaves no age to work out, so
    // it is passed over here. The whole age test is also skipped when the guardian is the chosen
    // addressee.
    if (!guardianChosen && birthDate.isValid()) {
        const qint64 days = birthDate.daysTo(today);
        if (days < 0) {
            r.error(QStringLiteral("das Geburtsdatum ") + birthDate.toString(QStringLiteral("dd.MM.yyyy"))
                    + QStringLiteral(" ist höher als das Datum von Heute: ")
                    + today.toString(QStringLiteral("dd.MM.yyyy")) + br);
        } else {
            const int years = ageInYears(birthDate, today);
            // Born on 15.06.2010, a patient is 15 on 14.06.2026 and gets the warning; a day later
            // he is 16 and does not. Below one year the age is given in days, so a child born
            // today shows "0 Tage".
            if (years < 16) {
                QString count;
                if (years == 0)
                    count = QString::number(days) + (days == 1 ? QStringLiteral(" Tag") : QStringLiteral(" Tage"));
                else
                    count = QString::number(years) + (years == 1 ? QStringLiteral(" Jahr") : QStringLiteral(" Jahre"));
                r.warning(subject + QStringLiteral(" ist ") + count
                              + QStringLiteral(" alt und hat keinen Vormund eingetragen.<br>"),
                          true);
            }
        }
    }

    // The insurer's data is required only for Tiers payant, where the insurer is the addressee.
    if (tiersPayant) {
        // Blanks are removed for the test only, so an EAN stored in groups passes; the report line
        // below prints it as stored.
        if (!Platform::isThirteenDigits(v.at(PayerEan).simplified().remove(QLatin1Char(' '))))
            r.error(QStringLiteral("Die EAN des Versicheres fehlt oder ist nicht korrekt!<br>"));
        if (v.at(PayerName).size() < 2)
            r.error(QStringLiteral("Der Name des Versicheres fehlt!<br>"));
        const QString pStreet = v.at(PayerPostBox).isEmpty() ? v.at(PayerStreet) : v.at(PayerPostBox);
        if (pStreet.isEmpty())
            r.warning(QStringLiteral("Strasse oder Postfach des Versicheres fehlt (nicht zwingend notwendig).<br>"), false);
        if (v.at(PayerPlz).isEmpty())
            r.error(QStringLiteral("PLZ des Versicheres fehlt!<br>"));
        if (v.at(PayerPlace).isEmpty())
            r.error(QStringLiteral("Ort des Versicheres fehlt!<br>"));
        r.line(QStringLiteral("Versicherer: EAN ") + v.at(PayerEan) + QStringLiteral(", Adresse: ")
               + v.at(PayerName) + QStringLiteral(", ") + pStreet + QStringLiteral(", ")
               + v.at(PayerPlz) + QLatin1Char(' ') + v.at(PayerPlace) + br);
        r.line(QStringLiteral("Der <u>Versicherer</u> wird als <u>Rechnungsadressat</u> eingesetzt.<br>"));
    }

    // These two combinations are unusual but possible, so they are warnings shown in both forms
    // and do not stop the invoice.
    if (law == QLatin1String("UVG") && !tiersPayant)
        r.warning(QStringLiteral("als Gesetz ist <u>UVG</u> eingetragen und dennoch als Versandart <u>nicht</u> Tiers <u>payant</u> bestimmt.<br>"), true);
    if (law == QLatin1String("KVG") && reason == QLatin1String("Unfall"))
        r.warning(QStringLiteral("als Gesetz ist <u>KVG</u> eingetragen und dennoch als Behandlungsgrund <u>Unfall</u> bestimmt.<br>"), true);
    // The accident date is required only when the accident falls under UVG. An accident under KVG
    // gets the warning above and no date test.
    if (reason == QLatin1String("Unfall") && law == QLatin1String("UVG")) {
        const QString accident = v.at(AccidentDate);
        if (accident.isEmpty())
            r.error(QStringLiteral("Als Behandlungsgrund ist Unfall eingetragen, aber das Unfalldatum fehlt!<br>"));
        else if (!isValidYmd(accident))
            r.error(QStringLiteral("Als Behandlungsgrund ist Unfall eingetragen, aber das Unfalldatum ist nicht korrekt: ") + accident + br);
    }
    if (law == QLatin1String("IVG")) {
        bool wrong = false;
        const QString ahv = checkAhvNumber(v.at(Ahv), false, &wrong);
        // The flag is consulted only when a number came back, so a missing AHV number gives one
        // message and not a second one for being wrong.
        if (ahv.isEmpty())
            r.error(QStringLiteral("Als Gesetz ist IVG eingetragen, aber die AHV-Nummer fehlt.<br>"));
        else if (wrong)
            r.error(QStringLiteral("Die AHV-Nummer ist falsch: ") + ahv + br);
        if (v.at(IvNumber).isEmpty())
            r.error(QStringLiteral("Als Gesetz ist IVG eingetragen, aber die IV-Verfügungsnummer fehlt.<br>"));
        // This NIF was gathered by checkTherapists, which therefore has to run before this
        // function.
        if (practiceNif.isEmpty())
            r.error(QStringLiteral("Als Gesetz ist IVG eingetragen, aber die NIF-Nummer fehlt.<br>"));
    }

    const bool hospital = v.at(Hospital) == QLatin1String("1");
    r.line(QStringLiteral("Der Erbringungsort der Leistung ist <b>")
           + (hospital ? QStringLiteral("Spital") : QStringLiteral("Praxis")) + QStringLiteral("</b>.<br>"));
    if (hospital)
        r.warning(QStringLiteral("normalerweise ist es nicht Spital, sondern Praxis.<br>"), false);

    // The canton in the patient's record wins over that of the practice. "zh" becomes "ZH" and
    // passes, while a written-out name fails the test for two characters.
    QString canton = v.at(Canton).toUpper();
    if (canton.isEmpty())
        canton = practiceCanton;
    if (canton.size() == 2) {
        r.line(QStringLiteral("Der Kanton der Leistungserbringung ist <b>") + canton + QStringLiteral("</b>.<br>"));
    } else {
        if (canton.isEmpty())
            r.error(QStringLiteral("der Kanton der Leistungserbringung fehlt!<br>"));
        else
            r.error(QStringLiteral("der Kanton der Leistungserbringung ist nicht korrekt: ") + canton + QStringLiteral(" ist falsch!<br>"));
        // Printed in both forms, since either error above appears in both.
        r.line(QStringLiteral("Korrigieren Sie es bei den Patientenstammdaten.<br>"), true);
    }
}

} // namespace

// Runs the check as of the system's current date. The date matters only for the patient's age and
// for a birth date lying in the future.
bool validateInvoiceData(const QStringList &caseData, QString &report, const QString &invoiceNumber,
                         bool brief)
{
    return validateInvoiceData(caseData, report, invoiceNumber, brief, QDate::currentDate());
}

// Appends the findings to report and returns true when no error was counted; warnings do not
// change the result. The steps share one database connection and one Report, and the order
// matters: checkTherapists fills the practice canton and NIF, which checkPatient needs as a
// fallback for the canton and for the IVG test. Without an invoice number the current master data
// is checked, with one the data archived for that invoice.
bool validateInvoiceData(const QStringList &caseData, QString &report, const QString &invoiceNumber,
                         bool brief, const QDate &today)
{
    PSQLiteDatabase db;
    // Without a connection nothing can be checked: the function ends before any step has run, with
    // false and a single line in the report.
    if (!connectDatabase(&db)) {
        Messages::show(QStringLiteral(" Datenbankverbindung nicht hergestellt! "), 3000);
        report += QStringLiteral("FEHLER: Datenbankverbindung konnte nicht hergestellt werden.");
        return false;
    }
    Report r(report, brief);
    checkAddressees(r);
    QString practiceCanton;
    QString practiceNif;
    checkTherapists(r, db, invoiceNumber, practiceCanton, practiceNif);
    checkLayout(r);
    // The number shown is the one the invoice gets: a stored invoice's own, or the next by the
    // same numbering rule the invoicing follows.
    QString shownNumber = invoiceNumber;
    if (shownNumber.isEmpty()) {
        const InvoiceNumbering::Result next = InvoiceNumbering::next(&db, startNumberSetting());
        shownNumber = next.number;
        // If no next number can be determined, its error text goes into the report and the check
        // fails, but the patient is still examined, so the user sees the remaining findings in the
        // same run.
        if (next.number.isEmpty())
            r.error(next.error);
    }
    r.line(QStringLiteral("<br><hr><b> Die Rechnungsnummer ist: ") + shownNumber
           + QStringLiteral("</b><br><br>"));
    checkPatient(r, db, caseData, invoiceNumber, practiceCanton, practiceNif, today);
    db.close();
    // Counts the errors of this run only; text that was already in report on entry has no
    // influence.
    return r.errors() == 0;
}
