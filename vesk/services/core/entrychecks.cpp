// The checks of a service as it is entered, shared by both entry windows.
#include "entrychecks.h"

#include "basetext.h"
#include "invoicecount.h"
#include "psqlitedatabase.h"

namespace EntryChecks {

// The limit itself still passes: 100 is not asked about, 100.5 and 101 are.
bool isUnusualCount(double count)
{
    return count > kUsualCountLimit;
}

// The limit is filled in from kUsualCountLimit, so the sentence stays in step with
// isUnusualCount() when the constant changes.
QString unusualCountText(const QString &count, const QString &position)
{
    return QStringLiteral("Die Anzahl %1 für %2 ist ungewöhnlich hoch (mehr als %3).")
        .arg(count.trimmed(), position.trimmed())
        .arg(kUsualCountLimit);
}

QString unusualCountQuestion(const QString &count, const QString &position)
{
    return unusualCountText(count, position) + QStringLiteral("\n\nSoll sie so erfasst werden?");
}

// An invalid date has two causes, told apart only by error: an empty message means that no
// readable birth date is stored, a filled one that the read failed. error is overwritten on
// success too.
QDate birthDateOf(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                  QString *error)
{
    const QStringList row
        = db.firstRow(QStringLiteral("SELECT geb FROM patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
                      {patientNr, caseNr});
    if (error)
        *error = db.lastError();
    return storedDay(row.value(0).trimmed());
}

// Both bounds are themselves accepted. With today 02.11.2026, the date 02.11.2027 passes and
// 03.11.2027 is asked about; a service on the day of birth passes, one the day before does not. An
// invalid date gives no text, so its caller has to catch it separately.
QString unusualDateText(const QDate &date, const QDate &birth, const QDate &today)
{
    if (!date.isValid())
        return QString();
    const QString shown = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (date > today.addYears(1))
        return QStringLiteral("Das Datum %1 liegt mehr als ein Jahr in der Zukunft.").arg(shown);
    if (birth.isValid() && date < birth)
        return QStringLiteral("Das Datum %1 liegt vor der Geburt des Patienten (%2).")
            .arg(shown, birth.toString(QStringLiteral("dd.MM.yyyy")));
    return QString();
}

QString unusualDateQuestion(const QString &text)
{
    return text + QStringLiteral("\n\nSoll die Leistung mit diesem Datum erfasst werden?");
}

// Collects the open services first and then the billed ones, comparing the position without
// surrounding blanks on both sides. The date is compared as stored text, so it must come in as
// yyyyMMdd. When the open read fails, the billed read is skipped and the first message is kept.
QList<HeldService> servicesOnDay(PSQLiteDatabase &db, const QString &patientNr,
                                 const QString &caseNr, const QString &date,
                                 const QString &position, bool withOpen,
                                 const QString &exceptInvoice, QString *error)
{
    QList<HeldService> held;
    QString failure;
    const QString trimmed = position.trimmed();
    if (withOpen) {
        db.forEachRow(
            QStringLiteral("SELECT rowid,anzahl FROM rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? "
                           "AND datum = ? AND TRIM(pos_nr) = ? ORDER BY rowid;"),
            {patientNr, caseNr, date, trimmed}, [&held](const PSQLiteDatabase::Row &r) {
                // invoice stays empty here, and that is what heldServiceText() takes as the sign
                // of an open service.
                HeldService s;
                s.rowid = r.value(0).toLongLong();
                s.count = r.value(1).trimmed();
                held << s;
            });
        failure = db.lastError();
    }
    if (failure.isEmpty()) {
        // Invoice numbers are sorted as numbers, so 9 comes before 10, which a text sort would
        // reverse. The inserted condition keeps only invoices that count.
        db.forEachRow(
            QStringLiteral(
                "SELECT r_nr,anzahl FROM r_rechpos_1_vesk WHERE k_nr = ? AND k_f_nr = ? "
                "AND datum = ? AND TRIM(pos_nr) = ? AND TRIM(r_nr) != COALESCE(?, '') AND %1 "
                "ORDER BY CAST(r_nr AS INTEGER);")
                .arg(Platform::invoiceOfNumberCountsSql(QStringLiteral("r_rechpos_1_vesk.r_nr"))),
            {patientNr, caseNr, date, trimmed, exceptInvoice.trimmed()},
            [&held](const PSQLiteDatabase::Row &r) {
                HeldService s;
                s.invoice = r.value(0).trimmed();
                s.count = r.value(1).trimmed();
                held << s;
            });
        // (A null text binds as NULL: no invoice left out then, every one compared with ''.)
        // A practice without any invoice yet has no archive table: nothing is billed.
        if (!db.lastError().isEmpty() && db.tableExists(QStringLiteral("r_rechpos_1_vesk")))
            failure = db.lastError();
    }
    // Written on success as well, as an empty text, so a caller can tell "nothing held" from a
    // failed read, which may also leave the list empty or incomplete.
    if (error)
        *error = failure;
    return held;
}

QString heldServiceText(const HeldService &held)
{
    const QString count = QStringLiteral("Anzahl ") + (held.count.isEmpty() ? QStringLiteral("?") : held.count);
    return held.invoice.isEmpty() ? QStringLiteral("offen (%1)").arg(count)
                                  : QStringLiteral("verrechnet mit Rechnung %1 (%2)").arg(held.invoice, count);
}

// Takes the date as stored and turns it into the display form itself; a date already in display
// form should not be passed. The empty result for an empty list lets a caller use the text itself
// as the test.
QString heldText(const QString &position, const QString &date, const QList<HeldService> &held)
{
    if (held.isEmpty())
        return QString();
    QStringList parts;
    for (const HeldService &s : held)
        parts << heldServiceText(s);
    return QStringLiteral("%1 vom %2 ist bei diesem Fall bereits erfasst: %3.")
        .arg(position.trimmed(), dateToDisplay(date), parts.join(QStringLiteral(", ")));
}

// Works on the wording of the message, in lower case, because only the text reaches this point:
// "database is locked" matches, a constraint message does not.
bool isLockError(const QString &error)
{
    const QString lower = error.toLower();
    return lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy"))
           || lower.contains(QLatin1String("gesperrt"));
}

// Call it only after a save has failed: an empty error is reported as a lock, so a successful save
// would be announced as one too.
QString notStoredText(const QString &error)
{
    // No message at all comes from a write that met the lock before it could say more.
    if (error.isEmpty() || isLockError(error))
        return QStringLiteral(" Die Datenbank ist gesperrt (ein anderes Programm oder ein anderer "
                              "Arbeitsplatz schreibt gerade): es wurde nichts gespeichert. Bitte "
                              "später nochmals versuchen. ");
    return QStringLiteral(" Es wurde nichts gespeichert: ") + error + QLatin1Char(' ');
}

} // namespace EntryChecks
