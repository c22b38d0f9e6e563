// UpdateWindows: the download windows of the tariff database and the tariff lists.
#include "updatewindows.h"
#include "atomicwriter.h"

#include "copyftptolocal.h"
#include "listboxes.h"
#include "ownerfiles.h"
#include "pftp.h"
#include "platformnames.h"
#include "pprogressbars.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "pworkbox.h"
#include "sqltransaction.h"
#include "tariffreplacement.h"
#include "tpwlistdownload.h"
#include "updatepackage.h"
#include "waitcursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>

#include <optional>

using ListUpdate::Kind;

namespace {

// Downloads the tariff lists, the tariff database and the program itself over FTP in one modal
// window with a log and progress bars, and installs what passes the checks. A start slot opens the
// window, connectFtp() logs in, connectedToServer() reads the kind of update from the log's title
// and starts the copy, and a slot chosen by that kind takes over when the copy has finished. These
// steps share m_kind, the listed file sizes and the pointers to window, connection and download.
// The program update connects twice, first for the version file, then for the package. Files other
// than the tariff database go to a staging folder first.
const char kInterrupted[]
    = "<br><br><font color=#008888><hr>Neue Tarife wurden nicht installiert, da es einen "
      "Unterbruch gab.<br>Schliessen Sie dieses Dialogfenster.<font><hr><br>";

// The text goes into the HTML as it is, and callers rely on that for markup such as the underlined
// "nicht". Text from outside has to be escaped before it is passed in.
QString redLine(const QString &text)
{
    return QStringLiteral("<br><br><hr><font color=#ff0000>") + text
           + QStringLiteral("</font><hr>");
}

} // namespace

UpdateWindows::UpdateWindows(QObject *parent) : QObject(parent) {}

// The box is created without a parent, so no other object deletes it when this one goes. Log, bars
// and FTP connection are created with the box as parent and go with it.
UpdateWindows::~UpdateWindows()
{
    if (m_box)
        delete m_box.data();
}

QWidget *UpdateWindows::window() const
{
    return m_box;
}

QTextEdit *UpdateWindows::log() const
{
    return m_log;
}

PProgressBars *UpdateWindows::bars() const
{
    return m_bars;
}

void UpdateWindows::tariffsUpdate()
{
    open(Kind::Tariffs, QStringLiteral("Update der Medi/MiGeL/Labor/Physio-Tarife"));
}

void UpdateWindows::labListUpdate()
{
    open(Kind::LabList, QStringLiteral("Update der Laborliste"));
}

void UpdateWindows::physioListUpdate()
{
    open(Kind::PhysioList, QStringLiteral("Update der Physiotherapieliste"));
}

void UpdateWindows::migelUpdate()
{
    open(Kind::MigelList, QStringLiteral("Update der MiGe-Liste"));
}

// Common start of the four list and tariff updates. The cancel button is connected before the
// connection is opened, so the user can stop an update that still waits for the server.
void UpdateWindows::open(Kind kind, const QString &caption)
{
    if (!openWindow(kind, caption))
        return;
    connect(m_bars->cancelButton, &QPushButton::clicked, this, &UpdateWindows::listUpdateCancel);
    connectFtp();
}

