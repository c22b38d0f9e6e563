/*
 * Turns the text records of the MediData client into messages for the view and into counter and
 * progress values. handle looks for fixed marks in each record and returns messages and a wish to
 * end the client in Outcome, while the counts stay in the object from one call to the next. The
 * announced count has to come before the saved files, since it sets the digits and the total of
 * the counter. One object therefore follows one download.
 */
#include "responsedownload.h"

#include "lcdcount.h"
#include "medidataclient.h"
#include "mediportoutput.h"

using Platform::MediPortText::intAfter;
using Platform::MediPortText::valueAfter;

ResponseDownloadParser::Outcome ResponseDownloadParser::handle(const QStringList &records)
{
    Outcome out;
    // A copy, because the success mark is taken out of the record below.
    for (QString part : records) {
        const QString noConnection = QStringLiteral(" ERROR_NO_CONNECTION: ");
        if (part.contains(noConnection)) {
            // The client's and the server's texts are shown as written, never as markup.
            const QString error = valueAfter(part, noConnection).simplified().toHtmlEscaped();
            QString message = QStringLiteral("<b>Fehler: die Verbindung zum MediData-Server konnte nicht hergestellt werden.</b> ")
                              + error + QLatin1Char('.');
            if (error.contains(QLatin1String("Remotename konnte nicht")))
                message += QStringLiteral(" Wahrscheinlich haben Sie keine Internetverbindung oder eine Firewall sperrt den Zugang.<br>");
            out.messages << message;
            out.terminate = true;
            // Leaves the remaining records of the piece unread, as nothing can follow without a
            // connection.
            return out;
        }
        const QString successful = QStringLiteral(" CONNECTION_SUCCESSFULL ");
        if (part.contains(successful)) {
            part.remove(successful);
            out.messages << QStringLiteral("<b>Die Verbindung ist erfolgreich.</b><br>");
        }
        // No return here: the rest of this record and the records after it are still examined, so
        // files reported in the same piece are still counted.
        if (part.contains(QLatin1String(" CONNECTION_CLOSED "))) {
            out.messages << QStringLiteral("<b>Die Verbindung ist geschlossen.</b><br>");
            const QString closedError = QStringLiteral(" CONNECTION_CLOSED ERROR ");
            if (part.contains(closedError))
                out.messages << MediData::sentenceEnd(valueAfter(part, closedError).simplified())
                                    .toHtmlEscaped();
            out.messages << QStringLiteral("Schliessen Sie das Fenster.<br>");
            out.terminate = true;
        }
        const QString countToken = QStringLiteral(" GET_RESPONSES_COUNT : ");
        const int countAt = part.indexOf(countToken);
        if (countAt >= 0) {
            // The number up to the first "END" of the record.
            const int end = part.indexOf(QLatin1String("END"));
            const int start = countAt + countToken.size();
            bool ok = false;
            // An "END" that is missing or stands before the number gives 0, as does text that is
            // no number. Either way the download is treated as having no files.
            const int count = end > start ? part.mid(start, end - start).trimmed().toInt(&ok) : 0;
            m_announced = ok ? count : 0;
            if (m_announced == 0) {
                out.terminate = true;
                out.messages << QStringLiteral("<b>Keine Antwort-Dateien bei MediData gefunden.</b><br>");
                return out;
            }
            const QString n = QString::number(m_announced);
            // The digits have to be set before the text, which uses them, and they stay in force
            // for the saved files below.
            m_lcdDigits = LcdCount::digits(m_announced);
            m_lcdText = LcdCount::text(0, m_lcdDigits, m_announced);
            m_totalSteps = m_announced;
            out.messages << QStringLiteral("<b>") + n + QStringLiteral(" Dateien werden heruntergeladen, bitte warten ...</b><br>");
        }
        const QString savedToken = QStringLiteral(" RESPONSE_SAVED : ");
        const int savedAt = part.indexOf(savedToken);
        if (savedAt >= 0) {
            const int n = intAfter(part, savedToken);
            // The file name follows the "END" that closes the number, so the search starts behind
            // the mark. Without it the name stays empty, but the file still counts.
            const int end = part.indexOf(QLatin1String("END"), savedAt + savedToken.size());
            const QString name = end < 0
                                     ? QString()
                                     : valueAfter(part, QStringLiteral("END"), end).toHtmlEscaped();
            // The bar shows the number given in the record, while m_received counts the records
            // themselves. The closing message relies on the latter.
            m_progress = n;
            out.messages << QStringLiteral("Die ") + QString::number(n) + QStringLiteral(". Datei <font color=#00A000>")
                                + name + QStringLiteral("</font> wird heruntergeladen<br>");
            m_lcdText = LcdCount::text(n, m_lcdDigits, m_totalSteps);
            ++m_received;
        }
        // The client's word is not enough: with 3 files announced and 2 saved the message is left
        // out. The test for more than 0 keeps it from appearing when no count was announced.
        if (part.contains(QLatin1String(" ALL_RESPONSES_DOWNLOADED ")) && m_announced > 0 && m_announced == m_received)
            out.messages << QStringLiteral("<br><b>Alle Dateien wurden heruntergeladen.</b><br>");
    }
    return out;
}
