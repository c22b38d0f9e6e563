// DATA::View::cellValue: formulas of ordinary and calculation columns, and formulas from a loaded
// sheet that loop, refer to each other in a circle or leave names behind.
#include "cppsource.h"
#include "formulaengine.h"
#include "sheetdata.h"
#include "splitview.h"
#include "testregistry.h"
#include "view.h"

#include <QDate>
#include <QElapsedTimer>
#include <QtTest>

using namespace DATA;

namespace {

using Rows = QList<QStringList>;

// A sheet of the given rows under titles A, B, C, ... and a calculating view over it.
struct FormulaFixture
{
    explicit FormulaFixture(const Rows &rows)
    {
        int width = 1;
        for (const QStringList &row : rows)
            width = qMax(width, row.size());
        QStringList titles;
        for (int c = 0; c < width; ++c)
            titles.append(QString(QChar('A' + c)));
        sheet.setRows(Rows{titles} + rows, width, true);
        view.setSheet(&sheet);
        view.calculating = true;
    }

    Sheet sheet;
    View view;
};

} // namespace

class TestViewFormula : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryFormulas_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");

        QTest::newRow("expression") << Rows{{"=1+2"}} << 0 << 0 << "3";
        QTest::newRow("lone equals sign") << Rows{{"="}} << 0 << 0 << "=";
        QTest::newRow("no formula") << Rows{{"1+2"}} << 0 << 0 << "1+2";
        QTest::newRow("shortest number form") << Rows{{"=12.50*1"}} << 0 << 0 << "12.5";
        QTest::newRow("references") << Rows{{"2", "3"}, {"=#(1,1)+#(1,2)", ""}} << 1 << 0 << "5";
        QTest::newRow("text reference counts 0")
            << Rows{{"2", "abc"}, {"=#(1,1)+#(1,2)", ""}} << 1 << 0 << "2";
        QTest::newRow("reference beyond the sheet names no cell")
            << Rows{{"2"}, {"=#(1,1)+#(9,9)"}} << 1 << 0 << "#Bezug: keine Zeile 9";
        QTest::newRow("value copy")
            << Rows{{"a", "b", "x y"}, {"==#(1,3)", "", ""}} << 1 << 0 << "x y";
        QTest::newRow("value copy of row 0")
            << Rows{{"a", "b", "c"}, {"==#(0,3)", "", ""}} << 1 << 0 << "#Bezug: Zeile entfernt";
        QTest::newRow("range sum")
            << Rows{{"1"}, {"2"}, {"3"}, {"=SUMME(#(1,1):#(3,1))"}} << 3 << 0 << "6";
        QTest::newRow("range and summand")
            << Rows{{"1", "10"}, {"2", "20"}, {"3", ""}, {"=SUMME(#(1,1):#(2,2);#(3,1))", ""}} << 3
            << 0 << "36";
        QTest::newRow("range from row 0 is no sum")
            << Rows{{"1"}, {"2"}, {"3"}, {"=SUMME(#(0,1):#(3,1))"}} << 3 << 0
            << "#Bezug: Zeile entfernt";
        QTest::newRow("typed sum with a decimal comma")
            << Rows{{"=SUMME(1,5;2)"}} << 0 << 0 << "3.5";
        QTest::newRow("self reference shows the formula")
            << Rows{{"=#(1,1)+1"}} << 0 << 0 << "#(1,1)+1";
        QTest::newRow("semicolon adds inside a sum")
            << Rows{{"4", "=SUMME(#(1,1);2)"}} << 0 << 1 << "6";
        // Numbers typed into the formula are read as cell values are: a decimal comma is no
        // operator of the script.
        QTest::newRow("typed decimal comma") << Rows{{"=12,50*3"}} << 0 << 0 << "37.5";
        QTest::newRow("typed decimal comma after a reference")
            << Rows{{"10", "=#(1,1)*1,5"}} << 0 << 1 << "15";
        QTest::newRow("typed decimal comma after a range")
            << Rows{{"10"}, {"20"}, {"=SUMME(#(1,1):#(2,1))*1,1"}} << 2 << 0 << "33";
        QTest::newRow("typed thousands marks") << Rows{{"=1'200/2"}} << 0 << 0 << "600";
        QTest::newRow("typed comma thousands are no number")
            << Rows{{"=1,234.50+1"}} << 0 << 0 << "#Keine Zahl: 1,234.50";
        // A result shows the shortest decimal with its value at 15 digits, never a binary
        // leftover; a result that is no number or infinite is no number, passed on.
        QTest::newRow("two decimals without leftover")
            << Rows{{"=0.1+0.2"}} << 0 << 0 << "0.3";
        QTest::newRow("sum of amounts without leftover")
            << Rows{{"10.10"}, {"20.20"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << "30.3";
        QTest::newRow("thousands marks without leftover")
            << Rows{{"1'234.55"}, {"0.10"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << "1234.65";
        QTest::newRow("negative amount without leftover")
            << Rows{{"=0.1-0.3"}} << 0 << 0 << "-0.2";
        QTest::newRow("large amount keeps its digits")
            << Rows{{"=123456789012.34*1"}} << 0 << 0 << "123456789012.34";
        QTest::newRow("division by an empty cell")
            << Rows{{"", "=1/#(1,1)"}} << 0 << 1 << "#Keine Zahl: Infinity";
        QTest::newRow("overflow") << Rows{{"=1e400"}} << 0 << 0 << "#Keine Zahl: Infinity";
        QTest::newRow("not a number") << Rows{{"=0/0"}} << 0 << 0 << "#Keine Zahl: NaN";
        QTest::newRow("infinity passed on")
            << Rows{{"=1e400", "=#(1,1)+1"}} << 0 << 1 << "#Keine Zahl: Infinity";
        QTest::newRow("tree tabs left out") << Rows{{"\t\tName"}} << 0 << 0 << "Name";
        // Numbers as written here are read as numbers; a value of digits and marks in no such
        // form shows as an error, never as a wrong sum.
        QTest::newRow("thousands marks")
            << Rows{{"1'234.50"}, {"100.00"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << "1334.5";
        QTest::newRow("typographic thousands marks")
            << Rows{{"1’234"}, {"-1'000'000"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0
            << "-998766";
        QTest::newRow("decimal comma")
            << Rows{{"12,50"}, {"100"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << "112.5";
        QTest::newRow("decimal comma in a sum of references")
            << Rows{{"0,5", "=#(1,1)*2"}} << 0 << 1 << "1";
        QTest::newRow("comma thousands are no number")
            << Rows{{"1,234.50"}, {"100"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0
            << "#Keine Zahl: 1,234.50";
        QTest::newRow("list of numbers is no number")
            << Rows{{"1,2,3"}, {"=#(1,1)+1"}} << 1 << 0 << "#Keine Zahl: 1,2,3";
        QTest::newRow("whole francs with a dash")
            << Rows{{"12.-"}, {"100.00"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << "112";
        QTest::newRow("whole francs with two dashes and thousands marks")
            << Rows{{"1'000.--"}, {"12.-"}, {"=#(1,1)*2+#(2,1)"}} << 2 << 0 << "2012";
        QTest::newRow("thousands marks before a dash")
            << Rows{{"1'000.50"}, {"-12.-"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << "988.5";
        QTest::newRow("centimes before a dash are no number")
            << Rows{{"12.50.-"}, {"=#(1,1)+1"}} << 1 << 0 << "#Keine Zahl: 12.50.-";
        QTest::newRow("negative value subtracted")
            << Rows{{"-5", "=10-#(1,1)"}} << 0 << 1 << "15";
        // Each value plus 100, as a range sum and as a sum of references: a number is read
        // here and written canonically, never spliced as the cell holds it.
        const QList<QPair<QString, QString>> forms{
            {"12.\u2013", "112"},
            {"12.\u2014", "112"},
            {"\u221212.50", "87.5"},
            {"0100", "200"},
            {"-0012.50", "87.5"},
            {" 1 234 ", "1334"},
            {"12.50-", "#Keine Zahl: 12.50-"},
            {"12.5%", "#Keine Zahl: 12.5%"},
            {"(12.50)", "#Keine Zahl: (12.50)"},
            {"CHF 12.50", "#Keine Zahl: CHF 12.50"},
            {"Fr. 12.50", "#Keine Zahl: Fr. 12.50"},
            {"12.50 CHF", "#Keine Zahl: 12.50 CHF"},
            {"2024-03-05", "#Keine Zahl: 2024-03-05"},
            // A text with digits is a typing slip or a note, never a silent 0; a label is 0.
            {"8O", "#Keine Zahl: 8O"},
            {"ca. 80", "#Keine Zahl: ca. 80"},
            {"Zimmer 3", "#Keine Zahl: Zimmer 3"},
            {"Miete", "100"},
        };
        for (const auto &form : forms) {
            const QString value = form.first;
            QTest::addRow("range over %s", qPrintable(form.first))
                << Rows{{value}, {"100"}, {"=SUMME(#(1,1):#(2,1))"}} << 2 << 0 << form.second;
            QTest::addRow("references over %s", qPrintable(form.first))
                << Rows{{value}, {"100"}, {"=#(1,1)+#(2,1)"}} << 2 << 0 << form.second;
        }
        QTest::newRow("the error passes on")
            << Rows{{"1,2,3"}, {"=#(1,1)+1"}, {"=#(2,1)+1"}} << 2 << 0 << "#Keine Zahl: 1,2,3";
    }

    void ordinaryFormulas()
    {
        QFETCH(Rows, rows);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);
        FormulaFixture f(rows);
        QCOMPARE(f.view.cellValue(row, column, true), expected);
    }

    // Sums and references that must never give a wrong amount: every summand counts once, a
    // reference names a cell of the sheet, an operator means what a practice reads in it, a date
    // is a date, and a failure reaches the total that uses the cell (the row "Total", column 2).
    void amounts_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("calcColumn"); // -1: none
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected"); // the start of the value; empty: a script error
        const Rows bills{{"Miete", "1600"}, {"Strom", "80"}, {"Wasser", "20"}};
        // The formula in row 4 and a total over it and Miete in row 5.
        const auto item = [&bills](const QString &formula) {
            return bills + Rows{{"Posten", formula}, {"Total", "=#(4,2)+#(1,2)"}};
        };
        QTest::newRow("two range sums")
            << bills + Rows{{"Total", "=SUMME(#(1,2):#(2,2))+SUMME(#(3,2):#(3,2))"}} << -1 << 3 << 1
            << "1700";
        QTest::newRow("two range sums, the second with a summand first")
            << item("=SUMME(#(1,2):#(1,2))+SUMME(#(3,2);#(2,2):#(2,2))") << -1 << 3 << 1 << "1700";
        QTest::newRow("two range sums and a summand")
            << item("=SUMME(#(1,2):#(1,2);#(3,2))-SUMME(#(2,2):#(2,2))") << -1 << 3 << 1 << "1540";
        QTest::newRow("range sum times a range sum")
            << item("=SUMME(#(2,2):#(2,2))*SUMME(#(3,2):#(3,2))") << -1 << 3 << 1 << "1600";
        QTest::newRow("range beyond the last row sums the rows there are")
            << Rows{{"Miete", "1600", ""}, {"Strom", "80", "=SUMME(#(1,2):#(99,2))"}} << -1 << 1
            << 2 << "1680";
        QTest::newRow("range wholly beyond the last row")
            << item("=SUMME(#(50,2):#(99,2))") << -1 << 3 << 1 << "#Bezug: keine Zeile 50";
        QTest::newRow("range wholly beyond the last column")
            << item("=SUMME(#(1,7):#(3,9))") << -1 << 3 << 1 << "#Bezug: keine Spalte 7";
        QTest::newRow("range that is no range") << item("=SUMME(#(1,2):5)") << -1 << 3 << 1 << "";
        QTest::newRow("reference beyond the last row")
            << item("=#(50,2)") << -1 << 3 << 1 << "#Bezug: keine Zeile 50";
        QTest::newRow("reference beyond the last column")
            << item("=#(1,9)+1") << -1 << 3 << 1 << "#Bezug: keine Spalte 9";
        QTest::newRow("value copy beyond the last row")
            << item("==#(50,2)") << -1 << 3 << 1 << "#Bezug: keine Zeile 50";
        QTest::newRow("trailing plus") << item("=80+") << -1 << 3 << 1 << "";
        QTest::newRow("trailing times") << item("=#(2,2)*") << -1 << 3 << 1 << "";
        QTest::newRow("percent sign")
            << item("=10%3") << -1 << 3 << 1 << "#Formelfehler: % ist kein Rechenzeichen";
        QTest::newRow("percent sign after a reference")
            << item("=#(2,2)*7.7%") << -1 << 3 << 1 << "#Formelfehler: % ist kein Rechenzeichen";
        QTest::newRow("caret") << item("=2^3") << -1 << 3 << 1
                               << "#Formelfehler: ^ ist kein Rechenzeichen";
        QTest::newRow("power written out") << item("=2*2*2") << -1 << 3 << 1 << "8";
        // Only numbers, references, SUMME and the signs above reach the script: a name (a
        // slip such as "summe", or the script's own objects), a "," or ";" outside a SUMME and
        // any other sign would be read as something else and drop or change a summand.
        const QList<QPair<QString, QString>> refused{
            {"=Math.max(1,5)", "#Formelfehler: unbekannter Name Math"},
            {"=foo", "#Formelfehler: unbekannter Name foo"},
            {"=summe(#(1,2):#(2,2))", "#Formelfehler: unbekannter Name summe"},
            {"=#(2,2)*Infinity", "#Formelfehler: unbekannter Name Infinity"},
            {"=0x10", "#Formelfehler: unbekannter Name x10"},
            {"=#(1,2),#(2,2)", "#Formelfehler: , gehört nur zwischen die Summanden"},
            {"=(1, 2)", "#Formelfehler: , gehört nur zwischen die Summanden"},
            {"=#(1,2);#(2,2)", "#Formelfehler: ; gehört nur zwischen die Summanden"},
            {"=1;2", "#Formelfehler: ; gehört nur zwischen die Summanden"},
            {"=SUMME(#(1,2));#(2,2)", "#Formelfehler: ; gehört nur zwischen die Summanden"},
            {"=[80][0]", "#Formelfehler: Zeichen [ gehört nicht in eine Formel"},
            {"=''['length']", "#Formelfehler: Zeichen [ gehört nicht in eine Formel"},
            {"={}", "#Formelfehler: Zeichen { gehört nicht in eine Formel"},
        };
        for (const auto &formula : refused)
            QTest::newRow(qPrintable("refused " + formula.first))
                << item(formula.first) << -1 << 3 << 1 << formula.second;
        QTest::newRow("exponent is a number") << item("=8e1") << -1 << 3 << 1 << "80";
        QTest::newRow("semicolon in parentheses inside a sum")
            << item("=SUMME((#(2,2));#(3,2))*2") << -1 << 3 << 1 << "200";
        // A result that is no number is none: the total over it fails, never counts it as 0.
        QTest::newRow("empty result") << item("=''") << -1 << 3 << 1
                                      << "#Keine Zahl: leeres Ergebnis";
        QTest::newRow("text result") << item("='Strom'") << -1 << 3 << 1 << "#Keine Zahl: Strom";
        QTest::newRow("truth value") << item("=1<2") << -1 << 3 << 1 << "#Keine Zahl: true";
        QTest::newRow("stored NaN in a total")
            << item("NaN") << -1 << 4 << 1 << "#Keine Zahl: NaN";
        QTest::newRow("script error in a total")
            << item("=80+") << -1 << 4 << 1 << "#Formelfehler: SyntaxError";
        // A copy of a value is one whole reference and nothing else.
        QTest::newRow("value copy") << item("==#(2,2)") << -1 << 3 << 1 << "80";
        QTest::newRow("value copy with blanks") << item("== #( 2 , 2 ) ") << -1 << 3 << 1 << "80";
        QTest::newRow("value copy without its bracket")
            << item("==#(1,2") << -1 << 3 << 1 << "#Formelfehler: unvollständiger Bezug";
        QTest::newRow("value copy with more behind it")
            << item("==#(1,2)+5") << -1 << 3 << 1 << "#Formelfehler: unvollständiger Bezug";
        // A reference missing its "#" or its ")" and two references without a sign between
        // them are slips: the total shows an error, never 1602.2 or 160080.
        const QList<QPair<QString, QString>> slips{
            {"=#(1,2)+#(2,2", "#Formelfehler: unvollständiger Bezug"},
            {"=#(1,2)+#(12,2", "#Formelfehler: unvollständiger Bezug"},
            {"=#(1,2)+#(2", "#Formelfehler: unvollständiger Bezug"},
            {"=#(1,2)+#(2)", "#Formelfehler: unvollständiger Bezug"},
            {"=#(1,2)+(2,2)", "#Formelfehler: unvollständiger Bezug"},
            {"=#(1,2)+(2,2", "#Formelfehler: unvollständiger Bezug"},
            {"=(2,2)+#(1,2)", "#Formelfehler: unvollständiger Bezug"},
            {"=SUMME(#(1,2);(2,2))", "#Formelfehler: unvollständiger Bezug"},
            {"=#(1,2)#(2,2)", "#Formelfehler: Rechenzeichen fehlt"},
            {"=#(1,2) #(2,2)", "#Formelfehler: Rechenzeichen fehlt"},
            {"=#(1,2)5", "#Formelfehler: Rechenzeichen fehlt"},
            {"=5#(1,2)", "#Formelfehler: Rechenzeichen fehlt"},
        };
        for (const auto &slip : slips)
            QTest::newRow(qPrintable("slip " + slip.first))
                << item(slip.first) << -1 << 3 << 1 << slip.second;
        // Typed amounts with a decimal comma next to references still count.
        QTest::newRow("decimal comma of a sum next to a reference")
            << item("=SUMME(2,5)+#(2,2)") << -1 << 3 << 1 << "82.5";
        QTest::newRow("decimal comma in a sum with references")
            << item("=SUMME(2,5;#(2,2))") << -1 << 3 << 1 << "82.5";
        QTest::newRow("decimal comma times a reference")
            << item("=#(2,2)*1,5") << -1 << 3 << 1 << "120";
        // Calculation columns: the formula in column 3, the total in column 2.
        const auto calc = [](const QString &a, const QString &b, const QString &formula) {
            return Rows{{"Miete", "1600", "", "", ""},
                        {"Posten", "", a, b, formula},
                        {"Total", "=#(2,5)+#(1,2)", "", "", ""}};
        };
        QTest::newRow("calculation: trailing plus")
            << calc("5", "", "=XCALC([2]+)") << 4 << 1 << 4 << "";
        QTest::newRow("calculation: trailing times")
            << calc("5", "", "=XCALC([2]*)") << 4 << 1 << 4 << "";
        QTest::newRow("calculation: trailing slash")
            << calc("5", "", "=XCALC([2]/)") << 4 << 1 << 4 << "";
        QTest::newRow("calculation: percent sign")
            << calc("10", "3", "=XCALC([2]%[3])") << 4 << 1 << 4
            << "#Formelfehler: % ist kein Rechenzeichen";
        QTest::newRow("calculation: column beyond the row")
            << calc("5", "", "=XCALC([2]+[99999])") << 4 << 1 << 4
            << "#Bezug: keine Spalte [99999]";
        QTest::newRow("days from an impossible date")
            << calc("20260231", "20260201", "=XDAYS([2]-[3])") << 4 << 1 << 4
            << "#Kein Datum: 20260231";
        QTest::newRow("days to a date written with points")
            << calc("20260301", "31.02.2026", "=XDAYS([2]-[3])") << 4 << 1 << 4
            << "#Kein Datum: 31.02.2026";
        QTest::newRow("days from a column beyond the row")
            << calc("20260301", "", "=XDAYS([2]-[9])") << 4 << 1 << 4 << "#Bezug: keine Spalte [9]";
    }
    void amounts()
    {
        QFETCH(Rows, rows);
        QFETCH(int, calcColumn);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);
        FormulaFixture f(rows);
        if (calcColumn >= 0)
            f.view.calcColumns = {calcColumn};
        const QString value = f.view.cellValue(row, column, true);
        if (expected.isEmpty())
            QVERIFY2(!value.isEmpty() && !value.at(0).isDigit(), qPrintable(value));
        else
            QVERIFY2(value.startsWith(expected), qPrintable(value));
        if (value.isEmpty() || value.at(0).isDigit())
            return;
        // A total over the failing cell shows the failure, never a sum without it.
        for (int r = 0; r < f.view.rowCount(); ++r) {
            if (r != row && f.view.cellValue(r, 0, true) == QLatin1String("Total"))
                QCOMPARE(f.view.cellValue(r, 1, true), value);
        }
    }

    // Every formula reaches the script engine through View::evaluate, which refuses names and
    // the signs the formulas do not calculate with before the engine sees them: no other code of the
    // validator runs an expression of its own.
    void everyFormulaPassesTheOperatorCheck()
    {
        QStringList bypasses;
        int calls = 0;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk_validator")})) {
            if (file.name.contains(QLatin1String("/formulaengine.")))
                continue; // the engine itself
            const QList<CppSource::Token> all = CppSource::tokens(CppSource::read(file));
            QSet<int> checked;
            if (file.name.endsWith(QLatin1String("/viewformula.cpp"))) {
                const QList<CppSource::Token> body = CppSource::functionBody(all, "View::evaluate");
                int check = -1;
                for (int i = 0; i < body.size(); ++i) {
                    if (body.at(i).text == QLatin1String("formulaRefusal") && check < 0)
                        check = body.at(i).line;
                    if (body.at(i).text == QLatin1String("evaluate") && check >= 0
                        && body.at(i).line > check)
                        checked.insert(body.at(i).line);
                }
            }
            for (int i = 1; i < all.size(); ++i) {
                const CppSource::Token &t = all.at(i);
                const QString before = all.at(i - 1).text;
                const bool engineCall
                    = t.kind == CppSource::Token::Word
                      && (t.text == QLatin1String("evaluate")
                          || t.text == QLatin1String("evaluateHere"))
                      && (before == QLatin1String("->") || before == QLatin1String("."));
                const bool ownEngine = t.kind == CppSource::Token::Word
                                       && (t.text == QLatin1String("QScriptEngine")
                                           || t.text == QLatin1String("QJSEngine"));
                if (engineCall && checked.contains(t.line))
                    ++calls;
                else if (engineCall || ownEngine)
                    bypasses << file.name + QLatin1Char(':') + QString::number(t.line);
            }
        }
        QCOMPARE(calls, 1);
        QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QLatin1Char('\n'))));
    }

    void failedFormulasAreNeverCountedAsZero_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("failing"); // the row of the failing formula, column 2
        QTest::newRow("lower-case sum is a script error")
            << Rows{{"Miete", "1600"}, {"Strom", "80"}, {"Zwischentotal", "=summe(#(1,2):#(2,2))"},
                    {"Wasser", "50"}, {"Total", "=SUMME(#(3,2):#(4,2))"}}
            << 2;
        QTest::newRow("formula cut after its operator")
            << Rows{{"Miete", "1600"}, {"Strom", "=80+"}, {"Zwischentotal", "=#(1,2)+#(2,2)"},
                    {"Wasser", "50"}, {"Total", "=SUMME(#(2,2):#(4,2))"}}
            << 1;
        QTest::newRow("reference loop")
            << Rows{{"Miete", "=#(2,2)+1"}, {"Strom", "=#(1,2)+1"}, {"Zwischentotal", "1"},
                    {"Wasser", "50"}, {"Total", "=SUMME(#(1,2):#(4,2))"}}
            << 0;
    }
    void failedFormulasAreNeverCountedAsZero()
    {
        QFETCH(Rows, rows);
        QFETCH(int, failing);
        FormulaFixture f(rows);
        const QString failure = f.view.cellValue(failing, 1, true);
        QVERIFY2(!failure.isEmpty() && !failure.at(0).isDigit(), qPrintable(failure));
        QCOMPARE(f.view.cellValue(4, 1, true), failure);
        if (failing == 0)
            QCOMPARE(f.view.cellValue(1, 1, true), QStringLiteral("#Bezug: Zirkelbezug"));
    }

    void sortedRowsShowTheNumberFormulasReference()
    {
        FormulaFixture f(Rows{{"Miete", "1600"}, {"Strom", "80"}, {"Wasser", "20"}, {"Bezug", "=#(2,2)"}});
        f.view.sortKinds.insert(0, SortText);
        f.view.sortByColumn(0); // Bezug, Miete, Strom, Wasser
        QCOMPARE(f.view.dataRow(0), 3);
        for (int v = 0; v < 4; ++v) {
            const QString name = f.view.cellValue(v, 0, false);
            const int stored = QStringList{"Miete", "Strom", "Wasser", "Bezug"}.indexOf(name);
            QCOMPARE(f.view.rowLabel(v), QString::number(stored + 1));
        }
        // The label "2" stands on Strom's row, and #(2,2) is Strom's 80.
        QCOMPARE(f.view.cellValue(f.view.viewRowOfDataRow(3, 0), 1, true), QStringLiteral("80"));
    }

    void formulasOnlyComputedWhenAsked()
    {
        FormulaFixture f(Rows{{"=1+2", "=XCALC(1+1)"}});
        f.view.calcColumns = {1};
        f.view.calculating = false;
        QCOMPARE(f.view.cellValue(0, 0, true), QStringLiteral("=1+2"));
        f.view.calculating = true;
        QCOMPARE(f.view.cellValue(0, 0, false), QStringLiteral("=1+2"));
        // Calculation columns are computed whatever the caller asks.
        QCOMPARE(f.view.cellValue(0, 1, false), QStringLiteral("2"));
        QCOMPARE(f.view.cellValue(-1, 0, true), QString());
        QCOMPARE(f.view.cellValue(0, 2, true), QString());
    }

    // Hidden where it is shown, a syntax error still fails the formulas that use the cell: they
    // never show a sum without it.
    void syntaxErrorsCanBeHidden()
    {
        FormulaFixture f(Rows{{"=1+*", "=#(1,1)+1"}});
        QVERIFY(f.view.cellValue(0, 0, true).contains(QLatin1String("SyntaxError")));
        QVERIFY(f.view.cellValue(0, 1, true).contains(QLatin1String("SyntaxError")));
        f.view.hideSyntaxErrors = true;
        QCOMPARE(f.view.cellValue(0, 0, true), QString());
        QCOMPARE(f.view.cellValue(0, 1, true), QString());
    }

    void calculationColumns_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two decimals")
            << QStringList{"", "0.1", "0.2", "=XCALC([1]+[2])"} << 2 << "0.3";
        QTest::newRow("no decimals entry")
            << QStringList{"", "0.1", "0.2", "=XCALC([1]+[2])"} << -2 << "0.3";
        QTest::newRow("0 decimals")
            << QStringList{"", "2.5", "", "=XCALC([1]+[1]+[1])"} << 0 << "8";
        QTest::newRow("stored text, not value")
            << QStringList{"", "=1+1", "", "=XCALC('[1]')"} << -1 << "=1+1";
        QTest::newRow("days") << QStringList{"", "", "20240201", "20240301", "=XDAYS([3]-[2])"}
                              << -1 << "29";
        QTest::newRow("numbers as written here")
            << QStringList{"", "12.-", "1'000.50", "=XCALC([1]+[2]*2)"} << 2 << "2013";
        QTest::newRow("decimal comma")
            << QStringList{"", "12,50", "", "=XCALC([1]*2)"} << 2 << "25";
        QTest::newRow("comma thousands are no number")
            << QStringList{"", "1,234.50", "", "=XCALC([1]*2)"} << 2 << "#Keine Zahl: 1,234.50";
        QTest::newRow("negative value subtracted")
            << QStringList{"-5", "100", "", "=XCALC([1]-[0])"} << -1 << "105";
        QTest::newRow("trailing minus is no number")
            << QStringList{"12.50-", "100", "", "=XCALC([0]+[1])"} << -1
            << "#Keine Zahl: 12.50-";
        // A text column is a text, in the expression and inside a quoted string alike: its
        // quotes and backslashes never end the string it stands in.
        QTest::newRow("text column is no script")
            << QStringList{"x\"+1+\"", "", "", "=XCALC([0])"} << -1 << "x\"+1+\"";
        QTest::newRow("quoted column keeps its quotes")
            << QStringList{"a'+1+'\\", "", "", "=XCALC('<'+'[0]'+'>')"} << -1
            << "<a'+1+'\\>";
        QTest::newRow("leading zeros")
            << QStringList{"0100", "100", "", "=XCALC([0]+[1])"} << -1 << "200";
        QTest::newRow("plain number") << QStringList{"", "", "", "1 2"} << -1 << "12";
        QTest::newRow("quoted text holds any sign")
            << QStringList{"", "", "", "=XCALC('10%^,;')"} << -1 << "10%^,;";
        QTest::newRow("name in a calculation")
            << QStringList{"", "5", "3", "=XCALC(Math.max([1],[2]))"} << 2
            << "#Formelfehler: unbekannter Name Math (die Formeln rechnen mit Zahlen, Bezügen und "
               "SUMME)";
    }

    void calculationColumns()
    {
        QFETCH(QStringList, cells);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        FormulaFixture f(Rows{cells});
        const int column = cells.size() - 1;
        f.view.calcColumns = {column};
        if (decimals != -2)
            f.view.calcDecimals = {decimals};
        QCOMPARE(f.view.cellValue(0, column, false), expected);
    }

    void daysCountFromTodayForAnEmptyDate()
    {
        const QDate from = QDate::currentDate().addDays(-10);
        FormulaFixture f(Rows{{"", from.toString(QStringLiteral("yyyyMMdd")), "=XDAYS([0]-[1])"}});
        f.view.calcColumns = {2};
        QCOMPARE(f.view.cellValue(0, 2, true), QStringLiteral("10"));
    }

    void childSumsInATree()
    {
        Sheet sheet;
        QString text = QStringLiteral("Name\tSum\nP\t=XSUM_NextLevel()\n\tC1\t=XCALC(2)\n"
                                      "\t\tG\t=XCALC(100)\n\tC2\t=XCALC(3)\nQ\t=XSUM_NextLevel()\n"
                                      "R\t7\n");
        sheet.setText(text, true, QFont(), 16);
        View view;
        view.setSheet(&sheet);
        view.setLevelIndent(16);
        view.calcColumns = {1};
        QCOMPARE(view.cellValue(0, 1, true), QString());
        view.sumNextLevel = true;
        QCOMPARE(view.cellValue(0, 1, true), QStringLiteral("5"));
        QCOMPARE(view.cellValue(4, 1, true), QString()); // no children
        QCOMPARE(view.cellValue(5, 1, true), QString()); // plain number in a tree
    }

    void richTextKeepsItsFormatting()
    {
        FormulaFixture f(Rows{{"<b>=1+1</b>"}});
        ColumnDef def;
        def.type = TypeRichText;
        f.view.setColumnDef(0, def);
        QCOMPARE(f.view.cellValue(0, 0, true), QStringLiteral("<b>2</b>"));
    }

    // A formula that would loop never reaches the engine from a sheet; the engine stops one
    // that does, answers in time and computes the next expressions as usual.
    void loopingFormulaIsStopped()
    {
        FormulaFixture f(Rows{{"=while(true){}", "=for(;;){}", "=1+1"}});
        QElapsedTimer timer;
        timer.start();
        QVERIFY(f.view.cellValue(0, 0, true).startsWith(QLatin1String("#Formelfehler: ")));
        QVERIFY(f.view.cellValue(0, 1, true).startsWith(QLatin1String("#Formelfehler: ")));
        QCOMPARE(f.view.cellValue(0, 2, true), QStringLiteral("2"));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

        FormulaEngine engine(250);
        timer.restart();
        QCOMPARE(engine.evaluate(QStringLiteral("while(true){}")).text,
                 FormulaEngine::stoppedText());
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(engine.evaluate(QStringLiteral("1+1")).text, QStringLiteral("2"));
        // Asked again and again: a stopped expression is not run a second time.
        timer.restart();
        for (int i = 0; i < 20; ++i)
            QVERIFY(engine.evaluate(QStringLiteral("while(true){}")).stopped);
        QVERIFY(timer.elapsed() < 1000);
    }

    void circularReferencesEnd()
    {
        FormulaFixture f(Rows{{"=#(2,1)+1"}, {"=#(1,1)+1"}, {"=#(3,1)"}});
        QElapsedTimer timer;
        timer.start();
        f.view.cellValue(0, 0, true);
        f.view.cellValue(1, 0, true);
        QCOMPARE(f.view.cellValue(2, 0, true), QStringLiteral("#(3,1)"));
        QVERIFY(timer.elapsed() < 5000);
    }

    // A range over two thousand million columns is summed over the sheet's columns only.
    void hugeRangeStaysInsideTheSheet()
    {
        FormulaFixture f(Rows{{"1", "2", "4"}, {"=SUMME(#(1,1):#(1,2000000000))", "", ""}});
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(f.view.cellValue(1, 0, true), QStringLiteral("7"));
        QVERIFY(timer.elapsed() < 5000);
    }

    // What one expression defines is gone for the next one in the engine.
    void namesDoNotLeakBetweenExpressions()
    {
        FormulaEngine engine;
        const QList<QPair<QString, QString>> steps{
            {"x=5", "5"},
            {"typeof x", "undefined"},
            {"var y=3; y", "3"},
            {"typeof y", "undefined"},
            {"Math.round=function(){return 7}; 1", "1"},
            {"Math.round(2.4)", "2"},
            {"Array.prototype.z=1; 1", "1"},
            {"typeof [].z", "undefined"},
        };
        for (const auto &step : steps)
            QCOMPARE(engine.evaluate(step.first).text, step.second);
    }

    // A row inserted or removed moves the references of every formula with the rows they
    // name: a total keeps summing the same amounts; a reference to a removed row shows no
    // value instead of another row's.
    void referencesFollowInsertedAndRemovedRows()
    {
        FormulaFixture f(Rows{{"Miete", "1500"},
                              {"Strom", "80"},
                              {"Total", "=SUMME(#(1,2):#(2,2))"},
                              {"Strom doppelt", "=#(2,2)*2"}});
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1580"));
        QVERIFY(f.sheet.insertRows(0, {{"Neu", "999.00"}}));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(2,2):#(3,2))"));
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1580"));
        QCOMPARE(f.view.cellValue(4, 1, true), QStringLiteral("160"));
        // A row inserted inside the range is summed with it.
        QVERIFY(f.sheet.insertRows(2, {{"Wasser", "20"}}));
        QCOMPARE(f.view.cellValue(4, 1, true), QStringLiteral("1600"));
        // Strom's row goes: the total sums what is left, its double names no row.
        f.sheet.removeRow(3);
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(2,2):#(3,2))"));
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1520"));
        QCOMPARE(f.view.cellValue(4, 1, true), QStringLiteral("#Bezug: Zeile entfernt"));
        QCOMPARE(f.sheet.cellText(4, 1), QStringLiteral("=#(0,2)*2"));
    }

    // A formula that named a removed row shows an error, and so does every formula that uses
    // it, a range sum over it included: a total never leaves the amount out without a word.
    // A range that keeps rows sums them. The row pasted back at its place brings the values
    // back.
    void removedRowIsAnErrorInEveryTotal_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString error = QStringLiteral("#Bezug: Zeile entfernt");
        QTest::newRow("direct reference")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=#(1,2)+#(2,2)"}} << 1
            << QStringList{"1500", "80", "1580"} << QStringList{"1500", error};
        QTest::newRow("range partly removed")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=SUMME(#(1,2):#(2,2))"}} << 1
            << QStringList{"1500", "80", "1580"} << QStringList{"1500", "1500"};
        QTest::newRow("range wholly removed")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=SUMME(#(2,2):#(2,2))+#(1,2)"}}
            << 1 << QStringList{"1500", "80", "1580"} << QStringList{"1500", error};
        QTest::newRow("nested, summed over a range")
            << Rows{{"Miete", "1500"},
                    {"Strom", "80"},
                    {"Nebenkosten", "=#(2,2)*1"},
                    {"Gesamt", "=#(1,2)+#(3,2)"},
                    {"Gesamt2", "=SUMME(#(3,2):#(3,2))+#(1,2)"},
                    {"Alles", "=SUMME(#(1,2):#(5,2))"}}
            << 1 << QStringList{"1500", "80", "80", "1580", "1580", "4820"}
            << QStringList{"1500", error, error, error, error};
        QTest::newRow("value copy")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Kopie", "==#(2,2)"},
                    {"Total", "=SUMME(#(1,2):#(3,2))"}}
            << 1 << QStringList{"1500", "80", "80", "1660"} << QStringList{"1500", error, error};
    }
    void removedRowIsAnErrorInEveryTotal()
    {
        QFETCH(Rows, rows);
        QFETCH(int, removed);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        FormulaFixture f(rows);
        View *view = &f.view;
        const auto values = [view] {
            QStringList shown;
            for (int r = 0; r < view->rowCount(); ++r)
                shown << view->cellValue(r, 1, true);
            return shown;
        };
        QCOMPARE(values(), before);
        QVERIFY(f.view.copyRowText(removed));
        const QString cut = clipboardText;
        QVERIFY(f.view.deleteRow(removed));
        QCOMPARE(values(), after);
        QCOMPARE(f.view.insertRowsFromText(removed - 1, cut), 1);
        QCOMPARE(values(), before);
    }

    // A row cut in a sorted view and pasted back is in the ranges again that held it, where
    // ever the view shows it.
    void rowCutAndPastedBackInASortedView_data()
    {
        QTest::addColumn<int>("pasteAt");
        QTest::newRow("where it was shown") << 2;
        QTest::newRow("at the top") << 0;
    }
    void rowCutAndPastedBackInASortedView()
    {
        QFETCH(int, pasteAt);
        FormulaFixture f(Rows{{"Miete", "1500"},
                              {"Strom", "80"},
                              {"Wasser", "20"},
                              {"Total", "=SUMME(#(1,2):#(3,2))"}});
        f.view.applyColumnDefs(true);
        f.view.sortByColumn(0); // Miete, Strom, Total, Wasser
        QCOMPARE(f.view.cellValue(3, 0, true), QStringLiteral("Wasser"));
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1600"));
        QVERIFY(f.view.copyRowText(f.view.dataRow(3)));
        const QString cut = clipboardText;
        QVERIFY(f.view.deleteRow(3));
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1580"));
        QCOMPARE(f.view.insertRowsFromText(pasteAt, cut), 1);
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(1,2):#(3,2))"));
        QCOMPARE(f.sheet.cellText(2, 0), QStringLiteral("Wasser"));
        QStringList shown;
        for (int r = 0; r < f.view.rowCount(); ++r)
            shown << f.view.cellValue(r, 0, true) + QLatin1Char('=') + f.view.cellValue(r, 1, true);
        QVERIFY2(shown.contains(QStringLiteral("Total=1600")), qPrintable(shown.join(' ')));
        QVERIFY2(shown.contains(QStringLiteral("Wasser=20")), qPrintable(shown.join(' ')));
        QCOMPARE(f.view.cellValue(pasteAt, 0, true), QStringLiteral("Wasser"));
    }

    // The history moves with the rows too: a step back and forward or the original values
    // bring a formula back with the row numbers of the rows it named.
    void historyKeepsReferencesMoved()
    {
        FormulaFixture f(
            Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=SUMME(#(1,2):#(2,2))"}});
        SheetData *s = f.sheet.sheetData();
        s->setHistoryEnabled(true);
        s->setCell(2, 1, QStringLiteral("=#(1,2)"));
        s->recordEdit(2, 1, QStringLiteral("=SUMME(#(1,2):#(2,2))"));
        QVERIFY(f.sheet.insertRows(0, {{"Neu", "999.00"}}));
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=#(2,2)"));
        QVERIFY(s->historyBack());
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(2,2):#(3,2))"));
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1580"));
        QVERIFY(s->historyForward());
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1500"));
        f.sheet.removeRow(0);
        s->setAllDataToOriginValues();
        QCOMPARE(f.sheet.cellText(2, 1), QStringLiteral("=SUMME(#(1,2):#(2,2))"));
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1580"));
    }

    // A reference is moved in every form the evaluator reads it, blanks and a plus sign
    // included.
    void referencesWithBlanksFollowRows_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("blank after the comma") << "=#(1, 2)+#(2, 2)";
        QTest::newRow("range with blanks") << "=SUMME(#(1, 2):#(2, 2))";
        QTest::newRow("blanks everywhere") << "=SUMME( #( 1 , 2 ) : #( 2 ,2 ) )";
        QTest::newRow("plus sign") << "=#(+1,2)+#(+2,+2)";
    }
    void referencesWithBlanksFollowRows()
    {
        QFETCH(QString, formula);
        FormulaFixture f(Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", formula}});
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1580"));
        QVERIFY(f.sheet.insertRows(0, {{"Neu", "999.00"}}));
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1580"));
        f.sheet.removeRow(0);
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1580"));
    }

    // A text that is no formula keeps what it says, however it names a row.
    void plainTextIsNotRenumbered()
    {
        FormulaFixture f(Rows{{"Miete", "1500"}, {"siehe #(1,2)", "=#(1,2)"}});
        QVERIFY(f.sheet.insertRows(0, {{"Neu", "999.00"}}));
        QCOMPARE(f.sheet.cellText(2, 0), QStringLiteral("siehe #(1,2)"));
        QCOMPARE(f.sheet.cellText(2, 1), QStringLiteral("=#(2,2)"));
        f.sheet.removeRow(0);
        QCOMPARE(f.sheet.cellText(1, 0), QStringLiteral("siehe #(1,2)"));
        QCOMPARE(f.sheet.cellText(1, 1), QStringLiteral("=#(1,2)"));
    }

    // Cut and pasted back at its place, a row is in every formula again that named it: the end
    // of a range and a single reference included. Another row put there is not.
    void rowCutAndPastedBackKeepsItsReferences()
    {
        FormulaFixture f(Rows{{"Miete", "1500"},
                              {"Strom", "80"},
                              {"Wasser", "20"},
                              {"Total", "=SUMME(#(1,2):#(3,2))"},
                              {"Wasser doppelt", "=#(3,2)*2"}});
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1600"));
        QVERIFY(f.view.copyRowText(2));
        const QString cut = clipboardText;
        QVERIFY(f.view.deleteRow(2));
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("1580"));
        QCOMPARE(f.view.insertRowsFromText(1, cut), 1);
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(1,2):#(3,2))"));
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1600"));
        QCOMPARE(f.view.cellValue(4, 1, true), QStringLiteral("40"));
        // A new row put there, right above the total, joins the range as well.
        QVERIFY(f.view.deleteRow(2));
        QCOMPARE(f.view.insertRowsFromText(1, QStringLiteral("Gas\t7")), 1);
        QCOMPARE(f.sheet.cellText(3, 1), QStringLiteral("=SUMME(#(1,2):#(3,2))"));
        QCOMPARE(f.view.cellValue(3, 1, true), QStringLiteral("1587"));
    }

    // Rows inserted between a range's last row and the formula right below it join the range
    // (a new item above its total); after a range that a blank row or another formula follows,
    // or above a single reference, they stay out.
    void rowsInsertedAboveATotalJoinItsRange_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("insertAt");
        QTest::addColumn<int>("formulaRow");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("value");
        const Rows total{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=SUMME(#(1,2):#(2,2))"}};
        QTest::newRow("two rows right above the total")
            << total << 2 << 4 << "=SUMME(#(1,2):#(4,2))" << "1594";
        QTest::newRow("range in reverse")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=SUMME(#(2,2):#(1,2))"}} << 2
            << 4 << "=SUMME(#(4,2):#(1,2))" << "1594";
        QTest::newRow("a blank row between range and total")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"", ""}, {"Total", "=SUMME(#(1,2):#(2,2))"}}
            << 2 << 5 << "=SUMME(#(1,2):#(2,2))" << "1580";
        QTest::newRow("single reference")
            << Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Strom x2", "=#(2,2)*2"}} << 2 << 4
            << "=#(2,2)*2" << "160";
        QTest::newRow("above the range's last row") << total << 1 << 4
                                                    << "=SUMME(#(1,2):#(4,2))" << "1594";
    }
    void rowsInsertedAboveATotalJoinItsRange()
    {
        QFETCH(Rows, rows);
        QFETCH(int, insertAt);
        QFETCH(int, formulaRow);
        QFETCH(QString, formula);
        QFETCH(QString, value);
        FormulaFixture f(rows);
        QVERIFY(f.sheet.insertRows(insertAt, {{"Gas", "7"}, {"Wasser", "7"}}));
        QCOMPARE(f.sheet.cellText(formulaRow, 1), formula);
        QCOMPARE(f.view.cellValue(formulaRow, 1, true), value);
    }

    // A row cut and pasted back or elsewhere brings its history with it, and back at its place
    // the history of the formulas its removal had moved: a step back or the original values
    // never bring a total back without the row, and the row's own edits can still be undone.
    void cutRowKeepsTheHistory_data()
    {
        QTest::addColumn<int>("editRow");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("pasteAfter");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QStringList>("original");
        QTest::newRow("total edited, last row of its range pasted back")
            << 2 << "=SUMME(#(1,2):#(2,2))*2" << 0
            << QStringList{"Miete=1500", "Strom=80", "Total=3160"}
            << QStringList{"Miete=1500", "Strom=80", "Total=1580"};
        QTest::newRow("amount edited, its row pasted back")
            << 1 << "90" << 0 << QStringList{"Miete=1500", "Strom=90", "Total=1590"}
            << QStringList{"Miete=1500", "Strom=80", "Total=1580"};
        QTest::newRow("amount edited, its row pasted below the total")
            << 1 << "90" << 1 << QStringList{"Miete=1500", "Total=1500", "Strom=90"}
            << QStringList{"Miete=1500", "Total=1500", "Strom=80"};
    }
    void cutRowKeepsTheHistory()
    {
        QFETCH(int, editRow);
        QFETCH(QString, edit);
        QFETCH(int, pasteAfter);
        QFETCH(QStringList, edited);
        QFETCH(QStringList, original);
        FormulaFixture f(
            Rows{{"Miete", "1500"}, {"Strom", "80"}, {"Total", "=SUMME(#(1,2):#(2,2))"}});
        SheetData *s = f.sheet.sheetData();
        s->setHistoryEnabled(true);
        const QString old = f.sheet.cellText(editRow, 1);
        s->setCell(editRow, 1, edit);
        s->recordEdit(editRow, 1, old);
        View &view = f.view;
        const auto shown = [&view] {
            QStringList rows;
            for (int r = 0; r < view.rowCount(); ++r)
                rows << view.cellValue(r, 0, true) + QLatin1Char('=') + view.cellValue(r, 1, true);
            return rows;
        };
        QVERIFY(f.view.copyRowText(1));
        const QString cut = clipboardText;
        QVERIFY(f.view.deleteRow(1));
        QCOMPARE(f.view.insertRowsFromText(pasteAfter, cut), 1);
        QCOMPARE(shown(), edited);
        QVERIFY(s->historyBack());
        QCOMPARE(shown(), original);
        QVERIFY(s->historyForward());
        QCOMPARE(shown(), edited);
        s->setAllDataToOriginValues();
        QCOMPARE(shown(), original);
        if (pasteAfter == 0)
            QCOMPARE(f.sheet.cellText(2, 1), QStringLiteral("=SUMME(#(1,2):#(2,2))"));
    }

    // A formula row cut and pasted elsewhere keeps naming the rows it named.
    void movedFormulaKeepsItsRows()
    {
        FormulaFixture f(Rows{{"A", "10"},
                              {"Total B+C", "=SUMME(#(3,2):#(4,2))"},
                              {"B", "20"},
                              {"C", "30"},
                              {"D", "40"}});
        QCOMPARE(f.view.cellValue(1, 1, true), QStringLiteral("50"));
        QVERIFY(f.view.copyRowText(1));
        const QString cut = clipboardText;
        QVERIFY(f.view.deleteRow(1));
        QCOMPARE(f.view.insertRowsFromText(3, cut), 1);
        QCOMPARE(f.sheet.cellText(4, 0), QStringLiteral("Total B+C"));
        QCOMPARE(f.sheet.cellText(4, 1), QStringLiteral("=SUMME(#(2,2):#(3,2))"));
        QCOMPARE(f.view.cellValue(4, 1, true), QStringLiteral("50"));
    }

    void referencesCountDataRowsInASortedView()
    {
        FormulaFixture f(Rows{{"b", "10"}, {"a", "20"}, {"c", "=#(1,2)"}});
        f.view.applyColumnDefs(true);
        f.view.sortByColumn(0);
        // Sorted a, b, c: the formula still reads data row 1 (b's row).
        QCOMPARE(f.view.cellValue(0, 0, true), QStringLiteral("a"));
        QCOMPARE(f.view.cellValue(2, 1, true), QStringLiteral("10"));
    }
};

VESK_TEST(TestViewFormula)
#include "tst_viewformula.moc"
