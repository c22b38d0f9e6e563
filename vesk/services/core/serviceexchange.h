// The services exchange: open services leave and enter the practice as tab-separated text, a
// services file (four header lines, one line of ten fields per service, CR LF, Latin-1) or the
// services clipboard text (one header line, nine fields per position). Writing, reading, the line
// checks and storing the read services; no widgets.
#pragma once

#include "casestore.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace ServiceExchange {

// A therapist as lines 2 and 3 of a services file carry him.
struct Party
{
    QString ean;
    QString zsr;
    QString name;
    QString firstName;
};

// therapeuten_1_vesk's row of the number; empty fields when there is none.
// A failed query sets *error (if given) to a German sentence with the database's reason.
Party readParty(PSQLiteDatabase &db, const QString &therapistNr, QString *error = nullptr);

// The four header lines (without line ends).
QStringList fileHeader(const QDateTime &at, const QString &version, const Party &biller,
                       const Party &provider);
// The column names of line 4 and the header line of the clipboard text.
QStringList fileColumns();
QString clipboardHeader();

// Lines joined with CR LF after each, as Latin-1 bytes: the receiving practice programs read the
// services file in Latin-1. Check fileEncodingError() first; a character Latin-1 lacks would
// become "?".
QByteArray fileBytes(const QStringList &lines);
// The German message naming the line and field of the first character Latin-1 lacks (a
// therapist "Dvořák" in the header); empty when the lines can be written as they are.
QString fileEncodingError(const QStringList &lines);
// A services file's text: by its byte-order mark, as UTF-8 when valid, else in the 8-bit code
// page, so that a file another program saved in UTF-8 or UTF-16 reads as well.
QString fileText(const QByteArray &bytes);

// The open services of one case (both numbers given) or of the whole practice (either empty),
// ordered by patient, case and number: one line of ten fields each, every value stripped. A failed
// query is no empty result: *error (if given) names the database's reason, and no line comes back.
QStringList openServiceLines(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                             QString *error = nullptr);

// A grid row (34 texts) as a service line of the case; the date dd.MM.yyyy rearranged by position.
QString gridServiceLine(const QStringList &row, const QString &patientNr, const QString &caseNr);
// Grid rows as clipboard text: the header and one line of nine fields per row, each with CR LF.
QString clipboardText(const QList<QStringList> &rows);

// The two forms of a service line: the clipboard's nine fields (therapist, NPL, date, count,
// number, list, session, body, reference) and a services file's ten (running number, patient,
// case, then date to reference as on the clipboard).
enum class LineForm { Clipboard, File };
// The grid row (34 texts) of a service line split by splitFields: the date as shown
// (dateToDisplay), the session at least 1 (sessionOrOne); therapist and NPL only from the
// clipboard, the other cells empty. Missing fields give empty cells.
QStringList gridRowOfLine(const QStringList &fields, LineForm form);

// Text split at CR LF, CR or LF, the line ends dropped; lines of blanks and tabs only dropped.
QStringList splitLines(const QString &text);
// A line split at TAB keeping empty fields, every field simplified.
QStringList splitFields(const QString &line);

// A date of the clipboard or a services file is dd.MM.yyyy (any separators, by position) or
// yyyyMMdd: dateToStored() and isStoredDate() of basetext.h read it.
// The session as every run bills it (Platform::billedSession): below 1 or no number becomes "1",
// "02" is "2".
QString sessionOrOne(const QString &value);
// The seven list codes a reader takes.
bool isExchangeList(const QString &code);

// Whether lines (after splitLines) have the shape of a services file: four header lines with the
// time stamp first and the column names fourth. Empty when they do, else the German reason.
QString fileShapeError(const QStringList &lines);

// Drops the service lines (index 4 on) of other cases.
QStringList keepCase(const QStringList &lines, const QString &patientNr, const QString &caseNr);
// The service lines (index 4 on) of other cases than the one given, each named
// "n. Zeile: Pat.-Nr p, Fall c: number (list) vom date" with n the line's index.
QStringList otherCaseLines(const QStringList &lines, const QString &patientNr, const QString &caseNr);

