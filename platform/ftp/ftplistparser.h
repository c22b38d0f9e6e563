// Reading the folder listings and time stamps FTP servers send.
#pragma once

#include "ftpentry.h"

namespace Platform {

// Turns one line of a folder listing into an FtpEntry. Knows the machine format of MLSD and the
// two human formats servers send for LIST: Unix "ls -l" and the DOS/IIS form. Lines that are no
// entry ("total 12", the "." and ".." of MLSD, garbage) yield false.
class FtpListParser
{
public:
    static bool parseMlsdLine(const QString &line, FtpEntry *entry);
    // now: a Unix listing leaves out the year of recent files; the year is the one that puts
    // the date not more than a day after now.
    static bool parseListLine(const QString &line, FtpEntry *entry,
                              const QDateTime &now = QDateTime::currentDateTime());
    // "YYYYMMDDHHMMSS" with optional ".sss", as MDTM and the MLSD "modify" fact give it; UTC.
    // Invalid QDateTime when the text is no such time.
    static QDateTime parseTimeVal(const QString &text);
};

} // namespace Platform
