#include "medidatasend.h"

#include "atomicwriter.h"
#include "externalprogram.h"
#include "lcdcount.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "arrival.h"
#include "sendjournal.h"
#include "ownerfiles.h"
#include "sentrecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace MediData {

namespace {

QByteArray readSendFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The 13 characters after "<invoice:sender ean_party=" and its quote.
QString senderOf(const QString &text)
{
    const QString key = QStringLiteral("<invoice:sender ean_party=");
    const int at = text.indexOf(key);
    return at < 0 ? QString() : text.mid(at + key.size() + 1, 13);
}

bool isTestFile(const QString &text, const QString &sender)
{
    return sender.trimmed() != testSender() && text.contains(QLatin1String("invoice:request role=\"test"));
}

// Where a value that ends at `end` is cut: after its "END" when one follows.
int throughEnd(const QString &record, int end)
{
    return record.midRef(end, 3) == QLatin1String("END") ? end + 3 : end;
}

QString invoiceMessage(const QString &path, const QString &rest)
{
    return QStringLiteral("Die Rechnung Nr ") + QString::number(invoiceNumberOf(path)) + rest;
}

// Which invoice a file is, for the rule of one file per invoice and send: its number, a
// reminder or an annulment apart from the invoice, a test transmission apart from the real one.
QString invoiceKey(const QString &path, const QByteArray &bytes, const QString &text)
{
    const SentRecord::FileInvoice file = SentRecord::readFileInvoice(path, bytes);
    const bool test = QFileInfo(path).fileName().startsWith(QLatin1String("TEST_"))
                      || text.contains(QLatin1String("invoice:request role=\"test"));
    return QLatin1String(test ? "T" : "P") + QLatin1String(file.reminder ? "R" : file.annulment ? "A" : "I")
           + QString::number(file.number);
}

// The copy of a file handed to the client, in a folder of this send under <p>medidata/temp/. The
// folder's name is digits after "send-", so that no word of the client's protocol appears in it.
QString handCopy(const QString &p, SendPlan &plan, const QString &path, const QByteArray &bytes)
{
    if (plan.handedFolder.isEmpty()) {
        const QString base = p + QStringLiteral("medidata/temp/");
        Platform::makeOwnerOnlyPath(base);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        for (int n = 0; n < 1000 && plan.handedFolder.isEmpty(); ++n) {
            const QString folder = base + QStringLiteral("send-") + stamp + QLatin1Char('-')
                                   + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
                                   + QString::number(n);
            // mkdir fails on a folder that exists: the folder is this send's alone.
            if (Platform::makeOwnerOnlyFolder(folder))
                plan.handedFolder = folder;
        }
        if (plan.handedFolder.isEmpty())
            return QString();
    }
    QString folder = plan.handedFolder + QLatin1Char('/');
    if (plan.originalOf.contains(folder + QFileInfo(path).fileName())) {
        folder += QString::number(plan.originalOf.size()) + QLatin1Char('/');
        Platform::makeOwnerOnlyPath(folder);
    }
    const QString copy = folder + QFileInfo(path).fileName();
    return Platform::writeFileAtomically(copy, bytes) ? copy : QString();
}

} // namespace

QString practiceDatabaseFile()
{
    return connectedDatabaseFile();
}

int invoiceNumberOf(const QString &path)
{
    return SentRecord::invoiceNumberOfBaseName(QFileInfo(path).baseName());
}

QString documentIdForName(const QString &id)
{
    return SentRecord::documentIdForName(id);
}

bool settleUnreported(const QString &p, SentRecord::Journal &journal, const UnreportedQuestion &ask, SendPlan &plan)
{
    const QList<SentRecord::HandedFile> open = journal.unreported();
    if (open.isEmpty())
        return true;
    QList<Platform::UnreportedFile> shown;
    for (const SentRecord::HandedFile &f : open)
        shown.append({QFileInfo(f.path).fileName(), f.number, f.handedAt, f.program});
    const QList<Platform::UnreportedChoice> answer = ask ? ask(shown) : QList<Platform::UnreportedChoice>();
    for (int i = 0; i < open.size(); ++i) {
        const SentRecord::HandedFile &f = open.at(i);
        const QString name = QFileInfo(f.path).fileName();
        switch (Platform::choiceFor(answer, open.size(), i)) {
        case Platform::UnreportedChoice::Hold:
            plan.unreported << name + QStringLiteral(" (übergeben am ") + f.handedAt + QLatin1Char(')');
            break;
        case Platform::UnreportedChoice::Resend:
            if (!journal.release(f.handedPath)) {
                plan.recordError = journal.error();
                return false;
            }
            break;
        case Platform::UnreportedChoice::Arrived: {
            const SentRecord::Arrival arrival
                = SentRecord::takeArrival(journal, f, p + QStringLiteral("medidata/XMLinvoices/transmitted/"));
            if (arrival.outcome == SentRecord::Arrival::NotTaken) {
                plan.recordError = arrival.error;
                return false;
            }
            plan.arrived << arrival.note;
            // Settled: not read nor checked again in this send, so nothing contradicts the note.
            plan.arrivedPaths << f.path;
            break;
        }
        }
    }
    return true;
}

