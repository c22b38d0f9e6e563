// DATA::readTextFile: encoding chosen by the byte-order mark.
#include "textfile.h"

#include <QFile>
#include <QTextCodec>

namespace DATA {

QString readTextFile(const QString &fileName, bool forceUtf8)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QString();
    // A shorter file counts its missing bytes as AA, a value that no mark holds.
    QByteArray head = file.read(4);
    while (head.size() < 4)
        head.append(char(0xAA));
    file.close();

    const QByteArray hex = head.toHex();
    bool utf8 = hex.startsWith("efbbbf");
    bool utf16le = hex.startsWith("fffe");
    bool utf16be = hex.startsWith("feff");
    const bool utf32le = hex == "fffe0000";
    const bool utf32be = hex == "0000feff";
    if (utf32le)
        utf16le = false;
    if (utf32be)
        utf16be = false;

    // A mark always wins; forceUtf8 decides only for files without one.
    const char *codecName = "ISO 8859-1";
    int markLength = 0;
    if (utf32be) {
        codecName = "UTF-32BE";
        markLength = 4;
    } else if (utf32le) {
        codecName = "UTF-32LE";
        markLength = 4;
    } else if (utf16be) {
        codecName = "UTF-16BE";
        markLength = 2;
    } else if (utf16le) {
        codecName = "UTF-16LE";
        markLength = 2;
    } else if (utf8) {
        codecName = "UTF-8";
        markLength = 3;
    } else if (forceUtf8) {
        codecName = "UTF-8";
    }

    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    if (!codec)
        return QString();
    return codec->toUnicode(bytes.constData() + markLength, bytes.size() - markLength);
}

} // namespace DATA