// Grid rows (34 texts) that the catalogues do not price as the service grid prices them (no text
// after pricing), each named "number (list) vom date".
QStringList unpricedRows(const QList<QStringList> &rows, const QString &language, const QString &law);
// The checked service lines (index 4 on) that the catalogues do not price, each priced with the
// law and language of its case in patienten_1_vesk (db open), each named
// "n. Zeile: Position number (list) vom date gibt es im Katalog nicht".
QStringList unpricedFileLines(PSQLiteDatabase &db, const QStringList &lines);
// The refusal naming the positions the catalogues do not price (ending that none was added).
QString unpricedMessage(const QStringList &unknown);

// The check pass over the service lines from index 4 on; each error "n. Zeile: ..." with n the
// line's index. Patient and case must exist in patienten_1_vesk (db open). A damaged line
// (TextImport::lineFault()), header lines included, is an error too.
QStringList checkFileLines(PSQLiteDatabase &db, const QStringList &lines);
// A services file names the patients of its services by their numbers alone, the numbers of the
// installation that wrote it. Per patient and case of the lines (index 4 on), in the order the
// file first gives them, who they are here: "Pat.-Nr 5, Fall 1: hier Müller Anna (geb.
// 03.04.1961)", or "…: hier kein Patient". A failed read sets *error (if given) and gives none.
QStringList filePatients(PSQLiteDatabase &db, const QStringList &lines, QString *error = nullptr);
// The question before the services of a file another biller wrote are added: its patient
// numbers are another installation's, so it names the persons here the services would go to
// (filePatients) for the user to compare with the persons the file was written for.
QString otherBillerQuestion(const QString &localEan, const QStringList &patients);

// The check pass over the clipboard lines from index 1 on.
QStringList checkClipboardLines(const QStringList &lines);

// The outcome of storing checked service lines.
struct ImportResult
{
    bool ok = false;
    int stored = 0;
    QString error;  // German sentence for the user when !ok
    QString detail; // the database's message
    // Lines equal in every field to a service the case holds already: not stored, for the user
    // to check (one text per line).
    QStringList alreadyStored;
    // Supplements of the dates added to that are left without a main service (set to 0.00, no
    // run bills them), each named.
    QStringList notices;
    // Lines of services their source gave before and changed since (SourceChange::text): taken
    // into the open service here, or left as it is (billed, no longer there, or not to be taken;
    // SourceChange::leftText).
    QStringList changesTaken;
    QStringList changesLeft;
    // Lines not stored for a reason of their own, each named with it: a second day-clinic flat
    // rate of a day, an asked line the user left out.
    QStringList leftOut;
};

// The closing message of an import that stored lines and found none the case holds already:
// "erfolgreich" only when no line was left out; the lines of other cases than the window's are
// named as skipped (a Platform::RunReport).
QString importDoneText(int stored, const QStringList &otherCases);

// The closing message's part on lines not stored because the case holds them already: "" when
// there are none, else a paragraph beginning "ACHTUNG" and the lines.
QString alreadyStoredText(const QStringList &alreadyStored);

// How many services of each content (serviceContentKey) the case holds, open or billed on an
// invoice not cancelled: what a file's or the clipboard's lines are compared with, the n-th
// equal line being stored already when the case holds n of them.
QHash<QString, int> storedServiceCounts(PSQLiteDatabase &db, const QString &patientNr,
                                        const QString &caseNr);

// Who wrote a services file, as its lines 2 and 3 name the biller and the provider (EAN and ZSR
// number of each): the source whose row keys (the first field of a service line) name its
// services. Empty when the file names none of the four: its row keys then tell nothing.
QString fileSource(const QStringList &lines);

// A service line whose row key the same source gave before with another content: the source
// corrected the service since (its count, date, position, session, body side or reference).
struct SourceChange
{
    // The line as the file gives it now (splitFields of a services file's line).
    QStringList fields;
    // What the source gave under that row key before, and the service here it became: patient,
    // case, date (yyyyMMdd), count, number, list, session, body side and reference each.
    QStringList given;
    QStringList here;
    // Where that service is now: open (the change can be taken into it), billed on an invoice
    // that counts (never changed, only named), or no longer there as it was (deleted or corrected
    // here since: nothing to change).
    enum class State { Open, Billed, Gone };
    State state = State::Gone;
    QString invoice; // Billed: the invoice that bills it
    // "Patient 1/1, 03.11.2026, Phy B2, Anzahl 2: Anzahl 2 → 3": the service as given before and
    // what the source changed.
    QString text() const;
    // The same with why it is not changed here (billed, or no longer there); "" for an open one.
    QString leftText() const;
};

