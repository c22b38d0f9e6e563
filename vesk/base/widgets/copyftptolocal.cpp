// CopyFtpToLocal: listing, the file queue, writing, server times and the end of a download run.
#include "copyftptolocal.h"

#include "ownerfiles.h"
#include "pftp.h"
#include "pprogressbars.h"

#include <QLCDNumber>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr int kBarSteps = 1000; // per mille: byte counts do not fit a progress bar's int

// One handler for the whole process, shared by every download. It starts empty, which makes
// askOverwrite() show the message box.
CopyFtpToLocal::OverwriteQuestion &overwriteQuestion()
{
    static CopyFtpToLocal::OverwriteQuestion question;
    return question;
}

// Gives exactly one trailing slash, so a file name can be appended directly: "C:\data\\" becomes
// "C:/data/". An empty folder becomes "/".
QString folderWithSlash(const QString &folder)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f + QLatin1Char('/');
}

// A file the listing gives no size for is taken up to this size.
constexpr qint64 kMaxUnlistedBytes = qint64(2) * 1024 * 1024 * 1024;

QString sizeText(qint64 bytes)
{
    return QString::number(bytes) + QStringLiteral(" Bytes");
}

// The product is formed in 64 bits before the division: 512 of 2048 bytes gives 250. An unknown
// size (0 or less) gives 0, and more bytes than expected stop at 1000.
int perMille(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 0;
    return int(qBound<qint64>(0, part * kBarSteps / whole, kBarSteps));
}

} // namespace

CopyFtpToLocal::OverwriteQuestion CopyFtpToLocal::setOverwriteQuestion(OverwriteQuestion question)
{
    OverwriteQuestion previous = overwriteQuestion();
    overwriteQuestion() = std::move(question);
    return previous;
}

// The prefix opens a font tag that it does not close; the texts given to writeLog() therefore
// start with "</font>". value(0) keeps an empty server list from failing.
CopyFtpToLocal::CopyFtpToLocal(const QStringList &servers, const QString &remoteFolder,
                               const QStringList &fileNames, const QString &localFolder,
                               QTextEdit *logView, PProgressBars *bars, QObject *parent)
    : QObject(parent), m_servers(servers), m_remoteFolder(remoteFolder), m_fileNames(fileNames),
      m_localFolder(localFolder), m_logView(logView),
      m_prefix(QStringLiteral("<font color=#007700>") + servers.value(0))
{
    if (bars)
        setProgressBar(bars);
}

CopyFtpToLocal::~CopyFtpToLocal()
{
    closeFile();
}

void CopyFtpToLocal::setOverwriteAll()
{
    m_overwriteAll = true;
}

void CopyFtpToLocal::setProgressBar(PProgressBars *bars)
{
    // The earlier row's button must no longer cancel this download. Passing null only detaches the
    // row.
    if (m_bars)
        disconnect(m_bars->cancelButton, nullptr, this, nullptr);
    m_bars = bars;
    if (!bars)
        return;
    bars->totalBar->setRange(0, kBarSteps);
    bars->totalBar->reset();
    bars->fileBar->setRange(0, kBarSteps);
    bars->fileBar->reset();
    bars->lcd->display(0);
    bars->cancelButton->setText(QStringLiteral("Abbrechen"));
    connect(bars->cancelButton, &QPushButton::clicked, this, &CopyFtpToLocal::cancel);
}

void CopyFtpToLocal::setFtp(PFtp *ftp)
{
    // One object makes one run: once the phase has left Idle, a further call changes nothing.
    if (m_phase != Phase::Idle || !ftp)
        return;
    m_ftp = ftp;
    if (!ftp->hostName().isEmpty())
        m_prefix = ftp->logPrefix();
    m_remoteFolder = folderWithSlash(m_remoteFolder);
    m_localFolder = folderWithSlash(m_localFolder);

    // The signals are connected before list() is issued below, so none of its results can be
    // missed.
    connect(ftp, &Platform::FtpClient::commandFinished, this, &CopyFtpToLocal::onCommandFinished);
    connect(ftp, &Platform::FtpClient::listInfo, this, &CopyFtpToLocal::onListInfo);
    connect(ftp, &Platform::FtpClient::done, this, &CopyFtpToLocal::onDone);
    connect(ftp, &Platform::FtpClient::readyRead, this, &CopyFtpToLocal::onReadyRead);
    connect(ftp, &Platform::FtpClient::modificationTimeReceived, this,
            [this](const QString &, const QDateTime &time) { m_receivedTime = time; });
    connect(ftp, &QObject::destroyed, this, [this]() {
        // Never touch the half-destroyed connection again; end the run from the event loop.
        m_ftp = nullptr;
        if (m_phase == Phase::Finished)
            return;
        m_incomplete = true;
        QMetaObject::invokeMethod(this, &CopyFtpToLocal::finish, Qt::QueuedConnection);
    });

    writeLog(QStringLiteral("</font> Bitte warten, ..."));
    m_phase = Phase::Listing;
    m_listId = ftp->list(m_remoteFolder);
}

