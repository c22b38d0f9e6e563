// Whether an invoice counts, and that no code beside the one answer tests storno itself.
#include "invoicecount.h"
#include "cppsource.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

using CppSource::Token;

bool isStornoName(const Token &t)
{
    return (t.kind == Token::Word
            && t.text.compare(QLatin1String("storno"), Qt::CaseInsensitive) == 0)
           || (t.kind == Token::String && t.text.trimmed() == QLatin1String("storno"));
}

// Why a string literal reads or compares the column storno itself ("" when it does not): any
// mention in SQL text other than its definition in a table ("storno CHAR(1)") and a write of it
// (UPDATE ... SET storno = ?). The bare word alone is a name (an XML attribute, a column handed
// to a builder), judged with the statement it stands in.
QString sqlMention(const QString &literal)
{
    static const QRegularExpression word(QStringLiteral("\\bstorno\\b"));
    static const QRegularExpression definition(
        QStringLiteral("^\\s+(CHAR|VARCHAR|TEXT|INT|INT4|INTEGER|NUMERIC)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression setTarget(
        QStringLiteral("\\bUPDATE\\b[^;]*\\bSET\\s+([A-Za-z_][\\w.]*\\s*=\\s*[^,;]+,\\s*)*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (literal.trimmed() == QLatin1String("storno"))
        return QString();
    QRegularExpressionMatchIterator it = word.globalMatch(literal);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString after = literal.mid(m.capturedEnd());
        if (definition.match(after).hasMatch())
            continue;
        if (setTarget.match(literal.left(m.capturedStart())).hasMatch()
            && QRegularExpression(QStringLiteral("^\\s*=")).match(after).hasMatch())
            continue;
        return QStringLiteral("SQL names storno");
    }
    return QString();
}

// The places of a C++ text that decide themselves whether an invoice is cancelled: SQL text that
// reads or compares storno, and a C++ statement that compares a storno value with a literal
// (storno.trimmed() == "1", row["storno"] != QLatin1String("1")). "line: what" each.
QStringList stornoTests(const QString &source)
{
    QStringList found;
    const QList<Token> all = CppSource::tokens(source);
    for (const Token &t : all) {
        if (t.kind == Token::String && !sqlMention(t.text).isEmpty())
            found << QStringLiteral("%1: %2").arg(t.line).arg(sqlMention(t.text));
    }
    // Statements: the tokens between ";", "{" and "}".
    int start = 0;
    for (int k = 0; k <= all.size(); ++k) {
        const bool end
            = k == all.size()
              || (all.at(k).kind == Token::Operator
                  && (all.at(k).text == QLatin1String(";") || all.at(k).text == QLatin1String("{")
                      || all.at(k).text == QLatin1String("}")));
        if (!end)
            continue;
        const QList<Token> statement = all.mid(start, k - start);
        start = k + 1;
        bool named = false;
        for (const Token &t : statement)
            named = named || isStornoName(t);
        if (!named)
            continue;
        for (int c = 0; c < statement.size(); ++c) {
            const Token &op = statement.at(c);
            if (op.kind != Token::Operator
                || (op.text != QLatin1String("==") && op.text != QLatin1String("!=")))
                continue;
            bool literal = false;
            for (int d = qMax(0, c - 4); d < qMin(statement.size(), c + 5); ++d) {
                const Token &o = statement.at(d);
                literal
                    = literal
                      || ((o.kind == Token::String || o.kind == Token::Char) && !isStornoName(o));
            }
            if (literal) {
                found << QStringLiteral("%1: compares storno").arg(op.line);
                break;
            }
        }
    }
    return found;
}

} // namespace

class InvoiceCountTest : public QObject
{
    Q_OBJECT

private slots:
    // Only storno "1" (blanks around it ignored) leaves an invoice out; so does the flag that
    // invoiceCancelledSql gives as a column ("1" for cancelled, "0" otherwise).
    void onlyACancelledInvoiceIsLeftOut()
    {
        for (const char *counts : {"", " ", "0", "2", "11", "x"})
            QVERIFY2(Platform::invoiceCounts(QLatin1String(counts)), counts);
        QVERIFY(Platform::invoiceCounts(QString()));
        for (const char *cancelled : {"1", " 1", "1 ", "\t1\n"})
            QVERIFY2(!Platform::invoiceCounts(QLatin1String(cancelled)), cancelled);
    }

    // The SQL conditions take only names of our own schema; anything else counts nothing and
    // brings no text of its own into the statement.
    void conditionsTakeOnlyOwnNames()
    {
        QCOMPARE(Platform::invoiceCountsSql(QStringLiteral("a")),
                 QStringLiteral("COALESCE(TRIM(a.storno),'') != '1'"));
        QCOMPARE(Platform::invoiceCancelledSql(QStringLiteral("r_vesk")),
                 QStringLiteral("COALESCE(TRIM(r_vesk.storno),'') = '1'"));
        QVERIFY(Platform::invoiceOfNumberCountsSql(QStringLiteral("h.r_nr"))
                    .contains(QLatin1String("counted.nr = h.r_nr")));
        for (const char *bad :
             {"", "a b", "a;DROP TABLE r_vesk", "1a", "a.b.c", "a.storno) OR (1", "a'"}) {
            QCOMPARE(Platform::invoiceCountsSql(QLatin1String(bad)), QStringLiteral("0"));
            QCOMPARE(Platform::invoiceCancelledSql(QLatin1String(bad)), QStringLiteral("0"));
            QCOMPARE(Platform::invoiceOfNumberCountsSql(QLatin1String(bad)), QStringLiteral("0"));
        }
        // An invoice is a table or alias, never a column.
        QCOMPARE(Platform::invoiceCountsSql(QStringLiteral("a.nr")), QStringLiteral("0"));
    }

    // The scan finds the ways a test of storno is written, and leaves its definition, comments,
    // German texts, a write of the column and the one answer's callers alone.
    void scanFindsATestOfStorno_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("where") << "db.exec(\"SELECT nr FROM r_vesk WHERE storno = '1';\");" << true;
        QTest::newRow("not in") << "q(\"r_nr NOT IN (SELECT nr FROM r_vesk WHERE storno='1')\");"
                                << true;
        QTest::newRow("coalesce") << "s += \" AND COALESCE(a.storno,'') != '1'\";" << true;
        QTest::newRow("trim") << "q(\"TRIM(COALESCE(v.storno,'')) = '1'\");" << true;
        QTest::newRow("read to compare")
            << "db.exec(\"SELECT storno,bezahlt_ok FROM r_vesk WHERE nr = ?;\");" << true;
        QTest::newRow("split literal")
            << "q(QStringLiteral(\"SELECT nr,\"\n  \"storno FROM r_vesk\"));" << true;
        QTest::newRow("raw string")
            << "q(R\"(SELECT x FROM r_vesk WHERE storno <> '1')\");" << true;
        QTest::newRow("column list") << "const char k[] = \"a.storno,a.bezahlt_ok,a.nr\";" << true;
        QTest::newRow("is null") << "q(\"SELECT nr FROM r_vesk WHERE a.storno IS NULL\");" << true;
        QTest::newRow("named column")
            << "if (invoice[\"storno\"].trimmed() == QLatin1String(\"1\")) return;" << true;
        QTest::newRow("variable") << "s.cancelled = storno.trimmed() == QLatin1String(\"1\");"
                                  << true;
        QTest::newRow("index") << "s.storno = v.value(Columns::Storno) == QLatin1String(\"1\");"
                               << true;
        QTest::newRow("literal first") << "bool b = \"1\" != x.storno;" << true;
        QTest::newRow("definition")
            << "\"nr INT4, esr CHAR(60), storno CHAR(1), protect CHAR(1), \"" << false;
        QTest::newRow("line comment") << "int a; // storno = '1' and \"storno = '1'\"\n" << false;
        QTest::newRow("block comment") << "/* WHERE storno = '1' */ int a;" << false;
        QTest::newRow("german") << "m(\"Die Rechnung ist storniert. Storno = 1\");" << false;
        QTest::newRow("write")
            << "db.exec(\"UPDATE r_vesk SET bezahlt_ok = ?, storno = ? WHERE nr = ?;\");" << false;
        QTest::newRow("builder write")
            << "set(\"storno\", e.after.storno ? QStringLiteral(\"1\") : QString());" << false;
        QTest::newRow("xml attribute")
            << "ifNotEmpty(QStringLiteral(\"storno\"), v(\"intro\", \"atStorno\"));" << false;
        QTest::newRow("two edits")
            << "if (e.before.storno != e.after.storno) changed = true;" << false;
        QTest::newRow("the one answer")
            << "s.cancelled = !Platform::invoiceCounts(storno);" << false;
        // Read without the escape, the first literal would end early and the code between the
        // two would become a literal naming storno.
        QTest::newRow("escaped quote")
            << "q(\"a \\\" b\"); int storno = 1; q(\" c \\\" d\");" << false;
        QTest::newRow("digit separator") << "int n = 1'000; q(\"storno CHAR(1)\");" << false;
    }
    void scanFindsATestOfStorno()
    {
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!stornoTests(source).isEmpty(), found);
    }

    // No code of the programs decides itself whether an invoice is cancelled: each asks
    // Platform::invoiceCounts or takes its SQL conditions. Every C++ file is scanned, headers
    // included; the table definitions pass by their form, not by their file.
    void noCodeTestsStornoItself()
    {
        QStringList found;
        int scanned = 0;
        for (const CppSource::File &file :
             CppSource::files({QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                               QStringLiteral("platform")})) {
            if (file.name == QLatin1String("platform/core/invoicecount.cpp"))
                continue;
            ++scanned;
            for (const QString &place : stornoTests(CppSource::read(file)))
                found << file.name + QLatin1Char(':') + place;
        }
        QVERIFY(scanned > 100);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("storno tested outside Platform::invoiceCounts:\n")
                            + found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(InvoiceCountTest)
#include "tst_invoicecount.moc"
