// Backup settings, backup files, rotation, backup.log, restore plans and backauto.
#include "backuprules.h"

#include "aes.h"
#include "basetext.h"
#include "cryptfile.h"
#include "databaseguard.h"
#include "databasesnapshot.h"
#include "files.h"
#include "foldercontainer.h"
#include "inilines.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "savefile.h"
#include "sendjournal.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>
#include <QCoreApplication>
#include <QSet>
#include <QTextCodec>

#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backup {

namespace {

const char MinimalTrailer[] = "_VESK_DAT_OPT_BACKUP_ENCRYPTED_COMPRESSED_V001";
const char FullTrailer[] = "_VESK_BACKUP_ENCRYPTED_COMPRESSED_V001";

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

const char NoPracticeDatabaseText[]
    = "Es ist keine Praxis-Datenbank verbunden: es wird kein Backup gemacht.";

// The practice database as the connection opens it: the program folder, "/" and the name read
// by practiceDatabaseName (a name beginning with "/" too stays below the folder; "../" leads out
// of it). "" for no name.
QString practiceDatabasePath(const QString &databaseFile, const QString &programFolder)
{
    const QString name = practiceDatabaseName(databaseFile);
    if (name.isEmpty() || programFolder.isEmpty())
        return QString();
    return QDir::cleanPath(withoutTrailingSlashes(programFolder) + QLatin1Char('/') + name);
}

// A folder as the file system holds it: cleaned, the links on the way resolved; cleaned only
// when it does not exist. A folder chosen through a link (a medium, an own folder, the home
// folder) is the same folder as its real path: paths below it are compared resolved.
QString resolvedFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(withoutTrailingSlashes(folder));
    const QString real = QFileInfo(clean).canonicalFilePath();
    return real.isEmpty() ? clean : real;
}

// The practice database's path with the program folder resolved; the name's own parts (a linked
// folder below the program folder, a link as the file) stay as they are.
QString resolvedPracticeDatabasePath(const QString &databaseFile, const QString &programFolder)
{
    if (programFolder.isEmpty())
        return QString();
    return practiceDatabasePath(databaseFile, resolvedFolder(programFolder));
}

// The path of `path` below the folder root ("a/b.db"), "" when it does not lie below it.
QString pathBelow(const QString &path, const QString &root)
{
    const QString folder = QDir::cleanPath(root);
    const QString file = QDir::cleanPath(path);
    if (folder == QLatin1String("/"))
        return file.mid(1);
    return file.startsWith(folder + QLatin1Char('/')) ? file.mid(folder.size() + 1) : QString();
}

QString readBackupKey(const QString &iniFile, const QString &group, const QString &key)
{
    PIniFile ini(iniFile);
    if (!ini.isLoaded())
        return QString();
    ini.setGroup(group);
    return ini.readEntry(key);
}

// The kind a backup file in a target folder is of, by its name and trailer; false for others.
bool backupKindOf(const QString &path, Kind *kind)
{
    static const QRegularExpression name(
        QStringLiteral("^(backup_dat_vesk|backup_vesk0000)_\\d{8}_\\d{6}$"));
    const QRegularExpressionMatch m = name.match(QFileInfo(path).fileName());
    if (!m.hasMatch())
        return false;
    const QByteArray trailer = Container::readTrailer(path);
    if (m.captured(1) == QLatin1String("backup_dat_vesk")) {
        *kind = Kind::Minimal;
        return trailer.startsWith(MinimalTrailer);
    }
    if (trailer.startsWith(FullTrailer)) {
        *kind = Kind::Full;
        return true;
    }
    if (!trailer.isEmpty() && trailer.startsWith("_VESK_"))
        return false;
    *kind = Kind::Automatic;
    return true;
}

// Whether the folder container's source-path element is present: without it the root record
// (the integer 2, "2", a zero byte) follows the check value at once.
bool hasStoredSourcePath(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    Container::ElementReader r(in);
    if (r.readZeroText(64) != Container::FolderMarker)
        return false;
    r.readZeroText(64);
    const qint32 n = r.readInt();
    if (!r.ok())
        return false;
    if (n != 2)
        return true;
    char tag[2];
    return !(r.readRaw(tag, 2) && tag[0] == '2' && tag[1] == '\0');
}

QMutex &ownBackupsMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &ownBackupsFile()
{
    static QString file;
    return file;
}

// A backup file's path as it is listed: absolute and clean.
QString listedPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// One entry of the list: the backup's path, the patients its practice database held when it
// was written (-1: not known, a backup of an earlier version or one without practice database),
// whether it was written to be rotated (the next rotation deletes it) and whether a rotation
// kept it (every rotation looks at it again).
struct Listed
{
    QString path;
    qint64 patients = -1;
    bool rotating = false;
    bool kept = false;
    // The cases its practice database held ("nr/f_nr"), when known.
    bool casesKnown = false;
    QStringList cases;
    // The work its practice database held (practiceWork: services, invoices, payments), when
    // known.
    bool workKnown = false;
    QStringList work;
    // A backup being written: its name claimed, not yet whole ("host:pid" of the program writing
    // it). Left in the list by a run that was killed: the next run removes what it left.
    QString running;
};

const char RotatingMark[] = "rotierend";
const char KeptMark[] = "behalten";
const char CasesMark[] = "F:"; // then the cases, one a line, compressed and in base 64
const char WorkMark[] = "W:";  // then the work, one a line, compressed and in base 64
const char RunningMark[] = "laufend:"; // then host and process id of the run writing it

// A field of lines: its mark, then the lines compressed and in base 64 (nothing for none).
QByteArray linesField(const char *mark, const QStringList &lines)
{
    return mark
           + (lines.isEmpty() ? QByteArray()
                              : qCompress(lines.join(QLatin1Char('\n')).toUtf8()).toBase64());
}

bool readLinesField(const char *mark, const QByteArray &field, QStringList *lines)
{
    if (!field.startsWith(mark))
        return false;
    const QByteArray packed = field.mid(int(qstrlen(mark)));
    lines->clear();
    if (packed.isEmpty())
        return true;
    const QByteArray text = qUncompress(QByteArray::fromBase64(packed));
    if (text.isEmpty())
        return false;
    *lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    return true;
}

// The list as it stands; the caller holds ownBackupsMutex(). A line is the path, then on request
// a tab and the count of patients, a tab and the cases ("F:"), a tab and the work ("W:", not in
// the lines of earlier versions), then a tab and "rotierend" for a backup written to be rotated,
// then a tab and "behalten" for one a rotation kept.
// *readable is false when the list is there but cannot be read whole: it is never written anew
// from that.
QList<Listed> readListed(bool *readable = nullptr)
{
    QList<Listed> listed;
    QFile f(ownBackupsFile());
    if (readable)
        *readable = ownBackupsFile().isEmpty() || !f.exists();
    if (!ownBackupsFile().isEmpty() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return listed;
        if (readable)
            *readable = true;
        for (const QByteArray &line : bytes.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QByteArrayList fields = line.split('\t');
            Listed l;
            if (fields.size() > 1 && fields.last().startsWith(RunningMark)) {
                l.running = QString::fromUtf8(fields.last().mid(int(qstrlen(RunningMark))));
                fields.removeLast();
            }
            if (fields.size() > 1 && fields.last() == KeptMark) {
                l.kept = true;
                fields.removeLast();
            }
            if (fields.size() > 1 && fields.last() == RotatingMark) {
                l.rotating = true;
                fields.removeLast();
            }
            if (fields.size() > 1 && readLinesField(WorkMark, fields.last(), &l.work)) {
                l.workKnown = true;
                fields.removeLast();
            }
            if (fields.size() > 1 && readLinesField(CasesMark, fields.last(), &l.cases)) {
                l.casesKnown = true;
                fields.removeLast();
            }
            bool ok = false;
            const qint64 patients = fields.size() > 1 ? fields.last().toLongLong(&ok) : -1;
            if (ok) {
                l.patients = patients;
                fields.removeLast();
            }
            l.path = QString::fromUtf8(fields.join('\t'));
            listed << l;
        }
    }
    return listed;
}

int indexOfListed(const QList<Listed> &listed, const QString &path)
{
    for (int i = 0; i < listed.size(); ++i)
        if (listed.at(i).path == path)
            return i;
    return -1;
}

