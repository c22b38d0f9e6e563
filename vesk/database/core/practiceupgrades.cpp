// Start-up upgrades of the practice database: missing invoice tables, conversion of older files,
// the MediData partners and the patient form files.
#include "practiceupgrades.h"

#include "messagesink.h"
#include "payeridentity.h"
#include "payernumbers.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicekeys.h"
#include "servicedeletions.h"
#include "sqltransaction.h"
#include "upgradefeedback.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

// Versions stored by the program since the current table layout; older files are converted.
const qlonglong kConvertedVersion = 105945;

bool ok(const PSQLiteDatabase &db)
{
    return db.lastError().isEmpty();
}

qlonglong stampNumber(const QString &text)
{
    return text.trimmed().toLongLong();
}

// The Metatarif positions moved from metatarife_1_vesk to metatarife_2_vesk, which has the
// column bezif; the rows are copied once.
bool convertMetatarifPositions(PSQLiteDatabase &db)
{
    db.exec(QStringLiteral("SELECT bezif FROM metatarife_2_vesk;"));
    if (ok(db))
        return true;
    if (db.tableExists(QStringLiteral("metatarife_2_vesk"))) {
        // A table of that name without bezif is no layout of ours; leave it for a person to
        // look at rather than guess which rows are the valid ones.
        qDebug() << "metatarife_2_vesk ohne Spalte bezif: keine Umwandlung";
        return false;
    }
    SqlTransaction transaction(&db);
    if (!transaction.isActive())
        return false;
    db.exec(createTableSql(QStringLiteral("metatarife_2_vesk")));
    if (!ok(db))
        return false;
    if (db.tableExists(QStringLiteral("metatarife_1_vesk"))) {
        const QString columns = tableColumnList(QStringLiteral("metatarife_1_vesk"));
        db.exec(QLatin1String("INSERT INTO metatarife_2_vesk (") + columns
                + QLatin1String(") SELECT ") + columns + QLatin1String(" FROM metatarife_1_vesk;"));
        if (!ok(db))
            return false;
    }
    return transaction.commit();
}

bool recordConversion(PSQLiteDatabase &db)
{
    SqlTransaction transaction(&db);
    if (!transaction.isActive())
        return false;
    if (!db.tableExists(QStringLiteral("KONVERT_DB_VESK"))) {
        db.exec(QStringLiteral("CREATE TABLE KONVERT_DB_VESK ( version CHAR(20), datum DATE );"));
        if (!ok(db))
            return false;
    }
    db.exec(QStringLiteral("INSERT INTO KONVERT_DB_VESK (version, datum) VALUES (?, ?);"),
            {programVersionNumber(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))});
    return ok(db) && transaction.commit();
}

// A file without any table is no practice database to upgrade: an empty file left by a crash or
// a failed copy would otherwise become a partial database recorded as converted.
// A practice database: an empty file, one of other tables or a partial one is never upgraded
// in place (the upgrades would make it look like one).
bool holdsTables(PSQLiteDatabase &db)
{
    for (const QString &table : practiceCoreTables())
        if (!db.tableExists(table))
            return false;
    return true;
}

bool alreadyConverted(PSQLiteDatabase &db)
{
    db.exec(QStringLiteral("SELECT version FROM KONVERT_DB_VESK;"));
    if (!ok(db))
        return false;
    for (const QStringList &row : db.rows()) {
        if (!row.isEmpty() && stampNumber(row.first()) > kConvertedVersion)
            return true;
    }
    return false;
}

// Older versions gave a case's open rows keys that another of its rows held already (a partial
// invoice renumbered the rest, an undo brought back the archive's keys): such rows get keys of
// their own, in the transaction that makes the unique index, so the index never fails on them
// and no row is lost.
bool makeServiceKeysUnique(PSQLiteDatabase &db)
{
    if (!db.tableExists(QStringLiteral("rechpos_1_vesk")))
        return true;
    const QStringList present = db.firstRow(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?;"),
        {ServiceKeys::indexName()});
    if (!ok(db))
        return false;
    if (!present.isEmpty())
        return true;
    SqlTransaction transaction(&db);
    if (!transaction.isActive())
        return false;
    int mended = 0;
    if (!ServiceKeys::mend(db, &mended))
        return false;
    for (const QString &sql : createIndexSqls(QStringLiteral("rechpos_1_vesk"))) {
        db.exec(sql);
        if (!ok(db))
            return false;
    }
    if (mended > 0)
        qDebug() << "Leistungen mit doppeltem Schlüssel neu nummeriert:" << mended;
    return transaction.commit();
}


