// The transfer program's settings file: values, "#" comments, continued lines, byte-order marks.
#include "fuzztarget.h"

#include "inifile.h"
#include "inilines.h"

#include <QFile>

namespace {
namespace transferinifile {

// The file is loaded, read through every kind of entry, changed and saved under a second name. The
// copy is then loaded by a new object to see that the change survived.
void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("transfer.ini"), data);
    P5::IniFile ini(path, false);
    Fuzz::check(ini.isLoaded(), "an existing file loads");
    // The values read are dropped, as the reading itself is the test. Each key is asked for as
    // text, number, truth value and list, whatever it holds, and also in groups the file may not
    // have.
    for (const char *group : {"Database", "Crypt", "x", ""}) {
        ini.setGroup(QLatin1String(group));
        for (const char *key : {"a", "key", "Path", "Port"}) {
            ini.readEntry(QLatin1String(key));
            ini.readEntry(QLatin1String(key), 3);
            ini.readNumEntry(QLatin1String(key), 7);
            ini.readDoubleEntry(QLatin1String(key), 1.5);
            ini.readBoolEntry(QLatin1String(key), true);
            ini.readListEntry(QLatin1String(key), QLatin1Char(','));
            ini.readComment(QLatin1String(key));
        }
    }
    // The loop above ends with the empty group selected, so the group has to be set again before
    // writing.
    ini.setGroup(QStringLiteral("Database"));
    ini.writeEntry(QStringLiteral("added"), 12);
    ini.writeComment(QStringLiteral("added"), QStringLiteral("from the fuzzer"));
    const QString copy = path + QStringLiteral(".saved");
    // Only a file with a line its encoding cannot read is not saved over: its bytes would come
    // back as replacement characters.
    const int unreadable = IniLine::firstUnreadableLine(data, IniLine::encodingOf(data));
    const bool saved = ini.save(copy);
    // Both directions count: saving despite an unreadable line fails, and so does refusing a file
    // that has none. A result of 0 stands for no such line.
    Fuzz::check(saved == (unreadable == 0), "the settings can be saved unless a line is unreadable");
    if (!saved)
        return;

    // A separate object makes the values come from the saved bytes and not from the memory of the
    // first one. It needs its own setGroup() call.
    P5::IniFile again(copy, false);
    again.setGroup(QStringLiteral("Database"));
    Fuzz::check(again.readNumEntry(QStringLiteral("added")) == 12, "a written value reads back");
    Fuzz::check(again.readComment(QStringLiteral("added")) == QLatin1String("from the fuzzer"),
                "a written comment reads back");
}

QList<QByteArray> seeds()
{
    // The UTF-16 seed gives its length of 18 because it contains zero bytes. Without it the array
    // would end at the first zero, after three bytes.
    return {
        QByteArray(),
        QByteArray("[Database]\r\nPath   = /var/lib/vesk/practice.db   # the practice database\r\n"
                   "Port   = 3050\r\nRatio  = 1.25\r\nOn     = yes\r\nList   = a,,b,\r\n"),
        QByteArray("[Paths]\nlong = first part \\\n second part \\\n third\nwin = C:\\data\\\n"),
        QByteArray("\xef\xbb\xbf[utf8]\nname = M\xc3\xbcller\n"),
        QByteArray("\xff\xfe[\0u\0]\0\n\0a\0=\0b\0\n\0", 18),
        QByteArray("[open\nkey=1#2#3\n[]\n=x\n[x]]\n"),
    };
}

} // namespace transferinifile
} // namespace

VESK_FUZZ_TARGET(transferinifile, transferinifile::run, transferinifile::seeds)
