/*
 * Turns case data and service positions into delimited text, hands it to an external validator
 * program as command-line arguments and parses what that program prints into error records. The
 * basic data, services and language must be set before start, which reads them once when it builds
 * the arguments. Output then arrives through receiveAnswer, which rebuilds the error list, and the
 * run finishes in receiveEnd. The process pointer is shared by the helpers, so starting one run
 * kills a run still active, even another helper's.
 */
#include "tarvalhelper.h"

#include "basetext.h"
#include "cantons.h"
#include "messagesink.h"
#include "platformnames.h"
#include "positionamount.h"
#include "serviceposition.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>

namespace {

// The one validator process of the practice program.
QPointer<QProcess> &currentProcess()
{
    // A QPointer turns null by itself when the process is deleted, for instance together with the
    // helper that is its parent, so no dangling pointer stays behind.
    static QPointer<QProcess> process;
    return process;
}

} // namespace

namespace TarVal {

QString programPath(const QString &programFolder)
{
    return programFolder + Platform::exe(QStringLiteral("vesk_transfer/vesk_validator.exe"));
}

// Swaps the two separators for lookalike characters, so free text can't shift the fields or split
// a record. The swap is not undone anywhere here.
QString field(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('|'), QChar(0x00A6));
    out.replace(QLatin1Char('#'), QChar(0xFF03));
    return out;
}

// Up to six significant digits with a decimal point whatever the locale, without trailing zeros:
// 2.50 gives "2.5".
QString quantityText(double quantity)
{
    return QString::number(quantity, 'g', 6);
}

QString basicDataText(const TarValBasicData &d)
{
    QStringList parts{QStringLiteral("BasicData"),
                      field(d.birthDate),
                      QString::number(d.sex),
                      QString::number(d.medicalRole),
                      QString::number(d.billingRole),
                      field(d.providerEan),
                      field(d.responsibleEan),
                      QString::number(d.canton),
                      QString::number(d.law),
                      QString::number(d.treatmentType),
                      QString::number(d.settlement),
                      field(d.sectionEan)};
    // The twelve joined fields are followed by two lists whose entries each end in "#". The bars
    // are written even for empty lists, so positions stay fixed: dignities A and B without
    // sections end in "|A#B#|".
    QString text = parts.join(QLatin1Char('|')) + QLatin1Char('|');
    for (const QString &code : d.dignities)
        text += field(code) + QLatin1Char('#');
    text += QLatin1Char('|');
    for (const QString &code : d.sections)
        text += field(code) + QLatin1Char('#');
    return text;
}

QString serviceRecord(const TarValService &s)
{
    return QStringList{QStringLiteral("ServiceData"), field(s.code), field(s.referenceCode),
                       quantityText(s.quantity), field(s.date), QString::number(s.session),
                       QString::number(s.side)}
        .join(QLatin1Char('|'));
}

// The separators are the reverse of the request: "|" parts the records and "#" the fields within
// one. Fields absent from a short record become empty text or 0, because value() tolerates an
// index past the end.
QList<TarValError> parseAnswer(const QString &answer)
{
    QList<TarValError> errors;
    if (answer.startsWith(QLatin1String("Keine Fehler")))
        return errors;
    for (const QString &record : answer.split(QLatin1Char('|'))) {
        const QStringList f = record.split(QLatin1Char('#'));
        TarValError e;
        e.code = f.value(0);
        e.date = f.value(1);
        e.session = f.value(2).toInt();
        e.quantity = f.value(3).toDouble();
        e.text = f.value(4);
        errors.append(e);
    }
    return errors;
}

int cantonNumber(const QString &canton)
{
    // The first 25 codes of the list count 1 to 25; Zurich, Liechtenstein and anything else 26.
    const int index = cantonCodeList().indexOf(cantonCode(canton).toUpper());
    // A code that is not found has index -1 and falls to 26 as well; index 0 gives 1 and index 24
    // gives 25.
    return index >= 0 && index < 25 ? index + 1 : 26;
}

int lawNumber(const QString &law)
{
    const QString l = law.toLower();
    if (l == QLatin1String("uvg"))
        return 1;
    if (l == QLatin1String("mvg"))
        return 2;
    if (l == QLatin1String("ivg"))
        return 3;
    return 0;
}

// Only the first character counts: "Deutsch" and empty text give "G", while "fr" gives "F".
QString languageLetter(const QString &languageChoice)
{
    const QString letter = languageChoice.left(1).trimmed().toUpper();
    if (letter.isEmpty() || letter == QLatin1String("D"))
        return QStringLiteral("G");
    return letter;
}

int sideNumber(const QString &side)
{
    const QString s = side.left(1).toLower();
    if (s == QLatin1String("r"))
        return 2;
    if (s == QLatin1String("l"))
        return 1;
    return 0;
}

double quantityNumber(const QString &quantity)
{
    return Platform::decimalNumber(quantity);
}

// Values stay raw here; serviceRecord replaces separators later, when the text is built.
TarValService serviceFromPosition(const ServicePosition &position)
{
    TarValService s;
    s.code = position.pos_nr;
    s.referenceCode = position.bezif;
    s.quantity = quantityNumber(position.anzahl);
    s.date = dateToDisplay(position.datum);
    s.session = Platform::billedSession(position.session);
    s.side = sideNumber(position.koerper);
    return s;
}

} // namespace TarVal

