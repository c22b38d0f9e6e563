// The password switch after a password change, and the db_con text.
#include "loginpassword.h"
#include "practicedatabase.h"

#include "cryptfile.h"
#include "programfolder.h"

#include <QFile>
#include <QStringList>

// The position of a line is its only label, so this order must match the indexes in
// connectionSettingsFromText(), and no field may contain a line feed.
QString connectionFileText(const ConnectionSettings &s)
{
    return QStringList{s.driver, s.host, s.databaseFile, s.user, s.password,
                       QString::number(s.port)}
        .join(QLatin1Char('\n'));
}

ConnectionSettings connectionSettingsFromText(const QString &text)
{
    const QStringList f = text.split(QLatin1Char('\n'));
    // A text with fewer than six lines gives empty fields, and a missing port becomes 0.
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