QStringList perFileItems(const QString &text, const QString &path)
{
    const QString trust = QStringLiteral("trustcenter_ean_");
    const int at = text.indexOf(QLatin1Char(' ') + trust);
    const QString trimmed = path.trimmed();
    return {at < 0 ? QString() : text.mid(at + 1 + trust.size(), 13),
            text.contains(QLatin1String(" medidata_Print ")) ? QStringLiteral("medidata_Print") : QStringLiteral("medidata_NotPrint"),
            text.contains(QLatin1String(" medidata_BPost ")) ? QStringLiteral("BPost") : QStringLiteral("APost"),
            text.contains(QLatin1String(" medidata_SendToTrust ")) ? QStringLiteral("medidata_SendToTrust")
                                                                   : QStringLiteral("medidata_NotSendToTrust"),
            text.contains(QLatin1String(" medidata_Production ")) ? QStringLiteral("Production") : QStringLiteral("TEST"),
            trimmed,
            QFileInfo(trimmed).baseName(),
            QString()};
}

namespace {
SendPlan planUnderLock(const QString &p, const QStringList &items, const QString &settingSender,
                       const QString &timeOut, const QString &givenRecordFile,
                       const UnreportedQuestion &askUnreported);
} // namespace

SendPlan planSend(const QString &p, const QStringList &items, const QString &settingSender, const QString &timeOut,
                  const QString &recordFile, const UnreportedQuestion &askUnreported)
{
    SendPlan plan = planUnderLock(p, items, settingSender, timeOut, recordFile, askUnreported);
    // A plan that sends nothing never starts: its lock goes at once.
    if (plan.files.isEmpty())
        plan.lock.reset();
    return plan;
}

