// Every importer of settlements, statement lines and advices goes through the one identity of
// those records (Platform::StatementIdentity, reached through dropRepeatedSettlements,
// appendStatements and adviceReadBefore): a scan of the sources finds each function that reads
// such records and fails when it does not hand them to the entry point of their kind.
#include "cppsource.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

namespace StatementScan {

using CppSource::codeOnly;

struct Function
{
    QString head;
    QString body;
};

// The outermost function bodies of code (member functions of a class or struct each apart;
// lambdas and blocks belong to their function).
QList<Function> functionsOf(const QString &code)
{
    static const QRegularExpression endsLikeFunction(
        QStringLiteral("\\)\\s*(const\\s*)?(noexcept\\s*)?(override\\s*)?(final\\s*)?$"));
    static const QRegularExpression control(
        QStringLiteral("^(if|for|while|switch|catch|else|do)\\b"));
    QList<Function> functions;
    QList<bool> stack; // true: a function's brace
    int lastBoundary = 0, start = -1;
    QString head;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';')) {
            lastBoundary = i + 1;
        } else if (c == QLatin1Char('{')) {
            const QString before = code.mid(lastBoundary, i - lastBoundary).simplified();
            const bool inFunction = stack.contains(true);
            const bool isFunction = !inFunction && endsLikeFunction.match(before).hasMatch()
                                    && !control.match(before).hasMatch()
                                    && !before.contains(QLatin1Char('['))
                                    && !before.contains(QLatin1Char('='));
            if (isFunction) {
                start = i;
                head = before;
            }
            stack.append(isFunction);
            lastBoundary = i + 1;
        } else if (c == QLatin1Char('}')) {
            if (!stack.isEmpty() && stack.takeLast())
                functions.append({head, code.mid(start, i - start + 1)});
            lastBoundary = i + 1;
        }
    }
    return functions;
}

// A reader of a kind and the entry point its records must reach in the same function.
struct Rule
{
    QString kind;
    QRegularExpression reader;
    QRegularExpression entry;
};

const QList<Rule> &rules()
{
    static const QList<Rule> list{
        {QStringLiteral("settlements"),
         QRegularExpression(QStringLiteral("\\bsettlementsOfText\\s*\\(")),
         QRegularExpression(QStringLiteral("\\bdropRepeatedSettlements\\s*\\("))},
        {QStringLiteral("statement lines"),
         QRegularExpression(QStringLiteral("\\bhtmlStatementRows\\s*\\(|\\breadHtmlStatement\\s*\\("
                                           "|\\bPostFinanceKind::Statement\\b")),
         QRegularExpression(QStringLiteral("\\bappendStatements\\s*\\("))},
        {QStringLiteral("advices"),
         QRegularExpression(QStringLiteral("\\bpdfAdviceFromText\\s*\\(|\\bPostFinanceKind::Advice\\b")),
         QRegularExpression(QStringLiteral("\\badviceReadBefore\\s*\\("))},
    };
    return list;
}

// Functions that read such records but import none: a reader that hands its rows to its caller
// (whose call the scan follows) and the viewer that only shows a file.
const QList<QPair<QString, QString>> kNoImporters{
    {QStringLiteral("vesk/finance/core/htmlstatement.cpp"), QStringLiteral("readHtmlStatement")},
    {QStringLiteral("vesk/finance/core/postfinancexml.cpp"), QStringLiteral("postFinanceXmlRows")},
    {QStringLiteral("vesk/finance/widgets/financeviewers.cpp"),
     QStringLiteral("postFinanceShowFile")},
};

// The functions of a source that read records of a kind and do not reach its entry point:
// "kind: head".
QStringList bypasses(const QString &file, const QString &text)
{
    QStringList found;
    for (const Function &f : functionsOf(codeOnly(text))) {
        bool listed = false;
        for (const auto &no : kNoImporters)
            listed = listed || (file == no.first && f.head.contains(no.second + QLatin1Char('(')));
        if (listed)
            continue;
        for (const Rule &r : rules()) {
            if (r.reader.match(f.body).hasMatch() && !r.entry.match(f.body).hasMatch())
                found << r.kind + QStringLiteral(": ") + f.head;
        }
    }
    return found;
}

// The body of the definition of an entry point, "" where none.
QString entryBody(const QString &text, const QString &name)
{
    const QRegularExpression head(QStringLiteral("\\b") + name + QStringLiteral("\\s*\\("));
    for (const Function &f : functionsOf(codeOnly(text))) {
        if (head.match(f.head).hasMatch())
            return f.body;
    }
    return QString();
}

