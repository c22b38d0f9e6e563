// The creation run of the invoice generator.
#include "generatorrun.h"

#include "invoicenif.h"

#include "basetext.h"
#include "billingsettings.h"
#include "casestore.h"
#include "invoiceaddresses.h"
#include "invoicenif.h"
#include "invoicenumbering.h"
#include "invoiceoptionstore.h"
#include "invoicerecord.h"
#include "invoicesettings.h"
#include "invoicetherapists.h"
#include "mainsettings.h"
#include "numbers.h"
#include "opencases.h"
#include "pinifile.h"
#include "positionamount.h"
#include "positionprice.h"
#include "positionrow.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicegrid.h"
#include "servicegroups.h"
#include "sqltransaction.h"
#include "taxpoints.h"
#include "workstationroles.h"

#include <QFileInfo>
#include <QVector>

#include <algorithm>
#include <numeric>

namespace {

bool isEightDigits(const QString &s)
{
    if (s.size() != 8)
        return false;
    for (const QChar ch : s) {
        if (!ch.isDigit())
            return false;
    }
    return true;
}

bool running = false;

struct RunningGuard
{
    RunningGuard() { running = true; }
    ~RunningGuard() { running = false; }
};

} // namespace

GeneratorCase GeneratorCase::fromCells(const QStringList &cells, const RecordStamp &loaded)
{
    GeneratorCase c;
    c.loaded = loaded;
    c.patientNr = cells.value(CaseColumn::Nr).trimmed();
    c.caseNr = cells.value(CaseColumn::CaseNr).trimmed();
    c.from = cells.value(CaseColumn::From).trimmed();
    c.to = cells.value(CaseColumn::To).trimmed();
    c.tiers = cells.value(CaseColumn::Tiers);
    c.law = cells.value(CaseColumn::Law);
    c.reason = cells.value(CaseColumn::Reason);
    c.guardian = cells.value(CaseColumn::Guardian);
    c.kind = cells.value(CaseColumn::Kind);
    c.remark = cells.value(CaseColumn::Remark);
    c.shownTotal = cells.value(CaseColumn::Total).trimmed();
    return c;
}

namespace {

// The case columns the generator's cells stand for.
QStringList caseColumns()
{
    return {QStringLiteral("gesetz_typ"), QStringLiteral("zahl_gesetz"), QStringLiteral("gesetz_grund"),
            QStringLiteral("gar_bez"), QStringLiteral("gar_name")};
}

const int kSettledCells[] = {CaseColumn::Tiers, CaseColumn::Law, CaseColumn::Reason, CaseColumn::Guardian};

} // namespace

QStringList GeneratorCaseStore::cellsOf(const QStringList &columns, const QStringList &values)
{
    const auto v = [&](const char *column) { return values.value(columns.indexOf(QLatin1String(column))).trimmed(); };
    return {OpenCases::codeText(OpenCases::tiersItems(), v("gesetz_typ")), lawOfCode(v("zahl_gesetz")),
            OpenCases::codeText(OpenCases::reasonItems(), v("gesetz_grund")),
            v("gar_bez").isEmpty() && v("gar_name").isEmpty() ? QStringLiteral("Nein") : QStringLiteral("JA")};
}

RecordStamp GeneratorCaseStore::read(PSQLiteDatabase &db, QStringList *cells, const RecordDeletions::Stamp &deletions)
{
    while (cells->size() < CaseColumn::Count)
        cells->append(QString());
    const RecordStamp stamp
        = take(db, RecordDeletions::caseTable(), {QStringLiteral("nr"), QStringLiteral("f_nr")},
               {cells->value(CaseColumn::Nr).trimmed(), cells->value(CaseColumn::CaseNr).trimmed()}, caseColumns(),
               deletions);
    if (!stamp.isValid() || stamp.rows().isEmpty())
        return RecordStamp();
    // The cells show what the stamp holds, so that a cell left alone is told from one changed.
    const QStringList shown = cellsOf(stamp.columns(), stamp.rows().first());
    for (int i = 0; i < 4; ++i)
        (*cells)[kSettledCells[i]] = shown.at(i);
    return stamp;
}

