// The provider's reduction of the AL factor.
#include "pricingcontext.h"

#include "pinifile.h"
#include "practicedatabase.h"
#include "programfolder.h"
#include "psqlitedatabase.h"

// Resolves the provider number to its EAN in the practice database, then searches the list in
// vesk.ini for it. The fallback also answers when the database, the EAN or the ini file cannot be
// had.
bool providerReduction(const QString &therapistNr, bool fallback)
{
    const QString nr = therapistNr.trimmed();
    if (nr.isEmpty() || nr == QLatin1String("0"))
        return fallback;
    QString ean;
    {
        PSQLiteDatabase db;
        if (!connectDatabase(&db))
            return fallback;
        ean = db.firstRow(QStringLiteral("SELECT ean FROM therapeuten_1_vesk WHERE nr = ?;"), {nr})
                  .value(0)
                  .trimmed();
        db.close();
    }
    // An unknown provider number ends here too, since a missing row reads as an empty EAN.
    if (ean.isEmpty())
        return fallback;
    PIniFile ini(veskIniPath());
    if (!ini.isLoaded())
        return fallback;
    ini.setGroup(QStringLiteral("DavUzodo"));
    return ini.readListEntry(QStringLiteral("Reduktion_EAN_Liste"), QLatin1Char(';')).contains(ean);
}
