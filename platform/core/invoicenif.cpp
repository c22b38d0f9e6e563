// The NIF an invoice was made with.
#include "invoicenif.h"

#include <QPair>
#include <QRegularExpression>

namespace Platform {

QString archivedTherapistNif(const QString &mwstNrColumn)
{
    // Also turns tabs and line breaks into blanks and runs of blanks into one, so the pattern
    // needs to allow only the plain blank.
    const QString text = mwstNrColumn.simplified();
    // The first character must be a digit, so a text starting with letters fails at once, and so
    // does an empty one.
    static const QRegularExpression nifText(QStringLiteral("^[0-9][0-9. _-]*$"));
    return nifText.match(text).hasMatch() ? text : QString();
}

InvoiceNif invoiceNif(const QString &caseNif, const QString &providerColumn, const QString &today)
{
    InvoiceNif n;
    n.nif = caseNif.simplified();
    if (n.nif.isEmpty())
        n.nif = archivedTherapistNif(providerColumn);
    // Set before today's value is filled in: afterwards a NIF from the archive and one from today
    // could no longer be told apart. It stays false even when today's NIF is empty as well.
    n.archived = !n.nif.isEmpty();
    if (!n.archived)
        n.nif = today.simplified();
    return n;
}

QString invoiceNifNotice(const QString &invoiceNumber, const QString &nif)
{
    const QString number = invoiceNumber.trimmed();
    // With no NIF from today either, the notice says that none was put in, instead of showing
    // empty brackets.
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
    // simplified() first turns tabs and line breaks into blanks, so that removing the blanks takes
    // out all white space.
    const auto ean = [](const QString &text) { return text.simplified().remove(QLatin1Char(' ')); };
    InvoicePartyNumbers n;
    n.billerEan = ean(billerEan);
    n.billerZsr = billerZsr.trimmed();
    n.providerEan = ean(providerEan);
    // EAN and ZSR fall back separately: a provider with an EAN but no ZSR keeps that EAN and gets
    // the biller's ZSR.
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
    // Tested after the fallback, so it is reported only when both copies lack a ZSR. A biller
    // without one, beside a provider who has one, gives no line.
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

namespace {

// withInvoiceTerms() and invoiceTerms() both address these keys by position, so the order here
// must match the fields they are paired with there. The texts are stored with the invoices: a
// changed key would no longer be found in options already archived.
const char *const kDiagnosisKeys[] = {"standarddiagnose katalog", "standarddiagnose code", "standarddiagnose text"};
const char *const kBankKeys[] = {"bank zeile 1", "bank zeile 2", "bank zeile 3", "bank konto", "bank kunde"};

QString recordSeparator()
{
    return QStringLiteral("\n\u00a3\u00a3\u00a3\n");
}

} // namespace

QMap<QString, QString> invoiceOptionEntries(const QString &text)
{
    // When a key occurs twice, the later record wins.
    QMap<QString, QString> out;
    for (const QString &record : text.split(recordSeparator())) {
        const QStringList fields = record.split(QLatin1Char('\t'));
        // value() gives an empty text for a field that is not there, so a record without tabs is
        // entered with an empty value and an empty record is skipped.
        const QString key = fields.value(0).trimmed();
        if (!key.isEmpty())
            out.insert(key, fields.value(2).trimmed());
    }
    return out;
}

QString withInvoiceTerms(const QString &optionsText, const InvoiceTerms &terms)
{
    // Tabs separate the fields and line feeds enclose the record separator, so either one inside a
    // value would break the record apart on reading.
    const auto oneLine = [](QString v) {
        for (QChar &c : v)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                c = QLatin1Char(' ');
        return v.trimmed();
    };
    const QList<QPair<QString, QString>> values{
        {paymentPeriodOption(), QString::number(terms.paymentDays)},
        {supplementTLOption(), terms.supplementTL ? QStringLiteral("1") : QStringLiteral("0")},
        {QLatin1String(kDiagnosisKeys[0]), terms.diagnosisCatalogue},
        {QLatin1String(kDiagnosisKeys[1]), terms.diagnosisCode},
        {QLatin1String(kDiagnosisKeys[2]), terms.diagnosisText},
        {QLatin1String(kBankKeys[0]), terms.bankLine1},
        {QLatin1String(kBankKeys[1]), terms.bankLine2},
        {QLatin1String(kBankKeys[2]), terms.bankLine3},
        {QLatin1String(kBankKeys[3]), terms.bankAccountNumber},
        {QLatin1String(kBankKeys[4]), terms.bankCustomer}};
    QStringList entries;
    // Splitting an empty text would give one empty entry, and the result would then begin with a
    // separator.
    if (!optionsText.isEmpty())
        entries = optionsText.split(recordSeparator());
    for (const auto &value : values) {
        const QString entry = value.first + QStringLiteral("\tT\t") + oneLine(value.second);
        bool replaced = false;
        // Goes on after a match, so that duplicates of the key are all replaced. Otherwise an old
        // duplicate further back would win in invoiceOptionEntries(), which keeps the last one.
        for (QString &e : entries) {
            // The key is compared trimmed, as the reader takes it, so " zahlungsfrist " is
            // replaced and not added a second time.
            if (e.section(QLatin1Char('\t'), 0, 0).trimmed() == value.first) {
                e = entry;
                replaced = true;
            }
        }
        if (!replaced)
            entries << entry;
    }
    return entries.join(recordSeparator());
}

InvoiceTerms invoiceTerms(const QMap<QString, QString> &options, const InvoiceTerms &today)
{
    // Starts from today's terms, so a group the invoice lacks needs no further step. The three
    // archived flags copied along are each set anew below.
    InvoiceTerms t = today;
    bool number = false;
    const QString storedDays = options.value(paymentPeriodOption());
    const QString storedTL = options.value(supplementTLOption());
    const int days = storedDays.toInt(&number);
    // Period and remark count only together: "30" with no stored remark leaves both at today's
    // values. A missing or non-numeric period makes toInt() set number to false, so its 0 is not
    // used as a period.
    t.archived = number && (storedTL == QLatin1String("0") || storedTL == QLatin1String("1"));
    if (t.archived) {
        t.paymentDays = days;
        t.supplementTL = storedTL == QLatin1String("1");
    }
    // Asks whether the keys are there, not whether they hold text: three empty entries mean that
    // the invoice was made without a default diagnosis, and today's must not take their place.
    t.diagnosisArchived = options.contains(QLatin1String(kDiagnosisKeys[0]))
                          && options.contains(QLatin1String(kDiagnosisKeys[1]))
                          && options.contains(QLatin1String(kDiagnosisKeys[2]));
    if (t.diagnosisArchived) {
        t.diagnosisCatalogue = options.value(QLatin1String(kDiagnosisKeys[0]));
        t.diagnosisCode = options.value(QLatin1String(kDiagnosisKeys[1]));
        t.diagnosisText = options.value(QLatin1String(kDiagnosisKeys[2]));
    }
    // One missing key leaves the whole group at today's values, so the account number of one bank
    // never appears with the address lines of another.
    t.bankArchived = true;
    for (const char *key : kBankKeys)
        t.bankArchived = t.bankArchived && options.contains(QLatin1String(key));
    if (t.bankArchived) {
        t.bankLine1 = options.value(QLatin1String(kBankKeys[0]));
        t.bankLine2 = options.value(QLatin1String(kBankKeys[1]));
        t.bankLine3 = options.value(QLatin1String(kBankKeys[2]));
        t.bankAccountNumber = options.value(QLatin1String(kBankKeys[3]));
        t.bankCustomer = options.value(QLatin1String(kBankKeys[4]));
    }
    return t;
}

QString invoiceTermsNotice(const QString &invoiceNumber, const InvoiceTerms &terms)
{
    // Looks at the period and remark only; a diagnosis or bank taken from today gives no notice
    // here.
    if (terms.archived)
        return QString();
    return QStringLiteral("Die Rechnung %1 wurde ohne Zahlungsbedingungen archiviert; eingesetzt sind die "
                          "Zahlungsbedingungen von heute (Zahlungsfrist %2 Tage%3).")
        .arg(invoiceNumber.trimmed())
        .arg(terms.paymentDays)
        .arg(terms.supplementTL ? QStringLiteral(", Nachforderung der technischen Leistung vorbehalten")
                                : QString());
}

bool fillDefaultDiagnosis(const InvoiceTerms &terms, QString &catalogue, QString &code, QString &text)
{
    // Either a code or a text of its own keeps the default out. A catalogue alone does not count
    // as a diagnosis and is overwritten.
    if (code.trimmed().isEmpty() && text.trimmed().isEmpty()
        && (!terms.diagnosisCode.trimmed().isEmpty() || !terms.diagnosisText.trimmed().isEmpty())) {
        // All three are replaced together, since a code has its meaning only within its catalogue.
        catalogue = terms.diagnosisCatalogue;
        code = terms.diagnosisCode;
        text = terms.diagnosisText;
    }
    return !code.trimmed().isEmpty() || !text.trimmed().isEmpty();
}

} // namespace Platform