bool UpdateWindows::openWindow(Kind kind, const QString &caption)
{
    // The caption of the button serves as the state: while it is not "Schliessen", the run counts
    // as unfinished and no second window opens. After a successful program update it reads
    // "Beenden", which blocks a new update in the same way until that box is gone.
    if (m_box && m_bars && m_bars->cancelButton->text() != QLatin1String("Schliessen"))
        return false; // an update is still running
    if (m_box)
        m_box->deleteLater();
    // m_kind has to be set before localFolder() is called below, since that picks the folder by
    // it. The sizes listed for an earlier run are forgotten, so they cannot be compared with the
    // new files.
    m_kind = kind;
    m_listed.clear();
    // The tariff database is downloaded straight into its target folder under its download name,
    // not into staging. A left-over of a broken run and its signature are therefore removed here
    // by name, while dropStaging() covers the other kinds.
    if (kind == Kind::Tariffs) {
        QFile::remove(QDir(localFolder()).filePath(ListUpdate::remoteFile(kind)));
        QFile::remove(QDir(localFolder()).filePath(ListUpdate::remoteFile(kind))
                      + QStringLiteral(".sig"));
    }
    dropStaging();

    auto *box = new PWorkBox(nullptr, "updateBox",
                             Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                 | Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setCaption(caption);
    box->setEmitClosed(true);
    // The box may not be closed while the transfer runs; offerClose() or allowClose() ends this
    // once a run is over.
    box->forbidClose();
    auto *log = new QTextEdit(box);
    log->setReadOnly(true);
    // The title is more than a caption: connectedToServer() finds the kind of update by it through
    // kindOfCaption(). A title that does not map back to a kind ends the update there without a
    // download.
    log->setWindowTitle(ListUpdate::logCaption(kind));
    auto *bars = new PProgressBars(box);
    bars->disconnectCancel();
    m_box = box;
    m_log = log;
    m_bars = bars;
    box->show();
    box->resize(370, 400);
    if (QScreen *screen = QApplication::primaryScreen())
        box->move(screen->geometry().center()
                  - QPoint(box->frameGeometry().width() / 2, box->frameGeometry().height() / 2));
    return true;
}

void UpdateWindows::connectFtp()
{
    if (!m_box)
        return;
    const UpdateServer server = UpdateServer::fromSettings();
    // The program update comes here a second time in the same window, from a slot that answers the
    // first download. The earlier connection is therefore deleted later, from the event loop, and
    // not in the middle of its own signals.
    if (m_ftp)
        m_ftp->deleteLater();
    auto *ftp = new PFtp(m_box);
    m_ftp = ftp;
    ftp->setLogView(m_log);
    ftp->setProgressBars(m_bars);
    ftp->setHostName(server.host);
    // The slots are connected before connectToHost(), so no answer of the server can come before
    // there is somebody to take it.
    connect(ftp, qOverload<QTextEdit *, PFtp *, PProgressBars *>(&PFtp::connected), this,
            &UpdateWindows::connectedToServer);
    connect(ftp, qOverload<QTextEdit *>(&PFtp::unconnected), this,
            &UpdateWindows::unconnectedToServer);
    connect(ftp, &PFtp::notLogged, this, &UpdateWindows::notLoggedToServer);
    // Collects the sizes the server lists, by file name. The finish slots compare them with what
    // arrived, to tell a cut-off download from a whole one.
    connect(ftp, &Platform::FtpClient::listInfo, this,
            [this](const Platform::FtpEntry &entry) { m_listed.insert(entry.name, entry.size); });
    ftp->connectToHost(server.host, server.port);
    ftp->login(server.user, server.password);
}

QString UpdateWindows::localFolder() const
{
    return ListUpdate::inTariffsFolder(m_kind) ? programFolder() + QStringLiteral("tariffs/")
                                               : programFolder();
}

// Returns -1 for a file the server did not list. The callers here test for expected >= 0, so an
// unknown size skips the comparison, while a listed size of 0 is still compared.
qint64 UpdateWindows::listedSize(const QString &name) const
{
    return m_listed.value(name, -1);
}

// Removes the whole staging folder with everything in it. Whoever still needs a staged file, such
// as the version file during the package download, must read it before this runs.
void UpdateWindows::dropStaging()
{
    QDir(ListUpdate::stagingFolder(programFolder())).removeRecursively();
}

void UpdateWindows::append(const QString &html)
{
    if (m_log)
        m_log->append(html);
}

// Slot of the login: turns the kind into a list of files, a target folder and a finish slot, and
// hands the open connection to a new download. It runs twice in a program update, once for the
// version file and once for the package.
void UpdateWindows::connectedToServer(QTextEdit *log, PFtp *ftp, PProgressBars *bars)
{
    // From here on a closed connection, also the one at the end of the transfer, is no failure.
    disconnect(ftp, qOverload<QTextEdit *>(&PFtp::unconnected), this,
               &UpdateWindows::unconnectedToServer);
    const Kind kind = log ? ListUpdate::kindOfCaption(log->windowTitle()) : Kind::None;
    if (kind == Kind::None)
        return;
    // Set again from the title, since localFolder() on the next line and listUpdateFinish() later
    // work with m_kind.
    m_kind = kind;
    QString target = localFolder();
    QStringList files{ListUpdate::remoteFile(kind)};
    switch (kind) {
    case Kind::Tariffs:
        append(redLine(
            QStringLiteral("Die Datenbankdatei für die Tarife wird jetzt heruntergeladen ...")));
        // The signature is fetched beside the data file, under the same name with ".sig" added.
        // The version file has none of its own: its bytes are handed to UpdatePackage::verify()
        // together with the package.
        files << ListUpdate::remoteFile(kind) + QStringLiteral(".sig");
        break;
    case Kind::VersionFile:
        append(
            redLine(QStringLiteral("Es wird geprüft, ob ein Update von VESK notwendig ist ...")));
        break;
    case Kind::Package:
        append(
            redLine(QStringLiteral("Die Datei für das Updaten von VESK wird heruntergeladen ...")));
        files << ListUpdate::remoteFile(kind) + QStringLiteral(".sig");
        break;
    default:
        append(redLine(QStringLiteral("Die ") + ListUpdate::listTitle(kind)
                       + QStringLiteral(" wird jetzt heruntergeladen ...")));
        files << ListUpdate::remoteFile(kind) + QStringLiteral(".sig");
        break;
    }
    // The tariff database keeps its target tariffs/, because it arrives under a download name of
    // its own and is swapped in later. The other kinds go to the staging folder, which
    // openWindow() removed and which is created anew here.
    if (kind != Kind::Tariffs) {
        // Nothing in use is replaced before the download has arrived whole.
        target = ListUpdate::stagingFolder(programFolder());
        Platform::makeOwnerOnlyPath(target);
    }
    const UpdateServer server = UpdateServer::fromSettings();
    auto *download = new CopyFtpToLocal(
        {server.host, QString::number(server.port), server.user, server.password},
        QStringLiteral("/"), files, target, log);
    m_download = download;
    download->setOverwriteAll();
    const bool program = kind == Kind::VersionFile || kind == Kind::Package;
    if (bars) {
        download->setProgressBar(bars);
        // The button still carries the connection made when the window was opened, or the one of
        // the version file step. It is cut first, so that one click does not run the cancel slot
        // twice.
        bars->disconnectCancel();
        // The two cancel slots differ in what they clean up: veskUpdateStop() also removes program
        // downloads from the program folder itself, listUpdateCancel() the tariff download in
        // tariffs/.
        if (program)
            connect(bars->cancelButton, &QPushButton::clicked, this,
                    &UpdateWindows::veskUpdateStop);
        else
            connect(bars->cancelButton, &QPushButton::clicked, this,
                    &UpdateWindows::listUpdateCancel);
        bars->show();
        bars->repaint();
    }
    if (m_box)
        m_box->forbidClose();
    switch (kind) {
    case Kind::Tariffs:
        connect(download, &CopyFtpToLocal::downloadFinished, this,
                &UpdateWindows::tariffsUpdateFinish);
        break;
    case Kind::VersionFile:
        connect(download, &CopyFtpToLocal::downloadFinished, this, &UpdateWindows::veskUpdateBegin);
        break;
    case Kind::Package:
        connect(download, &CopyFtpToLocal::downloadFinished, this,
                &UpdateWindows::veskUpdateFinish);
        break;
    default:
        connect(download, &CopyFtpToLocal::downloadFinished, this,
                &UpdateWindows::listUpdateFinish);
        break;
    }
    // The connection is handed over last, when the finish slot and the cancel button are already
    // connected to this download.
    download->setFtp(ftp);
}

void UpdateWindows::offerClose()
{
    offerWindowClose(m_box.data(), m_bars);
}

// Installs a downloaded list only after it has passed three checks in this order: the file is
// there, its size is the listed one, and its signature holds. Each failure leaves the list in use
// untouched and says so in the log. For example, a list announced with 5000 bytes that arrives
// with 4200 is refused before its signature is looked at.
void UpdateWindows::listUpdateFinish()
{
    m_download.clear();
    const QString name = ListUpdate::remoteFile(m_kind);
    const QString staged = QDir(ListUpdate::stagingFolder(programFolder())).filePath(name);
    const QFileInfo info(staged);
    const qint64 expected = listedSize(name);
    bool installed = false;
    if (!info.isFile()) {
        append(QStringLiteral("<font color=#ff0000>Die ") + ListUpdate::listTitle(m_kind)
               + QStringLiteral(
                   " ist nicht angekommen; die bisherige Liste bleibt in Gebrauch.</font>"));
    } else if (expected >= 0 && info.size() != expected) {
        append(
            QStringLiteral("<font color=#ff0000>Die ") + ListUpdate::listTitle(m_kind)
            + QStringLiteral(
                " ist unvollständig angekommen; die bisherige Liste bleibt in Gebrauch.</font>"));
    } else {
        // installList() fills in the path when it kept the previous list; empty means there is
        // nothing to tell the user about.
        QString kept;
        QString error;
        if (!verifyDownload(name, staged, &error, nullptr, QDir(programFolder()).filePath(name)))
            append(QStringLiteral("<font color=#ff0000>") + error.toHtmlEscaped()
                   + QStringLiteral(" Die bisherige Liste bleibt in Gebrauch.</font>"));
        else if (!ListUpdate::installList(programFolder(), m_kind, staged, QDateTime::currentDateTime(),
                                     &kept, &error))
            append(QStringLiteral("<font color=#ff0000>") + error + QStringLiteral("</font>"));
        else {
            installed = true;
            if (!kept.isEmpty())
                append(QStringLiteral(
                           "<font color=#ff0000>Ihre vorherige Liste ist noch zu finden unter: ")
                       + kept + QStringLiteral("</font>"));
        }
    }
    // Done on success and failure alike, but only now, since the check and the installation above
    // read the staged file.
    dropStaging();
    offerClose();
    // Only a list put in place is a download that succeeded.
    if (installed)
        emit downloadOk();
    else
        emit downloadFailed();
}

// The list update passes no stamp but the path of the list in use; the tariff update asks for the
// signed stamp, to compare it with the one inside the database.
bool UpdateWindows::verifyDownload(const QString &name, const QString &path, QString *error,
                                   QString *stamp, const QString &installedPath) const
{
    return UpdatePackage::verifyDownloadedData(name, path, programFolder(), stamp, error,
                                               installedPath);
}

// Stops the connection first and then the download working on it. Both pointers are cleared, so a
// second call finds nothing left to stop.
void UpdateWindows::stopTransfer()
{
    if (m_ftp) {
        m_ftp->stop();
        m_ftp.clear();
    }
    if (m_download) {
        m_download->cancel();
        m_download.clear();
    }
}

// Serves every list and tariff update, whatever its kind: it removes the tariff download by name
// and the staging folder as a whole. The transfer is stopped before that, so that it does not
// write into files that are being removed.
void UpdateWindows::listUpdateCancel()
{
    stopTransfer();
    QFile::remove(programFolder() + QStringLiteral("tariffs/") + TariffReplacement::downloadName());
    QFile::remove(programFolder() + QStringLiteral("tariffs/") + TariffReplacement::downloadName()
                  + QStringLiteral(".sig"));
    dropStaging();
    append(redLine(QStringLiteral("Update abgebrochen.")));
    offerClose();
}

// Answers a connection that ends before the login; connectedToServer() disconnects it afterwards.
// It serves the program update too, as listUpdateCancel() drops the staging folder where the
// version file and the package lie.
void UpdateWindows::unconnectedToServer(QTextEdit *log)
{
    if (log)
        log->append(UpdateServer::unreachableNote());
    listUpdateCancel();
}

void UpdateWindows::notLoggedToServer(QTextEdit *log)
{
    if (log)
        log->append(UpdateServer::loginRefusedNote());
    listUpdateCancel();
}

// Takes the downloaded tariff database through arrival check, signature, content check, comparison
// with the installed one and transfer of the own medicaments, and only then swaps it in. Until
// swapIntoPlace() the installed file is only read, so every earlier exit leaves the practice with
// the tariffs it had.
void UpdateWindows::tariffsUpdateFinish()
{
    WaitCursor wait;
    m_download.clear();
    if (m_box)
        disconnect(m_box.data(), SIGNAL(closed()), nullptr, nullptr);
    if (m_bars)
        m_bars->disconnectCancel();
    const QString folder = programFolder() + QStringLiteral("tariffs/");
    const QString downloadPath = folder + TariffReplacement::downloadName();
    const QString installedPath = folder + TariffReplacement::installedName();

    // The common exit for each refusal: it logs the message, removes the download with its
    // signature and lets the user close the window. The caller must return right after it, because
    // the downloaded file is gone.
    auto finish = [&](const QString &message) {
        append(message);
        QFile::remove(downloadPath);
        QFile::remove(downloadPath + QStringLiteral(".sig"));
        offerClose();
    };

    // The listed size goes in here, so a file that was cut off is reported as such and not as one
    // with a bad signature.
    const TariffReplacement::Download arrived = TariffReplacement::checkArrived(
        downloadPath, listedSize(TariffReplacement::downloadName()));
    if (!arrived.usable) {
        append(QStringLiteral("<font color=#ff0000>") + arrived.error + QStringLiteral("</font>"));
        finish(QString::fromUtf8(kInterrupted));
        return;
    }
    // Prices change what is billed: only the publisher's signed database is installed, and its
    // stamp is the one signed. The signature is checked over the file's bytes before the file is
    // opened at all: SQLite does not read what nobody vouched for.
    QString signatureError;
    QString signedStamp;
    if (!verifyDownload(TariffReplacement::downloadName(), downloadPath, &signatureError,
                        &signedStamp)) {
        append(QStringLiteral("<font color=#ff0000>") + signatureError.toHtmlEscaped()
               + QStringLiteral("</font>"));
        finish(QString::fromUtf8(kInterrupted));
        return;
    }
    // The second look reads the content, which is allowed now that the signature holds. It gets -1
    // as the size, because the listed one was already handed to checkArrived().
    const TariffReplacement::Download download
        = TariffReplacement::checkDownload(downloadPath, -1);
    // Both stamps must be equal, since the age comparison below uses the one read from the
    // database. Without this, a signature made for one release could vouch for a file that calls
    // itself another.
    if (!download.usable || signedStamp != download.stamp) {
        append(QStringLiteral("<font color=#ff0000>")
               + (!download.usable
                      ? download.error
                      : QStringLiteral("Der Zeitstempel der Tarif-Datenbank (%1) ist nicht der "
                                       "signierte (%2); sie wird nicht verwendet.")
                            .arg(download.stamp, signedStamp)
                            .toHtmlEscaped())
               + QStringLiteral("</font>"));
        finish(QString::fromUtf8(kInterrupted));
        return;
    }
    const TariffReplacement::Installed installed = TariffReplacement::readInstalled(installedPath);
    // A damaged installed database is what the update may repair: the user decides, and the old
    // file stays beside the new one, since its own medicaments cannot be carried over.
    const bool damagedInstalled = installed.state == TariffReplacement::Installed::Unreadable;
    if (damagedInstalled) {
        append(QStringLiteral(
            "<font color=#ff0000>Die installierte Tarif-Datenbank lässt sich nicht lesen; "
            "ihre eigenen Medikamente können nicht übernommen werden.</font>"));
        // The box stays on top and is modal for the whole application, so it is hidden while the
        // question is open. The wait cursor is switched off for the same time, and both come back
        // before the answer is looked at.
        if (m_box)
            m_box->hide();
        wait.set(false);
        const int answer = ListBoxes::ask(
            {nullptr,
             ListBoxes::Warning,
             QStringLiteral("Tarife Update"),
             QStringLiteral("Die installierte Tarif-Datenbank lässt sich nicht lesen (beschädigt "
                            "oder von einem anderen Programm gesperrt).\nIhre eigenen Medikamente "
                            "können daraus nicht übernommen werden.\n\nSollen die neuen Tarife "
                            "trotzdem installiert werden? Die bisherige Datei bleibt im Ordner "
                            "tariffs erhalten."),
             {QStringLiteral("Ja, installieren"), QStringLiteral("Nein, abbrechen")},
             1,
             1});
        if (m_box)
            m_box->show();
        wait.set(true);
        // Only 0, the first button, goes on. Every other answer counts as a no and keeps the
        // installed file.
        if (answer != 0) {
            finish(QString::fromUtf8(kInterrupted));
            return;
        }
    } else if (TariffReplacement::compareWithInstalled(download, installed)
               == TariffReplacement::Age::Older) {
        // An older release would put back older prices: never installed over a newer one.
        append(QStringLiteral("<font color=#ff0000>")
               + QStringLiteral("Die Tarif-Datenbank des Servers ist vom %1 und damit älter als "
                                "die installierte vom %2; sie wird nicht verwendet.")
                     .arg(UpdatePackage::shownStamp(download.stamp),
                          UpdatePackage::shownStamp(installed.stamp))
                     .toHtmlEscaped()
               + QStringLiteral("</font>"));
        finish(QString::fromUtf8(kInterrupted));
        return;
    } else if (TariffReplacement::compareWithInstalled(download, installed)
               == TariffReplacement::Age::Same) {
        if (m_box)
            m_box->hide();
        wait.set(false);
        // The same release again only on a deliberate answer: Return keeps what is installed.
        const int answer = ListBoxes::ask(
            {nullptr,
             ListBoxes::Information,
             QStringLiteral("Tarife Update"),
             QStringLiteral("Es sind keine neuen Tarife für ein Update vorhanden.\n"
                            "Möchten Sie dennoch ein Re-Update durchführen?"),
             {QStringLiteral("Ja, weiter"), QStringLiteral("Nein, abbrechen")},
             1,
             1});
        if (m_box)
            m_box->show();
        wait.set(true);
        // Here a no ends with its own message: the update was not interrupted, there was just
        // nothing newer to install.
        if (answer != 0) {
            finish(QStringLiteral(
                "<br><br><font color=#008888><hr>Tarife wurden nicht installiert, weil z.Zt. keine "
                "neuen Tarife zur Vefügung stehen.<br>Versuchen Sie es in den nächsten Tagen "
                "wieder.<br>Schliessen Sie dieses Dialogfenster.<font><hr><br>"));
            return;
        }
    }
    // The own medicaments carried are the ones the installed database holds when it is swapped:
    // its write lock is taken before they are read and held through the swap, so one saved in
    // the editor since the first read (while a question was open) is carried too, and a save
    // that comes during the carry waits for the lock and fails by name instead of going into the
    // file that is moved aside.
    QList<OwnMedicament> carried = installed.medicaments;
    // The database is declared before the lock, so on every way out the lock is destroyed first,
    // while its connection still exists. Swapping the two declarations would turn that order
    // round.
    PSQLiteDatabase installedDb(installedPath);
    std::optional<SqlTransaction> installedLock;
    QString error;
    if (installed.state == TariffReplacement::Installed::Readable) {
        // Stays false when the database does not open, when the lock is not granted or when the
        // reading fails, so one branch below handles all three. Without it, a locked database
        // would look like one without own medicaments, and they would be lost in the swap.
        bool read = false;
        if (installedDb.open()) {
            installedLock.emplace(&installedDb, SqlTransaction::Immediate);
            if (installedLock->isActive())
                carried = OwnMedicaments::forCarrying(OwnMedicaments::read(installedDb, &read));
        }
        if (!read) {
            append(QStringLiteral("<font color=#ff0000>")
                   + QStringLiteral("Die eigenen Medikamente der installierten Tarif-Datenbank lassen "
                                    "sich jetzt nicht lesen (von einem anderen Fenster oder Programm "
                                    "gesperrt?): %1. Die Tarife wurden nicht installiert.")
                         .arg(installedDb.lastError())
                         .toHtmlEscaped()
                   + QStringLiteral("</font>"));
            // The transaction ends before its connection is closed; releaseInstalled() keeps the
            // same order.
            installedLock.reset();
            installedDb.close();
            finish(QString::fromUtf8(kInterrupted));
            return;
        }
    }
    // A rollback is enough, because nothing is written through this connection: the transaction
    // only keeps others from writing. When no lock was taken, as for an unreadable database, just
    // the close remains.
    auto releaseInstalled = [&]() {
        if (installedLock)
            installedLock->rollback();
        installedLock.reset();
        installedDb.close();
    };
    if (!carried.isEmpty())
        append(
            redLine(QStringLiteral("Eigene Medikamente werden in die neue Datenbank geladen ...")));
    // The medicaments are written into the downloaded file, not into the installed one. If that
    // fails, the download is thrown away and nothing in use has changed.
    if (!TariffReplacement::carryOwnMedicaments(downloadPath, carried, &error)) {
        releaseInstalled();
        append(QStringLiteral("<font color=#ff0000>") + error + QStringLiteral("</font>"));
        finish(QString::fromUtf8(kInterrupted));
        return;
    }
    QString kept;
    // Runs while the write lock is still held; releasing it before the swap would let a save slip
    // into the file that is about to be replaced. kept is filled when the unreadable old file was
    // put aside.
    const bool swapped = TariffReplacement::swapIntoPlace(folder, QDateTime::currentDateTime(),
                                                          &error, damagedInstalled, &kept);
    releaseInstalled();
    if (!swapped) {
        append(QStringLiteral("<font color=#ff0000>") + error + QStringLiteral("</font>"));
        finish(QString::fromUtf8(kInterrupted));
        return;
    }
    // Reported only after the swap, so the log names no medicament as transferred while the
    // installation can still fail.
    for (const OwnMedicament &m : carried)
        append(QStringLiteral("<font color=#640000>Das Medikament '") + m.name.toHtmlEscaped()
               + QStringLiteral("' wurde transferiert.<font>"));
    // Only the signature is removed here. finish() is not used on this way, as it would also
    // remove the download path and is meant for refusals.
    QFile::remove(downloadPath + QStringLiteral(".sig"));
    if (!kept.isEmpty())
        append(QStringLiteral("<font color=#ff0000>Die bisherige, nicht lesbare Tarif-Datenbank "
                              "liegt unter: ")
               + kept.toHtmlEscaped() + QStringLiteral("</font>"));
    append(QStringLiteral(
        "<br><br><font color=#008888><hr>Es wurden die neuen Tarife installiert.<br>Schliessen Sie "
        "das Fenster.<font><hr><br>"));
    offerClose();
}

// ---- program update ---------------------------------------------------------------------------

namespace {

// Path of a program download in the staging folder, the same one connectedToServer() downloads the
// version file and the package to.
QString stagedProgramFile(const QString &name)
{
    return QDir(ListUpdate::stagingFolder(programFolder())).filePath(name);
}

// A file that cannot be opened and an empty one both give an empty array; only ok tells them
// apart. Callers that leave ok out, as for the signature, treat the two alike.
QByteArray readProgramFile(const QString &path, bool *ok = nullptr)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

} // namespace

// Called before a program update and at each of its ends. It also removes the version file, so it
// must not run between the two downloads.
void UpdateWindows::dropProgramDownloads()
{
    dropStaging();
    // Left-overs of earlier versions, which downloaded into the program folder itself.
    for (Kind k : {Kind::VersionFile, Kind::Package})
        QFile::remove(programFolder() + ListUpdate::remoteFile(k));
}

// Starts the program update with its first step, the download of the version file. The package is
// fetched only after veskUpdateBegin() has compared the versions and asked the user.
void UpdateWindows::veskUpdateProof()
{
    // The same test as in openWindow(), but needed before it: dropProgramDownloads() below would
    // otherwise delete the staging folder under an update that is still running.
    if (m_box && m_bars && m_bars->cancelButton->text() != QLatin1String("Schliessen"))
        return;
    const QString old = programFolder() + Platform::exe(QStringLiteral("veskOld00.exe"));
    // A previous program file that cannot be removed is taken as still in use, so the update stops
    // before anything is downloaded. When there is no such file, the test ends at exists() and the
    // update goes on.
    if (QFile::exists(old) && !QFile::remove(old)) {
        ListBoxes::ask(
            {nullptr,
             ListBoxes::Information,
             QStringLiteral("VESK Update"),
             QStringLiteral("Das Update von VESK ist nicht möglich.\n"
                            "Starten Sie Ihren Computer neu und versuchen Sie es dann nochmals.\n"),
             {QStringLiteral("OK")}});
        return;
    }
    dropProgramDownloads();
    if (!openWindow(Kind::VersionFile, QStringLiteral("Update von VESK")))
        return;
    connect(m_bars->cancelButton, &QPushButton::clicked, this, &UpdateWindows::veskUpdateStop);
    connectFtp();
}

// Runs when the version file has arrived and decides whether the package is fetched. An older
// offer ends the update, an equal one asks for a re-update, and a newer one goes straight to the
// question about the backup.
void UpdateWindows::veskUpdateBegin()
{
    m_download.clear();
    bool read = false;
    const QString server = UpdatePackage::versionText(
        readProgramFile(stagedProgramFile(ListUpdate::remoteFile(Kind::VersionFile)), &read));
    if (read) {
        append(QStringLiteral("<br><font color=#640000>Es wurde die VESK-Version ")
               + server.toHtmlEscaped()
               + QStringLiteral(" auf dem Internetserver gefunden.<font><br>"));
        if (m_bars) {
            m_bars->totalBar->setMaximum(0);
            m_bars->totalBar->setValue(0);
        }
    }
    // The versions are compared as numbers, not as text: as text, a version 9 would count as newer
    // than a version 10.
    const qlonglong own = UpdatePackage::versionNumber(programVersion);
    const qlonglong offered = UpdatePackage::versionNumber(server);
    if (!server.isEmpty() && offered < own) {
        append(QStringLiteral(
            "<br><font color=#640000><b>Ein Update ist <u>nicht</u> notwendig, weil z.Zt. noch "
            "keine "
            "neuere Version zur Verfügung steht. Schliessen Sie dieses Fenster.<font><br>"));
        dropProgramDownloads();
        offerClose();
        return;
    }
    if (!server.isEmpty() && offered == own) {
        if (m_box)
            m_box->hide();
        const int answer = ListBoxes::ask(
            {nullptr,
             ListBoxes::Information,
             QStringLiteral("VESK Update"),
             QStringLiteral("Ein Update ist nicht notwendig, weil z.Zt. noch keine neuere "
                            "Version zur Verfügung steht.\nWollen Sie den Vorgang dennoch "
                            "i.S. eines Re-Update fortsetzen?"),
             {QStringLiteral("Ja, Re-Update ausführen"), QStringLiteral("Nein, abbrechen")},
             0,
             1});
        if (m_box)
            m_box->show();
        // The same rule as in the tariff update: only the first button, answer 0, goes on.
        if (answer != 0) {
            dropProgramDownloads();
            offerClose();
            return;
        }
    } else {
        append(QStringLiteral("<br><font color=#640000>Die neue VESK-Version ")
               + server.toHtmlEscaped() + QStringLiteral(" steht zur Verfügung ...<font><br>"));
    }
    if (m_box)
        m_box->hide();
    QString folder = programFolder();
    // Cut only for display, so the question shows the folder without a slash at its end.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const int backup = ListBoxes::ask(
        {nullptr,
         ListBoxes::Information,
         QStringLiteral("VESK Update"),
         QStringLiteral("Wir empfehlen vor einem Update immer ein Backup vom Ordner:\n\n") + folder
             + QStringLiteral("\n\nzu erstellen !!\n\nHaben Sie bereits ein Backup angelegt?"),
         {QStringLiteral("Ja, weiter"), QStringLiteral("Nein, abbrechen")},
         0,
         1});
    if (m_box)
        m_box->show();
    // Without a confirmed backup the package is not even requested, so an abort at this point has
    // changed nothing in the program folder.
    if (backup != 0) {
        append(redLine(QStringLiteral("VESK Update abgebrochen.")));
        dropProgramDownloads();
        offerClose();
        return;
    }
    // The title has to change before the new login: connectedToServer() reads the kind from it and
    // would otherwise fetch the version file again and come back here.
    if (m_log)
        m_log->setWindowTitle(ListUpdate::logCaption(Kind::Package));
    m_kind = Kind::Package;
    // Connects anew in the window that is already open. openWindow() is left out on purpose,
    // because it would drop the staging folder and with it the version file that
    // veskUpdateFinish() needs for the check of the package.
    connectFtp();
}

