// Where the programs open SQLite files: a source scan. A check, or any other connection to the
// practice database, opens through DatabaseGuard (openForCheck, openForReading, openForWriting);
// a new direct open that may write fails here, and so does a new direct read-only one until it
// is listed with its reason.
#include "cppsource.h"
#include "testregistry.h"

#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The arguments of the call whose "(" is at open, split at the commas of its own level.
QStringList argumentsAt(const QString &code, int open)
{
    QStringList arguments;
    int depth = 0;
    QString current;
    for (int i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            if (depth++ == 0)
                continue;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                arguments << current.simplified();
                return arguments;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            arguments << current.simplified();
            current.clear();
            continue;
        }
        current += c;
    }
    return arguments;
}

// The function a position lies in: the name of the last definition head before it, a line at
// most four blanks in (a free function or a member defined in its class) that gives a type, then
// the name and its "(", and no ";" after it.
QString enclosingFunction(const QString &code, int at)
{
    static const QRegularExpression head(
        QStringLiteral("^ {0,4}(?!(?:if|for|while|switch|return|else|do|case|delete|new)\\b)"
                       "[A-Za-z_][\\w:<>,]*[\\s&*]+(?:[\\w]+::)*([A-Za-z_~]\\w*)\\s*\\([^;\\n]*$"),
        QRegularExpression::MultilineOption);
    QString name;
    auto it = head.globalMatch(code.left(at));
    while (it.hasNext())
        name = it.next().captured(1);
    return name;
}

struct Open
{
    QString file;     // relative to the repository
    QString function; // the function it lies in
    QString kind;     // "read-only" or "may write"
    int line = 0;
};

QList<Open> sqliteOpens()
{
    QList<Open> opens;
    static const QRegularExpression call(QStringLiteral("\\bsqlite3_open(_v2|16)?\\s*\\("));
    static const QRegularExpression readOnly(QStringLiteral("\\bSQLITE_OPEN_READONLY\\b"));
    static const QRegularExpression writing(QStringLiteral("\\bSQLITE_OPEN_(READWRITE|CREATE)\\b"));
    for (const CppSource::File &source : CppSource::files(CppSource::programFolders())) {
        const QString code = CppSource::codeOnly(CppSource::read(source));
        auto it = call.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QStringList arguments = argumentsAt(code, m.capturedEnd() - 1);
            // sqlite3_open and sqlite3_open16 always open for writing and create.
            const QString flags = m.captured(1) == QLatin1String("_v2") ? arguments.value(2) : QString();
            const bool onlyReads = flags.contains(readOnly) && !flags.contains(writing);
            opens << Open{source.name, enclosingFunction(code, m.capturedStart()),
                          onlyReads ? QStringLiteral("read-only") : QStringLiteral("may write"),
                          code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1};
        }
    }
    return opens;
}