namespace {
SendPlan planUnderLock(const QString &p, const QStringList &items, const QString &settingSender,
                       const QString &timeOut, const QString &givenRecordFile,
                       const UnreportedQuestion &askUnreported)
{
    SendPlan plan;
    plan.senderEan = settingSender;
    const QString recordFile = givenRecordFile.isEmpty() ? practiceDatabaseFile() : givenRecordFile;
    plan.recordFile = recordFile;
    // One sending at a time on the program folder, on every workstation and in both programs.
    QString folder = p;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    auto lock = std::make_shared<SentRecord::SendingLock>(folder);
    if (!lock->tryLock()) {
        plan.lockError = lock->holderText();
        return plan;
    }
    plan.lock = lock;
    // The journal of sendings and the record of sent files live in the practice database: without
    // it no invoice can be checked, and nothing goes.
    if (recordFile.isEmpty()) {
        plan.recordError = QStringLiteral("Die Datenbankdatei der Praxis ist nicht bekannt.");
        return plan;
    }
    SentRecord::Journal journal(recordFile);
    if (!journal.isOpen()) {
        plan.recordError = journal.error();
        return plan;
    }
    // Files an earlier sending handed over whose report never came: the user decides for each.
    if (!settleUnreported(p, journal, askUnreported, plan))
        return plan;
    // The files marked arrived are settled: they are neither read nor checked again in this send.
    QSet<QString> arrived;
    for (const QString &path : qAsConst(plan.arrivedPaths))
        arrived.insert(QFileInfo(path).absoluteFilePath());
    // The record read after those choices: what they recorded counts for the files asked for.
    SentRecord::Store record(recordFile, true);
    if (!record.isOpen()) {
        plan.recordError = record.error();
        return plan;
    }
    // Every folder of sent files, of both roads, as this database sees them: per invoice, the
    // copies of another database's invoice of the same number left out.
    const SentRecord::SentFiles sent(recordFile, p);
    if (!sent.read()) {
        plan.recordError = sent.error();
        return plan;
    }

    // First the files that may go at all; the copies for the client are made only for them.
    struct Candidate {
        QString path;
        QByteArray bytes;
        QString text;
    };
    QList<Candidate> candidates;
    for (const QString &item : items) {
        const QString path = item.trimmed();
        if (path.isEmpty() || arrived.contains(QFileInfo(path).absoluteFilePath()))
            continue;
        if (!QFileInfo(path).isFile()) {
            plan.missing << path;
            continue;
        }
        // The list of created files offers the files ending in ".xml" only: the send takes no
        // other, and names them.
        if (!path.endsWith(QLatin1String(".xml"))) {
            plan.notXml << path;
            continue;
        }
        const QByteArray bytes = readSendFileBytes(path);
        const QString digest = SentRecord::digestOf(bytes);
        bool ok = false;
        const bool recorded = record.contains(digest, &ok);
        if (!ok) {
            plan.recordError = record.error();
            return plan;
        }
        const int number = SentRecord::invoiceNumberNamed(path);
        const bool copied = SentRecord::isAmongSentCopies(sent.copies(number), path, bytes);
        if (recorded || copied) {
            plan.alreadySent << path;
            if (copied)
                plan.alreadySentWithCopy << path;
            continue;
        }
        // A new version of an original whose name was sent (written while it was being sent, or
        // after): the insurer must not get a second original under that name.
        if (SentRecord::isResentOriginal(path, sent.names(number))) {
            plan.resentOriginals << path;
            continue;
        }
        candidates.append({path, bytes, QString::fromUtf8(bytes)});
    }

    // One invoice, one file per send. A file of the same bytes as an earlier one (a copy made in
    // the folder) is that invoice: one of them goes, the one whose name gives the invoice number
    // ("… - Kopie.xml" gives none), else the first.
    {
        QHash<QByteArray, int> goes;
        for (int i = 0; i < candidates.size(); ++i) {
            const Candidate &c = candidates.at(i);
            const auto it = goes.constFind(c.bytes);
            if (it == goes.constEnd())
                goes.insert(c.bytes, i);
            else if (invoiceNumberOf(candidates.at(*it).path) == 0 && invoiceNumberOf(c.path) != 0)
                goes[c.bytes] = i;
        }
        QList<Candidate> single;
        for (int i = 0; i < candidates.size(); ++i) {
            if (goes.value(candidates.at(i).bytes) == i)
                single << candidates.at(i);
            else
                plan.doubled << candidates.at(i).path;
        }
        candidates = single;
    }

    // The invoice behind each file as it is now: a file of a cancelled, undone, changed or paid
    // invoice stays where it is, named with the reason.
    {
        QList<Candidate> checked;
        for (const Candidate &c : qAsConst(candidates)) {
            const SentRecord::Hold hold = journal.check(c.path, c.bytes);
            if (hold.reason == SentRecord::Hold::NoDatabase) {
                plan.recordError = hold.text;
                return plan;
            }
            if (hold.reason != SentRecord::Hold::None) {
                plan.held.append({c.path, hold.text});
                continue;
            }
            // The one question whether a file of the invoice may go now: handed over without a
            // report, sent as an original, or waiting for TrustX.
            const SentRecord::GoAhead go = sent.mayGo(c.path, SentRecord::Road::MediData);
            if (go.reason == SentRecord::GoAhead::NoRecord) {
                plan.recordError = go.text;
                return plan;
            }
            if (!go.goes())
                plan.held.append({c.path, QFileInfo(c.path).fileName() + QStringLiteral(": ") + go.text});
            else
                checked << c;
        }
        candidates = checked;
    }

    // Of the files that may go, two of one invoice with other bytes (two versions, an original
    // beside its copy) cannot tell which is meant: none of them goes.
    {
        QHash<QString, int> perInvoice;
        for (const Candidate &c : qAsConst(candidates))
            ++perInvoice[invoiceKey(c.path, c.bytes, c.text)];
        QList<Candidate> single;
        for (const Candidate &c : qAsConst(candidates)) {
            if (perInvoice.value(invoiceKey(c.path, c.bytes, c.text)) > 1)
                plan.sameInvoice << c.path;
            else
                single << c;
        }
        candidates = single;
    }
    for (const Candidate &c : qAsConst(candidates)) {
        if (plan.senderEan.isEmpty())
            plan.senderEan = senderOf(c.text);
    }
    QStringList fileItems; // eight per file
    for (const Candidate &c : qAsConst(candidates)) {
        if (isTestFile(c.text, plan.senderEan))
            ++plan.testFiles;
        const QString copy = handCopy(p, plan, c.path, c.bytes);
        if (copy.isEmpty()) {
            plan.handedError = QStringLiteral("Die Datei ") + QFileInfo(c.path).fileName()
                               + QStringLiteral(" konnte nicht in den Ordner ") + p
                               + QStringLiteral("medidata/temp kopiert werden.");
            removeHandedCopies(plan);
            plan.files.clear();
            plan.testFiles = 0;
            return plan;
        }
        plan.files << c.path;
        plan.sentBytes.insert(c.path, c.bytes);
        plan.handedPath.insert(c.path, copy);
        plan.originalOf.insert(copy, c.path);
        fileItems << perFileItems(c.text, copy);
    }
    plan.arguments = QStringList{p,
                                 p + QStringLiteral("medidata/temp"),
                                 p + QStringLiteral("medidata/log/"),
                                 p + QStringLiteral("medidata/"),
                                 firstServer(),
                                 secondServer(),
                                 timeOut,
                                 QStringLiteral("sendInvoice"),
                                 plan.senderEan,
                                 requestSchemaLocation(),
                                 QString::number(plan.files.size())};
    plan.arguments << fileItems;
    return plan;
}
} // namespace

