// The one summation of an invoice's parts: every part to the Rappen, the parts by kind over all
// positions of the kind, obligations by the one obligation rule.
#include "invoiceparts.h"
#include "positionamount.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Platform::InvoicePosition;

InvoicePosition tarmed(const char *count, const char *total, const char *pflicht = "")
{
    return {{QStringLiteral("TarM"), QLatin1String(count), QString(), QStringLiteral("10.42"),
             QStringLiteral("8.19"), QStringLiteral("0.89"), QString(), QStringLiteral("1.00"),
             QStringLiteral("1.00"), QLatin1String(total), QStringLiteral("0")},
            QLatin1String(pflicht)};
}

InvoicePosition priced(const char *liste, const char *count, const char *price, const char *total,
                       const char *rate, const char *pflicht = "")
{
    return {{QLatin1String(liste), QLatin1String(count), QLatin1String(price), QLatin1String(price),
             QString(), QStringLiteral("1.00"), QString(), QString(), QString(),
             QLatin1String(total), QLatin1String(rate)},
            QLatin1String(pflicht)};
}

QString cents(double v)
{
    return QString::number(v, 'f', 2);
}

// The code of a source file without its comments (line breaks kept), and with every string and
// character literal emptied unless keepStrings, so that neither a comment nor a message can hide
// or fake a pattern.
QString codeOnly(const QString &text, bool keepStrings = false)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i + 1 < text.size() && text.at(i + 1) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < text.size()
                   && !(text.at(i) == QLatin1Char('*') && text.at(i + 1) == QLatin1Char('/'))) {
                if (text.at(i) == QLatin1Char('\n'))
                    out += QLatin1Char('\n');
                ++i;
            }
            ++i;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            out += c;
            ++i;
            while (i < text.size() && text.at(i) != c && text.at(i) != QLatin1Char('\n')) {
                if (keepStrings)
                    out += text.at(i);
                if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
                    ++i;
                    if (keepStrings)
                        out += text.at(i);
                }
                ++i;
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The places of a source file that add up what positions bill outside the one summation: a sum
// (+ or +=) of a member of a position's amount (Platform::PositionAmount, BilledAmount, by
// declaration or by `auto` from positionAmount / billedAmountOf), as "file:line: statement".
QStringList ownSummations(const QString &name, const QString &text)
{
    const QString code = codeOnly(text);
    QStringList variables;
    const QRegularExpression declared(QStringLiteral(
        "\\b(?:PositionAmount|BilledAmount|BilledPosition)\\s*&?\\s+(\\w+)\\s*[=({;,)]"));
    const QRegularExpression deduced(QStringLiteral(
        "\\bauto\\s*&?\\s+(\\w+)\\s*=\\s*[\\w:]*(?:positionAmount|billedAmountOf)\\s*\\("));
    for (const QRegularExpression &re : {declared, deduced}) {
        QRegularExpressionMatchIterator it = re.globalMatch(code);
        while (it.hasNext())
            variables << it.next().captured(1);
    }
    variables.removeDuplicates();
    QStringList found;
    for (const QString &v : qAsConst(variables)) {
        const QString member = QRegularExpression::escape(v)
                               + QStringLiteral("\\s*(?:\\.|->)\\s*(?:total|net|vat|al|tl)\\b");
        const QRegularExpression sum(QStringLiteral("\\+=?\\s*[\\w:]*\\(?\\s*") + member
                                     + QStringLiteral("|") + member + QStringLiteral("\\s*\\+"));
        QRegularExpressionMatchIterator it = sum.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int line = code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
            found << QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(m.captured(0));
        }
    }
    return found;
}

// The places that decide a position's obligation from its mark themselves, instead of through
// Platform::isObligatoryService: the mark compared with, or tested for, a literal.
QStringList ownObligationRules(const QString &name, const QString &text)
{
    const QRegularExpression rule(QStringLiteral(
        "pflicht[\\w\"')\\]]*\\s*(?:==|!=|\\.startsWith\\s*\\(|\\.contains\\s*\\(|\\.endsWith\\s*\\()|"
        "(?:==|!=)\\s*[\\w:.>-]*pflicht\\b"));
    QStringList found;
    const QString code = codeOnly(text, true);
    QRegularExpressionMatchIterator it = rule.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int line = code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
        found << QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(m.captured(0));
    }
    // The mark read under another name (a field, a cell): one statement that tests a value for
    // both marks, "*" and "#", is the rule written out again.
    const auto markTest = [](const QString &mark) {
        return QRegularExpression(QStringLiteral("(?:startsWith|endsWith|contains)\\s*\\(\\s*"
                                                 "(?:QLatin1Char|QChar|QLatin1String|QStringLiteral)?\\s*\\(?\\s*['\"]")
                                  + QRegularExpression::escape(mark) + QStringLiteral("['\"]|(?:==|!=)\\s*"
                                                 "(?:QLatin1Char|QChar|QLatin1String|QStringLiteral)?\\s*\\(?\\s*['\"]")
                                  + QRegularExpression::escape(mark) + QStringLiteral("['\"]"));
    };
    const QRegularExpression star = markTest(QStringLiteral("*"));
    const QRegularExpression hash = markTest(QStringLiteral("#"));
    int start = 0;
    for (const QString &statement : code.split(QLatin1Char(';'))) {
        const QRegularExpressionMatch m = star.match(statement);
        if (m.hasMatch() && hash.match(statement).hasMatch() && !rule.match(statement).hasMatch()) {
            const int line = code.left(start + m.capturedStart()).count(QLatin1Char('\n')) + 1;
            found << QStringLiteral("%1:%2: %3").arg(name).arg(line).arg(statement.trimmed().left(120));
        }
        start += statement.size() + 1;
    }
    return found;
}

