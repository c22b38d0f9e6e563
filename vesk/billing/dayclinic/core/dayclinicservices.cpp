// Reading and writing the day-clinic flat rates.
#include "dayclinicservices.h"

#include "invoicecount.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "servicegroups.h"
#include "servicekeys.h"
#include "sqltransaction.h"

#include <QDate>
#include <QHash>

namespace DayClinic {

namespace {

const char *const kDayClinicCodes[] = {"Ganztags (+)", "Ganztags", "Halbtags (+)", "Halbtags"};

// The weekdays (index into days) on which the case has a billed flat rate, with their marks. A
// cancelled invoice bills nothing: its days are free to be billed again.
QHash<int, QPair<bool, bool>> billedFlatRates(PSQLiteDatabase *db, const QString &patient,
                                              const QString &caseNumber, const QStringList &days)
{
    QHash<int, QPair<bool, bool>> billed;
    if (days.isEmpty())
        return billed;
    db->forEachRow(
        QStringLiteral("SELECT h.datum,h.pos_nr FROM r_rechpos_1_vesk h WHERE h.k_nr = ? AND "
                       "h.k_f_nr = ? AND h.datum >= ? AND h.datum <= ? AND %1;")
            .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("h.r_nr"))),
        {patient, caseNumber, days.first(), days.last()},
        [&billed, &days](const PSQLiteDatabase::Row &r) {
            const int w = days.indexOf(r.value(0).trimmed());
            if (w < 0 || !isFlatRate(r.value(1)))
                return;
            QPair<bool, bool> &marks = billed[w];
            marks.first = true;
            if (r.value(1).contains(QLatin1String("anztag")))
                marks.second = true;
        });
    return billed;
}

// The latest day-clinic flat rate by date the statement (giving datum, pos_nr in the order the
// rows were stored) returns, as its day (yyyyMMdd) and code; empty when there is none. Of two on
// one day the one stored last.
QPair<QString, QString> latestFlatRate(PSQLiteDatabase *db, const QString &statement,
                                       const QVariantList &params)
{
    QPair<QString, QString> latest;
    db->forEachRow(statement, params, [&latest](const PSQLiteDatabase::Row &r) {
        const QString day = r.value(0).trimmed();
        if (isFlatRate(r.value(1)) && day >= latest.first)
            latest = {day, r.value(1).trimmed()};
    });
    return latest;
}

// Whether one of the day's flat rates (every column, as flatRateRows gives them) is one with
// specialist medical therapy: the day's own "Arzt".
bool withDoctor(const QList<QStringList> &flatRates, int codeAt)
{
    for (const QStringList &r : flatRates) {
        if (r.value(codeAt).contains(QLatin1Char('+')))
            return true;
    }
    return false;
}

const QChar kColumnSeparator(0x1f); // as storedCaseRows joins a row's columns

// The unbilled flat rates of the case on the days from first to last (yyyyMMdd), every column,
// by day; *ok false when the statement failed.
QHash<QString, QList<QStringList>> flatRateRows(PSQLiteDatabase *db, const QString &patient,
                                                const QString &caseNumber, const QString &first,
                                                const QString &last, bool *ok)
{
    const QString table = QStringLiteral("rechpos_1_vesk");
    const QStringList columns = tableColumnList(table).split(QLatin1Char(','));
    const int dateAt = columns.indexOf(QStringLiteral("datum"));
    const int codeAt = columns.indexOf(QStringLiteral("pos_nr"));
    QHash<QString, QList<QStringList>> byDay;
    db->exec(QStringLiteral("SELECT ") + tableColumnList(table) + QStringLiteral(" FROM ") + table
                 + QStringLiteral(" WHERE k_nr = ? AND k_f_nr = ? AND datum >= ? AND datum <= ?;"),
             {patient, caseNumber, first, last});
    *ok = db->lastError().isEmpty();
    if (!*ok)
        return byDay;
    for (const QStringList &r : db->rows()) {
        if (isFlatRate(r.value(codeAt)))
            byDay[r.value(dateAt).trimmed()] << r;
    }
    return byDay;
}

