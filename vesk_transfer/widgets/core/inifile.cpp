#include "inifile.h"

#include "atomicwriter.h"
#include "inilines.h"
#include "ownerfiles.h"
#include "textimport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace P5 {

IniFile::IniFile(const QString &fileName, bool createIfMissing)
    : m_path(QFileInfo(fileName).absoluteFilePath())
{
    if (createIfMissing && !QFileInfo::exists(m_path)) {
        QFile f(m_path);
        if (Platform::openOwnerOnly(f, QIODevice::WriteOnly))
            f.close();
    }
    m_loaded = load();
}

IniFile::~IniFile()
{
    // Callers save and report themselves; what is left unsaved here is at least logged.
    if (!save(QString()))
        qWarning().noquote() << m_error;
}

bool IniFile::load()
{
    if (!QFileInfo::exists(m_path)) {
        qDebug().noquote() << QStringLiteral("'") + m_path + QStringLiteral("' doesn't exist");
        return false;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("could not open for reading '") + m_path + QLatin1Char('\'');
        return false;
    }
    // Written in the 8-bit page; saved again by an editor it may carry a byte-order mark or be
    // UTF-8 without one. Read as vesk reads it, and written back in the same encoding.
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    m_encoding = IniLine::encodingOf(bytes);
    m_unreadableLine = IniLine::firstUnreadableLine(bytes, m_encoding);
    // A backslash after white space continues the line (a path ending in "\" does not), in
    // both programs alike.
    for (const QString &line : IniLine::logicalLines(TextImport::decodeEightBitFile(bytes)))
        parseLine(line);
    return true;
}

void IniFile::parseLine(const QString &raw)
{
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
        QString name = line.mid(1);
        if (name.endsWith(QLatin1Char(']')))
            name.chop(1);
        // A section named twice is one section, as vesk reads it: the keys of both are kept.
        name = name.trimmed();
        m_values[name];
        m_comments[name];
        m_current = name;
        m_hasCurrent = true;
        return;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
    if (key.isEmpty() || !m_hasCurrent) {
        // No key of a section: kept as it stands, so that a save loses no line.
        if (!line.isEmpty())
            (m_hasCurrent ? m_strayLines[m_current] : m_leadingLines).append(line);
        return;
    }
    // Only the comment form this class writes starts a comment; any other "#" is the value's
    // (vesk writes colours and folders with "#" into vesk.ini).
    const IniLine::Parts parts = IniLine::split(line.mid(eq + 1));
    m_values[m_current].insert(key, parts.value);
    m_comments[m_current].insert(key, parts.comment);
}

