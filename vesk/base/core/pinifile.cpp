// PIniFile: the settings file class of the practice program.
#include "pinifile.h"
#include "ownerfiles.h"
#include "textimport.h"

#include "fileidentity.h"
#include "inilines.h"
#include "platformnames.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <time.h>

namespace {

// The start-up alone reads vesk.ini some twenty times, each read an object of its own. The
// groups as last read from a file are kept with the file's identity (device, inode, size,
// modification and change time to the nanosecond): while a stat finds the file unchanged they
// are taken as they are instead of opening and parsing the file again. Any write to the file,
// ours (saved by replacing it) or another program's, changes its identity.

using Groups = QMap<QString, QMap<QString, QString>>;

struct ReadFile
{
    FileIdentity identity;
    Groups groups;
    Groups comments;
    PIniFile::Encoding encoding;
    int unreadableLine;
    int extraMarks;
    QStringList leadingLines;
    QMap<QString, QStringList> strayLines;
};

struct ReadFiles
{
    QMutex mutex;
    QHash<QString, ReadFile> files;
};

ReadFiles &readFiles()
{
    static ReadFiles cache;
    return cache;
}

// A file changed within the clock's resolution could keep its times; such a file is not kept
// until it is older than that.
bool settledSince(const FileIdentity &id)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    constexpr qint64 kSettledNs = 50 * 1000000LL;
    return nowNs - id.changed > kSettledNs && nowNs - id.modified > kSettledNs;
}

QString unreadableText(const QString &fileName)
{
    return QStringLiteral("Die Datei %1 konnte nicht gelesen werden; damit keine ihrer Einstellungen "
                          "verloren geht, wird sie nicht überschrieben. Die Einstellungen wurden nicht "
                          "gespeichert.")
        .arg(QDir::toNativeSeparators(fileName));
}

} // namespace

PIniFile::PIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    // One look at the file tells whether it exists and, when it does, whether its groups are the
    // ones kept from the last read.
    struct stat st;
    const bool exists = ::stat(QFile::encodeName(m_fileName).constData(), &st) == 0;
    // Only a file that is not there is made, and made new: one the stat could not look at, or one
    // another program made just now, is never emptied.
    if (!exists && errno == ENOENT) {
        QFile f(m_fileName);
        if (Platform::openOwnerOnly(f, QIODevice::WriteOnly | QIODevice::NewOnly))
            f.close();
    }
    m_loaded = load(exists ? &st : nullptr);
}

// Never saves: a save no caller looks at would fail without a word. Whoever writes entries saves
// them and says a failure.
PIniFile::~PIniFile() = default;

bool PIniFile::load(const struct stat *st)
{
    if (st && S_ISREG(st->st_mode)) {
        const FileIdentity now = FileIdentity::of(*st);
        ReadFiles &cache = readFiles();
        QMutexLocker lock(&cache.mutex);
        const auto known = cache.files.constFind(m_fileName);
        if (known != cache.files.constEnd() && known->identity == now) {
            m_groups = known->groups;
            m_comments = known->comments;
            m_encoding = known->encoding;
            m_unreadableLine = known->unreadableLine;
            m_extraMarks = known->extraMarks;
            m_leadingLines = known->leadingLines;
            m_strayLines = known->strayLines;
            return true;
        }
    }

    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The identity of the file as opened: a file replaced after this read is a new file.
    struct stat opened;
    const bool identified = ::fstat(f.handle(), &opened) == 0;
    // Written in the 8-bit page; saved again by an editor it may carry a byte-order mark (which
    // would hide the first group) or be UTF-8.
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    m_encoding = IniLine::encodingOf(bytes);
    m_unreadableLine = IniLine::firstUnreadableLine(bytes, m_encoding);
    // A writer that added its mark to a file that had one leaves two or more: they are no text,
    // but the file keeps them.
    m_extraMarks = 0;
    if (m_encoding == Encoding::Utf8Mark) {
        while (bytes.mid(3 * (m_extraMarks + 1), 3) == "\xEF\xBB\xBF")
            ++m_extraMarks;
    }
    parse(TextImport::decodeEightBitFile(bytes));
    if (identified) {
        const FileIdentity id = FileIdentity::of(opened);
        ReadFiles &cache = readFiles();
        QMutexLocker lock(&cache.mutex);
        if (settledSince(id)) {
            if (cache.files.size() >= 256)
                cache.files.clear();
            cache.files.insert(m_fileName,
                               ReadFile{id, m_groups, m_comments, m_encoding, m_unreadableLine,
                                        m_extraMarks, m_leadingLines, m_strayLines});
        } else {
            cache.files.remove(m_fileName);
        }
    }
    return true;
}