// Every C++ source file of the programs, by its path in the repository.
QStringList programSources()
{
    QStringList names;
    for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator", "vesk_card",
                               "vesk_print"}) {
        QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next().mid(TestSupport::sourceDir().size() + 1);
    }
    names.sort();
    return names;
}

} // namespace

Q_DECLARE_METATYPE(QVector<Platform::InvoicePosition>)

// The main road's invoice and the mixed one (VAT 0, 2.6 and 8.1 %, a "#" and an old "*" row),
// the invoices every output is compared on.
static QVector<InvoicePosition> mainRoadInvoice()
{
    return {tarmed("1", "16.56"), tarmed("2", "33.13"), priced("Medi", "2", "2.35", "4.70", "0")};
}

static QVector<InvoicePosition> mixedInvoice()
{
    return {tarmed("1", "16.56"),
            tarmed("2", "33.13", "#"),
            priced("Medi", "2", "2.35", "4.82", "2.6"),
            priced("Talt", "1", "40.00", "43.24", "8.1"),
            priced("Lab", "1", "25.00", "25.00", "0"),
            priced("Talt", "1", "10.00", "10.81", "8.1", "*")};
}

class TestInvoiceParts : public QObject
{
    Q_OBJECT
private slots:
    void partsAddUpToTheRappen_data()
    {
        QTest::addColumn<QVector<InvoicePosition>>("positions");
        QTest::addColumn<QStringList>("parts"); // al tl drug lab other obligations non total vat
        QTest::newRow("main road")
            << mainRoadInvoice()
            << QStringList{"27.82", "21.87", "4.70", "0.00", "0.00", "54.39", "0.00", "54.39", "0.00"};
        // "#" and "*" are both not obligatory; the parts by kind count them all.
        QTest::newRow("mixed")
            << mixedInvoice()
            << QStringList{"27.82", "21.87", "4.82", "25.00", "54.05", "89.62", "43.94", "133.56",
                           "4.17"};
        // Three rows of 0.335 each: rounded per row, never on the sum.
        QTest::newRow("each row to the Rappen")
            << QVector<InvoicePosition>{priced("Medi", "1", "0.335", "", "0"),
                                        priced("Medi", "1", "0.335", "", "0"),
                                        priced("Medi", "1", "0.335", "", "0")}
            << QStringList{"0.00", "0.00", "1.02", "0.00", "0.00", "1.02", "0.00", "1.02", "0.00"};
        QTest::newRow("credit")
            << QVector<InvoicePosition>{tarmed("1", "16.56"),
                                        priced("Talt", "1", "-10.00", "-10.00", "0")}
            << QStringList{"9.27", "7.29", "0.00", "0.00", "-10.00", "6.56", "0.00", "6.56", "0.00"};
    }
    void partsAddUpToTheRappen()
    {
        QFETCH(QVector<InvoicePosition>, positions);
        QFETCH(QStringList, parts);
        const Platform::InvoiceParts p = Platform::invoiceParts(positions);
        const QStringList got{cents(p.tarmedAl), cents(p.tarmedTl),     cents(p.drug),
                              cents(p.lab),      cents(p.other),        cents(p.obligations),
                              cents(p.nonObligations), cents(p.total),  cents(p.vat)};
        QCOMPARE(got, parts);
        // The parts by kind add up to the total, and so do obligations and the rest.
        QCOMPARE(cents(p.tarmed + p.drug + p.lab + p.migel + p.physio + p.other), cents(p.total));
        QCOMPARE(cents(p.obligations + p.nonObligations), cents(p.total));
        QCOMPARE(cents(p.vatLinesTotal()), cents(p.total));
        QCOMPARE(p.amounts.size(), positions.size());
        QCOMPARE(cents(p.running.last()), cents(p.total));
    }

