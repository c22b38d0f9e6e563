#include "sendoutput.h"

#include "sendplan.h"
#include "sentrecord.h"

namespace P5 {
namespace SendOutput {

namespace {

// A field that is no path (a number, a message): the text after the token up to the next "END"
// (to the end without one). Paths are read by reported().
QString field(const QString &record, const QString &token)
{
    const int at = record.indexOf(token);
    if (at < 0)
        return QString();
    const int start = at + token.size();
    const int end = record.indexOf(QLatin1String("END"), start);
    return end < 0 ? record.mid(start) : record.mid(start, end - start);
}

// The path a report names after the token: the handed path found by the matcher, and the report
// text after it. A report naming none of them names no path; it is shown as the client wrote it,
// up to its first "END".
struct Reported
{
    QString path;  // the handed path; empty when the report names none
    QString shown; // the path for the user
    QString rest;  // the report after the path
};

Reported reported(const QString &record, const QString &token, const PathMatcher &matchPath)
{
    Reported r;
    const int at = record.indexOf(token);
    if (at < 0)
        return r;
    const QString tail = record.mid(at + token.size());
    int consumed = 0;
    r.path = matchPath ? matchPath(tail, &consumed) : QString();
    if (!r.path.isEmpty()) {
        r.shown = r.path;
        r.rest = tail.mid(consumed);
        return r;
    }
    // Naming no handed path: shown as the client wrote it up to its first mark.
    const int end = tail.indexOf(QLatin1String("END"));
    r.shown = end < 0 ? tail : tail.left(end);
    r.rest = end < 0 ? QString() : tail.mid(end);
    return r;
}

// The reason after a path: "END", the reason, "END".
QString reasonOf(QString rest)
{
    if (rest.startsWith(QLatin1String("END")))
        rest = rest.mid(3);
    const int end = rest.lastIndexOf(QLatin1String("END"));
    return end < 0 ? rest : rest.left(end);
}

QString withFullStop(QString text)
{
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

SendReaction line(const QString &text)
{
    return SendReaction(SendReaction::AppendLine, text);
}

} // namespace

int invoiceNumber(const QString &path)
{
    return SentRecord::invoiceNumberOfBaseName(Sending::baseName(path.trimmed()));
}

QString counterText(int done, int total)
{
    const int digits = QString::number(total).size();
    return QStringLiteral(" ") + QStringLiteral("%1").arg(done, digits, 10, QLatin1Char('0'))
           + QStringLiteral(" ") + QString::number(total) + QStringLiteral(" ");
}

QList<SendReaction> reactions(const QString &record, const PathMatcher &matchPath)
{
    QList<SendReaction> out;
    const QString read = QStringLiteral(".xml wurde eingelesen");
    const int readAt = record.indexOf(read);
    if (readAt >= 0) {
        const int end = record.indexOf(QLatin1String(" wurde eingelesen"), readAt);
        const int slash = record.lastIndexOf(QLatin1Char('/'), readAt);
        const QString name = record.mid(slash + 1, end - slash - 1).trimmed();
        const QString number = name.mid(name.size() - 12, 8);
        out << line(QStringLiteral("<hr></hr><br><b><u>Rechnung Nr ") + number + QStringLiteral("</u></b>:<br>"))
            << line(QStringLiteral("Die Datei: '") + name + QStringLiteral("' wurde eingelesen."));
    }
    if (record.contains(QLatin1String(" CONNECTION_SUCCESSFULL ")))
        out << line(QStringLiteral("<b>Die Verbindung zum MediData-Server ist erfolgreich.</b><br>"));
    // The end of the connection is handled after everything else the record reports: an
    // acceptance written in the same piece is recorded before the sending ends.
    QList<SendReaction> closing;
    // Without a connection the sending ends; an acceptance the client reports all the same is a
    // file MediData has, and is taken like any other.
    if (record.contains(QLatin1String(" ERROR_NO_CONNECTION: "))) {
        const QString detail = field(record, QStringLiteral(" ERROR_NO_CONNECTION: ")).trimmed();
        QString text = QStringLiteral("<b>Fehler: die Verbindung zum MediData-Server konnte nicht hergestellt werden.</b> ")
                       + detail + QStringLiteral(".");
        if (detail.contains(QLatin1String("Remotename konnte nicht")))
            text += QStringLiteral(" Wahrscheinlich haben Sie keine Internetverbindung oder eine Firewall sperrt den Zugang.<br>");
        closing << line(text) << SendReaction{SendReaction::NoConnection} << SendReaction{SendReaction::Finish};
    }
    if (record.contains(QLatin1String(" CONNECTION_CLOSED "))) {
        closing << line(QStringLiteral("<hr><b>Die Verbindung zum MediData-Server ist geschlossen.</b><br>"));
        if (record.contains(QLatin1String(" CONNECTION_CLOSED ERROR ")))
            closing << line(withFullStop(field(record, QStringLiteral(" CONNECTION_CLOSED ERROR "))));
        closing << SendReaction{SendReaction::Finish};
    }
    if (record.contains(QLatin1String(" SENDPROGRESS_COUNT "))) {
        SendReaction r{SendReaction::SetTotal};
        r.number = field(record, QStringLiteral(" SENDPROGRESS_COUNT ")).trimmed().toInt();
        out << r;
    }
    for (const char *token : {" SENT_EFFECTIV ", " SENT_NOT_EFFECTIV "}) {
        if (record.contains(QLatin1String(token))) {
            SendReaction r{SendReaction::SetDone};
            r.number = field(record, QLatin1String(token)).trimmed().toInt();
            out << r;
            break;
        }
    }
    const auto numberOf = [&](const char *token) {
        return QString::number(invoiceNumber(reported(record, QLatin1String(token), matchPath).shown));
    };
    // The outcome of a handed file for the journal.
    const auto settled = [&](const char *token) {
        SendReaction r{SendReaction::Settled};
        r.path = reported(record, QLatin1String(token), matchPath).path;
        return r;
    };
    if (record.contains(QLatin1String(" INVOICE_NOT_PRINT PARTNER_NOT_FOUND ")))
        out << line(QStringLiteral("Die Rechnung Nr ") + numberOf(" INVOICE_NOT_PRINT PARTNER_NOT_FOUND ")
                    + QStringLiteral(" wurde <u>nicht</u> versandt, weil der Kostenträger keinen elektronischen Empfang "
                                     "akzeptiert. Die Rechnung muss auf Papier versandt werden.<br>"))
            << settled(" INVOICE_NOT_PRINT PARTNER_NOT_FOUND ");
    // A file MediData has (it prints and posts it, or had it from an earlier sending) is sent:
    // recorded and moved as an accepted one, with no document id.
    const auto taken = [&](const char *token) {
        SendReaction r{SendReaction::Accepted};
        const Reported rep = reported(record, QLatin1String(token), matchPath);
        r.path = rep.path;
        r.text = rep.shown;
        return r;
    };
    const char *printed = record.contains(QLatin1String(" INVOICE_PRINT PARTNER_NOT_FOUND "))
                              ? " INVOICE_PRINT PARTNER_NOT_FOUND "
                              : " INVOICE_PRINT ";
    if (record.contains(QLatin1String(printed)))
        out << line(QStringLiteral("Die Rechnung Nr ") + numberOf(printed)
                    + QStringLiteral(" wird von MediData gedruckt und per Post versandt")
                    + (qstrcmp(printed, " INVOICE_PRINT ") == 0
                           ? QStringLiteral(".<br>")
                           : QStringLiteral(", weil der Kostenträger keinen elektronischen Empfang akzeptiert.<br>")))
            << taken(printed);
    if (record.contains(QLatin1String(" INVOICE_WAS_SEND_IN_THE_PAST ")))
        out << line(QStringLiteral("<b>Die Rechnung Nr ") + numberOf(" INVOICE_WAS_SEND_IN_THE_PAST ")
                    + QStringLiteral(" wurde <u>nicht</u> versandt</b>, weil diese schon früher versandt wurde. "
                                     "MediData hat sie bereits: sie gilt als versandt.<br>"))
            << taken(" INVOICE_WAS_SEND_IN_THE_PAST ");
    // Nothing was transferred: the file is free to go at the next sending.
    if (record.contains(QLatin1String(" NO_TRANSFER NO_MDID ")))
        out << line(QStringLiteral("Die Rechnung Nr ") + numberOf(" NO_TRANSFER NO_MDID ")
                    + QStringLiteral(" wurde nicht versandt, weil keine Bestätigung vom Medidata-Server zurückgemeldet wurde.<br>"))
            << settled(" NO_TRANSFER NO_MDID ");
    if (record.contains(QLatin1String(" EXCEPTION_ERROR sendInvoice: ")))
        out << line(QStringLiteral("<b>") + field(record, QStringLiteral(" EXCEPTION_ERROR sendInvoice: "))
                    + QStringLiteral(" Die Rechnung wurde <u>nicht</u> versandt.<br><br>Das Versenden wurde abgebrochen.</b><br>"));
    if (record.contains(QLatin1String(" INVOICE_NOT_SEND EXCEPTION_ERROR "))) {
        // The path, "END", the reason, "END".
        const Reported rep = reported(record, QStringLiteral(" INVOICE_NOT_SEND EXCEPTION_ERROR "), matchPath);
        const QString path = rep.shown;
        const QString reason = reasonOf(rep.rest);
        out << line(QStringLiteral("Die Rechnung Nr ") + QString::number(invoiceNumber(path))
                    + QStringLiteral(" wurde nicht versandt, weil ein Versandfehler aufgetreten ist. ")
                    + withFullStop(reason) + QStringLiteral("<br>"));
        SendReaction r{SendReaction::Settled};
        r.path = rep.path;
        out << r;
    }
    if (record.contains(QLatin1String(" MDID_EXISTS_MDID:"))) {
        const QString idToken = QStringLiteral(" MDID_EXISTS_MDID: ");
        const QString pathToken = QStringLiteral(" MDID_EXISTS_InvoiceNumber: ");
        const int idAt = record.indexOf(idToken);
        const int pathAt = record.indexOf(pathToken);
        SendReaction r{SendReaction::Accepted};
        if (idAt >= 0 && pathAt > idAt) {
            r.id = record.mid(idAt + idToken.size(), pathAt - idAt - idToken.size());
            const Reported rep = reported(record, pathToken, matchPath);
            r.path = rep.path;
            r.text = rep.shown;
        }
        out << line(QStringLiteral("<b>Die Rechnung Nr ") + QString::number(invoiceNumber(r.text))
                    + QStringLiteral(" wurde erfolgreich versandt</b>. Die ID von MediData lautet bei dieser Rechnung: ")
                    + r.id.toHtmlEscaped() + QStringLiteral("<br>"))
            << r;
    }
    return out + closing;
}

} // namespace SendOutput
} // namespace P5
