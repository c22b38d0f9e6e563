// The new-patient intake from the insurance card: number check, reading the card program's
// output, and what the short new-patient form gets from it (person, payer, defaults).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace CardIntake {

// Trimmed, everything before the first "80756" dropped, at most 20 characters.
QString normaliseNumber(const QString &entry);
// The message for a normalised number that cannot be looked up; empty when it is a number of 20
// digits beginning with 80756.
QString numberError(const QString &number);

// The card program's standard output as lines: UTF-8 when it begins with the byte-order mark the
// card program writes (or is valid UTF-8 beyond ASCII), else the 8-bit code page an older card
// program wrote (Windows-1252); split at LF, empty lines dropped (a CR before the LF stays).
QStringList outputLines(const QByteArray &output);

// One datum of the output: a line of exactly two TAB-separated fields, the value trimmed and
// without double quotes.
struct Datum {
    QString key;
    QString value;
};
QList<Datum> data(const QStringList &lines);

// A value in capitals as the form shows it: "BAHNHOFSTRASSE 1" -> "Bahnhofstrasse 1"; for the
// place a last word of two characters (the canton) stays: "ST. ABC ZH" -> "St. Abc ZH". Values of
// other keys, of up to two characters, or whose second character is already lower case stay.
QString capitalised(const QString &key, const QString &value);

// Where the lookup reads its data.
struct Context {
    QString programFolder;     // with a final "/": Liste_Ass_GLN.txt and plz_kt.txt
    QString databaseFile;      // the practice database; empty: no payer lookup
    QString leadTherapistNr;   // [Therapeut] chefNrLe
    bool dayClinic = false;    // program-type switch TAGESKLINIK is on
};

// A payer of the card's insurer stored here: its number, how the question names it, and the form
// lines it sets.
struct PayerOption {
    QString nr;
    QString description; // "Nr. 33010: CSS Kranken-Versicherung AG, Postfach 2568, 6002 Luzern"
    QList<QPair<QString, QString>> lines;
};

struct Fill {
    QList<QPair<QString, QString>> lines; // form line key and text, in the order they are set
    bool payerNotFound = false;           // the notice "Der Kostenträger konnte nicht gefunden werden."
    bool severalPayers = false;           // more than one payer matched: none is in lines
    // With several payers, each of them (by number) for the user to choose: the window asks
    // payerQuestion() and sets the lines of the one chosen.
    QList<PayerOption> payerOptions;
};

// The question naming the payers of payerOptions, for the user to choose one or none.
QString payerQuestion(const Fill &fill);

// The GLN of the insurer with the identification from the list file (7th field the
// identification, 8th the GLN); a second pass matches the first four characters. Empty when
// nothing matches or the file is missing. The list comes from outside: its encoding and line ends
// are found as for every import.
QString glnFromList(const QString &listFile, const QString &identification);

// Everything the form gets from the output's data, in order; later entries win.
Fill fill(const QList<Datum> &data, const Context &context);

// The patient stored here whom the card's person is (PatientFile::findStored: the same valid AHV
// number alone, else names in any case and Unicode form and the birth date as a date), as a German
// notice naming the stored number and, found by the AHV number, what the card says otherwise; ""
// when there is none, when the fill names nobody or when the database cannot be read.
QString storedPatientNotice(const Fill &fill, const Context &context);

} // namespace CardIntake