namespace Z5 {

TarValHelper::TarValHelper(const QString &programFolder)
    : m_programFolder(programFolder)
{
}

TarValHelper::~TarValHelper() = default;

void TarValHelper::setLanguage(const QString &letter)
{
    m_language = letter;
}

void TarValHelper::setBasicData(const TarValBasicData &data)
{
    m_basicData = TarVal::basicDataText(data);
    qDebug().noquote() << QString::fromUtf8(m_basicData.toUtf8());
}

void TarValHelper::addService(const TarValService &service)
{
    const QString record = TarVal::serviceRecord(service);
    // The separator goes between records only, so the text neither starts nor ends with "#".
    // Services accumulate, and start does not clear them.
    if (!m_serviceData.isEmpty())
        m_serviceData += QLatin1Char('#');
    m_serviceData += record;
    qDebug().noquote() << record;
}

QProcess *TarValHelper::runningProcess()
{
    return currentProcess().data();
}

// Blocks the caller for up to three seconds if an earlier process has to be killed first. If that
// process was this helper's own, no ended signal is sent for it.
void TarValHelper::start()
{
    if (QProcess *old = currentProcess().data()) {
        // Its client must not take the end of this process for the end of the new one.
        auto *owner = qobject_cast<TarValHelper *>(old->parent());
        old->disconnect();
        old->kill();
        old->waitForFinished(3000);
        delete old;
        // Its validation has ended all the same: a client waiting for that (and released by it)
        // would otherwise wait for ever.
        if (owner && owner != this)
            emit owner->ended();
    }
    // receiveAnswer parses the whole buffer, so leftovers of an earlier run would be mixed into
    // the new result.
    m_output.clear();
    m_errors.clear();
    m_answered = false;

    auto *process = new QProcess(this);
    // Registered before the process starts, so that receiveEnd can find and release it even when
    // the start fails.
    currentProcess() = process;
    const QString program = TarVal::programPath(m_programFolder);
    // A missing program is only logged here; the user is told by the errorOccurred handler below.
    if (!QFile::exists(program))
        qDebug() << "Programm für den Sumex Validator nicht gefunden!";
    process->setWorkingDirectory(m_programFolder);
    process->setProgram(program);
    process->setArguments({m_basicData, m_serviceData, m_programFolder, m_language});
    connect(process, &QProcess::readyReadStandardOutput, this, &TarValHelper::receiveAnswer);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int, QProcess::ExitStatus status) {
                // A validator that broke down before it answered shows no result: without a
                // word the user would wait for one.
                if (status == QProcess::CrashExit && !m_answered)
                    Messages::show(QStringLiteral("Der Sumex Validator ist abgebrochen, ohne ein "
                                                  "Prüfergebnis zu liefern."),
                                   8000, QStringLiteral("Sumex Validator"));
                receiveEnd();
            });
    connect(process, &QProcess::errorOccurred, this, [this, program](QProcess::ProcessError error) {
        // Other errors must not end the run here: after a crash finished follows as well, and
        // ended would be emitted twice. A failed start never emits finished, so this handler has
        // to call receiveEnd.
        if (error != QProcess::FailedToStart)
            return;
        qDebug() << "Fehler: Process TarmedValidator von Sumex konnte nicht gestartet werden!";
        Messages::show(QStringLiteral("Der Sumex Validator konnte nicht gestartet werden:<br>%1")
                           .arg(QDir::toNativeSeparators(program).toHtmlEscaped()),
                       8000, QStringLiteral("Sumex Validator"));
        receiveEnd();
    });
    process->start();
}

void TarValHelper::receiveAnswer()
{
    // Without a sending process, as in a direct call, the shared current process is read instead.
    auto *process = qobject_cast<QProcess *>(sender());
    if (!process)
        process = currentProcess().data();
    if (!process)
        return;
    // The answer is written once, but a pipe may hand a long one over in several pieces: the
    // whole output of this run is parsed again, so a record is never cut in two.
    m_output += process->readAllStandardOutput();
    const QString text = QString::fromUtf8(m_output);
    qDebug().noquote() << "tx: " + text;
    // Replaces the list instead of appending, since the text contains the records of earlier
    // pieces too.
    m_errors = TarVal::parseAnswer(text);
    m_answered = true;
    if (text.startsWith(QLatin1String("Keine Fehler")))
        qDebug() << "Keine Fehler!";
    else
        qDebug() << "Es sind Fehler abholbereit. Mit TarValHelper::getErrorList() holen.";
    // Emitted once per piece of output, so a client may get it several times in a run and should
    // read the list afresh each time.
    emit answerReceived();
}

void TarValHelper::receiveEnd()
{
    QProcess *process = currentProcess().data();
    // A process that belongs to another helper is left alone.
    if (process && process->parent() == this) {
        // Cleared before ended is emitted, so a client that starts a new run from that signal
        // finds no old process to kill.
        currentProcess() = nullptr;
        process->disconnect(this);
        // This runs inside a signal of the process itself, so deleting it at once would destroy
        // the sender during its own emission.
        process->deleteLater();
    }
    emit ended();
}

} // namespace Z5

#include "moc_tarvalhelper.cpp"
