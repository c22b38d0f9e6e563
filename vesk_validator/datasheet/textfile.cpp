// DATA::readTextFile: encoding chosen by the byte-order mark.
#include "textfile.h"

#include "textcoding.h"
#include "textimport.h"

#include <QFile>

#include <cstring>

namespace DATA {

namespace {

// How often the byte stands in the bytes: memchr leaps over the stretches without it, which a
// count byte by byte would walk one at a time.
qint64 textFileCount(const QByteArray &bytes, char byte)
{
    qint64 count = 0;
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    while (at < end) {
        const void *found = std::memchr(at, byte, size_t(end - at));
        if (!found)
            break;
        ++count;
        at = static_cast<const char *>(found) + 1;
    }
    return count;
}

// The encoding named by the first four bytes; a shorter file counts its missing bytes as AA, a
// value that no mark holds. A mark always wins; forceUtf8 decides only for files without one.
TextCoding::Encoding textFileEncodingOf(const QByteArray &bytes, bool forceUtf8)
{
    QByteArray head = bytes.left(4);
    while (head.size() < 4)
        head.append(char(0xAA));
    const QByteArray hex = head.toHex();
    if (hex == "0000feff")
        return {QByteArrayLiteral("UTF-32BE"), true};
    if (hex == "fffe0000")
        return {QByteArrayLiteral("UTF-32LE"), true};
    if (hex.startsWith("feff"))
        return {QByteArrayLiteral("UTF-16BE"), true};
    if (hex.startsWith("fffe"))
        return {QByteArrayLiteral("UTF-16LE"), true};
    if (hex.startsWith("efbbbf"))
        return {QByteArrayLiteral("UTF-8"), true};
    if (forceUtf8 || TextImport::isUtf8BeyondAscii(bytes))
        return {QByteArrayLiteral("UTF-8"), false};
    // The 8-bit code page the sheet is saved in: ISO 8859-1 but for "€", "–", "’" and the like,
    // which it would read as control codes that no save could write back.
    return TextCoding::Encoding::ansi();
}

} // namespace

QString textFileTooLarge(qint64 size)
{
    if (size <= kTextFileMaxBytes)
        return QString();
    return QStringLiteral("Die Datei ist zu gross (%1 MB); es werden Dateien bis %2 MB gelesen.")
        .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(kTextFileMaxBytes / (1024 * 1024));
}

bool readTextFile(const QString &fileName, bool forceUtf8, QString *text, QString *error)
{
    TextCoding::Encoding encoding;
    return readTextFile(fileName, forceUtf8, text, error, &encoding);
}

bool readTextFile(const QString &fileName, bool forceUtf8, QString *text, QString *error,
                  TextCoding::Encoding *encoding)
{
    text->clear();
    QFile file(fileName);
    if (!file.exists()) {
        *error = QStringLiteral("Die Datei gibt es nicht.");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Die Datei lässt sich nicht lesen (%1).").arg(file.errorString());
        return false;
    }
    const QString tooLarge = textFileTooLarge(file.size());
    if (!tooLarge.isEmpty()) {
        *error = tooLarge;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Die Datei lässt sich nicht lesen (%1).").arg(file.errorString());
        return false;
    }
    // Line feeds, or carriage returns in a file without them (each a line end byte in any of
    // the encodings read here).
    const qint64 lines = qMax(textFileCount(bytes, '\n'), textFileCount(bytes, '\r'));
    if (lines > kTextFileMaxLines) {
        *error = QStringLiteral("Die Datei hat zu viele Zeilen (%1); es werden Dateien bis %2 "
                                "Zeilen gelesen.")
                     .arg(lines)
                     .arg(kTextFileMaxLines);
        return false;
    }
    const qint64 cells
        = lines + 1 + textFileCount(bytes, '\t') + textFileCount(bytes, ';');
    if (cells > kTextFileMaxCells) {
        *error = QStringLiteral("Die Datei hat zu viele Zellen (%1); es werden Dateien bis %2 "
                                "Zellen gelesen.")
                     .arg(cells)
                     .arg(kTextFileMaxCells);
        return false;
    }
    *encoding = textFileEncodingOf(bytes, forceUtf8);
    return TextCoding::decode(bytes, *encoding, text, error);
}

QString readTextFile(const QString &fileName, bool forceUtf8)
{
    QString text;
    QString error;
    readTextFile(fileName, forceUtf8, &text, &error);
    return text;
}

} // namespace DATA
