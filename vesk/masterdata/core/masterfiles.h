// The master-data text files: own tariffs, metatariffs, insurers and therapists as TAB-separated
// lines in Latin-1, each line ended by one LF. Written by the exports, read by the imports.
//
// Export: every value trimmed, a NULL as an empty field; TABs and line breaks inside a value
// become blanks so that a value never breaks its line. Import: lines split at LF, empty lines
// dropped, fields split at TAB and taken by position, values not trimmed, every value bound as a
// parameter. A file holding a carriage return is refused (a CR LF file would otherwise leave a CR
// in every line's last value or fail the header), and so is one holding a NUL (UTF-16, binary).
// Every import runs in one transaction: a line the layout or the database refuses rolls the whole
// import back, and the result names the line. A last line without its LF and short of fields was
// cut off and is refused as such.
#pragma once

#include "runreport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

namespace MasterFiles {

enum class Kind {
    Tariffs,     // tarife_vesk; no header, four fields: nr, text, tp, sfr
    Metatariffs, // metatitel_vesk + metatarife_2_vesk; header of 14 fields (13 of the older layout)
    Insurers,    // zahler_2_vesk; header of 29 fields (20 of the zahler_1_vesk layout)
    Therapists   // therapeuten_1_vesk; header of 27 fields
};

enum class Mode {
    Replace, // the file's rows take the place of the stored ones
    Update,  // rows of numbers in the file are changed, the others added (insurers)
    Add      // only rows whose key is not stored yet are added
};

// The header line of the current layout ("" for own tariffs) and of the older layout that the
// imports still accept ("" where there is none), both without LF.
QString header(Kind kind);
QString olderHeader(Kind kind);

// The whole file text of the table(s), every line ended by LF. When a query fails the text is
// incomplete: error then holds the database's message ("" otherwise). flattened tells whether a
// value held a TAB or line break that became a blank. A metatariff number that the file would
// merge (a title twice, numbers differing by blanks at their ends) also sets error.
QString exportText(PSQLiteDatabase &db, Kind kind, QString *error = nullptr,
                   bool *flattened = nullptr);

// The text in Latin-1; lossless is false when a character had no Latin-1 code and became "?".
QByteArray encode(const QString &text, bool *lossless = nullptr);
// The lines of an exported text holding a character the file's 8-bit page cannot hold, each as
// "Zeile N (c)" with the first such character, N counted in the file (the header is line 1).
QStringList unwritableLines(const QString &text);
// Writes the bytes atomically: on failure the file stays as it was.
bool writeFile(const QString &path, const QByteArray &bytes);
// The file read whole; ok false when it cannot be read. Decoded from Latin-1, the files' own
// encoding, unless the bytes are UTF-8 with letters beyond ASCII (or begin with the UTF-8 byte
// order mark, which is dropped): a file saved by an editor in UTF-8 keeps its umlauts. Latin-1
// text with umlauts is never valid UTF-8.
QString readFile(const QString &path, bool *ok);

struct Result
{
    bool formatError = false; // not a file of this kind: nothing was read into the database
    bool committed = false;   // the transaction went through
    int lines = 0;            // data lines read (empty lines and the header not counted)
    int added = 0;
    int changed = 0;     // rows overwritten by a line of the same number
    int skipped = 0;     // lines whose key was stored already (adding)
    int kept = 0;        // rows a replacing import kept because others refer to them
    QStringList refused; // "Zeile N: " and why, N counted in the file
    QStringList skippedLines; // "Zeile N: " and the key stored already, one per skipped line
    QStringList notes; // "Zeile N: " and what the user must know of lines taken (another number)

    // The run as the user is told of it: added, changed, and every line left out by name.
    Platform::RunReport report() const;
};

// Whether the text is a file of the kind: no carriage return and no NUL, and for all but own
// tariffs the first non-empty line equal to the header or the older header (case and blanks
// included). Own tariffs have no header: the file must hold a line, and its first must not be
// the header of another file.
bool formatAccepted(Kind kind, const QString &text);

// Reads the text into the database in one transaction. Replacing keeps the rows that others
// still need: insurers that are a patient's payer or come from the MediData list (typ "2"), and
// therapists of open service positions, of patients, or among roleNumbers (the numbers of the
// invoice roles); a line of the file with such a number overwrites the row. Updating overwrites
// only the columns the file's layout has. Every insurer or therapist line is decided by
// Platform::PayerIdentity: it overwrites a stored row of its number only when it is the same one
// (the same EAN where both give one, else the name and every field both give agree), and its
// blank cells keep the stored values; one naming another under a stored number is refused when
// updating or replacing and skipped when adding, both named; a line whose EAN is the stored
// insurer of another number (where one EAN stands for several, the one of its law and name) under
// another name is refused, in every mode, by name. Every insurer or therapist a line overwrites
// or the replacing removes is recorded as deleted (RecordDeletions), so that a form still open on
// it elsewhere writes nothing over the new values. Insurer and therapist numbers must be whole
// numbers, are compared as the integer column stores them ("012" is 12) and stand once in a file. A
// line of another number that a stored insurer or therapist, or one the run took, is by its name
// and address (a field blank on either side agreeing; the same EAN where both give one) is that
// one: it is not added, and the run names the stored number. A metatariff line has the header's
// field count, or only number and title. The
// file's metatariffs (one per number and title) are decided by Platform::BundleIdentity: one
// stored already by title and all positions, under any number, adds nothing and is named
// (skippedLines); any other goes in whole under its number where that is free, else under the
// next free number, named (notes) when it went under another number; nothing is merged into a
// stored metatariff.
Result importText(PSQLiteDatabase &db, Kind kind, Mode mode, const QString &text,
                  const QStringList &roleNumbers = QStringList());

} // namespace MasterFiles