// The records of outside payments are matched file by file: a function that asks
// Platform::OutsideRecords (or a class that hands its match on to one) whether a record was
// taken calls beginFile on the same object before, so that each record taken pairs with one
// record of the file at most. "function: object" for each that does not.
QStringList matchesWithoutFile(const QString &text)
{
    const QString code = codeOnly(text);
    // Classes that hand match on: "Class::match(" whose body asks an OutsideRecords.
    QStringList types{QStringLiteral("OutsideRecords")};
    static const QRegularExpression memberMatch(QStringLiteral("\\b(\\w+)::match\\s*\\("));
    static const QRegularExpression member(
        QStringLiteral("\\b(?:Platform::)?OutsideRecords\\s+(\\w+)\\s*[;{=]"));
    QStringList forwarding;
    for (const Function &f : functionsOf(code)) {
        const QRegularExpressionMatch m = memberMatch.match(f.head);
        if (m.hasMatch() && f.body.contains(QRegularExpression(QStringLiteral("\\.\\s*match\\s*\\(")))) {
            types << m.captured(1);
            forwarding << f.head;
        }
    }
    // Objects of those types (locals, members, parameters) and each function asking one.
    QStringList found;
    const QRegularExpression object(QStringLiteral("\\b(?:\\w+::)?(?:") + types.join(QLatin1Char('|'))
                                    + QStringLiteral(")\\s*[&*]?\\s*(\\w+)\\s*[;,)={]"));
    QSet<QString> names;
    for (auto it = object.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    for (const Function &f : functionsOf(code)) {
        if (forwarding.contains(f.head))
            continue;
        for (const QString &name : qAsConst(names)) {
            const QRegularExpression ask(QStringLiteral("\\b") + name
                                         + QStringLiteral("\\s*(\\.|->)\\s*match\\s*\\("));
            const QRegularExpression begin(QStringLiteral("\\b") + name
                                           + QStringLiteral("\\s*(\\.|->)\\s*beginFile\\s*\\("));
            const int asked = f.body.indexOf(ask);
            if (asked < 0)
                continue;
            const int begun = f.body.indexOf(begin);
            if (begun < 0 || begun > asked)
                found << f.head + QStringLiteral(": ") + name;
        }
    }
    return found;
}

// The sources of the programs and the platform, headers included.
QList<CppSource::File> sourceFiles()
{
    QStringList tops;
    for (const QString &top : QDir(TestSupport::sourceDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top == QLatin1String("platform") || top.startsWith(QLatin1String("vesk")))
            tops << top;
    }
    return CppSource::files(tops);
}

} // namespace StatementScan

