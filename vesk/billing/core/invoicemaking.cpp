// Making an invoice in one transaction.
#include "invoicemaking.h"

#include "casechooser.h"
#include "basetext.h"
#include "billingsettings.h"
#include "caselaw.h"
#include "casestore.h"
#include "esrreference.h"
#include "invoicesettings.h"
#include "invoicearchive.h"
#include "invoicearchiveremoval.h"
#include "invoiceaddresses.h"
#include "invoiceoptionstore.h"
#include "invoicerecord.h"
#include "invoicetherapists.h"
#include "numbers.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "rowcalculation.h"
#include "servicegroups.h"
#include "servicekeys.h"
#include "servicegrid.h"
#include "serviceperformer.h"
#include "sqltransaction.h"
#include "workstationroles.h"

bool isBilledRow(const QStringList &row)
{
    const QString mark = row.value(ServiceColumn::Invoice);
    return !mark.isEmpty() && mark != QLatin1String("V");
}

namespace {

int highestKey(PSQLiteDatabase *db, const QString &table, const QString &patientNr, const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT MAX(CAST(i AS INTEGER)) FROM ") + table
                 + QStringLiteral(" WHERE k_nr = ? AND k_f_nr = ?;"),
             {patientNr, caseNr});
    return db->rows().value(0).value(0).toInt();
}

// Why the invoice is refused when the case's open rows are no longer those the window read:
// rows gone and none new means they were billed (or deleted) elsewhere.
QString changedElsewhereMessage(const QStringList &loaded, const QStringList &stored,
                                const QString &number)
{
    bool gone = false;
    for (const QString &row : loaded)
        gone = gone || !stored.contains(row);
    bool added = false;
    for (const QString &row : stored)
        added = added || !loaded.contains(row);
    const QString what
        = gone && !added
              ? QStringLiteral("Leistungen dieses Falls wurden inzwischen an anderer Stelle "
                               "verrechnet oder gelöscht (z.B. durch den Rechnungsgenerator).")
              : QStringLiteral("Leistungen dieses Falls wurden inzwischen an anderer Stelle "
                               "geändert (z.B. in einem anderen Fenster oder durch das "
                               "Zurücknehmen einer Rechnung).");
    return QStringLiteral("Die ") + what + QStringLiteral(" Die Rechnung ") + number
           + QStringLiteral(" wurde nicht erstellt; die Leistungen des Falls werden neu geladen.");
}

// The invoice's copies, which a remake keeps: held in temporary tables of the connection while
// the archive is written anew, then stored again under the invoice's number.
const char *const kCopyTables[] = {"r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk"};

// The columns of the invoice row a remake keeps and compares.
QStringList invoiceRowColumns()
{
    return {QStringLiteral("vergart"), QStringLiteral("kopie")};
}

QString keptTable(const char *table)
{
    return QStringLiteral("temp.kept_") + QLatin1String(table);
}

bool keepCopies(PSQLiteDatabase *db, const QString &number, QString *detail)
{
    for (const char *table : kCopyTables) {
        db->exec(QStringLiteral("DROP TABLE IF EXISTS ") + keptTable(table) + QLatin1Char(';'));
        if (db->lastError().isEmpty())
            db->exec(QStringLiteral("CREATE TEMP TABLE kept_") + QLatin1String(table) + QStringLiteral(" AS SELECT * FROM ")
                         + QLatin1String(table) + QStringLiteral(" WHERE r_nr = ?;"),
                     {number});
        if (!db->lastError().isEmpty()) {
            *detail = db->lastError();
            return false;
        }
    }
    return true;
}

