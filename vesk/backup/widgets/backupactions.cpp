// The backup and encryption actions: dialogs and messages around the containers and backups.
#include "backupactions.h"

#include "atomicwriter.h"

#include "aes.h"
#include "backuprules.h"
#include "containerprogress.h"
#include "cryptfile.h"
#include "databasesnapshot.h"
#include "dialogbackup.h"
#include "dialogcontrolpassword.h"
#include "dialoginput.h"
#include "dialogonlypassword.h"
#include "filecontainer.h"
#include "foldercontainer.h"
#include "foldercopydialog.h"
#include "messagewindow.h"
#include "ownerfiles.h"
#include "pbutton.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "passwordchange.h"
#include "practiceglobals.h"
#include "practiceschema.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>

namespace {

// The notice of the backups written: the one file, or each of several.
QString writtenText(const QStringList &written, const QStringList &keptEarlier)
{
    if (written.size() == 1)
        return QStringLiteral("\nDas Backup wurde in der Datei:\n\n ") + written.first()
               + QStringLiteral(" \n\nverschlüsselt gespeichert!\n\n") + keptEarlier.join(QStringLiteral("\n\n"));
    QString text = QStringLiteral("\n Das Backup wurde ") + QString::number(written.size())
                   + QStringLiteral(" Mal mit Verschlüsselung ausgeführt.\n \n Es sind die Dateien:\n\n ");
    for (const QString &f : written)
        text += QStringLiteral(" ") + f + QStringLiteral("\n ");
    if (!keptEarlier.isEmpty())
        text += QStringLiteral("\n") + keptEarlier.join(QStringLiteral("\n\n"));
    return text;
}

// The log line of a run that was not written: the run itself is done, only its line is missing.
QString logNotWrittenText(const QString &why)
{
    return QStringLiteral("Das Protokoll %1 konnte nicht geschrieben werden: der Eintrag dieses Laufs "
                          "fehlt darin.")
               .arg(QDir::toNativeSeparators(QDir(programFolder()).filePath(QStringLiteral("backup.log"))))
           + (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why);
}

// Says that the log lines of backups written were not written, apart from any failure of a
// backup: "Das Backup konnte nicht ... erstellt werden" would be false beside "Backup
// fertiggestellt".
void tellLogNotWritten(QWidget *parent, QStringList failures)
{
    failures.removeDuplicates();
    if (!failures.isEmpty())
        QMessageBox::warning(parent, QStringLiteral("Backup: Protokoll nicht geschrieben"),
                             failures.join(QStringLiteral("\n\n")));
}

// Whether the start-up warned about the practice database of the connection (it is then only
// read, see PSQLiteDatabase::protectFile): no backup of it is armed or written meanwhile.
bool practiceDatabaseWarned()
{
    const QString database = connectedDatabaseFile();
    return !database.isEmpty() && PSQLiteDatabase::isProtected(database);
}

QString withoutSlash(QString path);
QString slashes(QString path);

// Why no backup of `source` may be written now, or "". Every backup these actions write (the
// automatic one, the full, minimal and own-folder backups, the plain copy of the program folder)
// asks here before anything else, and only here are the backup rules' refusals asked: a backup
// of the program folder without the practice database would take the place of the last one that
// holds it. Decided from the folder backed up and the connection: a folder that is or holds the
// program folder needs a connected practice database that is there as a file; a lock is named as
// a lock (try again), never as damage.
QString backupRefusal(const QString &source, bool minimal)
{
    const QString kept = QStringLiteral("Es wurde kein Backup erstellt; ältere Backups bleiben "
                                        "erhalten.");
    const QString folder = QDir::cleanPath(withoutSlash(slashes(programFolder())));
    const QString root = QDir::cleanPath(withoutSlash(slashes(source)));
    const bool holdsProgramFolder
        = minimal || folder == root || folder.startsWith(root + QLatin1Char('/'));
    if (holdsProgramFolder && connectionSettings.driver == QLatin1String("SQLite")) {
        // The file the connection opens; "" when none is connected (no name: the start's
        // question was answered "Nein", or a connection test failed).
        const QString database = connectedDatabaseFile();
        if (database.isEmpty())
            return QStringLiteral("Es ist keine Praxis-Datenbank verbunden: es wird kein Backup "
                                  "gemacht. Ältere Backups bleiben erhalten.\n\nVerbinden Sie "
                                  "die Praxis-Datenbank unter \"Datenbank Verbindung\" und "
                                  "wiederholen Sie das Backup.");
        if (!QFileInfo(database).isFile())
            return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nexistiert nicht; es wird kein "
                                  "Backup gemacht. Ältere Backups bleiben erhalten.")
                .arg(QDir::toNativeSeparators(database));
        // A lock at start flags nothing (see Startup): the file is tried again now.
        if (!PSQLiteDatabase::isProtected(database)) {
            const PSQLiteDatabase::Check check
                = PSQLiteDatabase::checkFile(database, practiceCoreTables());
            if (check.finding == PSQLiteDatabase::Finding::Locked)
                return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nist gesperrt: ein anderes "
                                      "Programm hält die Datei. Versuchen Sie das Backup erneut, "
                                      "sobald es sie freigegeben hat. %2")
                    .arg(QDir::toNativeSeparators(database), kept);
            if (!check.text.isEmpty())
                return QStringLiteral("Die Praxis-Datenbank\n\n%1\n\nist nicht in "
                                      "Ordnung:\n%2\n\n%3")
                    .arg(QDir::toNativeSeparators(database), check.text, kept);
        }
    }
    // A folder holding the program folder but not the database connected beside it ("../daten/
    // praxis.db") is refused as every backup refuses it: the copy would lack the practice's data.
    if (holdsProgramFolder)
        return Backup::backupRefusal(minimal ? Backup::Kind::Minimal : Backup::Kind::Full,
                                     connectionSettings.databaseFile, programFolder(),
                                     minimal ? programFolder() : source);
    QString refusal = Backup::linkedDatabaseRefusal(connectionSettings.databaseFile,
                                                    programFolder(), source);
    if (refusal.isEmpty())
        refusal = Backup::practiceDatabaseRefusal(connectionSettings.databaseFile, programFolder());
    return refusal;
}

constexpr int BackupKeyLength = 32;

QString withoutSlash(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

QString slashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// QMessageBox::warning with German buttons; the index of the button chosen.
int askBackupQuestion(QWidget *parent, const QString &caption, const QString &text,
                      const QStringList &buttons)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> made;
    for (const QString &b : buttons)
        made << box.addButton(b,
                              made.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    box.setEscapeButton(made.last());
    box.exec();
    return int(made.indexOf(box.clickedButton()));
}

void backupNotice(const QString &caption, const QString &text, int ms)
{
    auto *w = new MessageWindow(text);
    w->setCaption(caption);
    w->showCentered(ms);
}

// The password dialog of the encrypting actions and backups: twice, 8 to 32 characters.
bool askNewPassword(QWidget *parent, const QString &caption)
{
    dialogControlPassword dialog(parent);
    dialog.extensionArea()->setFixedHeight(0);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}

// Asks for the password of an existing container until `check` accepts it; false when the user
// gives up. The key text of the accepted password in *key.
bool askContainerPassword(QWidget *parent, const QString &caption,
                          const std::function<QString(const QByteArray &)> &check, QByteArray *key)
{
    dialogOnlyPassword dialog(parent);
    dialog.setWindowTitle(caption);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *key = cryptKeyText(acceptedPassword);
        const QString error = check(*key);
        if (error.isEmpty())
            return true;
        dialog.setWindowTitle(error);
    }
}

