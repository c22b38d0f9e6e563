// Reading and writing the invoice date and number settings.
#include "invoicedefaults.h"

#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

namespace InvoiceDefaults {

namespace {

// Reads and writes single keys of the settings file and proposes the next invoice number from the
// database. Each call opens the file anew, so a read sees what was last saved. A file that cannot
// be loaded gives the fallback on reading and false on writing.
QString invoiceDefaultsRead(const char *group, const char *key, const QString &fallback)
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return fallback;
    ini.setGroup(QLatin1String(group));
    return ini.readEntry(QLatin1String(key), fallback);
}

bool invoiceDefaultsWrite(const char *group, const char *key, const QString &value)
{
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return false;
    ini.setGroup(QLatin1String(group));
    ini.writeEntry(QLatin1String(key), value);
    return ini.save(ini.fileName());
}

} // namespace

QDate storedDate()
{
    // "auto" is no ISO date, so it turns into an invalid date without a test of its own.
    return QDate::fromString(
        invoiceDefaultsRead("Rechnung", "Datum", QStringLiteral("auto")).trimmed(), Qt::ISODate);
}

QString storedNumber()
{
    return invoiceDefaultsRead("Rechnung", "Nummer", QStringLiteral("auto"));
}

QString proposedNumber(PSQLiteDatabase *db)
{
    // The cast compares numbers, not text, so 10 ranks above 9.
    db->exec(QStringLiteral("SELECT MAX(CAST(nr AS INTEGER)) FROM r_pdf_vesk;"));
    // An empty table gives NULL, which reads as 0 and leads to "1".
    const qint64 highest = db->rows().value(0).value(0).toLongLong();
    return QString::number(highest > 0 ? highest + 1 : 1);
}

bool writeDate(const QString &value)
{
    return invoiceDefaultsWrite("Rechnung", "Datum", value);
}

bool writeNumber(const QString &value)
{
    return invoiceDefaultsWrite("Rechnung", "Nummer", value);
}

bool writeTariffStart(const QString &value)
{
    return invoiceDefaultsWrite("Tariflisten", "Anzeige", value);
}

} // namespace InvoiceDefaults
