// Sending the created files through the MediData client and reading its reports.
#include "invoicetransferwindow.h"

#include "atomicwriter.h"
#include "externalprogram.h"
#include "filemoves.h"
#include "inifile.h"
#include "message.h"
#include "ownerfiles.h"
#include "platformnames.h"
#include "progressbar.h"
#include "schemavalidation.h"
#include "arrival.h"
#include "sendjournal.h"
#include "sendoutput.h"
#include "sentrecord.h"
#include "tableview.h"
#include "unreportedfilesdialog.h"
#include "xmlfilerow.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSet>
#include <QPushButton>
#include <QCoreApplication>
#include <QTextBrowser>
#include <QTextStream>

namespace P5 {

namespace {

void setCounter(ProgressBars *bars, int done, int total)
{
    const QString text = SendOutput::counterText(done, total);
    bars->counter->setDigitCount(text.size());
    bars->counter->display(text);
}

// The verdict of a row of the list of created files: "1" valid, "0" not valid, "" none (the
// program has no usable schema for it). A verdict holds only for the bytes it judged (stamps:
// size, time and digest by file); a row the validation has not reached yet, or whose file
// changed since, is validated now, so that nothing is sent unchecked; an unreadable file counts
// as not valid.
QString verdictOf(TableView *list, int row, SchemaValidator &validator, QHash<QString, QString> &stamps)
{
    const QString file = list->cellText(row, TransferRow::Datei);
    const QString valid = list->cellText(row, TransferRow::Valid);
    const QString stamp = stamps.value(file);
    if ((valid == QLatin1String("1") || valid == QLatin1String("0")) && !stamp.isEmpty()
        && SchemaValidator::stampOf(file) == stamp)
        return valid;
    SchemaValidator::Result result = validator.validate(file);
    if (result == SchemaValidator::XmlUnreadable)
        result = SchemaValidator::Invalid;
    const QString text = SchemaValidator::resultText(result);
    if (!text.isEmpty()) {
        list->setValue(row, TransferRow::Valid, text);
        stamps.insert(file, validator.lastStamp());
    }
    return text;
}

} // namespace

void InvoiceTransfer_Window::showInfo(const QString &text)
{
    auto *box = new Message;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->parseTags(QStringLiteral("<info>") + text);
    box->setModal(false);
    box->show(10000);
}

QString InvoiceTransfer_Window::logFile() const
{
    return baseDir + QStringLiteral("/medidata440/log/vesk_transfer.log");
}

void InvoiceTransfer_Window::transferAllToMediData()
{
    if (isSending())
        return;
    sendMarkedOnly = false;
    QList<int> rows;
    for (int i = 0; i < tableCreated->rowCount(); ++i)
        rows << i;
    SchemaValidator validator;
    for (int row : qAsConst(rows)) {
        if (verdictOf(tableCreated, row, validator, m_verdictStamps) == QLatin1String("0")) {
            showInfo(QStringLiteral("Sie haben nicht valide Rechnungen in der Liste.<br>")
                     + QStringLiteral("Ein Versenden ist daher nicht möglich.<br>")
                     + QStringLiteral("Markieren Sie nur valide Rechnungen zum Versand!"));
            return;
        }
    }
    QStringList files;
    for (int row : qAsConst(rows))
        files << tableCreated->cellText(row, TransferRow::Datei);
    transferFilesToMediData(files);
}

void InvoiceTransfer_Window::transferSelectedToMediData()
{
    if (isSending())
        return;
    sendMarkedOnly = true;
    const QList<int> rows = tableCreated->markedRows();
    SchemaValidator validator;
    for (int row : rows) {
        if (verdictOf(tableCreated, row, validator, m_verdictStamps) == QLatin1String("0")) {
            showInfo(QStringLiteral("Sie haben nicht valide Rechnungen zum Versand markiert.<br>")
                     + QStringLiteral("Ein Versenden ist daher nicht möglich.<br>")
                     + QStringLiteral("Markieren Sie nur valide Rechnungen!"));
            return;
        }
    }
    QStringList files;
    for (int row : rows)
        files << tableCreated->cellText(row, TransferRow::Datei);
    transferFilesToMediData(files);
}

namespace {

// The notices of one start of a sending, shown together in one message at its end: an
// information message closes when another one takes the focus, so one each would hide the rest.
struct Notices
{
    std::function<void(const QString &)> show;
    QStringList texts;
    Notices &operator<<(const QString &text)
    {
        texts << text;
        return *this;
    }
    ~Notices()
    {
        if (!texts.isEmpty())
            show(texts.join(QStringLiteral("<br><br>")));
    }
};

QString listHtml(const QStringList &lines)
{
    return lines.join(QStringLiteral("\n")).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Which invoice document a file is, for the rule of one file per invoice in a sending: test or
// production, invoice, reminder or annulment, and the invoice number. An original and its copy,
// or one invoice written under two prefixes, are the same; empty for a name without a number.
QString invoiceKey(const QString &path, const QByteArray &bytes)
{
    const SentRecord::FileInvoice file = SentRecord::readFileInvoice(path, bytes);
    if (file.number <= 0)
        return QString();
    static const QRegularExpression reminderName(QStringLiteral("Reminder[0-9]_(Orig|Copy)_[0-9]{8}\\.xml$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    const bool reminder = file.reminder || reminderName.match(QFileInfo(path).fileName()).hasMatch();
    const bool test = Sending::isTestFile(path, TransferRow::decodeText(bytes));
    return QLatin1String(test ? "T" : "P") + QLatin1String(reminder ? "R" : file.annulment ? "A" : "I")
           + QString::number(file.number);
}

} // namespace

// The files an earlier sending handed over without a report, each as the user chooses in the
// shared dialog: "Angekommen" through SentRecord::takeArrival (recorded as sent, settled
// accepted, moved to the transmitted folder), "Erneut senden" released, "Zurückhalten" (the
// default) left held. The one place of this program that releases a file of the journal or marks
// it arrived. Gives the files marked arrived (absolute paths): settled, they are left out of
// what the sending reads and checks.
QSet<QString> InvoiceTransfer_Window::settleUnreported(SentRecord::Journal &journal, QStringList *notices)
{
    QSet<QString> settledArrived;
    const QList<SentRecord::HandedFile> unreported = journal.unreported();
    if (unreported.isEmpty())
        return settledArrived;
    QList<Platform::UnreportedFile> shown;
    for (const SentRecord::HandedFile &file : unreported)
        shown.append({QFileInfo(file.path).fileName(), file.number, file.handedAt, file.program});
    const QList<Platform::UnreportedChoice> answer = Platform::askUnreportedFiles(this, shown);
    QStringList failed, arrived;
    for (int i = 0; i < unreported.size(); ++i) {
        const SentRecord::HandedFile &file = unreported.at(i);
        const QString name = QFileInfo(file.path).fileName();
        switch (Platform::choiceFor(answer, unreported.size(), i)) {
        case Platform::UnreportedChoice::Hold:
            break;
        case Platform::UnreportedChoice::Resend:
            if (!journal.release(file.handedPath))
                failed << name;
            break;
        case Platform::UnreportedChoice::Arrived: {
            // A choice the journal cannot take leaves the file held.
            const SentRecord::Arrival arrival = SentRecord::takeArrival(journal, file, transmittedDir);
            if (arrival.outcome == SentRecord::Arrival::NotTaken) {
                failed << name;
                break;
            }
            arrived << arrival.note;
            settledArrived.insert(QFileInfo(file.path).absoluteFilePath());
            break;
        }
        }
    }
    if (!arrived.isEmpty())
        *notices << (QStringLiteral("Diese Dateien sind nach Ihrer Angabe bei MediData angekommen:<br><br>")
                     + listHtml(arrived));
    if (!failed.isEmpty())
        *notices << (QStringLiteral("Die Wahl zu diesen Dateien konnte nicht im Journal der Versände vermerkt "
                                    "werden; sie bleiben zurückgehalten:<br><br>")
                 + listHtml(failed) + QStringLiteral("<br><br>") + journal.error().toHtmlEscaped());
    return settledArrived;
}

void InvoiceTransfer_Window::transferFilesToMediData(const QStringList &requested)
{
    if (isSending())
        return;
    Notices notices{[this](const QString &text) { showInfo(text); }, {}};
    const QString nothingListed
        = Sending::plan({}, QString(), sendMarkedOnly, [](const QString &) { return QString(); }).message;
    // One sending at a time on the program folder, whichever program or workstation starts it:
    // held from before the checks to the end of the sending. With nothing listed to send, only
    // the files of an earlier sending without a report are asked about; when that cannot be
    // done now, the list's emptiness is what the user is told.
    auto lock = std::make_unique<SentRecord::SendingLock>(baseDir);
    if (!lock->tryLock()) {
        notices << (requested.isEmpty() ? nothingListed
                                        : QStringLiteral("Es wurde nichts versandt.<br><br>")
                                              + lock->holderText().toHtmlEscaped());
        return;
    }
    Platform::makeOwnerOnlyFolder(baseDir + QStringLiteral("/medidata440/log"));
    Platform::makeOwnerOnlyFolder(baseDir + QStringLiteral("/medidata440/temp"));

    SentRecord::Journal journal(databaseFile);
    if (!journal.isOpen()) {
        notices << (requested.isEmpty()
                        ? nothingListed
                        : QStringLiteral("Es wurde nichts versandt: das Journal der Versände in der Datenbank kann "
                                         "nicht geöffnet werden.<br><br>")
                              + databaseFile.toHtmlEscaped() + QStringLiteral("<br>") + journal.error().toHtmlEscaped());
        return;
    }
    // Files handed over earlier without a report are named first, also when nothing is to be sent
    // (the user may settle them only here); they stay held unless released. Those marked arrived
    // are settled and not read or checked again in this sending.
    const QSet<QString> arrived = settleUnreported(journal, &notices.texts);
    QStringList requestedNow;
    for (const QString &path : requested)
        if (!arrived.contains(QFileInfo(path.trimmed()).absoluteFilePath()))
            requestedNow << path;
    if (requestedNow.isEmpty()) {
        if (arrived.isEmpty())
            notices << nothingListed;
        return;
    }

    // Each file is validated as it is read, against the program's own schema: a file the program
    // has no usable schema for has no verdict and waits until it can be checked; one that is not
    // valid (changed since the list judged it) stays.
    // A file whose bytes were sent before (the record of sendings, or a copy in the transmitted or
    // the archive folder) is not sent again.
    // An original whose name was sent with other bytes is a new version: not a second original.
    // A file whose invoice does not let it go as it is (cancelled, undone, paid, changed, handed
    // over before without a report) is held and named.
    // Each file is read once: its checks, the bytes a confirmation is matched against and the
    // copy the client is handed are all those bytes, whatever happens to the file meanwhile.
    QStringList files, unchecked, invalid, alreadySent, resent, doubled, held;
    QHash<QString, QByteArray> bytesOf;
    // What went out, what is handed over and what waits for TrustX, as the choices above left it:
    // the one question whether a file of an invoice may go now (a file waiting in a TrustCenter
    // input folder goes at TrustX's next start, so its invoice goes by no other road).
    // What went out is read once for all the files (the lock keeps it as it is meanwhile).
    FileMoves::SentSnapshot sentFiles(baseDir, databaseFile);
    const SentRecord::SentFiles &roads = sentFiles.files();
    {
        // Two files of the same bytes in one sending (a copy made in the folder) are one invoice:
        // only the first goes.
        QSet<QByteArray> digests;
        SchemaValidator validator;
        for (const QString &path : qAsConst(requestedNow)) {
            bool recordOk = true;
            const bool sent = sentFiles.sentBefore(path, &recordOk);
            const bool resentName = recordOk && !sent && sentFiles.resentOriginal(path, &recordOk);
            if (!recordOk) {
                notices << (QStringLiteral("Es wurde nichts versandt: die Liste der versandten Rechnungen in der "
                                        "Datenbank kann nicht gelesen werden.<br><br>")
                         + databaseFile.toHtmlEscaped());
                return;
            }
            if (sent) {
                alreadySent << QFileInfo(path).fileName();
                continue;
            }
            if (resentName) {
                resent << QFileInfo(path).fileName();
                continue;
            }
            QFile file(path.trimmed());
            const bool readable = file.open(QIODevice::ReadOnly);
            const QByteArray bytes = readable ? file.readAll() : QByteArray();
            if (readable) {
                const SchemaValidator::Result verdict = validator.validateBytes(bytes, path.trimmed());
                if (verdict == SchemaValidator::SchemaUnusable) {
                    unchecked << QFileInfo(path).fileName();
                    continue;
                }
                if (verdict != SchemaValidator::Valid) {
                    invalid << QFileInfo(path).fileName();
                    continue;
                }
            }
            if (Sending::takesFile(path.trimmed())) {
                const SentRecord::Hold hold = journal.check(path.trimmed(), bytes);
                if (hold.reason == SentRecord::Hold::NoDatabase) {
                    notices << (QStringLiteral("Es wurde nichts versandt: ") + hold.text.toHtmlEscaped());
                    return;
                }
                if (hold.reason != SentRecord::Hold::None) {
                    held << hold.text;
                    continue;
                }
            }
            const SentRecord::GoAhead go = roads.mayGo(path.trimmed(), SentRecord::Road::MediData);
            if (go.reason == SentRecord::GoAhead::NoRecord) {
                notices << (QStringLiteral("Es wurde nichts versandt: ") + go.text.toHtmlEscaped());
                return;
            }
            if (!go.goes()) {
                held << QFileInfo(path).fileName() + QStringLiteral(": ") + go.text;
                continue;
            }
            const QByteArray digest = readable ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) : QByteArray();
            if (!digest.isEmpty() && digests.contains(digest)) {
                doubled << QFileInfo(path).fileName();
                continue;
            }
            digests.insert(digest);
            files << path;
            if (readable)
                bytesOf.insert(path.trimmed(), bytes);
        }
    }
    // One file per invoice in a sending: of two files of one invoice with other bytes (an
    // original beside its copy, one invoice written under two prefixes) it cannot be told which
    // is meant, so none of them goes (as in the practice program's send); each group is named.
    QStringList sameInvoice;
    {
        QHash<QString, QStringList> byInvoice;
        for (const QString &path : qAsConst(files)) {
            const QString key = invoiceKey(path.trimmed(), bytesOf.value(path.trimmed()));
            if (!key.isEmpty())
                byInvoice[key] << path;
        }
        QStringList single;
        for (const QString &path : qAsConst(files)) {
            const QStringList group = byInvoice.value(invoiceKey(path.trimmed(), bytesOf.value(path.trimmed())));
            if (group.size() < 2) {
                single << path;
            } else if (group.first() == path) {
                QStringList names;
                for (const QString &other : group)
                    names << QFileInfo(other).fileName();
                sameInvoice << names.join(QStringLiteral(", "));
            }
        }
        files = single;
    }
    if (!alreadySent.isEmpty())
        notices << (QStringLiteral("Die folgenden XML-Dateien wurden schon versandt (ihre Kopie liegt im Ordner "
                                "'transmitted') und werden nicht noch einmal versandt:<br><br>")
                 + listHtml(alreadySent));
    if (!held.isEmpty())
        notices << (QStringLiteral("Die folgenden XML-Dateien werden nicht versandt und bleiben im Ordner "
                                "'created':<br><br>")
                 + listHtml(held));
    if (!doubled.isEmpty())
        notices << (QStringLiteral("Die folgenden XML-Dateien sind Byte für Byte gleich wie eine andere Datei "
                                "dieses Versands und werden nicht noch einmal versandt:<br><br>")
                 + listHtml(doubled));
    if (!resent.isEmpty())
        notices << (QStringLiteral("Unter dem Namen der folgenden XML-Dateien wurde bereits ein Original versandt; die "
                                "geänderte Datei wird nicht als zweites Original versandt. Erstellen Sie die "
                                "Rechnung als Kopie oder als Korrektur neu:<br><br>")
                 + listHtml(resent));
    if (!sameInvoice.isEmpty())
        notices << (QStringLiteral("Die folgenden XML-Dateien gehören zur selben Rechnung, sind aber verschieden; keine "
                                "davon wird versandt, sie bleiben im Ordner 'created':<br><br>")
                 + listHtml(sameInvoice)
                 + QStringLiteral("<br><br>Entfernen Sie die Fassung, die nicht gelten soll, aus dem Ordner 'created'."));
    if (!unchecked.isEmpty())
        notices << (QStringLiteral("Die folgenden XML-Dateien können nicht gegen ihre Schemadatei geprüft werden "
                                "(Schemadatei fehlt oder ist nicht lesbar) und werden daher nicht versandt:<br><br>")
                 + listHtml(unchecked));
    if (!invalid.isEmpty())
        notices << (QStringLiteral("Die folgenden XML-Dateien sind nicht valide und werden daher nicht versandt:<br><br>")
                 + listHtml(invalid));
    if (files.isEmpty() && (!alreadySent.isEmpty() || !held.isEmpty() || !doubled.isEmpty() || !resent.isEmpty()
                            || !sameInvoice.isEmpty() || !unchecked.isEmpty() || !invalid.isEmpty()))
        return;

    QString senderEan, timeout = QStringLiteral("60");
    {
        IniFile ini(iniFile, false);
        if (ini.isLoaded()) {
            ini.setGroup(QStringLiteral("XML-Dateien"));
            senderEan = ini.readEntry(QStringLiteral("EAN_Sender"));
            timeout = ini.readEntry(QStringLiteral("TimeOut"), QStringLiteral("60"));
        }
    }
    SendPlan plan = Sending::plan(files, senderEan, sendMarkedOnly, [&bytesOf](const QString &path) {
        return TransferRow::decodeText(bytesOf.value(path.trimmed()));
    });
    if (!plan.notTaken.isEmpty())
        notices << (QStringLiteral("Die folgenden Dateien werden nicht versandt: ihr Name endet nicht auf '.xml', oder "
                                "sie bestehen nicht mehr:<br><br>")
                 + listHtml(plan.notTaken));
    if (plan.refusal != SendPlan::None) {
        notices << (plan.message);
        return;
    }

    removeHandedCopies();
    m_sentFiles.clear();
    {
        const QString handedFolder = makeHandedFolder(baseDir + QStringLiteral("/medidata440/temp"));
        QString failed = handedFolder.isEmpty() ? baseDir + QStringLiteral("/medidata440/temp") : QString();
        m_handedFolder = handedFolder;
        for (const QString &raw : plan.toSend()) {
            if (!failed.isEmpty())
                break;
            const QString path = raw.trimmed();
            if (!plan.arguments.contains(path))
                continue;
            QString folder = handedFolder + QLatin1Char('/');
            if (m_handedOriginal.contains(folder + QFileInfo(path).fileName())) {
                folder += QString::number(m_handedOriginal.size()) + QLatin1Char('/');
                Platform::makeOwnerOnlyPath(folder);
            }
            const QString copy = folder + QFileInfo(path).fileName();
            const QByteArray bytes = bytesOf.value(path);
            if (!Platform::writeFileAtomically(copy, bytes)) {
                failed = QFileInfo(path).fileName();
                break;
            }
            plan.arguments[path][5] = copy;
            m_handedOriginal.insert(copy, path);
            m_sentFiles.insert(path, bytes);
        }
        if (!failed.isEmpty()) {
            removeHandedCopies();
            m_sentFiles.clear();
            notices << (QStringLiteral("Es wurde nichts versandt: die Datei '") + failed.toHtmlEscaped()
                     + QStringLiteral("' konnte nicht in den Ordner 'medidata440/temp' kopiert werden."));
            return;
        }
    }

    // The copies are in the journal before the client gets them: a report that never comes (a
    // crash, a cancel) leaves them named at the next sending. Nothing goes when that fails.
    {
        QList<SentRecord::HandedFile> handed;
        for (auto it = m_handedOriginal.constBegin(); it != m_handedOriginal.constEnd(); ++it) {
            SentRecord::HandedFile file;
            file.handedPath = it.key();
            file.path = it.value();
            file.bytes = m_sentFiles.value(it.value());
            file.number = SendOutput::invoiceNumber(it.value());
            file.program = QStringLiteral("vesk_transfer");
            handed << file;
        }
        // The decision is taken again inside the transaction that records the hand-over: an
        // invoice changed or cancelled while the files were checked, or a file of it written for
        // the TrustCenter meanwhile, holds the sending.
        QStringList heldNow;
        if (!journal.handOver(handed, baseDir, &heldNow, &roads)) {
            removeHandedCopies();
            m_sentFiles.clear();
            notices << (heldNow.isEmpty()
                            ? QString(QStringLiteral("Es wurde nichts versandt: die Übergabe an MediData kann nicht "
                                                     "im Journal der Versände vermerkt werden.<br><br>")
                                      + journal.error().toHtmlEscaped())
                            : QStringLiteral("Es wurde nichts versandt: während der Versand die Dateien prüfte, wurde "
                                             "geändert, was versandt werden darf. Diese Dateien bleiben im Ordner "
                                             "'created':<br><br>")
                                  + listHtml(heldNow)
                                  + QStringLiteral("<br><br>Starten Sie den Versand erneut; die übrigen Dateien "
                                                   "gehen dann."));
            return;
        }
    }
    m_sendingLock = std::move(lock);

    openTransferWindow(plan.matching.size());
    const QStringList args = Sending::clientArguments(baseDir, timeout, plan);
    m_pendingOutput.clear();
    m_pendingRecords.clear();
    m_noConnection = false;
    m_connected = false;
    m_acceptedAny = false;
    m_cancelled = false;
    m_clientRan = false;

    process = new QProcess;
    Platform::ExternalProgram::prepare(*process, Platform::ExternalProgram::MediPortSend440,
                                       baseDir + QStringLiteral("\\medidata440\\mediPortAppl_v2.exe"), args,
                                       baseDir + QStringLiteral("/medidata440"), false);
    connect(process, &QProcess::readyReadStandardError, this, &InvoiceTransfer_Window::medidataPrgError);
    connect(process, &QProcess::readyReadStandardOutput, this, &InvoiceTransfer_Window::medidataPrgOutput);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &InvoiceTransfer_Window::medidataPrgEnd);
    connect(process, &QProcess::stateChanged, this, &InvoiceTransfer_Window::medidataPrgState);
    runningTask += QStringLiteral("sendInvoice");
    process->start(QIODevice::ReadWrite);
}

QString InvoiceTransfer_Window::makeHandedFolder(const QString &parent)
{
    // The name holds only hexadecimal digits after "send-": no word of the client's reports can
    // be read into it.
    static quint32 counter = 0;
    const QString pid = QString::number(QCoreApplication::applicationPid(), 16);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString folder = parent + QStringLiteral("/send-") + pid + QLatin1Char('-')
                               + QString::number(++counter, 16);
        if (!QFileInfo::exists(folder) && Platform::makeOwnerOnlyFolder(folder))
            return folder;
    }
    return QString();
}

void InvoiceTransfer_Window::removeHandedCopies()
{
    if (!m_handedFolder.isEmpty())
        QDir(m_handedFolder).removeRecursively();
    m_handedFolder.clear();
    m_handedOriginal.clear();
}

void InvoiceTransfer_Window::openTransferWindow(int total)
{
    auto *window = new VBox(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrameStyle(QFrame::Box | QFrame::Raised);
    window->setWindowTitle(QStringLiteral("Transfer der XML-Dateien an MediData"));
    transferWindow = window;
    transferText = new QTextBrowser(window);
    auto *bars = new ProgressBars(window);
    transferProgress = bars;
    bars->setFixedHeight(40);
    bars->disconnectCancel();
    bars->totalBar->setMaximum(total);
    bars->totalBar->setValue(0);
    bars->fileBar->hide();
    bars->setTexts(QString(), QString());
    bars->counter->setSegmentStyle(QLCDNumber::Filled);
    setCounter(bars, 0, total);
    connect(bars->cancelButton, &QPushButton::clicked, this, &InvoiceTransfer_Window::cancelTransfer);
    window->installEventFilter(this);
    window->resize(500, 600);
    const QPoint centre = frameGeometry().center();
    window->move(centre.x() - 250, centre.y() - 300);
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
}

void InvoiceTransfer_Window::appendTransferText(const QString &html)
{
    if (transferText)
        transferText->append(html);
}

void InvoiceTransfer_Window::finishTransfer()
{
    if (!process || m_draining)
        return;
    // Every report the client gave is handled before it is stopped.
    drainReports();
    if (!process)
        return;
    runningTask.remove(QStringLiteral("sendInvoice"));
    process->disconnect(this);
    if (m_noConnection && !m_acceptedAny && !m_connected)
        releaseUnsent();
    else
        noteUnreported();
    removeHandedCopies();
    m_sendingLock.reset();
    if (transferProgress) {
        QPushButton *cancel = transferProgress->cancelButton;
        disconnect(cancel, &QPushButton::clicked, this, &InvoiceTransfer_Window::cancelTransfer);
        if (transferWindow)
            connect(cancel, &QPushButton::clicked, transferWindow.data(), &QWidget::close);
        cancel->setText(QStringLiteral("Schliessen"));
    }
    appendTransferText(QStringLiteral("<br><b>Schliessen Sie das Fenster</b>.<br>"));
    QProcess *ending = process;
    process = nullptr;
    // Not inside a signal of the same process: released by the event loop once it has ended.
    if (ending->state() == QProcess::NotRunning) {
        ending->deleteLater();
    } else {
        connect(ending, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), ending, &QObject::deleteLater);
        ending->kill();
    }
}

void InvoiceTransfer_Window::releaseUnsent()
{
    // Without a connection nothing reached MediData: the files are not sent and go at the next
    // sending, not named as handed over without a report.
    SentRecord::Journal journal(databaseFile);
    QStringList failed;
    for (const SentRecord::HandedFile &file : journal.unreported())
        if (m_handedOriginal.contains(file.handedPath) && !journal.release(file.handedPath))
            failed << QFileInfo(file.path).fileName();
    if (!journal.isOpen())
        for (const QString &path : qAsConst(m_handedOriginal))
            failed << QFileInfo(path).fileName();
    if (failed.isEmpty()) {
        appendTransferText(QStringLiteral("Es wurde nichts versandt; die Dateien gehen beim nächsten Versand.<br>"));
        return;
    }
    failed.sort();
    appendTransferText(QStringLiteral("<font color=#C00000>Dass diese Dateien nicht versandt wurden, konnte nicht im "
                                      "Journal der Versände vermerkt werden; beim nächsten Versand werden sie als "
                                      "Dateien ohne Meldung genannt: ")
                       + failed.join(QStringLiteral(", ")).toHtmlEscaped() + QStringLiteral("</font><br>")
                       + journal.error().toHtmlEscaped() + QStringLiteral("<br>"));
}

void InvoiceTransfer_Window::noteUnreported()
{
    // However the sending ended (the connection broken after it was made, "Abbrechen", the client
    // ended or broke down before it reported every file): a file handed over without a report may
    // have arrived. It stays handed over; the next sending asks about it.
    SentRecord::Journal journal(databaseFile);
    QStringList open;
    for (const SentRecord::HandedFile &file : journal.unreported())
        if (m_handedOriginal.contains(file.handedPath))
            open << QFileInfo(file.path).fileName();
    // Without the journal: those not reported accepted in this sending.
    if (!journal.isOpen())
        for (const QString &path : qAsConst(m_handedOriginal))
            if (m_sentFiles.contains(path))
                open << QFileInfo(path).fileName();
    if (open.isEmpty())
        return;
    open.sort();
    QString why;
    if (m_noConnection)
        why = m_connected ? QStringLiteral("Die Verbindung wurde unterbrochen, nachdem sie hergestellt war. ")
                          : QStringLiteral("Die Verbindung ist fehlgeschlagen, aber MediData hat Dateien dieses "
                                           "Versands angenommen. ");
    else if (m_cancelled)
        why = QStringLiteral("Der Versand wurde abgebrochen. ");
    else
        why = QStringLiteral("Das MediData-Programm hat den Versand beendet, ohne zu jeder Datei eine Meldung zu "
                             "geben. ");
    appendTransferText(QStringLiteral("<font color=#C00000>") + why
                       + QStringLiteral("Diese Dateien wurden übergeben, ohne dass eine Meldung kam; sie können "
                                        "bei MediData angekommen sein: ")
                       + open.join(QStringLiteral(", ")).toHtmlEscaped()
                       + QStringLiteral(". Sie bleiben im Ordner 'created'; der nächste Versand fragt für jede, ob sie "
                                        "angekommen ist, erneut gesendet oder zurückgehalten werden soll. Prüfen Sie "
                                        "vorher im MediData-Portal, ob sie angekommen sind.</font><br>"));
}

void InvoiceTransfer_Window::drainReports()
{
    if (!process || m_draining)
        return;
    m_draining = true;
    // What the client wrote and the program has not read yet is read first (each piece is
    // handled as it comes in, through medidataPrgOutput).
    for (int piece = 0; piece < 1000 && process && process->state() == QProcess::Running
                        && process->waitForReadyRead(0);
         ++piece) {
    }
    if (!process) {
        m_draining = false;
        return;
    }
    readClientOutput();
    // The last record, not closed by "SEMICOLON" yet, is a report all the same.
    if (!m_pendingOutput.trimmed().isEmpty())
        m_pendingRecords << m_pendingOutput;
    m_pendingOutput.clear();
    handleQueuedRecords();
    m_draining = false;
}

void InvoiceTransfer_Window::cancelTransfer()
{
    if (!process)
        return;
    drainReports();
    if (!process)
        return;
    appendTransferText(QStringLiteral("<br><b>Der Versand wurde manuell abgebrochen</b>."));
    // The files handed over without a report are named as the sending ends (noteUnreported).
    m_cancelled = true;
    finishTransfer();
}

bool InvoiceTransfer_Window::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == transferWindow.data() && isSending()) {
        // The window stays: without it the client would run on and its results be shown nowhere.
        // The sending is cancelled as by the cancel button; the report and "Schliessen" follow.
        event->ignore();
        cancelTransfer();
        return true;
    }
    return VBox::eventFilter(watched, event);
}