// Replaces the copies the writer made from the master data by the kept ones; the patient copy
// speaks the language the invoice was written in now.
bool restoreCopies(PSQLiteDatabase *db, const QString &number, const QString &language, QString *detail)
{
    for (const char *table : kCopyTables) {
        // An invoice of an older version without a copy gets the one the writer made now.
        db->exec(QStringLiteral("SELECT COUNT(*) FROM ") + keptTable(table) + QLatin1Char(';'));
        const bool kept = db->lastError().isEmpty() && db->rows().value(0).value(0).toInt() > 0;
        // A therapist delegated on the services since gets his copy as the writer made it now,
        // after the kept ones (the biller's copy stays the first).
        const bool therapists = qstrcmp(table, "r_therapeuten_1_vesk") == 0;
        if (kept && therapists) {
            db->exec(QStringLiteral("DROP TABLE IF EXISTS temp.added_delegated;"));
            if (db->lastError().isEmpty())
                db->exec(QStringLiteral("CREATE TEMP TABLE added_delegated AS SELECT * FROM r_therapeuten_1_vesk "
                                        "WHERE r_nr = ? AND tel2P = ? AND nr NOT IN (SELECT nr FROM ")
                             + keptTable(table) + QStringLiteral(");"),
                         {number, Platform::delegatedTherapistRole()});
        }
        if (kept && db->lastError().isEmpty())
            db->exec(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE r_nr = ?;"), {number});
        if (kept && db->lastError().isEmpty())
            db->exec(QStringLiteral("INSERT INTO ") + QLatin1String(table) + QStringLiteral(" SELECT * FROM ")
                     + keptTable(table) + QLatin1Char(';'));
        if (kept && therapists && db->lastError().isEmpty())
            db->exec(QStringLiteral("INSERT INTO r_therapeuten_1_vesk SELECT * FROM temp.added_delegated;"));
        if (kept && therapists && db->lastError().isEmpty())
            db->exec(QStringLiteral("DROP TABLE temp.added_delegated;"));
        if (db->lastError().isEmpty())
            db->exec(QStringLiteral("DROP TABLE ") + keptTable(table) + QLatin1Char(';'));
        if (!db->lastError().isEmpty()) {
            *detail = db->lastError();
            return false;
        }
    }
    if (!language.trimmed().isEmpty()) {
        db->exec(QStringLiteral("UPDATE r_patienten_1_vesk SET sprache = ? WHERE r_nr = ?;"),
                 {InvoiceArchive::languageText(language), number});
        if (!db->lastError().isEmpty()) {
            *detail = db->lastError();
            return false;
        }
    }
    return true;
}

// The columns in which a kept copy differs from the master record now (trimmed values).
QStringList differingColumns(PSQLiteDatabase *db, const QString &copyTable, const QString &copyWhere,
                             const QVariantList &copyParams, const QString &masterTable,
                             const QString &masterWhere, const QVariantList &masterParams,
                             const QStringList &skipped)
{
    const QStringList columns = tableColumnList(masterTable).split(QLatin1Char(','));
    db->exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + copyTable
                 + QStringLiteral(" WHERE ") + copyWhere + QLatin1Char(';'),
             copyParams);
    const QList<QStringList> copy = db->rows();
    db->exec(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + masterTable
                 + QStringLiteral(" WHERE ") + masterWhere + QLatin1Char(';'),
             masterParams);
    const QList<QStringList> master = db->rows();
    QStringList differing;
    if (copy.isEmpty() || master.isEmpty())
        return differing;
    for (int i = 0; i < columns.size(); ++i) {
        if (skipped.contains(columns.at(i)))
            continue;
        if (copy.first().value(i).trimmed() != master.first().value(i).trimmed())
            differing << invoiceCopyColumnLabel(columns.at(i));
    }
    return differing;
}

// What the kept copies of invoice number hold otherwise than the master data now.
QStringList keptDifferences(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                            const QString &caseNr)
{
    QStringList texts;
    const QStringList patient = differingColumns(
        db, QStringLiteral("r_patienten_1_vesk"), QStringLiteral("r_nr = ?"), {number},
        QStringLiteral("patienten_1_vesk"), QStringLiteral("nr = ? AND f_nr = ?"), {patientNr, caseNr},
        {QStringLiteral("nr"), QStringLiteral("f_nr"), QStringLiteral("sprache")});
    if (!patient.isEmpty())
        texts << QStringLiteral("Patient: ") + patient.join(QStringLiteral(", "));
    db->exec(QStringLiteral("SELECT nr,ean,tel2P FROM r_therapeuten_1_vesk WHERE r_nr = ?;"), {number});
    for (const QStringList &t : db->rows()) {
        db->exec(QStringLiteral("SELECT ean FROM therapeuten_1_vesk WHERE nr = ?;"), {t.value(0)});
        const QList<QStringList> now = db->rows();
        if (!now.isEmpty() && now.first().value(0).trimmed() != t.value(1).trimmed())
            texts << QStringLiteral("Therapeut Nr ") + t.value(0).trimmed() + QStringLiteral(" (")
                         + t.value(2).trimmed() + QStringLiteral("): EAN");
    }
    db->exec(QStringLiteral("SELECT nr,ean FROM r_zahler_1_vesk WHERE r_nr = ?;"), {number});
    for (const QStringList &z : db->rows()) {
        db->exec(QStringLiteral("SELECT ean FROM zahler_2_vesk WHERE nr = ?;"), {z.value(0)});
        const QList<QStringList> now = db->rows();
        if (!now.isEmpty() && now.first().value(0).trimmed() != z.value(1).trimmed())
            texts << QStringLiteral("Versicherer Nr ") + z.value(0).trimmed() + QStringLiteral(": EAN");
    }
    return texts;
}

