// The many-patient TARMED entry without its window: the case lists it loads, the saving of its
// rows as open services, the overview of a case's services and the TARMED catalogue look-ups.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace ManyEntry {

// ---- loading the grid ----------------------------------------------------------------------------

// Rows of five values: nr, f_nr, name (or gname), vorname, geb; ordered by name, vorname.
// The cases in treatment (austritt empty or NULL).
QList<QStringList> casesInTreatment(PSQLiteDatabase &db);
// The cases in treatment of patients with a service in the 400 days before the latest stored
// service of each table (billed and open, each with its own reference date).
QList<QStringList> recentCases(PSQLiteDatabase &db);
// The cases in treatment of patients never billed. Empty, with *noneBilled set, when no service
// was ever billed.
QList<QStringList> unbilledCases(PSQLiteDatabase &db, bool *noneBilled = nullptr);
// "yyyyMMdd" 400 days before the given "yyyyMMdd" ("00000000" and invalid texts stay as they are).
QString cutOffDate(const QString &latest);

// ---- catalogue ----------------------------------------------------------------------------------

// The catalogue language letter from the value of [Tarmed] Sprache: lower-cased, "it" -> "I",
// "fr" -> "F", "deu" -> "D" (later tests win); other values unchanged. An empty value takes
// languageFolder. iniLoaded false gives "D".
QString languageLetter(bool iniLoaded, const QString &sprache, const QString &languageFolder);
// The letter as read from programFolder + "vesk.ini".
QString languageLetterOfFolder(const QString &programFolder, const QString &languageFolder);

// The TARMED catalogue of a law (as lawOfCode gives it): "tariffs/tarmed_UVG.db" for UVG, IVG and
// MVG, else "tariffs/tarmed_KVG.db".
QString catalogueFileOfLaw(const QString &law);

// A catalogue text cut into pos_text (its first 250 characters) and pos_text2 (the rest; no
// character is lost).
QStringList splitCatalogueText(const QString &text);

// Whether the catalogue knows the position with a type other than "M"; with a date, valid then.
bool positionExists(PSQLiteDatabase &catalogue, const QString &position, const QString &date = QString());
// The trimmed BEZ_255 of the position in the language (else in German, serviceTextLanguages);
// with a date, valid then. "" when none.
QString positionText(PSQLiteDatabase &catalogue, const QString &position, const QString &letter,
                     const QString &date = QString());

// ---- saving -------------------------------------------------------------------------------------

// What a grid row last stored: the service (rowid; 0 when the row deleted its service with count
// 0), the entries it was stored from and the stored row as it was written, column by column.
struct WrittenRow {
    qlonglong rowid = 0;
    QString date;
    QString position;
    QString count;
    QString stored; // the stored row's values as written; compared before the row is changed again
    bool isSet() const { return !date.isNull(); }
};

// One grid row with an entry, values trimmed and simplified.
struct EntryRow {
    int line = 0; // the row's position counted from 1, hidden rows included
    QString patientNr;
    QString caseNr;
    QString name;
    QString firstName;
    QString date;     // yyyyMMdd
    QString position;
    QString count;
    bool caseDeleted = false; // the case was deleted after the window loaded it
    WrittenRow written; // what this grid row stored at an earlier save (unset: nothing yet)
    // The row's date or position was set anew since it stored `written` (the space bar, a bulk
    // setter, the clipboard, clearing): a new entry, which adds a service of its own instead of
    // correcting the one the row stored. False while the row is the entry the user typed.
    bool newEntry = false;
};

struct SaveResult {
    bool tableMissing = false;  // rechpos_1_vesk could not be made: nothing was tested
    bool committed = true;      // false when the run could not be stored (nothing changed)
    // Why nothing was stored when the table could not be read or made or the run could not
    // begin (another workstation's lock, named as such by the database): "" otherwise.
    QString error;
    QStringList paragraphs;     // the panel's paragraphs in order, the saved-rows table last
    bool rowSaved = false;
    bool errorReported = false;
    bool lastInsertOk = false;
    int insertCount = 0;
    int savedCount = 0;       // rows whose service was stored, changed or deleted at this save
    int addedCount = 0;       // of these: services added that bill
    int correctedCount = 0;   // of these: stored services corrected (count, date or position) that bill
    int deletedCount = 0;     // of these: services deleted with count 0
    QList<int> refusedLines;  // grid lines refused or not written, in order
    // Grid lines whose service was stored but does not bill as it stands (rowBills: an effort
    // position without its points at 0.00, a supplement without points); each is named in the
    // paragraphs, none is counted as added or corrected.
    QList<int> unbillableLines;
    // Grid line -> what the line stored at this save; the window keeps it with the grid row and
    // hands it back as EntryRow::written at its next save. Valid when committed.
    QHash<int, WrittenRow> writtenRows;
};

