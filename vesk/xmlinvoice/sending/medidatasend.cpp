#include "medidatasend.h"

#include "atomicwriter.h"
#include "lcdcount.h"
#include "ownerfiles.h"
#include "sentrecord.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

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

// The files of the folders of sent files (transmitted, and archive where the user moved them):
// each is named the name of the file that was sent, "_", the MediData id and ".xml".
QStringList sentCopiesOf(const QString &programFolder)
{
    QStringList copies;
    for (const char *sub : {"transmitted/", "archive/"}) {
        const QString folder = programFolder + QStringLiteral("medidata/XMLinvoices/") + QLatin1String(sub);
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files))
            copies << folder + name;
    }
    return copies;
}

bool hasIdenticalSentCopy(const QStringList &sent, const QString &path, const QByteArray &bytes)
{
    const QString name = QFileInfo(path).fileName();
    for (const QString &copy : sent) {
        if (SentRecord::isSentName(QFileInfo(copy).fileName(), name) && QFileInfo(copy).size() == bytes.size()
            && readSendFileBytes(copy) == bytes)
            return true;
    }
    return false;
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

QString invoiceMessage(const QString &path, const QString &rest)
{
    return QStringLiteral("Die Rechnung Nr ") + QString::number(invoiceNumberOf(path)) + rest;
}

} // namespace