// The therapists' keys of the record from the invoice's copies of them, by the role each copy
// row names (tel2P); a role the archive holds no row for is the biller's. An invoice of an older
// version without a biller row keeps the keys of the master data.
void therapistKeysFromCopies(PSQLiteDatabase *db, const QString &number, QMap<QString, QString> *d)
{
    const QString table = QStringLiteral("r_therapeuten_1_vesk");
    db->exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                 + QStringLiteral(" WHERE r_nr = ?;"),
             {number});
    QMap<QString, QMap<QString, QString>> byRole;
    for (const QStringList &row : db->rows()) {
        QMap<QString, QString> t = columnValueMap(table, row);
        for (auto it = t.begin(); it != t.end(); ++it)
            it.value() = it.value().simplified();
        byRole.insert(t.value(QStringLiteral("tel2P")), t);
    }
    const QString billerRole = QStringLiteral("Rechnungssteller");
    if (!byRole.contains(billerRole))
        return;
    const QMap<QString, QString> biller = byRole.value(billerRole);
    const struct { const char *role, *prefix, *idSuffix; int nameLimit; bool full; } roles[] = {
        {"Rechnungssteller", "arzt", "", 27, true},
        {"Leistungserbringer", "arztLeist", "Leist", 27, true},
        {"RechnungsstellerCopy", "arztCopy", "Copy", 27, true},
        {"LeistungserbringerCopy", "arztLeistCopy", "LeistCopy", 27, true},
        {"Zahlungsempfaenger", "arztEZ", nullptr, 29, false}};
    for (const auto &r : roles) {
        const QMap<QString, QString> t = byRole.value(QLatin1String(r.role), biller);
        const auto v = [&t](const char *column) { return t.value(QLatin1String(column)); };
        const QString prefix = QLatin1String(r.prefix);
        (*d)[prefix + QStringLiteral("Name")] = therapistDisplayName(v("titel"), v("vorname"), v("name"), r.nameLimit);
        for (const char *field : {"Strasse", "Plz", "Ort"})
            (*d)[prefix + QLatin1String(field)] = v(QByteArray(field).toLower().constData());
        if (r.full) {
            for (const char *field : {"Tel", "Fax", "Email"})
                (*d)[prefix + QLatin1String(field)] = v(QByteArray(field).toLower().constData());
        }
        if (r.idSuffix) {
            (*d)[QStringLiteral("ean") + QLatin1String(r.idSuffix)] = v("ean");
            (*d)[QStringLiteral("zsr") + QLatin1String(r.idSuffix)] = v("zsr");
        }
    }
    (*d)[QStringLiteral("arztKanton")] = biller.value(QStringLiteral("kanton"));
    (*d)[QStringLiteral("arztEZPostfach")]
        = byRole.value(QStringLiteral("Zahlungsempfaenger"), biller).value(QStringLiteral("postf"));
}

} // namespace

InvoiceCopies InvoiceCopyStore::read(PSQLiteDatabase &db, const QString &number, QString *error)
{
    const RecordDeletions::Stamp deletions = RecordDeletions::stamp(db);
    const QStringList key{number.trimmed()};
    const QStringList byInvoice{QStringLiteral("r_nr")};
    const auto columns = [](const char *table) { return tableColumnList(QLatin1String(table)).split(QLatin1Char(',')); };
    InvoiceCopies c;
    c.patient = take(db, QStringLiteral("r_patienten_1_vesk"), byInvoice, key, columns("r_patienten_1_vesk"), deletions, error);
    c.therapists = take(db, QStringLiteral("r_therapeuten_1_vesk"), byInvoice, key, columns("r_therapeuten_1_vesk"),
                        deletions, error);
    c.payer = take(db, QStringLiteral("r_zahler_1_vesk"), byInvoice, key, columns("r_zahler_1_vesk"), deletions, error);
    c.invoice = take(db, QStringLiteral("r_vesk"), {QStringLiteral("nr")}, key, invoiceRowColumns(), deletions, error);
    return c;
}

