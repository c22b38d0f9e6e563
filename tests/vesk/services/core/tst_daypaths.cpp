// A day's services bill together, so every code that writes open or billed service rows
// (rechpos_1_vesk, r_rechpos_1_vesk), and every function of the service window that changes the
// rows of its grid, prices the days it touches through the one pricing of the day (priceDays,
// priceStoredDays, or priceServiceRow, whose tail is priceDays), or is named below with the reason
// it leaves the day's pricing as it is.
#include "cppsource.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using CppSource::Token;

// One function definition of a source: its name as written (qualified where it is) and the tokens
// of its body.
struct Function
{
    QString name;
    QList<Token> body;
};

bool isText(const Token &t, const char *text)
{
    return t.kind == Token::Operator && t.text == QLatin1String(text);
}

// The index of the "(" that opens the ")" at close (-1 when there is none).
int openingParen(const QList<Token> &all, int close)
{
    int depth = 0;
    for (int i = close; i >= 0; --i) {
        if (isText(all.at(i), ")"))
            ++depth;
        else if (isText(all.at(i), "(") && --depth == 0)
            return i;
    }
    return -1;
}

// The qualified name ending at the word at `at` ("LEwindow::priceDays"); "" when at is no word.
QString qualifiedName(const QList<Token> &all, int at)
{
    if (at < 0 || all.at(at).kind != Token::Word)
        return QString();
    QString name = all.at(at).text;
    for (int i = at - 1; i >= 1 && isText(all.at(i), "::") && all.at(i - 1).kind == Token::Word; i -= 2)
        name = all.at(i - 1).text + QStringLiteral("::") + name;
    return name;
}

// The name of the function whose body opens at the "{" at `brace`, "" for any other block (a
// namespace, a class, a control statement, a lambda, an initializer): the word before the
// parameter list that a ")" (maybe followed by const, override, noexcept or final) closes just
// before the brace; a constructor's member initializers are passed over.
QString definedFunction(const QList<Token> &all, int brace)
{
    static const QStringList trailing{QStringLiteral("const"), QStringLiteral("override"),
                                      QStringLiteral("noexcept"), QStringLiteral("final")};
    static const QStringList control{QStringLiteral("if"),    QStringLiteral("for"),   QStringLiteral("while"),
                                     QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return")};
    int i = brace - 1;
    while (i >= 0 && all.at(i).kind == Token::Word && trailing.contains(all.at(i).text))
        --i;
    if (i < 0 || !isText(all.at(i), ")"))
        return QString();
    int open = openingParen(all, i);
    // A constructor's initializers "A::A(x) : m(x), n(y) {": back to the ":" after its own list.
    while (open >= 2 && all.at(open - 1).kind == Token::Word
           && (isText(all.at(open - 2), ",") || isText(all.at(open - 2), ":"))) {
        int k = open - 2;
        while (k >= 0 && !isText(all.at(k), ":"))
            k = isText(all.at(k), ")") ? openingParen(all, k) - 2 : k - 1;
        if (k < 1 || !isText(all.at(k - 1), ")"))
            return QString();
        open = openingParen(all, k - 1);
    }
    if (open < 1 || all.at(open - 1).kind != Token::Word || control.contains(all.at(open - 1).text))
        return QString();
    return qualifiedName(all, open - 1);
}

// Every function defined in the tokens, with its body, named within its namespace
// ("GroupChange::write"); blocks of namespaces and classes are entered, the blocks within a
// function belong to its body.
QList<Function> functions(const QList<Token> &all)
{
    QList<Function> found;
    QList<QPair<int, QString>> namespaces; // the depth each named namespace opened at
    int depth = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (isText(all.at(i), "}")) {
            --depth;
            if (!namespaces.isEmpty() && namespaces.last().first == depth)
                namespaces.removeLast();
            continue;
        }
        if (!isText(all.at(i), "{"))
            continue;
        QString name = definedFunction(all, i);
        if (name.isEmpty()) {
            if (i >= 2 && all.at(i - 1).kind == Token::Word && all.at(i - 2).text == QLatin1String("namespace"))
                namespaces.append({depth, all.at(i - 1).text});
            ++depth;
            continue;
        }
        if (!namespaces.isEmpty() && !name.startsWith(namespaces.last().second + QStringLiteral("::")))
            name = namespaces.last().second + QStringLiteral("::") + name;
        int inner = 0;
        int end = i;
        for (; end < all.size(); ++end) {
            if (isText(all.at(end), "{"))
                ++inner;
            else if (isText(all.at(end), "}") && --inner == 0)
                break;
        }
        found.append({name, all.mid(i + 1, end - i - 1)});
        i = end;
    }
    return found;
}

