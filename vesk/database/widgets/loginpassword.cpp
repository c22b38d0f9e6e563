// The password switch after a password change, and the db_con text.
#include "loginpassword.h"
#include "practicedatabase.h"

#include "cryptfile.h"
#include "programfolder.h"

#include <QFile>
#include <QStringList>

QString connectionFileText(const ConnectionSettings &s)
{
    return QStringList{s.driver, s.host, s.databaseFile, s.user, s.password,
                       QString::number(s.port)}
        .join(QLatin1Char('\n'));
}

ConnectionSettings connectionSettingsFromText(const QString &text)
{
    const QStringList f = text.split(QLatin1Char('\n'));
    const auto field = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
    ConnectionSettings s;
    s.driver = field(0);
    s.host = field(1);
    s.databaseFile = s.driver == QLatin1String("SQLite") ? practiceDatabaseName(field(2)) : field(2);
    s.user = field(3);
    s.password = field(4);
    s.port = field(5).trimmed().toInt();
    return s;
}

namespace {

bool canOpen(const QString &path, QIODevice::OpenMode mode)
{
    QFile file(path);
    return file.open(mode);
}

} // namespace

bool changeLoginPassword()
{
    if (newPassword.isEmpty())
        return false;

    // Both files are read under the old password before the switch and written under the new one.
    const QString backauto = programFolder() + QStringLiteral("backauto");
    if (QFile::exists(backauto)
        && !writeCryptFile(readCryptFile(backauto, loginPassword), backauto, newPassword))
        return false;

    const QString dbCon = programFolder() + QStringLiteral("db_con");
    if (QFile::exists(dbCon) && canOpen(dbCon, QIODevice::ReadOnly)) {
        const QString text = readCryptFile(dbCon, loginPassword);
        // An empty result means nothing could be read; the settings in use then stay and are
        // what db_con receives below, instead of six empty lines.
        if (!text.isEmpty())
            connectionSettings = connectionSettingsFromText(text);
    }

    loginPassword = newPassword;
    newPassword.clear();

    if (QFile::exists(dbCon) && canOpen(dbCon, QIODevice::ReadWrite))
        return writeCryptFile(connectionFileText(connectionSettings), dbCon, loginPassword);
    return true;
}
