// A practice database for the import targets: made once per process in the scratch folder and
// copied for every input, so that each input is judged on an empty practice of its own.
#pragma once

#include "fuzztarget.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"

#include <QFile>

namespace Fuzz {

inline QString freshPracticeDatabase()
{
    static const QString empty = [] {
        const QString path = scratchFolder() + QStringLiteral("/practice-empty.db");
        check(createPracticeDatabase(path), "the practice database can be made");
        return path;
    }();
    const QString path = scratchFolder() + QStringLiteral("/practice.db");
    QFile::remove(path);
    check(QFile::copy(empty, path), "the practice database can be copied");
    return path;
}

// The number of rows of a table of the practice database.
inline int practiceRowCount(PSQLiteDatabase &db, const QString &table)
{
    db.exec(QStringLiteral("SELECT count(*) FROM ") + table + QLatin1Char(';'));
    return db.rows().value(0).value(0).toInt();
}

} // namespace Fuzz