// Changes the list under a lock that every program sharing it takes: the in-process mutex and a
// lock file beside the list (two workstations working in one program folder write the same list).
// An entry whose file is not found stays: its medium may be elsewhere (two disks used in turn at
// one mount point, a disk of another workstation sharing this program folder, a medium not
// plugged in), and its rotation comes when the medium is back. Entries go only where a rotation,
// a failed or cancelled run or the removal of a killed run's debris takes them out. False, with
// *error naming it, when the list could not be locked or written; then it is as it was.
bool changeListed(const std::function<void(QList<Listed> &)> &change, QString *error = nullptr)
{
    QMutexLocker lock(&ownBackupsMutex());
    if (ownBackupsFile().isEmpty())
        return false;
    QLockFile fileLock(ownBackupsFile() + QStringLiteral(".lock"));
    // Held for a few file operations only: one older than this was left by a program that died.
    fileLock.setStaleLockTime(60000);
    if (!fileLock.tryLock(120000)) {
        // A lock file that cannot be made (a full disk, no right to write the folder) is no
        // other program's lock.
        if (error)
            *error = fileLock.error() == QLockFile::LockFailedError
                         ? QStringLiteral("Die Liste der eigenen Backups\n\n%1\n\nist von einem "
                                          "anderen Programm gesperrt.")
                               .arg(ownBackupsFile())
                         : QStringLiteral("Die Sperrdatei %1 der Liste der eigenen Backups kann "
                                          "nicht angelegt werden (Datenträger voll oder keine "
                                          "Schreibberechtigung). Die Liste bleibt, wie sie ist.")
                               .arg(QDir::toNativeSeparators(ownBackupsFile() + QStringLiteral(".lock")));
        return false;
    }
    bool readable = false;
    const QList<Listed> before = readListed(&readable);
    if (!readable) {
        if (error)
            *error = QStringLiteral("Die Liste der eigenen Backups\n\n%1\n\nkann nicht gelesen "
                                    "werden. Sie bleibt, wie sie ist.")
                         .arg(ownBackupsFile());
        return false;
    }
    QList<Listed> kept;
    for (const Listed &l : before)
        if (indexOfListed(kept, l.path) < 0)
            kept << l;
    change(kept);
    QByteArray bytes;
    for (const Listed &l : kept) {
        bytes += l.path.toUtf8();
        if (l.patients >= 0 || l.kept || l.rotating || l.casesKnown)
            bytes += '\t' + QByteArray::number(l.patients);
        if (l.casesKnown)
            bytes += '\t' + linesField(CasesMark, l.cases);
        if (l.casesKnown && l.workKnown)
            bytes += '\t' + linesField(WorkMark, l.work);
        if (l.rotating)
            bytes += QByteArray("\t") + RotatingMark;
        if (l.kept)
            bytes += QByteArray("\t") + KeptMark;
        if (!l.running.isEmpty())
            bytes += QByteArray("\t") + RunningMark + l.running.toUtf8();
        bytes += '\n';
    }
    QString why;
    if (writeSecretFile(ownBackupsFile(), bytes, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

// Adds one backup with the patients it holds, and whether it was written to be rotated. The list
// only spares the user's own backups from rotation: a backup not listed is never rotated. ""
// when listed (or when no list is kept), else the message why not.
QString addOwnBackup(const QString &path, qint64 patients, bool rotating, bool casesKnown,
                     const QStringList &cases, bool workKnown, const QStringList &work)
{
    const QString listed = listedPath(path);
    QString error;
    if (changeListed(
            [&](QList<Listed> &list) {
                const int i = indexOfListed(list, listed);
                if (i >= 0)
                    list.removeAt(i);
                list << Listed{listed,   patients, rotating, false, casesKnown,
                               cases,    workKnown, work,    QString()};
            },
            &error)
        || error.isEmpty())
        return QString();
    return QStringLiteral("Das Backup wurde nicht in die Liste der eigenen Backups eingetragen "
                          "und wird deshalb nie rotiert: ")
           + error;
}

// The cases of a practice database (the file read only, never created): "nr/f_nr" for each
// distinct patient and case number of the patient table (a row per case), sorted. False when it
// cannot be read or has no patient table.
bool practiceCases(const QString &databaseFile, QStringList *cases)
{
    cases->clear();
    if (!QFileInfo(databaseFile).isFile())
        return false;
    bool ok = false;
    QString openError;
    sqlite3 *db = DatabaseGuard::openForReading(databaseFile, 5000, &openError);
    if (db) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT DISTINCT trim(nr), trim(coalesce(f_nr, '')) "
                               "FROM patienten_1_vesk WHERE trim(coalesce(nr, '')) <> '' "
                               "ORDER BY 1, 2;",
                               -1, &statement, nullptr)
            == SQLITE_OK) {
            int step;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                *cases << QString::fromUtf8(reinterpret_cast<const char *>(
                              sqlite3_column_text(statement, 0)))
                              + QLatin1Char('/')
                              + QString::fromUtf8(reinterpret_cast<const char *>(
                                  sqlite3_column_text(statement, 1)));
            ok = step == SQLITE_DONE;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (!ok)
        cases->clear();
    return ok;
}

// The work a practice database holds, as the rotation compares it (the file read only, never
// created), one line each, sorted:
//   "L" and a service's content: patient, case, date, position and quantity, open and billed
//       alike (billing moves a service from the open ones to the billed ones; it stays the same
//       service); an open row that is the copy of a billed one (an invoice being changed) is not
//       counted twice;
//   "R" and an invoice: its number, patient and case (a number taken again by another case is
//       another invoice);
//   "Z" and an invoice's payment: the invoice as above and the amount paid, in Rappen;
//   "X" and the number of an invoice undone (its number freed on purpose, as recorded in the
//       database when it is freed), a line for each time;
//   "D" and a case deleted through the program ("nr/f_nr", as recorded in the database with the
//       deletion), a line for each time (a number given again and deleted again is recorded
//       again);
//   "Y", an invoice number and the Rappen the program recorded as taken back from its payments:
//       amounts lowered by hand in the payments window and reversals booked from a bank's file;
//   "E", a service's content as for "L", then the number of its record: a service the database
//       recorded as deleted, or as it was before a correction (servicedeletions.h);
//   "S" and the last number the database gave a record of a service deleted (0 before the
//       first): the records numbered above it were made after this database was copied.
// A table the database does not have counts as empty; false when it cannot be read.
bool practiceWork(const QString &databaseFile, QStringList *work)
{
    work->clear();
    if (!QFileInfo(databaseFile).isFile())
        return false;
    QString openError;
    sqlite3 *db = DatabaseGuard::openForReading(databaseFile, 5000, &openError);
    if (!db)
        return false;
    const auto text = [](sqlite3_stmt *statement, int column) {
        return QString::fromUtf8(
                   reinterpret_cast<const char *>(sqlite3_column_text(statement, column)))
            .trimmed()
            .replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    const auto hasTable = [&](const char *table) {
        sqlite3_stmt *statement = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(db,
                               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;",
                               -1, &statement, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
        return found;
    };
    // Runs a statement of our own text and hands each row to `row`; false on any error.
    const auto each = [&](const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *statement = nullptr;
        bool ok = false;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
            int step;
            while ((step = sqlite3_step(statement)) == SQLITE_ROW)
                row(statement);
            ok = step == SQLITE_DONE;
        }
        sqlite3_finalize(statement);
        return ok;
    };
    const auto quantity = [](sqlite3_stmt *statement, int column) {
        return QString::number(sqlite3_column_double(statement, column), 'g', 12);
    };
    const auto service = [&](sqlite3_stmt *statement) {
        *work << QStringLiteral("L\t%1/%2\t%3\t%4\t%5")
                     .arg(text(statement, 0), text(statement, 1),
                          dateToStored(text(statement, 2)), text(statement, 3),
                          quantity(statement, 4));
    };
    bool ok = true;
    if (hasTable("rechpos_1_vesk"))
        ok = ok
             && each("SELECT k_nr, k_f_nr, datum, pos_nr, anzahl FROM rechpos_1_vesk "
                     "WHERE trim(coalesce(r_nr, '')) IN ('', 'V', '0');",
                     service);
    if (hasTable("r_rechpos_1_vesk"))
        ok = ok && each("SELECT k_nr, k_f_nr, datum, pos_nr, anzahl FROM r_rechpos_1_vesk;", service);
    // The numbers of the records are given once (AUTOINCREMENT), in the order the records were
    // made on this database, whatever the clock of the workstation that made them.
    if (hasTable("leistungen_geloescht_vesk"))
        ok = ok
             && each("SELECT pat, fall, datum, pos_nr, anzahl, lfd FROM leistungen_geloescht_vesk;",
                     [&](sqlite3_stmt *statement) {
                         *work << QStringLiteral("E\t%1/%2\t%3\t%4\t%5\t%6")
                                      .arg(text(statement, 0), text(statement, 1),
                                           dateToStored(text(statement, 2)), text(statement, 3),
                                           quantity(statement, 4))
                                      .arg(sqlite3_column_int64(statement, 5));
                     });
    qint64 sequence = 0;
    if (hasTable("sqlite_sequence"))
        ok = ok
             && each("SELECT seq FROM sqlite_sequence WHERE name = 'leistungen_geloescht_vesk';",
                     [&](sqlite3_stmt *statement) {
                         sequence = qMax(sequence, sqlite3_column_int64(statement, 0));
                     });
    *work << QStringLiteral("S\t%1").arg(sequence);
    if (hasTable("r_vesk"))
        ok = ok
             && each("SELECT nr, pat_nr, pat_fallnr, bezahlt_betrag FROM r_vesk "
                     "WHERE trim(coalesce(nr, '')) <> '';",
                     [&](sqlite3_stmt *statement) {
                         const QString invoice = QStringLiteral("%1/%2/%3").arg(
                             text(statement, 0), text(statement, 1), text(statement, 2));
                         *work << QStringLiteral("R\t") + invoice;
                         const qint64 paid = qRound64(
                             text(statement, 3).remove(QLatin1Char('\'')).toDouble() * 100);
                         if (paid > 0)
                             *work << QStringLiteral("Z\t%1\t%2").arg(invoice).arg(paid);
                     });
    // The record of deletions names the table of each record; an older one without that column
    // holds cases only.
    if (hasTable("faelle_geloescht_vesk")) {
        bool named = false;
        ok = ok
             && each("SELECT name FROM pragma_table_info('faelle_geloescht_vesk');",
                     [&](sqlite3_stmt *statement) {
                         named = named
                                 || text(statement, 0).compare(QLatin1String("tabelle"),
                                                               Qt::CaseInsensitive)
                                        == 0;
                     });
        if (named)
            ok = ok
                 && each("SELECT trim(pat) FROM faelle_geloescht_vesk "
                         "WHERE lower(trim(tabelle)) = 'r_patienten_1_vesk';",
                         [&](sqlite3_stmt *statement) {
                             *work << QStringLiteral("X\t") + text(statement, 0);
                         });
        // A row without a table named is a case; a case's key is never of one value only.
        ok = ok
             && each(named ? QByteArray("SELECT trim(pat), trim(fall) FROM "
                                        "faelle_geloescht_vesk WHERE lower(trim(coalesce(tabelle, "
                                        "''))) IN ('', 'patienten_1_vesk') AND "
                                        "trim(coalesce(fall, '')) <> '';")
                           : QByteArray("SELECT trim(pat), trim(fall) FROM "
                                        "faelle_geloescht_vesk WHERE trim(coalesce(fall, '')) "
                                        "<> '';"),
                     [&](sqlite3_stmt *statement) {
                         *work << QStringLiteral("D\t%1/%2").arg(text(statement, 0),
                                                                 text(statement, 1));
                     });
    }
    // What the payments window and the booking recorded as taken back, by invoice number: a
    // hand entry below zero, a reversal (its amount, whatever its sign).
    QHash<QString, qint64> takenBack;
    const auto takeBack = [&](sqlite3_stmt *statement) {
        const qint64 rappen
            = qRound64(text(statement, 1).remove(QLatin1Char('\'')).toDouble() * 100);
        const QString kind = text(statement, 2);
        if (kind == QLatin1String("5"))
            takenBack[text(statement, 0)] += qAbs(rappen);
        else if (rappen < 0)
            takenBack[text(statement, 0)] -= rappen;
    };
    if (hasTable("esr_vermerke_vesk"))
        ok = ok
             && each("SELECT trim(nr), betrag, 'H' FROM esr_vermerke_vesk WHERE trim(art) = 'H' "
                     "AND trim(coalesce(nr, '')) <> '';",
                     takeBack);
    if (hasTable("esr_zahlungen_vesk"))
        ok = ok
             && each("SELECT trim(nr), betrag, '5' FROM esr_zahlungen_vesk WHERE trim(art) = '5' "
                     "AND trim(coalesce(nr, '')) <> '';",
                     takeBack);
    for (auto it = takenBack.constBegin(); it != takenBack.constEnd(); ++it)
        if (it.value() > 0)
            *work << QStringLiteral("Y\t%1\t%2").arg(it.key()).arg(it.value());
    sqlite3_close_v2(db);
    if (!ok)
        work->clear();
    else
        work->sort();
    return ok;
}

// The patients among the cases: their distinct numbers.
qint64 patientsOf(const QStringList &cases)
{
    QSet<QString> numbers;
    for (const QString &c : cases)
        numbers.insert(c.left(c.lastIndexOf(QLatin1Char('/'))));
    return numbers.size();
}

// This program's mark on a backup it is writing: host and process id.
QString runningMark()
{
    return QSysInfo::machineHostName() + QLatin1Char(':')
           + QString::number(QCoreApplication::applicationPid());
}

// Whether the run that claimed a backup (its mark, its file and the temporary files beside it) is
// gone: on this host its process is no longer there; on another host (two workstations backing up
// into one shared folder) nothing of it was written for a long time.
bool runGone(const QString &mark, const QFileInfoList &files)
{
    const int colon = mark.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const qint64 pid = mark.mid(colon + 1).toLongLong(&ok);
    if (colon > 0 && ok && mark.left(colon) == QSysInfo::machineHostName()) {
        if (pid == QCoreApplication::applicationPid())
            return false;
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-12 * 3600);
    for (const QFileInfo &f : files)
        if (f.lastModified().toUTC() > longAgo)
            return false;
    return true;
}

// The temporary files that the writing of `claimed` makes beside it: its name, a dot and a few
// letters or digits (Platform::AtomicWriter), plain files only.
QFileInfoList temporariesOf(const QString &claimed)
{
    static const QRegularExpression suffix(QStringLiteral("^\\.[0-9a-z]{1,6}$"));
    const QFileInfo info(claimed);
    QFileInfoList found;
    for (const QFileInfo &f :
         QDir(info.path()).entryInfoList({info.fileName() + QStringLiteral(".*")},
                                         QDir::Files | QDir::Hidden | QDir::System)) {
        if (!f.isSymLink() && suffix.match(f.fileName().mid(info.fileName().size())).hasMatch())
            found << f;
    }
    return found;
}

// What runs of this program folder that were killed half-way (a power cut, the program ended by
// force) left in the target folders: the claimed name, still empty, and the temporary file of
// the backup. Removed when their run is gone; a claimed name that holds a whole backup (the run
// died after it was in place) stays and is listed as a backup. The paths removed.
QStringList removeDebris()
{
    QStringList removed;
    changeListed([&](QList<Listed> &list) {
        for (int i = list.size() - 1; i >= 0; --i) {
            Listed &l = list[i];
            if (l.running.isEmpty())
                continue;
            QFileInfoList files = temporariesOf(l.path);
            const QFileInfo claimed(l.path);
            if (claimed.exists())
                files.prepend(claimed);
            // Nothing of it found: its medium may be elsewhere (another disk in the drive); the
            // entry waits until the medium is back.
            if (files.isEmpty())
                continue;
            if (!runGone(l.running, files))
                continue;
            for (const QFileInfo &f : temporariesOf(l.path))
                if (QFile::remove(f.filePath()))
                    removed << f.filePath();
            const QFileInfo now(l.path);
            if (now.exists() && !now.isSymLink() && now.isFile() && now.size() > 0) {
                l.running.clear();
                continue;
            }
            if (now.exists() && now.size() == 0 && QFile::remove(l.path))
                removed << l.path;
            if (!QFileInfo::exists(l.path))
                list.removeAt(i);
        }
    });
    return removed;
}

// Marks the claimed name as a backup being written, so that the next run finds what this one
// leaves when it is killed half-way (nothing is marked when the list is not kept).
void markRunning(const QString &path)
{
    const QString listed = listedPath(path);
    changeListed([&](QList<Listed> &list) {
        const int i = indexOfListed(list, listed);
        if (i >= 0)
            list.removeAt(i);
        Listed l;
        l.path = listed;
        l.running = runningMark();
        list << l;
    });
}

void forgetRunning(const QString &path)
{
    const QString listed = listedPath(path);
    changeListed([&](QList<Listed> &list) {
        const int i = indexOfListed(list, listed);
        if (i >= 0 && !list.at(i).running.isEmpty())
            list.removeAt(i);
    });
}

// Whether the folder is where a file system is mounted now (a disk, a stick, a network share).
bool isMountPoint(const QString &folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return false;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (mounts.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : mounts.readAll().split('\n')) {
            const QByteArrayList fields = line.split(' ');
            if (fields.size() < 5)
                continue;
            // Blanks and the like are written as octal escapes ("\040").
            QByteArray point;
            const QByteArray &raw = fields.at(4);
            for (int i = 0; i < raw.size(); ++i) {
                if (raw.at(i) == '\\' && i + 3 < raw.size()) {
                    bool ok = false;
                    const int c = raw.mid(i + 1, 3).toInt(&ok, 8);
                    if (ok) {
                        point += char(c);
                        i += 3;
                        continue;
                    }
                }
                point += raw.at(i);
            }
            if (QString::fromUtf8(point) == path)
                return true;
        }
        return false;
    }
    struct stat own {}, parent {};
    return ::stat(QFile::encodeName(path).constData(), &own) == 0
           && ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &parent) == 0
           && own.st_dev != parent.st_dev;
}

// Whether the folder holds nothing at all.
bool folderEmpty(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

// Why no backup may be written into `targetFolder` now while none is listed for it yet (the first
// night), "" when it may: the folder lies below a place where media are mounted (/media,
// /run/media, /mnt), holds nothing at all, and lies on the same file system as that place itself,
// so no medium is mounted on it or above it. It is then the mount point of a disk or stick not
// plugged in (or a folder on the system disk beneath it), and what would be written lands on the
// disk of this computer. An empty folder on a medium that is mounted lies on the medium's file
// system and is written.
QString unmountedMediumRefusal(const QString &targetFolder)
{
    const QString path = QFileInfo(targetFolder).canonicalFilePath();
    if (path.isEmpty())
        return QString();
    for (const QString &place : {QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt")}) {
        if (path != place && !path.startsWith(place + QLatin1Char('/')))
            continue;
        struct stat target {}, mediaPlace {};
        if (::stat(QFile::encodeName(path).constData(), &target) != 0
            || ::stat(QFile::encodeName(place).constData(), &mediaPlace) != 0
            || target.st_dev != mediaPlace.st_dev || !folderEmpty(targetFolder))
            return QString();
        return QStringLiteral("Der Zielordner\n\n%1\n\nist leer und liegt auf der Festplatte "
                              "dieses Computers, nicht auf einem Sicherungsmedium: das Medium "
                              "(Festplatte, Stick oder Netzlaufwerk), das unter %2 eingebunden "
                              "wird, ist nicht eingesteckt oder nicht verbunden. Das Backup wurde nicht "
                              "geschrieben; es würde sonst auf die Festplatte dieses Computers "
                              "statt auf das Medium gelangen.\n\nSchliessen Sie das Medium an und "
                              "starten Sie das Backup erneut. Soll das Backup wirklich in diesen "
                              "Ordner auf dieser Festplatte, legen Sie eine beliebige Datei hinein; "
                              "dann wird er beschrieben.")
            .arg(targetFolder, place);
    }
    return QString();
}

// Whether the folder lies on a file system of its own: neither the system's ("/") nor the
// program folder's. A mount point without its medium is a folder of the disk beneath; a folder
// on a medium that is there (a stick, a disk) lies on the medium.
bool onMediumOfItsOwn(const QString &folder, const QString &programFolder)
{
    struct stat own {}, system {}, program {};
    if (::stat(QFile::encodeName(folder).constData(), &own) != 0
        || ::stat("/", &system) != 0)
        return false;
    const bool programSeen
        = ::stat(QFile::encodeName(programFolder).constData(), &program) == 0;
    return own.st_dev != system.st_dev && (!programSeen || own.st_dev != program.st_dev);
}

// Why no backup may be written into `targetFolder` now, "" when it may: backups of this program
// folder are listed for it, none of them is there, and the folder holds nothing at all, has no
// file system mounted on it and lies on the system's or the program folder's disk. Then it is a
// mount point without its medium (a disk or stick not plugged in, a network share not
// connected), and what would be written lands on the disk the mount point lies on, hidden for
// good once the medium is back. When the medium is there (the folder on it emptied by hand),
// *note names the backups that are gone and the backup is written. Before the first backup
// listed there, unmountedMediumRefusal decides.
QString absentMediumRefusal(const QString &targetFolder, const QString &programFolder,
                            QString *note)
{
    const QString folder = listedPath(targetFolder);
    QStringList listedThere;
    {
        QMutexLocker lock(&ownBackupsMutex());
        for (const Listed &l : readListed())
            if (l.running.isEmpty() && QFileInfo(l.path).path() == folder)
                listedThere << l.path;
    }
    if (listedThere.isEmpty())
        return unmountedMediumRefusal(targetFolder);
    for (const QString &path : listedThere)
        if (QFileInfo::exists(path))
            return QString();
    if (!folderEmpty(targetFolder))
        return QString();
    std::sort(listedThere.begin(), listedThere.end());
    if (isMountPoint(targetFolder) || onMediumOfItsOwn(targetFolder, programFolder)) {
        *note = QStringLiteral("Im Zielordner\n\n%1\n\nist keines der Backups mehr, die dorthin "
                               "geschrieben wurden (zuletzt %2): sie wurden gelöscht oder "
                               "verschoben. Das neue Backup ist dort.")
                    .arg(targetFolder, listedThere.last());
        return QString();
    }
    return QStringLiteral("Im Zielordner\n\n%1\n\nist keines der Backups zu finden, die dorthin "
                          "geschrieben wurden (zuletzt %2), und der Ordner ist leer: das "
                          "Sicherungsmedium (Festplatte, Stick oder Netzlaufwerk) ist nicht "
                          "eingesteckt oder nicht verbunden. Das Backup wurde nicht geschrieben; "
                          "es würde sonst auf die Festplatte dieses Computers statt auf das "
                          "Medium gelangen.\n\nSchliessen Sie das Medium an und starten Sie das "
                          "Backup erneut. Wurden die Backups dort mit Absicht gelöscht, legen Sie "
                          "eine beliebige Datei in den Ordner; dann wird er wieder beschrieben.")
        .arg(targetFolder, listedThere.last());
}

// Why the folder `source` cannot be backed up now, "" when it can: it holds nothing at all (the
// mount point of a network share or disk not connected). A backup of it would hold nothing.
QString emptySourceRefusal(const QString &source)
{
    if (!folderEmpty(source))
        return QString();
    return QStringLiteral("Der Quellordner\n\n%1\n\nist leer: ist das Laufwerk oder "
                          "Netzlaufwerk, das dort eingebunden wird, nicht verbunden? Es wurde "
                          "kein Backup erstellt.")
        .arg(source);
}

// The stamp one second later ("" when it is no stamp).
QString nextStamp(const QString &stamp)
{
    const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("_yyyyMMdd_hhmmss"));
    return when.isValid() ? stampOf(when.addSecs(1)) : QString();
}

} // namespace

void setOwnBackupsList(const QString &file)
{
    QMutexLocker lock(&ownBackupsMutex());
    ownBackupsFile() = file;
}

QStringList ownBackups()
{
    QMutexLocker lock(&ownBackupsMutex());
    QStringList paths;
    for (const Listed &l : readListed())
        if (l.running.isEmpty())
            paths << l.path;
    return paths;
}

QStringList targetFolders(const QString &iniFile)
{
    PIniFile ini(iniFile);
    if (!ini.isLoaded())
        return {};
    ini.setGroup(QStringLiteral("Backup"));
    const QString choice = ini.readEntry(QStringLiteral("Ablage"), QStringLiteral("1"));
    QStringList keys;
    if (choice == QLatin1String("alle"))
        keys = QStringList{QStringLiteral("1. Zielordner"), QStringLiteral("2. Zielordner"),
                           QStringLiteral("3. Zielordner")};
    else if (choice == QLatin1String("2") || choice == QLatin1String("3"))
        keys = QStringList{choice + QStringLiteral(". Zielordner")};
    else
        keys = QStringList{QStringLiteral("1. Zielordner")};
    QStringList folders;
    for (const QString &key : keys) {
        const QString folder = ini.readEntry(key).trimmed();
        if (!folder.isEmpty())
            folders << folder;
    }
    return folders;
}

bool overwriteEnabled(const QString &iniFile)
{
    PIniFile ini(iniFile);
    ini.setGroup(QStringLiteral("Backup"));
    return ini.isLoaded() && ini.readBoolEntry(QStringLiteral("Ueberschreiben"), false);
}

QStringList extraFiles(const QString &iniFile, const QString &programFolder, QStringList *leftOut)
{
    QStringList files;
    const QStringList items
        = readBackupKey(iniFile, QStringLiteral("Backup"), QStringLiteral("Zusatzdateien"))
              .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QDir root(programFolder);
    const auto notTaken = [leftOut](const QString &item, const QString &why) {
        if (leftOut)
            *leftOut << QStringLiteral("%1: %2").arg(item, why);
    };
    for (const QString &item : items) {
        const QString typed = item.trimmed();
        if (typed.isEmpty())
            continue;
        // "vorlagen\brief.odt" as typed by users of the Windows separator.
        QString name = typed;
        if (!QFileInfo::exists(root.filePath(name)))
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString clean = QDir::cleanPath(name);
        if (QDir::isAbsolutePath(name) || clean == QLatin1String("..")
            || clean.startsWith(QLatin1String("../")) || clean == QLatin1String(".")) {
            notTaken(typed, QStringLiteral("liegt nicht im Programmordner"));
            continue;
        }
        const QFileInfo info(root.filePath(clean));
        if (info.isSymLink()) {
            notTaken(typed, QStringLiteral("ist eine Verknüpfung"));
        } else if (info.isFile()) {
            if (!files.contains(clean))
                files << clean;
        } else if (info.isDir()) {
            // A folder is taken whole: every plain file below it (links are not followed).
            QStringList found;
            QDirIterator it(info.filePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << clean + it.next().mid(info.filePath().size());
            found.sort();
            for (const QString &file : found)
                if (!files.contains(file))
                    files << file;
        } else if (info.exists()) {
            notTaken(typed, QStringLiteral("ist keine gewöhnliche Datei"));
        } else {
            notTaken(typed, QStringLiteral("nicht gefunden"));
        }
    }
    return files;
}

QString extraFilesLeftOutText(const QStringList &leftOut)
{
    if (leftOut.isEmpty())
        return QString();
    return QStringLiteral("Diese \"Zusätzlichen Dateien\" (vesk.ini, [Backup] Zusatzdateien) "
                          "sind nicht im Backup:\n\n%1\n\nEs werden nur Dateien und Ordner im "
                          "Programmordner gesichert.")
        .arg(leftOut.join(QLatin1Char('\n')));
}

QString ownSourceFolder(const QString &iniFile)
{
    return readBackupKey(iniFile, QStringLiteral("Backup"), QStringLiteral("Eigener Quellordner"));
}

bool restoreChooseFolder(const QString &iniFile)
{
    PIniFile ini(iniFile);
    ini.setGroup(QStringLiteral("Restore"));
    return ini.isLoaded() && ini.readBoolEntry(QStringLiteral("Verzeichniswahl"), false);
}

bool storeTargetFolder(const QString &iniFile, const QString &folder)
{
    PIniFile ini(iniFile);
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("Backup"));
    const QString choice = ini.readEntry(QStringLiteral("Ablage"), QStringLiteral("1"));
    const QString key = (choice == QLatin1String("2") || choice == QLatin1String("3"))
                            ? choice
                            : QStringLiteral("1");
    ini.writeEntry(key + QStringLiteral(". Zielordner"),
                   QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return ini.save();
}

bool storeOwnSourceFolder(const QString &iniFile, const QString &folder)
{
    PIniFile ini(iniFile);
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QStringLiteral("Backup"));
    ini.writeEntry(QStringLiteral("Eigener Quellordner"),
                   QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return ini.save();
}

QString stampOf(const QDateTime &when)
{
    return when.toString(QStringLiteral("_yyyyMMdd_hhmmss"));
}

QString backupFileName(const QString &targetFolder, Kind kind, const QString &stamp)
{
    QString name = targetFolder;
    if (!name.endsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('\\')))
        name += QLatin1Char('/');
    return name
           + (kind == Kind::Minimal ? QStringLiteral("backup_dat_vesk")
                                    : QStringLiteral("backup_vesk0000"))
           + stamp;
}

QByteArray trailerText(Kind kind, const QString &stamp)
{
    switch (kind) {
    case Kind::Minimal:
        return MinimalTrailer + stamp.toLatin1();
    case Kind::Full:
        return FullTrailer + stamp.toLatin1();
    case Kind::Automatic:
        break;
    }
    return QByteArray();
}

QString databaseEntry(const QString &databaseFile)
{
    // Read as the connection reads it, so that the file packed is the file the program opens.
    const QString name = practiceDatabaseName(databaseFile);
    if (name.isEmpty() || name == QLatin1String(".") || QDir::isAbsolutePath(name)
        || name == QLatin1String("..") || name.startsWith(QLatin1String("../")))
        return QString();
    return QLatin1Char('/') + name;
}

QString minimalBackupRefusal(const QString &databaseFile, const QString &programFolder)
{
    if (practiceDatabaseName(databaseFile).isEmpty())
        return QString::fromUtf8(NoPracticeDatabaseText);
    const QString entry = databaseEntry(databaseFile);
    if (!entry.isEmpty()) {
        if (programFolder.isEmpty()
            || QFileInfo(withoutTrailingSlashes(programFolder) + entry).isFile())
            return QString();
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nwurde im Programmordner nicht "
                              "gefunden (%2) und kann nicht ins Minimal-Backup aufgenommen "
                              "werden. Es wurde kein Backup erstellt.")
            .arg(databaseFile, withoutTrailingSlashes(programFolder) + entry);
    }
    return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nliegt nicht im Programmordner und kann "
                          "nicht ins Minimal-Backup aufgenommen werden. Es wurde kein Backup "
                          "erstellt; sichern Sie den ganzen Ordner oder die Datenbank selbst.")
        .arg(databaseFile);
}

