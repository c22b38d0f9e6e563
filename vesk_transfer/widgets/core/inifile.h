// P5::IniFile: the settings file class of the transfer and validator programs.
#pragma once

#include "inilines.h"

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace P5 {

// Reads a whole INI file into memory at construction, lets the caller select a section and read
// or write typed values and per-key comments, and writes the whole file back, sections and keys
// sorted by code unit, keys padded to the longest key of their section, a non-blank comment after
// "   # ", CR LF line ends. One object per operation, usually on the stack: the destructor saves
// when anything was written. A comment starts only at three blanks, "#" and a blank, as this class
// writes it; any other "#" belongs to the value (IniLine, shared with vesk's PIniFile). Not a
// QObject.
// The file is read as vesk's PIniFile reads it and written back in the encoding it was read in:
// the 8-bit code page as the programs write it, or UTF-8 (with or without byte-order mark) or
// UTF-16 as an editor may have saved it. A section named twice is one section. A value with a
// character the 8-bit page lacks is never written as "?": the save is refused. Lines that are
// no key of a section (a comment, a line without "=", a key line above the first section) are
// read by neither program but kept: written back above the section's keys, or at the top.
class IniFile
{
public:
    // A relative name counts from the current directory. With createIfMissing a missing file is
    // created empty first (silently nothing when that fails).
    explicit IniFile(const QString &fileName, bool createIfMissing = true);
    ~IniFile();

    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    bool isLoaded() const { return m_loaded; }
    QString path() const { return m_path; }

    // Writes the whole file. An empty name writes only when something was written since the
    // last save; a non-empty name becomes the path and is always written (Platform::AtomicWriter).
    // Saved over the file it was read from, the file is read again under the folder's save lock
    // (IniLine::SaveLock, the one vesk's PIniFile takes) and only what this object wrote, removed
    // or cleared replaces what it holds now: what another program or workstation saved since this
    // object read it stays.
    // False, with the file on disk as it was and the values and section kept, when it cannot be
    // written.
    // Also false, with the file as it was, when a value holds a character the file's 8-bit code
    // page cannot hold or a line break, or when a line of the file as read held bytes its
    // encoding cannot read; errorString() tells why.
    [[nodiscard]] bool save(const QString &fileName = QString());
    // Why the last save failed, in German; empty after a successful one.
    QString errorString() const { return m_error; }

    // How the file's text is written, as it was found when read.
    using Encoding = IniLine::Encoding;
    Encoding encoding() const { return m_encoding; }

    // Selects the section (name trimmed), creating it empty when missing.
    void setGroup(const QString &name);
    void removeGroup(const QString &name);
    void clearGroup();

    // All readers look the key up untrimmed and give the default when no section is current.
    QString readEntry(const QString &key, const QString &defaultValue = QString()) const;
    QString readEntry(const QString &key, int defaultValue) const;
    int readNumEntry(const QString &key, int defaultValue = 0) const;
    double readDoubleEntry(const QString &key, double defaultValue = 0.0) const;
    // "on" (any case), a first character y, t or 1-9 read true; an empty value the default.
    bool readBoolEntry(const QString &key, bool defaultValue = false) const;
    // Split at every separator, empty items kept; empty for a missing or empty value.
    QStringList readListEntry(const QString &key, QChar separator) const;
    QString readComment(const QString &key, const QString &defaultValue = QString()) const;

    // Writers do nothing without a current section; a value that changes marks the object modified.
    void writeEntry(const QString &key, const QString &value);
    void writeEntry(const QString &key, const char *latin1Value);
    void writeEntry(const QString &key, int value);
    void writeEntry(const QString &key, double value);
    void writeEntry(const QString &key, bool value);
    // Every item followed by the separator, the last one included.
    void writeEntry(const QString &key, const QStringList &values, QChar separator);
    void writeComment(const QString &key, const QString &comment);
    void removeEntry(const QString &key);

private:
    using Section = QMap<QString, QString>;

    bool load();
    // Why the values cannot be saved: a line break in a key, value or comment; "" when none has.
    QString lineBreakProblem() const;
    void parseLine(const QString &line);
    const Section *currentValues() const;
    // What this object did to the values since its last save, replayed on the file as it is read
    // again under the lock.
    struct Change
    {
        enum Kind { AddGroup, RemoveGroup, ClearGroup, Value, Comment, Remove } kind;
        QString section;
        QString key;
        QString text;
    };
    void record(Change::Kind kind, const QString &section, const QString &key = QString(),
                const QString &text = QString());
    void apply(const Change &change);
    // Reads the file again and replays the changes on it; false (m_error set) when the file is
    // there but cannot be read.
    bool takeOthersChanges();
    QVector<Change> m_changes;

    QMap<QString, Section> m_values;
    QString m_current;
    bool m_hasCurrent = false;
    QMap<QString, Section> m_comments;
    QStringList m_leadingLines;
    QMap<QString, QStringList> m_strayLines;
    QString m_path;
    QString m_error;
    Encoding m_encoding = Encoding::EightBit;
    int m_unreadableLine = 0; // the first line the encoding cannot read, as loaded
    bool m_loaded = false;
    bool m_modified = false;
};

} // namespace P5
