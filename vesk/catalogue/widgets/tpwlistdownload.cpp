/*
 * Fetches the signed tax-point list over FTP and puts it in place of the one in use.
 * ListDownloadHost receives the result of the login, starts a TpwListDownload and passes its end
 * on as downloadOk() or downloadFailed(). The download copies into a staging folder, verifies the
 * list there, keeps the old one and then places the new one. Its end() and cancel() share m_ended,
 * so it ends once. Log, bars and connection belong to others and may vanish meanwhile, hence the
 * QPointers.
 */
#include "tpwlistdownload.h"

#include "copyftptolocal.h"
#include "ownerfiles.h"
#include "pftp.h"
#include "pinifile.h"
#include "platformconfig.h"
#include "pprogressbars.h"
#include "programfolder.h"
#include "taxpointupdate.h"
#include "updatepackage.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>
#include "pworkbox.h"

UpdateServer UpdateServer::fromSettings()
{
    UpdateServer server;
    PIniFile ini(QDir(programFolder()).filePath(QStringLiteral("vesk.ini")));
    ini.setGroup(QStringLiteral("vesk_webserver"));
    const QString defaultHost =
        Platform::setting(QStringLiteral("Ftp"), QStringLiteral("DefaultHost"), "VESK_FTP_DEFAULT_HOST",
                          QStringLiteral("update.vesk.ch"));
    server.host = ini.readEntry(QStringLiteral("name"), defaultHost).trimmed();
    // The default given to readEntry() covers a missing name; this covers one that is blank after
    // trimming.
    if (server.host.isEmpty())
        server.host = defaultHost;
    server.port = quint16(Platform::settingInt(QStringLiteral("Ftp"), QStringLiteral("Port"), "VESK_FTP_PORT", 21));
    server.user = ini.readEntry(QStringLiteral("user")).trimmed();
    // Not trimmed, unlike the user name: blanks at either end count as part of the password.
    server.password = ini.readEntry(QStringLiteral("password"));
    return server;
}

QString UpdateServer::unreachableNote()
{
    return QStringLiteral(
        "<br><font color=#ff0000>Die Verbindung zum VESK-Internetserver konnte nicht "
        "erstellt werden.<br>Hat Ihr Computer Zugang zum Internet?<br>Wenn ja, dann "
        "versuchen Sie es bitte später nochmals.");
}

QString UpdateServer::loginRefusedNote()
{
    return QStringLiteral("<br><font color=#ff0000>Es war nicht möglich beim VESK-Internetserver "
                          "einzuloggen.<br>Versuchen Sie es bitte später nochmals.");
}

TpwListDownload::TpwListDownload(QTextEdit *log, PFtp *ftp, PProgressBars *bars, const QString &folder,
                                 QObject *parent)
    : QObject(parent), m_log(log), m_ftp(ftp), m_bars(bars), m_folder(folder)
{
}

namespace {

// The list arrives here first; the list in use is replaced only by a whole new one.
QString tpwStagingFolder(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".update_download_tpw"));
}

} // namespace

void TpwListDownload::start()
{
    const QString staging = tpwStagingFolder(m_folder);
    // Clears what an earlier run left behind, so a list found here later can only come from this
    // download.
    QDir(staging).removeRecursively();
    if (!Platform::makeOwnerOnlyPath(staging)) {
        if (m_log)
            m_log->append(QStringLiteral(
                "<font color=#ff0000>Der Ordner für den Download kann nicht angelegt "
                "werden.</font>"));
        end(false);
        return;
    }
    if (m_log)
        m_log->append(QStringLiteral("<br><br><hr><font color=#ff0000>Die Taxpunktwerte-Liste wird jetzt "
                                     "heruntergeladen ...</font><hr>"));
    const UpdateServer server = UpdateServer::fromSettings();
    m_copy = new CopyFtpToLocal(
        {server.host, QString::number(server.port), server.user, server.password},
        QStringLiteral("/"),
        {TaxPointUpdate::listFileName(), TaxPointUpdate::listFileName() + QStringLiteral(".sig")},
        staging, m_log, m_bars);
    m_copy->setOverwriteAll();
    if (m_bars)
        m_copy->setProgressBar(m_bars);
    connect(m_copy, &CopyFtpToLocal::downloadFinished, this, &TpwListDownload::onCopyFinished);
    // Handed over last, when the progress bar and the finished signal are set up, so the copy
    // finds its listener ready.
    m_copy->setFtp(m_ftp);
}

