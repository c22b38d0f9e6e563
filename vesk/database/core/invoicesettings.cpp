/*
 * Answers questions about invoices from vesk.ini, opening the file again for each answer, so an
 * edited setting counts from the next call. Single values come through one reader that marks a
 * missing key. The start and end of the treatment period share one path: the rule is chosen from
 * the settings, then applied to the date. For the default diagnosis the terms of the day are
 * gathered first, then used to fill the caller's fields, and last the catalogue number may become
 * a name.
 */
#include "invoicesettings.h"

#include "pinifile.h"
#include "programfolder.h"
#include "workstationroles.h"

#include <QDate>

namespace {

// Stands for "key missing" in readEntry: no stored value can hold this character.
const QString kMissing = QStringLiteral("\x01");

QString iniPath()
{
    return veskIniPath();
}

// The value of [group] key, or kMissing when the file cannot be read or the key is missing.
QString readSetting(const QString &group, const QString &key)
{
    // An unreadable file and a missing key give the same marker, which callers can tell from a
    // value that is stored but blank.
    PIniFile ini(iniPath());
    if (!ini.isLoaded())
        return kMissing;
    ini.setGroup(group);
    return ini.readEntry(key, kMissing);
}

bool isOffWord(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("no") || v == QLatin1String("nein") || v == QLatin1String("off")
           || v == QLatin1String("0");
}

// The digits are left out on purpose of the caller: periodRule tests "2" itself, and "1" is its
// default, which changes no date.
bool isOnWord(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("ein") || v == QLatin1String("ja") || v == QLatin1String("yes")
           || v == QLatin1String("on");
}

// ServiceDate leaves the date alone, MonthLimit moves it to the edge of the month, and Automatic
// lets the kind of invoice decide.
enum class PeriodRule { ServiceDate, MonthLimit, Automatic };

// Reads [Kalendarium] once for one limit (Monatsbeginn or Monatsende).
PeriodRule periodRule(const QString &ownKey)
{
    PIniFile ini(iniPath());
    // These defaults lead to ServiceDate, so without a readable file the dates stay as they are.
    QString monthly = QStringLiteral("0");
    QString own = QStringLiteral("1");
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Kalendarium"));
        monthly = ini.readEntry(QStringLiteral("Monatsweise"), monthly);
        own = ini.readEntry(ownKey, own);
    }
    own = own.trimmed();
    // This test comes first, so Monatsweise overrides the own key: with Monatsweise "ja" and
    // Monatsende "auto", even a final invoice runs to the end of the month.
    if (isOnWord(monthly) || isOnWord(own) || own == QLatin1String("2"))
        return PeriodRule::MonthLimit;
    // The settings dialog offers "0" as its "Automatisieren" item, so it reads as "auto" too.
    if (own.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 || own == QLatin1String("0"))
        return PeriodRule::Automatic;
    return PeriodRule::ServiceDate;
}

// Applies the month limit to a dd.MM.yyyy or yyyyMMdd date and writes it back in its own form.
QString monthLimit(const QString &date, bool end)
{
    // A dot alone decides the format, for reading and for writing back.
    const bool dotted = date.contains(QLatin1Char('.'));
    const QString format = dotted ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyyMMdd");
    const QDate d = QDate::fromString(date.trimmed(), format);
    // An empty or unreadable date goes back untouched instead of becoming an empty text.
    if (!d.isValid())
        return date;
    // The month's real length is used: "15.02.2024" gives "29.02.2024" as its end, and "20240215"
    // gives "20240201" as its start.
    const QDate limit
        = end ? QDate(d.year(), d.month(), d.daysInMonth()) : QDate(d.year(), d.month(), 1);
    return limit.toString(format);
}

// Only the key of the limit asked for is read, so the start and the end can follow different
// rules.
QString periodLimit(const QString &date, const QString &invoiceKind, bool end)
{
    switch (periodRule(end ? QStringLiteral("Monatsende") : QStringLiteral("Monatsbeginn"))) {
    case PeriodRule::MonthLimit:
        return monthLimit(date, end);
    case PeriodRule::Automatic: {
        // A first invoice starts with its first service, a final invoice ends with its last one.
        const QLatin1String marker = end ? QLatin1String("schluss") : QLatin1String("erste");
        // Under the automatic rule a "Schlussrechnung" with last service on 12.03.2024 keeps that
        // day as its end, while its start still moves to 01.03.2024. An empty kind holds no marker
        // and gets the month limit.
        if (invoiceKind.contains(marker, Qt::CaseInsensitive))
            return date;
        return monthLimit(date, end);
    }
    case PeriodRule::ServiceDate:
        break;
    }
    return date;
}

} // namespace

