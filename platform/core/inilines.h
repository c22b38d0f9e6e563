// The value and comment of a key line, as both settings file classes (vesk's PIniFile and the
// transfer program's P5::IniFile) read and write them, so that vesk.ini keeps every value
// whichever program saved it last.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace IniLine {

// A key line is "key = value", optionally followed by the transfer program's comment form: at
// least three blanks, "#", a blank and the comment ("Pfad = /daten   # Ordner"). Any other "#"
// or ";" belongs to the value, so "/daten/#1/esr", "#0c2238", "a#b#c" and "x ; y" are values.
// A value that would itself read as a comment, or that ends in a blank and a backslash (which
// continues the line in the transfer program), is written with the end mark: three blanks and a
// "#" ending the line ("Text = a   # b   #"), which reading drops again.
struct Parts
{
    QString value;
    QString comment;
};

// Splits the text after the first "=" of a line whose ends were trimmed. Value and comment come
// trimmed; the comment starts at the first comment mark. A comment (in files of earlier versions
// also a value) that ends in " \" is followed by " #"; that " #" is dropped.
Parts split(const QString &text);

// The text to write after "key = ": the value, and a non-blank comment after the value padded to
// valueWidth. split() of " " and this text gives the value back trimmed. When the value itself
// holds the comment form, its comment cannot follow it and is left out; a comment ending in
// three blanks and "#" is written ending in " #", one ending in " \" gets " #" after it.
QString join(const QString &value, const QString &comment = QString(), int valueWidth = 0);

// Whether a line takes the next line in: without the white space at its end, it ends in a
// backslash that follows white space (a folder path ending in a backslash does not).
bool continues(const QString &line);

// The file's text as the lines both classes read: each trimmed, a continued line joined with
// the next (the backslash dropped) and trimmed again; the last line takes nothing in.
QStringList logicalLines(const QString &content);

// The encodings a settings file is read in (as TextImport::decodeEightBitFile() reads its bytes)
// and written back in, so that a save keeps the file's encoding.
enum class Encoding { EightBit, Utf8, Utf8Mark, Utf16Le, Utf16Be };
Encoding encodingOf(const QByteArray &bytes);
// The text as the file's bytes in the encoding; false (with the German reason) when the 8-bit
// page lacks one of its characters, which would otherwise be written as "?". An 8-bit text whose
// bytes would read back as UTF-8 is written in UTF-8, so that reading gives the text again.
bool encode(const QString &text, Encoding encoding, QByteArray *bytes, QString *error);
// The first line (1-based, counted in the file) holding bytes that the file's encoding cannot
// read, such as a single Windows-1252 byte in a file marked as UTF-8; 0 when every line reads.
// Such a line would be written back with replacement characters, so the file is not saved over.
int firstUnreadableLine(const QByteArray &bytes, Encoding encoding);
// The refusal of a save over such a file, naming it and the line.
QString unreadableLineMessage(const QString &fileName, int line, Encoding encoding);

// Held by a save of a settings file from re-reading it to replacing it, by every process: two
// programs (or two running copies) saving vesk.ini at once would otherwise each write what it
// read before the other's replace, and the other's keys would be lost. The lock is the folder's
// (flock on the folder itself): a settings file is replaced by renaming, so a lock on the file
// would stay with the file replaced, and a lock file of its own would lie about in the folder.
// Waits until the lock is free; released when the object goes.
class SaveLock
{
public:
    explicit SaveLock(const QString &fileName);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;
    // False (with the German reason) when the folder could not be locked.
    bool isHeld() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace IniLine