void clearPatientFormFilters()
{
    QDirIterator it(programFolder() + QLatin1String("config_1"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (!name.contains(QLatin1String("patienten")) || !name.endsWith(QLatin1String(".ini")))
            continue;
        PIniFile ini(path);
        if (!ini.isLoaded())
            continue;
        ini.setGroup(QStringLiteral("button_sql_1"));
        // A line break never stands in a value, so it tells a missing key from an empty one;
        // files already cleared are not rewritten.
        if (ini.readEntry(QStringLiteral("table_where"), QStringLiteral("\n")).isEmpty())
            continue;
        ini.writeEntry(QStringLiteral("table_where"), QString());
        if (!ini.save())
            qDebug() << "Formulardatei nicht gespeichert:" << path;
    }
}

// A partner of the practice (typ "2", or "MDP" of the older list) as stored.
struct StoredPartner
{
    QString nr;
    QStringList values; // in the columns of the partner list
    Platform::PayerIdentity::Holder holder;
    bool matched = false;
};

// Who a partner of the list or of the practice is, for the payer rule: every column of the list
// but the number and what the take-over itself writes (the validity and the note of a partner
// that left the list).
Platform::PayerIdentity::Holder partnerHolder(const QStringList &names, const QStringList &row,
                                              const QString &number)
{
    QStringList columns, values;
    for (int c = 0; c < names.size(); ++c) {
        const QString &name = names.at(c);
        if (name == QLatin1String("nr") || name == QLatin1String("valid_from")
            || name == QLatin1String("valid_to") || name == QLatin1String("bemerk"))
            continue;
        columns << name;
        values << row.value(c);
    }
    Platform::PayerIdentity::Holder holder = Platform::PayerIdentity::holderOf(columns, values);
    holder.number = number;
    return holder;
}

// Takes the partners of the list (rows in the columns names) into zahler_2_vesk: a partner
// keeps the number it has in the practice, found by its EAN (and, where the list holds that EAN
// more than once, by its law and then its name, whatever the order of the list); a partner new
// to the practice gets a number never given before. A partner that left the list stays, marked
// as ended today, while a case still points at it; otherwise it is removed. Runs inside the
// caller's transaction.
bool mergePartners(PSQLiteDatabase &db, const QStringList &names, const QList<QStringList> &rows,
                   QString *failure, QStringList *ownAlready)
{
    auto fail = [&db, failure]() {
        *failure = db.lastError();
        return false;
    };
    const int nrColumn = names.indexOf(QLatin1String("nr"));
    const int eanColumn = names.indexOf(QLatin1String("ean"));
    // The names are the columns of our own layout.
    db.exec(QLatin1String("SELECT ") + names.join(QLatin1Char(','))
            + QLatin1String(" FROM zahler_2_vesk WHERE typ = '2' OR typ = 'MDP' ORDER BY nr;"));
    if (!ok(db))
        return fail();
    QList<StoredPartner> stored;
    for (const QStringList &row : db.rows()) {
        const QString nr = row.value(nrColumn).trimmed();
        stored.append({nr, row, partnerHolder(names, row, nr)});
    }
    // The list's numbers are not ours: a row of the list is decided without one.
    QVector<Platform::PayerIdentity::Holder> given;
    for (const QStringList &row : rows)
        given.append(partnerHolder(names, row, QString()));

    QStringList assignments;
    QStringList marks;
    for (const QString &name : names) {
        marks.append(QStringLiteral("?"));
        if (name != QLatin1String("nr"))
            assignments.append(name + QStringLiteral(" = ?"));
    }
    const QString updateSql = QLatin1String("UPDATE zahler_2_vesk SET ")
                              + assignments.join(QLatin1Char(','))
                              + QLatin1String(" WHERE nr = ?;");
    const QString insertSql = QLatin1String("INSERT INTO zahler_2_vesk (")
                              + names.join(QLatin1Char(',')) + QLatin1String(") VALUES (")
                              + marks.join(QLatin1Char(',')) + QLatin1String(");");
    qulonglong next = PayerNumbers::nextPartnerNumber(db);
    if (next == 0)
        return fail();

    // A partner of the list is a stored one as every payer import decides it (PayerIdentity):
    // by its EAN where both give one, otherwise by all its content. Several partners of one EAN
    // (an insurer's laws and branches) are paired from the closest likeness down
    // (PayerIdentity::likeness: EAN, law and name; then EAN and law), so that two partners of
    // one EAN keep their numbers when the list changes their order. One EAN under another law
    // is another partner (an insurer's accident branch is not its health insurance): paired by
    // the EAN alone, a list that drops the one and adds the other would turn the cases insured
    // with the first into cases of the second. Within
    // a level the pairs that agree in the most other columns (address, branch) go first, so
    // that two branches of one EAN and law renamed in the same list keep their own numbers.
    QVector<int> matchOf(rows.size(), -1);
    for (int level = 2; level >= 1; --level) {
        struct Pair
        {
            int likeness;
            int row;
            int partner;
        };
        QVector<Pair> pairs;
        for (int n = 0; n < rows.size(); ++n) {
            const QString ean = rows.at(n).value(eanColumn).trimmed();
            if (matchOf.at(n) >= 0 || ean.isEmpty())
                continue;
            for (int s = 0; s < stored.size(); ++s) {
                const StoredPartner &partner = stored.at(s);
                if (partner.matched
                    || !Platform::PayerIdentity::sameHolder(partner.holder, given.at(n))
                    || Platform::PayerIdentity::likeness(partner.holder, given.at(n)) < level)
                    continue;
                int likeness = 0;
                for (int c = 0; c < names.size(); ++c) {
                    if (c != nrColumn
                        && partner.values.value(c).trimmed() == rows.at(n).value(c).trimmed())
                        ++likeness;
                }
                pairs.append({likeness, n, s});
            }
        }
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
            return a.likeness > b.likeness;
        });
        for (const Pair &pair : qAsConst(pairs)) {
            if (matchOf.at(pair.row) >= 0 || stored.at(pair.partner).matched)
                continue;
            stored[pair.partner].matched = true;
            matchOf[pair.row] = pair.partner;
        }
    }

    // A partner of the list left unpaired is the stored partner its name and address give (one
    // of the two without an EAN, a field blank on either side agreeing), and keeps that one's
    // number; the rest are new.
    Platform::PayerIdentity unpaired;
    for (const StoredPartner &partner : qAsConst(stored)) {
        if (!partner.matched)
            unpaired.take(partner.holder);
    }
    for (int n = 0; n < rows.size(); ++n) {
        if (matchOf.at(n) >= 0)
            continue;
        const Platform::PayerIdentity::Decision d = unpaired.decide(given.at(n));
        if (d.verdict != Platform::PayerIdentity::Alike)
            continue;
        for (int s = 0; s < stored.size(); ++s) {
            if (!stored.at(s).matched && stored.at(s).nr == d.stored.number) {
                stored[s].matched = true;
                matchOf[n] = s;
                break;
            }
        }
    }

    // A partner left unpaired that the practice stored itself (not as a partner) under the same
    // EAN, law and name is that payer: its cases keep it, no partner is added beside it, and the
    // user is told. Each own payer stands for one partner of the list.
    QVector<bool> own(rows.size(), false);
    db.exec(QLatin1String("SELECT ") + names.join(QLatin1Char(','))
            + QLatin1String(" FROM zahler_2_vesk WHERE typ IS NULL OR (typ <> '2' AND typ <> "
                            "'MDP') ORDER BY nr;"));
    if (!ok(db))
        return fail();
    QList<StoredPartner> ownPayers;
    for (const QStringList &row : db.rows()) {
        const QString nr = row.value(nrColumn).trimmed();
        ownPayers.append({nr, row, partnerHolder(names, row, nr)});
    }
    const int nameColumn = names.indexOf(QLatin1String("firma_bez"));
    for (int n = 0; n < rows.size(); ++n) {
        if (matchOf.at(n) >= 0 || rows.at(n).value(eanColumn).trimmed().isEmpty())
            continue;
        for (StoredPartner &payer : ownPayers) {
            if (payer.matched || !Platform::PayerIdentity::sameHolder(payer.holder, given.at(n))
                || Platform::PayerIdentity::likeness(payer.holder, given.at(n)) < 2)
                continue;
            payer.matched = true;
            own[n] = true;
            if (ownAlready)
                ownAlready->append(QStringLiteral("%1 (Nr. %2)")
                                       .arg(rows.at(n).value(nameColumn).trimmed(), payer.nr));
            break;
        }
    }

    for (int n = 0; n < rows.size(); ++n) {
        if (own.at(n))
            continue;
        const QStringList &row = rows.at(n);
        QVariantList values;
        if (matchOf.at(n) >= 0) {
            for (int c = 0; c < names.size(); ++c) {
                if (c != nrColumn)
                    values.append(row.value(c));
            }
            values.append(stored.at(matchOf.at(n)).nr);
            db.exec(updateSql, values);
        } else {
            for (int c = 0; c < names.size(); ++c)
                values.append(c == nrColumn ? QVariant(QString::number(next++))
                                            : QVariant(row.value(c)));
            db.exec(insertSql, values);
        }
        qDebug().noquote() << QStringLiteral("Insert: %1 von %2").arg(n + 1).arg(rows.size());
        if (!ok(db))
            return fail();
    }
    // Every number in use so far is recorded as given before a partner is removed below: the
    // number of a removed partner is never given to another one.
    if (next > PayerNumbers::kFirstPartnerNumber
        && !PayerNumbers::recordPartnerNumber(db, next - 1))
        return fail();

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    for (const StoredPartner &partner : qAsConst(stored)) {
        if (partner.matched)
            continue;
        db.exec(QStringLiteral("SELECT nr FROM patienten_1_vesk WHERE zahl_nr = ? LIMIT 1;"),
                {partner.nr});
        // A case table that cannot be read counts as pointing at the partner: it is kept.
        const bool pointedAt = !ok(db) || db.rowCount() > 0;
        if (pointedAt)
            db.exec(QStringLiteral("UPDATE zahler_2_vesk SET valid_to = ?, bemerk = ? "
                                   "WHERE nr = ? AND (valid_to IS NULL OR valid_to > ?);"),
                    {today, QStringLiteral("nicht mehr in der MediData-Partnerliste"), partner.nr,
                     today});
        else
            db.exec(QStringLiteral("DELETE FROM zahler_2_vesk WHERE nr = ?;"), {partner.nr});
        if (!ok(db))
            return fail();
    }
    return true;
}

} // namespace

