// Which stored bundle a bundle of an outside file is.
#include "bundleidentity.h"
#include "textfold.h"

#include "outsiderecords.h"

#include <algorithm>

namespace Platform {

QString BundleIdentity::folded(const QString &text)
{
    return TextFold::folded(text);
}

// Must run before the first take(): the keys stored there are built with these column indexes, and
// a key built under other settings would no longer match in decide().
void BundleIdentity::setPositionColumns(const QStringList &columns)
{
    m_listField = -1;
    m_catalogueFields.clear();
    for (int i = 0; i < columns.size(); ++i) {
        // Our own schema's column names.
        const QString c = columns.at(i).trimmed();
        if (c == QLatin1String("liste"))
            m_listField = i;
        else if (c == QLatin1String("text") || c == QLatin1String("tpal")
                 || c == QLatin1String("tptl"))
            m_catalogueFields << i;
    }
    // Without a "liste" column no position can be recognised as TarM, so no field is left out of
    // the comparison.
    if (m_listField < 0)
        m_catalogueFields.clear();
}

QString BundleIdentity::positionsKey(const QVector<QStringList> &positions) const
{
    QStringList keys;
    keys.reserve(positions.size());
    for (const QStringList &position : positions) {
        // A TARMED position's text and tax points are the catalogue's of the day; the list's
        // name compares as every field does.
        static const QString tarmed = folded(QStringLiteral("TarM"));
        // value() gives an empty string for a position too short to have the list field; it then
        // counts in full.
        const bool catalogue
            = m_listField >= 0 && folded(position.value(m_listField).trimmed()) == tarmed;
        QStringList fields;
        // A catalogue field is blanked, not dropped, so the remaining fields keep their places in
        // the key.
        for (int i = 0; i < position.size(); ++i)
            fields << (catalogue && m_catalogueFields.contains(i) ? QString()
                                                                  : folded(position.at(i)));
        keys << OutsideRecords::contentKey(fields);
    }
    // In any order: a code standing twice stays twice.
    std::sort(keys.begin(), keys.end());
    return keys.join(QChar(0x1e));
}

void BundleIdentity::take(const Bundle &bundle)
{
    // The first title under a number stays, while the three indexes below take every bundle, also
    // a second one with the same number.
    if (!m_titleOf.contains(bundle.number))
        m_titleOf.insert(bundle.number, bundle.title.simplified());
    const QString title = folded(bundle.title);
    const QString positions = positionsKey(bundle.positions);
    m_byTitle.insert(title, bundle.number);
    // Bundles without positions share one empty key; indexed here, they would all look alike.
    if (!bundle.positions.isEmpty())
        m_byPositions.insert(positions, bundle.number);
    m_byWhole.insert(title + QChar(0x1d) + positions, bundle.number);
}

QString BundleIdentity::pick(const QStringList &numbers, const QString &preferred) const
{
    if (numbers.contains(preferred))
        return preferred;
    // Shorter numbers sort first, so "9" comes before "10", which plain text order would reverse.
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
    // The strongest match is tried first. An empty title or an empty position list can still match
    // here as part of the whole key, but neither is enough alone in the branches below.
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

namespace {

// A price as a count of thousandths, 0 for a blank or zero one; -1 where it is no number.
qint64 thousandths(const QString &price)
{
    // "12,5" and "12.50" both become 12500, so the spelling of a price makes no difference; "abc"
    // gives -1.
    QString text = price.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qRound64(value * 1000.0) : -1;
}

} // namespace

void BundleIdentity::takeOwnCode(const OwnCode &stored)
{
    const QString code = stored.code.trimmed();
    // The first entry of a code wins; later ones are ignored.
    if (!code.isEmpty() && !m_ownCodes.contains(code))
        m_ownCodes.insert(code, stored);
}

QStringList BundleIdentity::foreignOwnCodes(const QVector<OwnCode> &given) const
{
    QStringList foreign;
    for (const OwnCode &g : given) {
        const auto here = m_ownCodes.constFind(g.code.trimmed());
        if (here == m_ownCodes.constEnd())
            continue;
        const qint64 ours = thousandths(here->price);
        const qint64 theirs = thousandths(g.price);
        const bool otherText = folded(g.text) != folded(here->text);
        // A 0 on either side settles nothing: 12500 against 0 is no difference, 12500 against
        // 13000 is. An unreadable price (-1) differs from any readable one above zero, but two
        // unreadable ones count as equal.
        const bool otherPrice = ours != 0 && theirs != 0 && ours != theirs;
        // One arg() call fills all five places at once, so a "%1" inside a tariff's text is not
        // replaced in turn. The last simplified() closes the gaps that blank prices leave.
        if (otherText || otherPrice)
            foreign << QStringLiteral("der eigene Tarif %1 \"%2\" %3 ist hier \"%4\" %5")
                           .arg(g.code.trimmed(), g.text.simplified(), g.price.trimmed(),
                                here->text.simplified(), here->price.trimmed())
                           .simplified();
    }
    return foreign;
}

} // namespace Platform
