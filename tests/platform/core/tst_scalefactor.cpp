// The one rule for a TARMED position's scale factors in both programs: a blank one counts and is
// written 1; a row stored with one whose numbers do not give its amount is named; and no other
// code decides a blank factor itself.
#include "scalefactor.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <QRegularExpression>
#include <QtTest>

namespace {

// 00.0010 once: 10.42 and 8.19 points at 0.89 give 9.27 + 7.29 = 16.56.
Platform::PositionNumbers consultation(const QString &isAl, const QString &isTl, const QString &total)
{
    return {QStringLiteral("TarM"), QStringLiteral("1"), QString(), QStringLiteral("10.42"),
            QStringLiteral("8.19"), QStringLiteral("0.89"), QStringLiteral("0.89"), isAl, isTl,
            total, QString()};
}

// The source without its comments, strings kept (column names are written in strings).
QString withoutComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            const int end = text.indexOf(QRegularExpression(QStringLiteral("(?<!\\\\)\"")), i + 1);
            const int stop = end < 0 ? text.size() - 1 : end;
            out += text.mid(i, stop - i + 1);
            i = stop;
        } else if (text.midRef(i, 2) == QLatin1String("//")) {
            const int end = text.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? text.size() : end) - 1;
        } else if (text.midRef(i, 2) == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = (end < 0 ? text.size() : end + 2) - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The function (its outermost braces inside any namespace) that holds the offset: its start
// and end offsets in the text, {-1, -1} outside any.
QPair<int, int> enclosingFunction(const QString &text, int at)
{
    const QRegularExpression namespaceOpen(QStringLiteral("namespace\\s*\\w*\\s*$"));
    QVector<bool> open; // per open brace: whether it opens a namespace
    int depth = 0, start = -1;
    for (int i = 0; i < at; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            const int from = std::max({text.lastIndexOf(QLatin1Char(';'), i), text.lastIndexOf(QLatin1Char('}'), i),
                                       text.lastIndexOf(QLatin1Char('{'), i - 1)}) + 1;
            const bool ns = namespaceOpen.match(text.mid(from, i - from)).hasMatch();
            open << ns;
            if (!ns) {
                if (depth == 0)
                    start = i;
                ++depth;
            }
        } else if (c == QLatin1Char('}') && !open.isEmpty()) {
            if (!open.takeLast())
                --depth;
        }
    }
    if (depth <= 0)
        return {-1, -1};
    int d = 0;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('{'))
            ++d;
        else if (text.at(i) == QLatin1Char('}') && --d == 0)
            return {start, i};
    }
    return {start, text.size() - 1};
}

} // namespace