QString IniFile::lineBreakProblem() const
{
    auto broken = [](const QString &text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    for (const QMap<QString, Section> *all : {&m_values, &m_comments}) {
        for (auto s = all->cbegin(); s != all->cend(); ++s)
            for (auto k = s->cbegin(); k != s->cend(); ++k)
                if (broken(k.key()) || broken(k.value()))
                    return QStringLiteral("Der Wert von '%1' in [%2] enthält einen "
                                          "Zeilenumbruch. Die Einstellungen wurden nicht "
                                          "gespeichert.")
                        .arg(k.key().simplified(), s.key());
    }
    return QString();
}

bool IniFile::save(const QString &fileName)
{
    const QString readFrom = m_path;
    if (fileName.isEmpty()) {
        if (!m_modified)
            return true;
    } else {
        m_path = fileName;
    }

    // A line break would end the value and make the rest of it lines, sections and keys of
    // their own; a line the file's encoding could not read would come back with replacement
    // characters in place of its bytes. Both are refused, the file stays as it is, and so do the
    // values and the current section: what the caller reads next is what it wrote.
    m_error = lineBreakProblem();
    if (!m_error.isEmpty())
        return false;
    // Another process's save between the re-read and the replace would be written over.
    const bool sameFile = m_path == readFrom;
    std::unique_ptr<IniLine::SaveLock> lock;
    // In a folder that is not there the write below fails and names the file.
    if (sameFile && QFileInfo(QFileInfo(m_path).absolutePath()).isDir()) {
        lock.reset(new IniLine::SaveLock(m_path));
        if (!lock->isHeld()) {
            m_error = lock->errorString();
            return false;
        }
        if (!takeOthersChanges())
            return false;
    }
    if (m_unreadableLine > 0)
        m_error = IniLine::unreadableLineMessage(readFrom, m_unreadableLine, m_encoding);
    if (!m_error.isEmpty())
        return false;
    const QString eol = QStringLiteral("\r\n");
    QString text;
    // A kept line never takes the line after it in.
    auto kept = [](const QString &line) {
        return IniLine::continues(line) ? line.chopped(1).trimmed() : line;
    };
    for (const QString &line : m_leadingLines)
        text += kept(line) + eol;
    bool first = true;
    for (auto s = m_values.cbegin(); s != m_values.cend(); ++s) {
        if (!first)
            text += eol;
        first = false;
        text += QLatin1Char('[') + s.key() + QLatin1Char(']') + eol;
        for (const QString &line : m_strayLines.value(s.key()))
            text += kept(line) + eol;
        int keyWidth = 0;
        int valueWidth = 0;
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            keyWidth = qMax(keyWidth, k.key().size());
            valueWidth = qMax(valueWidth, k.value().size());
        }
        const Section comments = m_comments.value(s.key());
        for (auto k = s->cbegin(); k != s->cend(); ++k) {
            // The value comes back as written: a value that would read as a comment, or end in
            // " \" and so take the next line in, gets the end mark.
            text += k.key().leftJustified(keyWidth) + QStringLiteral(" = ")
                    + IniLine::join(k.value(), comments.value(k.key()), valueWidth) + eol;
        }
    }
    // A failed save keeps the values and the current section: what the caller reads next is what
    // it wrote, and a later save may still succeed.
    QByteArray bytes;
    if (!IniLine::encode(text, m_encoding, &bytes, &m_error))
        return false;
    if (!Platform::writeFileAtomically(m_path, bytes, &m_error))
        return false;
    m_modified = false;
    m_changes.clear();
    return true;
}

void IniFile::record(Change::Kind kind, const QString &section, const QString &key,
                     const QString &text)
{
    m_changes.append(Change{kind, section, key, text});
    // Only a written value or comment makes the file worth writing; a removal alone stays in
    // memory (and goes with the next save of a written value), as ever.
    if (kind == Change::Value || kind == Change::Comment)
        m_modified = true;
}

void IniFile::apply(const Change &change)
{
    switch (change.kind) {
    case Change::AddGroup:
        m_values[change.section];
        m_comments[change.section];
        break;
    case Change::RemoveGroup:
        m_values.remove(change.section);
        m_comments.remove(change.section);
        m_strayLines.remove(change.section);
        break;
    case Change::ClearGroup:
        m_values[change.section].clear();
        m_comments[change.section].clear();
        m_strayLines.remove(change.section);
        break;
    case Change::Value:
        m_values[change.section].insert(change.key, change.text);
        m_comments[change.section];
        break;
    case Change::Comment:
        m_values[change.section];
        m_comments[change.section].insert(change.key, change.text);
        break;
    case Change::Remove:
        m_values[change.section].remove(change.key);
        m_comments[change.section].remove(change.key);
        break;
    }
}

