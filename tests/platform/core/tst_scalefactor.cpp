// The one rule for a TARMED position's scale factors in both programs: a blank one counts and is
// written 1; a row stored with one whose numbers do not give its amount is named; and no other
// code decides a blank factor itself.
#include "scalefactor.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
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
