// PostFinance PDF advices.
#include "pdfadvice.h"

#include <QRegularExpression>

namespace {

QString pdfAdviceAfterLabel(const QString &text, const QString &label)
{
    const int at = text.indexOf(label);
    if (at < 0)
        return QString();
    const int from = at + label.size();
    const int end = text.indexOf(QLatin1Char('\n'), from);
    return text.mid(from, end < 0 ? -1 : end - from).simplified();
}

} // namespace

namespace Bookkeeping {

PdfAdvice pdfAdviceFromText(const QString &text, const QString &fileName)
{
    PdfAdvice advice;
    advice.executionDate = pdfAdviceAfterLabel(text, QStringLiteral("Ausführungsdatum:"));
    advice.orderId = pdfAdviceAfterLabel(text, QStringLiteral("Sammelauftrags-ID:"));
    advice.fees = pdfAdviceAfterLabel(text, QStringLiteral("Total Gebühren CHF"));

    QString header = QStringLiteral("Wäh-\nrung\nWäh-\nrung\n");
    int start = text.indexOf(header);
    if (start < 0) {
        header = QStringLiteral("Währ\nung\nWähr\nung\n");
        start = text.indexOf(header);
    }
    if (start < 0)
        return advice;
    start += header.size();
    // The table ends at the advice's own total line: "Total" at the start of a line, then the
    // amount (on that line, perhaps after "CHF", or alone on the next). A payment text may hold "Total" too
    // ("Total Miete April"), and "Total Gebühren" is the fees.
    int end = -1;
    static const QRegularExpression amountOnly(
        QStringLiteral("^(?:CHF\\s*)?(\\d[\\d' ]*\\.\\d\\d)$"));
    int lineStart = start;
    while (lineStart < text.size() && end < 0) {
        int lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QString line = text.mid(lineStart, lineEnd - lineStart).trimmed();
        if (line.startsWith(QLatin1String("Total"))) {
            QString rest = line.mid(5).trimmed();
            if (rest.isEmpty() || rest == QLatin1String("CHF")) {
                // The amount alone on the next line that holds anything ("CHF 80.00" there
                // would be the next payment).
                int next = lineEnd + 1;
                while (next < text.size()) {
                    int nextEnd = text.indexOf(QLatin1Char('\n'), next);
                    if (nextEnd < 0)
                        nextEnd = text.size();
                    rest = text.mid(next, nextEnd - next).trimmed();
                    if (!rest.isEmpty())
                        break;
                    next = nextEnd + 1;
                }
                if (rest.startsWith(QLatin1String("CHF")))
                    rest.clear();
            }
            const QRegularExpressionMatch m = amountOnly.match(rest);
            if (m.hasMatch()) {
                end = lineStart;
                advice.total = m.captured(1).remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
            }
        }
        lineStart = lineEnd + 1;
    }
    const QString table = text.mid(start, end < 0 ? -1 : end - start);
    // A payment begins at a line that starts with "CHF" and its amount; "CHF " within a payment's
    // text ("Miete CHF 500.00 bezahlt") is part of that text.
    static const QRegularExpression paymentStart(
        QStringLiteral("^CHF (?=\\d[\\d' ]*\\.\\d\\d)"),
        QRegularExpression::MultilineOption);
    QStringList sections;
    int from = 0;
    for (QRegularExpressionMatchIterator it = paymentStart.globalMatch(table); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sections << table.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
    }
    sections << table.mid(from);
    sections.removeAll(QString());
    for (const QString &section : qAsConst(sections)) {
        if (section.count(QLatin1Char('\n')) > 25)
            advice.longPayments.append(advice.payments.size());
        const int point = section.indexOf(QLatin1Char('.'));
        const QString amount = point < 0 ? QString() : section.left(point + 3).simplified();
        const QString marker = QStringLiteral("Zusatzinformationen\n");
        const int info = section.indexOf(marker);
        const QString paymentText = info < 0 ? QString() : section.mid(info + marker.size());
        advice.payments.append({advice.executionDate, paymentText, amount, QString(), QString(),
                                QString(), advice.orderId, QString(), QString(),
                                QStringLiteral("Avis"), advice.fees, QString(), fileName});
    }
    return advice;
}

} // namespace Bookkeeping