// The invoice and case a pasted service was billed on, as the clipboard of an invoice's services
// ("Kopieren aus Rechnung") carries them; empty for rows copied in a window and for a clipboard
// an older version wrote.
struct BilledOrigin
{
    QString invoice;
    QString patientNr;
    QString caseNr;
    bool isEmpty() const { return invoice.isEmpty() || patientNr.isEmpty() || caseNr.isEmpty(); }
};

// A row pasted from the services of an invoice ("Kopieren aus Rechnung"), as the service it
// billed there: the invoice and the row's content in the invoice's own case (serviceContentKey).
// The clipboard names no row of the archive; the invoice's rows of one content stand for each
// other, so that the n-th pasted row of a content is the n-th of them. Empty for a row that names
// no invoice (HeldServices::originOf).
struct RowOrigin
{
    QString invoice;
    QString archived;
    bool isEmpty() const { return invoice.isEmpty() || archived.isEmpty(); }
};

// A row of a grid pasted from an invoice's services and not recorded yet: where it comes from,
// and the row (34 texts) as the grid holds it now.
struct PastedRow
{
    RowOrigin origin;
    QStringList row;
};

// Records, inside the caller's transaction and after the caller wrote the rows, which service of
// an invoice each pasted row of the case became (le_herkunft_vesk), so that the same service is
// never given again through another case, window or remake: a second paste of it is held, and a
// write of it that another window made meanwhile is refused. A record counts while the service it
// became is still there (open in its case, or billed on an invoice that counts). False with
// *refusal naming the services when an invoice's service would be given more often than the
// invoice billed it (nothing is to be written then); false with an empty *refusal on the
// database's error.
bool recordPastedRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                      const QList<PastedRow> &rows, QString *refusal);

// Where each of a case's rows (34 texts, as a window shows them) was given again from, as the
// services of an invoice name it (BilledOrigin): the invoice and its case of a record of a pasted
// row (recordPastedRows) at the row's position on its day, or of pending (rows pasted and not
// recorded yet, by index); empty for a row given from no invoice. Each record names one row. A
// copy of the rows names them so, and a paste of the copy is held as the invoice's services are.
QList<BilledOrigin> givenOriginsOfRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                                       const QList<QStringList> &rows, const QHash<int, RowOrigin> &pending);

// Whether the cancellation of an invoice may be taken back: not while a service it billed was
// given again (pasted from it or from an invoice that re-issued it, recordPastedRows) and still
// counts there, open in a case or billed on an invoice that counts; the invoice would bill it a
// second time. False with *refusal naming the services and where they are now, in German; false
// with *refusal saying the database's error when the records cannot be read.
bool cancellationMayBeTakenBack(PSQLiteDatabase &db, const QString &invoice, QString *refusal);