bool createMissingInvoiceTables()
{
    // The service tables come with the record of their deletions (below).
    static const char *const tables[] = {
        "r_vesk", "r_pdf_vesk", "r_opt_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk",
        "r_patienten_1_vesk",
    };
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    if (!holdsTables(db)) {
        qDebug() << "Datenbank ohne Tabellen: keine Aktualisierung";
        return false;
    }
    bool allCreated = true;
    for (const char *table : tables) {
        const QString name = QLatin1String(table);
        if (db.tableExists(name))
            continue;
        db.exec(createTableSql(name));
        allCreated = allCreated && ok(db);
    }
    // The record of imported services files, the row keys of their sources, and what the
    // services pasted from invoices became.
    db.exec(serviceImportTableSql());
    allCreated = allCreated && ok(db);
    db.exec(serviceSourceLinesTableSql());
    allCreated = allCreated && ok(db);
    db.exec(pastedOriginsTableSql());
    allCreated = allCreated && ok(db);
    // The service tables and the record of services deleted or corrected with its triggers, all
    // or nothing: a file of an older version gets them at its first start, and one whose
    // triggers an older version of them wrote gets them as this version writes them.
    if (!ServiceDeletions::createServiceTables(db)) {
        qDebug() << "Aufzeichnung gelöschter Leistungen nicht angelegt:" << db.lastError();
        allCreated = false;
    }
    if (!makeServiceKeysUnique(db)) {
        qDebug() << "Schlüssel der Leistungen nicht eindeutig gemacht:" << db.lastError();
        allCreated = false;
    }
    // Building an index reads its table once; on a large archive that happens only on the
    // first start after the update, as IF NOT EXISTS makes later runs free.
    for (const QString &table : practiceTableNames()) {
        const QStringList indexes = createIndexSqls(table);
        if (indexes.isEmpty() || !db.tableExists(table))
            continue;
        for (const QString &sql : indexes) {
            db.exec(sql);
            if (!ok(db)) {
                // A table of an unknown layout lacks a column: it stays as it is, only slower.
                qDebug() << "Index nicht angelegt:" << sql << db.lastError();
                allCreated = false;
            }
        }
    }
    db.close();
    return allCreated;
}

