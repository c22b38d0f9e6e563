// IniLine: value and comment of a settings file's key line.
#include "inilines.h"

#include "atomicwriter.h"

#include "platformnames.h"
#include "textimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace IniLine {

namespace {

const QLatin1String kCommentMark("   # ");

// Three blanks and a "#" that ends the text: a value written with its end mark.
bool endsWithEndMarkOfIniValue(const QString &text)
{
    const int n = text.size();
    return n >= 4 && text.at(n - 1) == QLatin1Char('#') && text.at(n - 2) == QLatin1Char(' ')
           && text.at(n - 3) == QLatin1Char(' ') && text.at(n - 4) == QLatin1Char(' ');
}

// " #" after a blank and a backslash: ends a comment (in earlier versions also a value) that
// ends in " \", which would otherwise take the next line in.
bool endsWithOldBackslashGuardOfIniValue(const QString &text)
{
    const int n = text.size();
    return n >= 4 && text.endsWith(QLatin1String("\\ #")) && text.at(n - 4).isSpace();
}

// The position of the "#" of the first comment mark (more blanks before it are the padding).
int firstCommentHashOfIniValue(const QString &text)
{
    const int mark = text.indexOf(kCommentMark);
    return mark < 0 ? -1 : mark + 3;
}

} // namespace

Parts split(const QString &text)
{
    QString rest = text;
    while (!rest.isEmpty() && rest.at(rest.size() - 1).isSpace())
        rest.chop(1);
    Parts parts;
    if (endsWithEndMarkOfIniValue(rest)) {
        parts.value = rest.left(rest.size() - 1).trimmed();
        return parts;
    }
    if (endsWithOldBackslashGuardOfIniValue(rest))
        rest.chop(2);
    const int hash = firstCommentHashOfIniValue(rest);
    if (hash < 0) {
        parts.value = rest.trimmed();
        return parts;
    }
    parts.value = rest.left(hash).trimmed();
    parts.comment = rest.mid(hash + 1).trimmed();
    return parts;
}

QString join(const QString &value, const QString &comment, int valueWidth)
{
    const QString expected = value.trimmed();
    QString note = comment.trimmed();
    if (!note.isEmpty()) {
        if (endsWithEndMarkOfIniValue(note)) {
            note.chop(1);
            note = note.trimmed() + QLatin1String(" #");
        }
        QString text = value.leftJustified(valueWidth) + kCommentMark + note;
        if (continues(QLatin1Char(' ') + text))
            text += QLatin1String(" #");
        if (split(QLatin1Char(' ') + text).value == expected)
            return text;
    }
    const QString plain = QLatin1Char(' ') + value;
    const Parts back = split(plain);
    if (!continues(plain) && back.value == expected && back.comment.isEmpty())
        return value;
    return value + QLatin1String("   #");
}

bool continues(const QString &line)
{
    // Judged as the reader sees the line: without the white space after its end.
    int n = line.size();
    while (n > 0 && line.at(n - 1).isSpace())
        --n;
    return n >= 2 && line.at(n - 1) == QLatin1Char('\\') && line.at(n - 2).isSpace();
}

QStringList logicalLines(const QString &content)
{
    // Line ends as editors and transfers leave them: CR LF, LF, or CR alone, mixed.
    QString normal = content;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList raw = normal.split(QLatin1Char('\n'));
    QStringList lines;
    lines.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        QString line = raw.at(i).trimmed();
        while (i + 1 < raw.size() && continues(line)) {
            line.chop(1);
            line += raw.at(++i);
            line = line.trimmed();
        }
        lines.append(line);
    }
    return lines;
}

Encoding encodingOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8Mark;
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16Be;
    if (TextImport::isUtf8BeyondAscii(bytes))
        return Encoding::Utf8;
    return Encoding::EightBit;
}