// The one question whether a service (a line of a services file, a row pasted from the
// clipboard) is there already, asked by the import into the database, by the read into a
// window's grid and by every paste. A service is what its patient, case, date, count, number,
// list, session, body side and reference say, numbers compared as numbers. The n-th equal line
// is there when its case holds n such services, open or billed on an invoice that counts, or
// the window shows n of them, or the files read before gave n of them. A line of a file whose
// source (fileSource) gave its row key before is the service that row key became: the same again
// is there already, another content is a change of it (SourceChange), never a new service. A row
// pasted from the services of an invoice that counts is billed there, whichever case it goes to;
// one pasted from a cancelled invoice is held only by what was given from that invoice before
// (recordPastedRows, or shown in the window and not stored yet), in any case: a service of the
// case merely equal to it is another service of the same day, asked about, never held.
//
// What the content does not tell apart, the position on the day does: a line of a position its
// case holds on that day (open, billed on an invoice that counts, or shown; the same session,
// body side and reference) under another count may be that service corrected since (recounted
// here, or at a source that gives no row keys), so it is named and asked about, never added
// silently; each service held there stands for one line.
// And a day bills one day-clinic flat rate at most: a flat rate onto a day that has one (held, or
// an earlier line of the same file or paste) is never added.
class HeldServices
{
public:
    explicit HeldServices(PSQLiteDatabase &db);
    // The rows (34 texts) a window shows of its case: its open rows or the rows of the invoice it
    // changes, with what was typed or read since.
    void addShown(const QString &patientNr, const QString &caseNr, const QList<QStringList> &rows);
    // The file whose service lines are asked next (all its lines, the four header lines first):
    // its source and the row keys it gives once within a case. To be called before identify().
    void readFile(const QStringList &lines);
    // What a line (splitFields of a services file's line) is here: new, there already, a change
    // of a service its source gave before (then *change, when given, says which), a position the
    // case holds on that day under another count (to be asked about), or a second day-clinic flat
    // rate of its day (never added). *where, when given, says for Held, SameDay and
    // FlatRateOfDay where the service is ("verrechnet mit Rechnung 7", "am selben Tag bereits
    // erfasst: offen (Anzahl 2)", "der Tag hat bereits eine Tagespauschale: Ganztags, offen").
    // Each call counts the line as one more of its content, and of its position that day.
    enum class Kind { New, Held, Changed, SameDay, FlatRateOfDay };
    Kind identify(const QStringList &fields, SourceChange *change = nullptr, QString *where = nullptr);
    // Whether the line is not new (identify() not New).
    bool take(const QStringList &fields);
    // What a row (34 texts) pasted into the grid of the case is, as identify() says of a line:
    // the clipboard names no row key, so its content decides, after its origin: a row of an
    // invoice that counts and bills it (origin, in its own case) is Held, named as billed there
    // (*invoices gets the invoice; it is the only invoice ever put there, so that a row of a
    // cancelled invoice equal to a service of another invoice is never said to need that one
    // cancelled). A row of a cancelled invoice is Held when what was given from that invoice
    // (givenFrom) and the rows of it asked so far reach how often it billed the service, named
    // "aus der Rechnung 1 bereits übernommen: ..."; a service merely equal to it makes it SameDay,
    // never Held. Each call counts the row.
    Kind identifyRow(const QString &patientNr, const QString &caseNr, const QStringList &row,
                     const BilledOrigin &origin = {}, QString *where = nullptr,
                     QStringList *invoices = nullptr);
    // The rows a window shows that were pasted from an invoice's services and are not recorded
    // yet (recordPastedRows): they are given from that invoice as much as recorded ones.
    void addShownOrigins(const QList<RowOrigin> &origins);
    // How often the invoice billed the service of origin, and where what was given from it so far
    // is now, one text per service that still counts ("gespeichert (Fall 1/2)", "verrechnet mit
    // Rechnung 3"), the rows shown last ("in der Liste").
    int billedOn(const RowOrigin &origin);
    QStringList givenFrom(const RowOrigin &origin);
    // A service of the case being written now (content as serviceContentKey): it is no service
    // a record given before can stand for.
    void leaveOut(const QString &patientNr, const QString &caseNr, const QString &content);
    // Which service of its invoice a pasted row (34 texts) is; empty when origin is.
    static RowOrigin originOf(const QStringList &row, const BilledOrigin &origin);
    // The service a service of an invoice stands for: where the invoice billed a service given
    // again from another invoice (a record of a row pasted into the invoice's case at the
    // service's position on its day), that invoice's service, followed to the first invoice of
    // the chain. A chain of re-issues bills its
    // services once, whichever of its invoices is pasted: each is that first invoice's service.
    RowOrigin rootOf(const RowOrigin &origin);
    // Where the services an invoice billed were given again (rootOf, givenFrom) and still count,
    // one text per service ("Patient 1/1, 10.01.2024, TarM 00.0010, Anzahl 1: erneut übernommen,
    // verrechnet mit Rechnung 2 (Fall 1/1)"); empty when none was.
    QStringList givenAgain(const QString &invoice);
    // recordPastedRows() on this connection.
    bool recordPasted(const QString &patientNr, const QString &caseNr, const QList<PastedRow> &rows,
                      QString *refusal);
    // Whether such a row is not new (identifyRow() not New).
    bool takeRow(const QString &patientNr, const QString &caseNr, const QStringList &row);
    // Why a line (splitFields of a services file's line) is asked about before it is stored, as
    // the service window and the many-patient entry ask at entry (EntryChecks): a date more than
    // a year ahead or before the patient's birth, a count above the usual limit; "" when neither.
    QString unusual(const QStringList &fields);
    // Why a line identify() found New or SameDay (*where its text) is asked about before it is
    // stored: the position held that day, then unusual(), joined by "; "; "" when it is not.
    QString askedWhy(const QStringList &fields, Kind kind, const QString &where);
    // Where a line found there already is: "verrechnet mit Rechnung 7", "gespeichert", "in der
    // Liste" or "schon einmal aus einer Datei übernommen".
    QString whereHeld(const QStringList &fields);
    // The database's error of a read of the stored services, "" when every read worked: with
    // one, nothing can be said to be there.
    QString error() const;
    // The services a case took from files read before (recordFile): a service corrected or
    // deleted here since is not taken again from the next file that still gives it.
    // The services of a file's lines (from the fifth), by case ("nr<tab>fall") and content.
    static QHash<QString, QHash<QString, int>> servicesOfLines(const QStringList &lines);
    static QHash<QString, int> takenServiceCounts(PSQLiteDatabase &db, const QString &patientNr,
                                                  const QString &caseNr);
    // The lines of a file (from the fifth) whose row key names one service of its case: by case
    // ("nr<tab>fall") and row key, the line's content as taken (patient, case, date, count,
    // number, list, session, body side and reference joined by tabs). A row key that is no whole
    // number above 0, or that two lines of one case give, names nothing.
    static QHash<QString, QHash<QString, QString>> keyedLines(const QStringList &lines);
    // Which service a source gave before each keyed line of one case of a file is: lines by row
    // key (as keyedLines gives them), given what the source gave before under each row key (the
    // same nine values, by row key). The service window numbers a case's services anew as it
    // sorts, adds and deletes them, so a line equal to what the source gave under any row key is
    // that service; else a line is a service given before and given by no other line of the file:
    // the one alone with its position on its date, or the one under its own row key with its
    // position (where these are two services, the line whose row key and date both name one
    // takes it first, and a line left between two takes the one on its date: a row key is
    // renumbered, a date is what the service was given on); then the one moved off its row key
    // with its position, or the one under its own row key on its date. Row key of the line -> row
    // key given before; a line without one is none the source gave.
    static QHash<QString, QString> sourceMatches(const QHash<QString, QString> &lines,
                                                 const QHash<QString, QStringList> &given);
    // "Patient 1/1, 02.11.2026, TarM 00.0010, Anzahl 1": how the message names a line left out.
    static QString describe(const QStringList &fields);

private:
    struct CaseHeld
    {
        QHash<QString, int> open;
        QHash<QString, QStringList> billed; // content -> the invoices of its rows
        // The same by the position on the day (slotOfValues): what a record of a pasted row
        // stands for, whatever count or price the row got since.
        QHash<QString, int> openSlots;
        QHash<QString, QStringList> billedSlots;
        QHash<QString, int> shown;
        QHash<QString, int> taken;
        // row key -> what the source gave under it and the service here it became
        QHash<QString, QPair<QStringList, QStringList>> keyed;
        // A service but for its count (slotOf) -> the services held so, each named ("offen (Anzahl
        // 2)", "verrechnet mit Rechnung 12 (Anzahl 1)"; "in der Liste (Anzahl 2)" as shown), and
        // how many lines asked so far stood for one of them.
        QHash<QString, QStringList> slotStored;
        QHash<QString, QStringList> slotShown;
        QHash<QString, int> slotUsed;
        // A day (yyyyMMdd) -> its day-clinic flat rates, each named ("Ganztags, offen"), held or
        // given by an earlier new line.
        QHash<QString, QStringList> flatRates;
        QHash<QString, QStringList> flatRatesShown;
        QDate birth;
    };
    CaseHeld &ofCase(const QString &patientNr, const QString &caseNr);
    // The line's service but for its count: its position on its day with its session, body side
    // and reference.
    static QString slotOf(const QStringList &fields);

