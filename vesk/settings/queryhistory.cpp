// The saved statements of the SQL console.
#include "queryhistory.h"

#include "platformnames.h"
#include "savefile.h"
#include "settingsfiles.h"

#include <QFile>
#include <QTextCodec>

namespace QueryHistory {

namespace {

// The file as the program writes it is 8-bit; one saved by an editor may be UTF-8 (with or
// without its mark). Read as 8-bit, "Müller" would become "MÃ¼ller" and a statement run again
// from the history would look for, or write, that text. Bytes that are valid UTF-8 and not plain
// ASCII are taken as UTF-8.
QString historyFileText()
{
    QFile file(SettingsFiles::inFolder(QStringLiteral("sqlqueries.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    bool ascii = true;
    for (char c : qAsConst(bytes)) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        QTextCodec::ConverterState state;
        const QString utf8
            = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars == 0 && state.remainingChars == 0)
            return utf8;
    }
    return Platform::fromAnsi(bytes);
}

} // namespace

QStringList read()
{
    const QString text = historyFileText();
    if (!text.contains(QLatin1Char('\n')))
        return {};
    const QStringList newestFirst = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList history;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        // A file edited on Windows ends its lines with CR; a line of blanks is no statement.
        const QString statement = it->trimmed();
        if (!statement.isEmpty())
            history << statement;
    }
    return history;
}

QByteArray fileText(const QStringList &history)
{
    QString text;
    int written = 0;
    for (auto it = history.crbegin(); it != history.crend() && written < kMaxSaved; ++it) {
        // The file is 8-bit: a statement with a character the code page lacks would come back
        // with "?" in its place and, run again, write "?" into the data. It stays in this
        // session's history only.
        if (Platform::firstNonAnsi(*it) >= 0)
            continue;
        text += QLatin1Char('\n') + *it;
        ++written;
    }
    return Platform::toAnsi(text);
}

bool write(const QStringList &history)
{
    return writeWholeFile(SettingsFiles::inFolder(QStringLiteral("sqlqueries.txt")),
                          fileText(history));
}

bool contains(const QStringList &history, const QString &statement)
{
    for (const QString &entry : history) {
        if (entry.trimmed() == statement)
            return true;
    }
    return false;
}

} // namespace QueryHistory
