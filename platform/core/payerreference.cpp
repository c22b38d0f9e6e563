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

const QLatin1String kLaw("gesetz");

// The law of a case as the payer table writes it: "KVG" is "0", as the payer form numbers them.
QString lawCode(const QString &caseLaw)
{
    static const char *const names[] = {"KVG", "UVG", "IVG", "MVG", "VVG", "Andere"};
    const QString law = caseLaw.trimmed();
    for (int i = 0; i < 6; ++i) {
        if (law.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return QString::number(i);
    }
    return law;
}

// The law is no content to compare (a case of one law may be paid by a payer entered under
// another): it only tells apart several payers of one EAN. Kept as the holder's law, blank as a
// field.
PayerIdentity::Holder withLawApart(PayerIdentity::Holder h)
{
    const int at = h.fieldNames.indexOf(kLaw);
    if (at >= 0 && at < h.fields.size())
        h.fields[at].clear();
    return h;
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
    // The case's law, where the file gives it, tells which payer of a shared EAN it names.
    if (caseColumns.contains(kPrefix + kLaw))
        columns << kLaw;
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
        const QString value = at < 0 ? QString() : values.value(at);
        given << (column == kLaw ? lawCode(value) : value);
    }
    return withLawApart(PayerIdentity::holderOf(columns, given));
}

void PayerReference::take(const PayerIdentity::Holder &holder)
{
    if (holder.number.isEmpty())
        return;
    const PayerIdentity::Holder stored = withLawApart(holder);
    m_byNumber.insert(stored.number, stored);
    if (!stored.id.isEmpty())
        m_numbersOfId.insert(stored.id, stored.number);
    if (!stored.name.isEmpty())
        m_numbersOfName.insert(PayerIdentity::nameFolded(stored.name), stored.number);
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
    // The EAN where one stored payer has it decides. Where one EAN stands for several payers
    // (an insurer's branches), the EAN alone tells none of them: those whose law is not another
    // (a blank law is unknown) and whose name and every field both give agree, and of those the
    // ones of the file's law where it gives one. Else the payer of the number where it is the
    // one the file gives; else one of another number with the name and every field both give.
    QStringList fitting;
    const QStringList byId = given.id.isEmpty() ? QStringList() : m_numbersOfId.values(given.id);
    if (byId.size() == 1) {
        if (byId.first() == given.number) {
            d.verdict = Ours;
            d.number = given.number;
            return d;
        }
        fitting << byId.first();
    } else if (!byId.isEmpty()) {
        PayerIdentity::Holder withoutId = given;
        withoutId.id.clear();
        QStringList ofLaw;
        for (const QString &number : byId) {
            PayerIdentity::Holder h = m_byNumber.value(number);
            h.id.clear();
            if (!PayerIdentity::lawsAgree(h, given) || !PayerIdentity::sameHolder(h, withoutId))
                continue;
            fitting << number;
            if (!h.law.isEmpty() && h.law == given.law)
                ofLaw << number;
        }
        if (!ofLaw.isEmpty())
            fitting = ofLaw;
        if (fitting == QStringList{given.number}) {
            d.verdict = Ours;
            d.number = given.number;
            return d;
        }
    } else if (numberStored && PayerIdentity::sameHolder(*stored, given)) {
        d.verdict = Ours;
        d.number = given.number;
        return d;
    }
    if (fitting.isEmpty() && !given.name.isEmpty()) {
        for (const QString &number :
             m_numbersOfName.values(PayerIdentity::nameFolded(given.name))) {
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
