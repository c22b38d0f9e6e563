// The options of the XML 4.0 batch dialog without its widgets: the stored [XML-Dateien] values,
// the tests of OK, the trust-centre EAN, the marker words for the sending road, and the choice
// of the stored invoices the batch gets (numbers, ranges, cancelled invoices, invoices with a
// position that cannot be written, faulty patient copies).
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace XmlBatchOptions {

// The values of [XML-Dateien] the dialog shows, with their presets and defaults.
struct Stored
{
    QString role;            // "Rolle", preset "TEST"
    QString senderEan;       // "EAN_Sender", preset the providing therapist's EAN
    QString intermediateEan; // destination + "_EAN_Intermediate"
    QString medidataPrint;   // "Nein", "Ja", "Ja_B"
    QString medidataTrust;   // "Nein", "Ja"
    QString prefix;
    QString prefixXml;       // "Nein", "Ja"
    QString path;            // "Pfad"
};
// Reads them from programFolder() + "vesk.ini" (presets when the file cannot be read).
Stored readStored(const QString &destination, const QString &senderPreset);

// The texts of the dialog's lines, by key (empty for a line the variant does not have).
struct Lines
{
    QString numbers, role, senderEan, intermediateEan, printToPatient, toTrustcenter, modification,
        image, buildAs, folder, canton, trustcenter, nif, esr, prefix, prefixXml;
    bool hasMediDataLines = false;
};

// The EAN of the trust centre named in the text (the last match wins), "" when none.
QString trustCenterEan(const QString &text);
// The marker words of the chosen options, each with one blank on both sides.
QString markerWords(const QString &destination, const Lines &lines, const QString &trustCenterSetting);

// The result of OK: fault is the caption text of the first failed test ("" when valid).
struct Result
{
    QString fault;
    QString numbersText;
    bool withImage = false;
    QString documentKind;
    QStringList settings; // the nine options
    QString markerWords;
    QString senderEan, intermediateEan; // cleaned
};
// The tests of OK in their order, without the target folder (the dialog asks for that).
Result check(const QString &destination, const Lines &lines, const QString &trustCenterSetting);

// What OK writes to [XML-Dateien] before the tests, and after the EAN tests. The run reads them
// back from the file: each returns "" when saved, else the German reason (the run must stop).
[[nodiscard]] QString writeFirst(const Lines &lines);
[[nodiscard]] QString writeSecond(const QString &destination, const Result &result);
[[nodiscard]] QString writePath(const QString &path);

// The invoices the batch gets.
struct Selection
{
    bool databaseOk = true;
    QList<int> numbers;            // ascending
    QStringList cancelled;         // in the order found
    // Invoices left out because a position cannot be written with its scale factors
    // (Platform::unwritableFactorRow): ascending, each with its positions' texts. Their numbers
    // are not in `numbers`.
    QList<int> refused;
    QList<QStringList> refusedRows;
    QList<QStringList> faulty;     // patient copies with missing data (a gender neither "1" nor
                                   // "2" included): nr, f_nr, name, vorname, geb, geschlecht
                                   // code, plz, ort; one per distinct copy
    QList<QList<int>> faultyInvoices; // per faulty copy, the chosen invoices holding it
};
// Numbers and ranges of the text, each range bounded by the invoices that exist: a range only
// yields numbers the archive holds. Tested against r_vesk as the batch needs them.
Selection select(PSQLiteDatabase *db, const QString &numbersText);

// "3 bis 5, 9, 11 bis 12".
QString numberRunText(QList<int> numbers);
// The notices of the selection.
QString cancelledNotice(const QStringList &cancelled);
// The invoices left out for their positions, each named with its positions.
QString refusedNotice(const QList<int> &refused, const QList<QStringList> &refusedRows);

// The birthday as stored (yyyyMMdd) from what was typed in the correction list: yyyyMMdd or
// d.M.yyyy; "" when it is no possible birthday (no date, before 1900 or after today).
QString storedBirthday(const QString &typed, const QDate &today);
// The message on line `line` (from 1) of the correction list when its birthday is no possible
// date, naming the line and the patient; "" when it is one.
QString birthdayFault(const QStringList &row, int line, const QDate &today);

// Writes the corrected patient copies (nr, f_nr, name, vorname, geb yyyyMMdd, gender code, plz,
// ort) in one transaction; false (nothing written) on a failure or on a row whose birthday is no
// possible date (storedBirthday; a typed d.M.yyyy is stored as yyyyMMdd). Row i stands for faulty copy i
// (Selection::faulty and faultyInvoices): it writes only the fields that differ from that copy,
// and only into the invoices holding it, so a patient who moved keeps each invoice's address (an
// empty row writes nothing: its line was removed). A row beyond the faulty copies writes nothing:
// it belongs to no copy. The list hands each line back in the place of its
// copy, whatever order the user sorted it into. Each copy is compared as stored now, in the
// transaction that writes: a line whose changed field was changed meanwhile (another window or
// program corrected the copy since it was listed) is not written and named in *refused (its line,
// the invoice, the field and the value stored now); the other lines are written, and the result
// is true only once the commit succeeded. When the database refuses the transaction or its commit
// (another connection holding its lock past the wait), nothing is written, *refused is cleared
// and *error says why in German.
bool savePatientCorrections(PSQLiteDatabase *db, const QList<QStringList> &rows,
                            const QList<QStringList> &faulty = {}, const QList<QList<int>> &faultyInvoices = {},
                            QStringList *refused = nullptr, QString *error = nullptr);

} // namespace XmlBatchOptions

namespace XmlBatchOptions {
// The tests after the target folder (ESR number, image and trust centre, invoice numbers);
// *numbersText gets the numbers without white space. "" when all pass.
QString finalFault(const Lines &lines, QString *numbersText);
}