// Every file of the programs whose code runs a whole check (PRAGMA quick_check or
// integrity_check), with whether it reads the findings through DatabaseGuard::readFailuresOnly.
QList<QPair<QString, bool>> wholeChecks()
{
    static const QRegularExpression pragma(QStringLiteral("^\\s*PRAGMA\\s+(quick_check|integrity_check)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<QPair<QString, bool>> found;
    for (const CppSource::File &source : CppSource::files(CppSource::programFolders())) {
        const QString text = CppSource::read(source);
        bool checks = false;
        bool readsFailures = false;
        for (const CppSource::Token &t : CppSource::tokens(text)) {
            checks = checks || (t.kind == CppSource::Token::String && pragma.match(t.text).hasMatch());
            readsFailures = readsFailures
                            || (t.kind == CppSource::Token::Word && t.text == QLatin1String("readFailuresOnly"));
        }
        if (checks)
            found << qMakePair(source.name, readsFailures);
    }
    return found;
}

} // namespace

class TestDatabaseGuard : public QObject
{
    Q_OBJECT
private slots:
    // The scan itself finds what it is meant to: flags across lines and through a comment, the
    // two-argument open, and nothing in a comment or a string.
    void scanReadsCalls()
    {
        const QString code = CppSource::codeOnly(QStringLiteral(
            "// sqlite3_open_v2(x, &db, SQLITE_OPEN_READWRITE, nullptr)\n"
            "const char *t = \"sqlite3_open(\";\n"
            "bool f()\n{\n    sqlite3_open_v2(name(a, b), &db,\n"
            "        SQLITE_OPEN_READONLY /* , SQLITE_OPEN_READWRITE */, nullptr);\n}\n"));
        QCOMPARE(code.count(QStringLiteral("sqlite3_open")), 1);
        const int at = code.indexOf(QStringLiteral("sqlite3_open_v2"));
        const QStringList arguments = argumentsAt(code, code.indexOf(QLatin1Char('('), at));
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments.at(2), QStringLiteral("SQLITE_OPEN_READONLY"));
        QCOMPARE(enclosingFunction(code, at), QStringLiteral("f"));
    }

    // A whole check of a database the programs work in reads its findings through
    // DatabaseGuard::readFailuresOnly, so that pages it could not read are named a read error and
    // never damage that marks the file and advises a restore. The others are listed with why.
    void wholeChecksTellReadErrorsFromDamage()
    {
        const QHash<QString, QString> listed{
            {QStringLiteral("vesk/update/core/tariffreplacement.cpp"),
             QStringLiteral("a downloaded tariff file, refused and fetched anew; nothing marked")},
            {QStringLiteral("vesk/backup/core/databasesnapshot.cpp"),
             QStringLiteral("the copy a backup or restore wrote itself; its findings fail that run")},
        };
        const QList<QPair<QString, bool>> checks = wholeChecks();
        QStringList names;
        QStringList unlisted;
        for (const auto &c : checks) {
            names << c.first;
            if (!c.second && !listed.contains(c.first))
                unlisted << c.first;
        }
        QVERIFY2(names.contains(QStringLiteral("platform/core/databaseguard.cpp"))
                     && names.contains(QStringLiteral("vesk/base/core/psqlitedatabase.cpp")),
                 qPrintable(names.join(QStringLiteral(", "))));
        QVERIFY2(unlisted.isEmpty(),
                 qPrintable(QStringLiteral("whole check without DatabaseGuard::readFailuresOnly: ")
                            + unlisted.join(QStringLiteral(", "))));
    }

    // Every direct open of an SQLite file in the programs, with its reason. Those that may write
    // are the guard's own (a connection for writing, and the rollback of a file's own interrupted
    // transaction) and files the programs build themselves; every check goes through
    // DatabaseGuard::openForCheck.
    void everyOpenIsListed()
    {
        struct Listed
        {
            const char *file;
            const char *function;
            const char *kind;
            const char *reason;
        };
        const Listed listed[] = {
            {"platform/core/databaseguard.cpp", "openForWriting", "may write", "the one connection that writes"},
            {"platform/core/databaseguard.cpp", "rollBackOwnJournal", "may write",
             "rolls back the file's own journal after its foreign logs were refused"},
            {"platform/core/databaseguard.cpp", "openReadOnlyHandle", "read-only",
             "openForCheck and openForReading"},
            {"vesk/tariffbuild/tarmeddatabase.cpp", "open", "may write", "builds the tariff database it writes"},
            {"vesk/backup/core/databasesnapshot.cpp", "openSnapshotConnection", "may write",
             "the snapshot: its callers open the source read-only and the copy it makes for writing"},
            {"vesk/backup/core/databasesnapshot.cpp", "damage", "may write",
             "the integrity check of a snapshot copy, with recovery of the copy's own journal"},
            {"vesk/backup/core/backuprules.cpp", "patientCount", "read-only", "counts the patients of a backup"},
            {"vesk/settings/sqlconsole.cpp", "natureOf", "read-only", "compiles a typed statement to judge it"},
            {"vesk/printing/core/storeddocuments.cpp", "forEachDocument", "read-only",
             "reads the stored documents of a connection the guard opened"},
            {"vesk_transfer/database/sqlite2database.cpp", "open", "read-only", "the transfer program's reading connection"},
            {"vesk_transfer/database/sqlite3database.cpp", "open", "read-only", "the transfer program's reading connection"},
            {"vesk_transfer/database/sqlite3database.cpp", "catalogueNames", "read-only", "the transfer program's table list"},
        };
        const QList<Open> opens = sqliteOpens();
        QVERIFY(opens.size() >= 5);
        QStringList unlisted;
        for (const Open &open : opens) {
            bool found = false;
            for (const Listed &l : listed)
                found = found
                        || (open.file == QLatin1String(l.file) && open.kind == QLatin1String(l.kind)
                            && open.function == QLatin1String(l.function));
            if (!found)
                unlisted << QStringLiteral("%1:%2 in %3 (%4)").arg(open.file).arg(open.line).arg(open.function, open.kind);
        }
        QVERIFY2(unlisted.isEmpty(),
                 qPrintable(QStringLiteral("SQLite opened outside DatabaseGuard (check with "
                                           "DatabaseGuard::openForCheck, read with openForReading, "
                                           "write with openForWriting): ")
                            + unlisted.join(QStringLiteral("; "))));
    }
};

VESK_TEST(TestDatabaseGuard)
#include "tst_databaseguard.moc"
