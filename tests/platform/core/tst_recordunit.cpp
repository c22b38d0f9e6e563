// The one rule for a priced record's unit and amount in both XML writers: the amount is the
// stored total, VAT included, and quantity x unit x unit factor x external factor gives it; and
// no writer sets a record's unit any other way.
#include "positionamount.h"
#include "recordunit.h"
#include "cppsource.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Named: the test sources are compiled as one unit.
namespace RecordUnitScan {

using CppSource::withoutComments;

// The C++ sources under a folder of the repository, comments blanked, by their path.
QMap<QString, QString> sources(const QString &folder)
{
    QMap<QString, QString> out;
    for (const CppSource::File &file : CppSource::files({folder}))
        out.insert(file.name, withoutComments(CppSource::read(file)));
    return out;
}

// The text between the bracket at `open` and its partner (exclusive); "" when unbalanced.
QString bracketed(const QString &text, int open)
{
    const QChar o = text.at(open);
    const QChar c = o == QLatin1Char('{') ? QLatin1Char('}') : o == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char(']');
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text.at(i) == o)
            ++depth;
        else if (text.at(i) == c && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    return QString();
}

// The top-level items of a list, trimmed and with white space made single.
QStringList items(const QString &list)
{
    QStringList out;
    int depth = 0, from = 0;
    for (int i = 0; i <= list.size(); ++i) {
        const QChar c = i < list.size() ? list.at(i) : QLatin1Char(',');
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            out << list.mid(from, i - from).simplified();
            from = i + 1;
        }
    }
    return out;
}

// Whether `expression` is `<name>.<member>` of a result the text before `before` took from
// Platform::recordUnit.
bool fromRecordUnit(const QString &text, int before, const QString &expression, const char *member)
{
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("^(\\w+)\\.") + QLatin1String(member) + QLatin1Char('$')).match(expression);
    if (!m.hasMatch())
        return false;
    const QRegularExpression declared(QStringLiteral("Platform::RecordUnit\\s+") + m.captured(1)
                                      + QStringLiteral("\\s*=\\s*Platform::recordUnit\\s*\\("));
    return text.left(before).contains(declared);
}

// Every place in the sources that writes a record's unit, with "" when it takes the unit (and
// the amount) from Platform::recordUnit, else what is wrong.
QStringList writtenUnits(const QMap<QString, QString> &files)
{
    QStringList faults;
    for (auto f = files.begin(); f != files.end(); ++f) {
        const QString &text = f.value();
        // The XML 4.0 request: the values of a record of PInvoiceReq::addRecord, in the order of
        // its keys: a priced record has 16 (amount second, unit twelfth; two more for a physio
        // record), a TARMED record 30 and no unit of its own.
        QRegularExpressionMatchIterator calls = QRegularExpression(QStringLiteral("\\baddRecord\\s*\\(")).globalMatch(text);
        while (calls.hasNext()) {
            const QRegularExpressionMatch call = calls.next();
            static const QRegularExpression declaration(QStringLiteral("(::|\\bvoid\\s+)$"));
            if (declaration.match(text.mid(std::max(0, call.capturedStart() - 20), std::min(20, call.capturedStart()))).hasMatch())
                continue; // its definition or declaration
            const QStringList args = items(bracketed(text, call.capturedEnd() - 1));
            QString list = args.value(1);
            int at = call.capturedStart();
            if (!list.startsWith(QLatin1Char('{'))) {
                const QRegularExpression named(QStringLiteral("QStringList\\s+") + QRegularExpression::escape(list)
                                               + QStringLiteral("\\s*\\{"));
                const int n = text.left(at).lastIndexOf(named);
                if (n < 0) {
                    faults << f.key() + QStringLiteral(": addRecord with values from elsewhere: ") + list;
                    continue;
                }
                at = n;
                list = QLatin1Char('{') + bracketed(text, text.indexOf(QLatin1Char('{'), n)) + QLatin1Char('}');
            }
            const QStringList values = items(list.mid(1, list.size() - 2));
            if (values.size() == 30)
                continue; // TARMED: unit.mt and unit.tt are its tax points, before VAT
            if (values.size() != 16)
                faults << f.key() + QStringLiteral(": a record of ") + QString::number(values.size()) + QStringLiteral(" values");
            else if (!fromRecordUnit(text, at, values.at(11), "unit") || !fromRecordUnit(text, at, values.at(1), "amount"))
                faults << f.key() + QStringLiteral(": unit ") + values.at(11) + QStringLiteral(", amount ") + values.at(1);
        }
        // The 4.40 request: the unit is the value of "atUnit".
        QRegularExpressionMatchIterator keys
            = QRegularExpression(QStringLiteral("\"atUnit\"")).globalMatch(text);
        while (keys.hasNext()) {
            const QRegularExpressionMatch key = keys.next();
            const QRegularExpressionMatch set
                = QRegularExpression(QStringLiteral("\\G\\s*\\)\\s*\\]\\s*=\\s*([^;]+);"))
                      .match(text, key.capturedEnd());
            if (!set.hasMatch() || !fromRecordUnit(text, key.capturedStart(), set.captured(1).simplified(), "unit"))
                faults << f.key() + QStringLiteral(": atUnit ")
                              + text.mid(key.capturedStart(), 80).simplified();
        }
    }
    return faults;
}

} // namespace RecordUnitScan

