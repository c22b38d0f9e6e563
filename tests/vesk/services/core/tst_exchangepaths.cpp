// Services come into a case from the clipboard (copied positions, the services of an invoice) and
// from services files (into the case, into the grid of an invoice under change). Every code that
// adds such services asks the one identity of a service (ServiceExchange::HeldServices) whether
// each is there already: a scan of the programs' sources finds every function that turns
// clipboard text or a file's lines into service rows and adds them, and fails for one that does
// not ask.
#include "cppsource.h"
#include "testregistry.h"

#include <QRegularExpression>
#include <QtTest>

namespace ExchangePaths {

// A function defined in a source: "file:name" and its body, code only (comments and the insides
// of literals blanked, CppSource::codeOnly).
struct Function
{
    QString where;
    QString body;
};

// The functions a source defines, each head at the start of a line, its body to the matching
// brace.
QList<Function> functionsOf(const QString &text, const QString &file)
{
    static const QRegularExpression head(
        QStringLiteral("^[A-Za-z_][\\w:<>,*& ]*?\\b([\\w:~]+)\\s*\\(([^;{}]*)\\)\\s*(?:const\\s*)?\\{"),
        QRegularExpression::MultilineOption);
    const QString code = CppSource::codeOnly(text);
    QList<Function> functions;
    for (auto m = head.globalMatch(code); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        int depth = 0;
        int end = one.capturedEnd() - 1;
        for (; end < code.size(); ++end) {
            if (code.at(end) == QLatin1Char('{'))
                ++depth;
            else if (code.at(end) == QLatin1Char('}') && --depth == 0)
                break;
        }
        functions.append({file + QLatin1Char(':') + one.captured(1),
                          code.mid(one.capturedStart(), end - one.capturedStart() + 1)});
    }
    return functions;
}

bool calls(const QString &body, const QString &name)
{
    return QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(name) + QStringLiteral("\\s*\\("))
        .match(body)
        .hasMatch();
}

// Service rows made of clipboard text: the services of an invoice read back
// (BilledServicesClip::rowsOfLines), a clipboard line as a grid row, or clipboard lines stored.
bool makesClipboardRows(const QString &body)
{
    static const QRegularExpression clipboardRow(QStringLiteral("\\bgridRowOfLine\\s*\\([^;]*LineForm::Clipboard"));
    return calls(body, QStringLiteral("rowsOfLines")) || clipboardRow.match(body).hasMatch()
           || calls(body, QStringLiteral("storeClipboardLines"));
}

// Service rows made of a services file's lines.
bool makesFileRows(const QString &body)
{
    static const QRegularExpression fileRow(QStringLiteral("\\bgridRowOfLine\\s*\\([^;]*LineForm::File"));
    return fileRow.match(body).hasMatch() || calls(body, QStringLiteral("storeFileLines"));
}

// Rows added to a grid or to the case's services.
bool addsRows(const QString &body)
{
    for (const char *adding : {"addLine", "addLines", "insertLine", "appendPositionRow", "appendUnpricedRow",
                               "appendPricedRows", "storeClipboardLines", "storeFileLines", "insertCasePositions"}) {
        if (calls(body, QString::fromLatin1(adding)))
            return true;
    }
    return false;
}

// Whether a function asks the one identity of a service itself (HeldServices).
bool asksHeldServices(const QString &body)
{
    static const QRegularExpression asks(QStringLiteral("\\bHeldServices\\b[^;]*;[\\s\\S]*\\.(?:take|takeRow|identify|identifyRow)\\s*\\("));
    return asks.match(body).hasMatch();
}

// What the scan finds in the functions: each that adds services of the clipboard or a file
// without asking whether they are there already, named "file:function: why".
QStringList findings(const QList<Function> &functions)
{
    // The functions that ask: HeldServices itself, and the functions that call one that asks
    // (a paste asks through the window's check of the pasted rows, the window's read of a file
    // through the read that leaves out what is there).
    QStringList asking;
    for (const Function &f : functions) {
        if (asksHeldServices(f.body))
            asking << f.where.section(QLatin1Char(':'), -1).section(QStringLiteral("::"), -1);
    }
    for (int round = 0; round < 3; ++round) {
        for (const Function &f : functions) {
            const QString name = f.where.section(QLatin1Char(':'), -1).section(QStringLiteral("::"), -1);
            if (asking.contains(name))
                continue;
            for (const QString &a : qAsConst(asking)) {
                if (calls(f.body, a)) {
                    asking << name;
                    break;
                }
            }
        }
    }
    QStringList found;
    for (const Function &f : functions) {
        // The exchange's own reading and writing of the lines: its storing asks (below).
        const bool core = f.where.startsWith(QLatin1String("vesk/services/core/serviceexchange.cpp:"))
                          || f.where.startsWith(QLatin1String("vesk/billing/payments/core/billedservicesclip.cpp:"));
        const QString name = f.where.section(QLatin1Char(':'), -1).section(QStringLiteral("::"), -1);
        if (core && name != QLatin1String("storeFileLines"))
            continue;
        // The import's store writes the lines itself.
        const bool store = core && name == QLatin1String("storeFileLines");
        const bool clipboard = makesClipboardRows(f.body);
        const bool file = makesFileRows(f.body) || store;
        if (!(clipboard || file) || !(addsRows(f.body) || store))
            continue;
        if (!asksHeldServices(f.body) && ![&] {
                for (const QString &a : asking) {
                    if (a != name && calls(f.body, a))
                        return true;
                }
                return false;
            }())
            found << f.where + (clipboard ? QStringLiteral(": adds services of the clipboard without asking whether "
                                                           "they are there already")
                                          : QStringLiteral(": adds services of a file without asking whether they "
                                                           "are there already"));
    }
    return found;
}

