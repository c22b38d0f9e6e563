// The standard output format of the card lookup program, which binds the practice program too.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One output line as a debug message is built: every part is followed by one blank, and a text
// value is enclosed in double quotes without any escaping inside. The line end is added when the
// line is written (messageOutput).
class DebugLine
{
public:
    DebugLine &plain(const QString &part);
    DebugLine &quoted(const QString &value);
    QString text() const { return m_text; }

    // A data line: key, TAB, the quoted value, then a line of one blank (the reader splits at the
    // TAB and ignores the rest).
    static DebugLine data(const QString &key, const QString &value);

private:
    QString m_text;
};

// The bytes a debug message becomes on standard output: UTF-8, every line feed written as CR LF,
// and a final CR LF.
QByteArray encodeStandardOutputLine(const QString &message);

// The UTF-8 byte-order mark that begins standard output, written before the first debug message:
// the reader takes output with it (or valid UTF-8 beyond ASCII) as UTF-8 and output of an older
// lookup program without it in the 8-bit page.
QByteArray standardOutputMark();

// Handler of the toolkit's messages: debug to standard output as above (the first one behind the
// mark), warnings, critical and
// fatal messages to standard error with their prefix; a fatal message aborts the process.
void messageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);