QString InvoiceCopyStore::changedSince(PSQLiteDatabase &db, const InvoiceCopies &loaded, const QString &number,
                                       bool *ok)
{
    *ok = true;
    const struct { const RecordStamp *stamp; const char *what; } parts[] = {
        {&loaded.patient, "die Patientendaten"}, {&loaded.therapists, "die Therapeutendaten"},
        {&loaded.payer, "die Versichererdaten"}, {&loaded.invoice, "die Vergütungsart oder Kopie"}};
    QStringList changed;
    for (const auto &part : parts) {
        const Change change = changeSince(db, *part.stamp);
        if (!change.ok) {
            *ok = false;
            return change.error;
        }
        if (!change.unchanged()) {
            QStringList columns;
            for (const QString &column : change.columns)
                columns << invoiceCopyColumnLabel(column);
            changed << QLatin1String(part.what)
                           + (columns.isEmpty() ? QString() : QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
        }
    }
    if (changed.isEmpty())
        return QString();
    return QStringLiteral("In der Rechnung ") + number + QStringLiteral(" wurden inzwischen ")
           + changed.join(QStringLiteral(", ")) + QStringLiteral(" korrigiert; sie wurde nicht neu erstellt. "
                                                               "Die Leistungen des Falls werden neu geladen.");
}

// The document of a remake is drawn from the invoice's kept copies, every key they decide: the
// address blocks, the case's keys (caseRecordKeys, the one function a new invoice takes them
// from the case with), the therapists' and the payer's. The insurance data printed are the
// dialog's, which the run presets from the same copy (CaseInsurance::readCopy). A value set in
// the case or the master data after the invoice never reaches its remake.
void drawRemakeFromCopies(const InvoiceMakeRequest &req, InvoiceWriteRequest *write)
{
    PSQLiteDatabase *db = req.db;
    if (!db)
        return;
    if (!req.addressee1.isEmpty()) {
        const InvoiceAddressSource a = InvoiceAddressSource::readArchived(db, req.number, req.postBoxOn);
        write->addresseeLines1 = a.addressLines(req.addressee1);
        write->addresseeLines2 = a.addressLines(req.addressee2);
        write->payerLines = a.payerLines(req.payer);
    }
    // The terms the invoice was made with (its period, remark, default diagnosis and bank), read
    // from its options before the remake stores the dialog's: the document prints them again and
    // the archive keeps them.
    write->storedOptions = InvoiceArchive::storedOptions(db, req.number);
    const Platform::InvoiceTerms terms = Platform::invoiceTerms(
        *write->storedOptions, todaysInvoiceTerms(req.settings.bankLine1, req.settings.bankLine2,
                                                  req.settings.bankLine3, req.settings.accountNumber,
                                                  req.settings.customerIdentification));
    // The slip pays to the participant of the invoice's own coding line, as its bank lines say.
    const QString esr = db->firstRow(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = ?;"), {req.number}).value(0);
    const int plus = esr.indexOf(QLatin1Char('+'));
    if (terms.bankArchived && plus >= 0)
        write->storedParticipant = Esr::participantDigits(esr.mid(plus + 1).section(QLatin1Char('>'), 0, 0));
    QMap<QString, QString> &d = write->invoiceData;
    const QMap<QString, QString> copy = caseCopyRow(db, req.number);
    if (!copy.isEmpty()) {
        const QMap<QString, QString> keys = caseRecordKeys(copy, false, &terms);
        for (auto it = keys.begin(); it != keys.end(); ++it)
            d[it.key()] = it.value();
        // The invoice keeps the law it was made under, whatever the case's law is now.
        write->lawCode = copy.value(QStringLiteral("zahl_gesetz")).trimmed().toInt();
    }
    therapistKeysFromCopies(db, req.number, &d);
    db->exec(QStringLiteral("SELECT nr,ean FROM r_zahler_1_vesk WHERE r_nr = ?;"), {req.number});
    if (!db->rows().isEmpty()) {
        d[QStringLiteral("zahlNr")] = db->rows().first().value(0).simplified();
        d[QStringLiteral("zEan")] = db->rows().first().value(1).simplified();
    }
}

QStringList storedInvoiceRows(PSQLiteDatabase &db, const QString &number)
{
    const QString table = QStringLiteral("r_rechpos_1_vesk");
    db.exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                + QStringLiteral(" WHERE r_nr = ?;"),
            {number});
    QStringList rows;
    for (const QStringList &r : db.rows())
        rows.append(r.join(QChar(0x1f)));
    rows.sort();
    return rows;
}

InvoiceMakeResult makeInvoice(const InvoiceMakeRequest &req)
{
    InvoiceMakeResult result;
    const QString failed = QStringLiteral("Die Rechnung ") + req.number
                           + QStringLiteral(" konnte nicht erstellt werden. Die Datenbank und die "
                                            "Leistungen bleiben, wie sie vorher waren.");
    PSQLiteDatabase *db = req.db;
    if (!db || !db->isOpen() || req.number.isEmpty()) {
        result.error = failed;
        return result;
    }
    // Whose invoice this is depends on the roles this workstation read at its start.
    const QString rolesUnknown = WorkstationRoles::unreadRefusal();
    if (!rolesUnknown.isEmpty()) {
        result.error = rolesUnknown;
        return result;
    }
    QList<QStringList> billed;
    for (const QStringList &row : req.gridRows)
        (isBilledRow(row) ? billed : result.remainingRows).append(row);
    // An invoice without a billed service would bill nothing and use up its number.
    if (billed.isEmpty() || req.write.positions.isEmpty()) {
        result.remainingRows.clear();
        result.error
            = QStringLiteral("Die Rechnung ") + req.number
              + QStringLiteral(" wurde nicht erstellt: Es ist keine Leistung mit Datum und "
                               "Betrag zum Verrechnen ausgewählt. Die Datenbank und die "
                               "Leistungen bleiben, wie sie vorher waren.");
        return result;
    }

    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = failed;
        result.detail = db->lastError();
        return result;
    }
    QString detail;
    std::optional<QString> invoiceLaw; // in change mode: the law the invoice was made under
    InvoiceWriteRequest write = req.write;
    write.database = db;
    write.noStore = write.preview = write.reminder = false;
    const auto stop = [&](const QString &why) {
        result.error = failed;
        result.detail = why;
        result.remainingRows.clear();
        return result; // the guard rolls back
    };
    // The case is no longer as the window read it: nothing is made, the window reloads it.
    const auto refuse = [&](const QString &message) {
        stop(QString());
        result.error = message;
        result.changedElsewhere = true;
        return result;
    };
    if (!req.changeMode && req.loadedRows) {
        // The grid replaces the case's open rows: only while they are still the ones it read.
        const QStringList stored = storedCaseRows(*db, req.patientNr, req.caseNr);
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (stored != *req.loadedRows)
            return refuse(changedElsewhereMessage(*req.loadedRows, stored, req.number));
    }
    {
        // Whatever made the request: the billed rows keep every group of rows that bill together
        // whole, among the grid's rows and the rows taken off (a supplement with the main services
        // of its day, a laboratory surcharge with its analyses). The windows ask first and name
        // the rows; this is the last word, so that no path bills a supplement without its mains
        // or leaves a main open without its share.
        const CaseHeader header = readCaseHeader(*db, req.patientNr, req.caseNr);
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        QList<QStringList> all;
        QList<int> chosen;
        const auto holds = [](const QStringList &row) {
            return !row.value(ServiceColumn::Number).trimmed().isEmpty()
                   || !row.value(ServiceColumn::Text).trimmed().isEmpty()
                   || !row.value(ServiceColumn::Total).trimmed().isEmpty();
        };
        // The invoice's rows, those taken off among them, for the take-off named as such: the
        // rows taken off are those that cannot go alone.
        QList<QStringList> onInvoice;
        QList<int> off;
        for (const QStringList &row : req.gridRows) {
            if (!holds(row))
                continue;
            if (isBilledRow(row)) {
                chosen << all.size();
                onInvoice << row;
            }
            all << row;
        }
        for (const QStringList &row : req.takenOffRows) {
            if (!holds(row))
                continue;
            all << row;
            off << onInvoice.size();
            onInvoice << row;
        }
        QString split;
        if (!off.isEmpty())
            split = ServiceGroups::selectionRefusal(onInvoice, off, header.law, ServiceGroups::Selection::TakeOff);
        if (split.isEmpty())
            split = ServiceGroups::selectionRefusal(all, chosen, header.law, ServiceGroups::Selection::Invoice);
        if (split.isEmpty() && req.changeMode) {
            // The invoice made anew bills its days with the case's open services of the same days
            // (and those on its other invoices): a row moved, typed or pasted onto a day whose
            // other services are open would bill without its share of the day's supplement.
            QString error;
            const QList<QStringList> beside = ServiceGroups::rowsBesideInvoice(*db, req.patientNr, req.caseNr,
                                                                               req.number, req.takenOffRows, &error);
            if (!error.isEmpty())
                return stop(error);
            split = ServiceGroups::runCheck(billed, beside, header.law, labSupplementOn,
                                            ServiceGroups::closedReasonsOf(*db))
                        .text;
        }
        if (!split.isEmpty()) {
            stop(QString());
            result.error = split;
            return result;
        }
    }
    if (req.changeMode) {
        // The invoice under change must still be stored and open for change: one undone since has
        // given its services back, and making it again would bill them twice.
        db->exec(QStringLiteral("SELECT nr FROM r_vesk WHERE nr = ?;"), {req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (db->rows().isEmpty())
            return refuse(
                QStringLiteral("Die Rechnung ") + req.number
                + QStringLiteral(" ist nicht mehr gespeichert (sie wurde inzwischen "
                                 "rückgängig gemacht oder gelöscht) und wurde nicht neu "
                                 "erstellt. Die Leistungen des Falls werden neu geladen."));
        // Paid, reminded or cancelled since the change began: making it anew would drop its
        // payment, its reminder level or its cancellation with the old invoice row. Sent (or
        // handed to the client without a report): the insurer has it as it was.
        const InvoiceClosure closure = invoiceClosure(*db, req.number);
        if (!closure.stateRead)
            return stop(db->lastError());
        if (!closure.reason.isEmpty())
            return refuse(QStringLiteral("Die Rechnung Nr ") + req.number + QStringLiteral(" ist ")
                          + closure.reason
                          + QStringLiteral(" und wurde nicht neu erstellt. Die Leistungen des "
                                           "Falls werden neu geladen."));
        const QString sent = closure.sendingRefusal(req.number.trimmed().toLongLong(), QStringLiteral("neu erstellt"));
        if (!closure.sending.read)
            return stop(sent);
        if (!sent.isEmpty())
            return refuse(sent + QStringLiteral(" Die Leistungen des Falls werden neu geladen."));
        if (req.loadedInvoiceRows) {
            const QStringList stored = storedInvoiceRows(*db, req.number);
            if (!db->lastError().isEmpty())
                return stop(db->lastError());
            if (stored != *req.loadedInvoiceRows)
                return refuse(
                    QStringLiteral("Die Rechnung ") + req.number
                    + QStringLiteral(" wurde inzwischen an anderer Stelle geändert (z.B. in "
                                     "einem anderen Fenster neu erstellt) und wurde nicht neu "
                                     "erstellt. Die Leistungen des Falls werden neu geladen."));
        }
        // The invoice's copies (patient, therapists, payer, its Tiers mode) as the window read them
        // for the dialog: corrected meanwhile, the remake would drop the correction.
        if (req.loadedCopies) {
            bool read = false;
            const QString corrected = InvoiceCopyStore::changedSince(*db, *req.loadedCopies, req.number, &read);
            if (!read)
                return stop(corrected);
            if (!corrected.isEmpty())
                return refuse(corrected);
        }
        // The invoice keeps its own law: the case's law may have changed since it was made.
        db->exec(QStringLiteral("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = ?;"),
                 {req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        if (!db->rows().isEmpty())
            invoiceLaw = db->rows().first().value(0).trimmed();
        drawRemakeFromCopies(req, &write);
        if (!keepCopies(db, req.number, &detail) || !removeInvoiceArchive(db, req.number, ArchiveRemoval::Remake, &detail))
            return stop(detail);
    }
    if (!InvoiceOptionStore::storeForInvoice(db, req.number, req.patientNr, req.caseNr,
                                             req.optionText, &detail))
        return stop(detail);

    if (invoiceLaw) {
        write.lawCode = invoiceLaw->toInt();
        write.invoiceData[QStringLiteral("patGesetzTyp")] = lawNameFromCode(*invoiceLaw);
    }
    InvoiceWriteResult written = writeInvoiceDocuments(write, req.settings);
    if (!written.ok) {
        result.remainingRows.clear();
        result.error = written.error.isEmpty() ? failed : written.error;
        result.detail = written.detail;
        return result;
    }
    if (req.changeMode) {
        // The writer copied the master data as they are now: the invoice keeps its own copies.
        if (!restoreCopies(db, req.number, write.language, &detail))
            return stop(detail);
        result.keptDifferences = keptDifferences(db, req.number, req.patientNr, req.caseNr);
    }
    result.documents = written.documents;

    // Every billed row is on the invoice and its total, so every one is archived (the undo
    // brings back what the archive holds), a row without text too.
    const int archiveKey = highestKey(db, QStringLiteral("r_rechpos_1_vesk"), req.patientNr, req.caseNr) + 1;
    if (!insertCasePositions(*db, QStringLiteral("r_rechpos_1_vesk"), req.patientNr, req.caseNr,
                             billed, req.dayClinic, archiveKey, &detail, true))
        return stop(detail);

    if (req.changeMode) {
        db->exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? AND r_nr = ?;"),
                 {req.patientNr, req.caseNr, req.number});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        const qint64 nextKey = ServiceKeys::next(*db, req.patientNr, req.caseNr);
        if (nextKey < 0)
            return stop(db->lastError());
        const int openKey = int(nextKey);
        if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr,
                                 result.remainingRows, req.dayClinic, openKey, &detail))
            return stop(detail);
        // What was taken off the invoice is billed no more but is still a service the practice
        // gave: it is open again, a row without text too (it was on the invoice).
        // The case's law changed since the invoice was made: its TARMED rows come back without
        // their totals, priced under the case's law at their date as every open row is
        // (billedRows), never billed at the old law's tax-point value.
        const QStringList caseLaw = db->firstRow(
            QStringLiteral("SELECT zahl_gesetz FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
            {req.patientNr, req.caseNr});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        const bool lawChanged = invoiceLaw && !caseLaw.isEmpty() && lawOfCode(*invoiceLaw) != lawOfCode(caseLaw.value(0));
        QList<QStringList> takenOff;
        for (QStringList row : req.takenOffRows) {
            row[ServiceColumn::Invoice].clear();
            if (lawChanged && row.value(ServiceColumn::List).trimmed() == QLatin1String("TarM"))
                row[ServiceColumn::Total].clear();
            takenOff.append(row);
        }
        if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr, req.caseNr,
                                 takenOff, req.dayClinic, openKey + result.remainingRows.size(),
                                 &detail, true))
            return stop(detail);
        // A row taken off joins the open services of its day: the day is priced with it (its
        // supplements, the laboratory surcharge of its analyses).
        detail = priceStoredDays(*db, req.patientNr, req.caseNr, takenOff);
        if (!detail.isEmpty())
            return stop(detail);
    } else {
        // The days the billed rows leave (a part of a day billed) are priced with the rows left
        // open: their supplements and laboratory surcharges as the day's pricing gives them.
        const CaseHeader header = readCaseHeader(*db, req.patientNr, req.caseNr);
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        priceDays(result.remainingRows, billed,
                  {caseLanguageLetter(header.language), header.law, reductionFactorSwitch});
        db->exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
                 {req.patientNr, req.caseNr});
        if (!db->lastError().isEmpty())
            return stop(db->lastError());
        // The rows left open keep the keys the window holds for them: a later change it makes
        // by key (a group change, a delegated therapist) must reach the same row. A row without
        // a key of its own (typed, not stored yet, or a key twice) gets one above all of them.
        qint64 fresh = 0;
        for (const QStringList &row : req.gridRows)
            fresh = qMax(fresh, row.value(ServiceColumn::RunningNr).trimmed().toLongLong());
        QList<qint64> given;
        for (const QStringList &row : qAsConst(result.remainingRows)) {
            qint64 key = row.value(ServiceColumn::RunningNr).trimmed().toLongLong();
            if (key <= 0 || given.contains(key))
                key = ++fresh;
            given.append(key);
            if (!insertCasePositions(*db, QStringLiteral("rechpos_1_vesk"), req.patientNr,
                                     req.caseNr, {row}, req.dayClinic, int(key), &detail))
                return stop(detail);
        }
    }
    result.storedRows = storedCaseRows(*db, req.patientNr, req.caseNr);
    if (!db->lastError().isEmpty())
        return stop(db->lastError());
    if (req.alsoWrite) {
        const QString refusal = req.alsoWrite(*db);
        if (!refusal.isEmpty()) {
            stop(db->lastError());
            result.error = refusal;
            return result;
        }
    }
    if (!transaction.commit())
        return stop(db->lastError());
    result.ok = true;
    return result;
}