bool holdsPracticeDatabase(const QString &source, const QString &databaseFile,
                           const QString &programFolder)
{
    const QString real = resolvedPracticeDatabasePath(databaseFile, programFolder);
    return !real.isEmpty() && !pathBelow(real, resolvedFolder(source)).isEmpty();
}

QString linkedDatabaseRefusal(const QString &databaseFile, const QString &programFolder,
                              const QString &source)
{
    if (practiceDatabaseName(databaseFile).isEmpty())
        return QString::fromUtf8(NoPracticeDatabaseText);
    const QString path = practiceDatabasePath(databaseFile, programFolder);
    const QString real = resolvedPracticeDatabasePath(databaseFile, programFolder);
    const QString root = resolvedFolder(source);
    if (path.isEmpty() || pathBelow(real, root).isEmpty())
        return QString();
    // Every step from the folder backed up down to the file, as the backup walks it.
    bool linked = false;
    QString step = root == QLatin1String("/") ? QString() : root;
    for (const QString &part : pathBelow(real, root).split(QLatin1Char('/'))) {
        step += QLatin1Char('/') + part;
        linked = linked || QFileInfo(step).isSymLink();
    }
    if (!linked)
        return QString();
    return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nist eine Verknüpfung oder liegt in "
                          "einem verknüpften Ordner. Verknüpfungen werden nicht gesichert: das "
                          "Backup enthielte die Datenbank nicht. Es wurde kein Backup erstellt; "
                          "sichern Sie den Ordner, in dem die Datenbank wirklich liegt.")
        .arg(path);
}