void CopyFtpToLocal::onListInfo(const Platform::FtpEntry &entry)
{
    if (m_phase != Phase::Listing || !entry.isFile || !m_fileNames.contains(entry.name))
        return;
    // A name listed twice keeps its first entry; otherwise the file would be queued and counted
    // twice.
    for (const Platform::FtpEntry &seen : qAsConst(m_listed)) {
        if (seen.name == entry.name)
            return;
    }
    m_listed.append(entry);
}

// Only records how a command ended; the next step is taken in advance(), after done(). A failed
// time query matches neither id and needs no handling here: m_receivedTime stays invalid and the
// listing's time is used.
void CopyFtpToLocal::onCommandFinished(int id, bool error)
{
    if (id == m_listId) {
        m_listFailed = error;
        if (error && m_ftp)
            writeError(m_ftp->errorString());
    } else if (id == m_getId) {
        m_getId = 0;
        // The last buffered bytes reach the disk only at the close: a full disk shows there.
        if (!closeFile() && !m_writeFailed) {
            m_writeFailed = true;
            writeError(QStringLiteral("Die Datei ") + m_current.localPath
                       + QStringLiteral(" konnte nicht geschrieben werden: ") + m_file.errorString());
        }
        m_getFailed = error || m_writeFailed;
        // After a write failure the reason is already in the log, and the error of the transfer
        // broken off because of it would only add a second, misleading line.
        if (error && !m_writeFailed && m_ftp)
            writeError(m_ftp->errorString());
    }
}

void CopyFtpToLocal::onDone(bool error)
{
    Q_UNUSED(error) // each command's outcome came with its commandFinished()
    // The next step queues new commands and may ask the user: never from within the client's
    // own signal.
    if (m_advanceQueued || m_phase == Phase::Finished)
        return;
    // Further done() signals before advance() has run are folded into this one call; otherwise a
    // step of the run could be taken twice.
    m_advanceQueued = true;
    QMetaObject::invokeMethod(this, &CopyFtpToLocal::advance, Qt::QueuedConnection);
}

void CopyFtpToLocal::onReadyRead()
{
    if (!m_ftp)
        return;
    // The data is read before the phase is checked, so bytes nobody wants are taken out of the
    // client and dropped.
    const QByteArray data = m_ftp->readAll();
    if (m_phase != Phase::Fetching || data.isEmpty() || m_writeFailed)
        return;
    m_fileBytes += data.size();
    // A server sending more than it listed would fill the disk: the file is not taken.
    const qint64 limit = m_current.entry.size > 0 ? m_current.entry.size : kMaxUnlistedBytes;
    // Checked before writing: for a listed size of 1000 and blocks of 600 and 500 bytes, the sum
    // 1100 exceeds the limit and the second block is not written. m_writeFailed then makes the
    // transfer count as failed, whatever the client reports, and advance() removes the file.
    if (m_fileBytes > limit) {
        m_writeFailed = true;
        writeError(QStringLiteral("Die Datei ") + m_current.entry.name
                   + QStringLiteral(" ist grösser als ") + sizeText(limit)
                   + (m_current.entry.size > 0 ? QStringLiteral(", wie der Server sie auflistet")
                                               : QString())
                   + QStringLiteral("; sie wird nicht übernommen."));
        m_ftp->abort();
        return;
    }
    if (!m_file.isOpen()) {
        // closeFile() came during the transfer: what arrives now is lost, so the file is not whole.
        m_writeFailed = true;
        return;
    }
    if (m_file.write(data) != data.size()) {
        m_writeFailed = true;
        writeError(QStringLiteral("Die Datei ") + m_current.localPath
                   + QStringLiteral(" konnte nicht geschrieben werden: ") + m_file.errorString());
        m_ftp->abort();
        return;
    }
    updateBars();
}

