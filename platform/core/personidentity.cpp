// The identity of a person from outside.
#include "personidentity.h"

#include <QRegularExpression>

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

bool numbersAgree(const Person &stored, const Person &given)
{
    const QString here = insuranceKey(stored.insuranceNumber);
    const QString there = insuranceKey(given.insuranceNumber);
    return here.isEmpty() || there.isEmpty() || here == there;
}

} // namespace

QString nameKey(const QString &name)
{
    // Composed first: a decomposed "u" + diaeresis folds as the two characters it is made of,
    // and again after folding, which may leave a letter and its mark apart.
    return name.normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C)
        .simplified();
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
    QStringList forms;
    for (const char *format : {"yyyyMMdd", "dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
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

bool isStoredPerson(const Person &stored, const Person &given)
{
    const bool givenFamily = !blank(given.name) || !blank(given.birthName);
    if (!givenFamily && blank(given.firstName))
        return false;
    // A name the record leaves blank is compared as blank: "Keller" without a first name is the
    // stored Keller without one, not every Keller.
    const bool family = givenFamily ? shareAFamilyName(stored, given)
                                    : blank(stored.name) && blank(stored.birthName);
    if (!family || !sameName(stored.firstName, given.firstName))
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
           && agrees(blank(stored.firstName), given.firstName,
                     sameName(stored.firstName, given.firstName))
           && agrees(blank(stored.birth), given.birth, sameDate(stored.birth, given.birth))
           && numbersAgree(stored, given);
}

} // namespace PersonIdentity
} // namespace Platform