namespace {

// practiceDatabaseRefusal; without checkContent the file's content is not checked (a backup
// checks the copy it packs: the practice database must be packed whole).
QString practiceRefusal(const QString &databaseFile, const QString &programFolder,
                        bool checkContent)
{
    if (practiceDatabaseName(databaseFile).isEmpty())
        return QString::fromUtf8(NoPracticeDatabaseText);
    const QString path = practiceDatabasePath(databaseFile, programFolder);
    if (path.isEmpty())
        return QString();
    const QString kept = QStringLiteral("Es wurde kein Backup erstellt; ältere Backups bleiben "
                                        "erhalten.");
    // A backup without the practice's data would rotate away the last one that holds them.
    if (!QFileInfo::exists(path))
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nexistiert nicht; es wird kein "
                              "Backup gemacht. Ältere Backups bleiben erhalten.")
            .arg(path);
    if (PSQLiteDatabase::isProtected(path))
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nwurde als nicht in Ordnung "
                              "gemeldet (beim Start oder von einem Backup). Solange sie nicht wiederhergestellt oder eine "
                              "andere verbunden ist, wird nicht gesichert: das Backup nähme den "
                              "Platz eines guten ein. %2")
            .arg(path, kept);
    if (!checkContent)
        return QString();
    const PSQLiteDatabase::Check check = PSQLiteDatabase::checkFile(path, practiceCoreTables());
    if (check.finding == PSQLiteDatabase::Finding::Locked)
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nist gesperrt: ein anderes "
                              "Programm hält die Datei. Schliessen Sie es und wiederholen Sie das "
                              "Backup. %2")
            .arg(path, kept);
    if (!check.text.isEmpty())
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nist nicht in Ordnung:\n%2\n\n%3")
            .arg(path, check.text, kept);
    return QString();
}

QString backupRefusal(Kind kind, const QString &databaseFile, const QString &programFolder,
                      const QString &source, bool checkContent)
{
    const QString path = practiceDatabasePath(databaseFile, programFolder);
    if (path.isEmpty())
        return QString::fromUtf8(NoPracticeDatabaseText);
    if (kind == Kind::Minimal) {
        const QString minimal = minimalBackupRefusal(databaseFile, programFolder);
        if (!minimal.isEmpty())
            return minimal;
    }
    const QString root = QDir::cleanPath(withoutTrailingSlashes(source));
    if (!holdsPracticeDatabase(source, databaseFile, programFolder))
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nliegt nicht im Ordner\n\n%2\n\nder "
                              "gesichert wird; das Backup enthielte sie nicht. Es wurde kein "
                              "Backup erstellt; ältere Backups bleiben erhalten. Legen Sie die "
                              "Datenbank in den Programmordner oder sichern Sie einen Ordner, der "
                              "sie enthält (\"Backup eigener Ordner\").")
            .arg(path, root);
    const QString linked = linkedDatabaseRefusal(databaseFile, programFolder, source);
    if (!linked.isEmpty())
        return linked;
    return practiceRefusal(databaseFile, programFolder, checkContent);
}

} // namespace

QString practiceDatabaseRefusal(const QString &databaseFile, const QString &programFolder)
{
    return practiceRefusal(databaseFile, programFolder, true);
}

QString backupRefusal(Kind kind, const QString &databaseFile, const QString &programFolder,
                      const QString &source)
{
    return backupRefusal(kind, databaseFile, programFolder, source, true);
}

const QStringList &minimalBackupEntries()
{
    static const char *const fixed[] = {"/backauto",
                                        "/backup.log",
                                        "/billopt",
                                        "/vesk.ini",
                                        "/db_con",
                                        "/esr",
                                        "/font",
                                        "/config_1/hideL_kd.cf",
                                        "/config_1/hideL_ga.cf",
                                        "/config_1/hideL_th.cf",
                                        "/config_1/geo_kd.cf",
                                        "/config_1/geo_ga.cf",
                                        "/config_1/geo_th.cf",
                                        "/config_1/patienten_1_vesk001.txt",
                                        "/config_1/patienten_1_vesk001.ini",
                                        "/config_1/patienten_1_vesk002.ini",
                                        "/config_1/patienten_1_vesk003.ini",
                                        "/config_1/therapeuten_1_vesk001.txt",
                                        "/config_1/therapeuten_1_vesk001.ini",
                                        "/config_1/therapeuten_1_vesk002.ini",
                                        "/config_1/zahler_1_vesk001.txt",
                                        "/config_1/zahler_1_vesk001.ini",
                                        "/config_1/zahler_1_vesk002.ini",
                                        "/config_1/zahler_2_vesk001.txt",
                                        "/config_1/zahler_2_vesk001.ini",
                                        "/config_1/zahler_2_vesk002.ini",
                                        "/ocrb/ocrb.pfb",
                                        "/ocrb/ocrb.pfm",
                                        "/pkonto",
                                        "/pmargins",
                                        "/pwd",
                                        "/rgb_input",
                                        "/rgb_list",
                                        "/rtitle",
                                        "/rwerte",
                                        "/wordexcel",
                                        // Written by the program too: the own code lists, the
                                        // invoice logo and the tariff database with the
                                        // practice's own medicaments.
                                        "/_rfecode.txt",
                                        "/_reporting.txt",
                                        "/logo*.jpg",
                                        "/tariffs/tariffs.db",
                                        // The bookkeeping (bookings database, account plan,
                                        // statements), the day clinic's attendance lists, the
                                        // reminder texts and the record of sent invoices.
                                        "/finance/",
                                        "/Praesenzlisten_TK/",
                                        "/reminder/",
                                        "/medidata/medidata.db"};
    static const QStringList entries = [] {
        QStringList list;
        for (const char *f : fixed)
            list << QString::fromLatin1(f);
        return list;
    }();
    return entries;
}