QStringList joinedRows(const QList<QStringList> &rows)
{
    QStringList joined;
    for (const QStringList &r : rows)
        joined << r.join(kColumnSeparator);
    joined.sort();
    return joined;
}

// The patient as the messages name them: name and first name as the grid shows them.
QString displayName(const GridRow &g)
{
    return QString(g.name.trimmed() + QLatin1Char(' ') + g.firstName.trimmed()).trimmed();
}

QStringList periodDays(const Period &period)
{
    QStringList days;
    for (const QDate &d : period.weekdays)
        days << d.toString(QStringLiteral("yyyyMMdd"));
    return days;
}

} // namespace

QString flatRateKey(const QString &patient, const QString &caseNumber, const QString &day)
{
    return patient.trimmed() + QLatin1Char('|') + caseNumber.trimmed() + QLatin1Char('|') + day;
}

QStringList storedFlatRates(PSQLiteDatabase *db, const QString &patient, const QString &caseNumber,
                            const QString &day)
{
    bool ok = false;
    return joinedRows(flatRateRows(db, patient, caseNumber, day, day, &ok).value(day));
}

FlatRate flatRate(bool fullDay, bool doctor)
{
    if (fullDay && doctor)
        return {QStringLiteral("Ganztags (+)"),
                QStringLiteral("Tagespauschale mit fachärztl. Therapie (ganzer Tag)"),
                QStringLiteral("95.00")};
    if (fullDay)
        return {QStringLiteral("Ganztags"),
                QStringLiteral("Tagespauschale ohne fachärztl. Therapie (ganzer Tag)"),
                QStringLiteral("72.00")};
    if (doctor)
        return {QStringLiteral("Halbtags (+)"),
                QStringLiteral("Halbtagespauschale mit fachärztl. Therapie (halber Tag)"),
                QStringLiteral("70.00")};
    return {QStringLiteral("Halbtags"),
            QStringLiteral("Halbtagespauschale ohne fachärztl. Therapie (halber Tag)"),
            QStringLiteral("58.00")};
}

bool isFlatRate(const QString &code)
{
    return ServiceGroups::isDayClinicFlatRate(code);
}

