// The standard output format of the card lookup program, which binds the practice program too.
#include "cardoutput.h"

#include <cstdio>
#include <cstdlib>

DebugLine &DebugLine::plain(const QString &part)
{
    m_text += part + QLatin1Char(' ');
    return *this;
}

DebugLine &DebugLine::quoted(const QString &value)
{
    m_text += QLatin1Char('"') + value + QStringLiteral("\" ");
    return *this;
}

DebugLine DebugLine::data(const QString &key, const QString &value)
{
    DebugLine line;
    line.plain(key + QLatin1Char('\t')).quoted(value).plain(QStringLiteral("\n"));
    return line;
}

QByteArray standardOutputMark()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QByteArray encodeStandardOutputLine(const QString &message)
{
    // The reading side takes the output as a Windows text-mode stream wrote it: every LF as CR LF.
    // UTF-8 holds every letter of a name ("Dvořák", "Łukasz"); the 8-bit page would lose them.
    const QByteArray bytes = (message + QLatin1Char('\n')).toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + bytes.count('\n'));
    for (const char c : bytes) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void messageOutput(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const char *prefix = nullptr;
    switch (type) {
    case QtDebugMsg: {
        static bool marked = false;
        QByteArray line = encodeStandardOutputLine(message);
        if (!marked) {
            line.prepend(standardOutputMark());
            marked = true;
        }
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        return;
    }
    case QtInfoMsg:
    case QtWarningMsg:
        prefix = "Warning";
        break;
    case QtCriticalMsg:
        prefix = "Critical";
        break;
    case QtFatalMsg:
        prefix = "Fatal";
        break;
    }
    std::fprintf(stderr, "%s: %s\n", prefix, message.toUtf8().constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}