void PIniFile::parse(const QString &content)
{

    QString group;
    bool inGroup = false;
    // A backslash after white space continues the line, as the transfer program reads it.
    for (QString line : IniLine::logicalLines(content)) {
        // A byte-order mark at a line's start (an editor's, or one of several at the file's
        // start) is no text: it would hide a group, and a line of marks alone would be kept and
        // written after the marks the file keeps, one more with every save.
        int marks = 0;
        while (marks < line.size() && line.at(marks) == QChar(0xFEFF))
            ++marks;
        if (marks > 0)
            line = line.mid(marks).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            inGroup = true;
            m_groups[group];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        if (!inGroup || key.isEmpty()) {
            // No key of a group: kept as it stands, so that a save loses no line.
            (inGroup ? m_strayLines[group] : m_leadingLines).append(line);
            continue;
        }
        // The transfer program writes this file too and may put a comment after a value.
        const IniLine::Parts parts = IniLine::split(line.mid(eq + 1));
        m_groups[group].insert(key, parts.value);
        if (parts.comment.isEmpty())
            m_comments[group].remove(key);
        else
            m_comments[group].insert(key, parts.comment);
    }
}

bool PIniFile::isLoaded() const
{
    return m_loaded;
}

QString PIniFile::fileName() const
{
    return m_fileName;
}

void PIniFile::setGroup(const QString &group)
{
    m_group = group;
    m_hasGroup = true;
    m_groups[group];
}

QString PIniFile::readEntry(const QString &key, const QString &defaultValue) const
{
    if (!m_hasGroup)
        return defaultValue;
    const auto group = m_groups.constFind(m_group);
    if (group == m_groups.constEnd())
        return defaultValue;
    const auto it = group->constFind(key);
    return it == group->constEnd() ? defaultValue : it.value();
}

bool PIniFile::readBoolEntry(const QString &key, bool defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    bool ok = false;
    const long long number = value.toLongLong(&ok, 10);
    return ok && number != 0;
}

int PIniFile::readNumEntry(const QString &key, int defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    return value.toInt(nullptr, 10);
}

QStringList PIniFile::readListEntry(const QString &key, QChar separator) const
{
    return readEntry(key, QString()).split(separator, Qt::SkipEmptyParts);
}

QString PIniFile::readComment(const QString &key) const
{
    if (!m_hasGroup)
        return QString();
    return m_comments.value(m_group).value(key);
}

void PIniFile::writeEntry(const QString &key, const QString &value)
{
    if (!m_hasGroup)
        return;
    // Writing back what is already there leaves the file untouched on save().
    QMap<QString, QString> &group = m_groups[m_group];
    const auto it = group.constFind(key);
    if (it != group.constEnd() && *it == value)
        return;
    group.insert(key, value);
    m_written[m_group].insert(key, value);
    m_modified = true;
}

void PIniFile::writeEntry(const QString &key, const char *value)
{
    writeEntry(key, QString::fromLatin1(value));
}

