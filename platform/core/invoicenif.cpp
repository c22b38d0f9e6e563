// The NIF an invoice was made with.
#include "invoicenif.h"

#include <QRegularExpression>

namespace Platform {

QString archivedTherapistNif(const QString &mwstNrColumn)
{
    const QString text = mwstNrColumn.simplified();
    static const QRegularExpression nifText(QStringLiteral("^[0-9][0-9. _-]*$"));
    return nifText.match(text).hasMatch() ? text : QString();
}

InvoiceNif invoiceNif(const QString &caseNif, const QString &providerColumn, const QString &today)
{
    InvoiceNif n;
    n.nif = caseNif.simplified();
    if (n.nif.isEmpty())
        n.nif = archivedTherapistNif(providerColumn);
    n.archived = !n.nif.isEmpty();
    if (!n.archived)
        n.nif = today.simplified();
    return n;
}

QString invoiceNifNotice(const QString &invoiceNumber, const QString &nif)
{
    const QString number = invoiceNumber.trimmed();
    if (nif.trimmed().isEmpty())
        return QStringLiteral("Die Rechnung %1 wurde ohne NIF-Nummer archiviert; es ist keine eingesetzt.")
            .arg(number);
    return QStringLiteral("Die Rechnung %1 wurde ohne NIF-Nummer archiviert; eingesetzt ist die NIF "
                          "des heutigen Leistungserbringers (%2).")
        .arg(number, nif.trimmed());
}

} // namespace Platform
