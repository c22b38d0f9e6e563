// The download of the tax-point list tpwList.txt from the update server, run by the main window's
// download code once the FTP login has succeeded.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CopyFtpToLocal;
class PFtp;
class PProgressBars;
class QTextEdit;

// The update server of the practice program: vesk.ini [vesk_webserver] name, user and password.
// The host defaults to the update server's name ([Ftp] DefaultHost of the platform settings in
// tests), the port is 21 ([Ftp] Port in tests).
struct UpdateServer
{
    QString host;
    quint16 port = 21;
    QString user;
    QString password;

    static UpdateServer fromSettings();
    // The log notes of a server that cannot be reached and of a refused login.
    static QString unreachableNote();
    static QString loginRefusedNote();
};

// Downloads tpwList.txt and its signature tpwList.txt.sig byte for byte into the folder
// ".update_download_tpw" of the folder; only a list that arrived and whose signature holds
// against the update key of the program folder (no stamp from the future) replaces the one in
// use, which is then kept as "tpwList_old_<date>_<time>.txt" (earlier copies removed); a refused
// list is named in red in the log. finished(ok) when the download has
// ended, ok when the new list is there. cancel() stops it and leaves the list in use as it was;
// no finished() follows then. Deletes itself at its end.
class TpwListDownload : public QObject
{
    Q_OBJECT
public:
    // The caption of the log view that asks for this download.
    static QString logCaption() { return QStringLiteral("Taxpunktwerte-Liste updaten"); }

    TpwListDownload(QTextEdit *log, PFtp *ftp, PProgressBars *bars, const QString &folder,
                    QObject *parent = nullptr);
    void start();

public slots:
    // Ends a running download; the earlier list comes back in place of what had arrived.
    void cancel();

signals:
    void finished(bool ok);

private:
    void onCopyFinished();
    void end(bool ok);

    QPointer<QTextEdit> m_log;
    QPointer<PFtp> m_ftp;
    QPointer<PProgressBars> m_bars;
    QPointer<CopyFtpToLocal> m_copy;
    QString m_folder;
    QString m_kept;
    bool m_ended = false;
};

// The list downloads of the update windows, for the main window: the handlers its FTP objects
// and cancel buttons are connected to, the signal downloadOk() after a list download that put
// the new list in place, and downloadFailed() after one that did not (the list missing or
// refused on the server, no connection, no login; the reasons are in the log). A download the
// user cancels emits neither. One update at a time.
class ListDownloadHost : public QObject
{
    Q_OBJECT
public:
    explicit ListDownloadHost(QObject *parent = nullptr);

public slots:
    // The window that starts a download names its window, log view and progress row.
    void setDownloadWindow(QWidget *window, QTextEdit *log, PProgressBars *bars);
    // After the login: chooses the file by the log view's caption and starts its download.
    void connectedToServer(QTextEdit *log, PFtp *ftp, PProgressBars *bars);
    void unconnectedToServer(QTextEdit *log);
    void notLoggedToServer(QTextEdit *log);
    void listUpdateFinish(bool ok);
    void listUpdateCancel();

signals:
    void downloadOk();
    void downloadFailed();

private:
    void offerClose();

    QPointer<QWidget> m_window;
    QPointer<QTextEdit> m_log;
    QPointer<PProgressBars> m_bars;
    QPointer<PFtp> m_ftp;
    QPointer<TpwListDownload> m_download;
};