// The target with "." + N inserted before its ending, for the smallest free N.
QString renumbered(const QString &target, const QString &ending)
{
    const QString base = target.left(target.size() - ending.size());
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('.') + QString::number(n) + ending;
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

// A name beside the source when the container lacks its usual ending: never the container.
QString decryptTarget(const QString &source, const QString &cryptEnding, const QString &plainEnding)
{
    if (source.endsWith(cryptEnding))
        return source.left(source.size() - cryptEnding.size()) + plainEnding;
    return source + plainEnding;
}

// The question when the target exists: 0 overwrite, 1 renumber, 2 cancel.
int askCollision(QWidget *parent, const QString &text, const QString &yes)
{
    return askBackupQuestion(
        parent, QStringLiteral("ACHTUNG!"), text,
        {yes, QStringLiteral("NEIN, neu benennen mit Hochzählen"), QStringLiteral("Abbrechen")});
}


// What settlePlainCopy found in a plain copy of a folder.
struct PlainCopyCheck
{
    int files = 0;                 // files and links in the copy
    QStringList databases;         // the databases copied through their snapshot and checked
    QStringList failedDatabases;   // a line each: the database and why it is not in the copy
    QStringList missing;           // entries of the source that the copy lacks
};

// After the byte copy of `source` into `copy`: names every entry of the source that the copy
// lacks, and replaces each SQLite database in the copy by the snapshot the backups take of it
// (one read transaction: a commit of another workstation meanwhile never tears it), checked
// with integrity_check. Its journal or write-ahead log copied beside it would be replayed over
// the snapshot and go. A database that cannot be copied so (damaged, locked too long, no room)
// is taken out of the copy and named: a byte copy of it would look like a good one.
PlainCopyCheck settlePlainCopy(const QString &source, const QString &copy)
{
    PlainCopyCheck check;
    QStringList databases;
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo from(path);
        const QString relative = path.mid(source.size() + 1);
        const QFileInfo to(copy + QLatin1Char('/') + relative);
        const bool there = from.isSymLink() ? to.isSymLink()
                           : from.isDir()   ? to.isDir() && !to.isSymLink()
                                            : to.isFile() && !to.isSymLink();
        if (!there) {
            // Gone from the folder since: nothing is missing. Nor is the journal or log of a
            // database that a commit made meanwhile: the snapshot holds what it committed.
            bool companion = false;
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                companion = companion
                            || (path.endsWith(QLatin1String(suffix))
                                && Container::DatabaseSnapshot::isDatabase(QFile::encodeName(
                                    path.chopped(int(qstrlen(suffix))))));
            if (!companion && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
                check.missing << relative;
            continue;
        }
        if (from.isDir() && !from.isSymLink())
            continue;
        ++check.files;
        if (!from.isSymLink() && Container::DatabaseSnapshot::isDatabase(QFile::encodeName(path)))
            databases << relative;
    }
    AES aes;
    const Container::Job job(aes);
    for (const QString &relative : qAsConst(databases)) {
        const QString from = source + QLatin1Char('/') + relative;
        const QString to = copy + QLatin1Char('/') + relative;
        const QByteArray fromName = QFile::encodeName(from);
        Container::DatabaseSnapshot snapshot;
        const Container::DatabaseSnapshot::Outcome outcome = snapshot.take(job, fromName);
        QString failure;
        if (outcome == Container::DatabaseSnapshot::Outcome::Taken) {
            Platform::AtomicWriter out(to);
            QFile &in = snapshot.file();
            bool written = out.open();
            while (written && !in.atEnd()) {
                const QByteArray block = in.read(1 << 20);
                written = in.error() == QFile::NoError && out.write(block);
            }
            written = written && in.error() == QFile::NoError && out.commit();
            if (!written) {
                const QString why = out.errorString().isEmpty() ? in.errorString() : out.errorString();
                out.cancel();
                failure = QStringLiteral("konnte nicht geschrieben werden (%1)").arg(why);
            } else {
                for (const char *suffix : {"-journal", "-wal", "-shm"})
                    QFile::remove(to + QLatin1String(suffix));
                const QString damage
                    = Container::DatabaseSnapshot::damage(QFile::encodeName(to), false);
                if (!damage.isEmpty())
                    failure = QStringLiteral("die Kopie ist nicht in Ordnung (SQLite: %1)")
                                  .arg(damage);
            }
        } else if (outcome == Container::DatabaseSnapshot::Outcome::NotADatabase) {
            // A crashed writer's journal that only its first open may roll back: the pair is
            // copied as it is and checked as that open will read it.
            const QString damage = Container::DatabaseSnapshot::damageOfPair(QFile::encodeName(to));
            if (!damage.isEmpty())
                failure = QStringLiteral("ist nicht in Ordnung (SQLite: %1)").arg(damage);
        } else {
            failure = snapshot.error();
            if (outcome == Container::DatabaseSnapshot::Outcome::Damaged)
                failure = QStringLiteral("ist beschädigt (SQLite: %1)").arg(snapshot.damage());
        }
        if (failure.isEmpty()) {
            check.databases << relative;
            continue;
        }
        // Damage found in the database itself (not only a failed write of the copy) marks it
        // as the start's warning does.
        if (outcome == Container::DatabaseSnapshot::Outcome::Damaged
            || (outcome == Container::DatabaseSnapshot::Outcome::Taken
                && failure.contains(QLatin1String("SQLite"))))
            Backup::markDamaged(from);
        check.failedDatabases << relative + QStringLiteral(": ") + failure;
        QFile::remove(to);
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(to + QLatin1String(suffix));
    }
    return check;
}

} // namespace

BackupActions::BackupActions(QWidget *window, std::function<void(const QString &)> busy)
    : QObject(window), m_window(window), m_busy(std::move(busy)), m_autoTimer(new QTimer(this))
{
    m_autoTimer->setSingleShot(true);
    // A coarse timer may fire a few percent early: over a day that is more than an hour.
    m_autoTimer->setTimerType(Qt::PreciseTimer);
    connect(m_autoTimer, &QTimer::timeout, this, &BackupActions::backupExec);
}

BackupActions::~BackupActions() = default;

void BackupActions::setFolderChooser(FolderChooser chooser)
{
    m_chooseFolder = std::move(chooser);
}

QString BackupActions::chooseFolder(const QString &caption, const QString &start)
{
    if (m_chooseFolder)
        return slashes(m_chooseFolder(m_window, caption, start));
    return slashes(QFileDialog::getExistingDirectory(m_window, caption, start));
}

QString BackupActions::iniFile() const
{
    return veskIniPath();
}

void BackupActions::busy(const QString &text)
{
    if (m_busy)
        m_busy(text);
    QCoreApplication::processEvents();
}

QString BackupActions::chooseFile(const QString &caption, const QString &filter,
                                  const QString &acceptText, const QString &startFolder)
{
    QFileDialog dialog(m_window, caption, startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QStringLiteral("Alle Dateien (*)")});
    dialog.selectNameFilter(filter);
    dialog.setLabelText(QFileDialog::Accept, acceptText);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        b->setCursor(Qt::PointingHandCursor);
    const int execResult = dialog.exec();
    if (execResult != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = withoutSlash(dialog.selectedFiles().first());
    return QFileInfo(file).isFile() ? file : QString();
}

// ---- encryption menu ----------------------------------------------------------------------------

bool BackupActions::runContainerOperation(const QString &busyText, const QString &failCaption,
                                          const std::function<QString(const Container::Job &)> &operation)
{
    busy(busyText);
    AES aes;
    ContainerProgressWindow progress(aes, m_window);
    const QString error = operation(Container::Job{aes, &progress});
    progress.end();
    busy(QStringLiteral("Bereit"));
    if (aes.isCancelled())
        return false;
    if (!error.isEmpty()) {
        QMessageBox::warning(m_window, failCaption, error);
        return false;
    }
    return true;
}

QString BackupActions::settleCollision(const QString &target, const QString &ending, const QString &text,
                                       const QString &yes)
{
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return target;
    const int answer = askCollision(m_window, text, yes);
    if (answer == 1)
        return renumbered(target, ending);
    return answer == 0 ? target : QString();
}