// Checks the downloaded package, sorts out what it may not bring and installs the rest. Every step
// can leave its reason in error, and done becomes true only through UpdatePackage::install(), so
// whatever stops the way there ends in the message that VESK was not updated.
void UpdateWindows::veskUpdateFinish()
{
    m_download.clear();
    append(redLine(QStringLiteral("VESK wird jetzt aktualisiert ...")));
    if (m_box)
        disconnect(m_box.data(), SIGNAL(closed()), nullptr, nullptr);
    if (m_bars) {
        m_bars->disconnectCancel();
        // Hidden while files are written, so the user cannot cancel an installation halfway; it is
        // shown again after the block.
        m_bars->cancelButton->hide();
    }
    const QString packagePath = stagedProgramFile(ListUpdate::remoteFile(Kind::Package));
    // Read now, because the signature check needs the version file and dropProgramDownloads()
    // removes it further down.
    const QByteArray version
        = readProgramFile(stagedProgramFile(ListUpdate::remoteFile(Kind::VersionFile)));

    QString error;
    bool done = false;
    {
        WaitCursor wait;
        // The checks form a chain, and the first one that fails sets the error and skips the rest.
        // The size comes before the signature, so a package cut off on the way is named as
        // incomplete.
        const qint64 expected = listedSize(ListUpdate::remoteFile(Kind::Package));
        bool read = false;
        const QByteArray package = readProgramFile(packagePath, &read);
        if (!read) {
            error = QStringLiteral("Das Update-Paket ist nicht angekommen.");
        } else if (expected >= 0 && package.size() != expected) {
            error = QStringLiteral("Das Update-Paket ist unvollständig angekommen.");
        } else if (UpdatePackage::verify(
                       version, packagePath, readProgramFile(packagePath + QStringLiteral(".sig")),
                       programFolder() + QStringLiteral("vesk_update_key.pem"), &error)) {
            // Only the program's own files are taken from a package: never the practice's data,
            // secret or settings files.
            QStringList leftOut;
            const QList<UpdatePackage::Entry> packaged = UpdatePackage::read(package, &error);
            QList<UpdatePackage::Entry> entries = UpdatePackage::withoutPracticeFiles(
                packaged, connectionSettings.databaseFile, &leftOut);
            // A package is built when the program is released, the tariffs are updated on their
            // own: a tariff database of the package older than the installed one would put back
            // older prices, so it is left out.
            const QString tariffsPath
                = QStringLiteral("tariffs/") + TariffReplacement::installedName();
            for (int i = 0; i < entries.size(); ++i) {
                if (entries.at(i).path != tariffsPath)
                    continue;
                // The comparison needs the stamp inside the database, and readInstalled() takes a
                // path. The packaged bytes are therefore written to a temporary folder, which is
                // removed again at the end of this pass of the loop.
                QTemporaryDir scratch;
                const QString packagedDb = scratch.filePath(TariffReplacement::installedName());
                TariffReplacement::Download packagedTariffs;
                if (scratch.isValid()
                    && Platform::writeFileAtomically(packagedDb, entries.at(i).content))
                    packagedTariffs.stamp = TariffReplacement::readInstalled(packagedDb).stamp;
                packagedTariffs.usable = true;
                const TariffReplacement::Installed installedTariffs
                    = TariffReplacement::readInstalled(programFolder() + tariffsPath);
                // If the installed database has no stamp, the packaged one stays in. Otherwise it
                // is left out when it has no stamp itself or is older: with tariffs of March
                // installed, a package with those of January loses this one entry, while one with
                // tariffs of March or May keeps it.
                if (!installedTariffs.stamp.isEmpty()
                    && (packagedTariffs.stamp.isEmpty()
                        || TariffReplacement::compareWithInstalled(packagedTariffs,
                                                                   installedTariffs)
                               == TariffReplacement::Age::Older)) {
                    append(QStringLiteral("<font color=#ff0000>")
                           + QStringLiteral("Die Tarif-Datenbank des Update-Pakets ist vom %1 und "
                                            "damit älter als die installierte vom %2; sie wurde "
                                            "nicht übernommen.")
                                 .arg(UpdatePackage::shownStamp(packagedTariffs.stamp),
                                      UpdatePackage::shownStamp(installedTariffs.stamp))
                                 .toHtmlEscaped()
                           + QStringLiteral("</font>"));
                    // Removing shifts the later entries down by one, so the index is not used
                    // again: the loop ends right after this.
                    entries.removeAt(i);
                }
                break;
            }
            for (const QString &path : leftOut)
                append(QStringLiteral("<font color=#ff0000>Die Datei '") + path.toHtmlEscaped()
                       + QStringLiteral("' des Update-Pakets wurde nicht übernommen: sie ist "
                                        "keine Programmdatei (Programme, Bibliotheken, Hilfe, "
                                        "Schemas, Tarife), und ein Update schreibt nur "
                                        "diese.</font>"));
            // Only for a package that had entries which were all filtered out. When nothing could
            // be read from it, the error that UpdatePackage::read() left stays as it is.
            if (!packaged.isEmpty() && entries.isEmpty())
                error = QStringLiteral("Das Update-Paket enthält keine Programmdateien.");
            if (!entries.isEmpty()) {
                for (const UpdatePackage::Entry &e : entries)
                    append(QStringLiteral("Die Datei '") + e.path.toHtmlEscaped()
                           + QStringLiteral("' wird aktualisiert ..."));
                const QString tariffs
                    = QStringLiteral("tariffs/") + TariffReplacement::installedName();
                // An unreadable tariffs.db is kept under this name when the user installs anyway.
                QString keptTariffs;
                // Handed to install(), which calls it with its own staging folder, so the own
                // medicaments go into the new database there and not into the installed one. On
                // false, why holds the reason; true with nothing done means there was nothing to
                // carry.
                auto carry = [&](const QString &staging, QString *why) {
                    bool brings = false;
                    for (const UpdatePackage::Entry &e : entries)
                        brings = brings || e.path == tariffs;
                    // The tariff entry may have been taken out above, or the package never had
                    // one. The installed database then stays as it is and keeps its medicaments.
                    if (!brings)
                        return true;
                    const TariffReplacement::Installed installed
                        = TariffReplacement::readInstalled(programFolder() + tariffs);
                    if (installed.state == TariffReplacement::Installed::Unreadable) {
                        wait.set(false);
                        if (m_box)
                            m_box->hide();
                        const int answer = ListBoxes::ask(
                            {nullptr,
                             ListBoxes::Warning,
                             QStringLiteral("VESK Update"),
                             QStringLiteral(
                                 "Die installierte Tarif-Datenbank lässt sich nicht lesen "
                                 "(beschädigt oder von einem anderen Programm gesperrt).\nIhre "
                                 "eigenen Medikamente können daraus nicht übernommen werden.\n\n"
                                 "Soll VESK trotzdem aktualisiert werden? Die bisherige Datei "
                                 "bleibt im Ordner tariffs erhalten."),
                             {QStringLiteral("Ja, aktualisieren"),
                              QStringLiteral("Nein, abbrechen")},
                             1,
                             1});
                        if (m_box)
                            m_box->show();
                        wait.set(true);
                        const QString aside
                            = programFolder() + QStringLiteral("tariffs/")
                              + TariffReplacement::movedAsideName(QDateTime::currentDateTime());
                        // A no, a name already taken and a failed copy are handled alike, so the
                        // update does not go on without a copy of the unreadable file. It is
                        // copied and not moved, which leaves the original in its place if the
                        // installation fails later.
                        if (answer != 0 || QFileInfo::exists(aside)
                            || !QFile::copy(programFolder() + tariffs, aside)) {
                            *why = QStringLiteral(
                                "Die eigenen Medikamente der installierten Tarif-Datenbank lassen "
                                "sich nicht lesen.");
                            return false;
                        }
                        // Remembered only after the copy has succeeded, so that the code after
                        // install() removes or reports a file that was made in this run.
                        keptTariffs = aside;
                        return TariffReplacement::carryOwnMedicaments(
                            QDir(staging).filePath(tariffs), {}, why);
                    }
                    if (installed.medicaments.isEmpty())
                        return true;
                    append(redLine(
                        QStringLiteral("Eigene Medikamente werden in die Datenbank geladen ...")));
                    return TariffReplacement::carryOwnMedicaments(QDir(staging).filePath(tariffs),
                                                                  installed.medicaments, why);
                };
                done = UpdatePackage::install(entries, programFolder(), carry, &error,
                                              connectionSettings.databaseFile);
                // After a failed installation the copy is of no use and is removed. After a
                // successful one the user is told where the old database lies.
                if (!done && !keptTariffs.isEmpty())
                    QFile::remove(keptTariffs);
                else if (!keptTariffs.isEmpty())
                    append(QStringLiteral("<font color=#ff0000>Die bisherige, nicht lesbare "
                                          "Tarif-Datenbank liegt unter: ")
                           + keptTariffs.toHtmlEscaped() + QStringLiteral("</font>"));
            }
        }
    }
    // Everything needed from the staging folder has been read by now, so it can go, whether the
    // update succeeded or not.
    dropProgramDownloads();
    if (m_bars) {
        m_bars->cancelButton->show();
        m_bars->disconnectCancel();
    }
    if (m_box)
        m_box->allowClose();
    if (!done) {
        append(QStringLiteral("<br><br><font color=#ff0000>") + error.toHtmlEscaped()
               + QStringLiteral("</font><hr>"));
        append(redLine(QStringLiteral("VESK wurde <u>nicht</u> aktualisiert!")));
        offerClose();
        return;
    }
    append(QStringLiteral(
        "<br><br><hr><font color=#009900>VESK wurde erfolgreich aktualisiert!</font><hr>"));
    append(QStringLiteral("<b><font color=#990000>Bitte schliessen Sie dieses "
                          "Fenster</font></b><br>(durch Klick auf die "
                          "Schaltfläche 'Beenden').<br>"));
    append(QStringLiteral("<b><font color=#990000>Sie können dann das neue VESK wie gewohnt "
                          "starten</font></b>.<br><br>"));
    append(QStringLiteral("Ihr VESK-Team wünscht Ihnen viel Erfolg mit der neuen Version."));
    // The running program is still the old one, so the button no longer closes a dialog but asks
    // the application to quit. Its earlier slots were disconnected above, so nothing else runs on
    // the click.
    if (m_bars) {
        m_bars->cancelButton->setText(QStringLiteral("Beenden"));
        connect(m_bars->cancelButton, &QPushButton::clicked, this, &UpdateWindows::quitRequested);
    }
    // Closing the box by other means asks to quit as well. The connections to closed() were cut at
    // the start of this method, which leaves this one alone.
    if (m_box)
        connect(m_box.data(), SIGNAL(closed()), this, SIGNAL(quitRequested()));
}

// The transfer is stopped before its files are removed, so that it cannot write them again.
void UpdateWindows::veskUpdateStop()
{
    stopTransfer();
    dropProgramDownloads();
    offerClose();
    append(redLine(QStringLiteral("VESK Update manuell abgebrochen.")));
}

#include "moc_updatewindows.cpp"