int firstUnreadableLine(const QByteArray &bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::EightBit:
        return 0;
    case Encoding::Utf8:
    case Encoding::Utf8Mark: {
        // A line break is never part of a longer UTF-8 sequence: each line is read on its own.
        QTextCodec *codec = QTextCodec::codecForName("UTF-8");
        const QList<QByteArray> lines = bytes.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            codec->toUnicode(lines.at(i).constData(), lines.at(i).size(), &state);
            if (state.invalidChars > 0 || state.remainingChars > 0)
                return i + 1;
        }
        return 0;
    }
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool little = encoding == Encoding::Utf16Le;
        QTextCodec *codec = QTextCodec::codecForName(little ? "UTF-16LE" : "UTF-16BE");
        const QByteArray body = bytes.mid(2);
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = codec->toUnicode(body.constData(), body.size(), &state);
        if (state.invalidChars == 0 && state.remainingChars == 0 && body.size() % 2 == 0)
            return 0;
        // The line of the first character the codec could not read (or the last line).
        int at = text.indexOf(QChar(QChar::ReplacementCharacter));
        if (at < 0)
            at = text.size();
        return text.leftRef(at).count(QLatin1Char('\n')) + 1;
    }
    }
    return 0;
}

QString unreadableLineMessage(const QString &fileName, int line, Encoding encoding)
{
    const QString name = encoding == Encoding::Utf16Le   ? QStringLiteral("UTF-16LE")
                         : encoding == Encoding::Utf16Be ? QStringLiteral("UTF-16BE")
                                                         : QStringLiteral("UTF-8");
    return QStringLiteral("Die Datei %1 enthält in Zeile %2 Bytes, die nicht als %3 lesbar sind; "
                          "sie wird nicht überschrieben, damit diese Zeile erhalten bleibt. "
                          "Die Einstellungen wurden nicht gespeichert.")
        .arg(fileName)
        .arg(line)
        .arg(name);
}

namespace {

// A file without a mark whose first bytes read as one would be read back in another encoding:
// an empty line before them keeps it the file it was.
void keepUnmarked(QByteArray *bytes)
{
    if (bytes->startsWith("\xEF\xBB\xBF") || bytes->startsWith("\xFF\xFE")
        || bytes->startsWith("\xFE\xFF"))
        bytes->prepend("\r\n");
}

} // namespace

bool encode(const QString &text, Encoding encoding, QByteArray *bytes, QString *error)
{
    switch (encoding) {
    case Encoding::Utf8:
        *bytes = text.toUtf8();
        keepUnmarked(bytes);
        return true;
    case Encoding::Utf8Mark:
        *bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        return true;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool little = encoding == Encoding::Utf16Le;
        QTextCodec *codec = QTextCodec::codecForName(little ? "UTF-16LE" : "UTF-16BE");
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader); // the mark is written here
        *bytes = QByteArray(little ? "\xFF\xFE" : "\xFE\xFF")
                 + codec->fromUnicode(text.constData(), text.size(), &state);
        return true;
    }
    case Encoding::EightBit:
        break;
    }
    if (Platform::firstNonAnsi(text) >= 0) {
        *error = Platform::nonAnsiMessage(text)
                 + QStringLiteral(" Die Einstellungen wurden nicht gespeichert.");
        return false;
    }
    *bytes = Platform::toAnsi(text);
    // Bytes of the 8-bit page that also read as UTF-8 (the three characters "ï»¿" are the bytes
    // of a UTF-8 mark, "Ã¤" those of "ä") would be read back as other characters, a mark even
    // dropped: such a text is written in UTF-8, which both programs read back as it is.
    if (encodingOf(*bytes) != Encoding::EightBit)
        return encode(text, Encoding::Utf8, bytes, error);
    keepUnmarked(bytes);
    return true;
}

SaveLock::SaveLock(const QString &fileName)
{
    // The folder of the file the save replaces: through a link that is the target's folder,
    // where every other program saving the same file takes its lock too.
    const QString folder = QFileInfo(Platform::AtomicWriter::targetOf(fileName)).absolutePath();
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failure = m_fd < 0 ? errno : 0;
    if (m_fd >= 0) {
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            failure = errno;
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        m_error = QStringLiteral("Der Ordner %1 konnte für das Speichern von %2 nicht gesperrt werden (%3). "
                                 "Die Einstellungen wurden nicht gespeichert.")
                      .arg(QDir::toNativeSeparators(folder), QFileInfo(fileName).fileName(),
                           QString::fromLocal8Bit(std::strerror(failure)));
}

SaveLock::~SaveLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace IniLine
