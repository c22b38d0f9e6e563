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

InvoicePartyNumbers archivedPartyNumbers(const QString &invoiceNumber, const QString &billerEan,
                                         const QString &billerZsr, const QString &providerEan,
                                         const QString &providerZsr)
{
    const auto ean = [](const QString &text) { return text.simplified().remove(QLatin1Char(' ')); };
    InvoicePartyNumbers n;
    n.billerEan = ean(billerEan);
    n.billerZsr = billerZsr.trimmed();
    n.providerEan = ean(providerEan);
    if (n.providerEan.isEmpty())
        n.providerEan = n.billerEan;
    n.providerZsr = providerZsr.trimmed();
    if (n.providerZsr.isEmpty())
        n.providerZsr = n.billerZsr;
    const QString number = invoiceNumber.trimmed();
    const auto name = [&n, &number](const QString &value, const char *what) {
        if (value.isEmpty())
            n.missing << QStringLiteral("Die Rechnung %1 wurde ohne %2 archiviert; bitte in der "
                                        "archivierten Rechnung ergänzen.")
                             .arg(number, QString::fromLatin1(what));
    };
    // The provider's EAN is empty only with the biller's.
    name(n.billerEan, "EAN-Nummer des Rechnungsstellers");
    name(n.providerZsr, "ZSR-Nummer des Leistungserbringers");
    return n;
}

QString paymentPeriodOption()
{
    return QStringLiteral("zahlungsfrist");
}

QString supplementTLOption()
{
    return QStringLiteral("tl vorbehalt");
}

InvoiceTerms invoiceTerms(const QString &storedDays, const QString &storedTL, int todayDays, bool todayTL)
{
    InvoiceTerms t;
    bool number = false;
    const int days = storedDays.trimmed().toInt(&number);
    t.archived = number && (storedTL.trimmed() == QLatin1String("0") || storedTL.trimmed() == QLatin1String("1"));
    t.paymentDays = t.archived ? days : todayDays;
    t.supplementTL = t.archived ? storedTL.trimmed() == QLatin1String("1") : todayTL;
    return t;
}

QString invoiceTermsNotice(const QString &invoiceNumber, const InvoiceTerms &terms)
{
    if (terms.archived)
        return QString();
    return QStringLiteral("Die Rechnung %1 wurde ohne Zahlungsbedingungen archiviert; eingesetzt sind die "
                          "Zahlungsbedingungen von heute (Zahlungsfrist %2 Tage%3).")
        .arg(invoiceNumber.trimmed())
        .arg(terms.paymentDays)
        .arg(terms.supplementTL ? QStringLiteral(", Nachforderung der technischen Leistung vorbehalten")
                                : QString());
}

} // namespace Platform
