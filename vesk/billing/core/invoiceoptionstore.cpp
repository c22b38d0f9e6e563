// Stored invoice options.
#include "invoiceoptionstore.h"

#include "psqlitedatabase.h"

namespace InvoiceOptionStore {

// Builds, reads and stores the option text of an invoice as one string of keyed entries joined by
// a fixed separator. entry and entrySeparator define the format that fromRecord writes and valueOf
// takes apart, so the three must change together. fromInvoiceRow reduces a row of r_vesk to a
// small data record and passes it through fromRecord, which gives both sources the same entries.
// The remaining functions move finished texts in and out of r_opt_vesk by invoice number, patient
// and case without looking inside them.
QString entrySeparator()
{
    return QStringLiteral("\n\u00a3\u00a3\u00a3\n");
}

// The parts are joined unescaped and valueOf finds them by position, so key and kind must not be
// empty and no part may hold a tab. The value may be empty and may span several lines.
QString entry(const QString &key, const QString &kind, const QString &value)
{
    return key + QLatin1Char('\t') + kind + QLatin1Char('\t') + value;
}

QString valueOf(const QString &optionText, const QString &key)
{
    // A text without the mark has no keyed entries to search. The mark exists only between
    // entries, so a text of one single entry also gives an empty result.
    if (!optionText.contains(QStringLiteral("\u00a3\u00a3\u00a3")))
        return QString();
    for (const QString &record : optionText.split(entrySeparator())) {
        // An empty value leaves only key and kind after the split, and value(2) then returns an
        // empty string instead of failing. An empty kind would be dropped as well and move the
        // value to index 1, where it is not looked for.
        const QStringList fields = record.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        // The comparison is exact, including case and umlauts, and the first entry with the key
        // wins.
        if (fields.value(0) == key)
            return fields.value(2);
    }
    return QString();
}

// Each line becomes either an index written as "0" or "1" or a plain text. Keys missing from the
// record read as empty, so a sparse record such as the one fromInvoiceRow builds still gives the
// full list of entries, with a deposit of "0.00".
QString fromRecord(const QMap<QString, QString> &data)
{
    // simplified() trims and folds inner white space to single blanks, line breaks included. The
    // remark below bypasses this helper and is read straight from the record, which keeps its line
    // breaks.
    const auto v = [&data](const char *key) { return data.value(QLatin1String(key)).simplified(); };
    const auto choice = [](bool second) { return second ? QStringLiteral("1") : QStringLiteral("0"); };
    // The kind is matched by the part "schluss" in any case: "Schlussrechnung" gives index 1,
    // while "Zwischenrechnung" and "Nachtragsrechnung" both give 0.
    const QString kind = v("rechnungArt");
    const QStringList entries{
        entry(QStringLiteral("rechnungsart"), QStringLiteral("cI"),
              choice(kind.contains(QLatin1String("schluss"), Qt::CaseInsensitive))),
        entry(QStringLiteral("vergütungsart"), QStringLiteral("cI"), choice(v("verguetungArt") == QLatin1String("TP"))),
        entry(QStringLiteral("bemerkung"), QStringLiteral("T"), data.value(QStringLiteral("bemerkZeileZwei"))),
        entry(QStringLiteral("betrag chf"), QStringLiteral("T"),
              v("anzahlung").isEmpty() ? QStringLiteral("0.00") : v("anzahlung")),
        entry(QStringLiteral("datum der anz"), QStringLiteral("T"), v("dateAnzahlung")),
        entry(QStringLiteral("titel links 1"), QStringLiteral("cI"), QStringLiteral("0")),
        entry(QStringLiteral("titel rechts 1"), QStringLiteral("cI"), QStringLiteral("0")),
        entry(QStringLiteral("kopie 1"), QStringLiteral("cI"), choice(v("kopie_1") == QLatin1String("Ja"))),
        entry(QStringLiteral("titel links 2"), QStringLiteral("cI"), QStringLiteral("0")),
        entry(QStringLiteral("titel rechts 2"), QStringLiteral("cI"), QStringLiteral("0")),
        entry(QStringLiteral("kopie 2"), QStringLiteral("cI"), choice(v("kopie_2") == QLatin1String("Ja"))),
        entry(QStringLiteral("versnr"), QStringLiteral("cI"), QStringLiteral("0")),
        entry(QStringLiteral("fallnr"), QStringLiteral("cI"), QStringLiteral("0")),
        entry(QStringLiteral("falldatum"), QStringLiteral("T"), v("fallDatum")),
        // The employer line lists nothing first, then the case's employer.
        entry(QStringLiteral("betrieb"), QStringLiteral("cI"), choice(!v("betriebNrName").isEmpty())),
        entry(QStringLiteral("erbringungsort"), QStringLiteral("cI"), choice(v("erbringOrt") == QLatin1String("Spital"))),
    };
    return entries.join(entrySeparator());
}

// Works in two steps: the row's codes are turned into the words a data record uses, then
// fromRecord turns those words into choice indexes. The words must therefore stay the ones
// fromRecord compares with, "schluss", "TP" and "Ja".
QString fromInvoiceRow(PSQLiteDatabase *db, const QString &number)
{
    db->exec(QStringLiteral("SELECT art,vergart,kopie FROM r_vesk WHERE nr = ?;"), {number});
    // A failed query and an unknown number both end here with an empty text.
    if (!db->lastError().isEmpty() || db->rows().isEmpty())
        return QString();
    const QStringList row = db->rows().first();
    const QString art = row.value(0).trimmed();
    // Only four keys are filled; remark, dates, employer and place of service stay missing and
    // take fromRecord's values for empty input.
    QMap<QString, QString> data;
    data[QStringLiteral("rechnungArt")] = art == QLatin1String("385")   ? QStringLiteral("Schlussrechnung")
                                          : art == QLatin1String("384") ? QStringLiteral("Nachtragsrechnung")
                                                                        : QStringLiteral("Zwischenrechnung");
    data[QStringLiteral("verguetungArt")] = row.value(1).trimmed();
    data[QStringLiteral("kopie_1")] = row.value(2).trimmed() == QLatin1String("1") ? QStringLiteral("Ja")
                                                                                   : QStringLiteral("Nein");
    // The copy of a Tiers payant invoice is a copy, as a new invoice's dialog presets it.
    data[QStringLiteral("kopie_2")] = data.value(QStringLiteral("verguetungArt")) == QLatin1String("TP")
                                          ? QStringLiteral("Ja") : QStringLiteral("Nein");
    return fromRecord(data);
}

// The highest number is searched in code after a numeric conversion, so 1000 ranks above 999 even
// where the column holds text.
QString latestForCase(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT nr,opt FROM r_opt_vesk WHERE pat_nr = ? AND pat_fallnr = ?;"),
             {patientNr, caseNr});
    // Starting below 0 lets a row with number 0 be taken when the case has nothing higher.
    qlonglong best = -1;
    QString text;
    for (const QStringList &row : db->rows()) {
        const qlonglong nr = row.value(0).toLongLong(); // no number reads as 0
        // The comparison includes equality so that a later row replaces an earlier one with the
        // same number: rows 12, 0, 12 give the text of the third.
        if (nr >= best) {
            best = nr;
            text = row.value(1);
        }
    }
    return text;
}

