// Backup settings, backup files, rotation, backup.log, restore plans and backauto.
#include "backuprules.h"

#include "aes.h"
#include "cryptfile.h"
#include "files.h"
#include "foldercontainer.h"
#include "pinifile.h"
#include "practicedatabase.h"
#include "practiceschema.h"
#include "psqlitedatabase.h"
#include "savefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTextCodec>

#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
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

QStringList readOwnBackups()
{
    QStringList paths;
    QFile f(ownBackupsFile());
    if (!ownBackupsFile().isEmpty() && f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                paths << QString::fromUtf8(line);
    }
    return paths;
}

// Adds or takes out one file; paths whose files are gone are dropped on the way (not those in a
// folder that cannot be reached now, a network folder offline).
void changeOwnBackups(const QString &path, bool add)
{
    QMutexLocker lock(&ownBackupsMutex());
    if (ownBackupsFile().isEmpty())
        return;
    const QString listed = listedPath(path);
    QStringList kept;
    for (const QString &p : readOwnBackups())
        if (p != listed && (QFileInfo::exists(p) || !QFileInfo(p).absoluteDir().exists())
            && !kept.contains(p))
            kept << p;
    if (add)
        kept << listed;
    // The list only spares the user's own backups from rotation: one not listed is logged.
    QString error;
    if (!writeSecretFile(ownBackupsFile(), kept.isEmpty() ? QByteArray()
                                                          : kept.join(QLatin1Char('\n')).toUtf8() + '\n',
                         &error))
        qWarning().noquote() << error;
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
    return readOwnBackups();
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

QStringList extraFiles(const QString &iniFile, const QString &programFolder)
{
    QStringList files;
    const QStringList items
        = readBackupKey(iniFile, QStringLiteral("Backup"), QStringLiteral("Zusatzdateien"))
              .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QString name = item.trimmed();
        if (name.isEmpty())
            continue;
        // "vorlagen\brief.odt" as typed by users of the Windows separator.
        const QString slashed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo(QDir(programFolder).filePath(name)).isFile())
            files << name;
        else if (QFileInfo(QDir(programFolder).filePath(slashed)).isFile())
            files << slashed;
    }
    return files;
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
    if (databaseFile.trimmed().isEmpty())
        return QString();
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