bool convertDatabase(UpgradeFeedback *feedback)
{
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    if (alreadyConverted(db))
        return true;
    if (!holdsTables(db))
        return false;

    if (feedback)
        feedback->begin(QStringLiteral("Bitte warten, die Tabellen werden aktualisiert ..."),
                        QStringLiteral(" Bitte warten, die Tabellen werden aktualisiert ... \n"
                                       " Es kann eventuell einige Minuten dauern. "));
    // Only the Metatarif step has work left; the layouts the other steps once converted are
    // created directly in their current form.
    const std::function<bool(PSQLiteDatabase &)> steps[] = {convertMetatarifPositions};
    bool allDone = true;
    for (const auto &step : steps)
        allDone = step(db) && allDone;
    if (feedback)
        feedback->end();

    if (allDone)
        allDone = recordConversion(db);
    db.close();
    return allDone;
}

MediDataImport completeInsurersAndPatientForms(UpgradeFeedback *feedback)
{
    if (feedback)
        feedback->begin(QString(), QStringLiteral(" Bitte warten, die Versicherer werden ergänzt ... \n"
                                                  " Es kann eventuell eine Minute dauern. "));
    QString detail;
    const MediDataImport result = addMediDataPayers(&detail);
    clearPatientFormFilters();
    if (feedback)
        feedback->end();
    const QString problem = mediDataImportProblem(result, detail);
    if (!problem.isEmpty())
        Messages::show(problem, 0, QStringLiteral("MediData-Partnerliste"));
    return result;
}

