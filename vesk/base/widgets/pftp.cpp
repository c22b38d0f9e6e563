// PFtp: state lines, the connected/unconnected signals and the routing of failed attempts.
#include "pftp.h"

#include "pprogressbars.h"

#include <QMetaMethod>
#include <QTextEdit>

PFtp::PFtp(QObject *parent) : Platform::FtpClient(parent)
{
    // Connected here rather than in setLogView: the signals matter without a log view as well.
    connect(this, &Platform::FtpClient::stateChanged, this, &PFtp::onStateChanged);
    connect(this, &Platform::FtpClient::commandFinished, this, &PFtp::onCommandFinished);
}

void PFtp::setLogView(QTextEdit *logView)
{
    m_logView = logView;
}

void PFtp::setProgressBars(PProgressBars *bars)
{
    m_bars = bars;
}

void PFtp::setHostName(const QString &hostName)
{
    m_hostName = hostName;
}

QTextEdit *PFtp::logView() const
{
    return m_logView.data();
}

PProgressBars *PFtp::progressBars() const
{
    return m_bars.data();
}

QString PFtp::hostName() const
{
    return m_hostName;
}

bool PFtp::isLoggedIn() const
{
    return m_loggedIn;
}

int PFtp::connectToHost(const QString &host, quint16 port)
{
    m_closeRequested = false;
    return Platform::FtpClient::connectToHost(host, port);
}

int PFtp::close()
{
    m_closeRequested = true;
    return Platform::FtpClient::close();
}

void PFtp::abort()
{
    m_closeRequested = true;
    Platform::FtpClient::abort();
}

void PFtp::stop()
{
    disconnect(this, nullptr, nullptr, nullptr);
    clearPendingCommands();
    abort();
    close();
}

QString PFtp::logPrefix() const
{
    return QStringLiteral("<font color=#007700>") + m_hostName;
}

void PFtp::writeLog(const QString &text)
{
    if (m_logView)
        m_logView->append(logPrefix() + text);
}

void PFtp::errorOccured(bool error)
{
    if (!error || this->error() == NoError)
        return;
    m_loggedIn = false;
    emit errorOccured();
    emit notLogged(m_logView.data());
    if (!m_failureReported) {
        m_failureReported = true;
        writeLog(QStringLiteral("</font>: Verbindung konnte nicht aufgebaut werden."));
    }
    // Called from within the client's own failure signals the connection is about to go anyway;
    // closing later lets the client finish first and catches what is still open then.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (state() != Unconnected && state() != Closing)
                close();
        },
        Qt::QueuedConnection);
}

void PFtp::onCommandFinished(int id, bool error)
{
    Q_UNUSED(id)
    // A refused login (or no answer to it) ends the attempt while still connected.
    if (error && currentCommand() == Login && !m_closeRequested && !m_failureReported)
        errorOccured(true);
}

void PFtp::onStateChanged(int state)
{
    switch (State(state)) {
    case Unconnected: {
        const bool failedAttempt = m_attempting && !m_closeRequested && !m_failureReported;
        m_attempting = false;
        m_loggedIn = false;
        // Asked before the signal goes out: its receivers may disconnect themselves.
        static const QMetaMethod unconnectedWithLog
            = QMetaMethod::fromSignal(qOverload<QTextEdit *>(&PFtp::unconnected));
        const bool anyoneListens = isSignalConnected(unconnectedWithLog);
        writeLog(QStringLiteral("</font>: Verbindung ist geschlossen"));
        emit unconnected();
        emit unconnected(m_logView.data());
        // An update window that no longer listens for unconnected (it did once, before the first
        // login of this object) would otherwise wait for ever. The client records its error only
        // after the connection is gone, so the report follows from the event loop.
        if (failedAttempt && !anyoneListens) {
            const int attempt = m_attempt;
            QMetaObject::invokeMethod(
                this,
                [this, attempt]() {
                    if (attempt == m_attempt && !m_failureReported)
                        errorOccured(true);
                },
                Qt::QueuedConnection);
        }
        break;
    }
    case HostLookup:
        ++m_attempt;
        m_attempting = true;
        m_failureReported = false;
        writeLog(QStringLiteral("</font> wird gesucht ..."));
        break;
    case Connecting:
        if (!m_attempting) {
            ++m_attempt;
            m_attempting = true;
            m_failureReported = false;
        }
        writeLog(QStringLiteral("</font> gefunden, Verbindung wird aufgebaut ..."));
        break;
    case Connected:
        writeLog(QStringLiteral("</font>: Verbindung aufgebaut, bitte warten für Einloggen ..."));
        break;
    case LoggedIn:
        m_attempting = false;
        m_loggedIn = true;
        writeLog(QStringLiteral("</font>: erfolgreich eingeloggt"));
        emit connected();
        if (m_logView)
            emit connected(m_logView.data(), this, m_bars.data());
        break;
    case Closing:
        writeLog(QStringLiteral("</font>: Verbindung wird geschlossen ..."));
        break;
    }
}

#include "moc_pftp.cpp"
