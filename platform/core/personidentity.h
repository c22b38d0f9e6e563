// What tells persons from outside (a person list, a patient file of this or another installation,
// an expert import, the insurance card) apart from the patients stored here: their names folded
// by Unicode, their birth date read as a date and their insurance number where both give one.
// The one comparison of person names for every path that decides whether a person is stored.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace Platform {
namespace PersonIdentity {

// A name as it is compared: composed (NFC), Unicode case folded, blanks around and inside it
// reduced to one. "MÜLLER", "Müller" and "Mu\u0308ller" give the same key.
QString nameKey(const QString &name);
// Whether two names are the same name (nameKey); two blank names are the same.
bool sameName(const QString &a, const QString &b);

// A date as the patient table stores it (yyyyMMdd) or a file writes it (d.m.yyyy, dd.mm.yyyy,
// yyyy-mm-dd); blanks around it do not count. True with a null *date for a blank text; false when
// the text is no real date.
bool readDate(const QString &text, QDate *date);
// The texts a stored date may have for the date: yyyyMMdd, dd.MM.yyyy, d.M.yyyy and yyyy-MM-dd
// (older rows and hand-made files), for reading stored rows by date with bound values.
QStringList storedDateForms(const QDate &date);
// Whether two dates are the same day; two texts that are no dates compare as written.
bool sameDate(const QString &a, const QString &b);

// An insurance number (AHV number: "756.1234.5678.97") by its digits alone.
QString insuranceKey(const QString &number);

// A person as a stored row or a record of a file names him. A null field is one the record does
// not have (a column the file lacks); an empty one is a blank cell.
struct Person
{
    QString name;      // family name
    QString birthName; // gname, the name before a marriage
    QString firstName;
    QString birth;     // as stored or written (readDate)
    QString insuranceNumber;
};

// Whether a record names a stored person, for finding him under any number: the record gives a
// family or a first name; its family name (or birth name) is the stored family or birth name,
// its first name the stored one (a name blank in the record is blank stored); the birth dates are the same day where both have one (a blank
// date tells nobody apart); the insurance numbers are the same where both have one.
bool isStoredPerson(const Person &stored, const Person &given);

// Whether a record may be the person stored under its number: each of family name, first name
// and birth date agrees wherever the stored row has one (family name also against the birth
// name, and a record without any name tells no other person). With Blanks::Differ a blank cell
// of the record (empty, not null) disagrees with a stored value; with Blanks::Agree it agrees.
// Insurance numbers given on both sides must agree.
enum class Blanks { Agree, Differ };
bool mayBeStoredPerson(const Person &stored, const Person &given, Blanks blanks);

} // namespace PersonIdentity
} // namespace Platform
