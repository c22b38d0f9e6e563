// The identity of a person from outside.
#include "personidentity.h"

#include "textfold.h"

#include <QRegularExpression>
#include <algorithm>
#include <QHash>

namespace Platform {
namespace PersonIdentity {

namespace {

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The family names a person is known by: the name and the name before a marriage.
QStringList familyNames(const Person &p)
{
    QStringList names;
    for (const QString &n : {p.name, p.birthName}) {
        if (!blank(n))
            names << nameKey(n);
    }
    return names;
}

bool shareAFamilyName(const Person &stored, const Person &given)
{
    const QStringList here = familyNames(stored);
    for (const QString &n : familyNames(given)) {
        if (here.contains(n))
            return true;
    }
    return false;
}

// All the first names of a person, the first and the further ones, as one name.
QString allFirstNames(const Person &p)
{
    return p.firstName + QLatin1Char(' ') + p.moreFirstNames;
}

// Whether the first names agree: the first one, or all of them on one side as the other gives
// them ("Anna Maria" on a card, "Anna" and "Maria" as first and second first name stored).
bool firstNamesAgree(const Person &stored, const Person &given)
{
    const QString here = nameKey(stored.firstName);
    const QString hereAll = nameKey(allFirstNames(stored));
    const QString there = nameKey(given.firstName);
    const QString thereAll = nameKey(allFirstNames(given));
    return here == there || hereAll == thereAll || hereAll == there || here == thereAll;
}

// Only a valid number identifies a person: a number with a wrong check digit, a placeholder
// ("756.0000.0000.00") or the older eleven-digit form is as good as none, and tells nobody apart.
bool numbersAgree(const Person &stored, const Person &given)
{
    if (!isInsuranceNumber(stored.insuranceNumber) || !isInsuranceNumber(given.insuranceNumber))
        return true;
    return insuranceKey(stored.insuranceNumber) == insuranceKey(given.insuranceNumber);
}

// An insurance number as a message shows it, marked where it is no valid one.
QString shownNumber(const QString &number)
{
    const QString text = number.trimmed();
    return isInsuranceNumber(text) ? text : text + QStringLiteral(" (ungültig)");
}

} // namespace

QString nameKey(const QString &name)
{
    return TextFold::nameFolded(name);
}

bool sameName(const QString &a, const QString &b)
{
    return nameKey(a) == nameKey(b);
}

bool readDate(const QString &text, QDate *date)
{
    *date = QDate();
    const QString given = text.trimmed();
    if (given.isEmpty())
        return true;
    static const QRegularExpression stored(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    static const QRegularExpression dotted(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    QRegularExpressionMatch m = stored.match(given);
    if (!m.hasMatch())
        m = iso.match(given);
    if (m.hasMatch()) {
        *date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else {
        m = dotted.match(given);
        if (m.hasMatch())
            *date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    }
    return date->isValid();
}

QStringList storedDateForms(const QDate &date)
{
    // Every form readDate() reads: a stored date in one of them is found by its day.
    QStringList forms;
    for (const char *format : {"yyyyMMdd", "dd.MM.yyyy", "d.M.yyyy", "d.MM.yyyy", "dd.M.yyyy",
                               "yyyy-MM-dd"}) {
        const QString form = date.toString(QLatin1String(format));
        if (!forms.contains(form))
            forms << form;
    }
    return forms;
}

bool sameDate(const QString &a, const QString &b)
{
    QDate first;
    QDate second;
    if (readDate(a, &first) && readDate(b, &second))
        return first == second;
    return a.trimmed() == b.trimmed();
}

QString insuranceKey(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

bool isInsuranceNumber(const QString &number)
{
    // 13 digits from 756 (Switzerland) on, the last the check digit of the twelve before it
    // (weights 1 and 3 from the left): an EAN typed into the field is no person's number.
    const QString digits = insuranceKey(number);
    if (digits.size() != 13 || !digits.startsWith(QLatin1String("756")))
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10 == digits.at(12).digitValue();
}

bool sameInsuranceNumber(const Person &stored, const Person &given)
{
    return isInsuranceNumber(stored.insuranceNumber) && isInsuranceNumber(given.insuranceNumber)
           && insuranceKey(stored.insuranceNumber) == insuranceKey(given.insuranceNumber);
}

QString shownDate(const QString &text)
{
    QDate date;
    if (readDate(text, &date) && date.isValid())
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return text.trimmed();
}

QStringList differences(const Person &stored, const Person &given, const QString &there)
{
    QStringList found;
    const auto text = [](const QString &value) {
        return blank(value) ? QStringLiteral("leer") : value.trimmed();
    };
    const auto differ = [&found, &there](const char *what, const QString &here,
                                         const QString &given) {
        found << QStringLiteral("%1 hier %2, %3 %4")
                     .arg(QLatin1String(what), here, there, given);
    };
    const bool givenFamily = !blank(given.name) || !blank(given.birthName);
    if (givenFamily ? !shareAFamilyName(stored, given)
                    : !blank(stored.name) || !blank(stored.birthName))
        differ("Name", text(stored.name), text(blank(given.name) ? given.birthName : given.name));
    if (!firstNamesAgree(stored, given))
        differ("Vorname", text(allFirstNames(stored)), text(allFirstNames(given)));
    if (!blank(stored.birth) && !blank(given.birth) && !sameDate(stored.birth, given.birth))
        differ("Geburtsdatum", shownDate(stored.birth), shownDate(given.birth));
    // Two numbers that differ, where one of them is no valid number and so decided nothing.
    if (!blank(stored.insuranceNumber) && !blank(given.insuranceNumber)
        && insuranceKey(stored.insuranceNumber) != insuranceKey(given.insuranceNumber))
        differ("AHV-Nr.", shownNumber(stored.insuranceNumber), shownNumber(given.insuranceNumber));
    return found;
}

bool isStoredPerson(const Person &stored, const Person &given)
{
    // A valid insurance number both have is the person's own: it decides whatever the names and
    // the birth date say (a name changed with marriage, a date typed wrong somewhere).
    if (sameInsuranceNumber(stored, given))
        return true;
    const bool givenFamily = !blank(given.name) || !blank(given.birthName);
    if (!givenFamily && blank(given.firstName))
        return false;
    // A name the record leaves blank is compared as blank: "Keller" without a first name is the
    // stored Keller without one, not every Keller.
    const bool family = givenFamily ? shareAFamilyName(stored, given)
                                    : blank(stored.name) && blank(stored.birthName);
    if (!family || !firstNamesAgree(stored, given))
        return false;
    // A blank birth date, in the record or stored, is an absent one: it tells nobody apart.
    if (!blank(stored.birth) && !blank(given.birth) && !sameDate(stored.birth, given.birth))
        return false;
    return numbersAgree(stored, given);
}

bool mayBeStoredPerson(const Person &stored, const Person &given, Blanks blanks)
{
    // A field agrees when the stored row has none, when the record has none (a column it lacks,
    // or a blank cell with Blanks::Agree) or when both say the same.
    const auto agrees = [blanks](bool storedBlank, const QString &givenValue, bool same) {
        if (storedBlank)
            return true;
        if (blank(givenValue))
            return blanks == Blanks::Agree || givenValue.isNull();
        return same;
    };
    const QString givenFamily
        = blank(given.name) && !blank(given.birthName) ? given.birthName : given.name;
    return agrees(blank(stored.name) && blank(stored.birthName), givenFamily,
                  shareAFamilyName(stored, given))
           && agrees(blank(stored.firstName), given.firstName, firstNamesAgree(stored, given))
           && agrees(blank(stored.birth), given.birth, sameDate(stored.birth, given.birth))
           && numbersAgree(stored, given);
}

bool isSameRecord(const Person &stored, const Person &given)
{
    const auto sameDay = [](const QString &a, const QString &b) {
        return blank(a) ? blank(b) : !blank(b) && sameDate(a, b);
    };
    return sameName(stored.name, given.name) && sameName(stored.birthName, given.birthName)
           && sameName(allFirstNames(stored), allFirstNames(given))
           && sameDay(stored.birth, given.birth)
           && insuranceKey(stored.insuranceNumber) == insuranceKey(given.insuranceNumber);
}

namespace {

// The words of a folded name ("MÜLLER KELLER": hyphens are blanks in nameKey).
QStringList nameWords(const QString &key)
{
    return key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether the words of part stand together in whole, at the start (prefixOnly) or anywhere.
bool containsWords(const QStringList &whole, const QStringList &part, bool prefixOnly)
{
    if (part.isEmpty() || part.size() > whole.size())
        return false;
    const int last = prefixOnly ? 0 : whole.size() - part.size();
    for (int start = 0; start <= last; ++start) {
        if (whole.mid(start, part.size()) == part)
            return true;
    }
    return false;
}

// Whether a family name of one is the other's or a part of the other's alliance name.
bool familyNamesAlike(const Person &a, const Person &b)
{
    for (const QString &x : familyNames(a)) {
        for (const QString &y : familyNames(b)) {
            if (containsWords(nameWords(x), nameWords(y), false)
                || containsWords(nameWords(y), nameWords(x), false))
                return true;
        }
    }
    return false;
}

// Whether the first names of one (the first, or all of them) begin with the other's.
bool firstNamesAlike(const Person &a, const Person &b)
{
    for (const QString &x : {a.firstName, allFirstNames(a)}) {
        for (const QString &y : {b.firstName, allFirstNames(b)}) {
            const QStringList one = nameWords(nameKey(x));
            const QStringList other = nameWords(nameKey(y));
            if (containsWords(one, other, true) || containsWords(other, one, true))
                return true;
        }
    }
    return false;
}

} // namespace

bool alike(const Person &a, const Person &b)
{
    QDate first;
    QDate second;
    if (!readDate(a.birth, &first) || !readDate(b.birth, &second) || !first.isValid()
        || first != second)
        return false;
    if (blank(a.firstName) || blank(b.firstName))
        return false;
    if (isStoredPerson(a, b) || isStoredPerson(b, a) || !numbersAgree(a, b))
        return false;
    return firstNamesAgree(a, b) || (familyNamesAlike(a, b) && firstNamesAlike(a, b));
}

bool mayBeOnePerson(const Person &a, const Person &b)
{
    return !isSameRecord(a, b) && (isStoredPerson(a, b) || isStoredPerson(b, a) || alike(a, b));
}

QVector<QVector<int>> possiblySamePersons(const QVector<Person> &persons)
{
    // isStoredPerson holds only for records with the same valid insurance number, a family name
    // in common, or (no family name given) a blank family name on both sides and a first name;
    // alike only for records of one birth date.
    QHash<QString, QVector<int>> byKey;
    for (int i = 0; i < persons.size(); ++i) {
        const Person &p = persons.at(i);
        QStringList keys;
        for (const QString &n : familyNames(p))
            keys << QLatin1Char('n') + n;
        if (keys.isEmpty())
            keys << QStringLiteral("-");
        if (isInsuranceNumber(p.insuranceNumber))
            keys << QLatin1Char('a') + insuranceKey(p.insuranceNumber);
        // Alike persons (alike) share the birth date and the first word of their first names
        // (names that agree or begin with one another): a file that gives thousands the same
        // placeholder birth date still compares each line with a few.
        QDate birth;
        const QStringList firstWords = nameWords(nameKey(p.firstName));
        if (readDate(p.birth, &birth) && birth.isValid() && !firstWords.isEmpty())
            keys << QLatin1Char('d') + birth.toString(QStringLiteral("yyyyMMdd"))
                        + QLatin1Char(' ') + firstWords.first();
        keys.removeDuplicates();
        for (const QString &k : qAsConst(keys))
            byKey[k].append(i);
    }
    QVector<QVector<int>> others(persons.size());
    for (const QVector<int> &group : qAsConst(byKey)) {
        for (int i : group) {
            for (int j : group) {
                if (i != j)
                    others[i].append(j);
            }
        }
    }
    for (QVector<int> &list : others) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return others;
}

int findPerson(const QVector<Candidate> &candidates, const Person &given)
{
    int found = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates.at(i);
        // A row of the run is a line of the same file: with a blank there ("Keller Hans" without
        // a birth date) it would stand for father and son alike.
        if (c.takenInRun ? !isSameRecord(c.person, given) : !isStoredPerson(c.person, given))
            continue;
        const bool agrees = differences(c.person, given, QString()).isEmpty();
        if (found < 0 || agrees)
            found = i;
        if (agrees)
            break;
    }
    return found;
}

} // namespace PersonIdentity
} // namespace Platform
