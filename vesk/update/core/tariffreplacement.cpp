// The replacement of the installed tariff database by a downloaded one.
#include "tariffreplacement.h"

#include "psqlitedatabase.h"
#include "updatestamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Judges a downloaded tariff database, compares it with the installed one, carries the user's own
// medicaments over and exchanges the two files by renaming. checkDownload and readInstalled each
// read a stamp from the table named here, and compareWithInstalled works on those two results. The
// medicaments found by readInstalled are what carryOwnMedicaments can write into the download,
// which must happen before swapIntoPlace takes away its download name. Nothing is remembered
// between calls: state lives in the returned structs and in the files.
const char kStampTable[] = "UPDATE_TARIFFS_VESK";

} // namespace

namespace TariffReplacement {

QString installedName()
{
    return QStringLiteral("tariffs.db");
}

QString downloadName()
{
    return QStringLiteral("tariffs_new.db");
}

// Case matters in the pattern: MM is the month, mm the minutes. The name is unique only to the
// second.
QString movedAsideName(const QDateTime &when)
{
    return QStringLiteral("tariffs_old_") + when.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"))
           + QStringLiteral(".db");
}

Download checkArrived(const QString &path, qint64 expectedSize)
{
    Download d;
    const QFileInfo info(path);
    if (!info.isFile()) {
        d.error = QStringLiteral("Die Datei %1 ist nicht angekommen.").arg(info.fileName());
        return d;
    }
    // A negative size skips the comparison, while 0 demands an empty file. With 1000 expected and
    // 900 on disk the text reads "900 von 1000 Bytes".
    if (expectedSize >= 0 && info.size() != expectedSize) {
        d.error = QStringLiteral("Die Datei %1 ist unvollständig (%2 von %3 Bytes).")
                      .arg(info.fileName())
                      .arg(info.size())
                      .arg(expectedSize);
        return d;
    }
    d.usable = true;
    return d;
}

Download checkDownload(const QString &path, qint64 expectedSize)
{
    Download d = checkArrived(path, expectedSize);
    if (!d.usable)
        return d;
    // The success of checkArrived is withdrawn until the content has passed too, so every early
    // return below reports an unusable file.
    d.usable = false;
    const QFileInfo info(path);
    PSQLiteDatabase db(path);
    if (!db.open()) {
        d.error = QStringLiteral("Die Datei %1 lässt sich nicht öffnen.").arg(info.fileName());
        return d;
    }
    db.exec(QStringLiteral("PRAGMA integrity_check;"));
    // An intact database answers with the single row "ok". If the query returns no rows, value()
    // yields an empty string, which fails the comparison as well.
    const QString integrity = db.rows().value(0).value(0);
    if (!db.lastError().isEmpty() || integrity != QLatin1String("ok")) {
        d.error = QStringLiteral("Die Datei %1 ist beschädigt.").arg(info.fileName());
        db.close();
        return d;
    }
    if (!db.tableExists(QStringLiteral("MEDIKAMENTE"))
        || !db.tableExists(QString::fromLatin1(kStampTable))) {
        d.error = QStringLiteral("Der Datei %1 fehlen Tabellen der Tarife.").arg(info.fileName());
        db.close();
        return d;
    }
    d.stamp = readUpdateStamp(db, QString::fromLatin1(kStampTable));
    db.close();
    bool number = false;
    // Only the success flag counts here; an empty or non-numeric stamp is refused.
    d.stamp.toULongLong(&number);
    if (!number) {
        d.error
            = QStringLiteral("Die Datei %1 hat kein gültiges Update-Datum.").arg(info.fileName());
        return d;
    }
    d.usable = true;
    return d;
}

Installed readInstalled(const QString &path)
{
    Installed installed;
    if (!QFileInfo(path).isFile())
        return installed;
    // Set before opening, so a file that exists but cannot be read is never taken for a missing
    // one, which compareWithInstalled would answer with Newer.
    installed.state = Installed::Unreadable;
    PSQLiteDatabase db(path);
    if (!db.open())
        return installed;
    bool ok = false;
    const QList<OwnMedicament> rows = OwnMedicaments::read(db, &ok);
    if (ok) {
        installed.state = Installed::Readable;
        installed.medicaments = OwnMedicaments::forCarrying(rows);
        installed.stamp = readUpdateStamp(db, QString::fromLatin1(kStampTable));
    }
    db.close();
    return installed;
}

Age compareWithInstalled(const Download &download, const Installed &installed)
{
    switch (installed.state) {
    case Installed::Missing:
        return Age::Newer;
    case Installed::Unreadable:
        return Age::Unknown;
    case Installed::Readable:
        break;
    }
    if (isLaterStamp(download.stamp, installed.stamp))
        return Age::Newer;
    // Asked in the other direction: when neither stamp is later than the other, the result is
    // Same.
    return isLaterStamp(installed.stamp, download.stamp) ? Age::Older : Age::Same;
}

bool carryOwnMedicaments(const QString &downloadPath, const QList<OwnMedicament> &rows,
                         QString *error)
{
    if (!QFileInfo(downloadPath).isFile()) {
        if (error)
            *error = QStringLiteral("Die neue Tarif-Datenbank fehlt.");
        return false;
    }
    PSQLiteDatabase db(downloadPath);
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("Die neue Tarif-Datenbank lässt sich nicht öffnen.");
        return false;
    }
    const bool ok = OwnMedicaments::replaceAll(db, rows, error);
    db.close();
    return ok;
}

bool swapIntoPlace(const QString &tariffsFolder, const QDateTime &when, QString *error,
                   bool keepAside, QString *keptPath)
{
    const QDir dir(tariffsFolder);
    const QString installed = dir.filePath(installedName());
    const QString download = dir.filePath(downloadName());
    const QString aside = dir.filePath(movedAsideName(when));
    const bool hadInstalled = QFile::exists(installed);
    // QFile::rename does not overwrite an existing file, so the installed name must be free before
    // the download can take it. A failure here has changed nothing.
    if (hadInstalled && !QFile::rename(installed, aside)) {
        if (error)
            *error = QStringLiteral("Die bisherige Tarif-Datenbank konnte nicht umbenannt werden.");
        return false;
    }
    if (!QFile::rename(download, installed)) {
        // Puts the old database back; if that fails too, the message gives the path where it now
        // lies.
        if (hadInstalled && !QFile::rename(aside, installed)) {
            if (error)
                *error = QStringLiteral(
                             "Die neue Tarif-Datenbank konnte nicht installiert werden, und die "
                             "bisherige liegt unter %1.")
                             .arg(aside);
            return false;
        }
        if (error)
            *error = QStringLiteral(
                "Die neue Tarif-Datenbank konnte nicht installiert werden; die bisherige "
                "ist unverändert.");
        return false;
    }
    if (hadInstalled && keepAside) {
        // Written only if there was an installed database to keep; otherwise the caller's string
        // stays as it was.
        if (keptPath)
            *keptPath = aside;
    } else if (hadInstalled) {
        // The new database is already in place, so the outcome of this removal does not affect the
        // result.
        QFile::remove(aside);
    }
    return true;
}

} // namespace TariffReplacement
