// CopyFtpToLocal: downloads named files of one server folder into a local folder, once.
#pragma once

#include "ftpentry.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class PFtp;
class PProgressBars;
class QTextEdit;

// One download run over a logged-in PFtp: lists the remote folder, fetches the listed files that
// the caller named, one after the other, as raw bytes, and gives each the server's modification
// time. Progress and the outcome go to the log view; the run ends with downloadFinished() and
// readyForNextJob(), also when nothing could be fetched, then closes the connection and deletes
// itself. cancel() ends it without those signals.
//
// Files are written straight under their own names, so a caller that moved an older copy aside
// finds the partial file after a cancel and can put the older copy back. A file whose transfer
// failed is removed again: a truncated file is never left behind as if it were complete.
//
// The object does not own the FTP connection, the log view or the progress row.
class CopyFtpToLocal : public QObject
{
    Q_OBJECT

public:
    enum OverwriteAnswer { Overwrite, OverwriteAll, Keep }; // "Ja", "Ja, alle", "Nein"
    // Asked with the question text ("Wollen Sie die Datei\n" + local path + "\nüberschreiben?")
    // when a file to be fetched exists already.
    using OverwriteQuestion = std::function<OverwriteAnswer(const QString &question)>;
    // Replaces the question box (tests answer here) and returns the previous handler; an empty
    // handler restores the box.
    static OverwriteQuestion setOverwriteQuestion(OverwriteQuestion question);

    // servers: host, port, user, password (the connection itself comes through setFtp).
    CopyFtpToLocal(const QStringList &servers, const QString &remoteFolder,
                   const QStringList &fileNames, const QString &localFolder, QTextEdit *logView,
                   PProgressBars *bars = nullptr, QObject *parent = nullptr);
    ~CopyFtpToLocal() override;

    // Existing local files are replaced without asking.
    void setOverwriteAll();
    // Resets the two bars and makes the row's button ("Abbrechen") cancel this download.
    void setProgressBar(PProgressBars *bars);
    // Starts the run on a logged-in connection.
    void setFtp(PFtp *ftp);

public slots:
    // Writes the cancel line, closes the local file (it stays as far as it came), breaks off the
    // transfer and closes the connection. No downloadFinished() follows.
    void cancel();
    // Closes the local file being written; its further bytes are dropped.
    bool closeFile(); // false when the last bytes could not be written

signals:
    void downloadFinished();
    // The number of files fetched.
    void readyForNextJob(int files);

private:
    struct Job
    {
        Platform::FtpEntry entry;
        QString localPath;
    };
    enum class Phase { Idle, Listing, Fetching, AskingTime, Finished };

    void onListInfo(const Platform::FtpEntry &entry);
    void onCommandFinished(int id, bool error);
    void onDone(bool error);
    void onReadyRead();
    void advance();
    void startDownloads();
    void fetchNext();
    void completeFile(const QDateTime &time);
    void finish();
    void detachFtp();
    void writeLog(const QString &text);
    void writeError(const QString &text);
    void updateBars();
    OverwriteAnswer askOverwrite(const QString &path);

    QStringList m_servers;
    QString m_remoteFolder;
    QStringList m_fileNames;
    QString m_localFolder;
    QPointer<QTextEdit> m_logView;
    QPointer<PProgressBars> m_bars;
    QPointer<PFtp> m_ftp;
    QString m_prefix;
    bool m_overwriteAll = false;

    Phase m_phase = Phase::Idle;
    bool m_advanceQueued = false;
    int m_listId = 0;
    int m_getId = 0;
    int m_timeId = 0;
    bool m_listFailed = false;
    bool m_getFailed = false;
    QDateTime m_receivedTime;

    QList<Platform::FtpEntry> m_listed;
    QList<Job> m_jobs;
    Job m_current;
    QFile m_file;
    bool m_writeFailed = false;
    bool m_incomplete = false;

    qint64 m_totalBytes = 0; // of the whole queue
    qint64 m_doneBytes = 0;  // of finished files
    qint64 m_fileBytes = 0;  // of the current file so far
    int m_filesFetched = 0;
};