void removeHandedCopies(const SendPlan &plan)
{
    if (!plan.handedFolder.isEmpty())
        QDir(plan.handedFolder).removeRecursively();
}

SendOutputParser::SendOutputParser(int fileCount)
{
    setCount(fileCount);
}

void SendOutputParser::setCount(int n)
{
    m_totalSteps = n;
    m_lcdDigits = LcdCount::digits(n);
    m_lcdText = LcdCount::text(0, m_lcdDigits, n);
}

SendOutputParser::Outcome SendOutputParser::handle(const QStringList &records)
{
    Outcome out;
    // A failed connection ends the handling of the counters, but every report of a file the
    // client wrote all the same is taken: a confirmation, a print by MediData or a receipt before
    // is a file MediData has, or it would go out again; a refusal settles its file.
    for (QString record : records) {
        // Read before the shared tokens take the connection's words out of the record.
        if (SentRecord::reportShowsConnection(record)) {
            m_connected = true;
            out.connected = true;
        }
        if (m_noConnection) {
            takeFileReports(record, out.messages);
            continue;
        }
        if (handleSharedTokens(record, out.messages, out.terminate)) {
            m_noConnection = true;
            out.noConnection = true;
            takeFileReports(record, out.messages);
            continue;
        }

        const QString countToken = QStringLiteral(" SENDPROGRESS_COUNT ");
        if (record.contains(countToken))
            setCount(Platform::MediPortText::intAfter(record, countToken));
        const QString progressToken = QStringLiteral(" SENDPROGRESS ");
        if (record.contains(progressToken))
            m_progress = Platform::MediPortText::intAfter(record, progressToken);
        const QString sentToken = QStringLiteral(" SENT_EFFECTIV ");
        if (record.contains(sentToken))
            m_lcdText = LcdCount::text(Platform::MediPortText::intAfter(record, sentToken),
                                       m_lcdDigits, m_totalSteps);
        takeFileReports(record, out.messages);
    }
    out.connected = m_connected;
    return out;
}

void SendOutputParser::takeFileReports(QString &record, QStringList &messages)
{
    // The longer token first: a print for want of a partner is no plain print.
    const struct {
        const char *token;
        const char *text;
        bool sent; // printed and posted by MediData, or received before: it counts as sent
    } simple[] = {
        {" INVOICE_NOT_PRINT PARTNER_NOT_FOUND ",
         " wurde nicht versandt, weil der Kostenträger keinen elektronischen Empfang akzeptiert. Die Rechnung muss auf Papier versandt werden.<br>",
         false},
        {" INVOICE_PRINT PARTNER_NOT_FOUND ",
         " wird von MediData gedruckt und per Post versandt, weil der Kostenträger keinen elektronischen Empfang akzeptiert.<br>",
         true},
        {" INVOICE_PRINT ", " wird von MediData gedruckt und per Post versandt.<br>", true},
        {" INVOICE_WAS_SEND_IN_THE_PAST ",
         " wurde nicht noch einmal versandt: MediData hat sie schon früher erhalten. Sie gilt als versandt.<br>", true},
        {" NO_TRANSFER NO_MDID ",
         " wurde nicht versandt, weil keine Bestätigung vom Medidata-Server zurückgemeldet wurde.<br>", false},
    };
    for (const auto &s : simple) {
        const QString token = QString::fromUtf8(s.token);
        for (int at = record.indexOf(token); at >= 0; at = record.indexOf(token)) {
            int end = 0;
            const QString path = reportedPath(record, at + token.size(), &end);
            record.remove(at, throughEnd(record, end) - at);
            messages << invoiceMessage(path, QString::fromUtf8(s.text));
            if (s.sent) {
                if (m_onSentOtherwise)
                    m_onSentOtherwise(path, messages);
            } else if (m_onRefused) {
                m_onRefused(path);
            }
        }
    }

    const QString notSent = QStringLiteral(" INVOICE_NOT_SEND EXCEPTION_ERROR ");
    for (int at = record.indexOf(notSent); at >= 0; at = record.indexOf(notSent)) {
        const int start = at + notSent.size();
        int pathEnd = 0;
        const QString path = reportedPath(record, start, &pathEnd);
        const int end1 = record.midRef(pathEnd, 3) == QLatin1String("END") ? pathEnd : -1;
        const int end2 = end1 < 0 ? -1 : record.indexOf(QLatin1String("END"), end1 + 3);
        const QString error = end1 < 0 ? QString() : end2 < 0 ? record.mid(end1 + 3) : record.mid(end1 + 3, end2 - end1 - 3);
        record.remove(at, (end2 < 0 ? record.size() : qMin(end2 + 9, record.size())) - at);
        messages << invoiceMessage(path, QStringLiteral(" wurde nicht versandt, weil ein Versandfehler aufgetreten ist. ")
                                             + sentenceEnd(error.simplified()).toHtmlEscaped()
                                             + QStringLiteral("<br>"));
        if (m_onRefused)
            m_onRefused(path);
    }

    takeDeliveries(record, messages);
}

