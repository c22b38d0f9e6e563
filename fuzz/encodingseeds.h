// Seeds of the XML targets whose declaration names another encoding than the bytes show: a
// declaration padded beyond what a quick look reads, and one without byte order in UTF-16BE
// bytes without a mark, each followed by an entity declaration and references in the encoding a
// parser would switch to. The limits must see the characters the parser reads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Fuzz {

inline QByteArray utf16Bytes(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray(1, high) + low : QByteArray(1, low) + high;
    }
    return bytes;
}

// element: the document's root element with "&r;" references in its text ("<a>&r;&r;</a>").
inline QList<QByteArray> encodingSeeds(const QString &element)
{
    const QString name = element.mid(1, element.indexOf(QLatin1Char('>')) - 1);
    const QString body = QStringLiteral("<!DOCTYPE %1 [<!ENTITY r \"AAAAAAAAAAAAAAAA\">]>").arg(name)
                         + element;
    return {
        QByteArray("<?xml version=\"1.0\"") + QByteArray(600, ' ')
            + QByteArray(" encoding=\"UTF-16LE\"?>") + utf16Bytes(body, false),
        utf16Bytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + body, true),
        QByteArray("<?xml version=\"1.0\" x=\"?>\" encoding=\"UTF-16LE\"?>")
            + utf16Bytes(body, false),
    };
}

} // namespace Fuzz