QString linkedDatabaseRefusal(const QString &databaseFile, const QString &programFolder,
                              const QString &source)
{
    const QString entry = databaseEntry(databaseFile);
    if (databaseFile.trimmed().isEmpty() || entry.isEmpty() || programFolder.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(withoutTrailingSlashes(programFolder) + entry);
    const QString root = QDir::cleanPath(withoutTrailingSlashes(source));
    if (path != root && !path.startsWith(root + QLatin1Char('/')))
        return QString();
    // Every step from the folder backed up down to the file, as the backup walks it.
    bool linked = false;
    QString step = root;
    for (const QString &part : path.mid(root.size() + 1).split(QLatin1Char('/'))) {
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

QString practiceDatabaseRefusal(const QString &databaseFile, const QString &programFolder)
{
    const QString entry = databaseEntry(databaseFile);
    if (entry.isEmpty() || programFolder.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(withoutTrailingSlashes(programFolder) + entry);
    const QString kept = QStringLiteral("Es wurde kein Backup erstellt; ältere Backups bleiben "
                                        "erhalten.");
    // A backup without the practice's data would rotate away the last one that holds them.
    if (!QFileInfo::exists(path))
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nexistiert nicht; es wird kein "
                              "Backup gemacht. Ältere Backups bleiben erhalten.")
            .arg(path);
    if (PSQLiteDatabase::isProtected(path))
        return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nwurde beim Start als nicht in "
                              "Ordnung gemeldet. Solange sie nicht wiederhergestellt oder eine "
                              "andere verbunden ist, wird nicht gesichert: das Backup nähme den "
                              "Platz eines guten ein. %2")
            .arg(path, kept);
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

QStringList minimalBackupFiles(const QString &programFolder, const QString &databaseFile,
                               const QStringList &extra)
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
                                        "/wordexcel"};
    const QString root = withoutTrailingSlashes(programFolder);
    QStringList names;
    for (const char *f : fixed)
        names << QString::fromLatin1(f);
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

QString newestEarlierBackup(const QString &targetFolder, Kind kind, const QString &except)
{
    QString best;
    QString bestStamp = QStringLiteral("00000000000000");
    const QStringList own = ownBackups();
    for (const QString &path : listFiles(targetFolder, QString())) {
        Kind found = Kind::Automatic;
        if (path == except || QFileInfo(path) == QFileInfo(except)
            || !own.contains(listedPath(path)) || !backupKindOf(path, &found) || found != kind)
            continue;
        const QString stamp = QFileInfo(path).fileName().right(15).remove(QLatin1Char('_'));
        if (stamp > bestStamp) {
            bestStamp = stamp;
            best = path;
        }
    }
    return best;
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
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM patienten_1_vesk;", -1, &statement,
                               nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return count;
}

namespace {

// Why `earlier` must not be rotated away for the backup just written of `root` (its practice
// database at root + entry): "" when the new backup holds at least the patients the older one's
// database holds.
QString reasonToKeep(const Container::Job &job, const QByteArray &keyText, const QString &earlier,
                     const QString &root, const QString &entry)
{
    const qint64 now = patientCount(root + entry);
    const QString kept = QStringLiteral("Das ältere Backup\n\n%1\n\nwurde nicht gelöscht: ")
                             .arg(earlier);
    if (now <= 0)
        return kept
               + QStringLiteral("die Praxis-Datenbank des neuen Backups enthält keine "
                                "Patienten.");
    QTemporaryDir read;
    const QString into = read.path() + QStringLiteral("/r");
    if (!read.isValid()
        || !restoreBackup(job, keyText, earlier, planRestore(earlier), into).isEmpty()
        || job.cancelled())
        return kept + QStringLiteral("es liess sich nicht lesen, um es mit dem neuen zu "
                                     "vergleichen.");
    const qint64 before = patientCount(into + entry);
    if (before > now)
        return kept
               + QStringLiteral("seine Praxis-Datenbank enthält %1 Patienten, die des neuen "
                                "Backups nur %2.")
                     .arg(before)
                     .arg(now);
    return QString();
}

} // namespace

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

Result writeBackup(const Container::Job &job, const QByteArray &keyText, Kind kind,
                   const QString &source, const QStringList &files, const QString &targetFolder,
                   const QString &stamp, bool rotate, const QString &progressText,
                   const QString &practiceDatabase)
{
    Result result;
    if (!QFileInfo(targetFolder).isDir()) {
        result.error
            = QStringLiteral("Das Zielverzeichnis\n\n%1\n\nexistiert nicht!").arg(targetFolder);
        return result;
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
    const QString root
        = withoutTrailingSlashes(QString(source).replace(QLatin1Char('\\'), QLatin1Char('/')));
    Container::FolderWriteOptions options;
    options.text = progressText;
    options.trailer = trailerText(kind, usedStamp);
    options.backup = true;
    options.storeSourcePath = kind != Kind::Automatic;
    options.leftOutLinks = &result.leftOutLinks;
    // A damaged leftover beside the practice database (a failed restore's, another program's)
    // would otherwise block every backup; the practice database itself never goes missing.
    options.leftOutDatabases = &result.leftOutDatabases;
    const QString practiceEntry = databaseEntry(practiceDatabase);
    if (!practiceEntry.isEmpty())
        options.mustBeWhole = QDir::cleanPath(root + practiceEntry);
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
        return result;
    }
    if (!result.error.isEmpty()) {
        QFile::remove(file); // the claimed name, still empty
        return result;
    }
    result.file = file;
    changeOwnBackups(file, true);
    // A backup that left linked folders or files out holds less than the older one may: that
    // one stays.
    if (rotate && result.leftOutLinks.isEmpty() && result.leftOutDatabases.isEmpty()) {
        const QString earlier = newestEarlierBackup(targetFolder, kind, file);
        // Nor is one rotated away that holds more of the practice's data than the new one (a
        // database re-created empty, or one that lost patients).
        if (!earlier.isEmpty() && !practiceEntry.isEmpty())
            result.keptEarlier = reasonToKeep(job, keyText, earlier, root, practiceEntry);
        if (!earlier.isEmpty() && result.keptEarlier.isEmpty() && QFile::remove(earlier))
            changeOwnBackups(earlier, false);
    }
    return result;
}

QString logLine(bool restore, const QString &from, const QString &to, const QDateTime &when)
{
    return QLatin1Char('\n') + when.date().toString(Qt::TextDate) + QStringLiteral("  ")
           + when.time().toString(QStringLiteral("hh:mm:ss"))
           + (restore ? QStringLiteral("  Restore: ") : QStringLiteral("  Backup: ")) + from
           + QStringLiteral(" to ") + to;
}

bool appendLog(const QString &programFolder, const QString &line)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("backup.log"));
    QByteArray text;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        text = f.readAll();
        f.close();
    }
    const QByteArray latin1 = line.toLatin1();
    return writeWholeFile(path,
                          text + (QString::fromLatin1(latin1) == line ? latin1 : line.toUtf8()));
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
                      QStringList *damagedDatabases)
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
    return Container::decryptFolderContainer(job, keyText, 32, backupFile, targetFolder, options);
}

AutoSettings readAutoSettings(const QString &file, const QString &loginPassword)
{
    const QStringList lines = readCryptFile(file, loginPassword).split(QLatin1Char('\n'));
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
