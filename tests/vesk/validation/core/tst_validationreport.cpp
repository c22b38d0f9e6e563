// The texts of the validation result windows: count words, the paragraphs and heights of the
// metatariff and case reports, and the positions built from a metatariff table row.
#include "validationreport.h"
#include "testregistry.h"

#include <QtTest>

// Pins the exact texts, paragraph lists and heights that the report functions return, and how a
// metatariff table row becomes a position. countWords runs once for each row of countWords_data,
// while the other two tests pass fixed values straight to the functions. No test leaves state for
// another. Wording and markup are compared literally, so a changed German text has to be changed
// here too.
class TestValidationReport : public QObject
{
    Q_OBJECT

private slots:
    void countWords_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("words");
        QTest::newRow("1") << 1 << "<br>Eine Position";
        QTest::newRow("3") << 3 << "<br>Drei Positionen";
        QTest::newRow("5") << 5 << "<br>Fünf Positionen";
        QTest::newRow("9") << 9 << "<br>Neun Positionen";
        QTest::newRow("12") << 12 << "<br>12 Positionen";
    }
    void countWords()
    {
        QFETCH(int, entries);
        QFETCH(QString, words);
        QCOMPARE(reportCountWords(entries), words);
    }

    void caseReport()
    {
        int height = 0;
        const QStringList three = {"a", "b", "c"};
        // Three findings give the heading plus one paragraph each, 4 in all, so the text "ignored"
        // must not appear when the invoice data is correct. The height comes back through the
        // pointer.
        QStringList p = caseReportParagraphs(three, true, true, "ignored", &height);
        QCOMPARE(p.first(), QString("<b><br>Drei Positionen zeigt der VESK-Validatior zur Nachbearbeitung an:</b><br>"));
        QCOMPARE(p.size(), 4);
        QCOMPARE(height, 250);
        // Correct positions, faulty invoice data: only the invoice-data report, height 400.
        p = caseReportParagraphs({}, true, false, "INVOICE", &height);
        QCOMPARE(p, QStringList{"INVOICE"});
        QCOMPARE(height, 400);
        // Two years: the year line even without findings.
        p = caseReportParagraphs({}, false, true, "", &height);
        QCOMPARE(p, QStringList{"<br>Es sind in der Rechnung <b><u>nicht</u></b> alle Positionen vom selben Jahr!"});
        QCOMPARE(height, 150);
        // The blanks around the second date must not make its year differ.
        QVERIFY(datesOfSameYear({"01.02.2021", " 31.12.2021 "}));
        QVERIFY(!datesOfSameYear({"01.02.2021", "01.01.2022"}));
    }

    void metatariffReport()
    {
        // Without findings there is not even a heading.
        QVERIFY(metatariffReportParagraphs({}, "13.12.2025").isEmpty());
        const QStringList p = metatariffReportParagraphs({"x", "y"}, "13.12.2025");
        QCOMPARE(p, QStringList({"<b><br>Zwei Positionen zeigt der VESK-Validatior zur Nachbearbeitung an, für das Datum 13.12.2025:</b><br>",
                                 "x", "y"}));
        QCOMPARE(metatariffReportHeight(2), 200);

        const ServicePosition a = metatariffPosition({"2", "00.0020", "Text", "00.0010", "", "10.42", "8.19", "0.89",
                                                      "", "33.12", "TarM"}, "13.12.2025");
        QCOMPARE(a.datum, QString("13.12.2025"));
        QCOMPARE(a.anzahl, QString("2"));
        QCOMPARE(a.pos_nr, QString("00.0020"));
        QCOMPARE(a.bezif, QString("00.0010"));
        QCOMPARE(a.tpal, QString("10.42"));
        QCOMPARE(a.liste, QString("TarM"));
        // Cell 5 fills tpal in the row above; when it is empty, cell 4 is taken, here 12.50. With
        // both empty the result is the text "0.00", not an empty one.
        QCOMPARE(metatariffPosition({"1", "A1", "", "", "12.50", "", "", "", "", "", "Talt"}, "x").tpal, QString("12.50"));
        QCOMPARE(metatariffPosition({"1", "A1", "", "", "", "", "", "", "", "", "Talt"}, "x").tpal, QString("0.00"));
    }
};

VESK_TEST(TestValidationReport)
#include "tst_validationreport.moc"
