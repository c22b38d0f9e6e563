// Another program at the database, for the tests of the guard: a second process, so that its
// locks are its own and no lock record of the test process is shared with it.
//   sqlite_locker try <file>   BEGIN IMMEDIATE without waiting: exit 0 when it got the lock
//                              (and rolls back), 5 when the file is busy, 1 otherwise.
//   sqlite_locker hold <file>  BEGIN EXCLUSIVE, prints "held", keeps the lock until its input
//                              ends, then rolls back.
//   sqlite_locker hold-writing <file> <sql>  the same, having run <sql> inside the transaction
//                              with a cache so small that changed pages reach the file at once.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", db ? sqlite3_errmsg(db) : "open failed");
        sqlite3_close(db);
        return 1;
    }
    const bool writing = std::strcmp(argv[1], "hold-writing") == 0 && argc == 4;
    const bool hold = std::strcmp(argv[1], "hold") == 0 || writing;
    if (writing)
        sqlite3_exec(db, "PRAGMA cache_size = 2", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, hold ? 5000 : 0);
    const int rc = sqlite3_exec(db, hold ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return (rc & 0xff) == SQLITE_BUSY ? 5 : 1;
    }
    if (writing && sqlite3_exec(db, argv[3], nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    if (hold) {
        std::printf("held\n");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
