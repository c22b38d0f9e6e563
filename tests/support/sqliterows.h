// Reading back what a test stored in an SQLite file (for tests that link the database layer).
#pragma once

#include "psqlitedatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rows sql returns from the SQLite file; none when the file does not open.
inline QList<QStringList> sqliteRows(const QString &file, const QString &sql)
{
    PSQLiteDatabase db(file);
    if (!db.open())
        return {};
    db.exec(sql);
    const QList<QStringList> rows = db.rows();
    db.close();
    return rows;
}