QString mediDataImportProblem(MediDataImport result, const QString &detail)
{
    QString reason;
    switch (result) {
    case MediDataImport::TooFewRows:
        reason = QStringLiteral("Die Partnerdatei medidata/medidata.db enthält weniger als 10 "
                                "Partner oder lässt sich nicht lesen.");
        break;
    case MediDataImport::IncompletePartner:
        reason = QStringLiteral("In der Partnerdatei medidata/medidata.db fehlen einem Partner die "
                                "EAN, das Gesetz oder die Angabe TG/TP (die Liste ist wohl "
                                "abgeschnitten).");
        break;
    case MediDataImport::FutureStamp:
        reason = QStringLiteral("Die Partnerdatei medidata/medidata.db trägt einen Stand in der "
                                "Zukunft.");
        break;
    case MediDataImport::Unreadable:
        reason = QStringLiteral("Die Partnerdatei medidata/medidata.db lässt sich nicht öffnen.");
        break;
    case MediDataImport::Failed:
        reason = QStringLiteral("Die Partner konnten nicht gespeichert werden.");
        break;
    case MediDataImport::Imported:
        // Partners the practice stored itself are named: they were not added beside its own.
        if (detail.trimmed().isEmpty())
            return QString();
        return QStringLiteral(" Die neue MediData-Partnerliste wurde übernommen. <br>Diese "
                              "Partner sind als eigene Kostenträger schon gespeichert und wurden "
                              "nicht ein zweites Mal hinzugefügt: ")
               + detail.trimmed().toHtmlEscaped() + QStringLiteral(" ");
    case MediDataImport::NoPartnerFile:
    case MediDataImport::NoConnection: // connectDatabase has told the user
    case MediDataImport::NotNeeded:
        return QString();
    }
    QString text = QStringLiteral(" Die neue MediData-Partnerliste wurde nicht übernommen. <br>")
                   + reason.toHtmlEscaped();
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral("<br>") + detail.trimmed().toHtmlEscaped();
    return text + QStringLiteral("<br>Die bisherigen Versicherer bleiben unverändert. ");
}

