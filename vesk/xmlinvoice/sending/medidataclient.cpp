/*
 * Runs the external client as a child process and turns what it prints into log blocks and whole
 * records. Control passes from start() to readOutput(), which decodes, logs and splits each chunk,
 * and ends in processEnded(), which hands on the last records before it reports the end. The free
 * functions work on single records and texts; handleSharedTokens() and takeValue() cut what they
 * have handled out of the caller's record, so a later search sees only what is left.
 */
#include "medidataclient.h"

#include "ownerfiles.h"
#include "platformnames.h"
#include "reminderxml.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTextCodec>
#include <QTimer>

namespace MediData {

void terminateThenKill(QProcess *process, QObject *context)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    // The QPointer turns null if the process object is deleted during the wait, so the timer never
    // touches a dead pointer.
    const QPointer<QProcess> running = process;
    // A coarse timer may fire up to 5 % early: the client gets its full grace time.
    QTimer::singleShot(kClientKillDelayMs, Qt::PreciseTimer, context, [running] {
        if (running && running->state() != QProcess::NotRunning)
            running->kill();
    });
}

QString firstServer()
{
    return QStringLiteral("https://mediport1.medidata.ch/");
}

QString secondServer()
{
    return QStringLiteral("https://mediport2.medidata.ch/");
}

QString requestSchemaLocation()
{
    return ReminderXml::invoiceNamespace() + QStringLiteral(" MDInvoiceRequest_400.xsd");
}

QString testSender()
{
    return QStringLiteral("2099988871120");
}

QString supportAddress()
{
    return QStringLiteral("support@medidata.ch");
}

QString logBlock(const QString &text)
{
    // The C locale keeps the month name English (such as "Mar") whatever the workstation's
    // language.
    return QStringLiteral("--------------")
           + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MMM-dd-hh:mm:ss.zzz"))
           + QStringLiteral("--------------\n") + text;
}

// Only the very last character counts: an empty text becomes ".", and "Ende. " would get a second
// full stop, which is why handleSharedTokens() calls simplified() first.
QString sentenceEnd(const QString &text)
{
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) || text.endsWith(QLatin1Char('?')))
        return text;
    return text + QLatin1Char('.');
}

// With token " ID: ", the record "x ID: 42END y" gives "42" and is left as "x y": the cut runs
// from 1 to 8 + 3 = 11.
QString takeValue(QString &record, const QString &token, int cutAfterEnd)
{
    const int at = record.indexOf(token);
    if (at < 0)
        return QString();
    const int start = at + token.size();
    const int end = record.indexOf(QLatin1String("END"), start);
    // Without an "END" the value runs to the end of the record, and everything from the token on
    // is cut.
    if (end < 0) {
        const QString value = record.mid(start);
        record.truncate(at);
        return value;
    }
    const QString value = record.mid(start, end - start);
    // qMin keeps a larger cutAfterEnd from reaching past the end of a short record.
    record.remove(at, qMin(end + cutAfterEnd, record.size()) - at);
    return value;
}

bool handleSharedTokens(QString &record, QStringList &messages, bool &terminate)
{
    const QString noConnection = QStringLiteral(" ERROR_NO_CONNECTION: ");
    if (record.contains(noConnection)) {
        // The client's texts are shown as they are, never as markup.
        const QString error
            = Platform::MediPortText::valueAfter(record, noConnection).simplified().toHtmlEscaped();
        QString message = QStringLiteral("<b>Fehler: die Verbindung zum MediData-Server konnte nicht hergestellt werden.</b> ")
                          + error + QLatin1Char('.');
        if (message.contains(QLatin1String("Remotename konnte nicht")))
            message += QStringLiteral(" Wahrscheinlich haben Sie keine Internetverbindung oder eine Firewall sperrt den Zugang.<br>");
        messages << message;
        terminate = true;
        return true;
    }
    const QString successful = QStringLiteral(" CONNECTION_SUCCESSFULL ");
    if (record.contains(successful)) {
        record.remove(successful);
        messages << QStringLiteral("<b>Die Verbindung ist erfolgreich.</b><br>");
    }
    // This also matches the " CONNECTION_CLOSED ERROR " form. The result stays false, so the
    // caller still takes file reports from the same record although the client is to be ended.
    if (record.contains(QLatin1String(" CONNECTION_CLOSED "))) {
        messages << QStringLiteral("<b>Die Verbindung ist geschlossen.</b><br>");
        const QString closedError = QStringLiteral(" CONNECTION_CLOSED ERROR ");
        if (record.contains(closedError))
            messages << sentenceEnd(
                Platform::MediPortText::valueAfter(record, closedError).simplified())
                            .toHtmlEscaped();
        messages << QStringLiteral("Schliessen Sie das Fenster.<br>");
        terminate = true;
    }
    return false;
}

ClientRun::ClientRun(const QString &logFile, LogEncoding encoding, QObject *parent)
    : QObject(parent), m_logFile(logFile), m_encoding(encoding)
{
}

ClientRun::~ClientRun()
{
    if (m_process) {
        // Disconnected first, so that the wait below cannot call slots of an object being
        // destroyed. Unread output is dropped here; an owner that needs it calls killAndFinish()
        // before.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

bool ClientRun::start(Platform::ExternalProgram::Variant variant, const QString &systemPath,
                      const QStringList &arguments, const QString &workingFolder)
{
    auto *process = new QProcess(this);
    Platform::ExternalProgram::prepare(*process, variant, systemPath, arguments, workingFolder, true);
    process->start();
    // Blocks for up to five seconds. On failure m_process stays null, so isRunning() is false and
    // ended() is never emitted.
    if (!process->waitForStarted(5000)) {
        delete process;
        return false;
    }
    m_process = process;
    connect(process, &QProcess::readyReadStandardOutput, this, &ClientRun::readOutput);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &ClientRun::processEnded);
    return true;
}

bool ClientRun::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ClientRun::terminateClient()
{
    terminateThenKill(m_process, this);
}

void ClientRun::kill()
{
    if (isRunning())
        m_process->kill();
}

void ClientRun::killAndFinish()
{
    if (!isRunning())
        return;
    m_process->kill();
    // Waiting reads what the client wrote before its end and delivers the finished signal.
    m_process->waitForFinished(5000);
    // Covers a wait that ran out before the finished signal; if that signal came, m_ended makes
    // this call do nothing.
    processEnded();
}

void ClientRun::readOutput()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    const QString text = m_output.decode(bytes);
    QFile log(m_logFile);
    // A log that cannot be opened is skipped, and the records still go out.
    if (Platform::openOwnerOnly(log, QIODevice::WriteOnly | QIODevice::Append)) {
        const QString block = logBlock(text);
        log.write(m_encoding == Utf8Log ? block.toUtf8() : Platform::ansiCodec()->fromUnicode(block));
    }
    // An incomplete record stays in m_output until a later chunk completes it or processEnded()
    // takes it.
    const QStringList complete = m_output.feed(text);
    if (!complete.isEmpty())
        emit records(complete);
}

void ClientRun::processEnded()
{
    if (m_ended)
        return;
    // The remaining bytes are read before takeRest(), since they may complete the pending record.
    // ended() comes last because receivers such as SendRun draw their conclusions from the records
    // already handled.
    readOutput();
    // A last record without a closing separator.
    const QString rest = m_output.takeRest();
    if (!rest.trimmed().isEmpty())
        emit records({rest});
    m_ended = true;
    emit ended();
}

} // namespace MediData

#include "moc_medidataclient.cpp"
