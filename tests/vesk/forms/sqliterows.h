// Reading back what the forms stored in their SQLite files.
#pragma once

#include "psqlitedatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rows sql returns from the SQLite file; none when the file does not open.
inline QList<QStringList> query(const QString &file, const QString &sql)
{
    PSQLiteDatabase db(file);
    if (!db.open())
        return {};
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}
