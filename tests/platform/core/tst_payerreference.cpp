// Which stored payer a case of an outside file names: by the EAN where one stored payer has it;
// where one EAN stands for several payers, by the case's law and the payer's name and content,
// never by the file's number alone.
#include "payerreference.h"
#include "testregistry.h"

#include <QtTest>

using Platform::PayerIdentity;
using Platform::PayerReference;

class PayerReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<QStringList>("given"); // zahl_nr, zahl_ean, zahl_firma_bez, zahl_ort, zahl_gesetz
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("number");
        const QString one = "7601003000016";
        QTest::newRow("shared EAN, the basic branch's name under the other's number")
            << QStringList{"8", one, "Helsana Versicherungen AG", "Zürich", "KVG"}
            << int(PayerReference::Found) << "7";
        QTest::newRow("shared EAN, the basic branch's name, no law, under the other's number")
            << QStringList{"8", one, "HELSANA VERSICHERUNGEN AG", "", ""}
            << int(PayerReference::Found) << "7";
        QTest::newRow("shared EAN, the basic branch under its number")
            << QStringList{"7", one, "Helsana Versicherungen AG", "Zürich", "KVG"}
            << int(PayerReference::Ours) << "7";
        QTest::newRow("shared EAN, the supplementary branch by its law alone")
            << QStringList{"7", one, "", "", "VVG"} << int(PayerReference::Found) << "8";
        QTest::newRow("shared EAN, nothing telling the branch")
            << QStringList{"8", one, "", "Zürich", ""} << int(PayerReference::Several) << "";
        QTest::newRow("shared EAN, a name of neither")
            << QStringList{"7", one, "Helsana Unfall AG", "", "UVG"}
            << int(PayerReference::Other) << "";
        QTest::newRow("an EAN of one payer, renamed, under its number")
            << QStringList{"9", "7601003000023", "CSS Versicherung", "", "KVG"}
            << int(PayerReference::Ours) << "9";
        QTest::newRow("an EAN of one payer under another number")
            << QStringList{"12", "7601003000023", "CSS Kranken-Versicherung AG", "", ""}
            << int(PayerReference::Found) << "9";
        QTest::newRow("no EAN, the name with a dash for a blank")
            << QStringList{"40", "", "Sozialamt Zürich-Nord", "Zürich", ""}
            << int(PayerReference::Found) << "10";
    }
    void decide()
    {
        QFETCH(QStringList, given);
        QFETCH(int, verdict);
        QFETCH(QString, number);
        const QStringList caseColumns{"zahl_nr", "zahl_ean", "zahl_firma_bez", "zahl_ort",
                                      "zahl_gesetz"};
        // The stored payers as the importers of cases read them: in the payer columns the case
        // columns give, the law among them where the file gives the case's.
        QStringList columns = PayerReference::payerColumns(caseColumns);
        if (!columns.contains("gesetz"))
            columns << "gesetz";
        const QString one = "7601003000016";
        const QList<QStringList> stored{
            {"7", one, "Helsana Versicherungen AG", "Zürich", "0"},
            {"8", one, "Helsana Zusatzversicherungen AG", "Zürich", "4"},
            {"9", "7601003000023", "CSS Kranken-Versicherung AG", "Luzern", "0"},
            {"10", "", "Sozialamt Zürich Nord", "Zürich", "5"}};
        PayerReference reference;
        for (const QStringList &row : stored)
            reference.take(PayerIdentity::holderOf(columns, row));
        const PayerReference::Decision d
            = reference.decide(PayerReference::holderOfCase(caseColumns, given));
        QCOMPARE(int(d.verdict), verdict);
        QCOMPARE(d.number, number);
    }
};

VESK_TEST(PayerReferenceTest)
#include "tst_payerreference.moc"
