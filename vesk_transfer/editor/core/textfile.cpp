// Reading and writing the editor's files.
#include "textfile.h"

#include "platformnames.h"
#include "textimport.h"
#include "xmlencoding.h"

#include <QFile>
#include <QTextCodec>

namespace P5 {

namespace {

// Turns file bytes into editor text and back without silent loss. Reading picks one encoding from
// the bytes and hands it out with the text; savingEncoding() later takes that encoding and the
// edited text to choose the one for writing. Both writeTextFile() forms end in the same checks, so
// a text that the encoding cannot hold is refused before the file is touched.
bool isAscii(const QByteArray &bytes)
{
    // The cast matters where char is signed: byte 0xE4 would otherwise compare as -28 and pass as
    // ASCII.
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
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails midway; without this check a cut-off
    // text could be opened and saved over the whole file.
    if (file.error() != QFileDevice::NoError) {
        r.error = file.errorString();
        return r;
    }
    TextCoding::Encoding encoding;
    if (TextCoding::byteOrderMark(bytes, &encoding)) {
        // The mark decides, whatever a declaration after it says.
    } else if (QTextCodec *declared = declaredXmlCodec(bytes);
               declared && TextCoding::isAsciiCompatible(declared)) {
        encoding = TextCoding::Encoding::of(declared);
    } else if (isAscii(bytes)) {
        // ASCII bytes give no hint of the encoding, so the caller's preference decides; an empty
        // file also ends up here.
        encoding = preferUtf8 ? TextCoding::Encoding::utf8(false) : TextCoding::Encoding::ansi();
    } else {
        // The bytes C3 A4 are valid UTF-8 and read as one character; a lone E4 before a letter is
        // not, so the file is read in the code page.
        encoding = TextImport::isValidUtf8(bytes) ? TextCoding::Encoding::utf8(false)
                                                  : TextCoding::Encoding::ansi();
    }
    if (!TextCoding::decode(bytes, encoding, &r.text, &r.error)) {
        r.text.clear();
        r.error += QStringLiteral("\nDie Datei wird nicht geöffnet, damit beim Speichern nichts "
                                  "von ihr verloren geht.");
        return r;
    }
    r.ok = true;
    r.encoding = encoding;
    r.utf8 = encoding.isUtf8();
    r.bom = encoding.bom;
    return r;
}

TextCoding::Encoding savingEncoding(const QString &text, const TextCoding::Encoding &read)
{
    // readTextFile() lets a mark win over the declaration, so saving must do the same.
    if (read.bom)
        return read;
    QTextCodec *declared = declaredXmlCodec(text);
    // The declaration comes from the edited text: changing it from ISO-8859-1 to UTF-8 changes the
    // bytes written.
    if (declared && TextCoding::isAsciiCompatible(declared))
        return TextCoding::Encoding::of(declared);
    return read;
}

QByteArray encodeText(const QString &text, bool utf8, bool bom)
{
    return TextCoding::encode(text, utf8 ? TextCoding::Encoding::utf8(bom)
                                         : TextCoding::Encoding::ansi());
}

bool writeTextFile(const QString &fileName, const QString &text, bool utf8, bool bom,
                   QString *error)
{
    return writeTextFile(fileName, text,
                         utf8 ? TextCoding::Encoding::utf8(bom) : TextCoding::Encoding::ansi(),
                         error);
}

bool writeTextFile(const QString &fileName, const QString &text,
                   const TextCoding::Encoding &encoding, QString *error)
{
    // A character the encoding lacks would be written as "?": the file is not written.
    const QString missing = TextCoding::missingMessage(text, encoding);
    // The advice differs because a sheet in the code page can simply be saved as UTF-8, while a
    // declared encoding is changed in the text itself.
    if (!missing.isEmpty()) {
        if (error)
            *error = missing
                     + (encoding.isAnsi()
                            ? QStringLiteral("\nEntfernen Sie das Zeichen oder speichern Sie die "
                                             "Datei mit der Codierung UTF-8.")
                            : QStringLiteral("\nEntfernen Sie das Zeichen oder geben Sie (in der "
                                             "XML-Deklaration) die Codierung UTF-8 an."));
        return false;
    }
    if (!encoding.textCodec()) {
        if (error)
            *error = QStringLiteral("Die Codierung %1 ist unbekannt.").arg(encoding.displayName());
        return false;
    }
    return TextCoding::writeAtomically(fileName, TextCoding::encode(text, encoding), error);
}

} // namespace P5