const QStringList &notInMinimalBackup()
{
    // Each with its reason; the full backup holds them all.
    static const QStringList entries{
        // Lists and catalogues the program ships or downloads again, and what it builds from them.
        QStringLiteral("/tariffs/"), QStringLiteral("/tarmed_mdb/"), QStringLiteral("/medi_list/"),
        QStringLiteral("/migel_list/"), QStringLiteral("/labor_list/"),
        QStringLiteral("/physio_list/"), QStringLiteral("/galinfo/"), QStringLiteral("/plz_kt.txt"),
        QStringLiteral("/KPtarmed.txt"), QStringLiteral("/c/"), QStringLiteral("/messages"),
        // The program's own files: manuals, translations, pictures, its update key.
        QStringLiteral("/release.html"), QStringLiteral("/sql_help.html"),
        QStringLiteral("/qt_de.qm"), QStringLiteral("/work.gif"),
        QStringLiteral("/vesk_update_key.pem"), QStringLiteral("/Benutzerhandbuch_VO_Dezade.pdf"),
        QStringLiteral("/mdinvoiceresponse_xml4.00_v1.1_d.pdf"),
        QStringLiteral("/mdinvoicerequest_xml4.00_v1.2_deutsch.pdf"),
        // Listings of the tariff tools, exports opened in the office program at once.
        QStringLiteral("/test_listen.txt"), QStringLiteral("/tarmedTEST.txt"),
        QStringLiteral("/Unbenannt*"),
        // Copies the own-medicament editor keeps of tariffs/tariffs.db, which is packed itself.
        QStringLiteral("/medi_backup"),
        // Documents exchanged with outside parties (XML invoices and answers, the clearing's and
        // the bank's files) and their protocols: large, and kept by the other side as well.
        QStringLiteral("/medidata/"), QStringLiteral("/postfinance/"), QStringLiteral("/xml"),
        QStringLiteral("/xml_log/"),
        // The backups' own bookkeeping, which belongs to this program folder and this PC.
        QStringLiteral("/.vesk-backups"), QStringLiteral("/.vesk-restore-pending"),
        // The private folder of the backups' temporary database copies.
        QStringLiteral("/.vesk-snapshots")};
    return entries;
}