class TestStatementIdentityScan : public QObject
{
    Q_OBJECT

private slots:
    // The scan itself: a reader that keeps its rows for itself is found, one that hands them to
    // the entry point is not, also when it is a member of a struct, reads in a lambda, or names
    // the reader only in a comment or a text.
    void scanFindsABypass_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("settlements kept") << "QList<Settlement> mine(const QString &t)\n{\n"
                                             "    return settlementsOfText(t);\n}\n"
                                          << QStringList{"settlements: QList<Settlement> mine(const QString &t)"};
        QTest::newRow("settlements handed on")
            << "void ok(QString t)\n{\n    auto s = settlementsOfText(t);\n"
               "    dropRepeatedSettlements(&s, &files);\n}\n"
            << QStringList();
        QTest::newRow("member reading html in a lambda")
            << "struct Run\n{\n    void read(const QString &p)\n    {\n"
               "        const auto rows = [&]() { return htmlStatementRows(p, l); };\n"
               "        if (x) {\n            keep(rows());\n        }\n    }\n};\n"
            << QStringList{"statement lines: void read(const QString &p)"};
        QTest::newRow("xml advice in a class") << "void Run::take() const\n{\n"
                                                  "    readXml(p, PostFinanceKind::Advice, n, &a);\n"
                                                  "    mergeAdvice(a);\n}\n"
                                               << QStringList{"advices: void Run::take() const"};
        QTest::newRow("comment and text")
            << "void shown()\n{\n    // settlementsOfText(t) is not called here\n"
               "    say(\"htmlStatementRows(\");\n}\n"
            << QStringList();
    }
    void scanFindsABypass()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, found);
        QCOMPARE(StatementScan::bypasses(QStringLiteral("x.cpp"), source), found);
    }

    // Every function of the program that reads settlements, statements or advices reaches the
    // entry point of their kind, and each entry point asks the identity.
    void everyImporterReachesTheIdentity()
    {
        QStringList bypassing;
        int readers = 0;
        for (const CppSource::File &source : StatementScan::sourceFiles()) {
            const QString &file = source.name;
            const QString text = CppSource::read(source);
            for (const QString &b : StatementScan::bypasses(file, text))
                bypassing << file + QStringLiteral(" ") + b;
            for (const StatementScan::Function &f :
                 StatementScan::functionsOf(StatementScan::codeOnly(text))) {
                for (const StatementScan::Rule &r : StatementScan::rules())
                    readers += r.reader.match(f.body).hasMatch() ? 1 : 0;
            }
        }
        QVERIFY2(bypassing.isEmpty(), qPrintable(bypassing.join('\n')));
        // The scan sees the importers (folder import, finance folder import, receipt renaming).
        QVERIFY2(readers >= 6, qPrintable(QString::number(readers)));
        const QString import = CppSource::read({TestSupport::sourceDir() + QStringLiteral("/vesk/finance/core/financeimport.cpp"), {}});
        for (const QString &entry : {QStringLiteral("dropRepeatedSettlements"),
                                     QStringLiteral("appendStatements"),
                                     QStringLiteral("adviceReadBefore")}) {
            const QString body = StatementScan::entryBody(import, entry);
            QVERIFY2(body.contains(QRegularExpression(
                         QStringLiteral("\\bStatementIdentity::\\w+\\s*\\(|\\bstatementLines\\.takeFile\\s*\\("))),
                     qPrintable(entry));
        }
    }

    // The scan of outside payment records: a match without beginFile before it is found, on the
    // object itself or through a class that hands its match on; beginFile first is not.
    void scanFindsAMatchWithoutFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("match alone")
            << "void read(const Keys &keys)\n{\n    Platform::OutsideRecords seen;\n"
               "    for (const Key &k : keys)\n        if (seen.match(k) == New) seen.add(k);\n}\n"
            << QStringList{"void read(const Keys &keys): seen"};
        QTest::newRow("beginFile after match")
            << "void read(OutsideRecords &seen, const Keys &keys)\n{\n    seen.match(keys[0]);\n"
               "    seen.beginFile(keys);\n}\n"
            << QStringList{"void read(OutsideRecords &seen, const Keys &keys): seen"};
        QTest::newRow("beginFile first")
            << "void read(OutsideRecords *seen, const Keys &keys)\n{\n    seen->beginFile(keys);\n"
               "    const auto m = [&](const Key &k) { return seen->match(k); };\n}\n"
            << QStringList();
        QTest::newRow("through a ledger")
            << "Match Ledger::match(const Rec &r) const\n{\n    return m_records.match(r.key());\n}\n"
               "void book(Ledger &ledger, const Rec &r)\n{\n    if (ledger.match(r) == New) {}\n}\n"
            << QStringList{"void book(Ledger &ledger, const Rec &r): ledger"};
        QTest::newRow("comment")
            << "void shown(OutsideRecords &seen)\n{\n    // seen.match(k) is asked elsewhere\n}\n"
            << QStringList();
    }
    void scanFindsAMatchWithoutFile()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, found);
        QCOMPARE(StatementScan::matchesWithoutFile(source), found);
    }

    // Every function of the programs that asks whether an outside payment record was taken
    // begins its file first (the bookkeeping's folder import and the payments window alike).
    void everyMatchOfOutsideRecordsBeginsItsFile()
    {
        QStringList missing;
        int askers = 0;
        for (const CppSource::File &source : StatementScan::sourceFiles()) {
            const QString text = CppSource::read(source);
            for (const QString &m : StatementScan::matchesWithoutFile(text))
                missing << source.name + QStringLiteral(" ") + m;
            askers += text.contains(QRegularExpression(QStringLiteral("\\b(seenRecords|ledger)\\s*\\.\\s*match\\s*\\("))) ? 1 : 0;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
        // The scan sees both importers of payments.
        QVERIFY2(askers >= 2, qPrintable(QString::number(askers)));
    }
};

VESK_TEST(TestStatementIdentityScan)
#include "tst_statementidentityscan.moc"