MediDataImport addMediDataPayers(QString *detail)
{
    auto failed = [detail](MediDataImport result, const QString &text) {
        if (detail)
            *detail = text;
        qDebug().noquote() << QStringLiteral("MediData-Partnerliste nicht übernommen:") << text;
        return result;
    };
    const QString partnerFile = programFolder() + QLatin1String("medidata/medidata.db");
    // Opening would create a missing file; the partner file is only ever read here.
    if (!QFileInfo(partnerFile).isFile())
        return MediDataImport::NoPartnerFile;
    PSQLiteDatabase partner(partnerFile);
    if (!partner.open())
        return failed(MediDataImport::Unreadable, partner.lastError());
    PSQLiteDatabase practice;
    if (!connectDatabase(&practice))
        return MediDataImport::NoConnection;
    if (!holdsTables(practice))
        return failed(MediDataImport::Failed,
                      QStringLiteral("Die Datenbank ist keine vollständige Praxis-Datenbank."));

    const QString stampSql = QStringLiteral("SELECT update_datetime FROM UPDATE_MEDIDATA_VESK;");
    partner.exec(stampSql);
    const bool partnerStampRead = ok(partner) && partner.rowCount() > 0;
    const QString partnerStamp = partnerStampRead ? partner.rows().first().value(0)
                                                  : QStringLiteral("0");
    practice.exec(stampSql);
    const bool practiceStampRead = ok(practice) && practice.rowCount() > 0;
    const QString practiceStamp = practiceStampRead ? practice.rows().first().value(0) : QString();
    practice.exec(QStringLiteral("SELECT nr FROM zahler_2_vesk WHERE typ = '2' LIMIT 1;"));
    const bool hasPartners = practice.rowCount() > 0;

    // The stamps are yyyyMMddhhmmss: 14 digits, beyond int. A stamp after tomorrow (a clock
    // set wrong where the list was built) is never taken: it would hold back every later list;
    // one an earlier version stored counts as no stamp.
    const qlonglong latestStamp = stampNumber(QDateTime::currentDateTime().addDays(1).toString(
        QStringLiteral("yyyyMMddhhmmss")));
    if (stampNumber(partnerStamp) > latestStamp)
        return failed(MediDataImport::FutureStamp, QStringLiteral("Stand %1.").arg(partnerStamp));
    if (hasPartners && partnerStampRead && practiceStampRead
        && stampNumber(practiceStamp) <= latestStamp
        && stampNumber(partnerStamp) <= stampNumber(practiceStamp)) {
        qDebug() << "MediData Versichererliste Update nicht notwendig.";
        return MediDataImport::NotNeeded;
    }

    // The columns are named from our own layout, not taken from the partner file, so the file
    // decides only values.
    const QString columns = tableColumnList(QStringLiteral("zahler_2_vesk"));
    partner.exec(QLatin1String("SELECT ") + columns + QLatin1String(" FROM zahler_2_vesk;"));
    const bool partnerRead = ok(partner);
    const QString readError = partner.lastError();
    const QList<QStringList> rows = partner.rows();
    partner.close();
    if (!partnerRead || rows.size() < 10)
        return failed(MediDataImport::TooFewRows, readError);
    // A partner of the list without its EAN or its law comes from a list cut inside a line:
    // taking it over would replace good partners by a broken one under a newer stamp.
    const QStringList names = columns.split(QLatin1Char(','));
    const int typColumn = names.indexOf(QLatin1String("typ"));
    const int eanColumn = names.indexOf(QLatin1String("ean"));
    const int lawColumn = names.indexOf(QLatin1String("gesetz"));
    const int nameColumn = names.indexOf(QLatin1String("firma_bez"));
    const int billingColumn = names.indexOf(QLatin1String("TGTP"));
    static const QStringList billingModes{QStringLiteral("0"), QStringLiteral("1"),
                                          QStringLiteral("2")};
    for (const QStringList &row : rows) {
        // The builder stores the TG/TP indicator as 0, 1 or 2; a partner file built from a list
        // cut inside the indicator holds none.
        if (row.value(typColumn).trimmed() == QLatin1String("2")
            && (row.value(eanColumn).trimmed().isEmpty()
                || row.value(lawColumn).trimmed().isEmpty()
                || !billingModes.contains(row.value(billingColumn).trimmed())))
            return failed(MediDataImport::IncompletePartner,
                          QStringLiteral("Partner „%1“.").arg(row.value(nameColumn).trimmed()));
    }

    SqlTransaction transaction(&practice);
    if (!transaction.isActive())
        return failed(MediDataImport::Failed, practice.lastError());
    QString failure;
    QStringList ownAlready;
    if (!mergePartners(practice, names, rows, &failure, &ownAlready))
        return failed(MediDataImport::Failed, failure);
    practice.exec(QStringLiteral("DROP TABLE IF EXISTS UPDATE_MEDIDATA_VESK;"));
    if (ok(practice))
        practice.exec(
            QStringLiteral("CREATE TABLE UPDATE_MEDIDATA_VESK (update_datetime CHAR(14));"));
    if (ok(practice))
        practice.exec(
            QStringLiteral("INSERT INTO UPDATE_MEDIDATA_VESK (update_datetime) VALUES (?);"),
            {partnerStamp});
    if (!ok(practice))
        return failed(MediDataImport::Failed, practice.lastError());
    if (!transaction.commit())
        return failed(MediDataImport::Failed, practice.lastError());
    qDebug() << "___________ENDE____________";
    if (detail && !ownAlready.isEmpty())
        *detail = ownAlready.join(QStringLiteral(", "));
    return MediDataImport::Imported;
}