GeneratorCase GeneratorCaseStore::loaded(PSQLiteDatabase *db, const QStringList &cells)
{
    QStringList read = cells;
    const RecordStamp stamp = GeneratorCaseStore::read(*db, &read, RecordDeletions::stamp(*db));
    return GeneratorCase::fromCells(cells, stamp);
}

QString GeneratorCaseStore::settle(PSQLiteDatabase &db, GeneratorCase *c, QStringList *followed)
{
    if (!c->loaded.isValid())
        return QStringLiteral("Der Fall wurde nicht aus der Liste gelesen. Bitte die Liste neu laden.");
    const Change change = changeSince(db, c->loaded);
    if (!change.ok)
        return QStringLiteral("Der Fall konnte nicht gelesen werden (") + change.error + QStringLiteral(").");
    if (change.deleted)
        return QStringLiteral("Der Fall wurde inzwischen gelöscht; seine Nummer kann jetzt einem anderen "
                              "Patienten gehören. Bitte die Liste neu laden.");
    if (change.columns.isEmpty())
        return QString();
    const QStringList before = cellsOf(c->loaded.columns(), c->loaded.rows().value(0));
    const QStringList now = cellsOf(c->loaded.columns(), change.now.value(0));
    QString *fields[] = {&c->tiers, &c->law, &c->reason, &c->guardian};
    const QStringList names = {QStringLiteral("TG/TP"), QStringLiteral("Gesetz"), QStringLiteral("Grund"),
                               QStringLiteral("Vormund")};
    QStringList conflicts;
    for (int i = 0; i < 4; ++i) {
        if (*fields[i] == before.at(i)) {
            // Left as the list showed it: the case as it is now.
            if (followed && now.at(i) != before.at(i))
                *followed << names.at(i) + QLatin1Char(' ') + now.at(i);
            *fields[i] = now.at(i);
        } else if (now.at(i) != before.at(i) && *fields[i] != now.at(i))
            conflicts << names.at(i) + QStringLiteral(": in der Liste ") + *fields[i]
                             + QStringLiteral(" gewählt, im Fall inzwischen ") + now.at(i);
    }
    if (conflicts.isEmpty())
        return QString();
    return QStringLiteral("Der Fall wurde seit dem Laden der Liste geändert (") + conflicts.join(QStringLiteral("; "))
           + QStringLiteral("). Bitte die Zeile prüfen oder die Liste neu laden.");
}

GeneratorSettings GeneratorSettings::read()
{
    MainSettings::readSlipLayout();
    MainSettings::readInvoiceTitles();
    MainSettings::readBankAccount();
    GeneratorSettings s;
    const QString file = veskIniPath();
    const bool exists = QFileInfo(file).isFile();
    PIniFile ini(file);
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Rechnung"));
        s.postBoxOn = ini.readEntry(QStringLiteral("Postfach"), QStringLiteral("1")).trimmed().toDouble() != 0;
        const auto choice = [&](const char *key, const char *fallback) {
            return ini.readEntry(QLatin1String(key), QLatin1String(fallback)).trimmed() == QLatin1String("1")
                       ? QStringLiteral("Patient")
                       : QStringLiteral("Versicherung");
        };
        s.tpOriginal = choice("TP_Orig", "0");
        s.tpCopy = choice("TP_Kopie", "0");
        s.tgOriginal = choice("TG_Orig", "1");
        s.tgVoucher = choice("TG_Beleg", "1");
        if (exists)
            s.numberSetting = ini.readEntry(QStringLiteral("Nummer"), QStringLiteral("1"));
    }
    s.watermarkOn = billWatermarkCopyOn();
    s.writer = InvoiceWriterSettings::fromProgram();
    return s;
}

