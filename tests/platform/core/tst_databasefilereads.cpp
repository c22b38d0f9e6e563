// No file of the programs opens a database file, or a log beside it, past DatabaseFile: closing
// any descriptor of a database file drops every lock the process holds on it, those of its
// SQLite connections included. The sources are read as code: every open of a file (QFile, the
// system call, the C and C++ streams, a copy) is found, the expression naming the file is
// followed back through the variables and the functions of its file, and an open whose file is
// a database's is reported.
#include "cppsource.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// A file's code twice at the same offsets: without comments, and with its literals blanked too.
struct Code
{
    QString text; // literals kept
    QString code; // literals blanked: where calls are looked for
};

struct Function
{
    QString name;
    QStringList parameters;
    int bodyStart = 0; // at "{"
    int bodyEnd = 0;   // at the matching "}"
};

int matching(const QString &code, int at, QChar open, QChar close)
{
    int depth = 0;
    for (int i = at; i < code.size(); ++i) {
        if (code.at(i) == open)
            ++depth;
        else if (code.at(i) == close && --depth == 0)
            return i;
    }
    return code.size() - 1;
}

int matchingBack(const QString &code, int at, QChar open, QChar close)
{
    int depth = 0;
    for (int i = at; i >= 0; --i) {
        if (code.at(i) == close)
            ++depth;
        else if (code.at(i) == open && --depth == 0)
            return i;
    }
    return 0;
}

// The arguments of the call whose "(" (or "{") is at open, split at the commas of its level.
QList<QPair<int, int>> argumentRanges(const QString &code, int open)
{
    QList<QPair<int, int>> ranges;
    int depth = 0;
    int start = open + 1;
    for (int i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                ranges << qMakePair(start, i);
                return ranges;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            ranges << qMakePair(start, i);
            start = i + 1;
        }
    }
    return ranges;
}

// Every function defined in the code: a "{" after the ")" of a parameter list whose name is no
// statement (if, for, ...) nor a lambda's.
QList<Function> functionsOf(const QString &code)
{
    static const QRegularExpression afterList(QStringLiteral("\\)\\s*(?:const\\s*)?(?:override\\s*)?(?:noexcept\\s*)?(?:->[^{;()]*)?$"));
    static const QRegularExpression nameBefore(QStringLiteral("([A-Za-z_~][\\w]*)\\s*$"));
    static const QSet<QString> statements{"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype"};
    QList<Function> found;
    for (int i = 0; i < code.size(); ++i) {
        if (code.at(i) != QLatin1Char('{'))
            continue;
        const QString before = code.mid(qMax(0, i - 200), i - qMax(0, i - 200));
        const QRegularExpressionMatch list = afterList.match(before);
        if (!list.hasMatch())
            continue;
        const int close = i - before.size() + list.capturedStart();
        const int open = matchingBack(code, close, QLatin1Char('('), QLatin1Char(')'));
        const QRegularExpressionMatch name = nameBefore.match(code.left(open));
        if (!name.hasMatch() || statements.contains(name.captured(1)))
            continue;
        Function f;
        f.name = name.captured(1);
        for (const auto &r : argumentRanges(code, open)) {
            QString parameter = code.mid(r.first, r.second - r.first);
            parameter = parameter.left(parameter.indexOf(QLatin1Char('='))).trimmed();
            static const QRegularExpression last(QStringLiteral("([A-Za-z_]\\w*)\\s*(?:\\[\\s*\\])?$"));
            const QRegularExpressionMatch m = last.match(parameter);
            if (m.hasMatch() && parameter.contains(QRegularExpression(QStringLiteral("[\\s&*]"))))
                f.parameters << m.captured(1);
        }
        f.bodyStart = i;
        f.bodyEnd = matching(code, i, QLatin1Char('{'), QLatin1Char('}'));
        found << f;
    }
    return found;
}

const Function *enclosing(const QList<Function> &functions, int at)
{
    const Function *inner = nullptr;
    for (const Function &f : functions)
        if (f.bodyStart <= at && at <= f.bodyEnd && (!inner || f.bodyStart > inner->bodyStart))
            inner = &f;
    return inner;
}

