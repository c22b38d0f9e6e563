// Folder listings and time stamps as FTP servers send them (MLSD, Unix and DOS LIST, MDTM).
#include "fuzztarget.h"

#include "ftplistparser.h"

#include <QDateTime>
#include <QStringList>

namespace {
namespace ftplist {

// Every line goes to all three parsers whatever its format, so each also meets the others' input.
void run(const QByteArray &data)
{
    // A fixed time instead of the clock, so that a line without a year, such as "Feb 28 09:15",
    // gives the same result on every run.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Latin-1 turns each byte into one character, so no input is rejected or shortened here, zero
    // bytes included. Empty input still yields one empty line.
    const QStringList lines = QString::fromLatin1(data.constData(), data.size()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Only one carriage return goes: "a\r\r\n" reaches the parsers as "a\r".
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        Platform::FtpEntry entry;
        if (Platform::FtpListParser::parseMlsdLine(line, &entry))
            Fuzz::check(!entry.name.isEmpty(), "an MLSD entry has a name");
        // A fresh entry, so that a name set by the MLSD parser cannot satisfy this check.
        Platform::FtpEntry listed;
        if (Platform::FtpListParser::parseListLine(line, &listed, now))
            Fuzz::check(!listed.name.isEmpty(), "a LIST entry has a name");
        Platform::FtpListParser::parseTimeVal(line);
    }
}

QList<QByteArray> seeds()
{
    return {
        QByteArray("type=file;size=1234;modify=20260301101530.250;perm=r; update.zip\r\n"
                   "type=dir;modify=20250101000000; tariffs\r\ntype=cdir; .\r\ntype=pdir; ..\r\n"),
        QByteArray("total 12\r\n"
                   "-rw-r--r--   1 ftp  ftp   123456 Feb 28 09:15 vesk_update.zip\r\n"
                   "drwxr-xr-x   2 ftp  ftp     4096 Dec 31  2024 old releases\r\n"
                   "lrwxrwxrwx   1 ftp  ftp       11 Jan  5 10:00 latest -> vesk.zip\r\n"),
        QByteArray("02-28-26  09:15AM               123456 vesk_update.zip\r\n"
                   "12-31-24  11:59PM       <DIR>          old releases\r\n"),
        QByteArray("20260301101530\n20260301101530.999\n19991231235959.1\n"),
    };
}

} // namespace ftplist
} // namespace

VESK_FUZZ_TARGET(ftplist, ftplist::run, ftplist::seeds)
