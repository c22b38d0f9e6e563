// Build helper: gives a fresh program folder its empty practice database.
#include "practicedatabase.h"
#include "psqlitedatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

// make_practice_database <file>: creates the practice tables in a new file, readable by its owner
// only. Of an existing file only the permissions of group and others are taken away, so a
// database the user already works with is otherwise never touched by a build.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make_practice_database <database file>\n";
        return 2;
    }
    if (QFileInfo::exists(args.at(1)))
        return PSQLiteDatabase::restrictToOwner(args.at(1)) ? 0 : 1;
    if (!createPracticeDatabase(args.at(1))) {
        QTextStream(stderr) << "make_practice_database: could not create " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
