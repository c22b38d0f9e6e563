// Which stored payer a record of an outside file refers to.
#include "payerreference.h"

#include <algorithm>

namespace Platform {

namespace {

const QLatin1String kPrefix("zahl_");

// A case column that tells who the payer is: the number, the EAN, the name, the address and the
// telephone. The law and the remark are the case's own.
bool isPayerColumn(const QString &caseColumn)
{
    return caseColumn.startsWith(kPrefix) && caseColumn != QLatin1String("zahl_gesetz")
           && caseColumn != QLatin1String("zahl_bemerk");
}

void sortNumbers(QStringList &numbers)
{
    std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

} // namespace

QStringList PayerReference::payerColumns(const QStringList &caseColumns)
{
    QStringList columns{QStringLiteral("nr"), QStringLiteral("ean"), QStringLiteral("firma_bez")};
    for (const QString &c : caseColumns) {
        if (!isPayerColumn(c))
            continue;
        const QString column = c.mid(kPrefix.size());
        if (!columns.contains(column))
            columns << column;
    }
    return columns;
}

PayerIdentity::Holder PayerReference::holderOfCase(const QStringList &caseColumns,
                                                   const QStringList &values)
{
    const QStringList columns = payerColumns(caseColumns);
    QStringList given;
    given.reserve(columns.size());
    for (const QString &column : columns) {
        const int at = caseColumns.indexOf(kPrefix + column);
        given << (at < 0 ? QString() : values.value(at));
    }
    return PayerIdentity::holderOf(columns, given);
}

void PayerReference::take(const PayerIdentity::Holder &stored)
{
    if (stored.number.isEmpty())
        return;
    m_byNumber.insert(stored.number, stored);
    if (!stored.id.isEmpty())
        m_numbersOfId.insert(stored.id, stored.number);
    if (!stored.name.isEmpty())
        m_numbersOfName.insert(PayerIdentity::folded(stored.name), stored.number);
}

PayerReference::Decision PayerReference::decide(const PayerIdentity::Holder &given) const
{
    Decision d;
    if (given.number.isEmpty())
        return d;
    bool content = !given.id.isEmpty() || !given.name.isEmpty();
    for (const QString &f : given.fields)
        content = content || !f.trimmed().isEmpty();
    const QString named = !given.name.isEmpty() ? PayerIdentity::describe(given)
                          : given.id.isEmpty()  ? QStringLiteral("ohne Namen")
                                                : QStringLiteral("EAN ") + given.id;
    if (!content) {
        d.verdict = NumberOnly;
        d.message = QStringLiteral("der Zahler ist in der Datei nur mit seiner Nummer %1 genannt, "
                                   "die hier einen anderen Zahler bezeichnen kann; ohne Zahler "
                                   "übernommen")
                        .arg(given.number);
        return d;
    }
    const auto stored = m_byNumber.constFind(given.number);
    const bool numberStored = stored != m_byNumber.constEnd();
    // The EAN where one stored payer has it decides (where one EAN stands for several payers,
    // their content as well); else the payer of the number where it is the one the file gives;
    // else one of another number with the name and every field both give.
    QStringList fitting;
    const QStringList byId = given.id.isEmpty() ? QStringList() : m_numbersOfId.values(given.id);
    if (!byId.isEmpty()) {
        if (numberStored && stored->id == given.id) {
            d.verdict = Ours;
            d.number = given.number;
            return d;
        }
        PayerIdentity::Holder withoutId = given;
        withoutId.id.clear();
        for (const QString &number : byId) {
            PayerIdentity::Holder h = m_byNumber.value(number);
            h.id.clear();
            if (byId.size() == 1 || PayerIdentity::sameHolder(h, withoutId))
                fitting << number;
        }
    } else if (numberStored && PayerIdentity::sameHolder(*stored, given)) {
        d.verdict = Ours;
        d.number = given.number;
        return d;
    }
    if (fitting.isEmpty() && !given.name.isEmpty()) {
        for (const QString &number : m_numbersOfName.values(PayerIdentity::folded(given.name))) {
            if (PayerIdentity::sameHolder(m_byNumber.value(number), given))
                fitting << number;
        }
    }
    sortNumbers(fitting);
    if (fitting.size() == 1) {
        d.verdict = Found;
        d.number = fitting.first();
        d.message = QStringLiteral("der Zahler Nr. %1 der Datei, %2, ist hier der Zahler Nr. %3")
                        .arg(given.number, named, d.number);
        return d;
    }
    if (fitting.size() > 1) {
        d.verdict = Several;
        d.message = QStringLiteral("der Zahler Nr. %1 der Datei, %2, passt hier auf die Zahler "
                                   "Nr. %3; nicht übernommen")
                        .arg(given.number, named, fitting.join(QStringLiteral(", ")));
        return d;
    }
    if (numberStored) {
        d.verdict = Other;
        d.message = QStringLiteral("der Zahler Nr. %1 ist hier %2, die Datei nennt %3; nicht "
                                   "übernommen")
                        .arg(given.number, PayerIdentity::describe(*stored), named);
        return d;
    }
    d.verdict = Unknown;
    d.message = QStringLiteral("der Zahler Nr. %1 der Datei, %2, ist hier nicht erfasst; nicht "
                               "übernommen (zuerst die Kostenträger einlesen)")
                    .arg(given.number, named);
    return d;
}

} // namespace Platform