QStringList minimalBackupFiles(const QString &programFolder, const QString &databaseFile,
                               const QStringList &extra)
{
    const QString root = withoutTrailingSlashes(programFolder);
    QStringList names;
    for (const QString &name : minimalBackupEntries()) {
        if (name.endsWith(QLatin1Char('/'))) {
            // A folder: every plain file below it (links are not followed).
            QStringList found;
            QDirIterator it(root + name, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next().mid(root.size());
            found.sort();
            names << found;
            continue;
        }
        if (!name.contains(QLatin1Char('*'))) {
            names << name;
            continue;
        }
        // A pattern: the files of its folder that match it, by name.
        const QFileInfo pattern(root + name);
        const QString folder = name.left(name.lastIndexOf(QLatin1Char('/')) + 1);
        QStringList found = QDir(pattern.path())
                                .entryList({pattern.fileName()}, QDir::Files | QDir::Hidden,
                                           QDir::Name);
        for (const QString &file : found)
            names << folder + file;
    }
    // The database file is named relative to the program folder, also in a folder below it.
    const QString database = databaseEntry(databaseFile);
    if (!database.isEmpty())
        names << database;
    for (const QString &e : extra) {
        const QString name = QLatin1Char('/') + e;
        if (!names.contains(name) && !e.contains(QLatin1String("..")))
            names << name;
    }
    QStringList files;
    for (const QString &name : names) {
        const QString path = root + name;
        if (QFileInfo(path).isFile() && !files.contains(path))
            files << path;
    }
    return files;
}

namespace {

// The stamp of a backup's name as digits ("20261215220000"), "" for other names.
QString stampDigits(const QString &path)
{
    static const QRegularExpression stamp(QStringLiteral("_(\\d{8})_(\\d{6})$"));
    const QRegularExpressionMatch m = stamp.match(QFileInfo(path).fileName());
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

struct Earlier
{
    QString path;
    QString stamp;
    qint64 patients = -1;
    bool rotating = false;
    bool kept = false;
    bool casesKnown = false;
    QStringList cases;
    bool workKnown = false;
    QStringList work;
};

// The backups of the kind in the folder that this program folder wrote (ownBackups()) with a
// stamp before `before` (any stamp when "" ), `except` left out; with the patients listed.
QList<Earlier> earlierBackups(const QString &targetFolder, Kind kind, const QString &except,
                              const QString &before)
{
    QList<Listed> listed;
    {
        QMutexLocker lock(&ownBackupsMutex());
        listed = readListed();
    }
    QList<Earlier> found;
    for (const QString &path : listFiles(targetFolder, QString())) {
        Kind foundKind = Kind::Automatic;
        const int i = indexOfListed(listed, listedPath(path));
        const QString stamp = stampDigits(path);
        if (i < 0 || !listed.at(i).running.isEmpty() || stamp.isEmpty() || (!before.isEmpty() && stamp >= before)
            || (!except.isEmpty() && (path == except || QFileInfo(path) == QFileInfo(except)))
            || !backupKindOf(path, &foundKind) || foundKind != kind)
            continue;
        const Listed &l = listed.at(i);
        found << Earlier{path,         stamp,   l.patients,  l.rotating, l.kept,
                         l.casesKnown, l.cases, l.workKnown, l.work};
    }
    std::sort(found.begin(), found.end(),
              [](const Earlier &a, const Earlier &b) { return a.stamp < b.stamp; });
    return found;
}

// The folder a backup was written of: the source path stored in manual backups; automatic backups
// store none and are always of the program folder (`programFolder`). "" when it cannot be read.
QString sourceOfBackup(const QString &backup, Kind kind, const QString &programFolder)
{
    if (kind == Kind::Automatic)
        return QDir::cleanPath(programFolder);
    const QString stored = Container::readStoredSourcePath(backup);
    return stored.isEmpty()
               ? QString()
               : QDir::cleanPath(withoutTrailingSlashes(
                     QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

// The cases and the work of the practice database `entry` (its path below the backup's root) in
// a backup, read without unpacking anything else: the database alone is written, into the
// private folder of the database copies, and removed again. False when it cannot be read.
bool holdingsInBackup(const Container::Job &job, const QByteArray &keyText, const QString &backup,
                      const QString &entry, QStringList *cases, QStringList *work)
{
    const RestorePlan plan = planRestore(backup);
    if (!plan.readable || !Container::DatabaseSnapshot::prepareSnapshotFolder().isEmpty())
        return false;
    QTemporaryDir read(Container::DatabaseSnapshot::snapshotFolder()
                       + QStringLiteral("/.vesk-count-XXXXXX"));
    if (!read.isValid())
        return false;
    Container::FolderReadOptions options;
    options.compressed = plan.compressed;
    options.sourcePathStored = plan.sourcePathStored;
    const QString copy = read.filePath(QStringLiteral("praxis.db"));
    if (!Container::decryptFolderEntry(job, keyText, 32, backup, QFile::encodeName(entry), copy,
                                       options)
             .isEmpty()
        || job.cancelled())
        return false;
    return practiceCases(copy, cases) && practiceWork(copy, work);
}

// Marks the backups as kept in the list: every rotation looks at them again.
void markKept(const QList<Earlier> &earlier)
{
    changeListed([&](QList<Listed> &list) {
        for (const Earlier &e : earlier) {
            const int at = indexOfListed(list, listedPath(e.path));
            if (at >= 0)
                list[at].kept = true;
        }
    });
}

// "3/1, 3/2" for the first cases, "und 12 weitere" for the rest.
QString casesText(QStringList cases)
{
    std::sort(cases.begin(), cases.end());
    const int shown = 12;
    QString text = QStringList(cases.mid(0, shown)).join(QStringLiteral(", "));
    if (cases.size() > shown)
        text += QStringLiteral(" und %1 weitere").arg(cases.size() - shown);
    return text;
}

// The backups in the target folder with a stamp before that of `file` that the list of this
// program folder does not know (another PC's, or written before the list was kept): the rotation
// never deletes them.
QStringList unlistedEarlier(const QString &targetFolder, const QString &file)
{
    QList<Listed> listed;
    {
        QMutexLocker lock(&ownBackupsMutex());
        listed = readListed();
    }
    const QString before = stampDigits(file);
    QStringList found;
    for (const QString &path : listFiles(targetFolder, QString())) {
        Kind kind = Kind::Automatic;
        const QString stamp = stampDigits(path);
        if (stamp.isEmpty() || stamp >= before || indexOfListed(listed, listedPath(path)) >= 0
            || !backupKindOf(path, &kind))
            continue;
        found << path;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The work of a backup's practice database as the rotation compares it (practiceWork's lines),
// and what the rotation learnt of the folders it holds ("V" and "H" lines, paths below the folder
// backed up).
struct WorkIndex
{
    QHash<QString, int> services; // a service's content, how many rows hold it
    QSet<QString> invoices;      // number/patient/case
    QHash<QString, qint64> paid; // invoice, Rappen paid
    // How often each was recorded as deleted: invoice numbers undone on purpose, cases ("nr/f_nr")
    // deleted through the program. A number given again and deleted again is recorded again: a
    // deletion counts for an older backup only when recorded since it was written.
    QHash<QString, int> undone;
    QHash<QString, int> deletedCases;
    QHash<QString, qint64> takenBack; // invoice number, Rappen taken back through the program
    // A service's content, the numbers of the records of its deletion (or correction); the last
    // number given when the backup was written: the records above it were made since.
    QHash<QString, QList<qint64>> deletedServices;
    qint64 serviceRecords = 0;
    QSet<QString> emptyAt;       // "V": paths at which the backup holds no file (links left out)
    QSet<QString> heldAt;        // "H": paths at which it holds files
};

const char EmptyAtLine[] = "V\t";
const char HeldAtLine[] = "H\t";

WorkIndex workIndex(const QStringList &work)
{
    WorkIndex index;
    for (const QString &line : work) {
        const QString value = line.mid(2);
        if (line.startsWith(QLatin1String("L\t"))) {
            ++index.services[value];
        } else if (line.startsWith(QLatin1String("R\t"))) {
            index.invoices.insert(value);
        } else if (line.startsWith(QLatin1String("Z\t"))) {
            const int tab = value.lastIndexOf(QLatin1Char('\t'));
            index.paid[value.left(tab)] += value.mid(tab + 1).toLongLong();
        } else if (line.startsWith(QLatin1String("X\t"))) {
            ++index.undone[value];
        } else if (line.startsWith(QLatin1String("D\t"))) {
            ++index.deletedCases[value];
        } else if (line.startsWith(QLatin1String("Y\t"))) {
            const int tab = value.lastIndexOf(QLatin1Char('\t'));
            index.takenBack[value.left(tab)] += value.mid(tab + 1).toLongLong();
        } else if (line.startsWith(QLatin1String("E\t"))) {
            const int tab = value.lastIndexOf(QLatin1Char('\t'));
            index.deletedServices[value.left(tab)] << value.mid(tab + 1).toLongLong();
        } else if (line.startsWith(QLatin1String("S\t"))) {
            index.serviceRecords = value.toLongLong();
        } else if (line.startsWith(QLatin1String(EmptyAtLine))) {
            index.emptyAt.insert(value);
        } else if (line.startsWith(QLatin1String(HeldAtLine))) {
            index.heldAt.insert(value);
        }
    }
    return index;
}

// What a newer backup lacks of the work an older one holds and the program did not record as
// deleted: services (by content, as many as the older one holds more of, beyond the deletions
// and corrections the database recorded since), invoices (not undone on purpose), payments (an
// invoice paid less
// or not at all, or gone, beyond what the program recorded as taken back from it since), and
// the files of a folder that is a link now (left out of the newer backup).
struct LostWork
{
    int services = 0;
    QStringList invoices; // their numbers
    int payments = 0;
    QStringList linkedFolders; // below the folder backed up
    bool any() const
    {
        return services > 0 || !invoices.isEmpty() || payments > 0 || !linkedFolders.isEmpty();
    }
};

// Whether the deletion of `key` was recorded after the older backup was written: the newer one
// (or the newest) holds more records of it than the older one.
bool recordedSince(const QString &key, const QHash<QString, int> &older,
                   const QHash<QString, int> &newer, const QHash<QString, int> &records)
{
    return qMax(newer.value(key), records.value(key)) > older.value(key);
}

QString invoiceNumberOf(const QString &invoice)
{
    return invoice.left(invoice.indexOf(QLatin1Char('/')));
}

// `records` is the newest backup's index: the program's records of deletions only grow, so the
// newest holds those made since any older one (and a newer backup copied back from an earlier
// day holds fewer, so both are asked).
LostWork lostWork(const WorkIndex &older, const WorkIndex &newer, const WorkIndex &records)
{
    LostWork lost;
    const auto undone = [&](const QString &invoice) {
        return recordedSince(invoiceNumberOf(invoice), older.undone, newer.undone, records.undone);
    };
    // A service the newer backup holds fewer of is excused by as many records of its deletion
    // made after the older backup was written (numbered above the last number it knew). A record
    // is made by the database itself for every writer, so only a loss nothing wrote (a database
    // copied back, a file restored) keeps the older backup; a database copied back holds its own
    // records only, none of those made since, and a record numbered alike on another line of
    // work (after a copy back) is one of the same content deleted there on purpose.
    const auto recordedAfter = [&](const WorkIndex &index, const QString &service) {
        int count = 0;
        for (const qint64 number : index.deletedServices.value(service))
            count += number > older.serviceRecords ? 1 : 0;
        return count;
    };
    for (auto it = older.services.constBegin(); it != older.services.constEnd(); ++it) {
        const int less = it.value() - newer.services.value(it.key());
        if (less <= 0)
            continue;
        const int recorded
            = qMax(recordedAfter(newer, it.key()), recordedAfter(records, it.key()));
        lost.services += qMax(0, less - recorded);
    }
    for (const QString &invoice : older.invoices)
        if (!newer.invoices.contains(invoice) && !undone(invoice))
            lost.invoices << invoiceNumberOf(invoice);
    for (auto it = older.paid.constBegin(); it != older.paid.constEnd(); ++it) {
        const qint64 less = it.value() - newer.paid.value(it.key());
        if (less <= 0 || undone(it.key()))
            continue;
        const QString number = invoiceNumberOf(it.key());
        const qint64 recorded = qMax(newer.takenBack.value(number),
                                     records.takenBack.value(number))
                                - older.takenBack.value(number);
        if (recorded < less)
            ++lost.payments;
    }
    // A newer backup that holds files there covers the older one's, whatever the newest holds.
    for (const QString &path : older.heldAt)
        if (newer.emptyAt.contains(path))
            lost.linkedFolders << path;
    std::sort(lost.invoices.begin(), lost.invoices.end(), [](const QString &a, const QString &b) {
        return a.toLongLong() != b.toLongLong() ? a.toLongLong() < b.toLongLong() : a < b;
    });
    lost.linkedFolders.sort();
    return lost;
}

// The cases an older backup holds that a newer one lacks and the program did not record as
// deleted since (see lostWork).
QSet<QString> missingCases(const QSet<QString> &older, const WorkIndex &olderWork,
                           const QSet<QString> &newer, const WorkIndex &newerWork,
                           const WorkIndex &records)
{
    QSet<QString> missing;
    for (const QString &c : older)
        if (!newer.contains(c)
            && !recordedSince(c, olderWork.deletedCases, newerWork.deletedCases,
                              records.deletedCases))
            missing.insert(c);
    return missing;
}

// "37 Leistungen, 5 Rechnungen (Nr. 101, 102, 103, 104, 105) und 2 Zahlungen".
QString lostWorkText(const LostWork &lost)
{
    QStringList parts;
    if (lost.services > 0)
        parts << (lost.services == 1 ? QStringLiteral("1 Leistung")
                                     : QStringLiteral("%1 Leistungen").arg(lost.services));
    if (!lost.invoices.isEmpty()) {
        QString numbers = QStringList(lost.invoices.mid(0, 12)).join(QStringLiteral(", "));
        if (lost.invoices.size() > 12)
            numbers += QStringLiteral(" und %1 weitere").arg(lost.invoices.size() - 12);
        parts << (lost.invoices.size() == 1 ? QStringLiteral("1 Rechnung (Nr. %1)").arg(numbers)
                                            : QStringLiteral("%1 Rechnungen (Nr. %2)")
                                                  .arg(lost.invoices.size())
                                                  .arg(numbers));
    }
    if (lost.payments > 0)
        parts << (lost.payments == 1 ? QStringLiteral("1 Zahlung")
                                     : QStringLiteral("%1 Zahlungen").arg(lost.payments));
    if (parts.isEmpty())
        return QString();
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

// What the rotation does after the backup `file` of `kind` of the folder `source` was written
// (its stamp decides what is earlier; `cases` and `work` are what its practice database holds).
// It looks at the newest earlier own backup of the kind and the same folder in the target folder,
// at those written to be rotated and at those earlier rotations kept, newest first. One goes when
// a backup that stays and is newer than it (the new one, or one kept) holds every case it holds
// (patient and case number) and lacks none of its work (lostWork) but what the program recorded
// as deleted, nor the files of a folder that is a link now: so no patient, no case, no service,
// invoice or payment and no file is in no backup. One holding what none of them holds is kept, named
// with what the new one lacks, and looked at again at every rotation; so are those whose content
// cannot be learned. Of several holding the same lost work only the newest stays. Nothing is
// deleted (all are kept) when the new backup holds no patients, when its content could not be
// read, or when the practice database is not known (`entry` empty: nothing to compare). Backups
// of another folder (an own folder around the program folder, which holds more than the practice
// database) are never this rotation's. The text names every backup deleted and every one kept,
// with the reason; "" when there were none.
QString rotateEarlier(const Container::Job &job, const QByteArray &keyText, Kind kind,
                      const QString &targetFolder, const QString &file, const QString &entry,
                      bool casesKnown, const QStringList &cases, bool workKnown,
                      const QStringList &work, const QString &source,
                      const QString &programFolder)
{
    // The newest earlier one, those written to be rotated (two workstations of one program folder
    // each write one a night) and those an earlier rotation kept; others (written while rotation
    // was off, or of another folder) are not this rotation's to delete.
    QList<Earlier> all = earlierBackups(targetFolder, kind, file, stampDigits(file));
    const QString ownSource = QDir::cleanPath(source);
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Earlier &e) {
                                 return sourceOfBackup(e.path, kind, programFolder) != ownSource;
                             }),
              all.end());
    QList<Earlier> earlier;
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).rotating || all.at(i).kept || i == all.size() - 1)
            earlier << all.at(i);
    if (earlier.isEmpty())
        return QString();
    QStringList paths;
    for (const Earlier &e : earlier)
        paths << e.path;
    const QString named = paths.join(QLatin1Char('\n'));
    const QString notDeleted = paths.size() == 1
                                   ? QStringLiteral("Das ältere Backup\n\n%1\n\nwurde nicht "
                                                    "gelöscht: ")
                                         .arg(named)
                                   : QStringLiteral("Die älteren Backups\n\n%1\n\nwurden nicht "
                                                    "gelöscht: ")
                                         .arg(named);
    if (entry.isEmpty() || !casesKnown || !workKnown || cases.isEmpty())
        markKept(earlier);
    if (entry.isEmpty())
        return notDeleted
               + QStringLiteral("es ist keine Praxis-Datenbank angegeben, mit der das neue Backup "
                                "verglichen werden könnte.");
    if (!casesKnown || !workKnown)
        return notDeleted
               + QStringLiteral("die Patienten, Leistungen und Rechnungen der Praxis-Datenbank "
                                "des neuen Backups liessen sich nicht lesen.");
    if (cases.isEmpty())
        return notDeleted
               + QStringLiteral("die Praxis-Datenbank des neuen Backups enthält keine "
                                "Patienten.");
    for (Earlier &e : earlier) {
        // Listed without its content (by an earlier version): read out of it once.
        if (!e.casesKnown || !e.workKnown)
            e.casesKnown = e.workKnown
                = holdingsInBackup(job, keyText, e.path, entry, &e.cases, &e.work);
        if (job.cancelled()) {
            markKept(earlier);
            return notDeleted + QStringLiteral("der Vergleich wurde abgebrochen.");
        }
    }
    const WorkIndex newWork = workIndex(work);
    // A folder that is a link now (left out of the new backup) or was one in a backup that stays:
    // whether each older backup holds files there is learnt once, walking its records, and kept
    // in the list with its work.
    QSet<QString> linkedAt = newWork.emptyAt;
    for (const Earlier &e : earlier)
        if (e.casesKnown && e.workKnown)
            linkedAt += workIndex(e.work).emptyAt;
    for (Earlier &e : earlier) {
        if (!e.casesKnown || !e.workKnown)
            continue;
        const WorkIndex known = workIndex(e.work);
        QSet<QString> ask = linkedAt - known.emptyAt - known.heldAt;
        if (ask.isEmpty())
            continue;
        QByteArrayList paths;
        for (const QString &path : ask)
            paths << QFile::encodeName(path);
        const RestorePlan plan = planRestore(e.path);
        Container::FolderReadOptions options;
        options.compressed = plan.compressed;
        options.sourcePathStored = plan.sourcePathStored;
        options.text = QStringLiteral("Das ältere Backup %1 wird gelesen ...")
                           .arg(QFileInfo(e.path).fileName());
        QByteArrayList held;
        if (!plan.readable
            || !Container::folderPathsHeld(job, keyText, e.path, paths, options, &held)
                    .isEmpty()) {
            if (job.cancelled()) {
                markKept(earlier);
                return notDeleted + QStringLiteral("der Vergleich wurde abgebrochen.");
            }
            e.casesKnown = e.workKnown = false;
            continue;
        }
        for (const QByteArray &path : paths)
            e.work << (held.contains(path) ? QLatin1String(HeldAtLine) : QLatin1String(EmptyAtLine))
                          + QFile::decodeName(path);
    }
    // Newest first: what stays (the new backup, and each one kept) covers the older ones.
    struct Holding
    {
        QSet<QString> cases;
        WorkIndex work;
    };
    const QSet<QString> newCases(cases.begin(), cases.end());
    QList<Holding> staying{{newCases, newWork}};
    QVector<bool> keep(earlier.size(), false);
    QVector<QStringList> missing(earlier.size());
    QVector<LostWork> lost(earlier.size());
    // Of a backup deleted: the cases it held that the program recorded as deleted since.
    QVector<QStringList> recordedCases(earlier.size());
    for (int i = earlier.size() - 1; i >= 0; --i) {
        const Earlier &e = earlier.at(i);
        if (!e.casesKnown || !e.workKnown) {
            keep[i] = true;
            continue;
        }
        const Holding held{QSet<QString>(e.cases.begin(), e.cases.end()), workIndex(e.work)};
        bool covered = false;
        for (const Holding &s : staying)
            covered = covered
                      || (missingCases(held.cases, held.work, s.cases, s.work, newWork).isEmpty()
                          && !lostWork(held.work, s.work, newWork).any());
        if (covered) {
            for (const QString &c : held.cases - newCases)
                if (recordedSince(c, held.work.deletedCases, newWork.deletedCases, newWork.deletedCases))
                    recordedCases[i] << c;
            continue;
        }
        keep[i] = true;
        missing[i] = QStringList(
            missingCases(held.cases, held.work, newCases, newWork, newWork).values());
        lost[i] = lostWork(held.work, newWork, newWork);
        staying << held;
    }
    QStringList texts;
    QStringList deleted;
    QStringList notRemoved;
    QString listError;
    changeListed(
        [&](QList<Listed> &list) {
            for (int i = 0; i < earlier.size(); ++i) {
                const Earlier &e = earlier.at(i);
                const int at = indexOfListed(list, listedPath(e.path));
                // Another workstation of this folder deleted it meanwhile.
                if (at < 0)
                    continue;
                // Kept: looked at again at the next rotation, its cases known from now on.
                if (keep.at(i)) {
                    list[at].kept = true;
                    if (e.casesKnown && e.workKnown) {
                        list[at].casesKnown = true;
                        list[at].cases = e.cases;
                        list[at].workKnown = true;
                        list[at].work = e.work;
                        list[at].patients = patientsOf(e.cases);
                    }
                    continue;
                }
                if (QFile::remove(e.path)) {
                    list.removeAt(at);
                    deleted << e.path;
                } else if (QFileInfo::exists(e.path)) {
                    notRemoved << e.path;
                }
            }
        },
        &listError);
    if (!listError.isEmpty())
        texts << QStringLiteral("Ältere Backups wurden nicht gelöscht: ") + listError;
    if (!deleted.isEmpty()) {
        texts << (deleted.size() == 1 ? QStringLiteral("Das ältere Backup\n\n%1\n\nwurde "
                                                       "gelöscht.")
                                      : QStringLiteral("Die älteren Backups\n\n%1\n\nwurden "
                                                       "gelöscht."))
                     .arg(deleted.join(QLatin1Char('\n')));
        QStringList gone;
        for (int i = 0; i < earlier.size(); ++i)
            if (deleted.contains(earlier.at(i).path))
                for (const QString &c : recordedCases.at(i))
                    if (!gone.contains(c))
                        gone << c;
        if (!gone.isEmpty())
            texts << QStringLiteral("Diese Fälle, die in den gelöschten Backups noch enthalten "
                                    "waren, wurden im Programm gelöscht "
                                    "(Patienten-Nr./Fall-Nr.: %1).")
                         .arg(casesText(gone));
    }
    for (int i = 0; i < earlier.size(); ++i) {
        const Earlier &e = earlier.at(i);
        if (!keep.at(i))
            continue;
        if (!e.casesKnown || !e.workKnown)
            texts << QStringLiteral("Das ältere Backup\n\n%1\n\nwurde nicht gelöscht: es liess "
                                    "sich nicht lesen, um es mit dem neuen zu vergleichen. Löschen "
                                    "Sie es selbst, wenn Sie es nicht mehr brauchen.")
                         .arg(e.path);
        else {
            QStringList held;
            if (!missing.at(i).isEmpty())
                held << QStringLiteral("Patienten oder Fälle, die im neuen Backup fehlen "
                                       "(Patienten-Nr./Fall-Nr.: %1)")
                            .arg(casesText(missing.at(i)));
            const QString work = lostWorkText(lost.at(i));
            if (!work.isEmpty())
                held << work + QStringLiteral(", die im neuen Backup fehlen");
            QStringList why;
            if (!held.isEmpty())
                why << QStringLiteral("seine Praxis-Datenbank enthält %1")
                           .arg(held.join(QStringLiteral(" sowie ")));
            const QStringList &linked = lost.at(i).linkedFolders;
            if (!linked.isEmpty())
                why << (linked.size() == 1
                            ? QStringLiteral("es enthält die Dateien unter %1, das jetzt eine "
                                             "Verknüpfung ist und im neuen Backup fehlt "
                                             "(Verknüpfungen werden nicht gesichert)")
                            : QStringLiteral("es enthält die Dateien unter %1, die jetzt "
                                             "Verknüpfungen sind und im neuen Backup fehlen "
                                             "(Verknüpfungen werden nicht gesichert)"))
                           .arg(linked.join(QStringLiteral(", ")));
            texts << QStringLiteral("Das ältere Backup\n\n%1\n\nwurde nicht gelöscht: %2. Es "
                                    "wird gelöscht, sobald ein neueres Backup sie wieder "
                                    "enthält. Wurden sie mit Absicht gelöscht, löschen Sie "
                                    "dieses Backup selbst, wenn Sie es nicht mehr brauchen.")
                         .arg(e.path, why.join(QStringLiteral("; ")));
        }
    }
    if (!notRemoved.isEmpty())
        texts << QStringLiteral("Diese älteren Backups liessen sich nicht löschen:\n\n%1")
                     .arg(notRemoved.join(QLatin1Char('\n')));
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace

QString newestEarlierBackup(const QString &targetFolder, Kind kind, const QString &except)
{
    const QList<Earlier> earlier = earlierBackups(
        targetFolder, kind, except, except.isEmpty() ? QString() : stampDigits(except));
    return earlier.isEmpty() ? QString() : earlier.last().path;
}

qint64 patientCount(const QString &databaseFile)
{
    if (!QFileInfo(databaseFile).isFile())
        return -1;
    qint64 count = -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr)
        == SQLITE_OK) {
        // A patient is a number: each of their cases is a row of its own.
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT count(DISTINCT trim(nr)) FROM patienten_1_vesk "
                               "WHERE trim(coalesce(nr, '')) <> '';",
                               -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return count;
}

QString leftOutLinksText(const QStringList &links)
{
    if (links.isEmpty())
        return QString();
    return QStringLiteral("Verknüpfungen werden nicht gesichert. Nicht enthalten ist, was diese "
                          "Verknüpfungen zeigen:\n\n%1\n\nSichern Sie die Ordner, auf die sie "
                          "zeigen, selbst.")
        .arg(links.join(QLatin1Char('\n')));
}

QString leftOutDatabasesText(const QStringList &databases)
{
    if (databases.isEmpty())
        return QString();
    return QStringLiteral("Diese Datenbanken sind beschädigt und nicht im Backup enthalten:\n\n%1"
                          "\n\nSie bleiben unverändert, wo sie sind; ältere Backups werden "
                          "deshalb nicht gelöscht. Stellen Sie sie aus einem älteren Backup "
                          "wieder her oder entfernen Sie sie.")
        .arg(databases.join(QLatin1Char('\n')));
}

bool markDamaged(const QString &databaseFile)
{
    if (PSQLiteDatabase::isProtected(databaseFile))
        return true;
    // With a journal or log beside it the check could roll it into the file (its own
    // interrupted transaction): what a backup looks at stays as it is. The start's check and the
    // next write judge such a file.
    for (const char *suffix : {"-journal", "-wal"})
        if (QFileInfo::exists(databaseFile + QLatin1String(suffix)))
            return false;
    const PSQLiteDatabase::Check check
        = PSQLiteDatabase::checkFile(databaseFile, {}, PSQLiteDatabase::Depth::Whole);
    if (check.finding != PSQLiteDatabase::Finding::Damaged)
        return false;
    PSQLiteDatabase::protectFile(databaseFile, check);
    return PSQLiteDatabase::isProtected(databaseFile);
}

Result writeBackup(const Container::Job &job, const QByteArray &keyText, Kind kind,
                   const QString &source, const QStringList &files, const QString &targetFolder,
                   const QString &stamp, bool rotate, const QString &progressText,
                   const QString &practiceDatabase, const QString &programFolder)
{
    Result result;
    if (!QFileInfo(targetFolder).isDir()) {
        result.error
            = QStringLiteral("Das Zielverzeichnis\n\n%1\n\nexistiert nicht!").arg(targetFolder);
        return result;
    }
    const QString root
        = withoutTrailingSlashes(QString(source).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString program = programFolder.isEmpty() ? root : programFolder;
    // A medium not there, a source not connected: refused before anything is written or the
    // list is touched.
    QString goneByHand;
    result.error = absentMediumRefusal(targetFolder, program, &goneByHand);
    if (result.error.isEmpty() && QFileInfo(root).isDir())
        result.error = emptySourceRefusal(root);
    if (!result.error.isEmpty())
        return result;
    // What runs killed half-way left (an empty claimed name, a large temporary file) goes first,
    // named in backup.log and in the note after the backup.
    result.removedDebris = removeDebris();
    if (!result.removedDebris.isEmpty()) {
        const QDateTime when = QDateTime::currentDateTime();
        QString lines;
        for (const QString &path : result.removedDebris)
            lines += QLatin1Char('\n') + when.date().toString(Qt::TextDate) + QStringLiteral("  ")
                     + when.time().toString(QStringLiteral("hh:mm:ss"))
                     + QStringLiteral("  Backup: Rest eines abgebrochenen Backups entfernt: ")
                     + path;
        appendLog(program, lines);
    }
    // The practice database is checked here, whoever calls: missing, damaged, locked, linked or
    // outside the folder backed up, no backup is made.
    QString practicePath;
    QString practiceEntry; // below root, for reading it out of older backups
    if (!practiceDatabaseName(practiceDatabase).isEmpty()) {
        result.error = backupRefusal(kind, practiceDatabase, program, root, false);
        if (!result.error.isEmpty())
            return result;
        practicePath = practiceDatabasePath(practiceDatabase, program);
        practiceEntry = pathBelow(resolvedPracticeDatabasePath(practiceDatabase, program),
                                  resolvedFolder(root));
    }
    // The name is claimed before the backup is written: another PC that backs up into this
    // folder meanwhile takes the next free second instead of writing over this one.
    QString usedStamp = stamp;
    QString file = backupFileName(targetFolder, kind, usedStamp);
    for (int tries = 0;; ++tries) {
        const int fd = ::open(QFile::encodeName(file).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        const QString later = errno == EEXIST && tries < 600 ? nextStamp(usedStamp) : QString();
        if (later.isEmpty()) {
            result.error = errno == EEXIST
                               ? QStringLiteral("Die Backup-Datei\n\n%1\n\nexistiert bereits!")
                                     .arg(file)
                               : Container::textCannotWrite(file);
            return result;
        }
        usedStamp = later;
        file = backupFileName(targetFolder, kind, usedStamp);
    }
    markRunning(file);
    Container::FolderWriteOptions options;
    options.text = progressText;
    options.trailer = trailerText(kind, usedStamp);
    options.backup = true;
    options.storeSourcePath = kind != Kind::Automatic;
    options.leftOutLinks = &result.leftOutLinks;
    // A damaged leftover beside the practice database (a failed restore's, another program's)
    // would otherwise block every backup; the practice database itself never goes missing.
    options.leftOutDatabases = &result.leftOutDatabases;
    // What the backup holds of the practice database is read from the very copy it packs: the
    // rotations compare its cases with those of the earlier backups (read from the list).
    bool casesKnown = false;
    QStringList cases;
    bool workKnown = false;
    QStringList work;
    bool practiceDamaged = false;
    if (!practicePath.isEmpty()) {
        options.mustBeWhole = practicePath;
        options.readMustBeWhole = [&](const QString &copy) {
            casesKnown = practiceCases(copy, &cases);
            workKnown = casesKnown && practiceWork(copy, &work);
        };
        options.mustBeWholeDamaged = &practiceDamaged;
    }
    options.compress = kind != Kind::Automatic;
    // A target inside the source: the backups lying there stay out of the new one.
    const QString canonicalSource = QFileInfo(root).canonicalFilePath();
    const QString canonicalTarget = QFileInfo(targetFolder).canonicalFilePath();
    if (!canonicalSource.isEmpty()
        && (canonicalTarget == canonicalSource
            || canonicalTarget.startsWith(canonicalSource + QLatin1Char('/')))) {
        for (const QString &path : listFiles(targetFolder, QString())) {
            Kind found = Kind::Automatic;
            if (backupKindOf(path, &found))
                options.leaveOut << path;
        }
    }
    result.error
        = kind == Kind::Minimal
              ? Container::encryptFileListContainer(job, keyText, 32, root, files, file, options)
              : Container::encryptFolderContainer(job, keyText, 32, root, file, options);
    if (job.cancelled()) {
        result.cancelled = true;
        QFile::remove(file);
        forgetRunning(file);
        return result;
    }
    if (!result.error.isEmpty()) {
        QFile::remove(file); // the claimed name, still empty
        forgetRunning(file);
        // The packer marked it (markDamaged) when the file itself is damaged.
        if (practiceDamaged && PSQLiteDatabase::isProtected(practicePath))
            result.error += QStringLiteral("\n\nDie Praxis-Datenbank %1 wurde deshalb als "
                                           "beschädigt gemeldet: bis sie wiederhergestellt oder "
                                           "eine andere verbunden ist, schreibt das Programm "
                                           "nichts mehr in sie.")
                                .arg(practicePath);
        return result;
    }
    result.file = file;
    // The links left out: the backup holds no file there. A rotation keeps an older backup that
    // held a folder there (replaced by a link since).
    if (workKnown)
        for (const QString &link : result.leftOutLinks) {
            QString below = pathBelow(link, root);
            if (below.isEmpty())
                below = pathBelow(link, resolvedFolder(root));
            if (!below.isEmpty())
                work << QLatin1String(EmptyAtLine) + below;
        }
    const QString unlisted = addOwnBackup(file, casesKnown ? patientsOf(cases) : -1, rotate,
                                          casesKnown, cases, workKnown, work);
    // A damaged database left out may be whole in the older backups: they all stay (named by
    // leftOutDatabasesText). Links left out are named; an older backup that held a folder where
    // one is now stays (rotateEarlier).
    if (rotate && result.leftOutDatabases.isEmpty())
        result.keptEarlier = rotateEarlier(job, keyText, kind, targetFolder, file, practiceEntry,
                                           casesKnown, cases, workKnown, work, root, program);
    // What the rotation never deletes takes room on the medium all the same: named every night
    // (the kept ones are named above).
    if (rotate) {
        const QStringList unknown = unlistedEarlier(targetFolder, file);
        if (!unknown.isEmpty())
            result.keptEarlier
                = (result.keptEarlier.isEmpty() ? QString()
                                                : result.keptEarlier + QStringLiteral("\n\n"))
                  + QStringLiteral("Diese älteren Backups im Zielordner stehen nicht in der Liste "
                                   "der Backups dieses Programmordners (von einem anderen "
                                   "Computer oder vor der Liste geschrieben); die Rotation "
                                   "löscht sie nie, und sie belegen Platz auf dem Medium. "
                                   "Löschen Sie sie selbst, wenn Sie sie nicht mehr "
                                   "brauchen:\n\n%1")
                        .arg(unknown.join(QLatin1Char('\n')));
    }
    if (!result.removedDebris.isEmpty())
        result.keptEarlier
            = (result.keptEarlier.isEmpty() ? QString()
                                            : result.keptEarlier + QStringLiteral("\n\n"))
              + QStringLiteral("Reste abgebrochener Backups wurden entfernt (in backup.log "
                               "vermerkt):\n\n")
              + result.removedDebris.join(QLatin1Char('\n'));
    for (const QString &note : {unlisted, goneByHand})
        if (!note.isEmpty())
            result.keptEarlier
                = (result.keptEarlier.isEmpty() ? QString()
                                                : result.keptEarlier + QStringLiteral("\n\n"))
                  + note;
    return result;
}

QString logLine(bool restore, const QString &from, const QString &to, const QDateTime &when)
{
    return QLatin1Char('\n') + when.date().toString(Qt::TextDate) + QStringLiteral("  ")
           + when.time().toString(QStringLiteral("hh:mm:ss"))
           + (restore ? QStringLiteral("  Restore: ") : QStringLiteral("  Backup: ")) + from
           + QStringLiteral(" to ") + to;
}

bool appendLog(const QString &programFolder, const QString &line, QString *error)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("backup.log"));
    auto unread = [&](const QFile &f) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden (%2); sie bleibt, wie "
                                    "sie ist.")
                         .arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    };
    // Read and replaced under the folder's save lock, which every process appending to it takes
    // (two workstations of one program folder back up at the same set time): without it each
    // would write back what it read before the other's line.
    IniLine::SaveLock lock(path);
    if (!lock.isHeld()) {
        if (error)
            *error = lock.errorString();
        return false;
    }
    QByteArray text;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return unread(f);
        text = f.readAll();
        // A log that cannot be read whole is not written over with its part.
        if (f.error() != QFileDevice::NoError)
            return unread(f);
        f.close();
    }
    const QByteArray latin1 = line.toLatin1();
    return writeWholeFile(path, text + (QString::fromLatin1(latin1) == line ? latin1 : line.toUtf8()),
                          error);
}

