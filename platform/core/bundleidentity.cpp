// Which stored bundle a bundle of an outside file is.
#include "bundleidentity.h"

#include "outsiderecords.h"

#include <algorithm>

namespace Platform {

QString BundleIdentity::folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded().simplified();
}

QString BundleIdentity::positionsKey(const QVector<QStringList> &positions)
{
    QStringList keys;
    keys.reserve(positions.size());
    for (const QStringList &position : positions) {
        QStringList fields;
        for (const QString &f : position)
            fields << folded(f);
        keys << OutsideRecords::contentKey(fields);
    }
    // In any order: a code standing twice stays twice.
    std::sort(keys.begin(), keys.end());
    return keys.join(QChar(0x1e));
}

void BundleIdentity::take(const Bundle &bundle)
{
    if (!m_titleOf.contains(bundle.number))
        m_titleOf.insert(bundle.number, bundle.title.simplified());
    const QString title = folded(bundle.title);
    const QString positions = positionsKey(bundle.positions);
    m_byTitle.insert(title, bundle.number);
    if (!bundle.positions.isEmpty())
        m_byPositions.insert(positions, bundle.number);
    m_byWhole.insert(title + QChar(0x1d) + positions, bundle.number);
}

QString BundleIdentity::pick(const QStringList &numbers, const QString &preferred) const
{
    if (numbers.contains(preferred))
        return preferred;
    QStringList sorted = numbers;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return sorted.value(0);
}

BundleIdentity::Decision BundleIdentity::decide(const Bundle &bundle) const
{
    Decision d;
    const QString title = folded(bundle.title);
    const QString positions = positionsKey(bundle.positions);
    QStringList numbers = m_byWhole.values(title + QChar(0x1d) + positions);
    if (!numbers.isEmpty()) {
        d.verdict = Same;
    } else if (!title.isEmpty() && !(numbers = m_byTitle.values(title)).isEmpty()) {
        d.verdict = Alike;
        d.sameTitle = true;
    } else if (!bundle.positions.isEmpty()
               && !(numbers = m_byPositions.values(positions)).isEmpty()) {
        d.verdict = Alike;
    } else {
        return d;
    }
    d.number = pick(numbers, bundle.number);
    d.title = m_titleOf.value(d.number);
    return d;
}

} // namespace Platform
