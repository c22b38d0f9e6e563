// The services exchange: open services leave and enter the practice as tab-separated text, a
// services file (four header lines, one line of ten fields per service, CR LF, Latin-1) or the
// services clipboard text (one header line, nine fields per position). Writing, reading, the line
// checks and storing the read services; no widgets.
#pragma once

#include "casestore.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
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
// A session below 1 or no number becomes "1".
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

// The one question whether a service line of a file is there already, asked by the import into
// the database and by the read into a window's grid. A service is what its patient, case, date,
// count, number, list, session, body side and reference say, numbers compared as numbers. The n-th
// equal line of a file is there when its case holds n such services, open or billed on an invoice
// that counts (storedServiceCounts), or the window reading the file shows n of them.
class HeldServices
{
public:
    explicit HeldServices(PSQLiteDatabase &db);
    // The rows (34 texts) a window shows of its case: its open rows or the rows of the invoice it
    // changes, with what was typed or read since.
    void addShown(const QString &patientNr, const QString &caseNr, const QList<QStringList> &rows);
    // Whether the line (splitFields of a services file's line) is there already; each call counts
    // the line as one more of its content in the file.
    bool take(const QStringList &fields);
    // The services a case took from files read before (recordFile): a service corrected or
    // deleted here since is not taken again from the next file that still gives it.
    // The services of a file's lines (from the fifth), by case ("nr<tab>fall") and content.
    static QHash<QString, QHash<QString, int>> servicesOfLines(const QStringList &lines);
    static QHash<QString, int> takenServiceCounts(PSQLiteDatabase &db, const QString &patientNr,
                                                  const QString &caseNr);
    // "Patient 1/1, 02.11.2026, TarM 00.0010, Anzahl 1": how the message names a line left out.
    static QString describe(const QStringList &fields);

private:
    PSQLiteDatabase &m_db;
    QHash<QString, QHash<QString, int>> m_stored;
    QHash<QString, QHash<QString, int>> m_shown;
    QHash<QString, QHash<QString, int>> m_taken;
    QHash<QString, int> m_inFile;
};

// What tells a services file again: its creation stamp (the first line) and the SHA-256 of its
// bytes. What it holds: each service (case and content, as HeldServices compares them) with
// how often the file gives it.
struct FileMark
{
    QString stamp;
    QString digest;
    QHash<QString, QHash<QString, int>> services; // "nr<tab>fall" -> content -> lines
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
// transaction when one is open.
bool recordFile(PSQLiteDatabase &db, const FileMark &mark, const QString &patientNr,
                const QString &caseNr, int rows, const QDateTime &at, bool exported = false);

// Stores the service lines (index 4 on, checked) into rechpos_1_vesk in one transaction: each
// line gets the number after the highest its case has so far; either all are stored or none.
// The days a line is added to are priced with it (priceStoredDays: their supplements and
// laboratory surcharges) in the same transaction. With a mark, the import of the file is recorded
// there too.
ImportResult storeFileLines(PSQLiteDatabase &db, const QStringList &lines,
                            const FileMark *mark = nullptr, const QString &patientNr = QString(),
                            const QString &caseNr = QString());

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
