// Whether an invoice went out.
#include "invoicesent.h"

#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sendjournal.h"
#include "sentrecord.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace InvoiceSent {

namespace {

// The folders the sending puts the accepted files in (and the user archives them to).
const char *const kSentFolders[]
    = {"medidata/XMLinvoices/transmitted", "medidata/XMLinvoices/archive"};

} // namespace

bool namesInvoice(const QString &fileName, qint64 number)
{
    if (number < 1)
        return false;
    const QString name = QFileInfo(fileName).fileName();
    if (name.startsWith(QLatin1String("TEST_"), Qt::CaseInsensitive))
        return false;
    QString base = name;
    if (base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    // The first eight digits standing alone before the end or before MediData's id: the practice
    // prefix and the kind of document ("Corr001") hold fewer.
    static const QRegularExpression invoiceDigits(
        QStringLiteral("^(?:|.*?[^0-9])([0-9]{8})(?:_[A-Za-z0-9._-]+)?$"));
    const QRegularExpressionMatch m = invoiceDigits.match(base);
    return m.hasMatch() && m.captured(1).toLongLong() == number;
}

Answer ask(PSQLiteDatabase *db, qint64 number)
{
    Answer a;
    const QString file = db ? db->databaseName() : QString();
    if (file.isEmpty()) {
        a.error = QStringLiteral("keine Datenbank");
        return a;
    }
    // Read only: the caller's transaction holds the write lock.
    SentRecord::Store record(file, true);
    bool ok = false;
    const QStringList recorded = record.isOpen() ? record.fileNames(&ok) : QStringList();
    if (!ok) {
        a.error = record.error();
        return a;
    }
    QStringList names = recorded;
    for (const char *sub : kSentFolders) {
        const QDir folder(programFolder() + QLatin1String(sub));
        names << folder.entryList(QDir::Files);
    }
    for (const QString &name : qAsConst(names)) {
        if (namesInvoice(name, number)) {
            a.read = true;
            a.sent = true;
            a.fileName = name;
            return a;
        }
    }
    // Handed to the client by a sending whose report never came: it may have arrived.
    SentRecord::Journal journal(file);
    const QList<SentRecord::HandedFile> handed
        = journal.isOpen() ? journal.unreported() : QList<SentRecord::HandedFile>();
    if (!journal.error().isEmpty()) {
        a.error = journal.error();
        return a;
    }
    a.read = true;
    for (const SentRecord::HandedFile &f : handed) {
        const QString name = f.path.isEmpty() ? f.handedPath : f.path;
        if (namesInvoice(name, number)) {
            a.sent = true;
            a.unreported = true;
            a.fileName = QFileInfo(name).fileName();
            return a;
        }
    }
    return a;
}

QString refusal(PSQLiteDatabase *db, qint64 number, const QString &action)
{
    const Answer a = ask(db, number);
    const QString nr = QString::number(number);
    if (!a.read)
        return QStringLiteral("Ob die Rechnung Nr ") + nr
               + QStringLiteral(" bereits versandt wurde, konnte nicht gelesen werden (") + a.error
               + QStringLiteral("); sie wurde nicht ") + action + QStringLiteral(".");
    if (!a.sent)
        return QString();
    if (a.unreported)
        return QStringLiteral("Die Rechnung Nr ") + nr
               + QStringLiteral(" wurde dem MediData-Client übergeben (") + a.fileName
               + QStringLiteral("), seine Rückmeldung kam nie; sie kann nicht ") + action
               + QStringLiteral(
                   " werden. Ist sie nicht angekommen, geben Sie sie beim nächsten Versand frei; "
                   "sonst stornieren Sie sie.");
    return QStringLiteral("Die Rechnung Nr ") + nr
           + QStringLiteral(" wurde bereits an MediData versandt und kann nicht ") + action
           + QStringLiteral(" werden. Stornieren Sie sie.");
}

} // namespace InvoiceSent
