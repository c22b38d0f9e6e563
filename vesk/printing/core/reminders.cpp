#include "reminders.h"

#include "esrfile.h"
#include "esrreference.h"
#include "invoiceamounts.h"
#include "invoiceaddresses.h"
#include "invoicearchive.h"
#include "invoicecount.h"
#include "invoicesettings.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "numbers.h"
#include "pinifile.h"
#include "positionprice.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "reminderstate.h"
#include "sqltransaction.h"

#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace Reminders {

namespace {

// The columns of a query, addressed by name.
class Columns
{
public:
    explicit Columns(const char *columns)
        : m_list(QLatin1String(columns)), m_names(m_list.split(QLatin1Char(',')))
    {
    }
    QString list() const { return m_list; }
    // The value of the column in a row of the query as stored.
    QString raw(const QStringList &row, const char *column) const
    {
        const int i = m_names.indexOf(QLatin1String(column));
        Q_ASSERT_X(i >= 0, "Reminders::Columns", column);
        return row.value(i);
    }
    // The value trimmed.
    QString value(const QStringList &row, const char *column) const
    {
        return raw(row, column).trimmed();
    }

private:
    QString m_list;
    QStringList m_names;
};

// The first row of `SELECT columns FROM ...` with the number bound, read by column name; empty
// texts when there is none.
class NamedRow
{
public:
    NamedRow(PSQLiteDatabase *db, const char *columns, const char *fromWhere, const QString &number)
        : m_columns(columns)
    {
        db->exec(QStringLiteral("SELECT ") + m_columns.list() + QLatin1Char(' ')
                     + QLatin1String(fromWhere),
                 {number});
        m_row = db->rowCount() > 0 ? db->rows().value(0) : QStringList();
    }

