// Where the day clinic writes: a scan of its C++ code that parses every function body and fails
// on a write to the database, or to a file, from any other function than the one that compares
// with what the grid loaded.
#include "testsupport.h"

#include "testregistry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One function body of a source file: its qualified name as written, its code without comments
// and literals, and the texts of its string literals.
struct Body
{
    QString file, function, code, literals;
};

// Splits a C++ source into the bodies of its functions. Comments are dropped; a literal's text
// goes to the literals and stands as "" in the code; a brace opening a namespace, class, struct
// or enum is a scope, any other brace outside a function opens a function body, whose name is
// the qualified name before its parameter list.
QList<Body> bodiesOf(const QString &file, const QString &source)
{
    QList<Body> bodies;
    QString outside; // the code since the last body or scope opened or closed outside functions
    QList<bool> scopes; // open braces outside functions: true for a namespace/class scope
    int depth = 0;      // open braces inside the current function body
    Body current;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < source.size() && source.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i = source.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            ++i;
            continue;
        }
        QString &code = depth > 0 ? current.code : outside;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            int j = i + 1;
            for (; j < source.size() && source.at(j) != c; ++j) {
                if (source.at(j) == QLatin1Char('\\') && j + 1 < source.size())
                    text += source.at(j++);
                text += source.at(j);
            }
            code += c == QLatin1Char('"') ? QStringLiteral("\"\"") : QStringLiteral("''");
            if (depth > 0 && c == QLatin1Char('"'))
                current.literals += text + QLatin1Char('\n');
            i = j;
            continue;
        }
        if (c == QLatin1Char('{')) {
            if (depth > 0) {
                ++depth;
                code += c;
                continue;
            }
            static const QRegularExpression scope(
                QStringLiteral("\\b(namespace|class|struct|enum|union)\\b[^;()]*$"));
            static const QRegularExpression function(
                QStringLiteral("([A-Za-z_~][A-Za-z0-9_:~]*)\\s*\\([^;{}]*\\)[^;{}()]*$"));
            const QRegularExpressionMatch f = function.match(outside);
            if (scope.match(outside).hasMatch() || !f.hasMatch()) {
                scopes << true; // a scope, or an initialiser list outside functions
                outside.clear();
                continue;
            }
            current = Body{file, f.captured(1), QString(), QString()};
            depth = 1;
            outside.clear();
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (depth > 0) {
                if (--depth == 0) {
                    bodies << current;
                    current = Body();
                } else {
                    code += c;
                }
                continue;
            }
            if (!scopes.isEmpty())
                scopes.removeLast();
            outside.clear();
            continue;
        }
        if (c == QLatin1Char(';') && depth == 0) {
            outside.clear();
            continue;
        }
        code += c;
    }
    return bodies;
}

QList<Body> dayClinicBodies()
{
    QList<Body> bodies;
    QDirIterator it(TestSupport::sourceDir() + QStringLiteral("/vesk/billing/dayclinic"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            bodies << bodiesOf(QFileInfo(path).fileName(), QString::fromUtf8(f.readAll()));
    }
    return bodies;
}

QString where(const Body &b)
{
    return b.file + QLatin1Char(':') + b.function;
}

} // namespace

class TestDayClinicWriters : public QObject
{
    Q_OBJECT

private slots:
    // The parser finds the bodies of functions, also of members and in namespaces, and keeps
    // literals out of the code.
    void parser()
    {
        const QList<Body> bodies = bodiesOf(
            QStringLiteral("x.cpp"),
            QStringLiteral("namespace A {\nnamespace {\nint f(int a) { if (a) { return 1; } "
                           "return 0; }\n}\nstruct S { int x; };\nbool B::g() const\n{\n    "
                           "db->exec(QStringLiteral(\"DELETE FROM t WHERE a = '}';\")); // }\n"
                           "    return true;\n}\n}\n"));
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.at(0).function, QStringLiteral("f"));
        QCOMPARE(bodies.at(1).function, QStringLiteral("B::g"));
        QVERIFY(bodies.at(1).literals.contains(QStringLiteral("DELETE FROM t")));
        QVERIFY(!bodies.at(1).code.contains(QStringLiteral("DELETE")));
    }

    // Every SQL write of the day clinic stands in DayClinic::save (which compares each day with
    // what the grid loaded, in its write transaction); the window calls it only from its
    // "Speichern", always with what it loaded; and the presence list is written only by
    // saveToFile, after it looked at the file on disk.
    void writesGoThroughTheirCheck()
    {
        const QList<Body> bodies = dayClinicBodies();
        QVERIFY(bodies.size() > 20);
        static const QRegularExpression sqlWrite(
            QStringLiteral("\\b(INSERT|UPDATE|DELETE|REPLACE)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression saveCall(QStringLiteral("\\bDayClinic::save\\s*\\("));
        // (Any other writer of files is refused across the sources by the atomic writer's scan.)
        static const QRegularExpression fileWrite(QStringLiteral(
            "\\b(writeFileAtomically|WriteOnly|ReadWrite|Append)\\b"));
        QStringList sqlWriters, saveCallers, fileWriters;
        for (const Body &b : bodies) {
            if (sqlWrite.match(b.literals).hasMatch())
                sqlWriters << where(b);
            if (saveCall.match(b.code).hasMatch()) {
                saveCallers << where(b);
                // Each call hands over what the grid loaded.
                const QStringList calls = b.code.split(saveCall).mid(1);
                for (const QString &call : calls)
                    QVERIFY2(call.section(QLatin1Char(';'), 0, 0).contains(
                                 QStringLiteral("&m_loaded")),
                             qPrintable(where(b)));
            }
            const QRegularExpressionMatch w = fileWrite.match(b.code);
            if (w.hasMatch()) {
                fileWriters << where(b);
                const int checked = b.code.indexOf(QStringLiteral("FileIdentity::of"));
                QVERIFY2(checked >= 0 && checked < w.capturedStart(), qPrintable(where(b)));
            }
        }
        QCOMPARE(sqlWriters, QStringList{"dayclinicservices.cpp:save"});
        QCOMPARE(saveCallers, QStringList{"dayclinicwindow.cpp:DayClinicWindow::save"});
        QCOMPARE(fileWriters, QStringList{"dayclinicwindow.cpp:DayClinicWindow::saveToFile"});
    }
};

VESK_TEST(TestDayClinicWriters)
#include "tst_dayclinicwriters.moc"