QString SendOutputParser::reportedPath(const QString &record, int start, int *end) const
{
    if (!m_handed.isEmpty()) {
        int consumed = 0;
        const QString handed
            = SentRecord::matchReportedPath(record.mid(start), m_handed, Platform::mediPortCodec(), &consumed);
        if (!handed.isEmpty()) {
            *end = start + consumed;
            return handed;
        }
    }
    const int at = record.indexOf(QLatin1String("END"), start);
    *end = at < 0 ? record.size() : at;
    return record.mid(start, *end - start);
}

void SendOutputParser::takeDeliveries(QString &record, QStringList &messages)
{
    const QString idToken = QStringLiteral(" MDID_EXISTS_MDID: ");
    const QString numberToken = QStringLiteral(" MDID_EXISTS_InvoiceNumber: ");
    for (int at = record.indexOf(QLatin1String(" MDID_EXISTS_MDID:")); at >= 0;
         at = record.indexOf(QLatin1String(" MDID_EXISTS_MDID:"))) {
        const int idStart = record.indexOf(idToken);
        const int numberAt = record.indexOf(numberToken);
        if (idStart < 0 || numberAt < idStart + idToken.size()) {
            // Not the form the client writes: dropped without a move.
            record.remove(at, QStringLiteral(" MDID_EXISTS_MDID:").size());
            continue;
        }
        const QString id = record.mid(idStart + idToken.size(), numberAt - idStart - idToken.size());
        int end = 0;
        const QString path = reportedPath(record, numberAt + numberToken.size(), &end);
        record.remove(idStart, throughEnd(record, end) - idStart);
        if (m_onDelivered)
            m_onDelivered(id, path, messages);
    }
}

namespace {
bool removeSentFileNow(const QString &path)
{
    return QFile::remove(path);
}
} // namespace

bool (*removeSentFile)(const QString &path) = removeSentFileNow;

Delivery deliverFile(const QString &programFolder, const QString &reportedPath, const QString &reportedId,
                     QSet<QString> &pendingPaths, const QHash<QString, QByteArray> &sentBytes,
                     const QString &recordFile, const QString &transmittedFolder)
{
    const QString path = reportedPath.trimmed();
    const QString id = reportedId.trimmed();
    if (!pendingPaths.contains(path))
        return Delivery::UnknownPath;

    // What the client was handed is what the plan read; the file may have been replaced since.
    const bool planned = sentBytes.contains(path);
    QByteArray bytes = sentBytes.value(path);
    bool replaced = false;
    bool gone = false;
    {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            if (!planned)
                return Delivery::CopyFailed;
            gone = !QFileInfo::exists(path);
            replaced = !gone;
        } else if (!planned) {
            bytes = source.readAll();
        } else {
            replaced = source.readAll() != bytes;
        }
    }

    const QString folder = transmittedFolder.isEmpty()
                               ? programFolder + QStringLiteral("medidata/XMLinvoices/transmitted/")
                               : transmittedFolder;
    Platform::makeOwnerOnlyPath(folder);
    const QString target = folder + QFileInfo(path).baseName() + QLatin1Char('_') + documentIdForName(id)
                           + QStringLiteral(".xml");
    // MediData has accepted the file: it is sent, whatever becomes of the copy. Recorded first, so
    // that a copy that fails (a full disk) never lets the file go out a second time.
    bool recorded = true;
    if (!recordFile.isEmpty()) {
        SentRecord::Store record(recordFile);
        recorded = record.add({SentRecord::digestOf(bytes), QFileInfo(path).fileName(), id});
        if (!recorded)
            qWarning("Versand nicht vermerkt: %s", qPrintable(record.error()));
    }
    // Without room for a copy the file itself is moved there (a rename needs none).
    bool renamed = false;
    const bool placed = SentRecord::placeSentFile(path, bytes, target, &renamed);
    // Accepted is accepted: the file is never handed to the client again in this run.
    pendingPaths.remove(path);
    if (!placed)
        return Delivery::CopyFailed;
    // The verified copy also records the file as sent, whether or not it can be removed.
    if (replaced)
        return Delivery::ReplacedDuringSend;
    if (renamed)
        return recorded ? Delivery::Moved : Delivery::MovedNotRecorded;
    if (!recorded)
        return Delivery::SentNotRecorded;
    if (gone)
        return Delivery::RemovedDuringSend;
    return removeSentFile(path) ? Delivery::Moved : Delivery::SentNotRemoved;
}