// Takes one step of the run per call, chosen by the phase: listing, then for each file the
// transfer and, where needed, the time query. fetchNext() may end the run and let a receiver
// delete this object, so each branch returns straight after it.
void CopyFtpToLocal::advance()
{
    m_advanceQueued = false;
    switch (m_phase) {
    case Phase::Idle:
    case Phase::Finished:
        return;
    case Phase::Listing:
        startDownloads();
        return;
    case Phase::Fetching:
        // One failed file does not stop the run: it is removed, the run is marked incomplete and
        // the next file is tried.
        if (m_getFailed) {
            closeFile();
            QFile::remove(m_current.localPath);
            m_incomplete = true;
            fetchNext();
            return;
        }
        // A listing time in UTC is the server's own (MLSD); a LIST time is only the server's
        // local clock as text, so the exact time is asked for.
        if ((m_current.entry.lastModified.isValid()
             && m_current.entry.lastModified.timeSpec() == Qt::UTC)
            || !m_ftp || m_ftp->state() != Platform::FtpClient::LoggedIn) {
            // Without a usable connection the listing's time has to do, even if it is not exact;
            // the bytes are complete already.
            completeFile(m_current.entry.lastModified);
            fetchNext();
            return;
        }
        m_phase = Phase::AskingTime;
        // Cleared before asking, so that the previous file's time cannot be given to this one if
        // the server does not answer.
        m_receivedTime = QDateTime();
        m_timeId = m_ftp->modificationTime(m_remoteFolder + m_current.entry.name);
        return;
    case Phase::AskingTime:
        completeFile(m_receivedTime.isValid() ? m_receivedTime : m_current.entry.lastModified);
        fetchNext();
        return;
    }
}

void CopyFtpToLocal::startDownloads()
{
    // After a failed listing the names are not reported one by one as missing: the server's error
    // is in the log, and nothing is known about the single files.
    if (m_listFailed) {
        m_incomplete = true;
    } else {
        for (const QString &name : qAsConst(m_fileNames)) {
            bool listed = false;
            for (const Platform::FtpEntry &e : qAsConst(m_listed))
                listed = listed || e.name == name;
            if (!listed) {
                m_incomplete = true;
                writeError(QStringLiteral("Die Datei ") + name
                           + QStringLiteral(" ist auf dem Server nicht vorhanden."));
            }
        }
    }

    for (const Platform::FtpEntry &entry : qAsConst(m_listed)) {
        const QString localPath = m_localFolder + entry.name;
        if (!m_overwriteAll && QFile::exists(localPath)) {
            const OverwriteAnswer answer = askOverwrite(localPath);
            if (m_phase == Phase::Finished)
                return; // cancelled while the question was open
            // A file the user keeps is left out of the queue and of the byte total; it does not
            // make the run incomplete.
            if (answer == Keep)
                continue;
            // From here on the remaining files of this run are queued without a question.
            if (answer == OverwriteAll)
                m_overwriteAll = true;
        }
        m_jobs.append(Job{entry, localPath});
        m_totalBytes += entry.size;
    }
    fetchNext();
}