QString forInvoice(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                   const QString &caseNr)
{
    db->exec(QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = ? AND pat_nr = ? AND pat_fallnr = ?;"),
             {number, patientNr, caseNr});
    const QList<QStringList> rows = db->rows();
    // If several rows share the key, the last one returned is used.
    return rows.isEmpty() ? QString() : rows.last().value(0);
}

bool storeForInvoice(PSQLiteDatabase *db, const QString &number, const QString &patientNr,
                     const QString &caseNr, const QString &optionText, QString *error)
{
    // The order number, patient, case must match the placeholders of both WHERE clauses. The
    // update puts the text in front of this list because SET opt comes first.
    const QVariantList key{number, patientNr, caseNr};
    db->exec(QStringLiteral("SELECT nr FROM r_opt_vesk WHERE nr = ? AND pat_nr = ? AND pat_fallnr = ?;"),
             key);
    // Looking first avoids a second row for the same key. The insert below names its columns in
    // another order, so it lists its values itself instead of using the key.
    if (db->lastError().isEmpty() && db->rowCount() > 0)
        db->exec(QStringLiteral("UPDATE r_opt_vesk SET opt = ? WHERE nr = ? AND pat_nr = ? AND pat_fallnr = ?;"),
                 QVariantList{optionText} + key);
    else
        db->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt,pat_nr,pat_fallnr) VALUES (?,?,?,?);"),
                 {number, optionText, patientNr, caseNr});
    // The message is that of the last statement run, the update or the insert, and it is empty on
    // success. A caller that passes no pointer still learns the outcome from the return value.
    if (error)
        *error = db->lastError();
    return db->lastError().isEmpty();
}

bool storeForPreview(PSQLiteDatabase *db, const QString &patientNr, const QString &caseNr,
                     const QString &optionText, QString *error)
{
    // Number "0" keeps the preview apart from numbered invoices. As the key also holds patient and
    // case, each case has its own preview text.
    return storeForInvoice(db, QStringLiteral("0"), patientNr, caseNr, optionText, error);
}

} // namespace InvoiceOptionStore