namespace GeneratorInvoice {

QString caseLanguage(PSQLiteDatabase *db, const GeneratorCase &c)
{
    return caseLanguageLetter(readCaseHeader(*db, c.patientNr, c.caseNr).language);
}

bool readServices(PSQLiteDatabase *db, const GeneratorCase &c, const QString &language,
                  QList<ServicePosition> *positions, QList<qint64> *rowids, QString *error, QList<bool> *bills)
{
    positions->clear();
    if (rowids)
        rowids->clear();
    if (bills)
        bills->clear();
    // A service without a total is priced, and its text found, in its own case's language.
    if (!isEightDigits(c.from) || !isEightDigits(c.to)) {
        if (error)
            *error = QStringLiteral("Der Zeitraum der Leistungen ist ungültig.");
        return false;
    }
    // Besides the values the invoice is priced and printed from, every other column of the
    // service is read, so that its archive row (and an undo) keeps all of them.
    db->exec(
        QStringLiteral(
            "SELECT rowid,datum,session,pos_nr,pflicht,anzahl,pos_text,preis,tpal,tptl,tpw,"
            "liste,total,koerper,bezif,is_al,is_tl,art,typ,mwst,tpw_tl,"
            "th_nr,id_nr,pos_text2,datumEnde,aus_ean,ant_ean,aus_rol,ant_rol,es_al,es_tl,val "
            "FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND datum >= ? AND datum <= ?;"),
        {c.patientNr, c.caseNr, c.from, c.to});
    if (!db->lastError().isEmpty()) {
        if (error)
            *error = db->lastError();
        return false;
    }
    const QList<QStringList> rows = db->rows();
    QList<QPair<ServicePosition, qint64>> read;
    // A service that does not bill (no amount, no list) is never archived with the invoice: the
    // case is refused and the service named, as the service window's run does.
    QList<QStringList> unbilled;
    QList<QStringList> storedRows;
    for (const QStringList &row : rows) {
        auto f = [&row](int i) { return row.value(i + 1).trimmed(); };
        ServicePosition p;
        p.datum = dateToDisplay(f(0));
        p.session = Platform::billedSession(f(1));
        p.pos_nr = f(2);
        p.pflicht = Platform::isObligatoryService(f(3)) ? QString() : QStringLiteral("#");
        p.anzahl = f(4);
        p.pos_text = f(5);
        p.preis = f(6);
        p.tpal = !f(7).isEmpty() ? f(7) : !p.preis.isEmpty() ? p.preis : QStringLiteral("0.00");
        p.tptl = f(8);
        p.liste = f(10);
        p.total = f(11);
        p.koerper = f(12);
        p.bezif = f(13);
        p.is_al = f(14);
        p.is_tl = f(15);
        p.art = f(16);
        p.typ = f(17);
        p.th_nr = f(20) == QLatin1String("0") ? QString() : f(20);
        p.id_nr = f(21);
        p.pos_text2 = f(22);
        p.datumEnde = f(23);
        p.aus_ean = f(24);
        p.ant_ean = f(25);
        p.aus_rol = f(26);
        p.ant_rol = f(27);
        p.es_al = f(28);
        p.es_tl = f(29);
        p.val = f(30);
        p.tpw = f(9);
        p.tpw_tl = f(19);
        p.mwst = f(18);
        // What the service bills, by the one rule of every path: a stored total with everything
        // it was priced with; only a service stored without a total is priced, under its case's
        // law and its own provider's reduction.
        QStringList stored = storedGridRow(p);
        stored[ServiceColumn::Invoice].clear();
        // The points as stored: a service stored without them is priced.
        stored[ServiceColumn::TpAl] = f(7);
        read.append({p, row.value(0).toLongLong()});
        storedRows.append(stored);
    }
    // Listed in the order the services are listed; each billed among all of them: a percentage
    // supplement stored without a total takes its points from the main services of its date.
    QVector<int> order(read.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&read](int a, int b) { return read.at(a).first < read.at(b).first; });
    QList<bool> pricedRows;
    const QList<QStringList> billedAll
        = billedRows(storedRows, PricingContext{language, c.law, reductionFactorSwitch}, &pricedRows);
    QList<QPair<ServicePosition, qint64>> listed;
    QList<bool> billing; // by the position in listed
    QList<QStringList> above;
    for (int k : order) {
        ServicePosition p = read.at(k).first;
        const bool priced = pricedRows.value(k);
        const QStringList billed = billedAll.value(k);
        above << billed;
        billing << rowBills(billed);
        if (!billing.last())
            unbilled << billed;
        p.mwst = billed.value(ServiceColumn::Vat);
        if (priced) {
            p.anzahl = billed.value(ServiceColumn::Quantity);
            p.pos_text = billed.value(ServiceColumn::Text);
            p.preis = billed.value(ServiceColumn::Price);
            p.tpal = billed.value(ServiceColumn::TpAl).trimmed();
            if (p.tpal.isEmpty())
                p.tpal = p.preis.isEmpty() ? QStringLiteral("0.00") : p.preis;
            p.tptl = billed.value(ServiceColumn::TpTl);
            p.tpw = billed.value(ServiceColumn::TpwAl);
            p.tpw_tl = billed.value(ServiceColumn::TpwTl);
            p.total = billed.value(ServiceColumn::Total);
            p.typ = billed.value(ServiceColumn::Typ);
            p.pos_text2 = billed.value(ServiceColumn::Text2);
            p.is_al = billed.value(29);
            p.is_tl = billed.value(31);
        }
        listed.append({p, read.at(k).second});
    }
    // A supplement whose main service is no longer among the case's open services bills alone:
    // refused by name with the rest.
    for (const QStringList &alone : supplementsWithoutMain(above)) {
        if (!rowBills(alone))
            continue;
        unbilled << alone;
        const int at = above.indexOf(alone);
        if (at >= 0)
            billing[at] = false;
    }
    // What the run bills, judged with the case's other invoices: a group of rows that bill
    // together split there before (a supplement and its mains, a surcharge and its analyses) is
    // refused by name, and so is a supplement position whose reference is billed nowhere on its
    // day; one whose reference is billed there is billed.
    // Only TARMED and laboratory rows form groups, and a day-clinic flat rate is one of its day
    // at most: a case without them reads no other invoice.
    const bool grouped = std::any_of(above.begin(), above.end(), [](const QStringList &r) {
        const QString list = r.value(ServiceColumn::List).trimmed();
        return list == QLatin1String("TarM") || list == QLatin1String("Lab")
               || ServiceGroups::isDayClinicFlatRate(r.value(ServiceColumn::Number));
    });
    QString groupError;
    const QList<QStringList> elsewhere
        = grouped ? ServiceGroups::rowsOnInvoices(*db, c.patientNr, c.caseNr, QString(), &groupError)
                  : QList<QStringList>();
    if (!groupError.isEmpty()) {
        if (error)
            *error = groupError;
        return false;
    }
    const ServiceGroups::RunCheck groups = ServiceGroups::runCheck(above, elsewhere, c.law, labSupplementOn,
                                                                     ServiceGroups::closedReasonsOf(*db));
    for (int k : groups.refused)
        billing[k] = false;
    const QString unreferenced = groups.text;
    QVector<int> sorted(listed.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&listed](int a, int b) { return listed.at(a).first < listed.at(b).first; });
    for (int k : sorted) {
        positions->append(listed.at(k).first);
        if (rowids)
            rowids->append(listed.at(k).second);
        if (bills)
            bills->append(billing.at(k));
    }
    if (!unbilled.isEmpty() || !unreferenced.isEmpty()) {
        if (error) {
            *error = (unbilled.isEmpty() ? QString() : unbilledRowsText(unbilled))
                     + (unbilled.isEmpty() || unreferenced.isEmpty() ? QString() : QStringLiteral(" "))
                     + unreferenced;
        }
        return false;
    }
    return true;
}

