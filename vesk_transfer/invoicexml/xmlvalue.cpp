/*
 * Creates numbered value entries and finds their texts by section, then key.
 */
#include "xmlvalue.h"

namespace Z5 {

namespace {
// The number the next constructed entry takes; both constructors use it and then raise it, so
// after a reset entries get 1, 2, 3.
qint32 runningNumber = 1;
}

XmlValue::XmlValue(const char *literal)
    : m_value(QString::fromUtf8(literal))
    , m_message(QStringLiteral("Es ist ein Fehler aufgetreten"))
    , m_number(runningNumber++)
{
}

XmlValue::XmlValue(const QString &value)
    : m_value(value)
    , m_number(runningNumber++)
{
}

void XmlValue::resetNumbering()
{
    runningNumber = 1;
}

QString lookup(const XmlValueMap &map, const QString &section, const QString &key)
{
    const auto s = map.constFind(section);
    if (s == map.constEnd())
        return QString();
    const auto v = s->constFind(key);
    return v == s->constEnd() ? QString() : v->value();
}

} // namespace Z5
