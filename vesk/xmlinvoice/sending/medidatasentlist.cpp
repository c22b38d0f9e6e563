/*
 * Prepares and evaluates a client run that asks MediData for the invoices already sent. The caller
 * turns two date texts into a range with completeRange, places it in the argument list and gives
 * that list to SentListRun. The run passes batches of log records to SentListParser, which keeps
 * the announced count, the received count and the collected tree text from one batch to the next
 * and answers with an Outcome. handleRecords turns this Outcome into signals and ends the client
 * when the parser asks for it.
 */
#include "medidatasentlist.h"

#include "lcdcount.h"

namespace MediData {

namespace {

// Accepts a longer text too, since completeRange keeps the first eight characters. A part that is
// no number, as in "2024ab01", gives an invalid date, which counts as no date given.
QDate dateOf(const QString &ymd)
{
    if (ymd.size() < 8)
        return QDate();
    bool y = false, m = false, d = false;
    const QDate date(ymd.mid(0, 4).toInt(&y), ymd.mid(4, 2).toInt(&m), ymd.mid(6, 2).toInt(&d));
    return y && m && d ? date : QDate();
}

// "dd.MM.yyyy" of a "yyyyMMdd" text.
QString dotted(const QString &ymd)
{
    return ymd.mid(6, 2) + QLatin1Char('.') + ymd.mid(4, 2) + QLatin1Char('.') + ymd.mid(0, 4);
}

// The value of token up to the first "END" of the record; after the token when that "END" lies
// before it.
QString valueToFirstEnd(const QString &record, const QString &token)
{
    const int at = record.indexOf(token);
    if (at < 0)
        return QString();
    const int start = at + token.size();
    // The first search starts at the beginning of the record, so an "END" in front of the token
    // gives an end below start and the search is repeated behind the token. Without any "END"
    // there the value runs to the end of the record.
    int end = record.indexOf(QLatin1String("END"));
    if (end < start)
        end = record.indexOf(QLatin1String("END"), start);
    return end < 0 ? record.mid(start) : record.mid(start, end - start);
}

} // namespace

// With 2024-03-15 as today, "" and "20240310" give 01.01.2008 and 10.03.2024, "20240301" and ""
// give 01.03.2024 and 15.03.2024, and two empty texts give 01.01.2009 and 15.03.2024.
DateRange completeRange(const QString &fromYmd, const QString &toYmd, const QDate &today)
{
    QString from = dateOf(fromYmd).isValid() ? fromYmd.left(8) : QString();
    QString to = dateOf(toYmd).isValid() ? toYmd.left(8) : QString();
    const QString todayYmd = today.toString(QStringLiteral("yyyyMMdd"));
    if (from.isEmpty() && !to.isEmpty()) {
        from = QStringLiteral("20080101");
    } else if (!from.isEmpty() && to.isEmpty()) {
        to = todayYmd;
    } else if (from.isEmpty() && to.isEmpty()) {
        from = QStringLiteral("20090101");
        to = todayYmd;
    }
    return {dotted(from), dotted(to)};
}

// p must end with a slash, because the folder names are appended to it directly. The values carry
// no option names, so their place in the list is all that tells them apart.
QStringList sentListArguments(const QString &p, const QString &timeOut, const QString &sender, const DateRange &range)
{
    return {p,
            p + QStringLiteral("medidata/temp_S"),
            p + QStringLiteral("medidata/log_S/"),
            p + QStringLiteral("medidata/"),
            firstServer(),
            secondServer(),
            timeOut,
            QStringLiteral("getAllInvoicesSend"),
            sender,
            requestSchemaLocation(),
            range.from,
            range.to};
}

QString documentTreeText(const QString &data)
{
    QString text;
    const QStringList pairs = data.split(QStringLiteral(";|;"), Qt::SkipEmptyParts);
    for (int i = 0; i < pairs.size(); ++i) {
        const QStringList parts = pairs[i].split(QStringLiteral(";;"));
        // Pair 0 gets no tab, pairs 1 to 10 get one, pair 11 and later two. parts.value() gives an
        // empty text for a missing value, so a label alone still makes a row.
        const QString indent = i == 0 ? QString() : i <= 10 ? QStringLiteral("\t") : QStringLiteral("\t\t");
        text += indent + parts.value(0) + QLatin1Char('\t') + parts.value(1) + QLatin1Char('\n');
    }
    return text;
}

// Progress, total steps and the counter text stay as they are, so the progress window keeps its
// last figures after the end.
void SentListParser::reset()
{
    m_expected = 0;
    m_received = 0;
    m_data.clear();
}

SentListParser::Outcome SentListParser::handle(const QStringList &records)
{
    Outcome out;
    for (QString record : records) {
        // True ends the whole batch here: records behind this one are not looked at, and the
        // caller gets what was gathered so far.
        if (handleSharedTokens(record, out.messages, out.terminate))
            return out;

        const QString countToken = QStringLiteral(" GET_DOCUMENTS_COUNT : ");
        if (record.contains(countToken)) {
            bool ok = false;
            const int n = valueToFirstEnd(record, countToken).trimmed().toInt(&ok);
            // A count that is no number is treated like 0: the client is ended with the "nothing
            // found" message.
            m_expected = ok ? n : 0;
            if (m_expected <= 0) {
                m_expected = 0;
                out.terminate = true;
                out.messages << QStringLiteral("<b>Keine versandten Dateien bei MediData gefunden.</b><br>");
                return out;
            }
            const QString count = QString::number(m_expected);
            m_totalSteps = m_expected;
            m_lcdDigits = LcdCount::digits(m_expected);
            m_lcdText = LcdCount::text(0, m_lcdDigits, m_expected);
            out.messages << QStringLiteral("<b>") + count + QStringLiteral(" Dateien werden heruntergeladen, bitte warten ...</b><br>");
            m_resultBuilt = true;
            out.buildResult = true;
        }

        const QString stepToken = QStringLiteral(" GET_DOCUMENTS_STEP : ");
        const int stepAt = record.indexOf(stepToken);
        if (stepAt >= 0) {
            const int k = Platform::MediPortText::intAfter(record, stepToken);
            // The file name stands behind the "END" that closes the step number. It is escaped
            // because the message is shown as HTML.
            const int end = record.indexOf(QLatin1String("END"), stepAt + stepToken.size());
            const QString name
                = end < 0 ? QString()
                          : Platform::MediPortText::valueAfter(record, QStringLiteral("END"), end)
                                .toHtmlEscaped();
            m_progress = k;
            out.messages << QStringLiteral("Die ") + QString::number(k) + QStringLiteral(". Datei <font color=#00A000>") + name
                                + QStringLiteral("</font> wird heruntergeladen<br>");
            m_lcdText = LcdCount::text(k, m_lcdDigits, m_totalSteps);
        }

        const QString dataToken = QStringLiteral(" GET_DOCUMENT_DATA : ");
        // Documents count from the announcement on, and one without any pairs adds nothing to
        // m_received.
        if (m_resultBuilt && record.contains(dataToken)) {
            const QString text = documentTreeText(valueToFirstEnd(record, dataToken));
            if (!text.isEmpty()) {
                m_data += text;
                ++m_received;
            }
        }

        if (m_resultBuilt && m_expected > 0 && m_received == m_expected) {
            out.showResult = true;
            // The text must be copied before reset() empties m_data. reset() also sets m_expected
            // to 0, so a later record of the same batch cannot report the result a second time.
            out.resultText = m_data;
            reset();
            out.terminate = true;
        }

        const QString errorToken = QStringLiteral(" EXCEPTION_ERROR GetAllSentDocuments: ");
        if (record.contains(errorToken)) {
            out.messages << valueToFirstEnd(record, errorToken).toHtmlEscaped()
                                + QStringLiteral("<br>");
            reset();
            out.terminate = true;
        }
    }
    return out;
}

SentListRun::SentListRun(const QString &programFolder, const QStringList &arguments, QObject *parent)
    : QObject(parent),
      m_folder(programFolder),
      m_arguments(arguments),
      m_client(programFolder + QStringLiteral("medidata/XMLinvoices/vesk_getInvoices.log"), ClientRun::Utf8Log)
{
    connect(&m_client, &ClientRun::records, this, &SentListRun::handleRecords);
    connect(&m_client, &ClientRun::ended, this, &SentListRun::finished);
}

bool SentListRun::start()
{
    return m_client.start(Platform::ExternalProgram::MediPortSentList, m_folder + QStringLiteral("medidata\\mediPortAppl_S.exe"),
                          m_arguments, m_folder + QStringLiteral("medidata"));
}

// resultAnnounced goes out before resultComplete, so that a batch holding both the count and the
// last document still has its window made before the text arrives. The client is ended last.
void SentListRun::handleRecords(const QStringList &records)
{
    const SentListParser::Outcome outcome = m_parser.handle(records);
    for (const QString &m : outcome.messages)
        emit message(m);
    emit countersChanged();
    if (outcome.buildResult)
        emit resultAnnounced();
    if (outcome.showResult)
        emit resultComplete(outcome.resultText);
    if (outcome.terminate)
        m_client.terminateClient();
}

} // namespace MediData

#include "moc_medidatasentlist.cpp"