QList<GridRow> loadRows(PSQLiteDatabase *db, const Period &period)
{
    QList<GridRow> rows;
    db->forEachRow(
        QStringLiteral(
            "SELECT nr,f_nr,name,gname,vorname,geb FROM patienten_1_vesk WHERE austritt = '' OR "
            "austritt IS NULL ORDER BY name,vorname;"),
        {}, [&rows, &period](const PSQLiteDatabase::Row &r) {
            GridRow g;
            g.patient = r.value(0);
            g.caseNumber = r.value(1);
            g.name = r.value(2).trimmed().isEmpty() ? r.value(3) : r.value(2);
            g.firstName = r.value(4);
            g.birth = r.value(5);
            for (int i = 0; i < period.weekdays.size() * 2; ++i)
                g.halfDays << false;
            rows << g;
        });
    const QDate end = period.start.addDays(14);
    const QStringList days = periodDays(period);
    for (GridRow &g : rows) {
        const QVariantList kase{g.patient, g.caseNumber};
        // "Arzt" as the days say, by date, never by the order the rows were stored in (an
        // invoice made anew, a forgotten day entered late): the mark of the latest flat rate up
        // to the period's last day, billed on an invoice that counts in the last six months or
        // unbilled in the last month, the unbilled one first of two on the same day. The days of
        // the period come first when they have one; later periods say nothing about this one,
        // and other services (a medicament saved after the day's flat rate) nothing at all. A
        // cancelled invoice bills nothing, but its days of this period say how they were
        // recorded: entered again to bill them anew, they keep their mark where no later or
        // equal day says otherwise. A cancelled day before the period says nothing (it may not
        // have been attended).
        const QString last = period.start.addDays(13).toString(QStringLiteral("yyyyMMdd"));
        const QPair<QString, QString> billed = latestFlatRate(
            db,
            QStringLiteral("SELECT datum,pos_nr FROM r_rechpos_1_vesk WHERE datum > ? AND datum "
                           "<= ? AND k_nr = ? AND k_f_nr = ? AND %1 ORDER BY rowid;")
                .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr"))),
            {end.addMonths(-6).toString(QStringLiteral("yyyyMMdd")), last, g.patient,
             g.caseNumber});
        const QPair<QString, QString> open = latestFlatRate(
            db,
            QStringLiteral("SELECT datum,pos_nr FROM rechpos_1_vesk WHERE datum > ? AND datum <= "
                           "? AND k_nr = ? AND k_f_nr = ? ORDER BY rowid;"),
            {end.addMonths(-1).toString(QStringLiteral("yyyyMMdd")), last, g.patient,
             g.caseNumber});
        const QPair<QString, QString> cancelled = latestFlatRate(
            db,
            QStringLiteral("SELECT datum,pos_nr FROM r_rechpos_1_vesk WHERE datum > ? AND datum "
                           "<= ? AND k_nr = ? AND k_f_nr = ? AND NOT %1 ORDER BY rowid;")
                .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr"))),
            {period.start.addDays(-1).toString(QStringLiteral("yyyyMMdd")), last, g.patient,
             g.caseNumber});
        QPair<QString, QString> latest = open.first >= billed.first ? open : billed;
        if (cancelled.first > latest.first)
            latest = cancelled;
        g.doctor = latest.second.contains(QLatin1Char('+'));
        db->forEachRow(
            QStringLiteral(
                "SELECT datum,pos_nr FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ?;"),
            kase, [&g, &days](const PSQLiteDatabase::Row &r) {
                const int w = days.indexOf(r.value(0).trimmed());
                if (w < 0 || !isFlatRate(r.value(1)))
                    return;
                g.halfDays[2 * w] = true;
                if (r.value(1).contains(QLatin1String("anztag")))
                    g.halfDays[2 * w + 1] = true;
            });
        for (int w = 0; w < days.size(); ++w)
            g.billedDays << false;
        const QHash<int, QPair<bool, bool>> billedDays
            = billedFlatRates(db, g.patient, g.caseNumber, days);
        for (auto it = billedDays.constBegin(); it != billedDays.constEnd(); ++it) {
            g.billedDays[it.key()] = true;
            g.halfDays[2 * it.key()] = it.value().first;
            g.halfDays[2 * it.key() + 1] = it.value().second;
        }
    }
    return rows;
}

namespace {

// A birth date as stored (yyyyMMdd) or as the grid shows it (dd.MM.yyyy), as yyyyMMdd; another
// text as it is.
QString birthDay(const QString &text)
{
    const QString t = text.trimmed();
    for (const QString &format : {QStringLiteral("yyyyMMdd"), QStringLiteral("dd.MM.yyyy")}) {
        const QDate d = QDate::fromString(t.left(format.size()), format);
        if (d.isValid())
            return d.toString(QStringLiteral("yyyyMMdd"));
    }
    return t;
}

} // namespace

