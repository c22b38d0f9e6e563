// Medicament codes of the scanner field.
#include "medicamentscan.h"

#include "cataloguereading.h"
#include "medicamentean.h"
#include "medicamentmonths.h"
#include "psqlitedatabase.h"

#include <QDate>
#include <QStringList>

// Turns the text of the scanner field into a Swissmedic number in three steps: the text is
// stripped and accepted in one of two lengths, a 13-character code is tested for digits and its
// check digit, and the code is looked up in MEDIKAMENTE for a date. An empty result of the first
// step means the code is not complete yet. The steps share no state, and the look-up tests neither
// digits nor check digit itself, so the error has to be asked for before it.
QString completeScannedCode(const QString &text)
{
    QString code = text.trimmed();
    code.remove(QLatin1Char(' '));
    const bool ean = code.size() == 13 && code.startsWith(QLatin1String("7680"));
    // Without the exclusion, the first eight characters of an EAN still being typed, such as
    // 76801234, would already count as a Swissmedic number.
    const bool swissmedic = code.size() == 8 && !code.startsWith(QLatin1String("7680"));
    return ean || swissmedic ? code : QString();
}

QString scannedCodeError(const QString &code)
{
    if (code.size() != 13)
        return QString();
    for (const QChar c : code) {
        if (!c.isDigit())
            return QStringLiteral("Der EAN-Code %1 enthält andere Zeichen als Ziffern. Bitte "
                                  "scannen Sie ihn erneut.")
                .arg(code);
    }
    if (completeMedicamentEan(code.left(12)) != code)
        return QStringLiteral(
                   "Die Prüfziffer des EAN-Codes %1 stimmt nicht. Bitte scannen Sie ihn erneut.")
            .arg(code);
    return QString();
}

QString scannedSwissmedicNumber(const QString &code, const QString &wantedDate)
{
    if (code.isEmpty())
        return QString();
    CatalogueReading reading;
    PSQLiteDatabase *catalogue = reading.database();
    if (!catalogue)
        return QString();
    PSQLiteDatabase &db = *catalogue;
    QString date = wantedDate;
    // Only the default date is moved into the range of the list; a date passed in is used as it
    // is. Dates are compared as text, which orders them correctly because yyyyMMdd has a fixed
    // width.
    if (date.isEmpty()) {
        date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        if (db.exec(QStringLiteral("SELECT MIN(DAT_VON) FROM MEDIKAMENTE;")) > 0) {
            const QString first = db.rows().value(0).value(0);
            if (!first.isEmpty() && date < first)
                date = first;
        }
        // The newest month is that of the official lists: own medicaments are often valid
        // for ever.
        if (db.exec(newestOfficialMedicamentMonthSql())
            > 0) {
            const QString last = db.rows().value(0).value(0);
            if (!last.isEmpty() && date > last)
                date = last;
        }
    }
    // Drops the leading 7680 and the final check digit: 7680123456789 gives 12345678.
    const QString number = code.size() == 13 ? code.mid(4, 8) : code;
    QString found;
    if (db.exec(QStringLiteral("SELECT SM_NR FROM MEDIKAMENTE WHERE SM_NR = ? AND DAT_VON <= ? AND DAT_BIS >= ?;"),
                {number, date, date})
        > 0)
        found = db.rows().value(0).value(0);
    return found;
}