QString logText(const QByteArray &bytes)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QStringList lines;
    for (const QByteArray &line : bytes.split('\n')) {
        QTextCodec::ConverterState state;
        const QString decoded = utf8->toUnicode(line.constData(), line.size(), &state);
        lines << (state.invalidChars == 0 && state.remainingChars == 0 ? decoded
                                                                       : QString::fromLatin1(line));
    }
    return lines.join(QLatin1Char('\n'));
}

RestorePlan planRestore(const QString &backupFile)
{
    RestorePlan plan;
    const QByteArray trailer = Container::readTrailer(backupFile);
    // The trailer names the kind; the file name only matters for files without one (a copy may
    // have been renamed).
    if (trailer.contains(MinimalTrailer)) {
        plan.compressed = true;
        plan.sourcePathStored = true;
    } else if (QFileInfo(backupFile).fileName().contains(QLatin1String("backup_dat_vesk"))
               && !trailer.contains(FullTrailer)) {
        return plan;
    } else if (trailer.contains(FullTrailer)) {
        plan.compressed = true;
        plan.sourcePathStored = true;
    } else {
        plan.sourcePathStored = hasStoredSourcePath(backupFile);
    }
    plan.readable = true;
    if (plan.sourcePathStored)
        plan.storedSource = Container::readStoredSourcePath(backupFile);
    return plan;
}