SendRun::SendRun(const QString &programFolder, const SendPlan &plan, QObject *parent)
    : QObject(parent),
      m_folder(programFolder),
      m_plan(plan),
      m_pending(QSet<QString>(plan.files.begin(), plan.files.end())),
      m_parser(plan.files.size()),
      m_client(programFolder + QStringLiteral("medidata/XMLinvoices/vesk_transfer.log"), ClientRun::Latin1Log)
{
    m_parser.setDeliveryHandler([this](const QString &id, const QString &reported, QStringList &messages) {
        take(reported, id, Took::Accepted, messages);
    });
    m_parser.setSentOtherwiseHandler([this](const QString &reported, QStringList &messages) {
        take(reported, QString(), Took::Otherwise, messages);
    });
    m_parser.setRefusalHandler([this](const QString &reported) {
        const QString path = m_plan.originalOf.value(reported.trimmed(), reported.trimmed());
        if (m_pending.contains(path))
            settle(path, false);
    });
    m_parser.setHandedPaths(m_plan.originalOf.keys());
    connect(&m_client, &ClientRun::records, this, &SendRun::handleRecords);
    connect(&m_client, &ClientRun::ended, this, &SendRun::clientEnded);
}

void SendRun::take(const QString &reported, const QString &reportedId, Took how, QStringList &messages)
{
    // The client reports the copy it was handed; the file of the created folder is meant.
    const QString path = m_plan.originalOf.value(reported.trimmed(), reported);
    const QString id = reportedId.trimmed();
    const Delivery result = deliverFile(m_folder, path, id, m_pending, m_plan.sentBytes, m_plan.recordFile);
    if (result == Delivery::UnknownPath) {
        messages << QStringLiteral("<font color=#C00000>Die Bestätigung für die Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" wurde nicht angenommen, weil diese Datei nicht versandt wurde.</font><br>");
        return;
    }
    // MediData has it: the journal closes the hand-over, whatever becomes of the copy.
    m_acceptedAny = true;
    settle(path, true, id);
    if (result == Delivery::RemovedDuringSend)
        messages << QStringLiteral("<font color=#C00000>")
                        + invoiceMessage(path, how == Took::Accepted
                                                   ? QStringLiteral(" wurde von MediData mit der ID ") + id
                                                         + QStringLiteral(" angenommen.")
                                                   : QStringLiteral(" ist bei MediData."))
                              .toHtmlEscaped()
                        + QStringLiteral(" Die Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" wurde aber während des Versands aus dem Ordner 'created' entfernt. Die "
                                         "übergebene Fassung liegt im Ordner 'transmitted' und ist als versandt "
                                         "vermerkt; die Rechnung ist versandt und wird nicht noch einmal "
                                         "versandt.</font><br>");
    else if (how == Took::Accepted)
        messages << invoiceMessage(path, QStringLiteral(" wurde erfolgreich versandt. Die ID von MediData lautet bei dieser Rechnung: ")
                                             + id.toHtmlEscaped() + QStringLiteral("<br>"));
    if (result == Delivery::CopyFailed) {
        messages << QStringLiteral("<font color=#C00000><b>Die Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" konnte nicht in den Ordner der versandten Dateien verschoben werden. "
                                         "Sie ist versandt: bitte nicht noch einmal versenden, sondern "
                                         "von Hand in den Ordner 'transmitted' verschieben.</b></font><br>");
        return;
    }
    ++m_confirmed;
    if (result == Delivery::ReplacedDuringSend)
        messages << QStringLiteral("<font color=#C00000>Die Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" wurde während des Versands durch eine neue Fassung ersetzt. "
                                         "Die versandte Fassung liegt im Ordner 'transmitted'; die neue "
                                         "Fassung bleibt im Ordner 'created' und ist noch nicht "
                                         "versandt.</font><br>");
    else if (result == Delivery::MovedNotRecorded)
        messages << QStringLiteral("<font color=#C00000>Der Versand der Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" konnte nicht in der Datenbank vermerkt werden. Sie liegt im "
                                         "Ordner 'transmitted' und ist dort als versandt festgehalten.</font><br>");
    else if (result == Delivery::SentNotRecorded)
        messages << QStringLiteral("<font color=#C00000>Der Versand der Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" konnte nicht in der Datenbank vermerkt werden. Sie bleibt im "
                                         "Ordner 'created'; ihre Kopie im Ordner 'transmitted' hält sie "
                                         "als versandt fest.</font><br>");
    else if (result == Delivery::SentNotRemoved)
        messages << QStringLiteral("<font color=#C00000>Die Datei ") + path.toHtmlEscaped()
                        + QStringLiteral(" konnte nach dem Versand nicht aus dem Ordner "
                                         "'created' entfernt werden. Sie ist mit ihrer Kopie "
                                         "im Ordner 'transmitted' als versandt vermerkt und "
                                         "wird nicht noch einmal versandt.</font><br>");
    emit fileSent(m_folder + QStringLiteral("medidata/XMLinvoices/transmitted/") + QFileInfo(path.trimmed()).baseName()
                  + QLatin1Char('_') + documentIdForName(id) + QStringLiteral(".xml"));
}

void SendRun::settle(const QString &path, bool accepted, const QString &documentId)
{
    const QString handed = m_plan.handedPath.value(path);
    if (!m_journal || handed.isEmpty())
        return;
    if (!m_journal->settle(handed, accepted, documentId))
        qWarning("Meldung nicht im Journal vermerkt: %s", qPrintable(m_journal->error()));
}

SendRun::~SendRun()
{
    // Closing the program during a send: what the client has written so far is read and
    // handled before it is stopped, so that no confirmation it gave is lost.
    if (m_client.isRunning()) {
        disconnect(&m_client, &ClientRun::ended, this, &SendRun::clientEnded);
        m_cancelled = true;
        m_client.killAndFinish();
    }
    removeHandedCopies(m_plan);
}

void SendRun::clientEnded()
{
    removeHandedCopies(m_plan);
    // Without a connection nothing reached MediData: when nothing was accepted either, the files
    // are not sent and go at the next sending, not named as handed over without a report.
    // After a connection was made, a file without a report may have arrived: it stays handed over.
    const bool released = m_noConnection && !m_acceptedAny && !m_connected && m_journal;
    if (released) {
        QStringList failed;
        QSet<QString> handed;
        for (const QString &path : qAsConst(m_plan.files))
            handed.insert(m_plan.handedPath.value(path));
        for (const SentRecord::HandedFile &f : m_journal->unreported())
            if (handed.contains(f.handedPath) && !m_journal->release(f.handedPath))
                failed << QFileInfo(f.path).fileName();
        if (failed.isEmpty())
            emit message(QStringLiteral("Es wurde nichts versandt; die Rechnungen gehen beim nächsten Versand.<br>"));
        else
            emit message(QStringLiteral("<font color=#C00000>Dass diese Dateien nicht versandt wurden, konnte nicht "
                                        "im Journal der Versände vermerkt werden; beim nächsten Versand werden sie "
                                        "als Dateien ohne Meldung genannt: ")
                         + failed.join(QStringLiteral(", ")).toHtmlEscaped() + QStringLiteral("</font><br>")
                         + m_journal->error().toHtmlEscaped() + QStringLiteral("<br>"));
        m_pending.clear();
    }
    // The sending is over: the next one may start (files without a report stay handed over in
    // the journal and are named then).
    m_plan.lock.reset();
    if (m_noConnection && !released) {
        QString left;
        for (const QString &path : qAsConst(m_plan.files)) {
            if (m_pending.contains(path))
                left += invoiceMessage(path, QStringLiteral(" (") + QFileInfo(path).fileName().toHtmlEscaped()
                                                 + QStringLiteral(")<br>"));
        }
        if (!left.isEmpty())
            emit message(QStringLiteral("<font color=#C00000>")
                         + (m_connected ? QStringLiteral("Die Verbindung wurde unterbrochen, nachdem sie hergestellt war. ")
                                        : QStringLiteral("Die Verbindung ist fehlgeschlagen, aber MediData hat Dateien "
                                                         "dieses Versands angenommen. "))
                         + QStringLiteral("Diese Rechnungen wurden dem MediData-Programm übergeben, ohne dass eine "
                                          "Meldung kam; sie können bei MediData angekommen sein:<br>")
                         + left
                         + QStringLiteral("Sie bleiben im Ordner 'created'. Der nächste Versand fragt für jede, ob sie "
                                          "angekommen ist, erneut gesendet oder zurückgehalten werden soll; prüfen Sie "
                                          "vorher im MediData-Portal, ob sie angekommen sind.</font><br>"));
    }
    if (!m_closed) {
        emit message(
            m_cancelled
                ? QStringLiteral("<b>Der Versand wurde abgebrochen.</b><br>")
                : QStringLiteral("<b>Der Versand ist fehlgeschlagen: das MediData-Programm wurde "
                                 "beendet, ohne den Versand abzuschliessen.</b><br>"));
        if (m_confirmed == 0)
            emit message(QStringLiteral("<b>Es wurde keine Rechnung versandt.</b><br>"));
        QString left;
        for (const QString &path : qAsConst(m_plan.files)) {
            if (m_pending.contains(path))
                left += invoiceMessage(path, QStringLiteral(" (")
                                                 + QFileInfo(path).fileName().toHtmlEscaped()
                                                 + QStringLiteral(")<br>"));
        }
        if (!left.isEmpty())
            emit message(
                QStringLiteral("Diese Rechnungen sind noch zu versenden (Ordner 'created'):<br>")
                + left
                + QStringLiteral("Sie wurden dem MediData-Programm übergeben, ohne dass eine Meldung kam. "
                                 "Der nächste Versand fragt für jede, ob sie angekommen ist, erneut gesendet "
                                 "oder zurückgehalten werden soll; prüfen Sie vorher im MediData-Portal, ob "
                                 "sie angekommen sind.<br>"));
    }
    emit finished();
}

bool SendRun::start()
{
    // Only a plan that holds the lock of the sending goes, and only after the journal has
    // recorded each file handed over: a crash or a cancel later leaves them to be named.
    if (!m_plan.lock || !m_plan.lock->isLocked()) {
        m_startError = m_plan.lockError.isEmpty() ? QStringLiteral("Der Versand ist nicht gesperrt.") : m_plan.lockError;
        return false;
    }
    m_journal.reset(new SentRecord::Journal(m_plan.recordFile));
    QList<SentRecord::HandedFile> handed;
    for (const QString &path : qAsConst(m_plan.files)) {
        SentRecord::HandedFile f;
        f.handedPath = m_plan.handedPath.value(path);
        f.path = path;
        f.bytes = m_plan.sentBytes.value(path);
        f.number = invoiceNumberOf(path);
        f.program = QStringLiteral("vesk");
        handed << f;
    }
    // The decision is taken again inside the transaction that records the hand-over: an invoice
    // changed or cancelled while the files were checked, or a file of it written for the
    // TrustCenter meanwhile, holds the sending.
    QStringList held;
    if (!m_journal->isOpen() || !m_journal->handOver(handed, m_folder, &held)) {
        m_startError = held.isEmpty()
                           ? QString(QStringLiteral("Die Übergabe der Dateien konnte nicht in der Datenbank vermerkt werden: ")
                                     + m_journal->error())
                           : QStringLiteral("Während der Versand die Dateien prüfte, wurde geändert, was versandt "
                                            "werden darf. Diese Dateien bleiben im Ordner 'created':\n")
                                 + held.join(QLatin1Char('\n'))
                                 + QStringLiteral("\nStarten Sie den Versand erneut; die übrigen Dateien gehen dann.");
        m_journal.reset();
        return false;
    }
    if (m_client.start(Platform::ExternalProgram::MediPortSend, m_folder + QStringLiteral("medidata\\mediPortAppl.exe"),
                          m_plan.arguments, m_folder + QStringLiteral("medidata"))) {
        return true;
    }
    // Nothing was handed over after all.
    for (const QString &path : qAsConst(m_plan.files))
        settle(path, false);
    return false;
}

void SendRun::handleRecords(const QStringList &records)
{
    const SendOutputParser::Outcome outcome = m_parser.handle(records);
    for (const QString &m : outcome.messages)
        emit message(m);
    emit countersChanged();
    if (outcome.noConnection)
        m_noConnection = true;
    if (outcome.connected)
        m_connected = true;
    if (outcome.terminate) {
        m_closed = true;
        m_client.terminateClient();
    }
}

} // namespace MediData

#include "moc_medidatasend.cpp"
