// Z5::XmlValue and Z5::XmlValueMap: the values of one invoice as finished texts, by section and key.
#pragma once

#include <QHash>
#include <QString>

namespace Z5 {

// One entry of the value map. Entries made from a text literal carry the message "Es ist ein
// Fehler aufgetreten", entries made from a string object an empty message. Every constructed
// (not copied) entry takes the next running number of one process-wide counter (GUI thread only).
class XmlValue
{
public:
    XmlValue(const char *literal = "");
    XmlValue(const QString &value);

    QString value() const { return m_value; }
    QString message() const { return m_message; }
    bool flag() const { return m_flag; }
    qint32 number() const { return m_number; }
    void setMessage(const QString &message) { m_message = message; }
    void setFlag(bool flag) { m_flag = flag; }

    // Sets the running-number counter back to 1.
    static void resetNumbering();

private:
    QString m_value;
    QString m_message;
    bool m_flag = false;
    qint32 m_number = 0;
};

using XmlSection = QHash<QString, XmlValue>;
// Section name ("intro", "body", "vat", "esr", "tiers", "law", "treatment", "documents", "1",
// "2", ... for the services) to key to entry.
using XmlValueMap = QHash<QString, XmlSection>;

// The value text of a key; a missing section or key reads as the empty text.
QString lookup(const XmlValueMap &map, const QString &section, const QString &key);

} // namespace Z5
