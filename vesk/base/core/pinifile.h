// The settings file class of the practice program (vesk.ini, form and option files).
#pragma once

#include "inilines.h"

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>

// One object per read or write operation on one INI file. The constructor creates a missing file
// empty and loads it; writes stay in memory until save() (the destructor never saves: a write
// not saved is dropped). The file is read and written
// with CR LF line ends in the encoding it was read in: the 8-bit page as the program writes it,
// or UTF-8 or UTF-16 (with their byte-order mark when it had one) as an editor may have saved it; groups and keys are written in sorted order. A comment is only
// what the transfer program writes after a value ("   # " and the text, IniLine): it is kept
// apart from the value and written back after it; any other "#" belongs to the value. Not a
// QObject.
struct stat;

class PIniFile
{
public:
    explicit PIniFile(const QString &fileName);
    ~PIniFile();

    PIniFile(const PIniFile &) = delete;
    PIniFile &operator=(const PIniFile &) = delete;

    // True when the file could be read at construction.
    bool isLoaded() const;
    QString fileName() const;

    // Selects the group; a missing group is created empty without marking the object modified.
    void setGroup(const QString &group);

    // The value in the selected group; the default when no group is selected or the key is missing.
    QString readEntry(const QString &key, const QString &defaultValue = QString()) const;
    // True exactly when the value reads as a decimal integer other than 0 ("on"/"true" read
    // false); the default only for a missing or empty value.
    bool readBoolEntry(const QString &key, bool defaultValue = false) const;
    // Base-10 integer; the default only for a missing or empty value; a non-number gives 0.
    int readNumEntry(const QString &key, int defaultValue = 0) const;
    // The value split at sep with empty items dropped; empty for a missing key.
    QStringList readListEntry(const QString &key, QChar separator = QLatin1Char(',')) const;
    // The comment the transfer program wrote after the key's value; empty when there is none.
    QString readComment(const QString &key) const;

    // Set the value in the selected group and mark the object modified; nothing happens while
    // no group is selected.
    void writeEntry(const QString &key, const QString &value);
    void writeEntry(const QString &key, const char *value); // 8-bit (Latin-1) text
    void writeEntry(const QString &key, bool value);        // "1" or "0"
    // Every item, the last one included, followed by the separator.
    void writeEntry(const QString &key, const QStringList &values, QChar separator = QLatin1Char(','));

    // Writes all groups. A non-empty name becomes the object's path; with an empty name and no
    // change since loading nothing is written and the result is true. Saved over the file it was
    // read from, the entries this object wrote since loading (or its last save) are put into the
    // file as it is now, so that what another object or program saved in between stays. False
    // when the file cannot be written, when a written value holds a line break (it would split
    // into lines of their own) or a character the file's 8-bit page cannot hold (never written as
    // "?"); the file then stays as it was and errorString() tells why. An object whose file could
    // not be read (isLoaded() false) never saves, nor one whose file cannot be read again just
    // before the save: it would write its few entries over all the others. A successful save
    // clears the modified flag.
    [[nodiscard]] bool save(const QString &fileName = QString());
    // Why the last save failed, in German; empty after a successful one.
    QString errorString() const;

    // How the file's text is written, as it was found when read.
    using Encoding = IniLine::Encoding;

private:
    // st: the file's status as just found, or null for a file made empty just now.
    bool load(const struct stat *st);
    void parse(const QString &content);
    // Why the written entries cannot be saved: a line break in one of them; "" when none has.
    QString lineBreakProblem() const;
    // Reads the file again and puts the entries this object wrote on top of it; false (with
    // m_error) when the file is there but cannot be read.
    bool takeOthersChanges();

    QString m_fileName;
    QMap<QString, QMap<QString, QString>> m_groups;
    // Per group, the keys that carry a comment.
    QMap<QString, QMap<QString, QString>> m_comments;
    // Per group, the entries written since loading or the last save.
    QMap<QString, QMap<QString, QString>> m_written;
    // Lines that are no key of a group (comments, lines without "=", key lines above the first
    // group): read by neither program, written back at the top or above their group's keys.
    QStringList m_leadingLines;
    QMap<QString, QStringList> m_strayLines;
    QString m_group;
    QString m_error;
    Encoding m_encoding = Encoding::EightBit;
    int m_unreadableLine = 0; // the first line the encoding cannot read, as loaded
    int m_extraMarks = 0;     // UTF-8 byte-order marks after the first one, written back as read
    bool m_hasGroup = false;
    bool m_loaded = false;
    bool m_modified = false;
};