void TpwListDownload::onCopyFinished()
{
    const QString staging = tpwStagingFolder(m_folder);
    const QString staged = QDir(staging).filePath(TaxPointUpdate::listFileName());
    const QString list = QDir(m_folder).filePath(TaxPointUpdate::listFileName());
    // The signal brings no result, so the presence of the file decides. Each later step runs only
    // while ok holds.
    bool ok = QFile::exists(staged);
    if (!ok && m_log)
        m_log->append(QStringLiteral("<font color=#ff0000>Die Taxpunktwerte-Liste ist nicht angekommen; "
                                     "die bisherige Liste bleibt in Gebrauch.</font>"));
    if (ok) {
        // Only a list as the publisher signed it replaces the one in use.
        QString error;
        ok = UpdatePackage::verifyDownloadedData(TaxPointUpdate::listFileName(), staged,
                                                 programFolder(), nullptr, &error, list);
        if (!ok && m_log)
            m_log->append(QStringLiteral("<font color=#ff0000>") + error.toHtmlEscaped()
                          + QStringLiteral(" Die bisherige Liste bleibt in Gebrauch.</font>"));
    }
    if (ok) {
        // The old list is put aside before the new one is placed, so a failed placing can bring it
        // back. m_kept is then cleared, as that copy is no longer a spare; if putting aside fails,
        // placing is not tried.
        ok = TaxPointUpdate::keepOldList(m_folder, &m_kept);
        if (ok && !UpdatePackage::placeSignedFile(staged, list)) {
            TaxPointUpdate::restoreOldList(m_folder, m_kept);
            m_kept.clear();
            ok = false;
        }
        if (!ok && m_log)
            m_log->append(QStringLiteral(
                "<font color=#ff0000>Die neue Taxpunktwerte-Liste konnte nicht an ihren "
                "Platz gelegt werden; die bisherige bleibt in Gebrauch.</font>"));
        if (ok && m_log && !m_kept.isEmpty())
            m_log->append(QStringLiteral(
                              "<font color=#ff0000>Ihre vorherige Liste ist noch zu finden unter: ")
                          + m_kept + QStringLiteral("</font>"));
    }
    QDir(staging).removeRecursively();
    end(ok);
}

void TpwListDownload::cancel()
{
    if (m_ended)
        return;
    // The copy is stopped before its folder is removed. With m_ended set, a later end() does
    // nothing, so no finished() follows.
    if (m_copy)
        m_copy->cancel();
    m_ended = true;
    // What came so far lies in the staging folder; the list in use was never touched.
    QDir(tpwStagingFolder(m_folder)).removeRecursively();
    deleteLater();
}

void TpwListDownload::end(bool ok)
{
    if (m_ended)
        return;
    m_ended = true;
    emit finished(ok);
    // Deferred deletion, because this runs inside a signal of the copy or inside start(), with the
    // object still in use on the stack.
    deleteLater();
}

// ---- ListDownloadHost -------------------------------------------------------------------------

ListDownloadHost::ListDownloadHost(QObject *parent) : QObject(parent) {}

void ListDownloadHost::setDownloadWindow(QWidget *window, QTextEdit *log, PProgressBars *bars)
{
    m_window = window;
    m_log = log;
    m_bars = bars;
}

void ListDownloadHost::connectedToServer(QTextEdit *log, PFtp *ftp, PProgressBars *bars)
{
    // From here on a closed connection, also the one at the end of the transfer, is no failure.
    disconnect(ftp, SIGNAL(unconnected(QTextEdit *)), nullptr, nullptr);
    // A log with another caption starts nothing here, but its connection has already lost the
    // unconnected signal above.
    if (!log || log->windowTitle() != TpwListDownload::logCaption())
        return;
    m_ftp = ftp;
    m_log = log;
    if (bars) {
        m_bars = bars;
        // Earlier connections of the cancel button go first; the same bars used for a second
        // download would otherwise run listUpdateCancel() twice per click.
        bars->disconnectCancel();
        connect(bars->cancelButton, &QPushButton::clicked, this, &ListDownloadHost::listUpdateCancel);
        bars->show();
    }
    auto *download = new TpwListDownload(log, ftp, bars, programFolder(), this);
    // Stored and connected before start(), which emits finished(false) at once when the staging
    // folder cannot be made.
    m_download = download;
    connect(download, &TpwListDownload::finished, this, &ListDownloadHost::listUpdateFinish);
    download->start();
}

void ListDownloadHost::offerClose()
{
    offerWindowClose(m_window.data(), m_bars);
}

void ListDownloadHost::listUpdateFinish(bool ok)
{
    m_download.clear();
    // The window stays with its lines, the red ones of a failure among them, until it is closed.
    offerClose();
    if (ok)
        emit downloadOk();
    else
        emit downloadFailed();
}

void ListDownloadHost::listUpdateCancel()
{
    // Each part is checked on its own, so this also works before a download exists, as when the
    // connection or the login fails. It emits no signal itself; those two handlers add
    // downloadFailed() afterwards.
    if (m_ftp) {
        m_ftp->stop();
        m_ftp.clear();
    }
    if (m_download) {
        m_download->cancel();
        m_download.clear();
    }
    if (m_log)
        m_log->append(QStringLiteral("<br><br><hr><font color=#ff0000>Update abgebrochen.</font><hr>"));
    offerClose();
}

void ListDownloadHost::unconnectedToServer(QTextEdit *log)
{
    // The reason goes into the log first; listUpdateCancel() then adds its own line that the
    // update was cancelled.
    if (log)
        log->append(UpdateServer::unreachableNote());
    listUpdateCancel();
    emit downloadFailed();
}

void ListDownloadHost::notLoggedToServer(QTextEdit *log)
{
    if (log)
        log->append(UpdateServer::loginRefusedNote());
    listUpdateCancel();
    emit downloadFailed();
}

#include "moc_tpwlistdownload.cpp"