void BackupActions::encryptFile()
{
    const QString source = slashes(chooseFile(QStringLiteral("Datei verschlüsseln"), QStringLiteral("Alle Dateien (*)"),
                                              QStringLiteral("Verschlüsseln"), QDir::currentPath()));
    if (source.isEmpty() || !askNewPassword(m_window, QString()))
        return;
    const QByteArray key = cryptKeyText(confirmedPassword);
    const QString target = settleCollision(
        source + QStringLiteral(".file.crypt"), QStringLiteral(".file.crypt"),
        QStringLiteral("Die Datei\n\n") + source + QStringLiteral(".file.crypt\n\nexistiert bereits!\n\nSoll sie überschrieben werden?"),
        QStringLiteral("JA, Datei wird gelöscht"));
    if (target.isEmpty()
        || !runContainerOperation(QStringLiteral("Die Datei wird verschlüsselt, bitte warten ..."), QStringLiteral("Verschlüsselung fehlgeschlagen"),
                                  [&](const Container::Job &job) {
                                      return Container::encryptFileContainer(job, key, BackupKeyLength, source, target);
                                  }))
        return;
    backupNotice(QStringLiteral("Verschlüsselung fertiggestellt"),
                 QStringLiteral("\nDie Quelldatei:\n\n") + source + QStringLiteral("\n\nwurde in der Zieldatei (Pfad/Name):\n\n ") + target
                     + QStringLiteral(" \n\nverschlüsselt!\n"),
                 20000);
}

void BackupActions::decryptFile()
{
    const QString source = chooseFile(QStringLiteral("Datei entschlüsseln"), QStringLiteral("Verschlüsselte Dateien (*.file.crypt)"),
                                      QStringLiteral("Entschlüsseln"), QDir::currentPath());
    QByteArray key;
    if (source.isEmpty()
        || !askContainerPassword(m_window, QStringLiteral("Passworteingabe"),
                                 [&](const QByteArray &k) { return Container::checkFileContainerPassword(k, source); }, &key))
        return;
    const QString derived = decryptTarget(source, QStringLiteral(".file.crypt"), QStringLiteral(".file.decrypt"));
    // "JA": the decrypted file replaces the old one only once it is whole; a folder is never replaced.
    const QString target = settleCollision(
        derived, QStringLiteral(".file.decrypt"),
        QStringLiteral("Eine Datei mit dem Namen\n\n") + derived + QStringLiteral("\n\nexistiert bereits!\n\nSoll er überschrieben werden?"),
        QStringLiteral("JA, Datei wird gelöscht"));
    if (!target.isEmpty() && target == derived && QFileInfo(target).isDir()) {
        QMessageBox::warning(
            m_window, QStringLiteral("Entschlüsselung fehlgeschlagen"),
            QStringLiteral("Der Ordner\n\n%1\n\nhat den Namen der entschlüsselten "
                           "Datei und wird nicht ersetzt.\n\nWählen Sie \"NEIN, neu "
                           "benennen mit Hochzählen\".")
                .arg(target));
        return;
    }
    if (target.isEmpty()
        || !runContainerOperation(QStringLiteral("Die Datei ") + source
                                      + QStringLiteral(" wird entschlüsselt, bitte warten ..."),
                                  QStringLiteral("Entschlüsselung fehlgeschlagen"),
                                  [&](const Container::Job &job) {
                                      return Container::decryptFileContainer(job, key, BackupKeyLength, source, target);
                                  }))
        return;
    backupNotice(QStringLiteral("Entschlüsselung fertiggestellt"),
                 QStringLiteral("\nAus der Quelldatei \n\n") + source + QStringLiteral("wurde die Zieldatei:\n\nunter dem Pfad / Namen:\n\n ")
                     + target + QStringLiteral(" \n\nentschlüsselt!\n"),
                 20000);
}

void BackupActions::encryptDir()
{
    const QString folder = withoutSlash(
        chooseFolder(QStringLiteral("Wählen Sie den zu verschlüsselnden Ordner aus:"), QString()));
    if (folder.isEmpty() || !askNewPassword(m_window, QString()))
        return;
    const QByteArray key = cryptKeyText(confirmedPassword);
    QStringList links;
    const QString target = settleCollision(
        folder + QStringLiteral(".dir.crypt"), QStringLiteral(".dir.crypt"),
        QStringLiteral("Die Datei\n\n") + folder + QStringLiteral(".dir.crypt\n\nexistiert bereits!\n\nSoll sie überschrieben werden?"),
        QStringLiteral("JA, Datei wird gelöscht"));
    if (target.isEmpty()
        || !runContainerOperation(QStringLiteral("Der Ordner wird verschlüsselt, bitte warten ..."), QStringLiteral("Verschlüsselung fehlgeschlagen"),
                                  [&](const Container::Job &job) {
                                      Container::FolderWriteOptions options;
                                      options.leftOutLinks = &links;
                                      return Container::encryptFolderContainer(job, key, BackupKeyLength, folder, target, options);
                                  }))
        return;
    if (!links.isEmpty())
        QMessageBox::warning(m_window, QStringLiteral("Verschlüsselung unvollständig"),
                             Backup::leftOutLinksText(links));
    backupNotice(QStringLiteral("Verschlüsselung fertiggestellt"),
                 QStringLiteral("\nDer Ordner:\n\n") + folder + QStringLiteral("\n\nsamt Inhalt wurde in der Datei (Pfad/Name):\n\n ") + target
                     + QStringLiteral(" \n\nverschlüsselt!\n"),
                 20000);
}

void BackupActions::decryptDir()
{
    const QString source = chooseFile(QStringLiteral("Ordner aus Datei entschlüsseln"), QStringLiteral("Verschlüsselte Dateien (*.dir.crypt)"),
                                      QStringLiteral("Entschlüsseln"), QDir::currentPath());
    QByteArray key;
    if (source.isEmpty()
        || !askContainerPassword(m_window, QStringLiteral("Passworteingabe"),
                                 [&](const QByteArray &k) { return Container::checkFolderContainerPassword(k, source); }, &key))
        return;
    const QString derived = decryptTarget(source, QStringLiteral(".dir.crypt"), QStringLiteral(".dir.decrypt"));
    const QString target = settleCollision(
        derived, QStringLiteral(".dir.decrypt"),
        QStringLiteral("Ein Ordner mit dem Namen\n\n") + derived + QStringLiteral("\n\nexistiert bereits!\n\nSoll er überschrieben werden?"),
        QStringLiteral("JA, Ordner wird gelöscht"));
    if (target.isEmpty())
        return;
    // "JA": the folder is rebuilt beside the old one, which gives way only once it is whole.
    const bool replace
        = target == derived && (QFileInfo::exists(target) || QFileInfo(target).isSymLink());
    // The folder that gives way is held until it has; the new one is held by its reading. Not
    // while another restore or decryption writes there.
    std::unique_ptr<Container::FolderClaim> claim;
    QString inUse = Container::folderInUse(target);
    if (inUse.isEmpty() && replace) {
        claim.reset(new Container::FolderClaim(target));
        inUse = claim->error();
    }
    if (!inUse.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Entschlüsselung nicht möglich"), inUse);
        return;
    }
    const QString into = replace ? Backup::numberedTarget(target + QStringLiteral(".neu")) : target;
    if (!runContainerOperation(QStringLiteral("Der Ordner wird entschlüsselt, bitte warten ..."),
                               QStringLiteral("Entschlüsselung fehlgeschlagen"),
                               [&](const Container::Job &job) {
                                   // A manual backup holds its source path and is compressed:
                                   // read as the restore reads it, never as a damaged file.
                                   const Backup::RestorePlan plan = Backup::planRestore(source);
                                   Container::FolderReadOptions options;
                                   if (plan.readable && plan.compressed) {
                                       options.compressed = true;
                                       options.sourcePathStored = plan.sourcePathStored;
                                       options.databaseNames = true;
                                   }
                                   return Container::decryptFolderContainer(
                                       job, key, BackupKeyLength, source, into, options);
                               }))
        return;
    if (replace) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool removed = QFileInfo(target).isDir() && !QFileInfo(target).isSymLink() ? Container::removeFolderTree(target)
                                                                                        : QFile::remove(target);
        QApplication::restoreOverrideCursor();
        if (!removed || !QDir().rename(into, target)) {
            QMessageBox::warning(
                m_window, QStringLiteral("Entschlüsselung fehlgeschlagen"),
                QStringLiteral("Der Ordner\n\n%1\n\nkonnte nicht gelöscht werden!\n\nDer "
                               "entschlüsselte Ordner liegt unter:\n\n%2")
                    .arg(target, into));
            return;
        }
    }
    backupNotice(QStringLiteral("Entschlüsselung fertiggestellt"),
                 QStringLiteral("\nDer Ordner wurde aus der Datei:\n\n") + source + QStringLiteral("\n\nunter dem Pfad / Namen:\n\n ") + target
                     + QStringLiteral(" \n\nentschlüsselt!\n"),
                 20000);
}