class TestRecordUnit : public QObject
{
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("storedUnit");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitFactor");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("amount");
        QTest::newRow("no VAT: the stored unit") << "2.35" << 4.70 << "2" << "1" << 0.0 << "2.35" << "4.70";
        QTest::newRow("no VAT, tax points at their value") << "12.50" << 11.25 << "1" << "0.9" << 0.0 << "12.50" << "11.25";
        QTest::newRow("VAT, to the Rappen") << "2.35" << 4.82 << "2" << "1" << 2.5 << "2.41" << "4.82";
        QTest::newRow("VAT, 3 x 12.35 at 8.1 %") << "12.35" << 40.05 << "3" << "1" << 8.1 << "13.35" << "40.05";
        QTest::newRow("VAT, decimals beyond the Rappen") << "1.00" << 7.57 << "7" << "1" << 8.1 << "1.081" << "7.57";
        QTest::newRow("VAT, decimal comma") << "1,00" << 7.57 << "7,0" << "1,0" << 8.1 << "1.081" << "7.57";
        QTest::newRow("VAT, unit factor") << "10.00" << 19.46 << "2" << "0.9" << 8.1 << "10.81" << "19.46";
        QTest::newRow("VAT, blank factor counts 1") << "2.35" << 4.82 << "2" << "" << 2.5 << "2.41" << "4.82";
        QTest::newRow("VAT, a credit") << "46.25" << -50.00 << "1" << "1" << 8.1 << "50.00" << "-50.00";
        QTest::newRow("VAT, count 0 bills its total") << "2.35" << 2.41 << "0" << "1" << 2.5 << "2.35" << "2.41";
        QTest::newRow("rounded to the Rappen") << "0.333" << 1.005 << "3" << "1" << 0.0 << "0.333" << "1.01";
    }
    void rule()
    {
        QFETCH(QString, storedUnit);
        QFETCH(double, total);
        QFETCH(QString, quantity);
        QFETCH(QString, unitFactor);
        QFETCH(double, rate);
        QFETCH(QString, unit);
        QFETCH(QString, amount);
        const Platform::RecordUnit r
            = Platform::recordUnit(storedUnit, total, quantity, unitFactor, QStringLiteral("1.0"), rate);
        QCOMPARE(r.unit, unit);
        QCOMPARE(r.amount, amount);
        if (rate != 0.0 && Platform::decimalNumber(quantity) != 0.0) {
            const double factor = unitFactor.isEmpty() ? 1.0 : Platform::decimalNumber(unitFactor);
            QCOMPARE(Platform::roundedToRappen(r.unit.toDouble() * Platform::decimalNumber(quantity) * factor),
                     std::fabs(amount.toDouble()));
        }
    }

    // Both writers take a priced record's unit and amount only from Platform::recordUnit.
    void bothWritersTakeTheUnitFromTheRule()
    {
        using namespace RecordUnitScan;
        for (const char *folder : {"vesk", "vesk_transfer"}) {
            const QMap<QString, QString> files = sources(QLatin1String(folder));
            QVERIFY2(!files.isEmpty(), folder);
            const QStringList faults = writtenUnits(files);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        // Each writer has its place that takes it.
        const QString batch = withoutComments(
            CppSource::read({TestSupport::sourceDir() + QStringLiteral("/vesk/xmlinvoice/batch/core/invoicerequestfill.cpp"), {}}));
        const QString creation = withoutComments(
            CppSource::read({TestSupport::sourceDir() + QStringLiteral("/vesk_transfer/invoicexml/invoicevalues.cpp"), {}}));
        QVERIFY(batch.contains(QLatin1String("Platform::recordUnit(")));
        QVERIFY(creation.contains(QLatin1String("Platform::recordUnit(")));
    }

    // The scan catches the ways around it.
    void scanCatchesAWayAround_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("caught");
        const QString head = QStringLiteral("void f() { const Platform::RecordUnit w = Platform::recordUnit(u, t, q, f, e, r);\n");
        QTest::newRow("4.40 through the rule") << head + "service[QStringLiteral(\"atUnit\")] = w.unit; }" << false;
        QTest::newRow("4.40 stored unit") << head + "service[QStringLiteral(\"atUnit\")] = c(\"preis\"); }" << true;
        QTest::newRow("4.40 unit before the rule")
            << QStringLiteral("void f() { service[QStringLiteral(\"atUnit\")] = w.unit;\n")
                   + "const Platform::RecordUnit w = Platform::recordUnit(u, t, q, f, e, r); }"
            << true;
        QTest::newRow("4.40 inserted") << head + "service.insert(QStringLiteral(\"atUnit\"), x); }" << true;
        const QString values = QStringLiteral("{a, %1, c, d, e, f, g, h, i, j, k, %2, m, n, o, p}");
        QTest::newRow("4.0 through the rule")
            << head + "QStringList v" + values.arg("w.amount", "w.unit") + "; m->addRecord(type, v); }" << false;
        QTest::newRow("4.0 inline list through the rule")
            << head + "m->addRecord(type, " + values.arg("w.amount", "w.unit") + "); }" << false;
        QTest::newRow("4.0 stored unit")
            << head + "QStringList v" + values.arg("w.amount", "preis") + "; m->addRecord(type, v); }" << true;
        QTest::newRow("4.0 amount before VAT")
            << head + "m->addRecord(type, " + values.arg("roundToCentsText(billed.net)", "w.unit") + "); }" << true;
        QTest::newRow("4.0 values from elsewhere") << head + "m->addRecord(type, valuesOf(r)); }" << true;
    }
    void scanCatchesAWayAround()
    {
        QFETCH(QString, source);
        QFETCH(bool, caught);
        const QStringList faults = RecordUnitScan::writtenUnits({{QStringLiteral("writer.cpp"), source}});
        QVERIFY2(faults.isEmpty() != caught, qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

VESK_TEST(TestRecordUnit)
#include "tst_recordunit.moc"