void InvoiceTransfer_Window::medidataPrgError()
{
    if (!process)
        return;
    qDebug() << "InvoiceTransfer_Window::medidataPrgError()" << process->errorString();
    // What the client says on its error output goes to the log and into the progress window. It
    // ends nothing: the client goes on with its files and reports each (a warning of a library
    // it uses, a line of its own), as on the practice program's road; the sending ends by the
    // client's reports and its end, or by "Abbrechen", and then names every file handed over
    // without a report.
    const QString err = Platform::mediPortCodec()->toUnicode(process->readAllStandardError());
    qDebug() << err;
    QFile log(logFile());
    if (Platform::openOwnerOnly(log, QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream stream(&log);
        stream.setCodec(Platform::ansiCodec());
        stream << QStringLiteral("-------------- Fehlerausgabe --------------\n") << err;
    }
    if (!err.trimmed().isEmpty())
        appendTransferText(QStringLiteral("<font color=#C00000>Fehlerausgabe des MediData-Programms: ")
                           + err.trimmed().toHtmlEscaped() + QStringLiteral("</font><br>"));
}

void InvoiceTransfer_Window::readClientOutput()
{
    if (!process)
        return;
    const QString text = Platform::mediPortCodec()->toUnicode(process->readAllStandardOutput());
    if (text.isEmpty())
        return;
    QFile log(logFile());
    if (Platform::openOwnerOnly(log, QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream stream(&log);
        stream.setCodec(Platform::ansiCodec());
        stream << QStringLiteral("--------------")
               << QLocale::system().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MMM-dd-hh:mm:ss.zzz"))
               << QStringLiteral("--------------") << '\n'
               << text;
    }
    // A record cut between two pieces of output waits for the rest.
    QStringList records = QString(m_pendingOutput + text).split(QStringLiteral("SEMICOLON"));
    m_pendingOutput = records.takeLast();
    m_pendingRecords << records;
}

void InvoiceTransfer_Window::handleQueuedRecords()
{
    while (!m_pendingRecords.isEmpty())
        handleRecord(m_pendingRecords.takeFirst());
}

void InvoiceTransfer_Window::medidataPrgOutput()
{
    if (!process)
        return;
    readClientOutput();
    handleQueuedRecords();
}

void InvoiceTransfer_Window::handleRecord(const QString &record)
{
    // The client reports the copy it was handed (a report naming the file of the created folder
    // is taken too): found among them, never cut out of the report.
    if (SentRecord::reportShowsConnection(record))
        m_connected = true;
    QStringList handed = m_handedOriginal.keys();
    handed += m_handedOriginal.values();
    const QList<SendReaction> reactions
        = SendOutput::reactions(record, [&handed](const QString &tail, int *consumed) {
              return SentRecord::matchReportedPath(tail, handed, Platform::mediPortCodec(), consumed);
          });
    for (const SendReaction &r : reactions) {
        switch (r.kind) {
        case SendReaction::AppendLine:
            appendTransferText(r.text);
            break;
        case SendReaction::SetTotal:
            if (transferProgress) {
                transferProgress->totalBar->setMaximum(r.number);
                setCounter(transferProgress, 0, r.number);
            }
            break;
        case SendReaction::SetDone:
            if (transferProgress) {
                transferProgress->totalBar->setValue(r.number);
                setCounter(transferProgress, r.number, transferProgress->totalBar->maximum());
            }
            break;
        case SendReaction::Finish:
            finishTransfer();
            break;
        case SendReaction::Settled:
            if (!r.path.isEmpty())
                settleHanded(r.path, false, QString());
            break;
        case SendReaction::NoConnection:
            m_noConnection = true;
            break;
        case SendReaction::Accepted: {
            m_acceptedAny = true;
            // The client reports the copy it was handed; the file of the created folder is meant.
            const QString path = m_handedOriginal.value(r.path, r.path);
            // A second report of a file handled already changes nothing.
            if (m_sentFiles.contains(path))
                settleHanded(r.path, true, r.id);
            if (path.isEmpty()) {
                appendTransferText(QStringLiteral("Die Datei '") + r.text.toHtmlEscaped()
                                   + QStringLiteral("' wurde nicht in den Ordner der versandten Dateien verschoben: "
                                                    "sie wurde mit diesem Versand nicht übergeben.<br>"));
                break;
            }
            bool sourceLeft = false;
            bool notRecorded = false;
            bool replaced = false;
            const QString moved = FileMoves::moveAccepted(path, r.id, transmittedDir, m_sentFiles, &sourceLeft,
                                                          databaseFile, &notRecorded, &replaced);
            if (!moved.isEmpty()) {
                m_sentFiles.remove(path);
                if (replaced)
                    appendTransferText(
                        QStringLiteral("<font color=#C00000>Die Datei '") + path.toHtmlEscaped()
                        + QStringLiteral("' wurde während des Versands durch eine neue Fassung ersetzt. Die "
                                         "versandte Fassung liegt im Ordner 'transmitted'")
                        + (notRecorded ? QStringLiteral(" (ihr Versand konnte nicht in der Datenbank vermerkt "
                                                        "werden)")
                                       : QString())
                        + QStringLiteral("; die neue Fassung bleibt im Ordner 'created' und ist noch nicht "
                                         "versandt.</font><br>"));
                else if (notRecorded)
                    appendTransferText(
                        QStringLiteral("<font color=#C00000>Der Versand der Datei '")
                        + path.toHtmlEscaped()
                        + (sourceLeft ? QStringLiteral("' konnte nicht in der Datenbank vermerkt werden. Sie bleibt "
                                                       "im Ordner 'created'; ihre Kopie im Ordner 'transmitted' hält "
                                                       "sie als versandt fest.</font><br>")
                                      : QStringLiteral("' konnte nicht in der Datenbank vermerkt werden. Sie liegt im "
                                                       "Ordner 'transmitted' und ist dort als versandt "
                                                       "festgehalten.</font><br>")));
                else if (sourceLeft)
                    appendTransferText(
                        QStringLiteral("<font color=#C00000>Die Datei '")
                        + path.toHtmlEscaped()
                        + QStringLiteral("' konnte nach dem Versand nicht aus dem Ordner 'created' "
                                         "entfernt werden. Sie ist mit ihrer Kopie im Ordner "
                                         "'transmitted' als versandt vermerkt und wird nicht noch "
                                         "einmal versandt.</font><br>"));
            } else if (m_sentFiles.contains(path)) {
                // Accepted all the same: this run never hands it over again, and the user is warned.
                m_sentFiles.remove(path);
                appendTransferText(QStringLiteral("<font color=#C00000><b>Die Datei '") + path.toHtmlEscaped()
                                   + QStringLiteral("' wurde nicht in den Ordner der versandten Dateien verschoben. "
                                                    "Sie ist versandt: bitte nicht noch einmal versenden, sondern "
                                                    "von Hand in den Ordner 'transmitted' verschieben.</b></font><br>"));
            } else {
                appendTransferText(QStringLiteral("Die Datei '") + path.toHtmlEscaped()
                                   + QStringLiteral("' wurde nicht in den Ordner der versandten Dateien verschoben.<br>"));
            }
            break;
        }
        }
    }
}

void InvoiceTransfer_Window::settleHanded(const QString &reportedPath, bool accepted, const QString &documentId)
{
    const QString handed
        = m_handedOriginal.contains(reportedPath) ? reportedPath : m_handedOriginal.key(reportedPath);
    if (handed.isEmpty())
        return;
    SentRecord::Journal journal(databaseFile);
    if (!journal.settle(handed, accepted, documentId))
        appendTransferText(QStringLiteral("<font color=#C00000>Die Meldung zur Datei '")
                           + QFileInfo(m_handedOriginal.value(handed)).fileName().toHtmlEscaped()
                           + QStringLiteral("' konnte nicht im Journal der Versände vermerkt werden; beim nächsten "
                                            "Versand wird sie als Datei ohne Meldung genannt.</font><br>")
                           + journal.error().toHtmlEscaped() + QStringLiteral("<br>"));
}

void InvoiceTransfer_Window::medidataPrgState(QProcess::ProcessState state)
{
    if (!process)
        return;
    switch (state) {
    case QProcess::Starting:
        qDebug() << "The process is starting, but the program has not yet been invoked";
        break;
    case QProcess::Running:
        qDebug() << "The process is running and is ready for reading and writing";
        m_clientRan = true;
        appendTransferText(QStringLiteral("<b>Das Programm zum Versand wurde gestartet ...<br><br>... bitte warten ...</b><br>"));
        break;
    case QProcess::NotRunning: {
        // What is left of the output is read and its last record handled before the end.
        drainReports();
        if (!process)
            return;
        // A client that never started has sent nothing: its files are no longer handed over. Qt
        // reports the end of a start that failed before its error, so a client that never ran
        // is known by that too.
        if (process->error() == QProcess::FailedToStart || !m_clientRan) {
            const QStringList handed = m_handedOriginal.keys();
            for (const QString &path : handed)
                settleHanded(path, false, QString());
        }
        int code = process->exitCode();
        const bool crashed = process->exitStatus() == QProcess::CrashExit && process->error() == QProcess::Crashed;
        qDebug() << "The process is not running" << QStringLiteral("exitCode: %1  exitStatus: %2").arg(code).arg(process->exitStatus());
        if (crashed || code == -1 || code == 255) {
            appendTransferText(QStringLiteral("<br><b>FEHLER: Das Programm zum Versenden über MediPort konnte nicht "
                                              "gestartet werden (Absturz)!</b>"));
            appendTransferText(QStringLiteral("<br>Möglicherweise liegt ein Installationsfehler vor."));
        } else if (code != 1) {
            appendTransferText(QStringLiteral("<br><b>FEHLER: Das Programm zum Versenden über MediPort konnte nicht "
                                              "gestartet werden!</b>"));
            appendTransferText(QStringLiteral("<br>Möglicherweise liegt ein Installationsfehler vor."));
        }
        finishTransfer();
        break;
    }
    }
}

void InvoiceTransfer_Window::medidataPrgEnd(int exitCode, QProcess::ExitStatus status)
{
    if (!process)
        return;
    qDebug() << "InvoiceTransfer_Window::medidataPrgEnd()"
             << (status == QProcess::NormalExit ? "The process exited normally" : "The process crashed")
             << "error:" << process->error() << process->errorString() << exitCode;
    if (isSending()) {
        qDebug() << "Vesk-Medidata-Programm für sendInvoice beendet.";
        finishTransfer();
    }
}

} // namespace P5