// ---- backup settings
// -------------------------------------------------------------------------------

QString BackupActions::chooseTargetFolder()
{
    const QStringList targets = Backup::targetFolders(iniFile());
    const QString start = targets.isEmpty()
                              ? QFileInfo(withoutSlash(programFolder())).absolutePath()
                              : targets.first();
    const QString folder
        = chooseFolder(QStringLiteral("Wählen Sie das Zielverzeichnis für das Backup aus:"), start);
    if (folder.isEmpty())
        return QString();
    Backup::storeTargetFolder(iniFile(), folder);
    return folder;
}

QString BackupActions::chooseOwnSourceFolder()
{
    const QString folder
        = chooseFolder(QStringLiteral("Wählen Sie das Quellverzeichnis für das Backup aus:"),
                       withoutSlash(programFolder()));
    if (folder.isEmpty())
        return QString();
    Backup::storeOwnSourceFolder(iniFile(), folder);
    return folder;
}

void BackupActions::setBackupOptions()
{
    QString first, second, third, ablage, extra;
    bool overwrite = false, choose = false;
    {
        PIniFile ini(iniFile());
        ini.setGroup(QStringLiteral("Backup"));
        first = ini.readEntry(QStringLiteral("1. Zielordner"));
        second = ini.readEntry(QStringLiteral("2. Zielordner"));
        third = ini.readEntry(QStringLiteral("3. Zielordner"));
        overwrite = ini.readBoolEntry(QStringLiteral("Ueberschreiben"), false);
        ablage = ini.readEntry(QStringLiteral("Ablage"), QStringLiteral("0"));
        extra = ini.readEntry(QStringLiteral("Zusatzdateien"));
        ini.setGroup(QStringLiteral("Restore"));
        choose = ini.readBoolEntry(QStringLiteral("Verzeichniswahl"), false);
    }
    dialogInput dialog(m_window, "backupOptions");
    dialog.setWindowTitle(QStringLiteral("Einstellungen für Backup"));
    dialog.buttonOk->setText(QStringLiteral("OK"));
    PInputLines *lines = dialog.inputLines;
    lines->setForbidCopyPaste(true);
    lines->addTitle(QStringLiteral("Zielordner für Backup"));
    lines->addDirLine(QStringLiteral("1. Ordner"), first);
    lines->setLineKey(QStringLiteral("Erster"));
    lines->addDirLine(QStringLiteral("2. Ordner"), second);
    lines->setLineKey(QStringLiteral("Zweiter"));
    lines->addDirLine(QStringLiteral("3. Ordner"), third);
    lines->setLineKey(QStringLiteral("Dritter"));
    lines->addTitle(QStringLiteral("Ausführung vom Backup"));
    lines->addComboLine(QStringLiteral("Vorherige Backupdatei"),
                        {QStringLiteral("Nicht überschreiben"), QStringLiteral("Überschreiben")},
                        overwrite ? 1 : 0);
    lines->setLineKey(QStringLiteral("Ueberschreiben"));
    const int place = ablage == QLatin1String("2")      ? 1
                      : ablage == QLatin1String("3")    ? 2
                      : ablage == QLatin1String("alle") ? 3
                                                        : 0;
    lines->addComboLine(QStringLiteral("Backup ablegen"),
                        {QStringLiteral("In 1. Zielordner"), QStringLiteral("In 2. Zielordner"),
                         QStringLiteral("In 3. Zielordner"), QStringLiteral("In alle Zielordner")},
                        place);
    lines->setLineKey(QStringLiteral("Ablage"));
    lines->addTitle(QStringLiteral("Zusätzliche Dateien für Minimal-Backup"));
    lines->addLine(QStringLiteral("Dateinamen"), extra);
    lines->setLineKey(QStringLiteral("Dateien"));
    lines->addTitle(QStringLiteral("Daten-Wiederherstellung"));
    lines->addComboLine(
        QStringLiteral("Verzeichnis für Restore"),
        {QStringLiteral("Automatisch erstellen"), QStringLiteral("Selbst auswählen mit Vorschlag")},
        choose ? 1 : 0);
    lines->setLineKey(QStringLiteral("VerzeichniswahlRestore"));

    auto *help = new QTextBrowser;
    QPalette palette = help->palette();
    palette.setColor(QPalette::Base, QColor(245, 240, 255));
    help->setPalette(palette);
    help->setHtml(QStringLiteral(
        "<hr><b>Hilfe:</b><br><br>"
        "Mit diesem Dialog können Sie die Einstellungen für die Sicherung(Backup) und "
        "Wiederherstellung(Restore) der Daten festlegen.<br><br>"
        "<br><br><hr><font color=#005555>Zielordner für Backup:</font><br><br>"
        "Sie können bis drei Verzeichnisse auswählen, in denen eine Sicherheitskopie Ihrer Daten "
        "angelegt werden soll.<br><br>"
        "<br><br><hr><font color=#005555>Ausführung vom Backup:</font><br><br>"
        "Beim Ausführen vom Backup kann die letzte Backup-Datei gelöscht werden oder nicht. Wenn "
        "Sie 'Überschreiben' auswählen, so löscht "
        "das Programm die zuletzt ausgeführte Backup-Datei. Wählen Sie zudem bei 'Backup ablegen' "
        "aus, in welchen der oben festgelegten "
        "Zielverzeichnissen das Backup tatsächlich erfolgen soll.<br><br>"
        "<br><br><hr><font color=#005555>Zusätzliche Dateien für Minimal-Backup:</font><br><br>"
        "Beim Backup wird eine Sicherungskopie von Dateien ausgeführt, die sich im "
        "vesk0000-Verzeichnis befinden, auf das VESK aktuell "
        "zugreift. Beim 'Minimal-Backup' sind es nur solche Dateien, die Ihre individuellen Daten "
        "und Einstellungen enthalten. Sollten Sie "
        "bestimmte Dateien zusätzlich sichern lassen wollen, so können Sie hier deren Namen "
        "eintragen mit einem Semikolon getrennt, z.B.: "
        "<font color=#005500>test.db;hallo.txt;sonstwas.doc</font> Diese drei Dateien würden dann "
        "mitgesichert, falls sie sich im aktuellen "
        "vesk0000-Verzeichnis befinden. Den Pfad des letzteren Verzeichnisses kann mit dem Menu "
        "'<font color=#005500>Hilfe</font>'->'<font "
        "color=#005500>Release Notizen'</font> angezeigt werden.<br><br>"
        "<br><br><hr><font color=#005555>Daten-Wiederherstellung (Restore):</font><br><br>"
        "Hier können Sie auswählen, ob Sie das Zielverzeichnis für eine Wiederherstellung der "
        "Dateien selbst bestimmen wollen oder nicht. "
        "Nach der Wiederherstellung erscheint ein Dialogfenster mit Angabe des Verzeichnisses, wo "
        "sich die wiederhergestellten Dateien "
        "befinden. Sie müssen diese Dateien dann manuell in den vesk0000-Ordner legen, worauf VESK "
        "zugreift. <font color=#550000>Zuvor "
        "empfehlen wir manuell eine Kopie vom vesk0000-Ordner anzulegen !!</font><br><br>"));
    dialog.addExtension(help);
    dialog.buttonMore->setText(QStringLiteral("Hilfe >>>"));
    dialog.moreText = QStringLiteral("Hilfe >>>");
    const QFontMetrics fm(dialog.font());
    int width = 0;
    for (const QString &f : {first, second, third})
        width = qMax(width, fm.horizontalAdvance(f));
    dialog.resize(qMax(460, width + 230), 400);
    if (dialog.exec() != 1)
        return;

    const QString overwriteText = lines->text(QStringLiteral("Ueberschreiben")).toLower();
    const QString placeText = lines->text(QStringLiteral("Ablage")).toLower();
    QString newAblage = ablage;
    for (const QString &candidate :
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("alle")})
        if (placeText.contains(candidate))
            newAblage = candidate;
    PIniFile ini(iniFile());
    ini.setGroup(QStringLiteral("Backup"));
    ini.writeEntry(QStringLiteral("1. Zielordner"), slashes(lines->text(QStringLiteral("Erster"))));
    ini.writeEntry(QStringLiteral("2. Zielordner"),
                   slashes(lines->text(QStringLiteral("Zweiter"))));
    ini.writeEntry(QStringLiteral("3. Zielordner"),
                   slashes(lines->text(QStringLiteral("Dritter"))));
    ini.writeEntry(QStringLiteral("Ueberschreiben"),
                   !overwriteText.contains(QLatin1String("nicht")));
    ini.writeEntry(QStringLiteral("Ablage"), newAblage);
    ini.writeEntry(QStringLiteral("Zusatzdateien"), lines->text(QStringLiteral("Dateien")));
    ini.setGroup(QStringLiteral("Restore"));
    ini.writeEntry(QStringLiteral("Verzeichniswahl"),
                   lines->text(QStringLiteral("VerzeichniswahlRestore"))
                       .toLower()
                       .contains(QLatin1String("selbst")));
    if (!ini.save())
        QMessageBox::warning(m_window, QStringLiteral("Backup: Fehler"),
                             QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.\n")
                                 + ini.errorString());
}

