// Small developer tools over text files.
#include "developertexts.h"

#include "buildfiles.h"
#include "files.h"
#include "platformnames.h"
#include "textcoding.h"
#include "textimport.h"

#include <QDebug>
#include <QFile>
#include <QTextCodec>

// Holds two independent text helpers. The folder conversion takes each .txt file through one
// chain: read, refuse binary or 16-bit content, recognise UTF-8, re-encode and replace. The step
// that settles a file puts its path or a German reason into one of the three lists, and the run
// goes on with the next file. The postcode filter works on a string in memory and touches no file.
Utf8ConversionResult convertFolderToUtf8(const QString &folder)
{
    Utf8ConversionResult result;
    for (const QString &path : listFiles(folder, QString())) {
        if (!path.endsWith(QLatin1String(".txt")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.failed.append(QStringLiteral("Die Datei %1 lässt sich nicht lesen.").arg(path));
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // A NUL byte or a mark of UTF-16/UTF-32: binary data or a 16-bit text, which the 8-bit
        // reading would ruin.
        TextCoding::Encoding marked;
        if (bytes.contains('\0')
            || (TextCoding::byteOrderMark(bytes, &marked) && !marked.isUtf8())) {
            result.failed.append(QStringLiteral("Die Datei %1 ist keine 8-Bit-Textdatei (sie "
                                                "enthält Null-Bytes oder ist UTF-16/UTF-32) und "
                                                "bleibt unverändert.")
                                     .arg(path));
            continue;
        }
        // This test must come before the conversion: UTF-8 bytes read as Windows-1252 would be
        // encoded a second time, "ä" becoming "Ã¤".
        if (TextImport::isUtf8BeyondAscii(bytes)) {
            result.alreadyUtf8.append(path);
            continue;
        }
        QString reason;
        if (!TextCoding::writeAtomically(path, Platform::fromAnsi(bytes).toUtf8(), &reason)) {
            result.failed.append(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2")
                                     .arg(path, reason));
            continue;
        }
        qDebug().noquote() << path + QStringLiteral(" umgewandelt");
        result.converted.append(path);
    }
    return result;
}

QString filterPostcodeLines(const QString &text)
{
    QString out;
    QString previous;
    bool first = true;
    for (const QString &line : nonEmptyLines(text)) {
        // Only neighbouring lines are compared, so equal postcodes must stand together: 8001,
        // 8001, 8002, 8001 keeps the first, third and fourth line.
        if (first || line.left(4) != previous.left(4))
            out += line + QLatin1Char('\n');
        first = false;
        previous = line;
    }
    return out;
}