QString invoiceCopyColumnLabel(const QString &column)
{
    static const QMap<QString, QString> plain = {
        {QStringLiteral("r_nr"), QStringLiteral("Rechnungsnummer")},
        {QStringLiteral("nr"), QStringLiteral("Nummer")},
        {QStringLiteral("f_nr"), QStringLiteral("Fall-Nr")},
        {QStringLiteral("id"), QStringLiteral("ID")},
        {QStringLiteral("anrede"), QStringLiteral("Anrede")},
        {QStringLiteral("titel"), QStringLiteral("Titel")},
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("gname"), QStringLiteral("Geburtsname")},
        {QStringLiteral("vorname"), QStringLiteral("Vorname")},
        {QStringLiteral("vorname2"), QStringLiteral("Zweiter Vorname")},
        {QStringLiteral("vorname3"), QStringLiteral("Dritter Vorname")},
        {QStringLiteral("geschlecht"), QStringLiteral("Geschlecht")},
        {QStringLiteral("geb"), QStringLiteral("Geburtsdatum")},
        {QStringLiteral("zivil"), QStringLiteral("Zivilstand")},
        {QStringLiteral("konfess"), QStringLiteral("Konfession")},
        {QStringLiteral("sprache"), QStringLiteral("Sprache")},
        {QStringLiteral("beruf"), QStringLiteral("Beruf")},
        {QStringLiteral("b_ort"), QStringLiteral("Bürgerort")},
        {QStringLiteral("staat"), QStringLiteral("Staat")},
        {QStringLiteral("adr_zus"), QStringLiteral("Adresszusatz")},
        {QStringLiteral("region"), QStringLiteral("Region")},
        {QStringLiteral("natel"), QStringLiteral("Natel")},
        {QStringLiteral("eintritt"), QStringLiteral("Eintrittsdatum")},
        {QStringLiteral("eintrittT"), QStringLiteral("Eintrittszeit")},
        {QStringLiteral("austritt"), QStringLiteral("Austrittsdatum")},
        {QStringLiteral("austrittT"), QStringLiteral("Austrittszeit")},
        {QStringLiteral("diag_katalog"), QStringLiteral("Diagnosekatalog")},
        {QStringLiteral("diag_code"), QStringLiteral("Diagnosecode")},
        {QStringLiteral("diag_text"), QStringLiteral("Diagnosetext")},
        {QStringLiteral("therapeut"), QStringLiteral("Therapeut")},
        {QStringLiteral("erb_spital"), QStringLiteral("Erbringungsort")},
        {QStringLiteral("gesetz_kanton"), QStringLiteral("Kanton der Behandlung")},
        {QStringLiteral("gesetz_grund"), QStringLiteral("Behandlungsgrund")},
        {QStringLiteral("gesetz_typ"), QStringLiteral("TG/TP")},
        {QStringLiteral("gesetz_nr"), QStringLiteral("Versicherten-Nr")},
        {QStringLiteral("gesetz_fallnr"), QStringLiteral("Unfall-/Fall-Nr")},
        {QStringLiteral("gesetz_datum"), QStringLiteral("Unfall-/Ereignisdatum")},
        {QStringLiteral("gesetz_vertrag"), QStringLiteral("Vertrags-Nr")},
        {QStringLiteral("gesetz_ahv"), QStringLiteral("AHV-Nr")},
        {QStringLiteral("gesetz_ivg"), QStringLiteral("IV-Verfügungs-Nr")},
        {QStringLiteral("gesetz_id"), QStringLiteral("NIF-/ID-Nr")},
        {QStringLiteral("zahl_ean"), QStringLiteral("EAN des Versicherers")},
        {QStringLiteral("zahl_gesetz"), QStringLiteral("Gesetz")},
        {QStringLiteral("zahl_nr"), QStringLiteral("Versicherer-Nr")},
        {QStringLiteral("zahl_bemerk"), QStringLiteral("Bemerkung zum Versicherer")},
        {QStringLiteral("gesetz"), QStringLiteral("Gesetz")},
        {QStringLiteral("bemerk"), QStringLiteral("Bemerkung")},
        {QStringLiteral("mwst_nr"), QStringLiteral("MWST-Nr")},
        {QStringLiteral("spez"), QStringLiteral("Spezialität")},
        {QStringLiteral("strassePrivat"), QStringLiteral("Strasse privat")},
        {QStringLiteral("plzPrivat"), QStringLiteral("PLZ privat")},
        {QStringLiteral("ortPrivat"), QStringLiteral("Ort privat")},
        {QStringLiteral("telP"), QStringLiteral("Telefon privat")},
        // The archived therapist keeps the role in this column.
        {QStringLiteral("tel2P"), QStringLiteral("Rolle")},
        {QStringLiteral("faxP"), QStringLiteral("Fax privat")},
        {QStringLiteral("emailP"), QStringLiteral("E-Mail privat")},
        {QStringLiteral("telG"), QStringLiteral("Telefon Geschäft")},
        {QStringLiteral("faxG"), QStringLiteral("Fax Geschäft")},
        {QStringLiteral("vergart"), QStringLiteral("Vergütungsart")},
        {QStringLiteral("kopie"), QStringLiteral("Kopie")},
    };
    // The fields of an address block, after the prefix of whose block it is.
    static const QMap<QString, QString> fields = {
        {QStringLiteral("ean"), QStringLiteral("EAN")},
        {QStringLiteral("zsr"), QStringLiteral("ZSR-Nr")},
        {QStringLiteral("nr"), QStringLiteral("Nr")},
        {QStringLiteral("id"), QStringLiteral("ID")},
        {QStringLiteral("personJN"), QStringLiteral("Person")},
        {QStringLiteral("bez"), QStringLiteral("Bezeichnung")},
        {QStringLiteral("abt"), QStringLiteral("Abteilung")},
        {QStringLiteral("div"), QStringLiteral("Zusatz")},
        {QStringLiteral("sach"), QStringLiteral("Sachbearbeiter")},
        {QStringLiteral("anrede"), QStringLiteral("Anrede")},
        {QStringLiteral("titel"), QStringLiteral("Titel")},
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("vorname"), QStringLiteral("Vorname")},
        {QStringLiteral("postf"), QStringLiteral("Postfach")},
        {QStringLiteral("strasse"), QStringLiteral("Strasse")},
        {QStringLiteral("plz"), QStringLiteral("PLZ")},
        {QStringLiteral("ort"), QStringLiteral("Ort")},
        {QStringLiteral("land"), QStringLiteral("Land")},
        {QStringLiteral("kanton"), QStringLiteral("Kanton")},
        {QStringLiteral("tel"), QStringLiteral("Telefon")},
        {QStringLiteral("tel2"), QStringLiteral("Telefon 2")},
        {QStringLiteral("tel3"), QStringLiteral("Telefon 3")},
        {QStringLiteral("fax"), QStringLiteral("Fax")},
        {QStringLiteral("fax2"), QStringLiteral("Fax 2")},
        {QStringLiteral("email"), QStringLiteral("E-Mail")},
        {QStringLiteral("verw"), QStringLiteral("Verwandtschaft")},
        {QStringLiteral("adress"), QStringLiteral("Adresse")},
    };
    static const struct { const char *prefix, *block; } blocks[] = {
        {"arb_", "Arbeitgeber"}, {"gar_", "Garant"}, {"aufg_", "Auftraggeber"}, {"erb_", "Erbringer"},
        {"zahl_firma_", "Versicherer"}, {"zahl_", "Versicherer"}, {"firma_", "Firma"},
        {"a1_", "Angehörige 1"}, {"a2_", "Angehörige 2"}, {"a3_", "Angehörige 3"}};
    if (plain.contains(column))
        return plain.value(column);
    for (const auto &b : blocks) {
        const QLatin1String prefix(b.prefix);
        if (column.startsWith(prefix) && fields.contains(column.mid(prefix.size())))
            return QLatin1String(b.block) + QLatin1Char(' ') + fields.value(column.mid(prefix.size()));
    }
    return fields.value(column, column);
}

QStringList InvoiceCopyStore::namedColumns()
{
    QStringList columns;
    for (const char *table : kCopyTables)
        columns += tableColumnList(QLatin1String(table)).split(QLatin1Char(','));
    columns += invoiceRowColumns();
    columns.removeDuplicates();
    return columns;
}