bool IniFile::takeOthersChanges()
{
    const QFileInfo info(m_path);
    if (!info.exists()) {
        // Removed meanwhile (or never there): this object's values make it again.
        return true;
    }
    IniFile now(m_path, false);
    if (!now.m_loaded) {
        m_error = QStringLiteral("Die Datei %1 kann nicht gelesen werden. Die Einstellungen wurden "
                                 "nicht gespeichert.")
                      .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    for (const Change &change : qAsConst(m_changes))
        now.apply(change);
    m_values = now.m_values;
    m_comments = now.m_comments;
    m_leadingLines = now.m_leadingLines;
    m_strayLines = now.m_strayLines;
    m_encoding = now.m_encoding;
    m_unreadableLine = now.m_unreadableLine;
    return true;
}

void IniFile::setGroup(const QString &name)
{
    const QString section = name.trimmed();
    if (!m_values.contains(section)) {
        m_values.insert(section, Section());
        m_changes.append(Change{Change::AddGroup, section, QString(), QString()});
    }
    if (!m_comments.contains(section))
        m_comments.insert(section, Section());
    m_current = section;
    m_hasCurrent = true;
}

void IniFile::removeGroup(const QString &name)
{
    if (m_values.contains(name) || m_comments.contains(name) || m_strayLines.contains(name))
        record(Change::RemoveGroup, name);
    m_values.remove(name);
    m_comments.remove(name);
    m_strayLines.remove(name);
    if (m_hasCurrent && m_current == name)
        m_hasCurrent = false;
}

void IniFile::clearGroup()
{
    if (!m_hasCurrent)
        return;
    record(Change::ClearGroup, m_current);
    m_values[m_current].clear();
    m_comments[m_current].clear();
    m_strayLines.remove(m_current);
}

const IniFile::Section *IniFile::currentValues() const
{
    if (!m_hasCurrent)
        return nullptr;
    auto it = m_values.constFind(m_current);
    return it == m_values.constEnd() ? nullptr : &it.value();
}

QString IniFile::readEntry(const QString &key, const QString &defaultValue) const
{
    const Section *s = currentValues();
    if (!s)
        return defaultValue;
    auto it = s->constFind(key);
    return it == s->constEnd() ? defaultValue : it.value();
}

QString IniFile::readEntry(const QString &key, int defaultValue) const
{
    return readEntry(key, QString::number(defaultValue));
}

int IniFile::readNumEntry(const QString &key, int defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    return value.toInt(nullptr, 10);
}

double IniFile::readDoubleEntry(const QString &key, double defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    return value.toDouble();
}

bool IniFile::readBoolEntry(const QString &key, bool defaultValue) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return defaultValue;
    if (value.toLower() == QLatin1String("on"))
        return true;
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar c = trimmed.at(0).toLower();
    if (c == QLatin1Char('y') || c == QLatin1Char('t'))
        return true;
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

QStringList IniFile::readListEntry(const QString &key, QChar separator) const
{
    const QString value = readEntry(key, QString());
    if (value.isEmpty())
        return QStringList();
    return value.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString IniFile::readComment(const QString &key, const QString &defaultValue) const
{
    if (!m_hasCurrent)
        return defaultValue;
    const Section s = m_comments.value(m_current);
    auto it = s.constFind(key);
    return it == s.constEnd() ? defaultValue : it.value();
}

void IniFile::writeEntry(const QString &key, const QString &value)
{
    if (!m_hasCurrent)
        return;
    // Only a changed value makes the file worth writing again.
    Section &section = m_values[m_current];
    const QString name = key.trimmed();
    const QString text = value.trimmed();
    auto it = section.find(name);
    if (it != section.end() && *it == text)
        return;
    section.insert(name, text);
    record(Change::Value, m_current, name, text);
}

void IniFile::writeEntry(const QString &key, const char *latin1Value)
{
    writeEntry(key, QString::fromLatin1(latin1Value));
}

void IniFile::writeEntry(const QString &key, int value)
{
    writeEntry(key, QString::number(value));
}

void IniFile::writeEntry(const QString &key, double value)
{
    writeEntry(key, QString::number(value, 'g', 6));
}

void IniFile::writeEntry(const QString &key, bool value)
{
    writeEntry(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeEntry(const QString &key, const QStringList &values, QChar separator)
{
    QString joined;
    for (const QString &item : values)
        joined += item + separator;
    writeEntry(key, joined);
}

void IniFile::writeComment(const QString &key, const QString &comment)
{
    if (!m_hasCurrent)
        return;
    m_comments[m_current].insert(key.trimmed(), comment.trimmed());
    record(Change::Comment, m_current, key.trimmed(), comment.trimmed());
}

void IniFile::removeEntry(const QString &key)
{
    if (!m_hasCurrent)
        return;
    if (!m_values[m_current].contains(key) && !m_comments[m_current].contains(key))
        return;
    m_values[m_current].remove(key);
    m_comments[m_current].remove(key);
    record(Change::Remove, m_current, key);
}

} // namespace P5