    PSQLiteDatabase &m_db;
    QHash<QString, CaseHeld> m_cases;
    QHash<QString, int> m_inFile;
    QString m_source;
    QHash<QString, QHash<QString, QString>> m_fileKeys;
    // by case: row key of a line -> row key the source gave the service under before
    QHash<QString, QHash<QString, QString>> m_matches;
    // invoice and content in its own case -> rows pasted from it so far
    QHash<QString, int> m_fromInvoice;
    // invoice -> content in its own case -> rows it billed; where its services given before are
    QHash<QString, QHash<QString, int>> m_billedOn;
    QHash<QString, QHash<QString, QStringList>> m_given;
    // invoice and content in its own case -> rows shown and not recorded yet
    QHash<QString, int> m_shownOrigins;
    // invoice and content in its own case -> the service it stands for (rootOf)
    QHash<QString, RowOrigin> m_roots;
    // "nr<tab>fall" -> slot -> the records of rows pasted into that case at that slot, earliest
    // first (invoice, content there): read once per case, as rootOf asks for every pasted row
    QHash<QString, QHash<QString, QList<RowOrigin>>> m_caseRecords;
    // "nr<tab>fall" -> content -> services written now
    QHash<QString, QHash<QString, int>> m_leftOut;
    QString m_error;
};