// Tests every row on its own and stores the correct ones as open TARMED services. The run takes
// the database's write lock before it reads anything: another workstation holding it gives
// committed false and its error at once (after the connection's usual wait), never a row stored
// or tested. A count is read by readCount: a row without a count or with one that is no whole
// number is refused and named; only a typed 0 deletes. A row that
// stored a service before and whose entries are unchanged since is left alone. A row the user
// corrected stands for the service it wrote before (EntryRow::written): when that service was
// deleted or changed elsewhere since (the service window), the row is refused and nothing is
// written, so a newer change is never reverted nor a deleted service brought back; a corrected
// date or position moves that service, reported as a correction. A new entry on a row
// (EntryRow::newEntry) with another date or position is a new row: the service the row stored
// before stays as it is. A row that never stored a service stands for the only open service of
// its key: that one takes the new count and is priced again (count 0 deletes it; where nothing
// is stored, nothing is deleted and the report says so); with no such service a new one is
// added, with the case's next key (ServiceKeys::next). Where several services share the key and
// none is the row's own, the row is refused: none of them is changed on a guess. The run is one
// transaction; each row is one step of it, so a failed write never loses the row it changes.
// Catalogues are looked for below programFolder by the law of each case; without one rows are
// stored untested with an empty text. Texts and prices take the language stored with each row's
// case, German where the catalogue holds no text in it.
SaveResult saveRows(PSQLiteDatabase &db, const QString &programFolder, const QList<EntryRow> &rows);

// ---- overview of a case --------------------------------------------------------------------------

// The HTML the info panel shows for a case: dates of the latest services, the open services and
// at most 100 billed ones, newest first. "" for a case without anything stored.
QString caseOverviewHtml(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr);

// ---- grid rules ---------------------------------------------------------------------------------

enum EntryColumn { DateColumn = 0, PositionColumn = 1, CountColumn = 2 };

// What a bulk setter sees of a grid row.
struct RowState {
    bool hidden = false;
    bool selected = false;
    QString entries[3]; // date, position, count, trimmed
};

// The rows (last to first) a bulk setter of the column fills: visible rows where the column is
// empty and another entry is not; when there is none, the visible selected rows.
QList<int> fillTargets(const QList<RowState> &rows, EntryColumn column);

// ---- the count --------------------------------------------------------------------------------

// What a typed count is: the one reading of every count the entry takes (a cell, "Anzahl setzen",
// the clipboard, the save). Simplified, it is nothing, a whole number written in digits (0 only
// from a typed zero: it deletes the row's service at the save), or no count at all (a letter, a
// sign, a decimal, more digits than a count has).
struct CountEntry {
    enum Kind { Empty, Invalid, Zero, Whole };
    Kind kind = Empty;
    int value = 0;
    QString text; // the count as it is stored ("0", "3" for " 03 "); "" for Empty and Invalid
    bool isCount() const { return kind == Zero || kind == Whole; }
};
CountEntry readCount(const QString &input);

// Why a typed count is refused, naming it; "" for a count. "Bitte eine Anzahl eingeben (0 löscht
// die Leistung)." / "Die Anzahl 'l' ist keine ganze Zahl; erlaubt sind 1, 2, ... und 0, die die
// Leistung löscht."
QString countRefusal(const QString &input);

// ---- questions before a save --------------------------------------------------------------------

// What a save of rows asks before it stores anything, each row named by its line ("3. Zeile
// (Zeller Urs): ..."): the rows dated more than a year ahead or before their patient's birth, the
// rows with a count above EntryChecks::kUsualCountLimit, and the rows that would store a position
// their case holds already on that day, open or billed on an invoice that counts (the service the
// row stored itself before does not count). Rows the save would not store as they are (empty,
// refused, count 0, unchanged since they stored) are not asked about.
struct SaveQuestions {
    QStringList dates;
    QList<int> dateLines;
    QStringList counts;
    QList<int> countLines;
    QStringList held;
    QList<int> heldLines;
    QString error; // a read failed (another workstation's lock): nothing is to be stored
};
SaveQuestions saveQuestions(PSQLiteDatabase &db, const QList<EntryRow> &rows,
                            const QDate &today = QDate::currentDate());

// The clipboard text of one row: "Datum\tPositionNr\tAnzahl\n" + the three trimmed entries.
QString clipboardText(const QString &date, const QString &position, const QString &count);
// The three entries of a clipboard text of that form; false for any other text.
bool parseClipboard(const QString &text, QStringList *entries);

} // namespace ManyEntry