void PIniFile::writeEntry(const QString &key, bool value)
{
    writeEntry(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void PIniFile::writeEntry(const QString &key, const QStringList &values, QChar separator)
{
    QString joined;
    for (const QString &item : values)
        joined += item + separator;
    writeEntry(key, joined);
}

QString PIniFile::lineBreakProblem() const
{
    for (auto group = m_written.constBegin(); group != m_written.constEnd(); ++group) {
        for (auto it = group->constBegin(); it != group->constEnd(); ++it) {
            if (it.value().contains(QLatin1Char('\n')) || it.value().contains(QLatin1Char('\r')))
                return QStringLiteral("Der Wert von '%1' in [%2] enthält einen Zeilenumbruch. Die "
                                      "Einstellungen wurden nicht gespeichert.")
                    .arg(it.key(), group.key());
        }
    }
    return QString();
}

bool PIniFile::takeOthersChanges()
{
    struct stat st;
    if (::stat(QFile::encodeName(m_fileName).constData(), &st) != 0) {
        // Removed meanwhile: this object's groups make it again. A file that is there but cannot
        // be looked at is not written over blindly.
        if (errno == ENOENT)
            return true;
        m_error = unreadableText(m_fileName);
        return false;
    }
    PIniFile now(m_fileName);
    if (!now.m_loaded) {
        m_error = unreadableText(m_fileName);
        return false;
    }
    Groups merged = now.m_groups;
    for (auto group = m_groups.constBegin(); group != m_groups.constEnd(); ++group)
        merged[group.key()];
    for (auto group = m_written.constBegin(); group != m_written.constEnd(); ++group) {
        for (auto it = group->constBegin(); it != group->constEnd(); ++it)
            merged[group.key()].insert(it.key(), it.value());
    }
    m_groups = merged;
    m_comments = now.m_comments;
    m_encoding = now.m_encoding;
    m_unreadableLine = now.m_unreadableLine;
    m_extraMarks = now.m_extraMarks;
    m_leadingLines = now.m_leadingLines;
    m_strayLines = now.m_strayLines;
    return true;
}

bool PIniFile::save(const QString &fileName)
{
    // Saved over the file it was read from, only what this object wrote replaces what the file
    // holds now: what another object or program saved since this one read it stays.
    const bool sameFile = fileName.isEmpty() || fileName == m_fileName;
    const QString readFrom = m_fileName;
    if (fileName.isEmpty() && !m_modified)
        return true;
    // An object whose file could not be read holds only what was written into it: saved, it
    // would replace every other setting of the file.
    if (!m_loaded) {
        m_error = unreadableText(m_fileName);
        return false;
    }
    if (!fileName.isEmpty())
        m_fileName = fileName;

    // A line break would end the value and make the rest of it lines, groups and keys of their
    // own: refused like a character the file cannot hold.
    m_error = lineBreakProblem();
    if (!m_error.isEmpty())
        return false;
    // Another process's save between this re-read and the replace would be written over.
    std::unique_ptr<IniLine::SaveLock> lock;
    if (sameFile) {
        lock.reset(new IniLine::SaveLock(m_fileName));
        if (!lock->isHeld()) {
            m_error = lock->errorString();
            return false;
        }
    }
    if (sameFile && !takeOthersChanges())
        return false;
    // A line the file's encoding cannot read would come back with replacement characters in
    // place of its bytes.
    if (m_unreadableLine > 0) {
        m_error = IniLine::unreadableLineMessage(readFrom, m_unreadableLine, m_encoding);
        return false;
    }

    // A kept line never takes the line after it in.
    auto kept = [](const QString &line) -> QString {
        return (IniLine::continues(line) ? line.chopped(1).trimmed() : line) + QLatin1String("\r\n");
    };
    QString text;
    if (m_encoding == Encoding::Utf8Mark)
        text.fill(QChar(0xFEFF), m_extraMarks);
    for (const QString &line : m_leadingLines)
        text += kept(line);
    bool first = true;
    for (auto group = m_groups.constBegin(); group != m_groups.constEnd(); ++group) {
        if (!first)
            text += QLatin1String("\r\n");
        first = false;
        text += QLatin1Char('[') + group.key() + QLatin1String("]\r\n");
        for (const QString &line : m_strayLines.value(group.key()))
            text += kept(line);
        const QMap<QString, QString> comments = m_comments.value(group.key());
        // Read again by either program, every value comes back as it stands here.
        for (auto it = group->constBegin(); it != group->constEnd(); ++it)
            text += it.key() + QLatin1String(" = ")
                    + IniLine::join(it.value(), comments.value(it.key())) + QLatin1String("\r\n");
    }

    {
        // Whatever happens to the write, the next read looks at the file itself.
        ReadFiles &cache = readFiles();
        QMutexLocker lock(&cache.mutex);
        cache.files.remove(m_fileName);
    }
    m_error.clear();
    QByteArray bytes;
    if (!IniLine::encode(text, m_encoding, &bytes, &m_error))
        return false;
    if (!writeWholeFile(m_fileName, bytes, &m_error))
        return false;
    m_modified = false;
    m_written.clear();
    return true;
}

QString PIniFile::errorString() const
{
    return m_error;
}
