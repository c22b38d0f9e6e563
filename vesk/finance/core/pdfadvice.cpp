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
    const int end = text.indexOf(QLatin1String("Total"), start);
    const QString table = text.mid(start, end < 0 ? -1 : end - start);
    if (end >= 0) {
        // "Total", then the amount within the next lines.
        const QString after = text.mid(end + 5, 80);
        if (!after.startsWith(QLatin1String(" Gebühren"))) {
            static const QRegularExpression amount(
                QStringLiteral("^[^0-9]*?(\\d[\\d' ]*\\.\\d\\d)(?!\\d)"));
            const QRegularExpressionMatch m = amount.match(after);
            if (m.hasMatch())
                advice.total = m.captured(1).remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
        }
    }
    for (const QString &section : table.split(QStringLiteral("CHF "), Qt::SkipEmptyParts)) {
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
