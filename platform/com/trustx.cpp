/*
 * Serves settings of an ini file as read-only properties, and its trust centres as a separate
 * collection object. Names are matched against fixed lists: an unknown property or method answers
 * false and an unknown sub-object gives a null pointer.
 */
#include "trustx.h"

namespace Platform {

namespace {

// The trustCenters collection: Count and Item(int).
class TrustCenters : public ComComponent
{
public:
    explicit TrustCenters(const ComIniFile &data) : m_data(data) {}
    QString name() const override { return QStringLiteral("TrustX.trustCenters"); }

    bool property(const QString &name, QVariant &value) const override
    {
        if (name.compare(QLatin1String("Count"), Qt::CaseInsensitive) != 0)
            return false;
        // Count is the configured number, not a tally of the ItemN keys; text that is no number
        // gives 0.
        value = m_data.value(QStringLiteral("TrustCenters"), QStringLiteral("Count"), QStringLiteral("0")).toInt();
        return true;
    }

    bool call(const QString &method, QVariantList &args, QVariant &result) override
    {
        if (method == QLatin1String("count") && args.isEmpty())
            return property(QStringLiteral("Count"), result);
        if (method != QLatin1String("item") || args.size() != 1)
            return false;
        bool ok = false;
        const int index = args.first().toString().trimmed().toInt(&ok);
        // Built from the parsed number, so "02" finds Item2.
        const QString key = QStringLiteral("Item") + QString::number(index);
        // Without ok, text such as "abc" would parse as 0 and hand back Item0. A bad or unknown
        // index still counts as a handled call and yields an empty string.
        result = ok && m_data.contains(QStringLiteral("TrustCenters"), key)
                     ? QVariant(m_data.value(QStringLiteral("TrustCenters"), key))
                     : QVariant(QString());
        return true;
    }

    QStringList documentation() const override
    {
        return {QStringLiteral("int Count"), QStringLiteral("QString Item(int)")};
    }

private:
    ComIniFile m_data;
};

// Shared by property() and documentation(), so a text property added here appears in both. Each
// entry is also the key under [Properties], and the match is case-sensitive.
const char *const kTextProperties[] = {"inputDirectory", "outputDirectory", "workDirectory", "trustCenter"};

} // namespace

TrustX::TrustX(const ComIniFile &data) : m_data(data) {}

bool TrustX::property(const QString &name, QVariant &value) const
{
    for (const char *p : kTextProperties) {
        if (name == QLatin1String(p)) {
            value = m_data.value(QStringLiteral("Properties"), name);
            return true;
        }
    }
    if (name == QLatin1String("withArchive")) {
        const QString v = m_data.value(QStringLiteral("Properties"), name).trimmed().toLower();
        // Anything but these three words, an empty value included, reads as false.
        value = v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
        return true;
    }
    return false;
}

QSharedPointer<ComComponent> TrustX::subObject(const QString &name)
{
    // Each request makes a new collection with its own ComIniFile member, so it does not refer
    // back to this object.
    if (name == QLatin1String("trustCenters"))
        return QSharedPointer<ComComponent>(new TrustCenters(m_data));
    return {};
}

QStringList TrustX::documentation() const
{
    QStringList doc;
    for (const char *p : kTextProperties)
        doc << QStringLiteral("QString ") + QLatin1String(p);
    doc << QStringLiteral("bool withArchive") << QStringLiteral("IDispatch* trustCenters");
    return doc;
}

} // namespace Platform