// Names that say a database file.
bool databaseName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("database|datenbank|sqlite|dbfile|dbpath|dbname"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

enum class Names { Database, Other, Unknown };

class Scan
{
public:
    Scan(const QString &text, const QHash<QString, QStringList> &databaseCalls)
        : m_databaseCalls(databaseCalls)
    {
        m_code.text = CppSource::withoutComments(text);
        m_code.code = CppSource::codeOnly(text);
        m_functions = functionsOf(m_code.code);
        // The names each function hands to a database call as the file (members: the whole
        // file's). A function of the file handing its first parameter on is a database call as
        // well, and one that is handed a database as its first argument takes a database.
        for (int round = 0; round < 4; ++round) {
            for (const Function &f : m_functions) {
                const QSet<QString> handed = pathsHandedOn(f);
                m_databaseNames[f.bodyStart] += handed;
                for (const QString &name : handed)
                    if (name.startsWith(QLatin1String("m_")))
                        m_databaseMembers.insert(name);
                if (!f.parameters.isEmpty() && handed.contains(f.parameters.first()))
                    m_databaseCalls[f.name] << QString();
            }
            for (const Function &f : m_functions)
                for (const Function &g : m_functions)
                    if (!g.parameters.isEmpty() && handsDatabaseTo(f, g.name))
                        for (const Function &same : m_functions)
                            if (same.name == g.name)
                                m_databaseNames[same.bodyStart].insert(same.parameters.value(0));
        }
    }

    // "line: what" for each open of a database file.
    QStringList databaseOpens() const
    {
        QStringList found;
        for (const auto &open : opens()) {
            QString why;
            // An object named for a database ("QFile database(...)") says what it opens.
            if (open.first.contains(QLatin1Char(' ')))
                why = open.first.section(QLatin1Char(' '), 1);
            if (!why.isEmpty() || judge(open.second.first, open.second.second, 0, &why) == Names::Database)
                found << QStringLiteral("%1: %2 (%3)")
                             .arg(m_code.code.left(open.second.first).count(QLatin1Char('\n')) + 1)
                             .arg(open.first.section(QLatin1Char(' '), 0, 0), why);
        }
        return found;
    }

private:
    // Whether f calls the function of this file named `name` with a database as its first
    // argument.
    bool handsDatabaseTo(const Function &f, const QString &name) const
    {
        const QRegularExpression call(QStringLiteral("(?<![\\w.>:])%1\\s*\\(").arg(name));
        auto it = call.globalMatch(m_code.code.left(f.bodyEnd), f.bodyStart);
        while (it.hasNext()) {
            const auto args = argumentRanges(m_code.code, it.next().capturedEnd() - 1);
            if (args.isEmpty())
                continue;
            for (const QString &id : identifiers(args.first().first, args.first().second))
                if (m_databaseNames.value(f.bodyStart).contains(id) || m_databaseMembers.contains(id))
                    return true;
        }
        return false;
    }

    // The identifiers this function passes as the file (first argument) of a database call.
    QSet<QString> pathsHandedOn(const Function &f) const
    {
        QSet<QString> names;
        static const QRegularExpression call(QStringLiteral("(?<![\\w.>])(?:(\\w+)\\s*::\\s*)?(\\w+)\\s*\\("));
        const QString body = m_code.code.mid(f.bodyStart, f.bodyEnd - f.bodyStart);
        auto it = call.globalMatch(body);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Called by its own namespace's name, or unqualified where that namespace is used
            // (QFile::copy is no DatabaseFile::copy).
            bool database = false;
            for (const QString &owner : m_databaseCalls.value(m.captured(2)))
                database = database || m.captured(1) == owner
                           || (m.captured(1).isEmpty() && (owner.isEmpty() || m_code.code.contains(owner)));
            if (!database)
                continue;
            const auto args = argumentRanges(m_code.code, f.bodyStart + m.capturedEnd() - 1);
            if (args.isEmpty())
                continue;
            for (const QString &id : identifiers(args.first().first, args.first().second))
                names.insert(id);
        }
        return names;
    }

    // The names of variables and functions in code[from, to): no members after "." or "->",
    // no qualifiers, no keywords.
    QStringList identifiers(int from, int to) const
    {
        QStringList names;
        for (const auto &id : identifierPlaces(from, to))
            names << id.first;
        return names;
    }

    QList<QPair<QString, int>> identifierPlaces(int from, int to) const
    {
        static const QRegularExpression word(QStringLiteral("[A-Za-z_]\\w*"));
        static const QSet<QString> skipped{"const", "QString", "QByteArray", "QStringLiteral", "QLatin1String",
                                           "QLatin1Char", "QChar", "QFile", "QDir", "QFileInfo", "std", "string",
                                           "char", "int", "auto", "nullptr", "true", "false", "this", "sizeof",
                                           "static_cast", "reinterpret_cast", "new"};
        QList<QPair<QString, int>> names;
        auto it = word.globalMatch(m_code.code.mid(from, to - from));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int at = from + m.capturedStart();
            const QString before = m_code.code.mid(qMax(0, at - 2), at - qMax(0, at - 2)).trimmed();
            const QString after = m_code.code.mid(from + m.capturedEnd(), 3).trimmed();
            if (before.endsWith(QLatin1Char('.')) || before.endsWith(QLatin1String("->"))
                || after.startsWith(QLatin1String("::")) || skipped.contains(m.captured()))
                continue;
            names << qMakePair(m.captured(), at);
        }
        return names;
    }

    // What the expression code[from, to) names: a database file, another file or unknown.
    Names judge(int from, int to, int depth, QString *why) const
    {
        // Its literals first: a log's suffix, a database's extension, or a name of its own.
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        static const QRegularExpression family(QStringLiteral("(-journal|-wal|-shm|\\.db|\\.sqlite3?|\\.db3)$"));
        bool other = false;
        auto lit = literal.globalMatch(m_code.text.mid(from, to - from));
        while (lit.hasNext()) {
            const QString value = lit.next().captured(1);
            if (family.match(value).hasMatch()) {
                *why = QStringLiteral("\"%1\"").arg(value);
                return Names::Database;
            }
            other = other || value.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]")));
        }
        if (other)
            return Names::Other;
        if (depth > 4)
            return Names::Unknown;
        const Function *in = enclosing(m_functions, from);
        Names result = Names::Unknown;
        int skipTo = -1; // the arguments of a function of this file judged by its returns
        for (const QPair<QString, int> &id : identifierPlaces(from, to)) {
            const QString &name = id.first;
            if (id.second < skipTo)
                continue;
            const int end = id.second + name.size();
            const QString after = m_code.code.mid(end, 40);
            const bool called = after.trimmed().startsWith(QLatin1Char('('));
            Names n = Names::Unknown;
            if (databaseName(name)) {
                *why = name;
                n = Names::Database;
            } else if (called) {
                n = judgeReturns(name, depth, why);
                if (n != Names::Unknown)
                    skipTo = matching(m_code.code, m_code.code.indexOf(QLatin1Char('('), end), QLatin1Char('('),
                                      QLatin1Char(')'));
            } else if (in) {
                n = judgeVariable(name, *in, from, depth, why);
            }
            if (n == Names::Database)
                return n;
            if (n == Names::Other)
                result = n;
        }
        return result;
    }

    // A function of this file: what its returns name.
    Names judgeReturns(const QString &name, int depth, QString *why) const
    {
        static const QRegularExpression ret(QStringLiteral("\\breturn\\b([^;]*);"));
        for (const Function &f : m_functions) {
            if (f.name != name)
                continue;
            Names result = Names::Unknown;
            auto it = ret.globalMatch(m_code.code.mid(f.bodyStart, f.bodyEnd - f.bodyStart));
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                const Names n = judge(f.bodyStart + m.capturedStart(1), f.bodyStart + m.capturedEnd(1), depth + 1, why);
                if (n == Names::Database)
                    return n;
                if (n == Names::Other)
                    result = n;
            }
            return result;
        }
        return Names::Unknown;
    }

    // A variable: its last definition before `at` in the function, else a parameter or member
    // the file hands to a database call.
    Names judgeVariable(const QString &name, const Function &in, int at, int depth, QString *why) const
    {
        const QRegularExpression definition(
            QStringLiteral("\\b%1\\s*(=(?!=)|\\((?!\\s*\\))|\\{|:(?!:))").arg(QRegularExpression::escape(name)));
        int last = -1;
        QRegularExpressionMatch found;
        auto it = definition.globalMatch(m_code.code.left(at), in.bodyStart);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // "name(" is a definition only after a type ("QString name(").
            if (m.captured(1) != QLatin1String("=")) {
                const QString before = m_code.code.mid(qMax(0, m.capturedStart() - 30), m.capturedStart() - qMax(0, m.capturedStart() - 30));
                static const QRegularExpression type(QStringLiteral("(?:[\\w>]\\s+|[&*]\\s*)$"));
                static const QRegularExpression keyword(QStringLiteral("\\b(?:return|case|else|new|delete)\\s*$"));
                if (!type.match(before).hasMatch() || keyword.match(before).hasMatch())
                    continue;
            }
            last = m.capturedEnd() - 1;
            found = m;
        }
        if (last >= 0) {
            // "for (x : range)": the range, up to the ")" of the for.
            if (found.captured(1) == QLatin1String(":"))
                return judge(last + 1, forEnd(last), depth + 1, why);
            const int end = found.captured(1) == QLatin1String("=")
                                ? m_code.code.indexOf(QLatin1Char(';'), last)
                                : matching(m_code.code, last, m_code.code.at(last),
                                           m_code.code.at(last) == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}'));
            return judge(last + 1, end, depth + 1, why);
        }
        if ((in.parameters.contains(name) && m_databaseNames.value(in.bodyStart).contains(name))
            || m_databaseMembers.contains(name)) {
            *why = name + QStringLiteral(", handed to a database call");
            return Names::Database;
        }
        return Names::Unknown;
    }

    // The ")" closing the for whose range begins after `colon`.
    int forEnd(int colon) const
    {
        int depth = 0;
        for (int i = colon + 1; i < m_code.code.size(); ++i) {
            const QChar c = m_code.code.at(i);
            if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
                ++depth;
            else if ((c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) && depth-- == 0)
                return i;
        }
        return colon + 1;
    }

    // Every open of a file: its kind and the range of the expression naming the file.
    QList<QPair<QString, QPair<int, int>>> opens() const
    {
        QList<QPair<QString, QPair<int, int>>> found;
        const QString &code = m_code.code;
        struct Pattern
        {
            const char *kind;
            const char *regex;
            int argument; // which argument names the file
        };
        static const Pattern patterns[] = {
            {"QFile", "\\bQFile\\s+(\\w+)\\s*[({]", 0},
            {"QFile", "\\bQFile\\s*[({]", 0},
            {"QFile::copy", "\\bQFile\\s*::\\s*copy\\s*\\(", 0},
            {"QFile::copy", "\\bQFile\\s*::\\s*copy\\s*\\(", 1},
            {"setFileName", "(?:\\.|->)\\s*setFileName\\s*\\(", 0},
            {"open", "(?<![\\w.>])(?:::\\s*)?(?:open|open64|creat|fopen|freopen)\\s*\\(", 0},
            {"openat", "(?<![\\w.>])(?:::\\s*)?openat\\s*\\(", 1},
            {"file stream", "\\bstd\\s*::\\s*(?:i|o)?fstream\\s+(\\w+)\\s*[({]", 0},
            {"file stream", "\\bstd\\s*::\\s*(?:i|o)?fstream\\s*[({]", 0},
        };
        for (const Pattern &p : patterns) {
            const QRegularExpression regex(QString::fromLatin1(p.regex));
            auto it = regex.globalMatch(code);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                // A declaration or definition of a function of that name is no call.
                const QString before = code.mid(qMax(0, m.capturedStart() - 20), m.capturedStart() - qMax(0, m.capturedStart() - 20));
                if (QRegularExpression(QStringLiteral("\\b(bool|int|void|FILE\\s*\\*)\\s*$")).match(before).hasMatch())
                    continue;
                const auto args = argumentRanges(code, m.capturedEnd() - 1);
                if (args.size() <= p.argument)
                    continue;
                // A file made anew (O_CREAT with O_EXCL) is no file a connection holds.
                const QString all = code.mid(args.first().first, args.last().second - args.first().first);
                if (all.contains(QLatin1String("O_CREAT")) && all.contains(QLatin1String("O_EXCL")))
                    continue;
                QString kind = QString::fromLatin1(p.kind);
                // The object opened may name the database as well ("QFile database(...)").
                if (!m.captured(1).isEmpty() && databaseName(m.captured(1)))
                    kind += QStringLiteral(" ") + m.captured(1);
                found << qMakePair(kind, args.at(p.argument));
            }
        }
        // The stream objects opened after their declaration.
        static const QRegularExpression stream(QStringLiteral("\\bstd\\s*::\\s*(?:i|o)?fstream\\s+(\\w+)\\s*;"));
        auto it = stream.globalMatch(code);
        while (it.hasNext()) {
            const QString object = it.next().captured(1);
            const QRegularExpression open(QStringLiteral("\\b%1\\s*\\.\\s*open\\s*\\(").arg(object));
            auto o = open.globalMatch(code);
            while (o.hasNext()) {
                const auto args = argumentRanges(code, o.next().capturedEnd() - 1);
                if (!args.isEmpty())
                    found << qMakePair(QStringLiteral("file stream"), args.first());
            }
        }
        return found;
    }

    Code m_code;
    QList<Function> m_functions;
    QHash<QString, QStringList> m_databaseCalls; // name -> its namespaces ("" for none)
    QHash<int, QSet<QString>> m_databaseNames; // by the function's body
    QSet<QString> m_databaseMembers;
};