int invoiceNumberOf(const QString &path)
{
    // The digits the name ends with: eight or more, an invoice number of nine digits whole.
    const QString base = QFileInfo(path).baseName();
    int start = base.size();
    while (start > 0 && base.at(start - 1).isDigit() && base.at(start - 1).unicode() < 128)
        --start;
    bool ok = false;
    const int n = base.mid(start).toInt(&ok);
    return ok ? n : 0;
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

SendPlan planSend(const QString &p, const QStringList &items, const QString &settingSender, const QString &timeOut,
                  const QString &recordFile)
{
    SendPlan plan;
    plan.senderEan = settingSender;
    plan.recordFile = recordFile;
    std::unique_ptr<SentRecord::Store> record;
    if (!recordFile.isEmpty()) {
        record.reset(new SentRecord::Store(recordFile, true));
        if (!record->isOpen()) {
            plan.recordError = record->error();
            return plan;
        }
    }
    const QStringList sentCopies = sentCopiesOf(p);
    // The copies handed to the client live in a folder of this send only.
    std::unique_ptr<QTemporaryDir> handed;
    auto handCopy = [&](const QString &path, const QByteArray &bytes) -> QString {
        if (!handed) {
            Platform::makeOwnerOnlyPath(p + QStringLiteral("medidata/temp"));
            handed.reset(new QTemporaryDir(p + QStringLiteral("medidata/temp/send-XXXXXX")));
            handed->setAutoRemove(false);
            if (!handed->isValid())
                return QString();
            plan.handedFolder = handed->path();
        }
        if (!handed->isValid())
            return QString();
        QString folder = handed->path() + QLatin1Char('/');
        if (plan.originalOf.contains(folder + QFileInfo(path).fileName())) {
            folder += QString::number(plan.originalOf.size()) + QLatin1Char('/');
            Platform::makeOwnerOnlyPath(folder);
        }
        const QString copy = folder + QFileInfo(path).fileName();
        return Platform::writeFileAtomically(copy, bytes) ? copy : QString();
    };
    QStringList fileItems; // eight per valid file, so no file's text outlives its turn
    QStringList sentNames; // of the record and the folders of sent files, read when first needed
    bool sentNamesRead = false;
    for (const QString &item : items) {
        const QString path = item.trimmed();
        if (!path.endsWith(QLatin1String(".xml")) || !QFileInfo(path).isFile())
            continue;
        const QByteArray bytes = readSendFileBytes(path);
        const QString digest = SentRecord::digestOf(bytes);
        bool recorded = false;
        if (record) {
            bool ok = false;
            recorded = record->contains(digest, &ok);
            if (!ok) {
                plan.recordError = record->error();
                removeHandedCopies(plan);
                plan.files.clear();
                return plan;
            }
        }
        const bool copied = hasIdenticalSentCopy(sentCopies, path, bytes);
        if (recorded || copied) {
            plan.alreadySent << path;
            if (copied)
                plan.alreadySentWithCopy << path;
            continue;
        }
        // A new version of an original whose name was sent (written while it was being sent, or
        // after): the insurer must not get a second original under that name.
        if (!sentNamesRead) {
            sentNamesRead = true;
            sentNames << sentCopies;
            if (record) {
                bool ok = false;
                sentNames << record->fileNames(&ok);
                if (!ok) {
                    plan.recordError = record->error();
                    removeHandedCopies(plan);
                    plan.files.clear();
                    return plan;
                }
            }
        }
        if (SentRecord::isResentOriginal(path, sentNames)) {
            plan.resentOriginals << path;
            continue;
        }
        const QString text = QString::fromUtf8(bytes);
        if (plan.senderEan.isEmpty())
            plan.senderEan = senderOf(text);
        if (isTestFile(text, plan.senderEan))
            ++plan.testFiles;
        const QString copy = handCopy(path, bytes);
        if (copy.isEmpty()) {
            plan.handedError = QStringLiteral("Die Datei ") + QFileInfo(path).fileName()
                               + QStringLiteral(" konnte nicht in den Ordner ") + p
                               + QStringLiteral("medidata/temp kopiert werden.");
            removeHandedCopies(plan);
            plan.files.clear();
            return plan;
        }
        plan.files << path;
        plan.sentBytes.insert(path, bytes);
        plan.handedPath.insert(path, copy);
        plan.originalOf.insert(copy, path);
        fileItems << perFileItems(text, copy);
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
    for (QString record : records) {
        if (handleSharedTokens(record, out.messages, out.terminate))
            return out;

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

        const struct {
            const char *token;
            const char *text;
        } simple[] = {
            {" INVOICE_NOT_PRINT PARTNER_NOT_FOUND ",
             " wurde nicht versandt, weil der Kostenträger keinen elektronischen Empfang akzeptiert. Die Rechnung muss auf Papier versandt werden.<br>"},
            {" INVOICE_PRINT PARTNER_NOT_FOUND ",
             " wird von MediData gedruckt und per Post versandt, weil der Kostenträger keinen elektronischen Empfang akzeptiert.<br>"},
            {" INVOICE_WAS_SEND_IN_THE_PAST ", " wurde nicht versandt, weil diese schon früher versandt wurde.<br>"},
            {" NO_TRANSFER NO_MDID ",
             " wurde nicht versandt, weil keine Bestätigung vom Medidata-Server zurückgemeldet wurde.<br>"},
        };
        for (const auto &s : simple) {
            const QString token = QString::fromUtf8(s.token);
            while (record.contains(token)) {
                const QString path = takeValue(record, token);
                out.messages << invoiceMessage(path, QString::fromUtf8(s.text));
            }
        }

        const QString notSent = QStringLiteral(" INVOICE_NOT_SEND EXCEPTION_ERROR ");
        for (int at = record.indexOf(notSent); at >= 0; at = record.indexOf(notSent)) {
            const int start = at + notSent.size();
            const int end1 = record.indexOf(QLatin1String("END"), start);
            const QString path = end1 < 0 ? record.mid(start) : record.mid(start, end1 - start);
            const int end2 = end1 < 0 ? -1 : record.indexOf(QLatin1String("END"), end1 + 3);
            const QString error = end1 < 0 ? QString() : end2 < 0 ? record.mid(end1 + 3) : record.mid(end1 + 3, end2 - end1 - 3);
            record.remove(at, (end2 < 0 ? record.size() : qMin(end2 + 9, record.size())) - at);
            out.messages << invoiceMessage(path, QStringLiteral(" wurde nicht versandt, weil ein Versandfehler aufgetreten ist. ")
                                                     + sentenceEnd(error.simplified()).toHtmlEscaped()
                                                     + QStringLiteral("<br>"));
        }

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
            const int pathStart = numberAt + numberToken.size();
            const int end = record.indexOf(QLatin1String("END"), pathStart);
            const QString path = end < 0 ? record.mid(pathStart) : record.mid(pathStart, end - pathStart);
            record.remove(idStart, (end < 0 ? record.size() : qMin(end + 3, record.size())) - idStart);
            if (m_onDelivered)
                m_onDelivered(id, path, out.messages);
        }
    }
    return out;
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
                     const QString &recordFile)
{
    const QString path = reportedPath.trimmed();
    const QString id = reportedId.trimmed();
    if (!pendingPaths.contains(path))
        return Delivery::UnknownPath;
    if (!SentRecord::isSafeDocumentId(id))
        return Delivery::BadId;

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

    const QString folder = programFolder + QStringLiteral("medidata/XMLinvoices/transmitted/");
    Platform::makeOwnerOnlyPath(folder);
    const QString target = folder + QFileInfo(path).baseName() + QLatin1Char('_') + id + QStringLiteral(".xml");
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
        return Delivery::TakenByAnotherSend;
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
        // The client reports the copy it was handed; the file of the created folder is meant.
        const QString path = m_plan.originalOf.value(reported.trimmed(), reported);
        const Delivery result = deliverFile(m_folder, path, id, m_pending, m_plan.sentBytes, m_plan.recordFile);
        switch (result) {
        case Delivery::UnknownPath:
            messages << QStringLiteral("<font color=#C00000>Die Bestätigung für die Datei ") + path.toHtmlEscaped()
                            + QStringLiteral(" wurde nicht angenommen, weil diese Datei nicht versandt wurde.</font><br>");
            return;
        case Delivery::BadId:
            messages << QStringLiteral("<font color=#C00000>Die Bestätigung für die Datei ") + path.toHtmlEscaped()
                            + QStringLiteral(" wurde nicht angenommen, weil die ID von MediData ungültig ist.</font><br>");
            return;
        default:
            break;
        }
        if (result == Delivery::TakenByAnotherSend)
            messages << QStringLiteral("<font color=#C00000>") + invoiceMessage(path, QString()).toHtmlEscaped()
                            + QStringLiteral(" wurde von MediData mit der ID ") + id.trimmed().toHtmlEscaped()
                            + QStringLiteral(" angenommen, die Datei ") + path.toHtmlEscaped()
                            + QStringLiteral(" war da aber nicht mehr im Ordner 'created': ein anderer Versand "
                                             "(an diesem oder einem anderen Arbeitsplatz) hat sie zur gleichen "
                                             "Zeit versandt. Die Rechnung ist womöglich zweimal an MediData "
                                             "gegangen; bitte die Kopien im Ordner 'transmitted' prüfen.</font><br>");
        else
            messages << invoiceMessage(path, QStringLiteral(" wurde erfolgreich versandt. Die ID von MediData lautet bei dieser Rechnung: ")
                                                 + id.trimmed() + QStringLiteral("<br>"));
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
                      + QLatin1Char('_') + id.trimmed() + QStringLiteral(".xml"));
    });
    connect(&m_client, &ClientRun::records, this, &SendRun::handleRecords);
    connect(&m_client, &ClientRun::ended, this, &SendRun::clientEnded);
}

SendRun::~SendRun()
{
    removeHandedCopies(m_plan);
}

void SendRun::clientEnded()
{
    removeHandedCopies(m_plan);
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
                + left);
    }
    emit finished();
}

bool SendRun::start()
{
    return m_client.start(Platform::ExternalProgram::MediPortSend, m_folder + QStringLiteral("medidata\\mediPortAppl.exe"),
                          m_plan.arguments, m_folder + QStringLiteral("medidata"));
}

void SendRun::handleRecords(const QStringList &records)
{
    const SendOutputParser::Outcome outcome = m_parser.handle(records);
    for (const QString &m : outcome.messages)
        emit message(m);
    emit countersChanged();
    if (outcome.terminate) {
        m_closed = true;
        m_client.terminateClient();
    }
}

} // namespace MediData

#include "moc_medidatasend.cpp"