ListedCases casesOfList(PSQLiteDatabase *db, const QList<QStringList> &rows)
{
    ListedCases result;
    const auto same = [](const QString &a, const QString &b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    for (const QStringList &row : rows) {
        const QString patient = row.value(0).trimmed(), caseNumber = row.value(1).trimmed();
        const QString name = row.value(2), firstName = row.value(3), birth = birthDay(row.value(4));
        const QString listed = QStringLiteral("%1 (Patient %2, Fall %3)")
                                   .arg(QString(name.trimmed() + QLatin1Char(' ')
                                                + firstName.trimmed())
                                            .trimmed(),
                                        patient, caseNumber);
        db->exec(QStringLiteral("SELECT name,gname,vorname,geb FROM patienten_1_vesk WHERE nr = ? "
                                "AND f_nr = ?;"),
                 {patient, caseNumber});
        if (!db->lastError().isEmpty()) {
            result.rows.clear();
            result.refused.clear();
            result.error = db->lastError();
            return result;
        }
        const QList<QStringList> found = db->rows();
        if (found.isEmpty()) {
            result.refused << listed + QStringLiteral(": der Fall ist gelöscht");
            continue;
        }
        const QStringList &now = found.first();
        const QString nowName = now.value(0).trimmed().isEmpty() ? now.value(1) : now.value(0);
        const QString nowBirth = birthDay(now.value(3));
        const bool nameSame = same(nowName, name), firstSame = same(now.value(2), firstName);
        const bool samePatient = birth.isEmpty() || nowBirth.isEmpty()
                                     ? nameSame && firstSame
                                     : birth == nowBirth && (nameSame || firstSame);
        if (samePatient) {
            result.rows << row;
            continue;
        }
        result.refused << listed
                              + QStringLiteral(": die Nummer bezeichnet jetzt %1")
                                    .arg(QString(nowName.trimmed() + QLatin1Char(' ')
                                                 + now.value(2).trimmed())
                                             .trimmed());
    }
    return result;
}

Loaded load(PSQLiteDatabase *db, const Period &period)
{
    Loaded loaded;
    // Taken before the rows are read: a deletion between the two is then seen as one.
    loaded.deletions = RecordDeletions::stamp(*db);
    loaded.rows = loadRows(db, period);
    const QStringList days = periodDays(period);
    if (days.isEmpty())
        return loaded;
    for (const GridRow &g : loaded.rows) {
        bool ok = false;
        const QHash<QString, QList<QStringList>> byDay
            = flatRateRows(db, g.patient, g.caseNumber, days.first(), days.last(), &ok);
        for (auto it = byDay.constBegin(); it != byDay.constEnd(); ++it)
            loaded.flatRates.insert(flatRateKey(g.patient, g.caseNumber, it.key()),
                                    joinedRows(it.value()));
    }
    return loaded;
}

QPair<bool, bool> storedMarks(bool first, bool second)
{
    return {first || second, first && second};
}

QString SaveResult::report() const
{
    if (!ok)
        return QStringLiteral(
                   " Die Leistungen konnten nicht gespeichert werden; es wurde nichts geändert. ")
               + error + QLatin1Char(' ');
    const QString kept
        = billedKept > 0
              ? (billedKept == 1 ? QStringLiteral(" 1 bereits verrechneter Tag blieb unverändert")
                                 : QStringLiteral(" %1 bereits verrechnete Tage blieben unverändert")
                                       .arg(billedKept))
                    + (billedKeptDays.isEmpty()
                           ? QString()
                           : QStringLiteral(": ") + billedKeptDays.join(QStringLiteral("; ")))
                    + QStringLiteral(". ")
              : QString();
    const QString gone
        = deleted.isEmpty()
              ? QString()
              : QStringLiteral(" %1 %2: %3. ")
                    .arg(deleted.size())
                    .arg(deleted.size() == 1 ? QStringLiteral("Tagespauschale gelöscht")
                                             : QStringLiteral("Tagespauschalen gelöscht"))
                    .arg(deleted.join(QStringLiteral("; ")));
    if (positions == 0)
        return QStringLiteral(" Keine Leistungspositionen gespeichert. ") + kept + gone;
    QString text = QStringLiteral(" Speichern von %1 %2")
                       .arg(positions)
                       .arg(positions == 1 ? QStringLiteral("Leistungsposition")
                                           : QStringLiteral("Leistungspositionen"));
    if (fullDays > 0)
        text += QStringLiteral(" (davon %1 x ganztags)").arg(fullDays);
    return text + QStringLiteral(" erfolgt. ") + kept + gone;
}

SaveResult save(PSQLiteDatabase *db, const Period &period, const QList<GridRow> &rows,
                const Loaded *loaded, const SaveOptions &options)
{
    QHash<QString, const GridRow *> before;
    if (loaded) {
        for (const GridRow &g : loaded->rows)
            before.insert(g.patient.trimmed() + QLatin1Char('|') + g.caseNumber.trimmed(), &g);
    }
    SaveResult result;
    SqlTransaction tx(db, SqlTransaction::Immediate);
    auto failed = [&]() {
        if (db->lastError().isEmpty())
            return false;
        result.error = db->lastError();
        return true;
    };
    if (!tx.isActive()) {
        result.error = db->lastError();
        return result;
    }
    const QStringList days = periodDays(period);
    const QStringList columns = tableColumnList(QStringLiteral("rechpos_1_vesk")).split(QLatin1Char(','));
    const int codeAt = columns.indexOf(QStringLiteral("pos_nr"));
    const int obligatoryAt = columns.indexOf(QStringLiteral("pflicht"));
    const int therapistAt = columns.indexOf(QStringLiteral("th_nr"));
    const int sessionAt = columns.indexOf(QStringLiteral("session"));
    const int totalAt = columns.indexOf(QStringLiteral("total"));
    const auto nullIfEmpty = [](const QString &v) {
        return v.isEmpty() ? QVariant() : QVariant(v);
    };
    QList<QStringList> touched; // patient, case, day of every day written
    for (const GridRow &g : rows) {
        // A case deleted meanwhile takes no flat rates: they would belong to no case, or to
        // another patient's case once the number is given again.
        if (g.halfDays.contains(true)) {
            db->exec(QStringLiteral("SELECT 1 FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                     {g.patient, g.caseNumber});
            if (failed())
                return result;
            if (db->rows().isEmpty()) {
                result.positions = result.fullDays = 0;
                result.error = QStringLiteral("Der Fall %2 von Patient %1 (%3) wurde inzwischen "
                                              "gelöscht. Bitte die Liste mit «Neu laden» neu laden.")
                                   .arg(g.patient, g.caseNumber, g.name.trimmed());
                return result;
            }
        }
        qint64 index = ServiceKeys::next(*db, g.patient, g.caseNumber);
        if (failed())
            return result;
        // Billed days as they are stored now, not as the grid was filled: a day billed since
        // then is no more the grid's to write.
        const QHash<int, QPair<bool, bool>> billed
            = billedFlatRates(db, g.patient, g.caseNumber, days);
        if (failed())
            return result;
        const GridRow *was
            = before.value(g.patient.trimmed() + QLatin1Char('|') + g.caseNumber.trimmed());
        // The case the grid read may have been deleted since and its number given to another
        // patient: asked here, in the write transaction, before the row's first write.
        bool caseChecked = !loaded;
        const auto caseGivenAgain = [&]() {
            if (caseChecked)
                return false;
            caseChecked = true;
            bool read = false;
            const bool deleted = RecordDeletions::deletedSince(
                loaded->deletions, *db, RecordDeletions::caseTable(), {g.patient, g.caseNumber},
                &read);
            if (!read) {
                result.positions = result.fullDays = 0;
                result.error = QStringLiteral("Die Liste der gelöschten Fälle konnte nicht "
                                              "gelesen werden. ")
                               + db->lastError();
                return true;
            }
            if (!deleted)
                return false;
            result.positions = result.fullDays = 0;
            result.error = QStringLiteral("Der Fall %2 von Patient %1 (%3) wurde inzwischen "
                                          "gelöscht; seine Nummer kann jetzt einen anderen "
                                          "Fall bezeichnen. Es wurde nichts gespeichert. Bitte "
                                          "die Liste mit «Neu laden» neu laden.")
                               .arg(g.patient, g.caseNumber, g.name.trimmed());
            return true;
        };
        for (int w = 0; w < period.weekdays.size(); ++w) {
            const QString day = days.at(w);
            if (billed.contains(w)) {
                const QPair<bool, bool> marks = billed.value(w);
                result.billedDays.append({g.patient, g.caseNumber, w, marks.first, marks.second});
                if (g.halfDays.value(2 * w) != marks.first
                    || g.halfDays.value(2 * w + 1) != marks.second) {
                    ++result.billedKept;
                    result.billedKeptDays
                        << QStringLiteral("%1 %2 (Patient %3, Fall %4) am %5")
                               .arg(g.name.trimmed(), g.firstName.trimmed(), g.patient, g.caseNumber,
                                    QDate::fromString(day, QStringLiteral("yyyyMMdd"))
                                        .toString(QStringLiteral("dd.MM.yyyy")));
                }
                continue;
            }
            bool read = false;
            const QList<QStringList> stored
                = flatRateRows(db, g.patient, g.caseNumber, day, day, &read).value(day);
            if (!read && failed())
                return result; // nothing is known of the day: nothing is written
            const bool first = g.halfDays.value(2 * w), second = g.halfDays.value(2 * w + 1);
            // The day's "Arzt": the row's for a day written without a grid to compare with, a day
            // newly marked and every day changed while "Arzt" was changed too; else the day
            // keeps the mark its own flat rate is stored with.
            bool doctor = g.doctor;
            // The day as "Name Vorname, dd.MM.yyyy: stored → written", codes and amounts.
            const auto change = [&]() {
                QStringList storedAs;
                for (const QStringList &r : stored)
                    storedAs << r.value(codeAt).trimmed() + QLatin1Char(' ')
                                    + r.value(totalAt).trimmed();
                const FlatRate rate = flatRate(first && second, doctor);
                return QStringLiteral("%1, %2: %3 → %4")
                    .arg(displayName(g),
                         period.weekdays.at(w).toString(QStringLiteral("dd.MM.yyyy")),
                         storedAs.isEmpty() ? QStringLiteral("keine")
                                            : storedAs.join(QStringLiteral(" + ")),
                         first || second ? rate.code + QLatin1Char(' ') + rate.price
                                         : QStringLiteral("keine"));
            };
            if (loaded) {
                // Compared as stored: a day loaded as ticked "N" reads back as "V".
                const QPair<bool, bool> wasMarks
                    = was ? storedMarks(was->halfDays.value(2 * w), was->halfDays.value(2 * w + 1))
                          : QPair<bool, bool>(false, false);
                const bool wasFirst = wasMarks.first, wasSecond = wasMarks.second;
                const QPair<bool, bool> marks = storedMarks(first, second);
                const bool doctorChanged = was && was->doctor != g.doctor;
                const bool storedDoctor = withDoctor(stored, codeAt);
                if (marks == wasMarks) {
                    // A day left alone keeps its flat rate. With "Arzt" changed, one stored with
                    // the other mark is named, and priced again only when the user agreed.
                    if (!doctorChanged || !marks.first || stored.isEmpty()
                        || storedDoctor == g.doctor)
                        continue;
                    result.repriceable << change();
                    if (!options.repriceDays)
                        continue;
                } else if (!doctorChanged && !stored.isEmpty()) {
                    doctor = storedDoctor;
                }
                // The day as stored now, every column of its flat rates: a mark set elsewhere
                // since (not obligatory, a therapist, a session) is a change as much as another
                // flat rate is.
                const QString key = flatRateKey(g.patient, g.caseNumber, day);
                bool nowFirst = false, nowSecond = false;
                for (const QStringList &r : stored) {
                    nowFirst = true;
                    if (r.value(codeAt).contains(QLatin1String("anztag")))
                        nowSecond = true;
                }
                const bool otherThanLoaded
                    = nowFirst != wasFirst || nowSecond != wasSecond
                      || (loaded->flatRates.contains(key)
                          && joinedRows(stored) != loaded->flatRates.value(key));
                if (otherThanLoaded) {
                    result.positions = result.fullDays = 0;
                    result.written.clear();
                    result.error
                        = QStringLiteral("Die Tagespauschale von %1 (Patient %2, Fall %3) am %4 "
                                         "wurde inzwischen anderswo geändert (z. B. in einem "
                                         "zweiten Fenster oder in der Leistungserfassung). Es "
                                         "wurde nichts gespeichert. Bitte die Liste mit «Neu "
                                         "laden» neu laden.")
                              .arg(displayName(g), g.patient, g.caseNumber,
                                   period.weekdays.at(w).toString(QStringLiteral("dd.MM.yyyy")));
                    return result;
                }
            }
            if (caseGivenAgain())
                return result;
            db->exec(
                QStringLiteral(
                    "DELETE FROM rechpos_1_vesk WHERE datum = ? AND k_nr = ? AND k_f_nr = ? AND "
                    "liste = 'Talt' AND pos_nr IN (?,?,?,?);"),
                {day, g.patient, g.caseNumber, QLatin1String(kDayClinicCodes[0]),
                 QLatin1String(kDayClinicCodes[1]), QLatin1String(kDayClinicCodes[2]),
                 QLatin1String(kDayClinicCodes[3])});
            if (failed())
                return result;
            touched << QStringList{g.patient, g.caseNumber, day};
            const FlatRate rate = flatRate(first && second, doctor);
            result.changed << change();
            if (!first && !second) {
                for (const QStringList &r : stored)
                    result.deleted << QStringLiteral("%1, %2, %3")
                                          .arg(displayName(g),
                                               period.weekdays.at(w).toString(
                                                   QStringLiteral("dd.MM.yyyy")),
                                               r.value(codeAt).trimmed());
                continue;
            }
            // The day's flat rate replaced by another keeps what was marked on it; a new one is
            // obligatory, of no delegated therapist, session 1.
            QVariant obligatory, therapist, session = QStringLiteral("1");
            if (!stored.isEmpty()) {
                const QStringList &old = stored.first();
                obligatory = nullIfEmpty(old.value(obligatoryAt));
                therapist = nullIfEmpty(old.value(therapistAt));
                session = nullIfEmpty(old.value(sessionAt));
            }
            db->exec(
                QStringLiteral(
                    "INSERT INTO rechpos_1_vesk "
                    "(i,k_nr,k_f_nr,datum,pos_nr,pos_text,preis,total,anzahl,"
                    "tpw,liste,session,mwst,pflicht,th_nr) "
                    "VALUES (?,?,?,?,?,?,?,?,'1','1','Talt',?,'0.000',?,?);"),
                {index, g.patient, g.caseNumber, day, rate.code, rate.text, rate.price,
                 rate.price, session, obligatory, therapist});
            if (failed())
                return result;
            ++index;
            ++result.positions;
            if (first && second)
                ++result.fullDays;
        }
    }
    // Stored since the user was asked: what would change now is not what was agreed.
    const auto sameDays = [](QStringList agreed, QStringList now) {
        agreed.sort();
        now.sort();
        return agreed == now;
    };
    if ((options.confirmedChanges && !sameDays(*options.confirmedChanges, result.changed))
        || (options.repriceDays && !sameDays(*options.repriceDays, result.repriceable))) {
        result.positions = result.fullDays = result.billedKept = 0;
        result.billedKeptDays.clear();
        result.billedDays.clear();
        result.deleted.clear();
        result.changed.clear();
        result.repriceable.clear();
        result.error = QStringLiteral("Die Tagespauschalen haben sich geändert, seit nach dem "
                                      "Ändern gefragt wurde. Es wurde nichts gespeichert. "
                                      "Bitte erneut speichern.");
        return result;
    }
    if (options.trial) {
        tx.rollback();
        result.ok = true;
        return result;
    }
    for (const QStringList &t : touched) {
        const QStringList now = storedFlatRates(db, t.at(0), t.at(1), t.at(2));
        if (failed())
            return result;
        result.written.insert(flatRateKey(t.at(0), t.at(1), t.at(2)), now);
    }
    if (!tx.commit()) {
        result.written.clear();
        result.deleted.clear();
        result.changed.clear();
        result.repriceable.clear();
        result.error = db->lastError();
        result.positions = result.fullDays = result.billedKept = 0;
        result.billedKeptDays.clear();
        result.billedDays.clear();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace DayClinic
