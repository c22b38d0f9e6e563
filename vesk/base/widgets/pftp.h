// PFtp: the FTP connection of the update windows, writing its connection states into a log view.
#pragma once

#include "ftpclient.h"

#include <QPointer>
#include <QString>

class PProgressBars;
class QTextEdit;

// An FTP client that tells the update window what it is doing. Every state change is written to
// the log view (when one is set) as a coloured line after the host name, and the ends of a
// connection are signalled: connected(...) after the login, unconnected(...) whenever the
// connection is gone, notLogged(...) when the server refused the login.
//
// Failures never leave a window waiting: a login the server refuses reaches errorOccured(true)
// and so notLogged(QTextEdit*); an attempt that ends before the login (host unknown, connection
// refused, no greeting in time) reports unconnected(QTextEdit*), and when nothing receives that
// signal it also goes through errorOccured(true). Closing after a finished download, or a close
// or abort the caller asked for, is no failure and reports nothing but the state lines.
//
// The password goes to the server only; it never reaches the log view or any debug line.
// The log view and the progress row belong to the window; PFtp only points at them.
class PFtp : public Platform::FtpClient
{
    Q_OBJECT

public:
    explicit PFtp(QObject *parent = nullptr);

    void setLogView(QTextEdit *logView);
    void setProgressBars(PProgressBars *bars);
    // The name the log lines show for the server; it is not used to connect.
    void setHostName(const QString &hostName);

    QTextEdit *logView() const;
    PProgressBars *progressBars() const;
    QString hostName() const;
    bool isLoggedIn() const;

    // As the client's, but they also start a new attempt (connectToHost) or mark the coming end
    // of the connection as wanted (close, abort).
    int connectToHost(const QString &host, quint16 port = 21);
    int close();
    void abort();
    // A cancelled update: every receiver of this object's signals is disconnected, the queued
    // commands are dropped, the running one is broken off and the connection is closed.
    void stop();

    // "<font color=#007700>" + host name: the start of every line this connection and its
    // downloads write.
    QString logPrefix() const;

public slots:
    // With true while the client reports an error: emits errorOccured() and notLogged(QTextEdit*),
    // drops the logged-in flag, writes the failure line once per attempt and closes a connection
    // that is still open.
    void errorOccured(bool error);

signals:
    void connected();
    void connected(QTextEdit *logView, PFtp *ftp, PProgressBars *bars);
    void unconnected();
    void unconnected(QTextEdit *logView);
    void errorOccured();
    void notLogged(QTextEdit *logView);

private:
    void onStateChanged(int state);
    void onCommandFinished(int id, bool error);
    void writeLog(const QString &text);

    QPointer<QTextEdit> m_logView;
    QPointer<PProgressBars> m_bars;
    QString m_hostName;
    bool m_loggedIn = false;
    bool m_attempting = false;      // a connection is being made and has not logged in yet
    bool m_closeRequested = false;  // the caller ends the connection: no failure
    bool m_failureReported = false; // errorOccured(true) already ran for this attempt
    int m_attempt = 0;
};
