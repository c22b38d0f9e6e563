// The rows of the lists as read from the files' text: labels, kind codes, dates and sort keys.
#include "testregistry.h"
#include "xmlfilerow.h"

#include <QtTest>

using namespace P5::TransferRow;

namespace {

// Checks how one row of the lists is derived from a file's path and the text handed in with it.
// invoiceText() assembles a small invoice document whose date, modus, reminder and release marker
// can be varied. The table test passes such texts to rowOf() together with file names, while the
// other tests probe dates, valueAfterKey() and sortKey() with hand-written input. The tests share
// no state, so they can run in any order.
QString invoiceText(const QString &id, const QString &date = QStringLiteral("2024-03-07T10:00:00"),
                    const QString &modus = QStringLiteral("production"), bool reminder = false,
                    bool release440 = true)
{
    QString t = QStringLiteral("<?xml version=\"1.0\"?>\n<invoice:request modus=\"") + modus + QStringLiteral("\" ")
                + (release440 ? QStringLiteral("xsi:schemaLocation=\"x generalInvoiceRequest_440.xsd\"") : QString())
                + QStringLiteral(">\n");
    // The reminder's number 12 and stamp 999 differ from the invoice's id and its stamp 123, so an
    // expected value shows which element it was read from.
    if (reminder)
        t += QStringLiteral("<invoice:reminder reminder_id=\"12\" reminder_timestamp=\"999\"/>\n");
    t += QStringLiteral("<invoice:invoice request_timestamp=\"123\" request_date=\"") + date
         + QStringLiteral("\" request_id=\"") + id + QStringLiteral("\"/>\n</invoice:request>\n");
    return t;
}

} // namespace

class TestTransferRows : public QObject
{
    Q_OBJECT
private slots:
    void labelsCodesAndKeys_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("key");
        // The key is the number padded to eleven digits plus a two-digit kind code: 345 becomes
        // 00000000345, then 00 for a plain invoice.
        QTest::newRow("invoice") << "Invoice_00000345.xml" << invoiceText("345") << "Rechnung Nr. 345" << "123"
                                 << "0000000034500";
        // Copy and correction are named only in the file name, since the text is the same as in
        // the row above; together they give code 03.
        QTest::newRow("copy and correction") << "x_copy_CORR_345.xml" << invoiceText("345")
                                             << "Rechnung Nr. 345, Kopie, korrigiert" << "123" << "0000000034503";
        // The 3 of "3. Mahnung" comes from the file name, as the text holds only the reminder's
        // number 12. The stamp is the reminder's, but the key still sorts by invoice number 345.
        QTest::newRow("third reminder in a test file")
            << "x_reminder3_345.xml" << invoiceText("345", "2024-03-07", "test", true)
            << "3. Mahnung Nr. 12 von Rechnung Nr. 345, TEST" << "999" << "0000000034507";
        QTest::newRow("second reminder of release 4.0")
            << "reminder2_88.xml" << invoiceText("88", "2024-03-07", "production", true, false)
            << "2. Mahnung Nr. 12 von Rechnung Nr. 88" << "999" << "0000000008805";
        // The label keeps the prefix PRAXIS_, whereas the key uses only 17.
        QTest::newRow("prefixed number, modus Test") << "a.xml" << invoiceText("PRAXIS_17", "2024-03-07", "Test", false, false)
                                                     << "Rechnung Nr. PRAXIS_17" << "123" << "0000000001700";
        QTest::newRow("cancellation") << "y_anuller_5.XML" << invoiceText("5") << "Rechnung Nr. 5, annuliert" << "123"
                                      << "0000000000501";
        // Padding never shortens a number: twelve digits plus the code give 14 characters instead
        // of the usual 13.
        QTest::newRow("twelve digits get no zeros") << "z.xml" << invoiceText("171217019444") << "Rechnung Nr. 171217019444"
                                                    << "123" << "17121701944400";
    }

    // A fresh row has seven cells and an empty Valid cell, as reading gives no verdict yet; Datei
    // keeps the full path.
    void labelsCodesAndKeys()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        const QStringList row = rowOf(QStringLiteral("/data/") + fileName, text);
        QCOMPARE(row.size(), 7);
        QTEST(row.at(TypNr), "label");
        QTEST(row.at(Stempel), "stamp");
        QTEST(row.at(SortNr), "key");
        QCOMPARE(row.at(Valid), QString());
        QCOMPARE(row.at(Datei), QStringLiteral("/data/") + fileName);
    }

    void datesAndQuotes()
    {
        // The time of day is dropped. An empty date attribute still yields the two dots of the
        // format, while a missing attribute yields an empty cell.
        QCOMPARE(rowOf("/d/a.xml", invoiceText("1", "2024-03-07T10:00:00")).at(Datum), QStringLiteral("07.03.2024"));
        QCOMPARE(rowOf("/d/a.xml", invoiceText("1", "")).at(Datum), QStringLiteral(".."));
        const QString noDate = QStringLiteral("<invoice:invoice request_id=\"4\"/>");
        QCOMPARE(rowOf("/d/a.xml", noDate).at(Datum), QString());
        QVERIFY(rowOf("/d/a.xml", QStringLiteral("<request id=\"4\"/>")).isEmpty());
        // The text between the next two double quotes after the key, whatever it is.
        QCOMPARE(valueAfterKey(QStringLiteral("request_id='7' modus=\"test\""), QStringLiteral("request_id")),
                 QStringLiteral("test"));
        // With a single double quote the value runs to the end of the text, trimmed; with none,
        // the result starts at the key itself.
        QCOMPARE(valueAfterKey(QStringLiteral("key=\" rest of it "), QStringLiteral("key")), QStringLiteral("rest of it"));
        QCOMPARE(valueAfterKey(QStringLiteral("key= no quote "), QStringLiteral("key")), QStringLiteral("key= no quote"));
        QCOMPARE(valueAfterKey(QStringLiteral("nothing"), QStringLiteral("key")), QString());
        // A file with "invoice" but none of the elements: a row with an empty number.
        QCOMPARE(rowOf("/d/a.xml", QStringLiteral("invoice")).at(TypNr), QStringLiteral("Rechnung Nr. "));
    }

    void sortKeys()
    {
        // Only the part after the last underscore counts, so A_B_17 sorts as 17, and eleven digits
        // fill the width exactly.
        QCOMPARE(sortKey(QStringLiteral("345"), QStringLiteral("02")), QStringLiteral("0000000034502"));
        QCOMPARE(sortKey(QStringLiteral("A_B_17"), QStringLiteral("00")), QStringLiteral("0000000001700"));
        QCOMPARE(sortKey(QStringLiteral("12345678901"), QStringLiteral("00")), QStringLiteral("1234567890100"));
    }
};

VESK_TEST(TestTransferRows)
#include "tst_rows.moc"
