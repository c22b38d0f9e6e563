// The source reader the scan tests share: literals, comments, lines and function bodies read as
// the compiler reads them.
#include "cppsource.h"
#include "testregistry.h"

#include <QtTest>

namespace {

// The tokens as "S:text@line", "C:", "W:" and "O:" pieces joined by blanks.
QString described(const QList<CppSource::Token> &all)
{
    // Indexed by the token's kind, so the letters must stand in the order of the kind's values.
    static const char *const kinds[] = {"S", "C", "W", "O"};
    QStringList out;
    for (const CppSource::Token &t : all)
        out << QStringLiteral("%1:%2@%3").arg(QLatin1String(kinds[t.kind]), t.text).arg(t.line);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Table-driven checks of the source reader: each _data() slot fills the rows, and QTest runs the
// slot of the same name once per row. Token lists are compared as the text described() makes, so a
// wrong kind, text or line number shows up in one string comparison.
class TestCppSource : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The source read is q("a \" b"); x. The token holds the unescaped text, and the escaped
        // quote does not end the literal.
        QTest::newRow("escaped quote")
            << "q(\"a \\\" b\"); x" << "W:q@1 O:(@1 S:a \" b@1 O:)@1 O:;@1 W:x@1";
        // Two backslashes make one character, so the quote after them closes the literal and x is
        // a word of its own.
        QTest::newRow("escaped backslash before the quote")
            << "\"a\\\\\" x" << "S:a\\@1 W:x@1";
        QTest::newRow("newline escape") << "\"a\\nb\"" << "S:a\nb@1";
        QTest::newRow("adjacent literals")
            << "f(\"SELECT a,\"\n  \"b FROM t\");" << "W:f@1 O:(@1 S:SELECT a,b FROM t@1 O:)@2 O:;@2";
        // Only )x" ends this literal; the )" inside it is text because the delimiter x is missing.
        QTest::newRow("raw string")
            << "R\"x(a \"quoted\" )\" b)x\" y" << "S:a \"quoted\" )\" b@1 W:y@1";
        QTest::newRow("raw string over lines")
            << "u8R\"(a\nb)\"\nz" << "S:a\nb@1 W:z@3";
        QTest::newRow("raw string joined to a plain one")
            << "R\"(a)\" \"b\"" << "S:ab@1";
        // R opens a raw string only as a prefix of its own, not as the last letter of a longer
        // word.
        QTest::newRow("a word ending in R is no raw string")
            << "FOR\"x\"" << "W:FOR@1 S:x@1";
        // Were the apostrophes in the number taken for quotes, '000' would become a char and the
        // real 'x' could be misread.
        QTest::newRow("digit separator")
            << "n = 1'000'000; c = 'x';" << "W:n@1 O:=@1 W:1'000'000@1 O:;@1 W:c@1 O:=@1 C:x@1 O:;@1";
        QTest::newRow("line comment inside a string")
            << "\"http://a\" b // c \"d\"\ne" << "S:http://a@1 W:b@1 W:e@2";
        QTest::newRow("block comment over lines")
            << "a /* b\n \"c\" */ d" << "W:a@1 W:d@2";
        QTest::newRow("comment opener in a char") << "'/' '*' x" << "C:/@1 C:*@1 W:x@1";
        QTest::newRow("operators") << "a::b->c==d&&e" << "W:a@1 O:::@1 W:b@1 O:->@1 W:c@1 O:==@1 W:d@1 O:&&@1 W:e@1";
        // The line break ends an open literal, so one stray quote does not swallow the rest of the
        // source.
        QTest::newRow("unterminated literal ends at its line")
            << "\"open\nx" << "S:open@1 W:x@2";
    }
    void tokens()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(described(CppSource::tokens(source)), expected);
    }

    // Comments become blanks, lines and literals stay where they were.
    void withoutComments_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // Each comment character becomes one blank: the space and the four characters of "// b"
        // give five blanks, so columns stay put.
        QTest::newRow("line") << "a; // b\nc" << "a;     \nc";
        QTest::newRow("block over lines") << "a /* b\nc */ d" << "a     \n     d";
        QTest::newRow("in a string") << "s = \"// x /* y */\"; // z" << "s = \"// x /* y */\";     ";
        QTest::newRow("escaped quote") << "\"a\\\" // b\" // c" << "\"a\\\" // b\"     ";
        QTest::newRow("raw string") << "R\"(x \" // y)\" // z" << "R\"(x \" // y)\"     ";
        // If the apostrophe in 1'0 opened a char, it would run on to the one in the comment and
        // hide the comment's start.
        QTest::newRow("digit separator") << "1'0 // '\nx" << "1'0     \nx";
    }
    void withoutComments()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(CppSource::withoutComments(source), expected);
    }

    // The code alone: comments and the insides of literals blank, quotes and lines kept.
    void codeOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // Braces in literals and comments vanish, so counting braces in the result sees only those
        // of the code.
        QTest::newRow("string and comment") << "f(\"a{b\"); // }\nx" << "f(\"   \");     \nx";
        // Blanks are counted as written, not as unescaped: a, backslash, quote and b give four.
        QTest::newRow("escaped quote") << "\"a\\\"b\" c" << "\"    \" c";
        QTest::newRow("char") << "c = '{'; d" << "c = ' '; d";
        // The prefix and delimiter stay; a")b gives four blanks, the line break is kept and c
        // gives one more.
        QTest::newRow("raw string") << "R\"x(a\")b\nc)x\" d" << "R\"x(    \n )x\" d";
        QTest::newRow("digit separator") << "1'000 \"s\"" << "1'000 \" \"";
        QTest::newRow("open literal ends at its line") << "\"ab\nc" << "\"  \nc";
    }
    void codeOnly()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(CppSource::codeOnly(source), expected);
    }

    void functionBody_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << "int f(int a) { return a; }" << "f" << "W:return@1 W:a@1 O:;@1";
        // Both the declaration and the call inside g() are passed over. The "}" in the string is a
        // literal token, so it does not end the body.
        QTest::newRow("declaration first")
            << "void f();\nvoid g() { f(); }\nvoid f() { x = \"}\"; }" << "f" << "W:x@3 O:=@3 S:}@3 O:;@3";
        QTest::newRow("qualified")
            << "void A::run() { a(); }\nvoid B::run() { b(); }" << "B::run" << "W:b@2 O:(@2 O:)@2 O:;@2";
        QTest::newRow("other class's member is not the plain name")
            << "void A::run() { a(); }" << "run" << "";
        // The braces of m_x{1} belong to the initializer, not the body. The result leaves out the
        // body's outer braces but keeps the nested ones.
        QTest::newRow("nested braces and initializers")
            << "C::C() : m_x{1}, m_y(2) { if (a) { b; } }" << "C::C"
            << "W:if@1 O:(@1 W:a@1 O:)@1 O:{@1 W:b@1 O:;@1 O:}@1";
        QTest::newRow("const and trailing return")
            << "auto f() const -> int { return 1; }" << "f" << "W:return@1 W:1@1 O:;@1";
        QTest::newRow("a call is no definition") << "x = f(1);" << "f" << "";
    }
    void functionBody()
    {
        QFETCH(QString, source);
        QFETCH(QString, name);
        QFETCH(QString, body);
        QCOMPARE(described(CppSource::functionBody(CppSource::tokens(source), name)), body);
    }

    // The files are those of the named folders, named from the repository, headers included.
    void filesOfFolders()
    {
        const QList<CppSource::File> all = CppSource::files({QStringLiteral("tests/support")});
        QStringList names;
        for (const CppSource::File &f : all)
            names << f.name;
        QVERIFY2(names.contains(QLatin1String("tests/support/cppsource.h")), qPrintable(names.join(' ')));
        QVERIFY(names.contains(QLatin1String("tests/support/selftest/tst_cppsource.cpp")));
        // The folder also holds a build script, which must not be taken for source.
        QVERIFY(!names.contains(QLatin1String("tests/support/CMakeLists.txt")));
        QVERIFY(CppSource::read(all.first()).size() > 0);
    }
};

// Registers the class during static initialisation, before main() asks for the list.
VESK_TEST(TestCppSource)
#include "tst_cppsource.moc"