// Starts the next transfer whose local file can be opened, passing over those that cannot. An
// empty queue or a lost connection ends the run from within this call.
void CopyFtpToLocal::fetchNext()
{
    m_phase = Phase::Fetching;
    for (;;) {
        if (m_jobs.isEmpty()) {
            finish();
            return;
        }
        if (!m_ftp || m_ftp->state() != Platform::FtpClient::LoggedIn) {
            // The connection is gone; the failing command has said why.
            m_incomplete = true;
            finish();
            return;
        }
        m_current = m_jobs.takeFirst();
        m_file.setFileName(m_current.localPath);
        // Truncating discards an existing file's content before the first byte arrives. If the
        // transfer then fails, the file is removed and no older copy remains under this name.
        if (!Platform::openOwnerOnly(m_file, QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_incomplete = true;
            writeError(QStringLiteral("Die Datei ") + m_current.localPath
                       + QStringLiteral(" kann nicht geschrieben werden: ") + m_file.errorString());
            continue;
        }
        break;
    }
    // Reset before get(), since onReadyRead() adds to the count and ignores data while
    // m_writeFailed is set.
    m_fileBytes = 0;
    m_writeFailed = false;
    m_getFailed = false;
    writeLog(QStringLiteral("</font> Bitte warten, die Datei <font color=#FF0000><nobr>")
             + m_current.entry.name + QStringLiteral(" (") + sizeText(m_current.entry.size)
             + QStringLiteral(")</nobr></font> wird heruntergeladen ..."));
    updateBars();
    m_getId = m_ftp->get(m_remoteFolder + m_current.entry.name);
}

// Without a valid time the file keeps the one it got when written. A time that cannot be set is
// not an error: the file still counts as fetched.
void CopyFtpToLocal::completeFile(const QDateTime &time)
{
    if (time.isValid()) {
        // The time can only be set on an open file; opening for append leaves the bytes alone.
        QFile file(m_current.localPath);
        if (Platform::openOwnerOnly(file, QIODevice::Append))
            file.setFileTime(time, QFileDevice::FileModificationTime);
    }
    // The bytes move from the current to the finished count, so the total bar, which shows their
    // sum, neither jumps nor counts them twice: 300 + 200 becomes 500 + 0.
    m_doneBytes += m_fileBytes;
    m_fileBytes = 0;
    ++m_filesFetched;
    writeLog(QStringLiteral("</font> Download der Datei: ") + m_current.entry.name
             + QStringLiteral(" abgeschlossen. Bitte warten ..."));
    updateBars();
}

void CopyFtpToLocal::finish()
{
    if (m_phase == Phase::Finished)
        return;
    // Set before anything else, so that a queued advance() or a second finish(), as after the
    // connection's destruction, returns at once.
    m_phase = Phase::Finished;
    closeFile();
    writeLog(QStringLiteral("</font> Total heruntergeladen: ") + sizeText(m_doneBytes));
    writeLog(m_incomplete ? QStringLiteral("</font> Download unvollständig beendet")
                          : QStringLiteral("</font> Download erfolgreich beendet"));
    // Kept in a local because detachFtp() clears m_ftp. Detaching comes before close(), so the
    // signals of the closing connection no longer reach this object.
    PFtp *ftp = m_ftp;
    detachFtp();
    if (ftp && ftp->state() != Platform::FtpClient::Unconnected
        && ftp->state() != Platform::FtpClient::Closing)
        ftp->close();

    // A receiver may delete this object; nothing may touch it after that.
    QPointer<CopyFtpToLocal> self(this);
    emit downloadFinished();
    if (!self)
        return;
    emit readyForNextJob(m_filesFetched);
    if (self)
        deleteLater();
}

void CopyFtpToLocal::cancel()
{
    if (m_phase == Phase::Finished)
        return;
    // Steps still queued find this phase and do nothing, so neither end signal can follow a
    // cancel.
    m_phase = Phase::Finished;
    writeLog(QStringLiteral("</font><font color=#FF0000> Download manuell abgebrochen</font>"));
    closeFile();
    PFtp *ftp = m_ftp;
    detachFtp();
    if (ftp && ftp->state() != Platform::FtpClient::Unconnected
        && ftp->state() != Platform::FtpClient::Closing) {
        ftp->abort();
        ftp->close();
    }
    deleteLater();
}

// True also when no file is open, so a repeated call does no harm. The flush is done separately to
// learn whether the buffered bytes could be written. When called during a transfer, the next block
// finds the file closed and marks it as failed.
bool CopyFtpToLocal::closeFile()
{
    if (!m_file.isOpen())
        return true;
    const bool flushed = m_file.flush();
    m_file.close();
    return flushed && m_file.error() == QFileDevice::NoError;
}

// Cuts the destroyed() handler too, so a connection deleted later no longer affects this run.
void CopyFtpToLocal::detachFtp()
{
    if (m_ftp)
        disconnect(m_ftp, nullptr, this, nullptr);
    m_ftp = nullptr;
}

void CopyFtpToLocal::writeLog(const QString &text)
{
    if (m_logView)
        m_logView->append(m_prefix + text);
}

// Takes plain text and escapes it: a "<" in a path or a server reply must show as a character, not
// act as markup in the log view.
void CopyFtpToLocal::writeError(const QString &text)
{
    writeLog(QStringLiteral("</font><font color=#FF0000> ") + text.toHtmlEscaped()
             + QStringLiteral("</font>"));
}

void CopyFtpToLocal::updateBars()
{
    if (!m_bars)
        return;
    // An open file means a transfer is under way. Once it is closed the file bar shows full, and
    // the counter covers only the files waiting: with two queued it shows 3 during a transfer and
    // 2 after it.
    const bool writing = m_file.isOpen();
    m_bars->totalBar->setValue(perMille(m_doneBytes + m_fileBytes, m_totalBytes));
    m_bars->fileBar->setValue(writing ? perMille(m_fileBytes, m_current.entry.size) : kBarSteps);
    m_bars->lcd->display(m_jobs.size() + (writing ? 1 : 0));
}

CopyFtpToLocal::OverwriteAnswer CopyFtpToLocal::askOverwrite(const QString &path)
{
    const QString text
        = QStringLiteral("Wollen Sie die Datei\n") + path + QStringLiteral("\nüberschreiben?");
    // An installed handler replaces the box entirely and answers with the same three values.
    if (overwriteQuestion())
        return overwriteQuestion()(text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Download"), text, QMessageBox::NoButton,
                    m_logView ? m_logView->window() : nullptr);
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *all = box.addButton(QStringLiteral("Ja, alle"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape and closing the window count as "Nein", so the existing file is kept unless the user
    // agrees.
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == all)
        return OverwriteAll;
    if (box.clickedButton() == yes)
        return Overwrite;
    return Keep;
}

#include "moc_copyftptolocal.cpp"
