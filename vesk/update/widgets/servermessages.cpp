// The starts of the outside server-message program vesk_mes2 in the program folder.
#include "servermessages.h"

#include "invoicesettings.h"
#include "listboxes.h"
#include "ownerfiles.h"
#include "pinifile.h"
#include "platformnames.h"
#include "practicedatabase.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "settingsave.h"
#include "tpwlistdownload.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Starts the outside program vesk_mes2 for one kind of message and leaves it running on its own.
// The public starts check that the program file exists and then go through startMessageProgram(),
// which builds the common argument list and uses the folder "messages" as working directory.
// startStandard() also creates that folder and notes the day in vesk.ini, while startInfoUser()
// first reads the practice head from the database.
QString messagesFolder()
{
    return programFolder() + QStringLiteral("messages");
}

// The arguments go by position: kind, host, program folder, version, note and then the optional
// extra. withExtra decides whether the sixth one is passed, so an empty note still keeps its
// place.
bool startMessageProgram(const QString &kind, const QString &note, const QString &extra = QString(),
                         bool withExtra = false)
{
    QStringList args{kind, UpdateServer::fromSettings().host, programFolder(), programVersion,
                     note};
    if (withExtra)
        args << extra;
    return QProcess::startDetached(ServerMessages::programPath(), args, messagesFolder());
}

} // namespace

namespace ServerMessages {

QString programPath()
{
    return programFolder() + Platform::exe(QStringLiteral("vesk_mes2.exe"));
}

bool startStandard(const QString &note)
{
    if (!QFileInfo(programPath()).isFile())
        return false;
    // The folder must exist before the start, which uses it as working directory.
    if (!Platform::makeOwnerOnlyPath(messagesFolder()))
        return false;
    if (!startMessageProgram(QStringLiteral("standard"), note)) {
        ListBoxes::ask({nullptr,
                        ListBoxes::Critical,
                        QStringLiteral("Vesk-Nachrichten:"),
                        QStringLiteral("Das Programm konnte nicht ausgeführt werden."),
                        {QStringLiteral("Okay")}});
        return false;
    }
    // The day is noted only after a successful start, and only in an ini file that already exists.
    if (QFileInfo(veskIniPath()).isFile()) {
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("vesk_webserver"));
        ini.writeEntry(QStringLiteral("LetzteAbruf"),
                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        saveSettingOrTell(ini);
    }
    return true;
}

bool startInfo()
{
    return QFileInfo(programPath()).isFile()
           && startMessageProgram(QStringLiteral("info"), QString());
}

bool startMediData()
{
    return QFileInfo(programPath()).isFile()
           && startMessageProgram(QStringLiteral("medidata"), QString());
}

bool startInfoUser()
{
    if (!QFileInfo(programPath()).isFile())
        return false;
    const QString head = therapistSetting(QStringLiteral("chefNrLe"), QStringLiteral("1"));
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    const QStringList row
        = db.firstRow(QStringLiteral("SELECT ean,zsr,name,vorname,postf,strasse,plz,ort "
                                     "FROM therapeuten_1_vesk WHERE nr = ?;"),
                      {head});
    db.close();
    if (row.isEmpty())
        return false;
    QString joined;
    // The tab follows each value, the empty ones too, so every column keeps its position: eight
    // columns give eight tabs.
    for (const QString &value : row)
        joined += value + QLatin1Char('\t');
    const QString ean = row.value(0).trimmed();
    if (ean.isEmpty() || joined.trimmed().isEmpty())
        return false;
    return startMessageProgram(QStringLiteral("info_") + ean, QString(), joined, true);
}

} // namespace ServerMessages