// Takes a source's change into the open service here that it became (change.state Open): the
// service gets the line's date, count, position, session, body side and reference and is priced
// as a change the user makes in a row (priceServiceRow: a new count at the row's own unit values
// where they have no dated history, a new date or position at its date), the supplements of its
// old and new date with it. On the caller's connection inside the caller's transaction; a row in
// *used is passed over and the row changed is added. "" when done, else the database's error;
// *found false (nothing written) when the case holds no open service of that content, or when
// the change cannot be priced at its date (*refusal, when given, then says why: the service stays
// as it was).
QString takeSourceChange(PSQLiteDatabase &db, const SourceChange &change, QSet<qlonglong> *used,
                         bool *found, QString *refusal = nullptr);

// The question before the changes of services a source gave before are taken: the open ones
// named with their change, then those not changed here (billed or no longer there).
QString sourceChangesQuestion(const QList<SourceChange> &changes);
// The closing message's part on those changes: taken (named) and left (named with why); "" for
// none.
QString sourceChangesText(const QStringList &taken, const QStringList &left);

// What is asked before a file's service lines (index 4 on, checked) are stored, as
// storeFileLines() will meet them (with the rows a window shows, when the lines go into its
// grid): the changes of services their source gave before, and the lines to be stored only when
// the user says so (a position the case holds that day under another count, an unusual date or
// count), each named with why ("Patient 1/1, 03.11.2026, TarM 00.0020, Anzahl 3: am selben Tag
// bereits erfasst: offen (Anzahl 2)").
struct FileQuestions
{
    QList<SourceChange> changes;
    QStringList asked;
};
FileQuestions fileQuestions(PSQLiteDatabase &db, const QStringList &lines,
                            const QList<QStringList> &shownRows = {}, const QString &patientNr = QString(),
                            const QString &caseNr = QString());
// The question before the asked lines are stored: "Ja" stores them, "Nein" leaves them out.
QString askedLinesQuestion(const QStringList &asked);
// The closing message's part on the lines not stored for a reason of their own (a second
// day-clinic flat rate of a day, an asked line the user left out): "" for none.
QString leftOutText(const QStringList &leftOut);

// A paste into the grid of a case (rows of 34 texts, as the clipboard gives them): which of them
// are held (HeldServices::identifyRow: the case holds them already or the window shows them, they
// are billed on the invoice they come from, or their day has a day-clinic flat rate), each named
// with where it is, with the invoices that count and bill them; and which are pasted only when
// the user says so (a position the case holds that day under another count, an unusual date or
// count), each named with why.
struct PasteCheck
{
    QList<bool> held;
    QList<bool> asked;
    QStringList named;
    QStringList askedNamed;
    QStringList invoices;
    QString error; // the database's, when the stored services could not be read
};
PasteCheck heldPastedRows(PSQLiteDatabase &db, const QString &patientNr, const QString &caseNr,
                          const QList<QStringList> &shownRows, const QList<QStringList> &rows,
                          const QList<BilledOrigin> &origins = {},
                          const QList<RowOrigin> &shownOrigins = {});
