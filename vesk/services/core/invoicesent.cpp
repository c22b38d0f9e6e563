// Whether an invoice went out.
#include "invoicesent.h"

#include "programfolder.h"
#include "psqlitedatabase.h"
#include "sendjournal.h"
#include "sentrecord.h"

#include <QFileInfo>

namespace InvoiceSent {

// Gathers the evidence that an invoice went out and words the refusal built on it. ask goes
// through the sources in a fixed order: recorded sendings and sent folders, the journal's
// readability, a file waiting for TrustCenter, then files handed over without a report. The first
// hit ends the search, and a failure to read leaves read false with a reason in error. refusal and
// otherDatabaseNote turn that Answer into German text, so callers must treat an unread answer as a
// refusal, not as "not sent".
bool namesInvoice(const QString &fileName, qint64 number)
{
    return number > 0 && SentRecord::sentInvoiceNumber(fileName) == number;
}

Answer ask(PSQLiteDatabase *db, qint64 number)
{
    Answer a;
    // A null db and a connection without a file name end the same way: unread, with an error.
    const QString file = db ? db->databaseName() : QString();
    if (file.isEmpty()) {
        a.error = QStringLiteral("keine Datenbank");
        return a;
    }
    // The record of sendings and the folders of sent files of both roads.
    const SentRecord::SentTrace trace = SentRecord::findSending(file, programFolder(), number);
    if (!trace.read) {
        a.error = trace.error;
        return a;
    }
    // A sending already found is returned before the journal is opened, so a journal error cannot
    // hide it.
    if (trace.sent) {
        a.read = true;
        a.sent = true;
        a.fileName = trace.fileName;
        return a;
    }
    // Handed to the client by a sending whose report never came: it may have arrived.
    SentRecord::Journal journal(file);
    const QList<SentRecord::HandedFile> handed
        = journal.isOpen() ? journal.unreported() : QList<SentRecord::HandedFile>();
    // Checked before the list is used: an empty list from a failed journal would otherwise look
    // like nothing having been handed over.
    if (!journal.error().isEmpty()) {
        a.error = journal.error();
        return a;
    }
    // From here on the answer counts as read, so reaching the last return means the invoice did
    // not go out.
    a.read = true;
    a.otherDatabase = trace.otherDatabase;
    // Waiting in a TrustCenter input folder: TrustX sends it as it stands at its next start.
    const QString waiting = SentRecord::trustCenterWaitingFile(file, programFolder(), number);
    // Comes before the handed files: if both apply, the user is told to remove the waiting file.
    if (!waiting.isEmpty()) {
        a.sent = true;
        a.waiting = true;
        a.fileName = waiting;
        return a;
    }
    for (const SentRecord::HandedFile &f : handed) {
        const QString name = f.path.isEmpty() ? f.handedPath : f.path;
        if (namesInvoice(name, number)) {
            a.sent = true;
            a.unreported = true;
            // Only the state at this moment, and asked only for a matching file; it decides
            // whether refusal advises waiting or releasing the invoice.
            a.sending = SentRecord::SendingLock::heldNow(programFolder());
            a.fileName = QFileInfo(name).fileName();
            return a;
        }
    }
    return a;
}

QString otherDatabaseNote(const Answer &answer, qint64 number)
{
    if (answer.sent || !answer.read)
        return QString();
    // Rebuilds just enough of a trace for SentRecord to word the note.
    SentRecord::SentTrace trace;
    trace.read = true;
    trace.otherDatabase = answer.otherDatabase;
    return SentRecord::otherDatabaseNote(trace, number);
}

QString refusal(PSQLiteDatabase *db, qint64 number, const QString &action)
{
    return refusal(ask(db, number), number, action);
}

// The order of the cases matters, since waiting and unreported answers also have sent set and
// would otherwise get the general text at the end. action must be a participle that fits before
// "werden": number 12 with "gelöscht" ends as "Die Rechnung Nr 12 wurde bereits versandt und kann
// nicht gelöscht werden. Stornieren Sie sie."
QString refusal(const Answer &a, qint64 number, const QString &action)
{
    const QString nr = QString::number(number);
    // Tested before sent, which is still false in an unread answer and would give the empty text
    // that permits the action.
    if (!a.read)
        return QStringLiteral("Ob die Rechnung Nr ") + nr
               + QStringLiteral(" bereits versandt wurde, konnte nicht gelesen werden (") + a.error
               + QStringLiteral("); sie wurde nicht ") + action + QStringLiteral(".");
    if (!a.sent)
        return QString();
    if (a.waiting)
        return QStringLiteral("Die Datei ") + a.fileName + QStringLiteral(" der Rechnung Nr ") + nr
               + QStringLiteral(" liegt im Ordner des TrustCenters und wird beim nächsten Start von TrustX "
                                "versandt; die Rechnung kann nicht ")
               + action
               + QStringLiteral(" werden. Entfernen Sie die Datei zuerst aus der Liste zum Versand des "
                                "TrustCenters.");
    // While a sending runs its report may still come: the answer is known once it has ended.
    if (a.unreported && a.sending)
        return QStringLiteral("Die Rechnung Nr ") + nr
               + QStringLiteral(" wurde dem MediData-Client übergeben (") + a.fileName
               + QStringLiteral("), und es läuft gerade ein Versand: seine Rückmeldung kann noch kommen. Sie "
                                "kann nicht ")
               + action + QStringLiteral(" werden. Warten Sie das Ende des Versands ab und versuchen Sie es dann "
                                         "noch einmal.");
    // No sending is running any more, so waiting would not help; the user has to release or cancel
    // the invoice.
    if (a.unreported)
        return QStringLiteral("Die Rechnung Nr ") + nr
               + QStringLiteral(" wurde dem MediData-Client übergeben (") + a.fileName
               + QStringLiteral("), seine Rückmeldung kam nie; sie kann nicht ") + action
               + QStringLiteral(
                   " werden. Ist sie nicht angekommen, geben Sie sie beim nächsten Versand frei; "
                   "sonst stornieren Sie sie.");
    return QStringLiteral("Die Rechnung Nr ") + nr
           + QStringLiteral(" wurde bereits versandt und kann nicht ") + action
           + QStringLiteral(" werden. Stornieren Sie sie.");
}

} // namespace InvoiceSent