    void vatLinesByRate()
    {
        const Platform::InvoiceParts p = Platform::invoiceParts(mixedInvoice());
        QCOMPARE(p.vatLines.size(), 3);
        // Rate 0 first, then from the highest rate down.
        QCOMPARE(p.vatLines.at(0).rate, 0.0);
        QCOMPARE(cents(p.vatLines.at(0).amount), QStringLiteral("74.69"));
        QCOMPARE(p.vatLines.at(1).rate, 8.1);
        QCOMPARE(cents(p.vatLines.at(1).amount), QStringLiteral("54.05"));
        QCOMPARE(cents(p.vatLines.at(1).vat), QStringLiteral("4.05"));
        QCOMPARE(p.vatLines.at(2).rate, 2.6);
        QCOMPARE(cents(p.vatLines.at(2).vat), QStringLiteral("0.12"));
        QVERIFY(p.carriesVat());
        QVERIFY(!Platform::invoiceParts(mainRoadInvoice()).carriesVat());
        QCOMPARE(p.obligatory, (QVector<bool>{true, false, true, true, true, false}));
        // Tax points of every TARMED row, the "#" one included.
        QCOMPARE(cents(p.pointsAl), QStringLiteral("31.26"));
        QCOMPARE(cents(p.pointsTl), QStringLiteral("24.57"));
    }

    // The document, the invoice row and both XML requests take their parts from invoiceParts:
    // no other code adds up what positions bill, and no other code reads the obligation mark.
    void noWriterAddsUpPositionsItself()
    {
        const QStringList summation{QStringLiteral("platform/core/invoiceparts.cpp"),
                                    QStringLiteral("platform/core/positionamount.cpp")};
        QStringList found;
        for (const QString &name : programSources()) {
            if (summation.contains(name))
                continue;
            const QString text
                = QString::fromUtf8(TestSupport::readFile(TestSupport::sourceDir() + QLatin1Char('/') + name));
            found << ownSummations(name, text);
            found << ownObligationRules(name, text);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The scan finds what it is meant to find (and not what a comment or a message says).
    void scanRecognisesOwnSums_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("summations");
        QTest::addColumn<int>("obligationRules");
        QTest::newRow("+= of a member")
            << "const BilledAmount b = billedAmountOf(p);\n total += b.total;" << 1 << 0;
        QTest::newRow("auto and a plus")
            << "auto x = Platform::positionAmount(n); s = s + x.al;" << 1 << 0;
        QTest::newRow("rounded sum") << "PositionAmount a; sum += cents(a.vat);" << 1 << 0;
        QTest::newRow("own mark test")
            << "const bool m = p.pflicht != QLatin1String(\"#\");" << 0 << 1;
        QTest::newRow("mark by startsWith")
            << "if (value(\"pflicht\").startsWith('*')) x = 1;" << 0 << 1;
        QTest::newRow("only in a comment")
            << "// total += b.total; p.pflicht == \"#\"\nconst BilledAmount b = f(); write(b.total);"
            << 0 << 0;
        QTest::newRow("both marks of a field")
            << "p.pflicht = (f(3).startsWith(QLatin1Char('*')) || f(3).startsWith(QLatin1Char('#'))) ? a : b;"
            << 0 << 1;
        QTest::newRow("both marks compared")
            << "const bool npl = cell == QLatin1String(\"*\") || cell == QLatin1String(\"#\");" << 0 << 1;
        QTest::newRow("one mark of a file line") << "if (line.startsWith(QLatin1Char('#'))) continue;" << 0 << 0;
        QTest::newRow("through the rule")
            << "if (Platform::isObligatoryService(p.pflicht)) parts = invoiceParts(list);" << 0 << 0;
    }
    void scanRecognisesOwnSums()
    {
        QFETCH(QString, code);
        QFETCH(int, summations);
        QFETCH(int, obligationRules);
        QCOMPARE(ownSummations(QStringLiteral("x.cpp"), code).size(), summations);
        QCOMPARE(ownObligationRules(QStringLiteral("x.cpp"), code).size(), obligationRules);
    }

    // A service is billed in its stored session; a blank, 0 or a text that is no number (a row
    // typed into the service window stores none) is session 1.
    void aBlankSessionIsSessionOne_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("billed");
        QTest::newRow("blank") << "" << 1;
        QTest::newRow("blanks") << "  " << 1;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("negative") << "-2" << 1;
        QTest::newRow("no number") << "x" << 1;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("3, with blanks") << " 3 " << 3;
    }
    void aBlankSessionIsSessionOne()
    {
        QFETCH(QString, stored);
        QFETCH(int, billed);
        QCOMPARE(Platform::billedSession(stored), billed);
        bool ok = false;
        const int number = stored.trimmed().toInt(&ok);
        QCOMPARE(Platform::billedSession(ok ? number : 0), billed);
    }
};

VESK_TEST(TestInvoiceParts)
#include "tst_invoiceparts.moc"
