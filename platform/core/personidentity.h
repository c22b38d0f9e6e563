// What tells persons from outside (a person list, a patient file of this or another installation,
// an expert import, the insurance card) apart from the patients stored here: their names folded
// by Unicode, their birth date read as a date and their insurance number where both give one.
// The one comparison of person names for every path that decides whether a person is stored.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {
namespace PersonIdentity {

// A name as it is compared (TextFold::nameFolded): composed (NFC), fully case folded ("Weiß" is
// "WEISS"), hyphens read as blanks, blanks around and inside it reduced to one. "MÜLLER", "Müller" and "Mu\u0308ller" give the same key,
// so do "Hans-Peter" and "Hans Peter", and "D’Amico", "D`Amico" and "D'AMICO" (an apostrophe
// however typed).
QString nameKey(const QString &name);
// Whether two names are the same name (nameKey); two blank names are the same.
bool sameName(const QString &a, const QString &b);

// A date as the patient table stores it (yyyyMMdd) or a file writes it (d.m.yyyy, dd.mm.yyyy,
// yyyy-mm-dd); blanks around it do not count. True with a null *date for a blank text; false when
// the text is no real date.
bool readDate(const QString &text, QDate *date);
// The texts a stored date may have for the date: every form readDate() reads (yyyyMMdd, the
// dotted forms with one or two digits for day and month, yyyy-MM-dd: older rows and hand-made
// files), for reading stored rows by date with bound values.
QStringList storedDateForms(const QDate &date);
// Whether two dates are the same day; two texts that are no dates compare as written.
bool sameDate(const QString &a, const QString &b);

// An insurance number (AHV number: "756.1234.5678.97") by its digits alone.
QString insuranceKey(const QString &number);
// Whether a text is a valid insurance number: 13 digits beginning 756 (dots and blanks between
// them do not count) whose last is the check digit of the twelve before it.
bool isInsuranceNumber(const QString &number);

// A date as messages show it, dd.MM.yyyy when it is one (readDate), else as written.
QString shownDate(const QString &text);

// A person as a stored row or a record of a file names him. A null field is one the record does
// not have (a column the file lacks); an empty one is a blank cell.
struct Person
{
    QString name;      // family name
    QString birthName; // gname, the name before a marriage
    QString firstName;
    QString birth;     // as stored or written (readDate)
    QString insuranceNumber;
    QString moreFirstNames = {}; // the second and third first name where they are kept apart
};

// Whether both give the same valid insurance number (isInsuranceNumber): then they are the same
// person whatever their names and birth dates say.
bool sameInsuranceNumber(const Person &stored, const Person &given);

// What a record says otherwise than the stored person, in German, one entry per field: family
// name (against the family and the birth name), first name, birth date where both have one,
// insurance number where both have one and they differ (one of them no valid number, or the
// persons would not be the same; an invalid one is marked "(ungültig)").
// `there` names the record's side: "Name hier Müller, in der Datei Meier". Empty when they agree.
QStringList differences(const Person &stored, const Person &given, const QString &there);

// Whether a record names a stored person, for finding him under any number: the same valid
// insurance number on both sides decides alone (sameInsuranceNumber). Otherwise the record gives a
// family or a first name; its family name (or birth name) is the stored family or birth name,
// its first name the stored one, or all its first names as the other side gives them ("Anna
// Maria" is "Anna" with the second first name "Maria"; a name blank in the record is blank stored); the birth dates are the same day where both have one (a blank
// date tells nobody apart); the insurance numbers are the same where both have a valid one (a
// wrong check digit, a placeholder or the older eleven-digit number is as good as none).
bool isStoredPerson(const Person &stored, const Person &given);

// Whether a record may be the person stored under its number: each of family name, first name
// and birth date agrees wherever the stored row has one (family name also against the birth
// name, and a record without any name tells no other person). With Blanks::Differ a blank cell
// of the record (empty, not null) disagrees with a stored value; with Blanks::Agree it agrees.
// Valid insurance numbers given on both sides must agree.
enum class Blanks { Agree, Differ };
bool mayBeStoredPerson(const Person &stored, const Person &given, Blanks blanks);

// Whether a record says what a stored row says in every field: family name, birth name, first
// name, birth date and insurance number, each the same (sameName, sameDate, insuranceKey) and
// blank only where the other is blank.
bool isSameRecord(const Person &stored, const Person &given);

// A stored row as a candidate for a record, and whether the same run (the import reading the
// record) stored it.
struct Candidate
{
    Person person;
    bool takenInRun = false;
};
// The candidate a record names, -1 for none: a row stored before the run where isStoredPerson
// finds it, a row the run stored only where the record is the same (isSameRecord), so that a
// blank in one line of a file never makes two persons of other lines one, whatever the order of
// the lines. Of several, the first that agrees in every field (differences), else the first.
int findPerson(const QVector<Candidate> &candidates, const Person &given);

// Whether two persons born on the same day (a real date on both sides) have alike names, though
// neither is the other (isStoredPerson): the first names are the same (a family name changed with
// marriage: "Keller Anna" and "Müller Anna"), or a family name of one is the other's or a part of
// the other's alliance name ("Müller" in "Müller-Keller") and one's first names begin with the
// other's ("Anna" and "Anna Maria"); two valid insurance numbers that differ tell them apart. For naming a newly added person beside a stored one or one of
// the same run, never for taking one as the other: the one question every importer of persons
// asks whether an added person may already be there under other names.
bool alike(const Person &a, const Person &b);

// Whether two records of one run may name one person though neither is the same as the other
// (isStoredPerson either way, or alike; not isSameRecord): "Keller Hans" without a birth date
// beside a "Keller Hans" born 1950, "MÜLLER ANNA" beside "Müller Anna Maria" of the same birth
// date. For naming such records to the user, never for taking one as the other.
bool mayBeOnePerson(const Person &a, const Person &b);

// The records one may be compared with by mayBeOnePerson: those sharing a family name, a valid
// insurance number, a birth date, or both without a family name. For each record the indexes of
// the others, ascending; a run of thousands of lines compares each line with its few namesakes,
// not with every other line.
QVector<QVector<int>> possiblySamePersons(const QVector<Person> &persons);

} // namespace PersonIdentity
} // namespace Platform
