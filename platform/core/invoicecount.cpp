/*
 * Decides from the storno value whether an invoice counts, once for a value already read and
 * otherwise as text for an SQL condition. The SQL builders put names straight into the statement,
 * so each passes its argument through isSqlIdentifier() first.
 */
#include "invoicecount.h"

#include <QRegularExpression>

namespace Platform {

bool invoiceCounts(const QString &storno)
{
    return storno.trimmed() != QLatin1String("1");
}

bool isSqlIdentifier(const QString &name)
{
    static const QRegularExpression identifier(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return identifier.match(name).hasMatch();
}

QString invoiceCountsSql(const QString &invoice)
{
    if (!isSqlIdentifier(invoice) || invoice.contains(QLatin1Char('.')))
        return QStringLiteral("0");
    // COALESCE lets a NULL storno count, as the empty text does in invoiceCounts().
    return QStringLiteral("COALESCE(TRIM(%1.storno),'') != '1'").arg(invoice);
}

QString invoiceCancelledSql(const QString &invoice)
{
    // A refused alias makes this condition false too, not the opposite of invoiceCountsSql().
    if (!isSqlIdentifier(invoice) || invoice.contains(QLatin1Char('.')))
        return QStringLiteral("0");
    return QStringLiteral("COALESCE(TRIM(%1.storno),'') = '1'").arg(invoice);
}

QString invoiceOfNumberCountsSql(const QString &numberColumn)
{
    if (!isSqlIdentifier(numberColumn))
        return QStringLiteral("0");
    return QStringLiteral("EXISTS (SELECT 1 FROM r_vesk counted WHERE counted.nr = %1 AND %2)")
        .arg(numberColumn, invoiceCountsSql(QStringLiteral("counted")));
}

} // namespace Platform