// ---- manual backups
// ------------------------------------------------------------------------------

void BackupActions::backupDatOpt()
{
    runManualBackup(withoutSlash(programFolder()), true);
}

void BackupActions::backup0000()
{
    runManualBackup(withoutSlash(programFolder()), false);
}

void BackupActions::backupOwn()
{
    QString source = Backup::ownSourceFolder(iniFile());
    if (source.isEmpty())
        source = chooseOwnSourceFolder();
    runManualBackup(source, false);
}

QStringList BackupActions::runManualBackup(const QString &sourceFolder, bool minimal)
{
    QStringList written;
    QStringList targets = Backup::targetFolders(iniFile());
    if (sourceFolder.isEmpty())
        return written;
    if (!QFileInfo(sourceFolder).isDir()) {
        QMessageBox::warning(m_window, QStringLiteral("Backup: Fehler"),
                             QStringLiteral("Der Quellordner\n\n%1\n\nexistiert nicht. Es wurde "
                                            "kein Backup erstellt.")
                                 .arg(sourceFolder));
        return written;
    }
    const QString refusal
        = backupRefusal(minimal ? withoutSlash(programFolder()) : sourceFolder, minimal);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Backup: Fehler"), refusal);
        return written;
    }
    // Asked only when none of the chosen folders is there: a missing one among others is named
    // after the backups into the others.
    if (std::none_of(targets.cbegin(), targets.cend(),
                     [](const QString &t) { return QFileInfo(t).isDir(); })) {
        if (askBackupQuestion(m_window, QStringLiteral("Backup: Fehler"),
                              QStringLiteral("Das Zielverzeichnis konnte nicht gefunden werden. "
                                             "Wollen Sie es neu setzen und fortfahren?"),
                              {QStringLiteral("Ja"), QStringLiteral("Nein")})
            != 0)
            return written;
        const QString chosen = chooseTargetFolder();
        if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
            return written;
        if (targets.isEmpty())
            targets << chosen;
        else
            targets[0] = chosen;
    }
    const QString stamp = Backup::stampOf(QDateTime::currentDateTime());
    if (!askNewPassword(m_window, QStringLiteral("Passworteingabe für Backup")))
        return written;
    const QByteArray key = cryptKeyText(confirmedPassword);
    const bool rotate = Backup::overwriteEnabled(iniFile());
    const QString source = withoutSlash(slashes(minimal ? programFolder() : sourceFolder));
    QStringList extraLeftOut;
    const QStringList files
        = minimal ? Backup::minimalBackupFiles(
                        source, connectionSettings.databaseFile,
                        Backup::extraFiles(iniFile(), programFolder(), &extraLeftOut))
                  : QStringList();
    QStringList failures;
    QStringList logFailures; // the runs are done, only their lines in backup.log are missing
    // Named once, whatever the targets: what the user listed and no backup holds.
    if (!extraLeftOut.isEmpty())
        failures << Backup::extraFilesLeftOutText(extraLeftOut);
    QStringList keptEarlier;
    // The rotation compares the practice's patients when the folder backed up holds its database:
    // the program folder, or an own folder the program folder lies in (links resolved).
    const QString program = withoutSlash(slashes(programFolder()));
    const bool holdsPractice
        = !connectionSettings.databaseFile.trimmed().isEmpty()
          && (QDir::cleanPath(source) == QDir::cleanPath(program)
              || Backup::holdsPracticeDatabase(source, connectionSettings.databaseFile, program));
    const QString practice = holdsPractice ? connectionSettings.databaseFile : QString();
    // A folder named twice among the targets (with and without "/", or through a link) gets one
    // backup: the second would only find the first one's file.
    QStringList seen;
    for (const QString &target : targets) {
        const QString canonical = QFileInfo(target).canonicalFilePath();
        const QString same = canonical.isEmpty() ? QDir::cleanPath(slashes(target)) : canonical;
        if (seen.contains(same))
            continue;
        seen << same;
        busy(QStringLiteral("Das Backup läuft ..."));
        const QString text = targets.size() > 1
                                 ? QStringLiteral("Das ") + QString::number(written.size() + 1)
                                       + QStringLiteral(". Backup läuft ...")
                                 : QStringLiteral("Das Backup läuft ...");
        AES aes;
        ContainerProgressWindow progress(aes, m_window);
        const Backup::Result r
            = Backup::writeBackup(Container::Job{aes, &progress}, key,
                                  minimal ? Backup::Kind::Minimal : Backup::Kind::Full, source,
                                  files, target, stamp, rotate, text, practice,
                                  withoutSlash(slashes(programFolder())));
        progress.end();
        busy(QStringLiteral("Bereit"));
        if (r.cancelled)
            continue;
        if (!r.error.isEmpty()) {
            failures << target + QStringLiteral(":\n") + r.error;
            continue;
        }
        written << r.file;
        if (!r.keptEarlier.isEmpty())
            keptEarlier << r.keptEarlier;
        if (!r.leftOutLinks.isEmpty())
            failures << target + QStringLiteral(":\n") + Backup::leftOutLinksText(r.leftOutLinks);
        if (!r.leftOutDatabases.isEmpty())
            failures << target + QStringLiteral(":\n")
                            + Backup::leftOutDatabasesText(r.leftOutDatabases);
        QString why;
        if (!Backup::appendLog(programFolder(), Backup::logLine(false, sourceFolder, target,
                                                                QDateTime::currentDateTime()),
                               &why))
            logFailures << logNotWrittenText(why);
    }
    if (!written.isEmpty())
        backupNotice(QStringLiteral("Backup fertiggestellt"), writtenText(written, keptEarlier), 60000);
    tellLogNotWritten(m_window, logFailures);
    if (!failures.isEmpty())
        QMessageBox::warning(m_window, QStringLiteral("Backup: Fehler"),
                             QStringLiteral("Das Backup konnte nicht vollständig erstellt werden:\n\n")
                                 + failures.join(QStringLiteral("\n\n")));
    return written;
}

