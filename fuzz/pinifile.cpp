// The practice program's settings file (vesk.ini, form and option files), edited by hand.
#include "filecontent.h"
#include "fuzztarget.h"

#include "inilines.h"
#include "pinifile.h"


namespace {
namespace pinifile {

// Two round trips: the input is read, given one entry and saved, then that copy is loaded and
// saved again unchanged. The run ends early when the first save is refused, since there is then no
// copy to compare.
void run(const QByteArray &data)
{
    const QString path = Fuzz::writeScratchFile(QStringLiteral("settings.ini"), data);
    const QString copy = path + QStringLiteral(".saved");
    {
        PIniFile ini(path);
        Fuzz::check(ini.isLoaded(), "a readable file loads");
        // The values read are dropped: the input may hold anything, so these calls need only
        // return, whether or not the group or key exists.
        for (const char *group : {"default", "Login", "table", ""}) {
            ini.setGroup(QLatin1String(group));
            for (const char *key : {"a", "key", "path", "history", "Servers"}) {
                ini.readEntry(QLatin1String(key));
                ini.readBoolEntry(QLatin1String(key));
                ini.readNumEntry(QLatin1String(key), 7);
                ini.readListEntry(QLatin1String(key));
                ini.readListEntry(QLatin1String(key), QLatin1Char(';'));
            }
        }
        ini.setGroup(QStringLiteral("Login"));
        // Must read back as 1 even when the input already has this key or several Login sections.
        ini.writeEntry(QStringLiteral("added"), QStringLiteral("1"));
        // Only a file with a line its encoding cannot read is not saved over: its bytes would
        // come back as replacement characters.
        const int unreadable = IniLine::firstUnreadableLine(data, IniLine::encodingOf(data));
        const bool saved = ini.save(copy);
        Fuzz::check(saved == (unreadable == 0), "the settings can be saved unless a line is unreadable");
        if (!saved) {
            Fuzz::check(ini.errorString().contains(QStringLiteral("Zeile %1 ").arg(unreadable)),
                        "the refusal names the line");
            return;
        }
    }
    // What was saved reads back and saves to the same bytes again.
    const QByteArray first = Fuzz::fileContent(copy);
    {
        PIniFile again(copy);
        again.setGroup(QStringLiteral("Login"));
        Fuzz::check(again.readEntry(QStringLiteral("added")) == QLatin1String("1"),
                    "a written value reads back");
        // Saved under a second name, so the first copy stays as it was for the comparison.
        Fuzz::check(again.save(copy + QStringLiteral("2")), "the settings can be saved again");
    }
    // Compared with the first copy, not with the input, which lacks the added entry.
    Fuzz::check(Fuzz::fileContent(copy + QStringLiteral("2")) == first, "saving is stable");
}

// The seeds mix both line endings, repeated keys, odd section headers and blanks around names and
// values. One puts a byte that is not valid UTF-8 after two UTF-8 byte order marks.
QList<QByteArray> seeds()
{
    return {
        QByteArray(),
        QByteArray("[default]\r\ncaption=Patient <name>\r\nhistory=20\r\n\r\n[table]\r\n"
                   "db_tablename=patienten_1_vesk\r\npath=patienten.txt\r\n"),
        QByteArray("[Login]\nkey = value # not a comment\n[ Time ]\nServers=a:37,b:37,,\n"),
        QByteArray("key=outside\n[x]]\n=empty key\n[]\na=1\na=2\n[\xe4\xf6\xfc]\n\xe9=\xff\n"),
        QByteArray("\xef\xbb\xbf\xef\xbb\xbf[Login]\r\nAblage = C:\\Praxis\\B\xfcro\r\n"),
        QByteArray("[Login]\r\n1. Zielordner = D:\\Sicherung \\    #\r\n2. Zielordner = E:\r\n"),
    };
}

} // namespace pinifile
} // namespace

VESK_FUZZ_TARGET(pinifile, pinifile::run, pinifile::seeds)
