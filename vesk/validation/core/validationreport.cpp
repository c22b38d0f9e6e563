// The texts of the validation result windows.
#include "validationreport.h"

#include "practicedatabase.h"
#include "psqlitedatabase.h"

// Builds the German report texts and window heights for validation results, and prepares the data
// a check starts from. Table cells become a position, and a stored patient case becomes birth
// date, sex and invoice texts; the entries come back as a list that is put under a heading with
// its count. Apart from the database read in caseValidationData, the functions work on their
// arguments alone and keep no state between calls.
QString reportCountWords(int entries)
{
    static const char *const words[] = {"Eine Position",      "Zwei Positionen",
                                        "Drei Positionen",    "Vier Positionen",
                                        "Fünf Positionen",    "Sechs Positionen",
                                        "Sieben Positionen",  "Acht Positionen",
                                        "Neun Positionen"};
    // The index is entries - 1, so only 1 to 9 fit the array; 0 or 10 goes on as digits, such as
    // "10 Positionen".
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
    // The parts add up: a case of mixed years with two entries and the invoice report gets 150 +
    // 100 + 300 = 550.
    int h = 100;
    if (!sameYear) {
        paragraphs << QStringLiteral("<br>Es sind in der Rechnung <b><u>nicht</u></b> alle Positionen vom selben Jahr!");
        // Sets h instead of adding to it, so this step must stay ahead of those that add.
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
    // value() gives an empty text beyond the end of the list, so a short row is accepted; cells 2
    // and 8 are not carried over.
    ServicePosition p;
    p.datum = today;
    p.anzahl = cells.value(0);
    p.pos_nr = cells.value(1);
    p.bezif = cells.value(3);
    p.preis = cells.value(4);
    p.tpal = cells.value(5);
    // An empty tpal takes the price, and "0.00" when that is empty too, so it never stays empty.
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

CaseValidationData caseValidationData(const QString &patientNr, const QString &caseNr)
{
    CaseValidationData data;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return data;
    db.exec(QStringLiteral("SELECT geb,geschlecht,gesetz_typ,zahl_gesetz,gesetz_grund,gar_bez,gar_name FROM "
                           "patienten_1_vesk WHERE nr = ? AND f_nr = ?;"),
            {patientNr, caseNr});
    const QStringList row = db.rows().value(0);
    db.close();
    // Tells only that the database was reached: a case without a row also gives true, with empty
    // birth date and sex.
    data.found = true;
    data.birthDate = row.value(0);
    data.sex = row.value(1);
    // The stored number is the index, so the order must stay: 2 is IVG and 3 MVG, the reverse of
    // TarVal::lawNumber.
    static const char *const laws[] = {"KVG", "UVG", "IVG", "MVG", "VVG", "Andere"};
    static const char *const reasons[] = {"Krankheit", "Unfall", "Mutterschaft", "Vorsorge", "Geburtsgebrechen"};
    const QString type = row.value(2).trimmed();
    bool lawOk = false, reasonOk = false;
    const int law = row.value(3).trimmed().toInt(&lawOk);
    const int reason = row.value(4).trimmed().toInt(&reasonOk);
    QString payment;
    if (type == QLatin1String("1"))
        payment = QStringLiteral("TP");
    else if (type == QLatin1String("0"))
        payment = QStringLiteral("TG");
    // toInt gives 0 for a text that is no number, which would read as "KVG"; lawOk keeps such a
    // case empty.
    const QString lawName = lawOk && law >= 0 && law <= 5 ? QString::fromLatin1(laws[law]) : QString();
    const QString reasonName = reasonOk && reason >= 0 && reason <= 4 ? QString::fromLatin1(reasons[reason]) : QString();
    const bool guardian = !row.value(5).trimmed().isEmpty() || !row.value(6).trimmed().isEmpty();
    data.invoiceCaseData = QStringList{patientNr, caseNr, payment, lawName, reasonName,
                                       guardian ? QStringLiteral("JA") : QStringLiteral("Nein")};
    return data;
}