// ---- automatic backup
// ----------------------------------------------------------------------------

void BackupActions::setBackupAuto()
{
    // backauto is encrypted under the password in force: read or written under one another
    // workstation replaced since the login, it shows the backup off and stops it at the next start.
    const QString stale = PasswordChange::staleLoginRefusal(QStringLiteral("Die Einstellung der automatischen Sicherung"));
    if (!stale.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Backup"), stale);
        return;
    }
    const QString file = programFolder() + QStringLiteral("backauto");
    const Backup::AutoSettings current = Backup::readAutoSettings(file, loginPassword);
    dialogBackup dialog(m_window);
    dialog.setAutoBackup(current.on);
    if (!current.time.isEmpty())
        dialog.setBackupTime(QTime::fromString(current.time, QStringLiteral("hh:mm:ss")));
    dialog.setPassword(current.password);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    const Backup::AutoSettings chosen{backupSwitch, backupTime.toString(QStringLiteral("hh:mm:ss")),
                                      confirmedPassword};
    if (!Backup::writeAutoSettings(file, loginPassword, chosen, &error)) {
        // A write can fail after its content landed (the folder could not be synced): then the
        // file holds the new setting, which the next start follows, and so does this program.
        const Backup::AutoSettings now = Backup::readAutoSettings(file, loginPassword);
        if (now.on == chosen.on && now.time == chosen.time && now.password == chosen.password) {
            backupAuto();
            MessageWindow::notice(QStringLiteral(" Die Einstellung der automatischen Sicherung "
                                                 "gilt, konnte aber nicht sicher gespeichert "
                                                 "werden: ")
                                      + error + QLatin1Char(' '),
                                  8000, QStringLiteral("Backup"));
            return;
        }
        // The nightly backup runs by this file: without it the switch is not what it shows.
        MessageWindow::notice(QStringLiteral(" Die Einstellung der automatischen Sicherung wurde "
                                             "nicht gespeichert: ")
                                  + error + QLatin1Char(' '),
                              8000, QStringLiteral("Backup"));
        return;
    }
    backupAuto();
    if (backupSwitch && practiceDatabaseWarned()) {
        MessageWindow::notice(QStringLiteral(" Die Einstellung ist gespeichert. Das automatische "
                                             "Backup läuft erst, wenn die Praxis-Datenbank wieder "
                                             "in Ordnung ist. "),
                              8000, QStringLiteral("Backup"));
    } else if (backupSwitch && !m_autoTimer->isActive()) {
        // Not armed for want of a practice database: said now, not found out after the night.
        const QString refusal = backupRefusal(programFolder(), false);
        if (!refusal.isEmpty())
            MessageWindow::notice(QStringLiteral(" Die Einstellung ist gespeichert, das automatische "
                                                 "Backup ist aber nicht eingeplant: ")
                                      + refusal + QLatin1Char(' '),
                                  0, QStringLiteral("Backup"));
    }
}

void BackupActions::backupAuto()
{
    // One timer: arming again replaces the earlier time.
    m_autoTimer->stop();
    m_autoPassword.clear();
    const QString file = programFolder() + QStringLiteral("backauto");
    QString unreadable;
    const Backup::AutoSettings s = Backup::readAutoSettings(file, loginPassword, &unreadable);
    if (!unreadable.isEmpty()) {
        // Not silently off: the practice relies on the nightly backup.
        MessageWindow::notice(QStringLiteral(" Die Datei '%1' mit den Einstellungen des "
                                             "automatischen Backups kann nicht gelesen werden "
                                             "(%2). Das automatische Backup ist darum nicht "
                                             "eingeplant. Prüfen Sie die Datei oder stellen Sie "
                                             "das automatische Backup neu ein. ")
                                  .arg(QDir::toNativeSeparators(file), unreadable),
                              0, QStringLiteral("Backup"));
        return;
    }
    if (!s.on || s.time.isEmpty())
        return;
    // Not while the start-up warning about the practice database stands: the nightly copy of
    // the damaged file would rotate the last good backup away.
    if (practiceDatabaseWarned())
        return;
    // Nor without a practice database: the backup would hold none and rotate away the last
    // one that does (the start's question answered "Nein", a failed connection).
    const QString database = connectedDatabaseFile();
    if (connectionSettings.driver == QLatin1String("SQLite")
        && (database.isEmpty() || !QFileInfo(database).isFile()))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime due = Backup::nextBackupTime(now, s.time, m_autoDoneDay);
    if (!due.isValid())
        return;
    m_autoPassword = s.password;
    m_autoDueDay = due.date();
    m_autoTimer->start(int(qBound<qint64>(1, now.msecsTo(due), 2 * 24 * 3600 * 1000LL)));
}

int BackupActions::armedInterval() const
{
    return m_autoTimer->isActive() ? m_autoTimer->interval() : -1;
}

void BackupActions::backupExec()
{
    // This day's backup is taken, whatever comes of it: the next arming is for a later day.
    if (m_autoDueDay.isValid())
        m_autoDoneDay = m_autoDueDay;
    const QString source = withoutSlash(slashes(programFolder()));
    // Every chosen target folder ("In alle Zielordner": each of them), each named in the notice.
    QStringList targets = Backup::targetFolders(iniFile());
    if (!QFileInfo(source).isDir()) {
        backupAuto();
        return;
    }
    const QString refusal = backupRefusal(source, false);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Automatisches Backup: Fehler"), refusal);
        backupAuto();
        return;
    }
    // Without its password the backup would be encrypted under the bare padding text: readable
    // by anyone who has the program.
    if (m_autoPassword.size() < 8 || m_autoPassword.size() > 32) {
        QMessageBox::warning(
            m_window, QStringLiteral("Automatisches Backup: Fehler"),
            QStringLiteral("Für das automatische Backup ist kein gültiges Passwort gespeichert "
                           "(8 bis 32 Zeichen).\n\nDas Backup wurde nicht erstellt. Bitte setzen "
                           "Sie das Passwort unter \"Automatisches Backup\" neu."));
        backupAuto();
        return;
    }
    QStringList failures;
    QStringList logFailures; // the runs are done, only their lines in backup.log are missing
    QStringList present;
    for (const QString &target : targets) {
        if (QFileInfo(target).isDir())
            present << target;
        else
            failures << target + QStringLiteral(":\nDas Zielverzeichnis existiert nicht. Es "
                                                "wurde kein Backup dorthin geschrieben.");
    }
    if (present.isEmpty()) {
        if (askBackupQuestion(m_window, QStringLiteral("Automatisches Backup: Fehler"),
                              QStringLiteral("Das Zielverzeichnis konnte nicht gefunden werden. "
                                             "Wollen Sie es neu setzen und fortfahren?"),
                              {QStringLiteral("Ja"), QStringLiteral("Nein")})
            != 0) {
            // Tonight's backup is skipped (the medium is not there); tomorrow's is armed.
            backupAuto();
            return;
        }
        const QString chosen = chooseTargetFolder();
        if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) {
            backupAuto();
            return;
        }
        present << chosen;
        failures.clear();
    }
    const QByteArray key = cryptKeyText(m_autoPassword);
    const QString stamp = Backup::stampOf(QDateTime::currentDateTime());
    const bool rotate = Backup::overwriteEnabled(iniFile());
    QStringList written;
    QStringList keptEarlier;
    QStringList leftOut;
    // A folder named twice among the targets (with and without "/", or through a link) gets one
    // backup.
    QStringList seen;
    for (const QString &target : present) {
        const QString canonical = QFileInfo(target).canonicalFilePath();
        const QString same = canonical.isEmpty() ? QDir::cleanPath(slashes(target)) : canonical;
        if (seen.contains(same))
            continue;
        seen << same;
        const QString text = present.size() > 1
                                 ? QStringLiteral("Das ") + QString::number(seen.size())
                                       + QStringLiteral(". Backup läuft ...")
                                 : QStringLiteral("Das Backup läuft ...");
        busy(QStringLiteral("Das Backup läuft ..."));
        AES aes;
        ContainerProgressWindow progress(aes, m_window);
        const Backup::Result r = Backup::writeBackup(
            Container::Job{aes, &progress}, key, Backup::Kind::Automatic, source, {}, target,
            stamp, rotate, text, connectionSettings.databaseFile);
        progress.end();
        busy(QStringLiteral("Bereit"));
        if (r.cancelled)
            continue;
        if (!r.error.isEmpty()) {
            failures << target + QStringLiteral(":\n") + r.error;
            continue;
        }
        written << r.file;
        if (!r.keptEarlier.isEmpty())
            keptEarlier << r.keptEarlier;
        if (!r.leftOutLinks.isEmpty())
            leftOut << target + QStringLiteral(":\n") + Backup::leftOutLinksText(r.leftOutLinks);
        if (!r.leftOutDatabases.isEmpty())
            leftOut << target + QStringLiteral(":\n")
                           + Backup::leftOutDatabasesText(r.leftOutDatabases);
        QString why;
        if (!Backup::appendLog(programFolder(), Backup::logLine(false, source, target,
                                                                QDateTime::currentDateTime()),
                               &why))
            logFailures << logNotWrittenText(why);
    }
    if (!written.isEmpty())
        backupNotice(QStringLiteral("Backup fertiggestellt"), writtenText(written, keptEarlier), 60000);
    tellLogNotWritten(m_window, logFailures);
    if (!leftOut.isEmpty())
        QMessageBox::warning(m_window, QStringLiteral("Automatisches Backup: unvollständig"),
                             leftOut.join(QStringLiteral("\n\n")));
    if (!failures.isEmpty())
        QMessageBox::warning(m_window, QStringLiteral("Automatisches Backup: Fehler"),
                             (written.isEmpty()
                                  ? QStringLiteral("Das Backup konnte nicht erstellt werden:\n\n")
                                  : QStringLiteral("Das Backup konnte nicht in alle Zielordner "
                                                   "geschrieben werden:\n\n"))
                                 + failures.join(QStringLiteral("\n\n")));
    backupAuto();
}