class TestScaleFactor : public QObject
{
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("isAl");
        QTest::addColumn<QString>("isTl");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("writtenAl"); // as the XML writers write it
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored factors") << "0.93" << "1.00" << "15.91" << "0.93" << false;
        QTest::newRow("blank, amount agrees") << "" << "" << "16.56" << "1" << false;
        QTest::newRow("blanks only and NULL read as empty") << "  " << "" << "16.56" << "1" << false;
        QTest::newRow("one blank, amount agrees") << "" << "1" << "16.56" << "1" << false;
        QTest::newRow("blank, a Rappen apart (parts rounded apart)") << "" << "" << "16.57" << "1" << false;
        QTest::newRow("blank, no stored amount") << "" << "" << "" << "1" << false;
        QTest::newRow("blank, priced with other numbers") << "" << "" << "20.00" << "1" << true;
        QTest::newRow("blank, two Rappen apart") << "" << "" << "16.58" << "1" << true;
        QTest::newRow("comma as decimal mark") << "0,93" << "1" << "15.91" << "0.93" << false;
    }
    void rule()
    {
        QFETCH(QString, isAl);
        QFETCH(QString, isTl);
        QFETCH(QString, total);
        QFETCH(QString, writtenAl);
        QFETCH(bool, refused);
        QCOMPARE(Platform::scaleFactorText(isAl), writtenAl);
        QCOMPARE(Platform::scaleFactor(isAl), writtenAl.toDouble());
        const QString reason = Platform::unwritableFactorRow(consultation(isAl, isTl, total),
                                                             QStringLiteral("00.0010"),
                                                             QStringLiteral("20261102"));
        QCOMPARE(!reason.isEmpty(), refused);
        if (refused)
            QVERIFY2(reason.startsWith(QStringLiteral("Position 00.0010 vom 02.11.2026: gespeichert mit ")),
                     qPrintable(reason));
        // What the position bills counts the blank factor 1 the same way.
        if (!refused && !total.isEmpty())
            QCOMPARE(Platform::positionAmount(consultation(isAl, isTl, total)).total, total.toDouble());
    }

    // Rows of other lists carry no scale factor: a day-clinic flat rate or a laboratory surcharge
    // stored without one is never refused for it.
    void otherListsAreNeverRefused()
    {
        const Platform::PositionNumbers flatRate{QStringLiteral("Talt"), QStringLiteral("1"),
                                                 QStringLiteral("95.00"), QString(), QString(),
                                                 QStringLiteral("1"), QString(), QString(), QString(),
                                                 QStringLiteral("95.00"), QStringLiteral("0.000")};
        QVERIFY(!Platform::hasBlankScaleFactor(flatRate));
        QCOMPARE(Platform::unwritableFactorRow(flatRate, QStringLiteral("Ganztags (+)"), QStringLiteral("20261102")),
                 QString());
        Platform::PositionNumbers surcharge = flatRate;
        surcharge.liste = QStringLiteral("Lab");
        surcharge.preis.clear();
        surcharge.tpal = QStringLiteral("1.50");
        surcharge.total = QStringLiteral("99.00"); // even one that does not agree: not a factor's matter
        QCOMPARE(Platform::unwritableFactorRow(surcharge, QStringLiteral("4707.10"), QStringLiteral("20261102")),
                 QString());
    }

    // A position is written into an electronic invoice only with a text: a billed row without
    // one (both text columns blank) is named; a row that bills nothing, or has its text in the
    // second column only, is no matter of it. The factor rule comes first.
    void unwritableRowNamesAPositionWithoutText_data()
    {
        QTest::addColumn<QString>("liste");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // its beginning, "" when writable
        QTest::newRow("TARMED with text") << "TarM" << "16.56" << "Konsultation" << "";
        QTest::newRow("TARMED blanks only") << "TarM" << "16.56" << "  " << "Position 00.0010 vom 02.11.2026: ohne Text";
        QTest::newRow("MiGeL without text") << "MiGe" << "50.81" << "" << "Position 00.0010 vom 02.11.2026: ohne Text";
        QTest::newRow("Lab without text at 0.00") << "Lab" << "0.00" << "" << "Position 00.0010 vom 02.11.2026: ohne Text";
        QTest::newRow("list that bills nothing") << "Text" << "" << "" << "";
        QTest::newRow("factor rule first") << "TarM" << "20.00" << "" << "Position 00.0010 vom 02.11.2026: gespeichert mit 20.00";
    }
    void unwritableRowNamesAPositionWithoutText()
    {
        QFETCH(QString, liste);
        QFETCH(QString, total);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        Platform::PositionNumbers n = consultation(liste == QLatin1String("TarM") && total == QLatin1String("20.00")
                                                       ? QString()
                                                       : QStringLiteral("1"),
                                                   QStringLiteral("1"), total);
        n.liste = liste;
        const QString got = Platform::unwritableRow(n, text, QStringLiteral("00.0010"), QStringLiteral("20261102"));
        if (reason.isEmpty())
            QCOMPARE(got, QString());
        else
            QVERIFY2(got.startsWith(reason), qPrintable(got));
    }

    // Every code that writes service records (the 4.0 request's addRecord, the 4.40 run's
    // XmlInvoice writer) asks unwritableRow in the same function before it, and no code outside the rule asks
    // the factor test alone: a writer that skipped the test would write a record without a name.
    void everyRecordWriterAsksTheRowTest()
    {
        const QRegularExpression writes(
            QStringLiteral("(?<![\\w:])(?:[\\w.>-]*(?:->|\\.))?addRecord\\s*\\(|\\bXmlInvoice\\s+\\w+\\s*[({]"));
        const QRegularExpression definition(QStringLiteral("^[^;{}]*\\bvoid\\s+(\\w+::)?addRecord\\s*\\("));
        QStringList found;
        int writers = 0;
        for (const char *folder : {"vesk", "vesk_transfer"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(TestSupport::sourceDir().size() + 1);
                const QString text = withoutComments(QString::fromUtf8(TestSupport::readFile(path)));
                if (text.contains(QLatin1String("unwritableFactorRow(")))
                    found << name + QStringLiteral(": asks the factor test alone (unwritableFactorRow)");
                QRegularExpressionMatchIterator m = writes.globalMatch(text);
                while (m.hasNext()) {
                    const QRegularExpressionMatch call = m.next();
                    const int lineStart = text.lastIndexOf(QLatin1Char('\n'), call.capturedStart()) + 1;
                    const QString line = text.mid(lineStart, text.indexOf(QLatin1Char('\n'), call.capturedStart()) - lineStart);
                    if (definition.match(line).hasMatch())
                        continue;
                    ++writers;
                    const QPair<int, int> function = enclosingFunction(text, call.capturedStart());
                    const int test = function.first < 0
                                         ? -1
                                         : text.indexOf(QLatin1String("Platform::unwritableRow("), function.first);
                    if (test < 0 || test > call.capturedStart())
                        found << name + QStringLiteral(": ") + line.trimmed();
                }
            }
        }
        QVERIFY2(writers >= 3, qPrintable(QString::number(writers))); // two addRecord calls, one 4.40 writer
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // No code but the rule decides what a blank scale factor is: a test of emptiness or NULL on a
    // factor column or member (is_al, is_tl, isAl, isTl) in C++ or SQL, or a function of its own
    // named after the scale factor that tests for a blank, is another rule.
    void noOtherCodeDecidesABlankFactor()
    {
        const QRegularExpression blankTest(QStringLiteral(
            "\\b(is_al|is_tl|isAl|isTl)\\b[^;,{}?]{0,60}?(isEmpty\\s*\\(|\\bIS\\s+(NOT\\s+)?NULL\\b|!?=\\s*''|==\\s*QString\\(\\))"
            "|\\b(TRIM|COALESCE|IFNULL)\\s*\\(\\s*((TRIM|COALESCE|IFNULL)\\s*\\(\\s*)?\\W?(is_al|is_tl)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpression ownRule(QStringLiteral(
            "\\b\\w*[Ss]cale_?[Ff]actor\\w*\\s*\\([^;{)]*\\)\\s*(const\\s*)?\\{([^{}]*)\\}"));
        QStringList found;
        for (const char *folder : {"platform", "vesk", "vesk_transfer"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(TestSupport::sourceDir().size() + 1);
                if (name.startsWith(QLatin1String("platform/core/scalefactor.")))
                    continue;
                const QString text = withoutComments(QString::fromUtf8(TestSupport::readFile(path)));
                QRegularExpressionMatchIterator blank = blankTest.globalMatch(text);
                while (blank.hasNext())
                    found << name + QStringLiteral(": ") + blank.next().captured(0);
                QRegularExpressionMatchIterator own = ownRule.globalMatch(text);
                while (own.hasNext()) {
                    const QRegularExpressionMatch m = own.next();
                    if (m.captured(2).contains(QLatin1String("isEmpty")))
                        found << name + QStringLiteral(": ") + m.captured(0).simplified();
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Nor does a helper of another name: a function whose body counts a blank text as 1 (the
    // rule's twin) called with a factor cell (grid columns 29 and 31, is_al, is_tl, isAl, isTl)
    // decides a blank factor on its own. A blank tax-point value counting 1 is another matter.
    void noTwinOfTheRuleReadsAFactorCell()
    {
        const QRegularExpression blankIsOne(QStringLiteral(
            "\\b(\\w+)\\s*\\(\\s*const\\s+QString\\s*&\\s*(\\w+)\\s*\\)\\s*\\{\\s*return\\s+\\2\\s*"
            "(\\.\\s*trimmed\\s*\\(\\s*\\))?\\s*\\.\\s*isEmpty\\s*\\(\\s*\\)\\s*\\?\\s*1(\\.0*)?\\s*:"));
        QStringList found;
        for (const char *folder : {"platform", "vesk", "vesk_transfer"}) {
            QDirIterator it(TestSupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString name = path.mid(TestSupport::sourceDir().size() + 1);
                if (name.startsWith(QLatin1String("platform/core/scalefactor.")))
                    continue;
                const QString text = withoutComments(QString::fromUtf8(TestSupport::readFile(path)));
                QRegularExpressionMatchIterator twins = blankIsOne.globalMatch(text);
                while (twins.hasNext()) {
                    const QString twin = twins.next().captured(1);
                    const QRegularExpression call(
                        QStringLiteral("\\b") + QRegularExpression::escape(twin)
                        + QStringLiteral("\\s*\\(\\s*[^;()]*?(\\(\\s*(29|31)\\s*\\)|\\b(is_al|is_tl|isAl|isTl)\\b)"));
                    if (call.match(text).hasMatch())
                        found << name + QStringLiteral(": ") + twin;
                }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestScaleFactor)
#include "tst_scalefactor.moc"