QString lawRefusal(PSQLiteDatabase *db, const GeneratorCase &c,
                   const QList<ServicePosition> &positions)
{
    if (c.law.trimmed().isEmpty())
        return QString();
    const QString listLaw = lawOfCode(c.law);
    const QString caseLaw = readCaseHeader(*db, c.patientNr, c.caseNr).law;
    if (listLaw == caseLaw)
        return QString();
    QStringList named;
    for (const ServicePosition &p : positions) {
        if (p.liste.trimmed() != QLatin1String("TarM"))
            continue;
        named << rowInMessage(storedGridRow(p));
    }
    if (named.isEmpty())
        return QString();
    return QStringLiteral("Die Tarmed-Leistungen ") + named.join(QStringLiteral(", "))
           + QStringLiteral(" sind nach dem Gesetz des Falls (") + caseLaw
           + QStringLiteral(") berechnet, die Liste verlangt ") + listLaw
           + QStringLiteral(". Bitte das Gesetz im Fall ändern; die offenen Leistungen werden dann "
                            "nach dem neuen Gesetz berechnet.");
}

InvoiceWriteRequest prepare(PSQLiteDatabase *db, const GeneratorCase &c, const QString &language,
                            const QString &number,
                            const QList<ServicePosition> &positions, const GeneratorSettings &s,
                            const std::function<QDateTime()> &now)
{
    const bool tp = c.tiersPayant();
    const bool guardian = c.guardian == QLatin1String("JA");
    auto recipient = [&](const QString &choice) {
        return (choice == QLatin1String("Patient") && guardian) ? QStringLiteral("Vormund") : choice;
    };
    const QString original = recipient(tp ? s.tpOriginal : s.tgOriginal);
    const QString copy = recipient(tp ? s.tpCopy : s.tgVoucher);

    InvoiceWriteRequest w;
    w.database = db;
    w.language = language;
    w.positions = positions;
    const InvoiceAddressSource addresses = InvoiceAddressSource::read(db, c.patientNr, c.caseNr, s.postBoxOn);
    w.addresseeLines1 = addresses.addressLines(original);
    w.addresseeLines2 = addresses.addressLines(copy);
    w.payerLines = addresses.payerLines(original);

    InvoiceRecordInput in;
    in.patientNr = c.patientNr;
    in.caseNr = c.caseNr;
    in.number = number;
    if (!positions.isEmpty()) {
        in.behBeginn = positions.first().datum;
        in.behEnde = positions.last().datum;
    }
    in.payerNr = addresses.payerNr();
    in.payerEan = addresses.payerEan();
    in.time = InvoiceTime::fix(db, in.behEnde, now);
    in.therapists = InvoiceTherapists::resolve(db, true, InvoiceTherapists::NameRule::Generator);
    // A run of many invoices shows no notice per invoice: the check before invoicing reports a
    // wrong AHV number.
    in.ahvNotice = false;

    const CaseInsurance insurance = CaseInsurance::read(db, c.patientNr, c.caseNr);
    InvoiceChoices &ch = in.choices;
    ch.rechnungArt = c.kind;
    ch.verguetungArt = tp ? QStringLiteral("TP") : QStringLiteral("TG");
    ch.bemerkung = c.remark;
    ch.titelErsteRech = invoiceTitles.value(tp ? 2 : 0);
    ch.titelZweiteRech = invoiceTitles.value(tp ? 3 : 1);
    ch.titelErsteRechRe = ch.titelZweiteRechRe = invoiceTitles.value(4);
    ch.kopie1 = QStringLiteral("Nein");
    ch.kopie2 = tp ? QStringLiteral("Ja") : QStringLiteral("Nein");
    ch.versNr = insurance.insuredNr;
    ch.fallNr = insurance.caseNr;
    ch.fallDatum = insurance.eventDate;
    ch.betrieb = insurance.employer;
    ch.erbringOrt = insurance.place;
    // The case's law id, sex and law code, read once for the fields below.
    db->exec(QStringLiteral("SELECT gesetz_id,geschlecht,zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
             {c.patientNr, c.caseNr});
    const QStringList caseFields = db->rows().value(0);
    // The NIF by the one rule of every invoice (the case's own, else its provider's, which the
    // archive keeps with the provider's copy): what the reminder and the XML files of this
    // invoice read back.
    db->exec(QStringLiteral("SELECT nif FROM therapeuten_1_vesk WHERE nr = ?;"),
             {in.therapists.value(QStringLiteral("chefLeist"))});
    const QString nif = Platform::invoiceNif(caseFields.value(0), db->rows().value(0).value(0), QString()).nif;
    ch.nif = nif;

    QMap<QString, QString> data = buildInvoiceRecord(db, in);
    data[QStringLiteral("patGesetzTyp")] = lawNameFromCode(c.law);
    data[QStringLiteral("patBehGrund")] = treatmentReasonFromCode(c.reason);
    // An unknown sex stays unknown on the invoice (the check reports it).
    if (caseFields.value(1).simplified().isEmpty())
        data[QStringLiteral("patSex")] = QString();
    w.invoiceData = data;
    w.invoiceDate = in.time.dateTime;
    w.invoiceTime = in.time.dateTime;

    int law = caseFields.value(2).trimmed().toInt();
    const int fromRow = OpenCases::lawItems().indexOf(c.law);
    if (fromRow >= 0)
        law = fromRow;
    w.lawCode = law;
    w.watermarkOn = s.watermarkOn;
    w.watermarkOriginal = false;
    w.watermarkCopy = tp;
    return w;
}

} // namespace GeneratorInvoice