// ---- backup log
// ------------------------------------------------------------------------------------

void BackupActions::backupShowLog()
{
    QFile f(programFolder() + QStringLiteral("backup.log"));
    QString text = f.open(QIODevice::ReadOnly) ? Backup::logText(f.readAll()) : QString();
    const int lines = int(text.count(QLatin1Char('\n')));
    // The folder names are text: "<", ">" and "&" in them are no markup.
    text = text.toHtmlEscaped();
    if (text.isEmpty())
        text = QStringLiteral("<center><h3><br><br>... bisher keine Backups ausgeführt "
                              "...<br><br>... oder Protokoll gelöscht worden ...</h3></center>");
    if (text.contains(QLatin1String("Backup:"))) {
        text.replace(QStringLiteral("Backup:"),
                     QStringLiteral("<font color=#aa0000>Backup:</font>"));
        text.replace(QStringLiteral(" to "),
                     QStringLiteral("&nbsp;&nbsp;<font color=#aa0000>to:</font>&nbsp;&nbsp;"));
        text.replace(QStringLiteral("Restore:"),
                     QStringLiteral("&nbsp;&nbsp;<font color=#008800>Restore:</font>&nbsp;&nbsp;"));
    }
    // Every log line is a line of the window, also in a log of restores only.
    text.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("VESK Backup Protokollierung"));
    window->setWindowIcon(QApplication::windowIcon());
    auto *layout = new QVBoxLayout(window);
    auto *view = new QTextEdit(window);
    view->setReadOnly(true);
    view->setHtml(text);
    layout->addWidget(view);
    auto *row = new QHBoxLayout;
    auto *close = new PButton(QStringLiteral("Schliessen"), window);
    auto *erase = new PButton(QStringLiteral("Ganze Protokoll löschen"), window);
    row->addWidget(close);
    row->addWidget(erase);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, window, &QWidget::close);
    // The question and the emptied text belong to the window whose button was clicked.
    connect(erase, &QPushButton::clicked, this, [this, view] {
        m_logView = view;
        deleteProtocol();
    });
    m_logView = view;
    const QRect screen = QApplication::primaryScreen()
                             ? QApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    const int height = qMax(200, qMin(12 * lines, screen.height()));
    window->resize(560, height);
    window->move(screen.center() - QPoint(280, height / 2));
    window->show();
}

void BackupActions::deleteProtocol()
{
    if (!m_logView)
        return;
    if (askBackupQuestion(m_logView->window(), QStringLiteral("ACHTUNG !"),
                          QStringLiteral("Wollen Sie wirklich das gesamte Protokoll löschen?"),
                          {QStringLiteral("Ja"), QStringLiteral("Nein")})
        != 0)
        return;
    // The window is emptied only when the log is gone: one that stays (no right to delete it, a
    // read-only medium) still shows what it holds, and the user learns why.
    const QString log = programFolder() + QStringLiteral("backup.log");
    QFile file(log);
    if (QFileInfo::exists(log) && !file.remove()) {
        QMessageBox::warning(m_logView->window(), QStringLiteral("Backup-Protokoll"),
                             QStringLiteral("Das Protokoll\n\n%1\n\nkonnte nicht gelöscht werden "
                                            "(%2). Es bleibt unverändert.")
                                 .arg(QDir::toNativeSeparators(log), file.errorString()));
        return;
    }
    m_logView->clear();
}

// ---- restore
// --------------------------------------------------------------------------------------------