// The calls that take a database file as their first argument: SQLite's opens and every
// function of the guard and of the raw reader.
QHash<QString, QStringList> databaseCalls()
{
    QHash<QString, QStringList> calls{{QStringLiteral("sqlite3_open"), {QString()}},
                                      {QStringLiteral("sqlite3_open_v2"), {QString()}},
                                      {QStringLiteral("sqlite3_open16"), {QString()}}};
    static const QRegularExpression declaration(QStringLiteral("\\b(\\w+)\\s*\\(\\s*const\\s+QString\\s*&\\s*fileName\\b"));
    for (const char *name : {"DatabaseGuard", "DatabaseFile"}) {
        const QString header = QStringLiteral("%1/platform/core/%2.h").arg(TestSupport::sourceDir(), QString::fromLatin1(name).toLower());
        const QString code = CppSource::codeOnly(QString::fromUtf8(TestSupport::readFile(header)));
        auto it = declaration.globalMatch(code);
        while (it.hasNext())
            calls[it.next().captured(1)] << QString::fromLatin1(name);
    }
    return calls;
}

} // namespace

class TestDatabaseFileReads : public QObject
{
    Q_OBJECT
private slots:
    // The scan finds what it is meant to and leaves what it must.
    void scanFindsDatabaseOpens()
    {
        const QHash<QString, QStringList> calls = databaseCalls();
        QCOMPARE(calls.value(QStringLiteral("writeRefusal")), QStringList{QStringLiteral("DatabaseGuard")});
        QCOMPARE(calls.value(QStringLiteral("readError")),
                 (QStringList{QStringLiteral("DatabaseGuard"), QStringLiteral("DatabaseFile")}));
        const QString sample = QStringLiteral(
            "QString markOf(const QString &fileName)\n{\n    return fileName + QStringLiteral(\".mark\");\n}\n"
            "bool check(const QString &fileName)\n{\n"
            "    if (!DatabaseGuard::writeRefusal(fileName).isEmpty())\n        return false;\n"
            "    QFile file(fileName);\n"                                          // 9: found
            "    QFile mark(markOf(fileName));\n"                                  // 10: left
            "    const QString log = fileName + QStringLiteral(\"-journal\");\n"
            "    const int fd = ::open(QFile::encodeName(log).constData(), O_RDONLY);\n" // 12: found
            "    QFile settings(QStringLiteral(\"vesk.ini\"));\n"                  // 13: left
            "    // QFile commented(fileName);\n"                                  // 14: left
            "    const char *t = \"QFile inString(fileName);\";\n"                 // 15: left
            "    ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);\n" // 16: left
            "}\n"
            "void copyOut(const QString &name, const QString &target)\n{\n"
            "    QFile::copy(name, target);\n"                                     // 20: left
            "    std::ifstream in(QFile::encodeName(praxisDatabase()).constData());\n" // 21: found
            "    for (const char *suffix : {\"-wal\", \"-shm\"}) QFile log(name + suffix);\n" // 22: found
            "    QFile database(name);\n"                                          // 23: found
            "    FILE *f = fopen(\"praxis.db\", \"rb\");\n"                        // 24: found
            "}\n");
        const QStringList found = Scan(sample, calls).databaseOpens();
        QStringList lines;
        for (const QString &f : found)
            lines << f.section(QLatin1Char(':'), 0, 0);
        lines.sort();
        QCOMPARE(lines, (QStringList{"12", "21", "22", "23", "24", "9"}));
    }

    // Every open of a database file, of its journal or of its write-ahead log in the programs
    // goes through DatabaseFile.
    void databaseFilesAreReadThroughSQLite()
    {
        const QHash<QString, QStringList> calls = databaseCalls();
        // The reader itself.
        const QHash<QString, int> allowed{
            {QStringLiteral("platform/core/databasefile.cpp"), 1 << 30},
        };
        QStringList found;
        for (const CppSource::File &source : CppSource::files(CppSource::programFolders())) {
            const QStringList opens = Scan(CppSource::read(source), calls).databaseOpens();
            if (opens.size() > allowed.value(source.name))
                for (const QString &open : opens)
                    found << source.name + QLatin1Char(':') + open;
        }
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("database files opened past DatabaseFile (read them with "
                                           "DatabaseFile::Reader):\n")
                            + found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestDatabaseFileReads)
#include "tst_databasefilereads.moc"