// What the user is told of the pasted rows held already or asked about, given how many rows are
// new (remaining): the question whether the new ones (and the asked ones) are pasted, or, with
// none of either, why nothing was pasted.
QString pasteHeldText(const PasteCheck &check, int remaining);

// What tells a services file again: its creation stamp (the first line) and the SHA-256 of its
// bytes. What it holds: each service (case and content, as HeldServices compares them) with
// how often the file gives it.
struct FileMark
{
    QString stamp;
    QString digest;
    QHash<QString, QHash<QString, int>> services; // "nr<tab>fall" -> content -> lines
    // The file's source (fileSource) and its lines with a row key (HeldServices::keyedLines):
    // recorded, a later line of the same source and row key is that service.
    QString source;
    QHash<QString, QHash<QString, QString>> keyed;
};
FileMark fileMark(const QByteArray &bytes, const QStringList &lines);

// The first time a services file was imported into this database, or written from it, as
// recorded: when (yyyyMMddHHmmss), which case ("nr/fall", empty for every case of the file) and
// how many services.
struct EarlierImport
{
    bool found = false;
    bool exported = false; // written from this database, not imported
    QString at;
    QString caseText;
    int rows = 0;
};
// The first record of a file with the same stamp or the same digest; an import is named before
// an export.
EarlierImport earlierImport(PSQLiteDatabase &db, const FileMark &mark);
// The question before such a file is imported, naming the earlier import or export.
QString earlierImportQuestion(const EarlierImport &earlier);
// Records an import (or, with exported, the writing) of the file, within the caller's
// transaction when one is open: its services as taken, and each line with a row key of its source
// as what the source gave under that key (a key new here becomes the service of that content).
bool recordFile(PSQLiteDatabase &db, const FileMark &mark, const QString &patientNr,
                const QString &caseNr, int rows, const QDateTime &at, bool exported = false);

// The user's answers to the questions of fileQuestions().
struct FileAnswers
{
    bool takeChanges = false; // the source's changes go into the open services they name
    bool takeAsked = false;   // the asked lines are stored
};

// Stores the service lines (index 4 on, checked) into rechpos_1_vesk in one transaction: each
// line gets the number after the highest its case has so far; either all are stored or none. A
// line there already (HeldServices) is not stored but named; a line that changes a service its
// source gave before is never stored as another service: with takeChanges the change is taken
// into the open service it became (takeSourceChange), else, and for a billed one, it is named.
// An asked line (a position the case holds that day under another count, an unusual date or
// count) is stored only with takeAsked, else named as left out, as is a second day-clinic flat
// rate of a day. The days a line is added to are priced with it (priceStoredDays: their
// supplements and laboratory surcharges) in the same transaction. With a mark, the import of
// the file is recorded there too.
ImportResult storeFileLines(PSQLiteDatabase &db, const QStringList &lines,
                            const FileMark *mark = nullptr, const QString &patientNr = QString(),
                            const QString &caseNr = QString(), const FileAnswers &answers = {});

// The HTML of the report of a rejected import: the errors, then what was read (a file's path and
// text, or the clipboard text when path is empty; clipboardWord is the heading word of the
// clipboard form).
QString rejectReport(const QStringList &errors, const QString &path, const QString &text,
                     const QString &clipboardWord = QStringLiteral("Zwischenspeicher"));

// Stores the clipboard's service lines (after the header, passed by checkClipboardLines) as new
// open rows of the case, all or none in one transaction, each with its own new key
// (ServiceKeys::next), and only while the case's open rows are still expectedRows (else
// changedUnderneath, nothing stored) and the case was not deleted since loadedAt (else
// caseDeleted). storedRows: the case's rows after the write; *added the
// grid rows of the stored lines with their keys and save marks. db open.
CaseSaveResult storeClipboardLines(PSQLiteDatabase &db, const QStringList &lines,
                                   const QString &patientNr, const QString &caseNr,
                                   const QStringList &expectedRows,
                                   const CaseDeletions::Stamp &loadedAt, QList<QStringList> *added);

} // namespace ServiceExchange