void BackupActions::restore()
{
    QString start;
    for (const QString &t : Backup::targetFolders(iniFile())) {
        if (QFileInfo(t).isDir()) {
            start = t;
            break;
        }
    }
    const QString file = chooseFile(QStringLiteral("Backup-Datei für Wiederherstellung auswählen"),
                                    QStringLiteral("Dateien (backup_vesk0000*;backup_dat_vesk*)"),
                                    QStringLiteral("Auswählen"), start);
    if (file.isEmpty())
        return;
    const Backup::RestorePlan plan = Backup::planRestore(file);
    if (!plan.readable) {
        QMessageBox::warning(m_window, QStringLiteral("Wiederherstellung"),
                             QStringLiteral("Die Datei ist keine Backup-Datei!"));
        return;
    }
    // The password comes first: a restore that is given up creates nothing.
    QByteArray key;
    if (!askContainerPassword(
            m_window, QStringLiteral("Passwort der Backup-Datei eingeben:"),
            [&](const QByteArray &k) { return Container::checkFolderContainerPassword(k, file); },
            &key))
        return;
    QString target = Backup::restoreTarget(plan, programFolder());
    const bool choose = Backup::restoreChooseFolder(iniFile());
    // The stored place needs its parent folders; made when missing. Where they cannot be made
    // (the backup comes from another PC or user account, a file is in the way), the user
    // chooses where the restored folder goes, in either setting.
    QString unusable;
    QString reachable;
    const QString parent = QFileInfo(target).absolutePath();
    if (!QFileInfo(parent).isDir()) {
        QString walk;
        const QStringList components = parent.split(QLatin1Char('/'));
        for (int i = 0; i < components.size(); ++i) {
            walk += (i ? QStringLiteral("/") : QString()) + components.at(i);
            if (walk.isEmpty() || QFileInfo(walk).isDir()) {
                reachable = walk;
                continue;
            }
            // Only where the user may choose it anyway, or where nothing is in the way and
            // the folder can be made.
            if (QFileInfo::exists(walk) || QFileInfo(walk).isSymLink()
                || !Platform::makeOwnerOnlyFolder(walk)) {
                unusable = walk;
                break;
            }
            reachable = walk;
        }
    }
    if (!unusable.isEmpty()) {
        if (reachable.isEmpty() || !QFileInfo(reachable).isDir()
            || !QFileInfo(reachable).isWritable())
            reachable = QDir::homePath();
        const QString chosen = withoutSlash(chooseFolder(
            QStringLiteral("Der Ordner %1 kann nicht angelegt werden. Wählen Sie, wo die Daten "
                           "wiederhergestellt werden:")
                .arg(QDir::toNativeSeparators(unusable)),
            reachable));
        if (chosen.isEmpty())
            return;
        target = chosen + QLatin1Char('/') + QFileInfo(target).fileName();
    }
    target = Backup::numberedTarget(target);
    bool madeTarget = false;
    if (choose && unusable.isEmpty()) {
        const bool made = Platform::makeOwnerOnlyFolder(target);
        const QString chosen = withoutSlash(
            chooseFolder(QStringLiteral("Zielverzeichnis für den Restore bestätigen:"), target));
        if (made && chosen != target)
            QDir().rmdir(target);
        if (chosen.isEmpty())
            return;
        madeTarget = made && chosen == target;
        target = chosen;
    }
    // Another restore or decryption still writing there (its progress window does not block
    // the menus): this one does not start.
    const QString inUse = Container::folderInUse(target);
    if (!inUse.isEmpty()) {
        if (madeTarget)
            QDir().rmdir(target);
        QMessageBox::warning(m_window, QStringLiteral("Wiederherstellung nicht möglich"), inUse);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy(QStringLiteral("Wiederherstellung der Daten, bitte warten ..."));
    AES aes;
    ContainerProgressWindow progress(aes, m_window);
    // A damaged side database is left out and named; only a damaged practice database fails
    // the restore whole.
    QStringList damaged;
    const QString error
        = Backup::restoreBackup(Container::Job{aes, &progress}, key, file, plan, target,
                                QStringLiteral("Wiederherstellung der Daten"), &damaged,
                                connectionSettings.databaseFile);
    progress.end();
    QApplication::restoreOverrideCursor();
    busy(QStringLiteral("Bereit"));
    if (aes.isCancelled())
        return;
    if (!error.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Wiederherstellung fehlgeschlagen"),
                             QStringLiteral("Die Daten konnten nicht wiederhergestellt werden:\n\n")
                                 + error);
        return;
    }
    QString why;
    if (!Backup::appendLog(programFolder(),
                           Backup::logLine(true, file, target, QDateTime::currentDateTime()), &why))
        QMessageBox::warning(m_window, QStringLiteral("Wiederherstellung"), logNotWrittenText(why));
    backupNotice(QStringLiteral("Wiederherstellung abgeschlosssen"),
                 QStringLiteral("\n Die Wiederherstellung der Daten ist erfolgt. \n\n Die "
                                "wiederhergestellten Daten sind im Verzeichnis: \n\n")
                     + target + QStringLiteral(" \n\n")
                     + (damaged.isEmpty()
                            ? QString()
                            : QStringLiteral(" Nicht wiederhergestellt, weil im Backup beschädigt: \n\n ")
                                  + damaged.join(QStringLiteral("\n "))
                                  + QStringLiteral(" \n\n")),
                 60000);
}

// ---- copy of the program folder
// ----------------------------------------------------------------------

void BackupActions::backupVESK0000()
{
    const QString source = withoutSlash(slashes(programFolder()));
    if (!QFileInfo(source).isDir())
        return;
    // A copy without the practice database, or of a damaged one, is no backup: refused as the
    // other backups refuse it.
    const QString refusal = backupRefusal(source, false);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Backup: Fehler"), refusal);
        return;
    }
    const QString chosen
        = chooseFolder(QStringLiteral("Wählen Sie das Zielverzeichnis für die Daten aus:"), source);
    if (chosen.isEmpty())
        return;
    // A folder of its own, also for a second copy within the same second: the copy is checked
    // where it was made.
    const QString dated
        = withoutSlash(chosen) + QStringLiteral("/vesk_backup")
          + QDateTime::currentDateTime().toString(QStringLiteral("_yyyy_MM_dd_hh_mm_ss"));
    QString copyFolder = dated;
    for (int n = 2; QFileInfo::exists(copyFolder) || QFileInfo(copyFolder).isSymLink(); ++n)
        copyFolder = dated + QStringLiteral("_") + QString::number(n);
    const bool made = Platform::makeOwnerOnlyPath(copyFolder);
    QStringList links;
    const int code = Platform::copyFolderTree(
        source, copyFolder, QStringLiteral("Backup von 'vesk0000' wird gesichert ..."), m_window,
        &links);
    if (code == 1 || code == 3 || (code != 0 && code != 2)) {
        qDebug("ok: %d", code);
        // Refused (a target inside the program folder) or cancelled: no dated folder that
        // looks like a copy stays behind.
        if (made)
            Container::removeFolderTree(copyFolder);
        QString reason;
        if (code == 1)
            reason = QStringLiteral("\n\nDas Zielverzeichnis darf nicht im Ordner ") + source
                     + QStringLiteral(" liegen.");
        QMessageBox::warning(m_window, QStringLiteral("Backup Fehler"),
                             QStringLiteral("Ein Backup konnte nicht korrekt erstellt "
                                            "werden.\nStellen Sie es bitte manuell her.")
                                 + reason);
        return;
    }
    // The bytes of a database that is written meanwhile are no database: each one in the copy
    // is replaced by its snapshot, which is checked.
    busy(QStringLiteral("Die Datenbanken der Kopie werden geprüft ..."));
    const QString copyRoot = copyFolder + QLatin1Char('/') + QFileInfo(source).fileName();
    const PlainCopyCheck check = settlePlainCopy(source, copyRoot);
    busy(QStringLiteral("Bereit"));
    QStringList problems;
    if (!check.missing.isEmpty())
        problems << QStringLiteral("Diese %1 Dateien oder Ordner konnten nicht kopiert werden:\n%2")
                        .arg(check.missing.size())
                        .arg(check.missing.join(QLatin1Char('\n')));
    if (!check.failedDatabases.isEmpty())
        problems << QStringLiteral("Diese Datenbanken sind nicht (oder nicht brauchbar) in der "
                                   "Kopie:\n\n%1")
                        .arg(check.failedDatabases.join(QStringLiteral("\n\n")));
    if (!links.isEmpty())
        problems << QStringLiteral("Diese Verknüpfungen sind nur als Verknüpfung in der Kopie, "
                                   "ohne die Daten, auf die sie zeigen (sichern Sie diese Ordner "
                                   "selbst):\n%1")
                        .arg(links.join(QLatin1Char('\n')));
    if (!problems.isEmpty()) {
        QMessageBox::warning(m_window, QStringLiteral("Backup unvollständig"),
                             QStringLiteral("Die Kopie im Ordner\n\n%1\n\nist unvollständig; "
                                            "sie bleibt liegen.\n\n%2")
                                 .arg(copyRoot, problems.join(QStringLiteral("\n\n"))));
        return;
    }
    QString text = QStringLiteral("\nDer Ordner\n\n %1 \n\nwurde mit %2 Dateien in den Ordner\n\n "
                                  "%3 \n\nkopiert.\n")
                       .arg(source)
                       .arg(check.files)
                       .arg(copyRoot);
    if (!check.databases.isEmpty())
        text += QStringLiteral("\nDie Datenbanken wurden über eine Momentaufnahme kopiert und "
                               "in der Kopie geprüft (in Ordnung):\n\n %1 \n")
                    .arg(check.databases.join(QStringLiteral(" \n ")));
    backupNotice(QStringLiteral("Backup fertiggestellt"), text, 60000);
}

#include "moc_backupactions.cpp"