QString restoreTarget(const RestorePlan &plan, const QString &programFolder)
{
    // A stored path that is empty or relative would put the folder wherever the process stands.
    const bool usable = plan.sourcePathStored && QDir::isAbsolutePath(plan.storedSource);
    const QString source = usable ? plan.storedSource : withoutTrailingSlashes(programFolder);
    return withoutTrailingSlashes(source) + QStringLiteral(".restored");
}

QString numberedTarget(const QString &target)
{
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return target;
    const QString base = withoutTrailingSlashes(target);
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('.') + QString::number(n);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QString restoreBackup(const Container::Job &job, const QByteArray &keyText,
                      const QString &backupFile, const RestorePlan &plan,
                      const QString &targetFolder, const QString &progressText,
                      QStringList *damagedDatabases, const QString &practiceDatabase)
{
    if (!plan.readable)
        return QStringLiteral("Die Datei ist keine Backup-Datei!");
    Container::FolderReadOptions options;
    options.text = progressText;
    options.compressed = plan.compressed;
    options.sourcePathStored = plan.sourcePathStored;
    options.databaseNames = true;
    QStringList damaged;
    options.damagedDatabases = damagedDatabases ? damagedDatabases : &damaged;
    // Only a caller that names the damaged databases gets the rest restored without them.
    const QString entry = databaseEntry(practiceDatabase);
    options.leaveOutDamaged = damagedDatabases && !entry.isEmpty();
    options.practiceDatabase = entry.mid(1);
    // The lock of a sending (SentRecord::SendingLock) belongs to the sending that held it when the
    // backup was made, perhaps on another workstation, whose lock is never taken over: brought
    // back, it would refuse every sending from the restored folder as one that still runs. It is
    // not restored; a lock there now stays as it is.
    options.leaveOutNames << QFile::encodeName(SentRecord::SendingLock::fileName());
    return Container::decryptFolderContainer(job, keyText, 32, backupFile, targetFolder, options);
}

AutoSettings readAutoSettings(const QString &file, const QString &loginPassword, QString *error)
{
    const QStringList lines = readCryptFile(file, loginPassword, error).split(QLatin1Char('\n'));
    // Line ends of another editor (CR LF) and blanks around the entries are no part of them; the
    // password dialogs strip the password the same way.
    AutoSettings s;
    s.on = lines.value(0).trimmed() == QLatin1String("1");
    s.time = lines.value(1).trimmed();
    s.password = lines.value(2).trimmed();
    return s;
}

bool writeAutoSettings(const QString &file, const QString &loginPassword,
                       const AutoSettings &settings, QString *error)
{
    return writeCryptFile((settings.on ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('\n')
                       + settings.time + QLatin1Char('\n') + settings.password,
                   file, loginPassword, error);
}

QDateTime nextBackupTime(const QDateTime &now, const QString &time, const QDate &doneDay)
{
    const QTime at = QTime::fromString(time, QStringLiteral("hh:mm:ss"));
    if (!at.isValid())
        return QDateTime();
    const QDateTime local = now.toLocalTime();
    // Today when the time of day is still ahead, else tomorrow; never a day whose backup has
    // run already.
    QDate day = local.time() < at ? local.date() : local.date().addDays(1);
    if (doneDay.isValid() && day <= doneDay)
        day = doneDay.addDays(1);
    for (int tries = 0; tries < 3; ++tries, day = day.addDays(1)) {
        QDateTime due(day, at, Qt::LocalTime);
        // A time in the hour that the spring change skips does not exist on that day: the
        // backup runs when the clock has jumped past it.
        if (!due.isValid() || due.time() != at || due.date() != day) {
            due = QDateTime();
            const QTime minute(at.hour(), at.minute());
            for (int m = 1; m <= 180 && !due.isValid(); ++m) {
                const QTime later = minute.addSecs(60 * m);
                if (later < minute)
                    break; // past midnight
                const QDateTime candidate(day, later, Qt::LocalTime);
                if (candidate.isValid() && candidate.time() == later && candidate.date() == day)
                    due = candidate;
            }
        }
        if (due.isValid() && now.msecsTo(due) > 0)
            return due;
    }
    return QDateTime();
}

qint64 msUntilNextBackup(const QDateTime &now, const QString &time, const QDate &doneDay)
{
    const QDateTime due = nextBackupTime(now, time, doneDay);
    return due.isValid() ? now.msecsTo(due) : -1;
}

} // namespace Backup
