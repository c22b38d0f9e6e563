// Reading and writing the editor's files.
#include "textfile.h"

#include "platformnames.h"
#include "xmlencoding.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace P5 {

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

bool isValidUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace

TextFileRead readTextFile(const QString &fileName, bool preferUtf8)
{
    TextFileRead r;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    r.ok = true;
    if (bytes.startsWith(kBom)) {
        r.bom = true;
        bytes.remove(0, kBom.size());
        r.utf8 = true;
    } else if (QTextCodec *declared = declaredXmlCodec(bytes)) {
        r.utf8 = declared->mibEnum() == 106;
    } else if (isAscii(bytes)) {
        r.utf8 = preferUtf8;
    } else {
        r.utf8 = isValidUtf8(bytes);
    }
    r.text = r.utf8 ? QString::fromUtf8(bytes) : Platform::fromAnsi(bytes);
    return r;
}

QByteArray encodeText(const QString &text, bool utf8, bool bom)
{
    if (!utf8)
        return Platform::toAnsi(text);
    return bom ? kBom + text.toUtf8() : text.toUtf8();
}

bool writeTextFile(const QString &fileName, const QString &text, bool utf8, bool bom,
                   QString *error)
{
    if (!utf8) {
        // A character the 8-bit code page lacks would be written as "?": the file is not written.
        const QString missing = Platform::nonAnsiMessage(text);
        if (!missing.isEmpty()) {
            if (error)
                *error = missing
                         + QStringLiteral(
                             "\nEntfernen Sie das Zeichen oder speichern Sie die Datei mit "
                             "der Codierung UTF-8.");
            return false;
        }
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = encodeText(text, utf8, bom);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace P5