// Whether the body calls one of the names (a word followed by "(" that is not declared there: no
// type word stands before it); a mention in a comment or a string is no call.
bool calls(const QList<Token> &body, const QStringList &names)
{
    for (int i = 0; i + 1 < body.size(); ++i) {
        if (body.at(i).kind != Token::Word || !names.contains(body.at(i).text) || !isText(body.at(i + 1), "("))
            continue;
        static const QStringList keywords{QStringLiteral("return"), QStringLiteral("else"), QStringLiteral("do"),
                                          QStringLiteral("case"), QStringLiteral("throw")};
        const bool declared = i > 0 && body.at(i - 1).kind == Token::Word && !keywords.contains(body.at(i - 1).text);
        if (!declared)
            return true;
    }
    return false;
}

// Whether the body writes service rows: a statement whose string literals, read together, insert
// into, update, replace or delete from rechpos_1_vesk or r_rechpos_1_vesk, or a call of the
// writers of rows built in memory (insertCasePositions, positionInsertSql) or of a stored row's
// cells (updateStoredRow).
bool writesServiceRows(const QList<Token> &body)
{
    static const QRegularExpression write(
        QStringLiteral("\\b(INSERT\\s+(OR\\s+\\w+\\s+)?INTO|REPLACE\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+\"?(r_)?rechpos_1_vesk\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QString statement;
    for (const Token &t : body) {
        if (t.kind == Token::String) {
            statement += t.text + QLatin1Char(' ');
            continue;
        }
        if (isText(t, ";") || isText(t, "{") || isText(t, "}")) {
            if (write.match(statement).hasMatch())
                return true;
            statement.clear();
        }
    }
    return write.match(statement).hasMatch()
           || calls(body, {QStringLiteral("insertCasePositions"), QStringLiteral("positionInsertSql"),
                           QStringLiteral("updateStoredRow")});
}

// The names that price the day: the one pricing, its wrapper for stored rows, and the pricing of
// a changed row, whose tail is the one pricing.
const QStringList &dayPricing()
{
    static const QStringList names{QStringLiteral("priceDays"), QStringLiteral("priceStoredDays"),
                                   QStringLiteral("priceServiceRow")};
    return names;
}

// Whether the body changes the rows of the service grid: lines added, inserted or removed, or a
// cell set that is not one of the marks a day's pricing does not read (its key, its save mark,
// its invoice, side, NPL mark or therapist), through the grid (grid, gridWidget()).
bool changesGridRows(const QList<Token> &body)
{
    static const QStringList lineCalls{QStringLiteral("addLine"), QStringLiteral("insertLine"),
                                       QStringLiteral("removeLine"), QStringLiteral("removeLines"),
                                       QStringLiteral("removeAllLines"), QStringLiteral("setCellText")};
    static const QStringList marks{QStringLiteral("RunningNr"), QStringLiteral("SaveMark"), QStringLiteral("Invoice"),
                                   QStringLiteral("Body"),      QStringLiteral("Npl"),      QStringLiteral("Therapist")};
    for (int i = 2; i + 1 < body.size(); ++i) {
        if (body.at(i).kind != Token::Word || !lineCalls.contains(body.at(i).text) || !isText(body.at(i + 1), "(")
            || !(isText(body.at(i - 1), "->") || isText(body.at(i - 1), ".")))
            continue;
        // The receiver: the chain of names, calls and arrows before the call holds the grid.
        bool grid = false;
        for (int k = i - 1; k >= 0; --k) {
            const Token &t = body.at(k);
            if (t.kind == Token::Word) {
                grid = grid || t.text == QLatin1String("grid") || t.text == QLatin1String("gridWidget");
                continue;
            }
            if (isText(t, "->") || isText(t, ".") || isText(t, "::") || isText(t, "(") || isText(t, ")"))
                continue;
            break;
        }
        if (!grid)
            continue;
        if (body.at(i).text != QLatin1String("setCellText"))
            return true;
        // The column: the second argument, a mark alone (maybe as ServiceColumn::Mark).
        int k = i + 2;
        for (int depth = 0; k < body.size(); ++k) {
            if (isText(body.at(k), "(") || isText(body.at(k), "["))
                ++depth;
            else if (isText(body.at(k), ")") || isText(body.at(k), "]"))
                --depth;
            else if (depth == 0 && isText(body.at(k), ","))
                break;
        }
        QStringList column;
        for (++k; k < body.size() && !isText(body.at(k), ",") && !isText(body.at(k), ")"); ++k)
            column << body.at(k).text;
        if (column.size() == 3 && column.at(0) == QLatin1String("ServiceColumn") && column.at(1) == QLatin1String("::"))
            column = column.mid(2);
        if (column.size() != 1 || !marks.contains(column.first()))
            return true;
    }
    return false;
}

// "file: function" of every function among the sources that does `what` without calling one of
// `pricing`; seen receives every function that does it.
QStringList bypassing(const QList<CppSource::File> &sources, bool (*what)(const QList<Token> &),
                      const QStringList &pricing, QStringList *seen)
{
    QStringList found;
    for (const CppSource::File &file : sources) {
        for (const Function &f : functions(CppSource::tokens(CppSource::read(file)))) {
            if (!what(f.body))
                continue;
            const QString place = file.name + QStringLiteral(": ") + f.name;
            *seen << place;
            if (!calls(f.body, pricing))
                found << place;
        }
    }
    return found;
}

QStringList unlisted(const QStringList &found, const QMap<QString, QString> &known)
{
    QStringList out;
    for (const QString &place : found) {
        if (!known.contains(place))
            out << place;
    }
    return out;
}

} // namespace

class TestDayPaths : public QObject
{
    Q_OBJECT
private slots:
    // Every function of the programs that writes open or billed service rows prices the days it
    // touches, or is one of these, which leave a day's pricing as it is.
    void everyWriterOfServiceRowsPricesTheDay()
    {
        const QMap<QString, QString> leaveTheDay{
            // Stores the service window's grid, whose every change was priced with its day as it
            // was made (the window's scan below).
            {"vesk/services/core/casestore.cpp: saveCasePositions", "the window's grid, priced"},
            // The rows the window's opening priced (stored without a total), written over
            // themselves: the same rows, the same days.
            {"vesk/services/core/casestore.cpp: storePricedRows", "the window's opening"},
            // The law of a case changes: its TARMED rows lose their totals and are priced whole,
            // day by day, by billedRows on every path.
            {"vesk/services/core/casestore.cpp: releaseTarmedPrices", "priced whole by billedRows"},
            // Writes the rows its caller priced (the invoice run, the generator, the take-off, the
            // day's pricing itself).
            {"vesk/services/core/casestore.cpp: insertCasePositions", "writes its caller's rows"},
            // The writer of the day's pricing.
            {"vesk/services/core/daypricing.cpp: writePricedRow", "the day's pricing"},
            {"vesk/services/core/daypricing.cpp: writePricedDays", "the day's pricing"},
            // Writes the cells its callers priced (the day's pricing, the many-patient entry, a
            // file's change of a service, which prices its days).
            {"vesk/services/core/daypricing.cpp: updateStoredRow", "writes its caller's cells"},
            // Session, side and NPL mark by key: a session goes through the window's day pricing
            // first (LEwindow::changeSession), which stores the grid whole when it changed a row.
            {"vesk/services/core/groupchange.cpp: GroupChange::write", "marks; sessions priced in the window"},
            // One stored row deleted for the window, whose grid priced its day before.
            {"vesk/services/core/groupchange.cpp: GroupChange::deleteStored", "the window's grid, priced"},
            // The delegated therapist of rows, by key: no day's amount reads it.
            {"vesk/services/core/delegatedtherapist.cpp: writeDelegatedTherapists", "a therapist"},
            // The rows of an invoice under change taken out of the open table: copies, no services.
            {"vesk/services/core/invoicechange.cpp: deleteInvoicedOpenRows", "copies of billed rows"},
            // Clipboard lines stored for the window, which prices each with its day (calculateRow)
            // and stores the grid.
            {"vesk/services/core/serviceexchange.cpp: ServiceExchange::storeClipboardLines", "priced in the window"},
            // Writes the cells its callers priced with their days (recountStored, priceNewStored:
            // priceServiceRow).
            {"vesk/services/core/manyentrystore.cpp: ManyEntry::writeGridRow", "its callers' pricing"},
            // Renumbers keys that are missing or twice: no value of a row changes.
            {"vesk/database/core/servicekeys.cpp: ServiceKeys::mend", "a renumbering of keys"},
            // The generator bills whole days (every open row of each date of its period) and
            // archives them as they bill: no day keeps a part open.
            {"vesk/billing/generator/core/generatorrun.cpp: archiveAndRemove", "whole days"},
            // An invoice's archive deleted when it is made anew (written again, priced) or undone
            // (its rows come back open through restorePositions, which prices their days).
            {"vesk/billing/core/invoicearchiveremoval.cpp: removeInvoiceArchive", "its rows written again"},
            // The day clinic's flat rates (own tariffs): no supplement or surcharge counts them.
            {"vesk/billing/dayclinic/core/dayclinicservices.cpp: DayClinic::save", "own-tariff flat rates"},
        };
        QStringList seen;
        const QStringList found = bypassing(CppSource::files(CppSource::programFolders()), writesServiceRows,
                                            dayPricing(), &seen);
        QVERIFY2(unlisted(found, leaveTheDay).isEmpty(),
                 qPrintable(QStringLiteral("writes service rows without pricing the day:\n")
                            + unlisted(found, leaveTheDay).join(QLatin1Char('\n'))));
        // The table names writers only: one that writes no more, or prices its day now, goes.
        for (auto it = leaveTheDay.cbegin(); it != leaveTheDay.cend(); ++it)
            QVERIFY2(found.contains(it.key()), qPrintable(QStringLiteral("not a writer that leaves the day: ") + it.key()));
        // The scan sees the writers that price their days: a change of how they write would blind it.
        for (const char *writer : {"vesk/services/core/serviceexchange.cpp: ServiceExchange::storeFileLines",
                                   "vesk/billing/core/invoiceundo.cpp: InvoiceUndo::restorePositions",
                                   "vesk/billing/core/invoicemaking.cpp: makeInvoice",
                                   "vesk/services/core/manyentrystore.cpp: ManyEntry::saveRows"})
            QVERIFY2(seen.contains(QLatin1String(writer)) && !found.contains(QLatin1String(writer)),
                     qPrintable(QString::fromLatin1(writer) + QStringLiteral("\nseen: ") + seen.join(QLatin1Char('\n'))));
        // The pricing of a changed row, and of rows added together, prices their days through the
        // one pricing.
        bool tail = false;
        bool together = false;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/services/core")})) {
            for (const Function &f : functions(CppSource::tokens(CppSource::read(file)))) {
                tail = tail || (f.name == QLatin1String("priceServiceRow") && calls(f.body, {QStringLiteral("priceDays")}));
                together = together
                           || (f.name == QLatin1String("priceAddedRows") && calls(f.body, {QStringLiteral("priceDays")}));
            }
        }
        QVERIFY(tail);
        QVERIFY(together);
    }

    // Every function of the service window that adds, removes or changes rows of its grid prices
    // their days (calculateRow, priceDays, priceServiceRow, appendPositionRow, and for rows added
    // together priceAddedRows, appendPricedRows), or is one of these.
    void everyChangeOfTheWindowsGridPricesTheDay()
    {
        const QMap<QString, QString> leaveTheDay{
            // The writers of what the pricing gave.
            {"vesk/services/widgets/lewindow.cpp: LEwindow::writeRepricedRow", "the pricing's cells"},
            {"vesk/services/widgets/lewindow.cpp: LEwindow::applyDayPricing", "the day's pricing"},
            {"vesk/services/widgets/lewindow.cpp: LEwindow::fillPosition", "the row pricing's cells"},
            // The grid filled with the rows as stored, or emptied.
            {"vesk/services/widgets/lewindow_rows.cpp: LEwindow::loadGrid", "rows as stored"},
            {"vesk/services/widgets/lewindow_rows.cpp: LEwindow::reloadChangedCase", "rows as stored, typing kept"},
            {"vesk/services/widgets/lewindow_positions.cpp: LEwindow::appendUnpricedRow",
             "its callers price (appendPositionRow, applyDayPricing)"},
            // The rows billed leave the grid as the invoice took them (whole days, or a selection
            // the run checked); the rows left open come back as stored.
            {"vesk/services/widgets/lewindow_billing.cpp: keepRows", "rows as stored"},
            // A new line for typing with today's date, or an empty line dropped: no service yet.
            {"vesk/services/widgets/lewindow_edit.cpp: LEwindow::addEmptyRow", "an empty line"},
            {"vesk/services/widgets/lewindow.cpp: LEwindow::eventFilter", "an empty line"},
            // The new line takes the date of the line above before anything is typed into it.
            {"vesk/services/widgets/lewindow_edit.cpp: LEwindow::nextField", "the date of a new line"},
            // Typing into the open cell, its direct fill, and Escape taking it back: a cell is
            // priced with its day when it is committed (commitEditor, calculateRow), never on a
            // keystroke, so nothing else of the day changed meanwhile.
            {"vesk/services/widgets/lewindow_edit.cpp: LEwindow::setText", "typing, priced when committed"},
            {"vesk/services/widgets/lewindow.cpp: LEwindow::showList", "typing, priced when committed"},
            {"vesk/services/widgets/lewindow_edit.cpp: LEwindow::escapeCell", "typing taken back"},
        };
        QList<CppSource::File> window;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/services/widgets")})) {
            if (file.name.section(QLatin1Char('/'), -1).startsWith(QLatin1String("lewindow")))
                window << file;
        }
        QStringList seen;
        const QStringList found
            = bypassing(window, changesGridRows,
                        {QStringLiteral("calculateRow"), QStringLiteral("priceDays"), QStringLiteral("priceServiceRow"),
                         QStringLiteral("appendPositionRow"), QStringLiteral("priceAddedRows"),
                         QStringLiteral("appendPricedRows")},
                        &seen);
        QVERIFY2(unlisted(found, leaveTheDay).isEmpty(),
                 qPrintable(QStringLiteral("changes the grid's rows without pricing the day:\n")
                            + unlisted(found, leaveTheDay).join(QLatin1Char('\n'))));
        for (auto it = leaveTheDay.cbegin(); it != leaveTheDay.cend(); ++it)
            QVERIFY2(found.contains(it.key()), qPrintable(QStringLiteral("not a grid writer that leaves the day: ") + it.key()));
        for (const char *path : {"vesk/services/widgets/lewindow_group.cpp: LEwindow::posDelete",
                                 "vesk/services/widgets/lewindow_group.cpp: LEwindow::changeSession",
                                 "vesk/services/widgets/lewindow_group.cpp: LEwindow::pasteClipboard"})
            QVERIFY2(seen.contains(QLatin1String(path)), qPrintable(seen.join(QLatin1Char('\n'))));
    }

    // The scans tell a call from a mention, and a write from a read or a mention.
    void scansTellACallFromAMention_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("prices");
        const QString insert = QStringLiteral("db.exec(QStringLiteral(\"INSERT INTO rechpos_1_vesk (i) VALUES (?);\"), {i});\n");
        QTest::newRow("write and call") << "void f(Db &db) {\n" + insert + "priceStoredDays(db, p, c, rows);\n}" << true << true;
        QTest::newRow("call in a comment") << "void f(Db &db) {\n" + insert + "// priceStoredDays(db, p, c, rows);\n}"
                                           << true << false;
        QTest::newRow("call in a string") << "void f(Db &db) {\n" + insert + "log(\"priceDays(rows)\");\n}" << true << false;
        QTest::newRow("a function of its own name") << "void f(Db &db) {\n" + insert + "priceDaysOf(rows);\n}" << true << false;
        QTest::newRow("member call") << "void f(Db &db) {\n" + insert + "w->priceDays({row});\n}" << true << true;
        QTest::newRow("after else") << "void f(Db &db) {\n" + insert + "if (a) g(); else priceDays(rows, t, c);\n}" << true
                                    << true;
        QTest::newRow("a declaration") << "void f(Db &db) {\n" + insert + "DayPricing priceDays(int);\n}" << true << false;
        QTest::newRow("split literal, billed rows")
            << "bool f() { return run(QStringLiteral(\"DELETE FROM \") + QStringLiteral(\"r_rechpos_1_vesk WHERE r_nr = ?\"), n); }"
            << true << false;
        QTest::newRow("update") << "void f() { db.exec(\"UPDATE rechpos_1_vesk SET total = ?\"); }" << true << false;
        QTest::newRow("rows built in memory") << "void f() { insertCasePositions(db, t, p, c, rows, false, 1, &e); }" << true
                                              << false;
        QTest::newRow("a stored row's cells") << "void f() { updateStoredRow(db, rowid, cells); }" << true << false;
        QTest::newRow("a read") << "void f() { db.exec(\"SELECT total FROM rechpos_1_vesk WHERE k_nr = ?\"); }" << false
                                << false;
        QTest::newRow("a write in a comment") << "void f() {\n// DELETE FROM rechpos_1_vesk\nint x = 1;\n}" << false << false;
        QTest::newRow("another table") << "void f() { db.exec(\"DELETE FROM rechpos_1_vesk_alt\"); }" << false << false;
    }
    void scansTellACallFromAMention()
    {
        QFETCH(QString, source);
        QFETCH(bool, writes);
        QFETCH(bool, prices);
        const QList<Function> all = functions(CppSource::tokens(source));
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().name, QStringLiteral("f"));
        QCOMPARE(writesServiceRows(all.first().body), writes);
        QCOMPARE(calls(all.first().body, dayPricing()), prices);
    }

    // The grid scan tells a row's change from a mark's, and the grid from another list.
    void gridScanTellsARowFromAMark_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("changes");
        QTest::newRow("a date") << "void f() { grid->setCellText(r, Date, d); }" << true;
        QTest::newRow("a count by its column") << "void f() { grid->setCellText(r, ServiceColumn::Quantity, d); }" << true;
        QTest::newRow("a column of a loop") << "void f() { for (int dc : cols) grid->setCellText(r, dc, v.at(dc)); }" << true;
        QTest::newRow("a removed line") << "void f() { grid->removeLine(r); }" << true;
        QTest::newRow("through the window") << "void f() { m_w->gridWidget()->removeLines(rows); }" << true;
        QTest::newRow("the save mark") << "void f() { grid->setCellText(r, ServiceColumn::SaveMark, QString()); }" << false;
        QTest::newRow("the invoice") << "void f() { grid->setCellText(row(a, b), Invoice, n); }" << false;
        QTest::newRow("another list") << "void f() { tarifeList->addLine(r); }" << false;
        QTest::newRow("in a comment") << "void f() {\n// grid->removeLine(r);\n}" << false;
    }
    void gridScanTellsARowFromAMark()
    {
        QFETCH(QString, source);
        QFETCH(bool, changes);
        const QList<Function> all = functions(CppSource::tokens(source));
        QCOMPARE(all.size(), 1);
        QCOMPARE(changesGridRows(all.first().body), changes);
    }

    // Function names as the scans read them: qualified, a constructor's initializers passed over,
    // control blocks and lambdas within the body.
    void functionsAreNamedAsDefined()
    {
        const QString source = QStringLiteral(
            "namespace N {\nclass A { void inl() const { if (x) { y(); } } };\n}\n"
            "A::A(int x) : m(x), n(f(x)) { auto l = [](int v) { return v; }; }\n"
            "QStringList LEwindow::rows() const\n{\n    for (int r : all) { g(r); }\n    return {};\n}\n"
            "int table[] = {1, 2};\n");
        QStringList names;
        for (const Function &f : functions(CppSource::tokens(source)))
            names << f.name;
        QCOMPARE(names, (QStringList{"N::inl", "A::A", "LEwindow::rows"}));
    }
};

VESK_TEST(TestDayPaths)
#include "tst_daypaths.moc"
