// Rows, check positions and report of a metatariff being billed.
#include "metatariffadding.h"

#include "basetext.h"
#include "billingsettings.h"
#include "pinifile.h"
#include "positionadding.h"
#include "positionrow.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "servicegrid.h"

#include <QFileInfo>

using namespace ServiceColumn;

// Prepares the billing of a stored bundle: one query reads its positions, and each result row
// becomes a grid row and a ServicePosition at the same index, so both lists stay parallel. The
// report lines of the rule check are then searched for an error and wrapped in paragraphs for
// display. Whether the check blocks billing is a separate switch read from vesk.ini. The functions
// keep no state between calls.
MetatariffBundle metatariffBundle(PSQLiteDatabase &db, const QString &bundleNr, const QString &positionNr,
                                  const QString &dialogCount, const QString &date, const QString &session,
                                  const QString &patientNr, const QString &caseNr)
{
    MetatariffBundle bundle;
    // The loop below reads these columns by index (1 anz, 2 nr, 4 preis, 5 tpal, 9 liste, 10
    // bezif), so a column inserted in the middle of the list would shift them without any error.
    QString sql
        = QStringLiteral("SELECT metaNr,anz,nr,text,preis,tpal,tptl,tpw_al,total,liste,bezif "
                         "FROM metatarife_2_vesk WHERE trim(metaNr) = ?");
    // Older versions stored bundle and position numbers as typed, blanks included.
    QVariantList params{bundleNr.trimmed()};
    if (!positionNr.isEmpty()) {
        sql += QStringLiteral(" AND trim(nr) = ?");
        params.append(positionNr.trimmed());
    }
    if (db.exec(sql + QLatin1Char(';'), params) < 1 || !db.lastError().isEmpty())
        return bundle;
    const QString sessionValue = sessionText(session);
    for (const QStringList &m : db.rows()) {
        // The dialog's count applies to a single position only; a whole bundle keeps the count
        // stored with each of its positions.
        const QString count = positionNr.isEmpty() ? m.value(1) : dialogCount;
        QStringList row;
        for (int i = 0; i < Count; ++i)
            row << QString();
        row[Date] = dateToDisplay(date);
        row[Quantity] = count;
        row[Number] = m.value(2);
        row[List] = m.value(9);
        row[Session] = sessionValue;
        row[Art] = QStringLiteral("ambulatory");
        row[Reference] = m.value(10);
        bundle.rows.append(row);

        ServicePosition p;
        p.k_nr = patientNr;
        p.k_f_nr = caseNr;
        p.datum = date;
        p.anzahl = count;
        p.pos_nr = m.value(2);
        p.liste = m.value(9);
        p.session = 1;
        p.bezif = m.value(10);
        if (p.liste == QLatin1String("Talt")) {
            // For the rule check only; the row's amount comes from its pricing, which refuses
            // while the own tax-point value is not known.
            p.tpw = billingValue(BillingValue::OwnTariffTaxPoint).value;
            // Tax points win over a price: with tpal 12.5 and preis 50 only the points are set.
            // With tpal 0 and preis 50 the price is set and the tax-point value becomes 1.00, so
            // that the price is not multiplied by the practice's own value.
            p.tpal = isEmptyOrZero(m.value(5)) ? QString() : m.value(5);
            if (p.tpal.isEmpty()) {
                p.preis = isEmptyOrZero(m.value(4)) ? QString() : m.value(4);
                if (!p.preis.isEmpty())
                    p.tpw = QStringLiteral("1.00");
            }
        }
        bundle.positions.append(p);
    }
    return bundle;
}

bool reportHasError(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.toLower().contains(QLatin1String("fehler")))
            return true;
    }
    return false;
}

QStringList metatariffReportParagraphs(const QString &bundleNr, const QStringList &lines)
{
    static const QStringList words = {QStringLiteral("Eine Position"), QStringLiteral("Zwei Positionen"),
                                      QStringLiteral("Drei Positionen"), QStringLiteral("Vier Positionen"),
                                      QStringLiteral("Fünf Positionen"), QStringLiteral("Sechs Positionen"),
                                      QStringLiteral("Sieben Positionen"), QStringLiteral("Acht Positionen"),
                                      QStringLiteral("Neun Positionen")};
    const int n = lines.size();
    // The words cover 1 to 9, and the range test keeps the index inside the list: 3 gives "Drei
    // Positionen", 12 gives "12 Positionen" and an empty report "0 Positionen".
    const QString count = QStringLiteral("<br>")
                          + (n >= 1 && n <= 9 ? words.at(n - 1) : QString::number(n) + QStringLiteral(" Positionen"));
    QStringList paragraphs;
    paragraphs << QStringLiteral("<b>") + count + QStringLiteral(" des Metatarifs '") + bundleNr
                      + QStringLiteral("' zeigt der VESK-Validatior zur Nachbearbeitung an und ")
                      + (n == 1 ? QStringLiteral("sollte") : QStringLiteral("sollten"))
                      + QStringLiteral(" von Ihnen zuerst beim Metatarif neu erstellt werden:</b><br>");
    paragraphs << lines;
    return paragraphs;
}

bool metatariffCheckBlocks()
{
    // Each way of not knowing the setting ends in blocking: no file, a file that does not load,
    // and a missing entry through the default "EIN". Only an explicit switch-off lifts it.
    const QString file = veskIniPath();
    if (!QFileInfo::exists(file))
        return true;
    PIniFile ini(file);
    if (!ini.isLoaded())
        return true;
    ini.setGroup(QStringLiteral("Validatoren"));
    const QString value = ini.readEntry(QStringLiteral("VESK"), QStringLiteral("EIN"));
    const QString lower = value.toLower();
    return !(lower == QLatin1String("aus") || lower == QLatin1String("off") || value == QLatin1String("0"));
}
