// Reading the MediData client's output: IBM 850 bytes in, whole records out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Platform {

// The client separates its records by the word "SEMICOLON" and the pipe hands its output over in
// pieces of any length, so a record can arrive in two pieces. The reader
// keeps the unfinished end of a piece until the next "SEMICOLON" completes it; nothing of a
// record is lost or parsed twice.
class MediPortOutput
{
public:
    // Decodes the bytes (IBM 850) and returns the text of this piece, for the log.
    QString decode(const QByteArray &bytes) const;

    // Adds decoded text; returns the records it completed, in order, without the separator and
    // without empty ones. The rest waits for the next piece (or takeRest()).
    QStringList feed(const QString &text);
    // What is left after the last separator (the client ended); the reader is empty afterwards.
    QString takeRest();
    QString pending() const { return m_pending; }
    void clear() { m_pending.clear(); }

    static const QString &separator();

private:
    QString m_pending;
};

// Token helpers of the output protocol. A value runs from the end of the token to the next "END".
namespace MediPortText {
// The text between the end of `token` (first occurrence at or after `from`) and the next "END"
// after it; a null string when the token is missing, everything to the end without an "END".
QString valueAfter(const QString &record, const QString &token, int from = 0);
// The integer value after the token, 0 when it is not a number.
int intAfter(const QString &record, const QString &token, int from = 0);
} // namespace MediPortText

} // namespace Platform