bool GeneratorRun::isRunning()
{
    return running;
}

QString GeneratorRun::header(int count)
{
    return QStringLiteral("<hr><b> ") + QString::number(count) + QLatin1Char(' ')
           + (count < 2 ? QStringLiteral("Rechnung wird erstellt:") : QStringLiteral("Rechnungen werden erstellt:"))
           + QStringLiteral("</b><br>");
}

namespace {

bool numberUsed(PSQLiteDatabase *db, qint64 n)
{
    db->exec(QStringLiteral("SELECT 1 FROM r_pdf_vesk WHERE CAST(nr AS INTEGER) = ? LIMIT 1;"),
             QVariantList{QVariant(n)});
    return db->rowCount() > 0;
}

bool archiveAndRemove(PSQLiteDatabase *db, const GeneratorCase &c, const QString &number,
                      const QList<ServicePosition> &positions, const QList<qint64> &rowids, QString *error)
{
    db->exec(QStringLiteral("SELECT MAX(CAST(i AS INTEGER)) FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
             {c.patientNr, c.caseNr});
    if (!db->lastError().isEmpty()) {
        *error = db->lastError();
        return false;
    }
    const qint64 highest = std::max<qint64>(0, db->rows().value(0).value(0).toLongLong());
    // The archive rows are written by the service window's writer, from the rows as the invoice
    // has them: re-priced, under the invoice's number, and with every other column as stored.
    QList<QStringList> billed;
    for (const ServicePosition &p : positions) {
        QStringList row = storedGridRow(p);
        row[ServiceColumn::Invoice] = number;
        billed << row;
    }
    // The rows come from the table, their second text already split off: it is kept as it is
    // (the writer's day-clinic way), not made again from the first text.
    if (!insertCasePositions(*db, QStringLiteral("r_rechpos_1_vesk"), c.patientNr, c.caseNr, billed,
                             true, int(highest + 1), error, true))
        return false;
    for (qint64 rowid : rowids) {
        db->exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE rowid = ?;"), QVariantList{QVariant(rowid)});
        if (!db->lastError().isEmpty()) {
            *error = db->lastError();
            return false;
        }
    }
    return true;
}

} // namespace

GeneratorRun::Result GeneratorRun::run(PSQLiteDatabase *db, const QList<GeneratorCase> &cases,
                                       const GeneratorSettings &settings, const Hooks &hooks)
{
    Result result;
    if (running) {
        result.refused = QStringLiteral("Es werden bereits Rechnungen erstellt. Bitte warten Sie, bis dieser "
                                        "Lauf beendet ist.");
        return result;
    }
    if (!db || !db->isOpen()) {
        result.refused = QStringLiteral(" Datenbankverbindung nicht hergestellt! ");
        return result;
    }
    // Whose invoices these are depends on the roles this workstation read at its start.
    result.refused = WorkstationRoles::unreadRefusal();
    if (!result.refused.isEmpty())
        return result;
    RunningGuard guard;
    // Every service is priced again from the tariff database (and its tax-point value read from
    // the practice file): the catalogue files are opened once for the whole run, not once per
    // service.
    PSQLiteDatabase::KeptHandles keep;
    const InvoiceNumbering::Result first = InvoiceNumbering::next(db, settings.numberSetting);
    if (first.number.isEmpty()) {
        result.refused = first.error;
        return result;
    }
    qint64 next = first.number.toLongLong();
    for (int k = 0; k < cases.size(); ++k) {
        GeneratorCase c = cases.at(k);
        Outcome o;
        o.index = k;
        // Each number is checked: a number stored meanwhile (or inside a gap the start setting
        // led into) is skipped for the next free one.
        if (numberUsed(db, next)) {
            const InvoiceNumbering::Result free = InvoiceNumbering::next(db, QString::number(next));
            if (free.number.isEmpty()) {
                result.refused = free.error;
                break;
            }
            next = free.number.toLongLong();
        }
        o.number = QString::number(next);
        if (hooks.progress && !hooks.progress(k + 1, o.number)) {
            result.cancelled = true;
            break;
        }
        QString kind = (c.tiersPayant() ? QStringLiteral("TP") : QStringLiteral("TG"));
        QString who = QStringLiteral("Pat.-Nr ") + c.patientNr + QStringLiteral(", Fall-Nr ") + c.caseNr;
        auto fail = [&](const QString &error, const QString &detail) {
            o.ok = false;
            o.error = error;
            o.detail = detail;
            o.reportLine = QStringLiteral("<font color=#FF0000>") + kind + QStringLiteral("-Rechnung für ") + who
                           + QStringLiteral(" wurde <b>nicht</b> erstellt: ") + error.toHtmlEscaped()
                           + (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail.toHtmlEscaped() + QLatin1Char(')'))
                           + QStringLiteral(" Die Leistungen bleiben offen.</font><br>");
            result.outcomes << o;
            if (hooks.done)
                hooks.done(o);
        };
        SqlTransaction transaction(db);
        if (!transaction.isActive()) {
            fail(QStringLiteral("Die Datenbank kann nicht beschrieben werden."), db->lastError());
            continue;
        }
        // The case's Tiers mode, law, reason and guardian: as stored now where the user left the
        // list's cells alone, refused where both changed.
        QStringList followed;
        const QString settled = GeneratorCaseStore::settle(*db, &c, &followed);
        if (!settled.isEmpty()) {
            fail(settled, QString());
            continue;
        }
        kind = (c.tiersPayant() ? QStringLiteral("TP") : QStringLiteral("TG"));
        QList<ServicePosition> positions;
        QList<qint64> rowids;
        QString error;
        // The case's language, read once: its services are priced and its invoice written in it.
        const QString language = GeneratorInvoice::caseLanguage(db, c);
        if (!GeneratorInvoice::readServices(db, c, language, &positions, &rowids, &error)) {
            fail(db->lastError().isEmpty() && !error.isEmpty() ? error
                                                                : QStringLiteral("Die Leistungen konnten nicht gelesen werden."),
                 db->lastError().isEmpty() ? QString() : error);
            continue;
        }
        if (positions.isEmpty()) {
            fail(QStringLiteral("Es sind keine offenen Leistungen in diesem Zeitraum (mehr) vorhanden."), QString());
            continue;
        }
        // The invoice bills what the row showed: a service stored, changed or deleted in another
        // window since the list was read refuses the row (the total is compared in Rappen).
        if (!c.shownTotal.isEmpty()) {
            qint64 rappen = 0;
            for (const ServicePosition &p : qAsConst(positions))
                rappen += qRound64(amountOf(p.total) * 100.0);
            if (rappen != qRound64(amountOf(c.shownTotal) * 100.0)) {
                fail(QStringLiteral("Die Leistungen des Falls wurden geändert, seit die Liste gelesen wurde: die "
                                    "Zeile zeigt %1 CHF, die offenen Leistungen ergeben jetzt %2 CHF. Bitte die "
                                    "Liste neu laden ('Erneut laden') und die Zeile prüfen.")
                         .arg(c.shownTotal, QString::number(double(rappen) / 100.0, 'f', 2)),
                     QString());
                continue;
            }
        }
        const QString lawRefusal = GeneratorInvoice::lawRefusal(db, c, positions);
        if (!lawRefusal.isEmpty()) {
            fail(lawRefusal, QString());
            continue;
        }
        InvoiceWriteRequest request = GeneratorInvoice::prepare(db, c, language, o.number, positions, settings, hooks.now);
        // The options it billed with, as the service window's run stores them: a remake of this
        // invoice starts from them, not from another invoice of the case. Stored before the
        // documents, whose archive adds the payment terms they print.
        if (!InvoiceOptionStore::storeForInvoice(db, o.number, c.patientNr, c.caseNr,
                                                 InvoiceOptionStore::fromRecord(request.invoiceData), &error)) {
            fail(QStringLiteral("Die Rechnungsoptionen konnten nicht gespeichert werden."), error);
            continue;
        }
        const InvoiceWriteResult written = hooks.writer(request, settings.writer);
        if (!written.ok) {
            fail(written.error.isEmpty() ? QStringLiteral("Die Rechnung konnte nicht gespeichert werden.")
                                         : written.error,
                 written.detail);
            continue;
        }
        if (!archiveAndRemove(db, c, o.number, positions, rowids, &error) || !transaction.commit()) {
            fail(QStringLiteral("Die Leistungen konnten nicht archiviert werden."),
                 error.isEmpty() ? db->lastError() : error);
            continue;
        }
        const QMap<QString, QString> &d = request.invoiceData;
        who = d.value(QStringLiteral("patVorname")) + QLatin1Char(' ') + d.value(QStringLiteral("patName"));
        o.ok = true;
        o.reportLine = kind + QStringLiteral("-Rechnung Nr. ") + o.number
                       + QStringLiteral(" wurde erstellt: ") + who.toHtmlEscaped()
                       + QStringLiteral(", geb. ") + d.value(QStringLiteral("patGeboren"))
                       + QStringLiteral(", Leistungen vom ") + dateToDisplay(c.from)
                       + QStringLiteral(" bis ") + dateToDisplay(c.to)
                       + (followed.isEmpty() ? QString()
                                             : QStringLiteral(" (seit dem Laden der Liste im Fall geändert: ")
                                                   + followed.join(QStringLiteral(", ")).toHtmlEscaped()
                                                   + QLatin1Char(')'))
                       + QStringLiteral("<br>");
        result.outcomes << o;
        result.created << next;
        if (hooks.done)
            hooks.done(o);
        ++next;
    }
    std::sort(result.created.begin(), result.created.end());
    return result;
}
