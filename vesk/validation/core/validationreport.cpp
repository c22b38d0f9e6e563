// The texts of the validation result windows.
#include "validationreport.h"

QString reportCountWords(int entries)
{
    static const char *const words[] = {"Eine Position",      "Zwei Positionen",
                                        "Drei Positionen",    "Vier Positionen",
                                        "Fünf Positionen",    "Sechs Positionen",
                                        "Sieben Positionen",  "Acht Positionen",
                                        "Neun Positionen"};
    if (entries >= 1 && entries <= 9)
        return QStringLiteral("<br>") + QString::fromUtf8(words[entries - 1]);
    return QStringLiteral("<br>") + QString::number(entries) + QStringLiteral(" Positionen");
}

QStringList metatariffReportParagraphs(const QStringList &entries, const QString &today)
{
    if (entries.isEmpty())
        return QStringList();
    QStringList paragraphs;
    paragraphs << QStringLiteral("<b>") + reportCountWords(entries.size())
                      + QStringLiteral(" zeigt der VESK-Validatior zur Nachbearbeitung an, für das Datum ")
                      + today + QStringLiteral(":</b><br>");
    paragraphs << entries;
    return paragraphs;
}

int metatariffReportHeight(int entries)
{
    return 100 + 50 * entries;
}

QStringList caseReportParagraphs(const QStringList &entries, bool sameYear, bool invoiceDataOk,
                                 const QString &invoiceReport, int *height)
{
    QStringList paragraphs;
    int h = 100;
    if (!sameYear) {
        paragraphs << QStringLiteral("<br>Es sind in der Rechnung <b><u>nicht</u></b> alle Positionen vom selben Jahr!");
        h = 150;
    }
    if (!entries.isEmpty()) {
        paragraphs << QStringLiteral("<b>") + reportCountWords(entries.size())
                          + QStringLiteral(" zeigt der VESK-Validatior zur Nachbearbeitung an:</b><br>");
        paragraphs << entries;
        h += 50 * entries.size();
    }
    if (!invoiceDataOk) {
        paragraphs << invoiceReport;
        h += 300;
    }
    if (height)
        *height = h;
    return paragraphs;
}

ServicePosition metatariffPosition(const QStringList &cells, const QString &today)
{
    ServicePosition p;
    p.datum = today;
    p.anzahl = cells.value(0);
    p.pos_nr = cells.value(1);
    p.bezif = cells.value(3);
    p.preis = cells.value(4);
    p.tpal = cells.value(5);
    if (p.tpal.isEmpty())
        p.tpal = p.preis;
    if (p.tpal.isEmpty())
        p.tpal = QStringLiteral("0.00");
    p.tptl = cells.value(6);
    p.tpw = cells.value(7);
    p.total = cells.value(9);
    p.liste = cells.value(10);
    return p;
}

bool datesOfSameYear(const QStringList &dates)
{
    if (dates.isEmpty())
        return true;
    const QString year = dates.first().trimmed().right(4);
    for (const QString &d : dates) {
        if (d.trimmed().right(4) != year)
            return false;
    }
    return true;
}
