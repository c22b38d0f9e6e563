// Small developer tools over text files: a folder's lists turned into UTF-8, and the postcode
// list reduced to one line per postcode.
#pragma once

#include <QString>
#include <QStringList>

// The outcome of a folder conversion, by file path.
struct Utf8ConversionResult
{
    QStringList converted;
    QStringList alreadyUtf8; // left as they were: their bytes are UTF-8 already
    QStringList failed;      // German reasons: files that could not be read or written
};

// Rewrites every file of the folder (not its sub-folders) whose name ends in ".txt" (lower case)
// from the 8-bit code page (Windows-1252) into UTF-8. A file whose bytes are valid UTF-8 and not plain ASCII is left alone
// (it was converted before); a file that cannot be read, or that holds a NUL byte or begins with
// a UTF-16/UTF-32 mark (binary data, a 16-bit text), is left alone and named in failed.
Utf8ConversionResult convertFolderToUtf8(const QString &folder);

// The postcode list with every line dropped whose first four characters equal those of the
// line before it; each kept line followed by LF (a CR at its end stays).
QString filterPostcodeLines(const QString &text);