QString therapistSetting(const QString &key, const QString &defaultValue)
{
    // The roles this workstation works as, once its start pinned them.
    QString held;
    // A pinned role wins over the file. When it is blank the default is returned and the file is
    // not asked.
    if (WorkstationRoles::pinned(key, &held))
        return held.trimmed().isEmpty() ? defaultValue : held;
    const QString value = readSetting(QStringLiteral("Therapeut"), key);
    if (value == kMissing || value.trimmed().isEmpty())
        return defaultValue;
    return value;
}

int billPaymentPeriod(int defaultDays)
{
    const QString value = readSetting(QStringLiteral("Rechnung"), QStringLiteral("Zahlungsfrist"));
    if (value == kMissing || value.trimmed().isEmpty())
        return defaultDays;
    // A text such as "30 Tage" is no number as a whole and gives 0, not the default.
    return value.trimmed().toInt(); // a value that is no number gives 0
}

bool billPreviewMarkOn()
{
    // The marker for a missing key is no off word, so the mark is on until it is switched off
    // explicitly.
    return !isOffWord(readSetting(QStringLiteral("Rechnung"), QStringLiteral("Vorschauzeichen")));
}

bool billWatermarkCopyOn()
{
    return !isOffWord(
        readSetting(QStringLiteral("Rechnung"), QStringLiteral("WasserzeichenKopie")));
}

bool billSupplementTLOn(bool defaultValue)
{
    const QString value
        = readSetting(QStringLiteral("Rechnung"), QStringLiteral("NachforderungTL"));
    if (value == kMissing)
        return defaultValue;
    // Stricter than isOnWord: "yes" or "on" count as false here.
    return value.trimmed().toLower() == QLatin1String("ja");
}

QString billCalendarMonthStart(const QString &date, const QString &invoiceKind)
{
    return periodLimit(date, invoiceKind, false);
}

QString billCalendarMonthEnd(const QString &date, const QString &invoiceKind)
{
    return periodLimit(date, invoiceKind, true);
}

QString diagnosisCatalogueName(const QString &catalogue)
{
    static const char *const names[] = {"ICD10", "Kt. V.", "Vertrag", "Freitext", "Geb.g.", "ICPC", ""};
    const QString c = catalogue.trimmed();
    // The length and digit tests keep the index within the seven names: "5" gives "ICPC", while
    // "10" comes back unchanged. A name such as "ICD10" also passes through, so a second call does
    // no harm.
    if (c.size() == 1 && c.at(0) >= QLatin1Char('0') && c.at(0) <= QLatin1Char('6'))
        return QLatin1String(names[c.at(0).unicode() - '0']);
    return catalogue;
}

bool invoiceDiagnosis(const Platform::InvoiceTerms &terms, QString &catalogue, QString &code, QString &text,
                      bool nameCatalogue)
{
    // Filling has to come before naming, because the default may bring in a catalogue number of
    // its own. The three texts are the caller's variables and are changed in place.
    const bool present = Platform::fillDefaultDiagnosis(terms, catalogue, code, text);
    if (nameCatalogue)
        catalogue = present ? diagnosisCatalogueName(catalogue) : QString();
    return present;
}

bool defaultDiagnosis(QString &catalogue, QString &code, QString &text, bool nameCatalogue)
{
    // The five empty strings only land in the bank fields of the terms.
    return invoiceDiagnosis(todaysInvoiceTerms(QString(), QString(), QString(), QString(), QString()), catalogue, code,
                            text, nameCatalogue);
}

Platform::InvoiceTerms todaysInvoiceTerms(const QString &slipLine1, const QString &slipLine2,
                                          const QString &slipLine3, const QString &slipAccount,
                                          const QString &slipCustomer)
{
    Platform::InvoiceTerms t;
    // This call and the next each open the file themselves, before it is opened once more for the
    // diagnosis. If it cannot be read, the terms still get 30 days and no supplement.
    t.paymentDays = billPaymentPeriod(30);
    t.supplementTL = billSupplementTLOn(false);
    PIniFile ini(iniPath());
    if (ini.isLoaded()) {
        ini.setGroup(QStringLiteral("Standarddiagnose"));
        t.diagnosisCatalogue = ini.readEntry(QStringLiteral("Katalog"), QStringLiteral("0"));
        t.diagnosisCode = ini.readEntry(QStringLiteral("Code"));
        t.diagnosisText = ini.readEntry(QStringLiteral("Text"));
    }
    // The bank details are not looked up here; they are taken over from the caller as given.
    t.bankLine1 = slipLine1;
    t.bankLine2 = slipLine2;
    t.bankLine3 = slipLine3;
    t.bankAccountNumber = slipAccount;
    t.bankCustomer = slipCustomer;
    return t;
}