    bool found() const { return !m_row.isEmpty(); }
    // The value of the column, trimmed.
    QString operator[](const char *column) const { return m_columns.value(m_row, column); }

private:
    Columns m_columns;
    QStringList m_row;
};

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

// The party a stored choice names. The options dialog stores the item number of its lists
// "Versicherung", "Patient", then "Vormund" when the case has a guardian; the payer's list ends
// with "Kein". Options stored by name (older invoices) are read as they stand.
QString storedParty(const QString &stored, bool payer, bool guardian)
{
    bool isNumber = false;
    const int item = stored.toInt(&isNumber);
    if (!isNumber)
        return stored;
    QStringList people = {QStringLiteral("Versicherung"), QStringLiteral("Patient")};
    if (guardian)
        people << QStringLiteral("Vormund");
    if (payer)
        people << QStringLiteral("Kein");
    return people.value(item);
}

// A stored "Nein"/"Ja" choice: item 1 or the text "Ja".
bool storedYes(const QString &stored)
{
    return stored == QLatin1String("1") || stored == QLatin1String("Ja");
}

// The party an addressee option names. An invoice made without stored options (the invoice
// generator) went to the insurer only as the original under tiers payant; else to the patient,
// or to the guardian when the case has one. Never the insurer by default.
QString storedAddressee(const QMap<QString, QString> &options, const char *key, bool tiersPayant,
                        const InvoiceAddressSource &addresses, bool original)
{
    const QString stored
        = storedParty(options.value(QLatin1String(key)), false, addresses.hasGuardian());
    if (!stored.isEmpty())
        return stored;
    if (tiersPayant && original)
        return QStringLiteral("Versicherung");
    return addresses.hasGuardian() ? QStringLiteral("Vormund") : QStringLiteral("Patient");
}

// The keys of the writer's invoice data, set by name.
struct InvoiceKeys
{
    QMap<QString, QString> &m;
    void operator()(const char *key, const QString &value) const
    {
        m.insert(QLatin1String(key), value);
    }
    void operator()(const QString &key, const QString &value) const { m.insert(key, value); }
};

// A therapist's keys: prefix + "Name", "Strasse", "Plz", "Ort", "Tel", "Fax" and "Email", and
// "ean" and "zsr" + idSuffix, each also + "Copy".
void setTherapistKeys(const InvoiceKeys &set, const QString &prefix, const QString &idSuffix,
                      const NamedRow &row)
{
    set(prefix + QStringLiteral("Name"), displayName(row["titel"], row["vorname"], row["name"]));
    const std::pair<const char *, const char *> fields[]
        = {{"Strasse", "strasse"}, {"Plz", "plz"}, {"Ort", "ort"},
           {"Tel", "tel"},         {"Fax", "fax"}, {"Email", "email"}};
    for (const auto &field : fields)
        set(prefix + QLatin1String(field.first), row[field.second]);
    for (const char *id : {"ean", "zsr"}) {
        set(QLatin1String(id) + idSuffix, row[id]);
        set(QLatin1String(id) + idSuffix + QStringLiteral("Copy"), row[id]);
    }
}

// The patient and case keys from the invoice's copy of the case; the law's name.
QString readPatient(PSQLiteDatabase *db, const QString &nr, InvoiceWriteRequest &r)
{
    const InvoiceKeys set{r.invoiceData};
    const NamedRow p(db,
                     "nr,f_nr,name,gname,vorname,strasse,plz,ort,geb,geschlecht,gesetz_ahv,"
                     "zahl_gesetz,gesetz_grund,aufg_ean,aufg_zsr,diag_code,diag_katalog,diag_text,"
                     "aufg_titel,aufg_vorname,aufg_name,aufg_plz,aufg_ort,gesetz_nr,gesetz_kanton,"
                     "erb_spital,gesetz_datum,gesetz_fallnr,gesetz_ivg,arb_nr,arb_name",
                     "FROM r_patienten_1_vesk WHERE r_nr = ?;", nr);
    QString lawName;
    if (p.found()) {
        set("patNr", p["nr"]);
        set("patFallNr", p["f_nr"]);
        set("patName", p["name"].isEmpty() ? p["gname"] : p["name"]);
        set("patVorname", p["vorname"]);
        set("patStrasse", p["strasse"]);
        set("patPlz", p["plz"]);
        set("patOrt", p["ort"]);
        const QString born = p["geb"];
        set("patGeboren", born.size() == 8 ? dateToDisplay(born) : born);
        const QString sex = p["geschlecht"];
        // A gender that is not recorded is printed as unknown, never guessed.
        set("patSex", sex.trimmed() == QLatin1String("1")   ? QStringLiteral("F")
                      : sex.trimmed() == QLatin1String("2") ? QStringLiteral("M")
                                                            : QStringLiteral("?"));
        set("patAhv", checkAhvNumber(p["gesetz_ahv"], true));
        lawName = lawNameFromCode(p["zahl_gesetz"]);
        set("patGesetzTyp", lawName);
        set("patBehGrund", treatmentReasonFromCode(p["gesetz_grund"]));
        set("patAuftragEan", p["aufg_ean"]);
        set("patAuftragZsr", p["aufg_zsr"]);
        // A case without a diagnosis of its own: the document fills in the default diagnosis the
        // invoice was made with (its stored terms), never today's.
        QString code = p["diag_code"], catalogue = p["diag_katalog"], text = p["diag_text"];
        invoiceDiagnosis(Platform::InvoiceTerms(), catalogue, code, text);
        set("patDiagCode", code);
        set("patDiagKatalog", catalogue);
        set("patDiagText", text);
        QString referrer = p["aufg_name"];
        if (!referrer.isEmpty()) {
            referrer = initial(p["aufg_vorname"]) + referrer;
            if (!p["aufg_titel"].isEmpty())
                referrer = p["aufg_titel"] + QLatin1Char(' ') + referrer;
        }
        set("patAuftragName", referrer);
        set("patAuftragPlz", p["aufg_plz"]);
        set("patAuftragOrt", p["aufg_ort"]);
        set("versNr", p["gesetz_nr"]);
        set("erbringOrt", p["erb_spital"] == QLatin1String("1") ? QStringLiteral("Spital")
                                                                : QStringLiteral("Praxis"));
        set("fallDatum", dateToDisplay(p["gesetz_datum"]));
        set("fallNr", lawName == QLatin1String("IVG") ? p["gesetz_ivg"] : p["gesetz_fallnr"]);
        set("betriebNrName", p["arb_nr"].isEmpty() ? p["arb_name"] : p["arb_nr"]);
        r.lawCode = p["zahl_gesetz"].toInt();
    }
    return lawName;
}

// The biller's and the provider's keys from the invoice's copies of the therapists.
void readTherapists(PSQLiteDatabase *db, const QString &nr, InvoiceWriteRequest &r)
{
    QMap<QString, QString> &m = r.invoiceData;
    const InvoiceKeys set{m};
    // The biller's row first (the archive also keeps copies and the payee under other roles).
    const NamedRow biller(
        db, "titel,vorname,name,strasse,plz,ort,kanton,tel,fax,email,ean,zsr,postf",
        "FROM r_therapeuten_1_vesk WHERE r_nr = ? AND tel2P != 'Leistungserbringer' "
        "ORDER BY trim(tel2P) = 'Rechnungssteller' DESC, rowid;", nr);
    if (biller.found()) {
        setTherapistKeys(set, QStringLiteral("arzt"), QString(), biller);
        set("arztKanton", biller["kanton"]);
        // The slip's payee is the invoice's own, as its archive keeps it: its payee, else its
        // biller (the writer keeps a payee row only for a payee other than the biller).
        const NamedRow payee(
            db, "titel,vorname,name,strasse,plz,ort,postf",
            "FROM r_therapeuten_1_vesk WHERE r_nr = ? AND trim(tel2P) IN ('Zahlungsempfaenger', "
            "'Rechnungssteller') ORDER BY trim(tel2P) = 'Zahlungsempfaenger' DESC, rowid;", nr);
        const NamedRow &ez = payee.found() ? payee : biller;
        set("arztEZName", displayName(ez["titel"], ez["vorname"], ez["name"]));
        set("arztEZStrasse", ez["strasse"]);
        set("arztEZPlz", ez["plz"]);
        set("arztEZOrt", ez["ort"]);
        set("arztEZPostfach", ez["postf"]);
    }
    const NamedRow provider(
        db, "titel,vorname,name,strasse,plz,ort,tel,fax,email,ean,zsr",
        "FROM r_therapeuten_1_vesk WHERE r_nr = ? AND tel2P = 'Leistungserbringer';", nr);
    // The writer stores a provider row only when the provider differs from the biller: without
    // one the biller provided the services, and the reminder names the biller as provider
    // instead of printing an empty provider EAN and ZSR.
    const NamedRow &l = provider.found() || !biller.found() ? provider : biller;
    if (provider.found() || biller.found()) {
        setTherapistKeys(set, QStringLiteral("arztLeist"), QStringLiteral("Leist"), l);
    }
    for (const char *suffix : {"Name", "Strasse", "Plz", "Ort", "Tel", "Fax", "Email"}) {
        m.insert(QStringLiteral("arztCopy") + QLatin1String(suffix),
                 m.value(QStringLiteral("arzt") + QLatin1String(suffix)));
        m.insert(QStringLiteral("arztLeistCopy") + QLatin1String(suffix),
                 m.value(QStringLiteral("arztLeist") + QLatin1String(suffix)));
    }
    // The NIF the invoice was made with: the case's own, else its provider's as archived.
    if (provider.found() || biller.found())
        set("NIF_IV", InvoiceArchive::archivedNif(db, nr).nif);
}

// The invoice's own keys (date, kind, payment on account); the time it was made.
QDateTime readInvoice(PSQLiteDatabase *db, const QString &nr, InvoiceWriteRequest &r)
{
    const InvoiceKeys set{r.invoiceData};
    const NamedRow invoice(
        db, "datum_uhr,vergart,kopie,anz_betrag,anz_datum,art,esr,bezahlt_betrag,bezahlt_datum",
        "FROM r_vesk WHERE nr = ?;", nr);
    QDateTime created;
    if (invoice.found()) {
        // The slip of a reminder pays the invoice: it carries the reference the invoice was
        // sent with, the 27 digits between ">" and "+" of its stored coding line.
        const QString esr = invoice["esr"];
        const int gt = esr.indexOf(QLatin1Char('>'));
        const int plus = gt < 0 ? -1 : esr.indexOf(QLatin1Char('+'), gt + 1);
        const QString stored = plus < 0 ? QString() : esr.mid(gt + 1, plus - gt - 1).trimmed();
        if (stored.size() == 27 && Esr::referenceDigitsOnly(stored)) {
            r.storedReference = stored;
            QString participant = plus < 0 ? QString() : esr.mid(plus + 1);
            const int end = participant.indexOf(QLatin1Char('>'));
            if (end >= 0)
                participant.truncate(end);
            r.storedParticipant = Esr::participantDigits(participant);
        }
        const QString d = invoice["datum_uhr"];
        created = QDateTime(QDate(d.mid(6, 4).toInt(), d.mid(3, 2).toInt(), d.mid(0, 2).toInt()),
                            QTime(d.mid(11, 2).toInt(), d.mid(14, 2).toInt(), d.mid(17, 2).toInt(),
                                  d.mid(20, 3).toInt()));
        set("timeStamp", QString::number(created.toSecsSinceEpoch()));
        set("dt", d);
        const QString kind = invoice["vergart"];
        set("verguetungArt", kind == QLatin1String("0")   ? QStringLiteral("TG")
                             : kind == QLatin1String("1") ? QStringLiteral("TP")
                                                          : kind);
        // The payments received so far, as saved: the payment on account and the payments
        // booked in the payments list.
        // Read as the payments list writes and reads it, thousands marks ("1'000.00") too.
        const QString paid = invoice["bezahlt_betrag"].trimmed();
        bool paidRead = false;
        const qint64 paidRappen = EsrAmounts::parse(paid, &paidRead);
        const double paidValue = paidRead ? double(paidRappen) / 100.0 : amountValue(paid);
        if (paid.isEmpty() || paidValue == 0.0) {
            set("anzahlung", invoice["anz_betrag"]);
            set("dateAnzahlung", invoice["anz_datum"]);
        } else {
            set("anzahlung", QString::number(amountValue(invoice["anz_betrag"]) + paidValue,
                                             'f', 2));
            const QString day = invoice["bezahlt_datum"].trimmed();
            const QDate date = QDate::fromString(day, QStringLiteral("yyyyMMdd"));
            set("dateAnzahlung", date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                 : day.isEmpty() ? invoice["anz_datum"]
                                                 : day);
        }
        // It asks what every reminder of this invoice asks (paper, XML 4.0 and 4.40): the
        // amount its own slip asked less the payments since, to 5 Rappen.
        if (Platform::codingLineRappen(esr) >= 0) {
            const Platform::ReminderAmounts asked = Platform::storedReminderAmounts(
                invoice["anz_betrag"], esr, Platform::reminderStateOf(QString(), QString(), paid, QString()));
            r.reminderDue = QString::number(double(asked.due) / 100.0, 'f', 2);
        }
        const QString art = invoice["art"];
        set("rechnungArt", art == QLatin1String("385")   ? QStringLiteral("Schlussrechnung")
                           : art == QLatin1String("326") ? QStringLiteral("Zwischenrechnung")
                           : art == QLatin1String("384") ? QStringLiteral("Nachtragsrechnung")
                                                         : art);
    }
    return created;
}

// The invoice's archived positions in date order.
QList<ServicePosition> readPositions(PSQLiteDatabase *db, const QString &nr,
                                     const QString &language, const QString &lawName, bool reprice)
{
    QList<ServicePosition> positions;
    const Columns columns("datum,session,pos_nr,pflicht,anzahl,pos_text,preis,tpal,tptl,tpw,"
                          "liste,total,koerper,bezif,is_al,is_tl,mwst,tpw_tl");
    db->exec(QStringLiteral("SELECT ") + columns.list()
                 + QStringLiteral(" FROM r_rechpos_1_vesk WHERE r_nr = ?;"),
             {nr});
    const QList<QStringList> rows = db->rowCount() > 0 ? db->rows() : QList<QStringList>();
    for (const QStringList &row : rows) {
        auto f = [&row, &columns](const char *column) { return columns.value(row, column); };
        ServicePosition s;
        const QString d = f("datum");
        s.datum = d.mid(6, 2) + QLatin1Char('.') + d.mid(4, 2) + QLatin1Char('.') + d.left(4);
        s.session = f("session").toInt();
        s.pos_nr = f("pos_nr");
        s.pflicht = f("pflicht");
        s.anzahl = f("anzahl");
        s.pos_text = f("pos_text");
        s.preis = f("preis");
        s.tpal = !f("tpal").isEmpty()    ? f("tpal")
                 : !f("preis").isEmpty() ? f("preis")
                                         : QStringLiteral("0.00");
        s.tptl = f("tptl");
        s.tpw = f("tpw");
        s.liste = f("liste");
        s.total = columns.raw(row, "total");
        s.koerper = f("koerper");
        s.bezif = f("bezif");
        // The position bills what the invoice billed: its stored total with its VAT rate and the
        // numbers it was priced with (an empty scale factor counts 1). Only a catalogue position's
        // text is looked up again, in the reminder's language.
        s.is_al = f("is_al");
        s.is_tl = f("is_tl");
        s.mwst = f("mwst");
        s.tpw_tl = f("tpw_tl");
        // An own tariff has one text in every language, and a renamed one is not what the invoice
        // said: it keeps the text the invoice carried.
        if (reprice && s.liste.trimmed() != QLatin1String("Talt")) {
            const PositionRow priced = lookupPositionPrice(
                language, nullptr, s.liste, s.datum, s.anzahl, s.pos_nr, s.bezif, s.tpal, s.tptl,
                QString(), s.tpw, lawName);
            if (!priced.value(6).isEmpty())
                s.pos_text = priced.value(6);
        }
        positions << s;
    }
    std::sort(positions.begin(), positions.end());
    return positions;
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

QString invoiceLanguage(PSQLiteDatabase *db, const QString &nr)
{
    const NamedRow patient(db, "sprache", "FROM r_patienten_1_vesk WHERE r_nr = ?;", nr);
    return InvoiceArchive::languageLetter(patient.found() ? patient["sprache"] : QString());
}

QString refusal(PSQLiteDatabase *db, const QString &nr)
{
    const NamedRow invoice(db, "bezahlt_ok,bezahlt_betrag", "FROM r_vesk WHERE nr = ?;", nr);
    if (!invoice.found())
        return QStringLiteral("Die Rechnung Nr. %1 ist nicht gespeichert: dafür wird keine "
                              "Mahnung erstellt.")
            .arg(nr);
    const QStringList counts = db->firstRow(
        QStringLiteral("SELECT %1 FROM r_vesk WHERE nr = ?;")
            .arg(Platform::invoiceCancelledSql(QStringLiteral("r_vesk"))),
        {nr});
    if (!Platform::invoiceCounts(counts.value(0)))
        return QStringLiteral("Die Rechnung Nr. %1 ist storniert: dafür wird keine Mahnung "
                              "erstellt.")
            .arg(nr);
    if (invoice["bezahlt_ok"].trimmed() == QLatin1String("1"))
        return QStringLiteral("Die Rechnung Nr. %1 ist als bezahlt gespeichert: dafür wird keine "
                              "Mahnung erstellt.")
            .arg(nr);
    // A paid amount typed by hand that is negative or no number would make the reminder ask more
    // than the invoice, or all of it.
    return Platform::paidAmountRefusal(nr, invoice["bezahlt_betrag"]).trimmed();
}

InvoiceWriteRequest buildRequest(PSQLiteDatabase *db, const QString &nr, int reminderNumber,
                                 const QString &language, bool reprice)
{
    InvoiceWriteRequest r;
    r.noStore = true;
    r.reminder = true;
    r.database = db;
    r.language = language;
    QMap<QString, QString> &m = r.invoiceData;
    const InvoiceKeys set{m};

    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Rechnung"));
    const bool boxPrefix
        = ini.readEntry(QStringLiteral("Postfach"), QStringLiteral("1")).toInt() != 0;

    set("ReNr", nr);
    const QString lawName = readPatient(db, nr, r);

    const NamedRow payerRow(db, "ean", "FROM r_zahler_1_vesk WHERE r_nr = ?;", nr);
    if (payerRow.found())
        set("zEan", payerRow["ean"]);

    readTherapists(db, nr, r);
    const QDateTime created = readInvoice(db, nr, r);
    r.invoiceDate = created;
    r.invoiceTime = created;

    const QMap<QString, QString> options
        = parseOptions(NamedRow(db, "opt", "FROM r_opt_vesk WHERE nr = ?;", nr)["opt"]);
    // The period, remark, default diagnosis and bank the invoice was made with.
    r.storedOptions = InvoiceArchive::storedOptions(db, nr);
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
    const QString storedPayer = storedParty(options.value(QStringLiteral("zahlender")), true,
                                            addresses.hasGuardian());
    const QString payer = storedPayer.isEmpty() ? first : storedPayer;
    const bool copy1 = storedYes(options.value(QStringLiteral("kopie 1")));
    const bool copy2 = tp && storedYes(options.value(QStringLiteral("kopie 2")));
    set("kopie_1", copy1 ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    set("kopie_2", copy2 ? QStringLiteral("Ja") : QStringLiteral("Nein"));
    r.watermarkOriginal = copy1;
    r.watermarkCopy = copy2;
    r.watermarkOn = false;

    r.addresseeLines1 = addresses.addressLines(first);
    r.addresseeLines2 = addresses.addressLines(second);
    r.payerLines = addresses.payerLines(payer);

    r.positions = readPositions(db, nr, language, lawName, reprice);
    if (!r.positions.isEmpty()) {
        set("behBeginn", r.positions.first().datum);
        set("behEnde", r.positions.last().datum);
    }
    return r;
}

} // namespace Reminders

bool makeReminders(const QString &number, int reminderNumber, const QString &shownLevel)
{
    std::unique_ptr<PSQLiteDatabase> db(new PSQLiteDatabase);
    if (!connectDatabase(db.get()))
        return false;
    // The level is read and raised in one write transaction with the reminder: a reminder made
    // elsewhere since the list showed the level (it raised it) refuses this one, so that the
    // same reminder does not go out twice.
    SqlTransaction transaction(db.get(), SqlTransaction::Immediate);
    const auto refuse = [&db, &transaction](const QString &text) {
        if (transaction.isActive())
            transaction.rollback();
        db->close();
        Messages::show(text, 0, QStringLiteral("Mahnung"));
        return false;
    };
    if (!transaction.isActive())
        return refuse(QStringLiteral("Die Mahnstufe der Rechnung Nr. ") + number.toHtmlEscaped()
                      + QStringLiteral(" konnte nicht gelesen werden: ")
                      + db->lastError().toHtmlEscaped());
    const QString language = Reminders::invoiceLanguage(db.get(), number);
    const QString refused = Reminders::refusal(db.get(), number);
    if (!refused.isEmpty())
        return refuse(refused.toHtmlEscaped());
    const QString stored = Reminders::storedLevel(db.get(), number);
    if (!db->lastError().isEmpty())
        return refuse(QStringLiteral("Die Mahnstufe der Rechnung Nr. ") + number.toHtmlEscaped()
                      + QStringLiteral(" konnte nicht gelesen werden: ")
                      + db->lastError().toHtmlEscaped());
    if (stored != Reminders::shownLevel(shownLevel))
        return refuse(QStringLiteral("Die Mahnstufe der Rechnung Nr. %1 wurde geändert, seit die "
                                     "Liste angezeigt wurde (gespeichert: \"%2\", in der Liste: "
                                     "\"%3\"). Es wurde keine Mahnung erstellt; bitte die Liste "
                                     "neu anzeigen.")
                          .arg(number, stored, Reminders::shownLevel(shownLevel))
                          .toHtmlEscaped());
    const InvoiceWriteRequest r
        = Reminders::buildRequest(db.get(), number, reminderNumber, language);
    // The level the reminder gives the invoice, written before the reminder is shown and kept
    // only when it is.
    const int raised = std::max(stored.toInt(), reminderNumber);
    db->exec(QStringLiteral("UPDATE r_vesk SET mahnung = ? WHERE nr = ?;"),
             {QString::number(raised), number});
    const QString raiseError = db->lastError();
    InvoiceWriteResult written;
    // The whole request: it carries the invoice's own reference and participant.
    const bool ok = raiseError.isEmpty() && writeInvoicePdf(r, &written);
    if (!ok) {
        QString text = QStringLiteral("Die Mahnung zur Rechnung Nr. ") + number.toHtmlEscaped()
                       + QStringLiteral(" konnte nicht erstellt werden.");
        if (!raiseError.isEmpty())
            text += QStringLiteral("<br>") + raiseError.toHtmlEscaped();
        if (!written.error.isEmpty())
            text += QStringLiteral("<br>") + written.error.toHtmlEscaped();
        if (!written.detail.isEmpty())
            text += QStringLiteral("<br>") + written.detail.toHtmlEscaped();
        return refuse(text);
    }
    if (!transaction.commit())
        return refuse(QStringLiteral("Die Mahnung zur Rechnung Nr. ") + number.toHtmlEscaped()
                      + QStringLiteral(" wurde angezeigt, ihre Mahnstufe ")
                      + QString::number(raised)
                      + QStringLiteral(" konnte aber nicht gespeichert werden: ")
                      + db->lastError().toHtmlEscaped()
                      + QStringLiteral("<br>Bitte die Mahnstufe in der Liste eintragen."));
    db->close();
    return true;
}

namespace Reminders {

QString shownLevel(const QString &level)
{
    const QString t = level.trimmed();
    return t == QLatin1String("0") ? QString() : t;
}

QString storedLevel(PSQLiteDatabase *db, const QString &number)
{
    return shownLevel(db->firstRow(QStringLiteral("SELECT COALESCE(TRIM(mahnung),'') FROM r_vesk "
                                                  "WHERE nr = ?;"),
                                   {number})
                          .value(0));
}

} // namespace Reminders