QList<Function> programFunctions()
{
    QList<Function> functions;
    for (const CppSource::File &file : CppSource::files(CppSource::programFolders())) {
        if (file.name.endsWith(QLatin1String(".cpp")))
            functions += functionsOf(CppSource::read(file), file.name);
    }
    return functions;
}

} // namespace ExchangePaths


class TestExchangePaths : public QObject
{
    Q_OBJECT

private slots:
    void servicesOfTheClipboardOrAFileAskWhetherTheyAreThere()
    {
        const QList<ExchangePaths::Function> functions = ExchangePaths::programFunctions();
        // The paths the scan must see: the window's paste and its read of a file, the import.
        QStringList seen;
        for (const ExchangePaths::Function &f : functions) {
            if ((ExchangePaths::makesClipboardRows(f.body) || ExchangePaths::makesFileRows(f.body)) && ExchangePaths::addsRows(f.body))
                seen << f.where;
        }
        for (const char *path : {"vesk/services/widgets/lewindow_group.cpp:LEwindow::pasteClipboard",
                                 "vesk/services/widgets/lewindow_group.cpp:LEwindow::addWinLEfromFile",
                                 "vesk/services/widgets/serviceexchangeui.cpp:importFromFile"})
            QVERIFY2(seen.contains(QString::fromLatin1(path)), path);
        const QStringList found = ExchangePaths::findings(functions);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The scan finds a paste, a read of a file and a store that go around the question.
    void theScanFindsAPathAroundTheQuestion_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("found");
        QTest::newRow("billed services pasted")
            << "void LEwindow::pasteAgain(const QStringList &lines)\n{\n"
               "    const auto pasted = BilledServicesClip::rowsOfLines(lines, law);\n"
               "    for (const QStringList &row : pasted.rows)\n        grid->addLine(row); // \"{\"\n}\n"
            << "vesk/services/widgets/probe.cpp" << true;
        QTest::newRow("clipboard lines stored")
            << "void LEwindow::storeAgain(PSQLiteDatabase &db, const QStringList &lines)\n{\n"
               "    ServiceExchange::storeClipboardLines(db, lines, p, c, rows, at, &added);\n}\n"
            << "vesk/services/widgets/probe.cpp" << true;
        QTest::newRow("clipboard lines into the grid")
            << "void LEwindow::pasteIntoGrid(const QStringList &lines)\n{\n    for (const QString &l : lines)\n"
               "        grid->addLine(ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(l),\n"
               "                                                     ServiceExchange::LineForm::Clipboard));\n}\n"
            << "vesk/services/widgets/probe.cpp" << true;
        QTest::newRow("file lines into the grid")
            << "void LEwindow::readAgain(const QStringList &lines)\n{\n    for (const QString &l : lines)\n"
               "        grid->addLine(ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(l),\n"
               "                                                     ServiceExchange::LineForm::File));\n}\n"
            << "vesk/services/widgets/probe.cpp" << true;
        QTest::newRow("a store that does not ask")
            << "ImportResult storeFileLines(PSQLiteDatabase &db, const QStringList &lines)\n{\n"
               "    db.exec(QStringLiteral(\"INSERT INTO rechpos_1_vesk VALUES (?);\"), {lines.first()});\n"
               "    return {};\n}\n"
            << "vesk/services/core/serviceexchange.cpp" << true;
        QTest::newRow("a paste that asks")
            << "void LEwindow::pasteAgain(const QStringList &lines)\n{\n"
               "    const auto pasted = BilledServicesClip::rowsOfLines(lines, law);\n"
               "    ServiceExchange::HeldServices held(db);\n"
               "    for (const QStringList &row : pasted.rows) {\n"
               "        if (!held.takeRow(p, c, row))\n            grid->addLine(row);\n    }\n}\n"
            << "vesk/services/widgets/probe.cpp" << false;
        QTest::newRow("pricing check, nothing added")
            << "QStringList LEwindow::unpriced(const QStringList &lines)\n{\n    QList<QStringList> rows;\n"
               "    for (const QString &l : lines)\n"
               "        rows << ServiceExchange::gridRowOfLine(ServiceExchange::splitFields(l),\n"
               "                                               ServiceExchange::LineForm::Clipboard);\n"
               "    return ServiceExchange::unpricedRows(rows, a, b);\n}\n"
            << "vesk/services/widgets/probe.cpp" << false;
    }

    void theScanFindsAPathAroundTheQuestion()
    {
        QFETCH(QString, source);
        QFETCH(QString, file);
        QFETCH(bool, found);
        const QList<ExchangePaths::Function> functions = ExchangePaths::functionsOf(source, file);
        QCOMPARE(functions.size(), 1);
        QCOMPARE(ExchangePaths::findings(functions).size(), found ? 1 : 0);
    }
};

VESK_TEST(TestExchangePaths)
#include "tst_exchangepaths.moc"
