// The ESR record and camt.054 reader: the bank's sample pair, cut files, what is not a payment.
#include "esrfile.h"
#include "esrreference.h"
#include "pinifile.h"
#include "testsupport.h"

#include "testregistry.h"

#include <QtTest>

namespace {

// A sample that cannot be opened gives an empty array, not a failure at this point. The tests
// notice it through what they expect next, such as the 19 records in samplePair().
QByteArray esrSample(const QString &name)
{
    QFile f(TestSupport::sharedDir() + QStringLiteral("/samples/esr/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reduces a file to one text per payment, so that a record file and a camt file can be compared
// although their positions, bank references and digests differ. Only reference, amount, date and
// kind go in. The list is sorted, so file order does not matter, and it is not made unique, so a
// payment read twice makes two lists differ.
QStringList esrKeys(const EsrFile &file)
{
    QStringList keys;
    for (const EsrRecord &r : file.records)
        keys << r.reference + QLatin1Char(' ') + QString::number(r.rappen) + QLatin1Char(' ')
                    + r.date + QLatin1Char(' ') + QString::number(r.kind);
    keys.sort();
    return keys;
}

// One camt.054 entry with one transaction.
QByteArray camtEntry(const QString &entryAttrs, const QString &amount, const QString &reference,
                     const QString &currency = QStringLiteral("CHF"))
{
    // The amount stands at the entry and again at its one transaction, so the entry's own sum
    // agrees with what is read from it. entryAttrs holds whole child elements, such as CdtDbtInd
    // and Sts, not XML attributes. The four values go in with one arg() call, so a per cent sign
    // in one of them would not be taken for a place marker.
    return QStringLiteral(
               "<Ntry><Amt Ccy=\"%2\">%1</Amt>%3<ValDt><Dt>2024-03-05</Dt></ValDt>"
               "<NtryDtls><TxDtls><Refs><AcctSvcrRef>B1</AcctSvcrRef></Refs><Amt "
               "Ccy=\"%2\">%1</Amt>"
               "<RmtInf><Strd><CdtrRefInf><Ref>%4</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
               "</NtryDtls></Ntry>")
        .arg(amount, currency, entryAttrs, reference)
        .toUtf8();
}

// Wraps the entries in a single notification without message or notification id. The bytes go in
// unescaped and unchecked, which lets camtEntries() pass an entry that breaks off inside a tag.
QByteArray camtDocument(const QByteArray &entries)
{
    return "<?xml version=\"1.0\"?><Document "
           "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\">"
           "<BkToCstmrDbtCdtNtfctn><Ntfctn>"
           + entries + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
}

// Twenty-six digits and a check digit by the recursive modulo 10 method. The leading zeros keep
// the carry at 0, then 1, 2, 3, 4, 0, 0, 0 turn it into 9, 9, 4, 3, 6, 7, 1, and 10 - 1 gives the
// final 9. Tests that need a wrong check digit replace that last character.
const char kEsrRef[] = "000000000000000000012340009";

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table of
// rows for the slot of the same name. The class has no fields: a test builds its input itself or
// reads it anew from the samples, so one test can be run alone. Most of them hand bytes to
// parseEsrData() and look at records, notUnderstood, error and totalMismatch().
class TestEsrFile : public QObject
{
    Q_OBJECT

private slots:
    // The record file and its camt twin: the same 19 payments of 20171009, 4656.20 in all.
    void samplePair()
    {
        const EsrFile v11 = parseEsrData(esrSample(QStringLiteral("Testfile1_0.v11")));
        const EsrFile camt = parseEsrData(esrSample(QStringLiteral("Testfile1_1.xml")));
        QCOMPARE(v11.format, EsrFile::RecordFile);
        QCOMPARE(camt.format, EsrFile::Camt054);
        // The loop goes over pointers, so both results meet the same checks without being copied
        // into the list.
        for (const EsrFile *f : {&v11, &camt}) {
            QCOMPARE(f->error, QString());
            QCOMPARE(f->records.size(), 19);
            QVERIFY2(f->notUnderstood.isEmpty(),
                     qPrintable(f->notUnderstood.join(QLatin1Char('\n'))));
            QVERIFY(f->hasTotal);
            QCOMPARE(f->totalRappen, qint64(465620));
            QCOMPARE(f->totalCount, qint64(19));
            QCOMPARE(f->totalMismatch(), QString());
            // Added up here from the records, so that a correct totalRappen cannot hide a payment
            // read with a wrong amount.
            qint64 sum = 0;
            for (const EsrRecord &r : f->records) {
                QCOMPARE(r.date, QStringLiteral("20171009"));
                QCOMPARE(r.participant, QStringLiteral("010062182"));
                sum += r.rappen;
            }
            QCOMPARE(sum, qint64(465620));
        }
        QCOMPARE(esrKeys(v11), esrKeys(camt));
        // In a record file the position is the line number alone; in camt files it is entry and
        // transaction, as fieldsOfEachRecord() shows.
        QCOMPARE(v11.records.first().position(), QStringLiteral("1"));
        QCOMPARE(camt.records.first().bankReference(), QStringLiteral("8778525"));
        // The digest belongs to the file's content, not to its payments: the same 19 payments in
        // two formats give two digests.
        QVERIFY(v11.digest != camt.digest);
    }

    // A file that lost lines, or whose total was changed, is reported as not agreeing.
    void cutFiles()
    {
        QList<QByteArray> lines = esrSample(QStringLiteral("Testfile1_0.v11")).split('\n');
        // Nineteen payments and the total record make at least 20 lines. The check also keeps
        // removeAt(3) from running on an empty list when the sample is missing.
        QVERIFY(lines.size() > 19);
        lines.removeAt(3);
        const EsrFile cut = parseEsrData(lines.join('\n'));
        QCOMPARE(cut.records.size(), 18);
        // The 999 record still states 4656.20 while only 18 payments were read, and the message
        // has to quote the stated sum.
        QVERIFY(cut.totalMismatch().contains(QStringLiteral("4656.20")));

        QByteArray camt = esrSample(QStringLiteral("Testfile1_1.xml"));
        // Takes out the last transaction from its opening tag to the end of its closing tag. The
        // XML stays well formed and the amounts stated outside the transaction stay as they were,
        // so the file parses but no longer adds up.
        const int tx = camt.lastIndexOf("<TxDtls>");
        const int end = camt.indexOf("</TxDtls>", tx) + int(qstrlen("</TxDtls>"));
        camt.remove(tx, end - tx);
        QVERIFY(!parseEsrData(camt).totalMismatch().isEmpty());

        // Cut before or inside the 999 total: the records that stand read well, but the file
        // cannot show that nothing is missing.
        const QByteArray v11 = esrSample(QStringLiteral("Testfile1_0.v11"));
        // The line feed is part of the search, so that a 999 inside a reference or another field
        // is not taken for the start of the total record.
        const int total = v11.indexOf("\n999");
        QVERIFY(total > 0);
        // The first cut ends right after the last payment's line feed. The second keeps 29
        // characters of the total record, whose amount starts only at column 40, so neither file
        // states a sum. The 4656.20 in the message can therefore only come from the payments read.
        for (const QByteArray &cutV11 : {v11.left(total + 1), v11.left(total + 30)}) {
            const EsrFile f = parseEsrData(cutV11);
            QCOMPARE(f.records.size(), 19);
            QVERIFY(f.totalMismatch().contains(QStringLiteral("4656.20")));
        }
    }

    // The record file as an editor may save it: with a byte order mark (also before the
    // "SearchBillNumber" put in front), or as UTF-16; the same 19 payments and total.
    void recordFileEncodings()
    {
        const QByteArray v11 = esrSample(QStringLiteral("Testfile1_0.v11"));
        const QStringList expected = esrKeys(parseEsrData(v11));
        const QString text = QString::fromLatin1(v11);
        QByteArray utf16 = "\xff\xfe";
        // The size is given in bytes, two for a UTF-16 unit. utf16() hands out the units in the
        // machine's own byte order, which agrees with the FF FE mark on a little-endian machine.
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        // The order matters to the loop below, which expects searchBillNumber for index 1 alone.
        // The marker word can follow the escapes directly because S is no hexadecimal digit and so
        // ends the last one.
        const QList<QByteArray> variants
            = {QByteArray("\xef\xbb\xbf") + v11,
               QByteArray("\xef\xbb\xbfSearchBillNumber\r\n") + v11, utf16};
        for (int i = 0; i < variants.size(); ++i) {
            const EsrFile f = parseEsrData(variants.at(i));
            QCOMPARE(f.format, EsrFile::RecordFile);
            QCOMPARE(esrKeys(f), expected);
            QCOMPARE(f.totalMismatch(), QString());
            QCOMPARE(f.searchBillNumber, i == 1);
        }
        QByteArray camt = esrSample(QStringLiteral("Testfile1_1.xml"));
        // The declaration has to name the encoding the bytes will really have, or the file would
        // contradict itself. It is changed in the text before the text is turned into UTF-16.
        const QString camtText = QString::fromUtf8(camt).replace(
            QStringLiteral("encoding='UTF-8'"), QStringLiteral("encoding='UTF-16'"));
        QByteArray camt16 = "\xff\xfe";
        camt16.append(reinterpret_cast<const char *>(camtText.utf16()), camtText.size() * 2);
        QCOMPARE(esrKeys(parseEsrData(camt16)), esrKeys(parseEsrData(camt)));
    }

    // Other camt.054 versions: a newer one gives the status as <Sts><Cd>BOOK</Cd></Sts>; the
    // same payments.
    void camtOtherVersions()
    {
        QByteArray camt = esrSample(QStringLiteral("Testfile1_1.xml"));
        // replace() does nothing when it finds nothing, and the test would then pass on the
        // unchanged sample. This makes sure there is something to replace.
        QVERIFY(camt.contains("<Sts>BOOK</Sts>"));
        // The line feeds around Cd are deliberate: the status must be found in the child element
        // although Sts itself now holds white space as text.
        camt.replace("<Sts>BOOK</Sts>", "<Sts>\n<Cd>BOOK</Cd>\n</Sts>");
        camt.replace("camt.054.001.04", "camt.054.001.08");
        const EsrFile f = parseEsrData(camt);
        QCOMPARE(f.records.size(), 19);
        QCOMPARE(esrKeys(f), esrKeys(parseEsrData(esrSample(QStringLiteral("Testfile1_0.v11")))));
        QCOMPARE(f.totalMismatch(), QString());
        QVERIFY(f.notUnderstood.isEmpty());

        // An older version gives a transaction's amount only in <AmtDtls><TxAmt>.
        QByteArray older = esrSample(QStringLiteral("Testfile1_1.xml"));
        older.replace("camt.054.001.04", "camt.054.001.02");
        // Finds the first CHF amount inside a transaction. The part before it may not run over a
        // closing TxDtls, so a transaction without an amount cannot borrow the next one's, and the
        // dot must match line feeds because a transaction spans lines. The amount of the entry
        // stands before TxDtls and is left alone. Group 1 is put back as it was, group 2 is the
        // rest of the Amt element, wrapped anew in AmtDtls and TxAmt.
        static const QRegularExpression txAmount(
            QStringLiteral("(<TxDtls>(?:(?!</TxDtls>).)*?)<Amt (Ccy=\"CHF\">[0-9.]+</Amt>)"),
            QRegularExpression::DotMatchesEverythingOption);
        QString olderText = QString::fromUtf8(older);
        olderText.replace(txAmount,
                          QStringLiteral("\\1<AmtDtls><TxAmt><Amt \\2</TxAmt></AmtDtls>"));
        // Proves that the pattern caught all 19 transactions; with fewer, part of the file would
        // still be in the newer form.
        QCOMPARE(olderText.count(QStringLiteral("<TxAmt>")), 19);
        const EsrFile o = parseEsrData(olderText.toUtf8());
        QCOMPARE(esrKeys(o), esrKeys(parseEsrData(esrSample(QStringLiteral("Testfile1_0.v11")))));
        QCOMPARE(o.totalMismatch(), QString());
    }

    // Line ends a transfer turned into CR alone, mixed, or dropped between some or all records:
    // the records are split by their fixed length, and the same 19 payments and total are read.
    // separators: the line end after each record in turn, the last one repeated.
    void recordFileWithoutLineEnds_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QList<QByteArray>>("separators");
        QTest::addColumn<QByteArray>("after");
        using Seps = QList<QByteArray>;
        // A list of one separator applies to the whole file, since the test repeats the last one.
        QTest::newRow("CR only") << QByteArray() << Seps{"\r"} << QByteArray();
        // One empty separator, not an empty list: the records follow one another with nothing
        // between them, and only their length can tell them apart.
        QTest::newRow("none") << QByteArray() << Seps{""} << QByteArray();
        QTest::newRow("none, CR LF after") << QByteArray() << Seps{""} << QByteArray("\r\n");
        // Judging by the first line end would be wrong here, as all the records after the first
        // would look like a single long line.
        QTest::newRow("first CR LF, then CR") << QByteArray() << Seps{"\r\n", "\r"} << QByteArray();
        QTest::newRow("CR, CR LF and LF mixed")
            << QByteArray() << Seps{"\r", "\r\n", "\n", "\n", "\r", "\r\n"} << QByteArray("\n");
        // The first record ends with CR LF, the second and third run on, the fourth ends with LF,
        // the fifth with CR, and from the sixth on nothing separates them.
        QTest::newRow("some dropped") << QByteArray() << Seps{"\r\n", "", "", "\n", "\r", ""}
                                      << QByteArray();
        // The header is shorter than a record, so the splitting by length must begin after it and
        // not at the start of the file.
        QTest::newRow("a header line, then none")
            << QByteArray("SearchBillNumber\r\n") << Seps{""} << QByteArray();
    }
    void recordFileWithoutLineEnds()
    {
        QFETCH(QByteArray, before);
        QFETCH(QList<QByteArray>, separators);
        QFETCH(QByteArray, after);
        QList<QByteArray> lines = esrSample(QStringLiteral("Testfile1_0.v11")).split('\n');
        // A file that ends with a line feed splits into an extra empty piece. Left in, it would
        // add one more separator at the end, where only the row's "after" should stand.
        if (lines.last().isEmpty())
            lines.removeLast();
        QByteArray joined = before;
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            // Removes what is left of a CR LF, so that the row's separators are the only line ends
            // in the joined data.
            if (line.endsWith('\r'))
                line.chop(1);
            joined += line;
            // Nothing is added behind the last line, the 999 total. The index stops at the last
            // separator: with six of them, line index 10 uses index 5.
            if (i + 1 < lines.size())
                joined += separators.at(qMin(i, separators.size() - 1));
        }
        joined += after;
        const EsrFile f = parseEsrData(joined);
        QCOMPARE(f.error, QString());
        QVERIFY2(f.notUnderstood.isEmpty(), qPrintable(f.notUnderstood.join(QLatin1Char('\n'))));
        QCOMPARE(f.records.size(), 19);
        QCOMPARE(f.totalMismatch(), QString());
        QCOMPARE(esrKeys(f), esrKeys(parseEsrData(esrSample(QStringLiteral("Testfile1_0.v11")))));
    }

    // An amount beyond what an invoice can carry (ten digits of Rappen on the slip) is listed,
    // never booked, and fifteen-digit amounts never overflow the file's total.
    void amountsBeyondAnInvoiceAreListed()
    {
        const QString ref = QLatin1String(kEsrRef);
        QByteArray entries;
        // Ninety-three is the smallest number that matters: one amount is just under 10^17 Rappen,
        // 92 of them still fit a qint64, which ends near 9.22 * 10^18, and 93 reach about 9.3 *
        // 10^18. Adding them up before refusing them would overflow.
        for (int i = 0; i < 93; ++i)
            entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "999999999999999.99", ref);
        // 99999999.99 is 9999999999 Rappen, the largest number of ten digits, and must still be
        // booked.
        entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "99999999.99", ref);
        const EsrFile camt = parseEsrData(camtDocument(entries));
        QCOMPARE(camt.records.size(), 1);
        QCOMPARE(camt.records.first().rappen, qint64(9999999999));
        QCOMPARE(camt.notUnderstood.size(), 93);
        QVERIFY2(camt.notUnderstood.first().contains(
                     QStringLiteral("999999999999999.99 ist grösser, als eine Rechnung tragen kann")),
                 qPrintable(camt.notUnderstood.first()));
        // The refused amounts are left out of the file's total as well, which is what keeps it
        // within range.
        QCOMPARE(camt.totalRappen, qint64(9999999999));

        // The record file's twelve-digit amounts of a wider layout: the same.
        EsrLayout wide;
        // Two more digits in the amount push the later fields to the right, so the credit date
        // moves from column 72 to 74. Both values must be changed together.
        wide.amountLength = 12;
        wide.creditDateColumn = 74;
        // 100000000000 Rappen, or 1000000000.00, needs all twelve digits of the wider field and is
        // well above the ten-digit limit.
        const QString line = QStringLiteral("002010062182") + ref + QStringLiteral("100000000000")
                             + QStringLiteral("0000  0000171009171009171009")
                             + QStringLiteral("9999999950000000000000000");
        const EsrFile v11 = parseEsrData((line + QStringLiteral("\r\n")).toLatin1(), wide);
        QVERIFY(v11.records.isEmpty());
        QCOMPARE(v11.notUnderstood.size(), 1);
        QVERIFY2(v11.notUnderstood.first().contains(QStringLiteral("1000000000.00 ist grösser")),
                 qPrintable(v11.notUnderstood.first()));
    }

    // Codes, amounts, dates and the configured positions of record lines.
    void recordLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("rappen");
        QTest::addColumn<QString>("date");
        const QString ref = QLatin1String(kEsrRef);
        // Builds a line in the default layout: code in columns 1-3, participant 4-12, reference
        // 13-39, amount 40-49, bank reference 50-59, then three dates of six digits. All three
        // dates are the same here; fieldsOfEachRecord() tells them apart.
        auto line
            = [&](const QString &code, const QString &amount, const QString &date) -> QString {
            return code + QStringLiteral("010062182") + ref + amount + QStringLiteral("0000  0000")
                   + date + date + date + QStringLiteral("9999999950000000000000000");
        };
        // The code's last digit gives the kind: 2 is a credit, 5 a reversal, 8 a correction. The
        // two-digit year 04 is read as 2004.
        QTest::newRow("credit") << line("002", "0000005000", "040226") << 1
                                << int(EsrRecord::Credit) << qint64(5000) << "20040226";
        QTest::newRow("50 Rappen") << line("002", "0000000050", "171009") << 1
                                   << int(EsrRecord::Credit) << qint64(50) << "20171009";
        QTest::newRow("reversal") << line("005", "0000001000", "171009") << 1
                                  << int(EsrRecord::Reversal) << qint64(1000) << "20171009";
        QTest::newRow("correction") << line("008", "0000001000", "171009") << 1
                                    << int(EsrRecord::Correction) << qint64(1000) << "20171009";
        QTest::newRow("other code")
            << line("003", "0000001000", "171009") << 0 << 0 << qint64(0) << "";
        // 171399 has six digits as it should, but month 13 and day 99 do not exist, so the line is
        // reported instead of booked on some other day.
        QTest::newRow("no date") << line("002", "0000001000", "171399") << 0 << 0 << qint64(0)
                                 << "";
        // The amount still has ten characters, so the fields behind it stay in their columns and
        // the blank alone makes the line fail.
        QTest::newRow("amount with blanks")
            << line("002", "00000 1000", "171009") << 0 << 0 << qint64(0) << "";
        QTest::newRow("check digit wrong")
            << line("002", "0000001000", "171009").replace(ref, ref.left(26) + QLatin1Char('8'))
            << 0 << 0 << qint64(0) << "";
        // Eleven characters end inside the participant field, before there is any reference or
        // amount to read.
        QTest::newRow("short line") << QStringLiteral("00201006218") << 0 << 0 << qint64(0) << "";
    }
    void recordLines()
    {
        QFETCH(QString, line);
        QFETCH(int, records);
        const EsrFile f = parseEsrData((line + QStringLiteral("\r\n")).toLatin1());
        QCOMPARE(f.records.size(), records);
        // A line is either booked or reported, never both and never dropped: the rows expect 1 and
        // 0 or 0 and 1.
        QCOMPARE(f.notUnderstood.size(), 1 - records);
        QVERIFY(!f.hasTotal);
        // Rows that expect no record carry only fillers for kind, amount and date, and first()
        // must not be called on an empty list.
        if (records) {
            QFETCH(int, kind);
            QFETCH(qint64, rappen);
            QFETCH(QString, date);
            QCOMPARE(int(f.records.first().kind), kind);
            QCOMPARE(f.records.first().rappen, rappen);
            QCOMPARE(f.records.first().date, date);
            QCOMPARE(f.records.first().reference, QLatin1String(kEsrRef));
        }
    }

    // Some other text left among the payment files is named once as such, however long; a
    // payment file with bad lines keeps its lines.
    void otherTextIsNamedOnce_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("other");
        const QByteArray csvLine = "Meier;Anna;Bahnhofstrasse 1;8000 Zürich;01.02.1970\r\n";
        // About 1 MB of lines, far below the size limit, so the refusal has to come from the
        // content. Without the single message the user would get some 20000 of them.
        QTest::newRow("list") << QByteArray("Name;Vorname;Strasse;Ort;Geburtsdatum\r\n"
                                            + csvLine.repeated(20000))
                              << true;
        // The digits look like a record code at first sight, so a test for leading digits would
        // not be enough to recognise a payment file.
        QTest::newRow("lines starting with digits")
            << QByteArray("123;456\r\n").repeated(3000) << true;
        // Two unreadable lines already count as other text, whereas the single one in the last row
        // is reported as a bad line.
        QTest::newRow("two lines") << QByteArray("Hallo\nWelt\n") << true;
        const QString ref = QLatin1String(kEsrRef);
        const QByteArray record = (QStringLiteral("002010062182") + ref
                                   + QStringLiteral("00000050000000  0000040226040226040226"
                                                    "9999999950000000000000000\r\n"))
                                      .toLatin1();
        // One readable record at the very end outweighs the 60 bad lines before it, so the verdict
        // cannot be given before the whole file has been looked at.
        QTest::newRow("payments and bad lines")
            << QByteArray("kaputt\r\n").repeated(60) + record << false;
        QTest::newRow("one bad line") << QByteArray("kaputt\r\n") << false;
    }
    void otherTextIsNamedOnce()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, other);
        const EsrFile f = parseEsrData(data);
        if (other) {
            QCOMPARE(f.error, QStringLiteral("keine ESR- oder camt-Datei"));
            QVERIFY(f.notUnderstood.isEmpty());
            QVERIFY(f.records.isEmpty());
        } else {
            // An empty error does not mean that everything was read. Callers have to look at
            // notUnderstood as well.
            QVERIFY(f.error.isEmpty());
            QVERIFY(!f.notUnderstood.isEmpty());
        }
    }

    // Participant, dates, fee, line and bank reference are each record's own, also where they
    // change from one record to the next and come back; in a camt file the position is entry and
    // transaction number, and a transaction without AcctSvcrRef has no bank reference.
    void fieldsOfEachRecord()
    {
        // The references are made by the program's own function, so they carry valid check digits.
        // Two of them are needed to see a value carried over from one record to the next.
        const QString refA = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000001), QStringLiteral("11"));
        const QString refB = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000002), QStringLiteral("12"));
        auto line = [](const QString &participant, const QString &reference, const QString &bank,
                       const QString &dates, const QString &fee) -> QString {
            // Twenty zeros fill columns 78-97 and the three fee digits end at column 100. The zero
            // in column 97 is the first of the four fee digits, so "050" is read as 0050.
            return QStringLiteral("002") + participant + reference + QStringLiteral("0000001000")
                   + bank + dates + QString(20, QLatin1Char('0')) + fee + QStringLiteral("\r\n");
        };
        const QString v11 = QStringLiteral("\r\n")
                            + line(QStringLiteral("010062182"), refA, QStringLiteral("BANK000001"),
                                   QStringLiteral("240301240302240305"), QStringLiteral("050"))
                            + line(QStringLiteral("010099999"), refB, QStringLiteral("  B2      "),
                                   QStringLiteral("240229240303240306"), QStringLiteral("120"))
                            + line(QStringLiteral("010062182"), refA, QStringLiteral("          "),
                                   QStringLiteral("240301240302240305"), QStringLiteral("0 5"))
                            + QStringLiteral("999010062182") + QString(27, QLatin1Char('9'))
                            + QStringLiteral("000000003000000000000003240306\r\n");
        const EsrFile f = parseEsrData(v11.toLatin1());
        QCOMPARE(f.totalMismatch(), QString());
        QCOMPARE(f.records.size(), 3);
        struct Expected
        {
            const char *participant, *date, *paid, *processed, *position, *bank;
            qint64 fee;
        };
        // The dates stand in the line as payment, processing and credit date, and the third
        // becomes the record's date. Blanks around a bank reference are dropped, an all-blank one
        // becomes empty, and the fee "0 5" with its blank gives -1, which keeps "not readable"
        // apart from a fee of 0.
        const Expected expected[]
            = {{"010062182", "20240305", "20240301", "20240302", "2", "BANK000001", 50},
               {"010099999", "20240306", "20240229", "20240303", "3", "B2", 120},
               {"010062182", "20240305", "20240301", "20240302", "4", "", -1}};
        for (int i = 0; i < 3; ++i) {
            const EsrRecord &r = f.records.at(i);
            const Expected &e = expected[i];
            QCOMPARE(r.participant, QLatin1String(e.participant));
            QCOMPARE(r.date, QLatin1String(e.date));
            QCOMPARE(r.paymentDate, QLatin1String(e.paid));
            QCOMPARE(r.processingDate, QLatin1String(e.processed));
            QCOMPARE(r.position(), QLatin1String(e.position));
            QCOMPARE(r.bankReference(), QLatin1String(e.bank));
            QCOMPARE(r.feeRappen, e.fee);
        }

        const QString tx = QStringLiteral(
            "<TxDtls>%1<Amt Ccy=\"CHF\">%2</Amt><RmtInf><Strd><CdtrRefInf><Ref>%3</Ref>"
            "</CdtrRefInf></Strd></RmtInf></TxDtls>");
        // An entry of 30.00 made of 10.00 and 20.00. Its second transaction has no Refs, directly
        // after one that has, so a bank reference left over from the first would show up in it.
        const QByteArray second
            = QStringLiteral("<Ntry><Amt Ccy=\"CHF\">30.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                             "<Sts>BOOK</Sts><ValDt><Dt>2024-03-06</Dt></ValDt><NtryDtls>%1%2"
                             "</NtryDtls></Ntry>")
                  .arg(tx.arg(QStringLiteral("<Refs><AcctSvcrRef>C7</AcctSvcrRef></Refs>"),
                              QStringLiteral("10.00"), refA),
                       tx.arg(QString(), QStringLiteral("20.00"), refB))
                  .toUtf8();
        const EsrFile camt = parseEsrData(camtDocument(
            camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "5", refB) + second));
        QCOMPARE(camt.notUnderstood, QStringList());
        QCOMPARE(camt.records.size(), 3);
        // Both numbers count from 1, and the transaction number starts again with each entry: the
        // second entry gives 2.1 and 2.2.
        QCOMPARE(camt.records.at(0).position(), QStringLiteral("1.1"));
        QCOMPARE(camt.records.at(0).bankReference(), QStringLiteral("B1"));
        QCOMPARE(camt.records.at(1).position(), QStringLiteral("2.1"));
        QCOMPARE(camt.records.at(1).bankReference(), QStringLiteral("C7"));
        QCOMPARE(camt.records.at(2).position(), QStringLiteral("2.2"));
        QCOMPARE(camt.records.at(2).bankReference(), QString());
        QCOMPARE(camt.records.at(2).date, QStringLiteral("20240306"));
    }

    // The fee of a record file is the four digits of columns 97-100: a fee of 12.50 reads
    // 12.50, not 2.50.
    void feeOfFourDigits()
    {
        const QString ref = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000001), QStringLiteral("11"));
        // One filler zero fewer than in fieldsOfEachRecord(), because the fee now takes all of
        // columns 97-100. Read from three columns, 1250 would become 250.
        const QString v11 = QStringLiteral("002010062182") + ref + QStringLiteral("0000001000")
                            + QStringLiteral("BANK000001240301240302240305")
                            + QString(19, QLatin1Char('0')) + QStringLiteral("1250\r\n")
                            + QStringLiteral("999010062182") + QString(27, QLatin1Char('9'))
                            + QStringLiteral("000000001000000000000001240306\r\n");
        const EsrFile f = parseEsrData(v11.toLatin1());
        QCOMPARE(f.records.size(), 1);
        QCOMPARE(f.records.at(0).feeRappen, qint64(1250));
    }

    // A file larger than any payment file (a text left in the folder) is refused before it is
    // read whole, naming it; one just below the limit is read.
    void largeFileIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString big = dir.filePath(QStringLiteral("gross.txt"));
        {
            // The inner block closes the file, so that everything is on disk before readEsrFile()
            // opens it.
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Seventeen pieces of 1 MB, one more than the 16 MB named in the message.
            const QByteArray line(1024 * 1024, 'x');
            for (int i = 0; i < 17; ++i)
                QCOMPARE(f.write(line), qint64(line.size()));
        }
        const EsrFile refused = readEsrFile(big);
        QVERIFY2(refused.error.contains(QStringLiteral("gross.txt"))
                     && refused.error.contains(QStringLiteral("16 MB")),
                 qPrintable(refused.error));
        QCOMPARE(refused.records.size(), 0);
        // The limit also holds for data handed over in memory, and one byte too many is enough.
        QVERIFY(!parseEsrData(QByteArray(kEsrMaxFileBytes + 1, 'x')).error.isEmpty());
        // A single unreadable line is no error of the file, as in the row "one bad line" above.
        QVERIFY(parseEsrData(QByteArray(1024, 'x')).error.isEmpty());
    }

    // The positions of group "ESR-Dateien": the code field's last character; bad values keep
    // the defaults; "SearchBillNumber" is noted and removed.
    void layoutFromIni()
    {
        TestSupport::TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("vesk.ini"));
        {
            // Saved and closed in a block of its own, so that the positions below are read back
            // from the file and not from the object that wrote them.
            PIniFile ini(path);
            ini.setGroup(QStringLiteral("ESR-Dateien"));
            // Column 1 with a length of 3 in brackets. "40 10" on the next line is not in that
            // form, and the amount stays at column 40.
            ini.writeEntry(QStringLiteral("Transaktionsart"), QStringLiteral("1(3)"));
            ini.writeEntry(QStringLiteral("Betrag"), QStringLiteral("40 10"));
            ini.writeEntry(QStringLiteral("Code-Gutschrift"), QStringLiteral("22"));
            QVERIFY(ini.save());
        }
        PIniFile ini(path);
        const EsrLayout l = EsrLayout::fromIni(ini);
        QCOMPARE(l.codeColumn, 1);
        QCOMPARE(l.codeLength, 3);
        QCOMPARE(l.amountColumn, 40);
        const QString line = QStringLiteral("002010062182") + QLatin1String(kEsrRef)
                             + QStringLiteral("00000050000000  0000171009171009171009");
        QVERIFY(
            parseEsrData(line.toLatin1(), l).records.isEmpty()); // "22" never matches one character
        // The counterpart: with the default layout the very same line is read, so it was the
        // configured code that refused it. The line ends after the dates, at column 77, and is
        // accepted without the fee columns.
        EsrLayout plain;
        // The marker stands directly before the record, with no line end between them, and must be
        // cut off for the columns to fit.
        const EsrFile marked = parseEsrData("SearchBillNumber" + line.toLatin1(), plain);
        QVERIFY(marked.searchBillNumber);
        QCOMPARE(marked.records.size(), 1);
        QCOMPARE(marked.records.first().rappen, qint64(5000));
    }

    // camt entries: reversals are booked as such; debits, pending entries, other currencies,
    // references that are no ESR references or fail their check digit are reported; the value date
    // with its zone books the day.
    void camtEntries()
    {
        const QString ref = QLatin1String(kEsrRef);
        QByteArray entries;
        entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "100.5", ref);
        // The direction alone does not decide: a debit marked as reversal is booked with a
        // positive amount and the kind Reversal, while the same debit without the mark, next, is
        // only reported.
        entries += camtEntry("<CdtDbtInd>DBIT</CdtDbtInd><RvslInd>true</RvslInd><Sts>BOOK</Sts>",
                             "40", ref);
        entries += camtEntry("<CdtDbtInd>DBIT</CdtDbtInd><Sts>BOOK</Sts>", "7", ref);
        entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>PDNG</Sts>", "8", ref);
        entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "9", ref,
                             QStringLiteral("EUR"));
        // Twenty-six digits are one too few for a reference. The entry after it has the full
        // length but ends in 1 instead of 9.
        entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "10", ref.left(26));
        entries += camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "11",
                             ref.left(26) + QLatin1Char('1'));
        // Done on all entries at once, before parsing. The day must stay the 5th: the zone is
        // dropped, not converted.
        entries.replace("<Dt>2024-03-05</Dt>", "<Dt>2024-03-05+01:00</Dt>");
        const EsrFile f = parseEsrData(camtDocument(entries));
        QCOMPARE(f.format, EsrFile::Camt054);
        QCOMPARE(f.records.size(), 2);
        QCOMPARE(f.records.at(0).kind, EsrRecord::Credit);
        QCOMPARE(f.records.at(0).rappen, qint64(10050));
        QCOMPARE(f.records.at(0).date, QStringLiteral("20240305"));
        QCOMPARE(f.records.at(1).kind, EsrRecord::Reversal);
        QCOMPARE(f.records.at(1).rappen, qint64(4000));
        // Seven entries less the two booked ones: the debit, the pending one, EUR, the short
        // reference and the wrong check digit. They are reported in file order, so the last
        // message is about the check digit.
        QCOMPARE(f.notUnderstood.size(), 5);
        QVERIFY(f.notUnderstood.last().contains(QStringLiteral("Prüfziffer")));
        // Entries that were reported and not booked do not count as missing, or any file with a
        // debit would look incomplete.
        QCOMPARE(f.totalMismatch(), QString());

        // The data breaks off inside a closing tag, which is an error of the whole file and not a
        // line in notUnderstood.
        QVERIFY(!parseEsrData(camtDocument("<Ntry><Amt>1</Amt")).error.isEmpty());
    }

    // The ids of each notification, and whether the bank marks it as a duplicate of one sent
    // before: "DUPL" and "CODU" do, "COPY" (a copy for another party) does not, and the mark of
    // one notification does not reach the next.
    void camtNotificationIdsAndCopies()
    {
        const QByteArray entry
            = camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "1", QLatin1String(kEsrRef));
        QByteArray notifications;
        // The notification without a mark comes right after "DUPL", where a mark not reset would
        // be seen. All four hold the same payment, and the reader still returns four records: it
        // marks copies but does not remove them.
        for (const QByteArray &copy : QList<QByteArray>{"DUPL", "", "CODU", "COPY"})
            notifications
                += "<Ntfctn><Id>N-" + copy + "</Id>"
                   + (copy.isEmpty() ? QByteArray() : "<CpyDplctInd>" + copy + "</CpyDplctInd>")
                   + entry + "</Ntfctn>";
        const EsrFile f = parseEsrData(
            "<?xml version=\"1.0\"?><Document "
            "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\"><BkToCstmrDbtCdtNtfctn>"
            "<GrpHdr><MsgId>M-1</MsgId></GrpHdr>"
            + notifications + "</BkToCstmrDbtCdtNtfctn></Document>");
        QCOMPARE(f.records.size(), 4);
        QList<bool> copies;
        QStringList ids;
        for (const EsrRecord &r : f.records) {
            copies << r.copy;
            ids << r.messageId + QLatin1Char('/') + r.notificationId;
        }
        // The extra brackets are needed because the macro would otherwise split its arguments at
        // the commas inside the braces.
        QCOMPARE(copies, (QList<bool>{true, false, true, false}));
        QCOMPARE(ids, (QStringList{"M-1/N-DUPL", "M-1/N-", "M-1/N-CODU", "M-1/N-COPY"}));
    }

    // A batch entry whose transactions state their own direction: the credits are booked, a
    // debit marked as reversal is booked as the v11 reversal record is, a plain debit is
    // reported; the entry's net amount agrees with what was read. A debit entry holding
    // payments is read the same way.
    void camtMixedBatch()
    {
        const QString refA = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000001), QStringLiteral("11"));
        const QString refB = Esr::referenceNumber(
            QString(), QDateTime::fromSecsSinceEpoch(1700000002), QStringLiteral("12"));
        // With empty indicators the transaction states no direction of its own and takes that of
        // its entry.
        auto tx = [](const QString &indicators, const QString &amount, const QString &reference) {
            return QStringLiteral("<TxDtls><Amt Ccy=\"CHF\">%1</Amt>%2<RmtInf><Strd><CdtrRefInf>"
                                  "<Ref>%3</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>")
                .arg(amount, indicators, reference);
        };
        auto entry = [](const QString &indicators, const QString &amount, int count,
                        const QString &transactions) {
            // The transactions are filled in last, after the count, so nothing in them can be
            // taken for one of the earlier place markers.
            return QStringLiteral("<Ntry><Amt Ccy=\"CHF\">%1</Amt>%2<Sts>BOOK</Sts><ValDt><Dt>"
                                  "2024-03-05</Dt></ValDt><NtryDtls><Btch><NbOfTxs>%3</NbOfTxs>"
                                  "</Btch>%4</NtryDtls></Ntry>")
                .arg(amount, indicators)
                .arg(count)
                .arg(transactions);
        };
        const QString crdt = QStringLiteral("<CdtDbtInd>CRDT</CdtDbtInd>");
        const QString dbit = QStringLiteral("<CdtDbtInd>DBIT</CdtDbtInd>");
        const QString reversed = dbit + QStringLiteral("<RvslInd>true</RvslInd>");
        // 100 + 250 - 50 - 20 = 280 in; then 10 - 40 = 30 out.
        const QString entries = entry(crdt, QStringLiteral("280.00"), 4,
                                      tx(QString(), QStringLiteral("100.00"), refA)
                                          + tx(crdt, QStringLiteral("250.00"), refB)
                                          + tx(dbit, QStringLiteral("50.00"), refB)
                                          + tx(reversed, QStringLiteral("20.00"), refA))
                                + entry(dbit, QStringLiteral("30.00"), 2,
                                        tx(reversed, QStringLiteral("40.00"), refB)
                                            + tx(crdt, QStringLiteral("10.00"), refA));
        const EsrFile camt = parseEsrData(camtDocument(entries.toUtf8()));
        QCOMPARE(camt.error, QString());
        QCOMPARE(camt.totalMismatch(), QString());
        // The net of both entries, 280.00 in less 30.00 out. The plain debit of 50.00 is part of
        // it although it is not booked, and it is also among the 6 transactions counted next.
        QCOMPARE(camt.totalRappen, qint64(25000));
        QCOMPARE(camt.totalCount, qint64(6));
        QCOMPARE(camt.notUnderstood,
                 QStringList{QStringLiteral("Eintrag 1, Buchung 3: Belastung, nicht verbucht.")});

        auto line = [](const QString &code, const QString &reference, qint64 rappen) -> QString {
            return code + QStringLiteral("010062182") + reference
                   + QString::number(rappen).rightJustified(10, QLatin1Char('0'))
                   + QStringLiteral("0000  0000240305240305240305")
                   + QStringLiteral("9999999950000000000000000\n");
        };
        // The same five bookings as record lines: credits of 100, 250 and 10 and reversals of 20
        // and 40. The plain debit of 50 has no counterpart.
        const QString v11 = line("002", refA, 10000) + line("002", refB, 25000)
                            + line("005", refA, 2000) + line("005", refB, 4000)
                            + line("002", refA, 1000);
        QCOMPARE(esrKeys(camt), esrKeys(parseEsrData(v11.toLatin1())));
    }

    // Hostile notifications: a signed amount, a payment in several detail blocks, a reference in
    // its printed groups, and elements nested far below an entry.
    void camtHostile()
    {
        const QString ref = QLatin1String(kEsrRef);
        const QByteArray negative = camtDocument(
            camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "10.00", ref)
            + camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "-123.05", ref));
        // A signed amount makes the whole file fail, so the correct first entry is not booked
        // either. The message names the entry and quotes the amount, so that it can be found.
        const EsrFile signedFile = parseEsrData(negative);
        QVERIFY(signedFile.error.contains(QStringLiteral("Eintrag 2")));
        QVERIFY(signedFile.error.contains(QStringLiteral("-123.05")));
        QVERIFY(signedFile.records.isEmpty());

        // A declaration padded beyond a quick look, naming UTF-16LE for the rest: the parser
        // would read an entity declaration the limits never saw. Refused, nothing booked.
        QString body = QString::fromUtf8(camtDocument(
            camtEntry("<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>", "10.00", ref)));
        // An XML declaration may stand only at the very start, and this test puts its own in
        // front, so the one from camtDocument() has to go, including its closing two characters.
        if (body.startsWith(QLatin1String("<?xml")))
            body.remove(0, body.indexOf(QLatin1String("?>")) + 2);
        // A comment whose UTF-16LE bytes spell "camt.054", so that the file is read as camt.
        QString spelled;
        // Packs two letters into one UTF-16 unit with the first in the low byte: "ca" becomes
        // 0x6163, which is written out as 63 61, the bytes of "ca" again.
        for (const char *pair : {"ca", "mt", ".0", "54"})
            spelled += QChar(ushort(uchar(pair[0]) | uchar(pair[1]) << 8));
        body.prepend(QStringLiteral("<!DOCTYPE Document [<!ENTITY r \"AAAAAAAA\">]><!--")
                     + spelled + QStringLiteral("-->"));
        QByteArray padded = QByteArray("<?xml version=\"1.0\"") + QByteArray(600, ' ')
                            + QByteArray(" encoding=\"UTF-16LE\"?>");
        // Writes the low byte first whatever the machine's byte order is. The comma joins both
        // additions into the single statement of the loop.
        for (const QChar c : qAsConst(body))
            padded += char(c.unicode() & 0xFF), padded += char(c.unicode() >> 8);
        const EsrFile declared = parseEsrData(padded);
        // The text is checked and not just its presence, so that the refusal is the expected one
        // and not some other parse error.
        QVERIFY2(declared.error.contains(QStringLiteral("nicht gelesen")),
                 qPrintable(declared.error));
        QVERIFY(declared.records.isEmpty());

        // One entry, two NtryDtls blocks of one transaction each: the batches add up to 2.
        const QString block = QStringLiteral(
            "<NtryDtls><Btch><NbOfTxs>1</NbOfTxs></Btch><TxDtls><Amt Ccy=\"CHF\">%1</Amt>"
            "<RmtInf><Strd><CdtrRefInf><Ref>%2</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
            "</NtryDtls>");
        const QString grouped = Esr::formattedReference(ref);
        // Makes sure the reference really has blanks in it; otherwise the comparison with the
        // plain one below would prove nothing.
        QVERIFY(grouped.contains(QLatin1Char(' ')));
        const QByteArray twoBlocks
            = camtDocument(QStringLiteral("<Ntry><Amt Ccy=\"CHF\">30.00</Amt><CdtDbtInd>CRDT"
                                          "</CdtDbtInd><Sts>BOOK</Sts><ValDt><Dt>2024-03-05</Dt>"
                                          "</ValDt>%1%2</Ntry>")
                               .arg(block.arg(QStringLiteral("10.00"), ref),
                                    block.arg(QStringLiteral("20.00"), grouped))
                               .toUtf8());
        const EsrFile batches = parseEsrData(twoBlocks);
        QCOMPARE(batches.error, QString());
        QCOMPARE(batches.totalCount, qint64(2));
        QCOMPARE(batches.totalMismatch(), QString());
        QCOMPARE(batches.records.size(), 2);
        // The blanks are removed on reading, so a grouped reference finds the same invoice as a
        // plain one.
        QCOMPARE(batches.records.at(1).reference, ref);
        QCOMPARE(batches.records.at(1).rappen, qint64(2000));

        // 100,000 levels inside an entry: refused at once, not walked level by level.
        const int levels = 100000;
        QByteArray deep = "<Ntry><Amt Ccy=\"CHF\">1.00</Amt>";
        // Seven bytes a level, three for the opening tag and four for the closing one, and some
        // room for the entry around them.
        deep.reserve(levels * 7 + 200);
        for (int i = 0; i < levels; ++i)
            deep += "<a>";
        for (int i = 0; i < levels; ++i)
            deep += "</a>";
        deep += "</Ntry>";
        QElapsedTimer timer;
        timer.start();
        const EsrFile tooDeep = parseEsrData(camtDocument(deep));
        QVERIFY(!tooDeep.error.isEmpty());
        QVERIFY(tooDeep.records.isEmpty());
        QVERIFY2(timer.elapsed() < 20000, "a generous guard: linear work takes milliseconds");

        // An entry's currency of 100 KB and 2000 transactions without one of their own: each
        // transaction is refused for the currency, and the messages do not quote it 2000 times
        // (a 4 MB currency made terabytes).
        const QByteArray currency(100000, 'X');
        // The transactions give an amount without a Ccy attribute, so the entry's long currency
        // applies to them.
        const QByteArray manyInOne
            = camtDocument("<Ntry><Amt Ccy=\"" + currency
                           + "\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><ValDt><Dt>"
                             "2024-03-05</Dt></ValDt><NtryDtls>"
                           + QByteArray("<TxDtls><Amt>1.00</Amt></TxDtls>").repeated(2000)
                           + "</NtryDtls></Ntry>");
        const EsrFile foreign = parseEsrData(manyInOne);
        QVERIFY(foreign.records.isEmpty());
        QCOMPARE(foreign.notUnderstood.size(), 2000);
        QVERIFY2(foreign.notUnderstood.last().startsWith(
                     QStringLiteral("Eintrag 1, Buchung 2000: Währung XXX")),
                 qPrintable(foreign.notUnderstood.last().left(100)));
        // Quoted in full, the currency would make 2000 messages of 100 KB, about 200 MB in all.
        // The message may show its beginning but must stay short.
        for (const QString &message : foreign.notUnderstood)
            QVERIFY2(message.size() < 200, qPrintable(message.left(100)));
    }

    // A total record whose 12-digit count does not fit 32 bits: read as it stands.
    void totalCountOf64Bits()
    {
        // The amount of 100.00 agrees with the total below, so the stated count is all that can be
        // reported.
        const QString line = QStringLiteral("002010062182") + QLatin1String(kEsrRef)
                             + QStringLiteral("0000010000") + QStringLiteral("0000  0000")
                             + QStringLiteral("240305240305240305")
                             + QStringLiteral("9999999950000000000000000");
        // 2^32 + 1 records stated: as an int this was 1 and the file passed as complete.
        const QString total = QStringLiteral("999010062182999999999999999999999999999")
                              + QStringLiteral("000000010000") + QStringLiteral("004294967297")
                              + QStringLiteral("240305");
        const EsrFile f = parseEsrData((line + QLatin1Char('\n') + total).toLatin1());
        QCOMPARE(f.records.size(), 1);
        // 4294967297 - 4294967296 = 1, exactly the number of records read, so a count cut to 32
        // bits would seem right.
        QCOMPARE(f.totalCount, Q_INT64_C(4294967297));
        QVERIFY(f.totalMismatch().contains(QStringLiteral("4294967297")));
    }

    // Amounts as people and files write them. A single decimal counts as tenths, so 21.2 is 2120
    // Rappen. Point and comma both separate the decimals, and a thousands mark is accepted only
    // before groups of three digits.
    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("rappen");
        QTest::newRow("whole") << "150" << true << qint64(15000);
        QTest::newRow("one decimal") << "21.2" << true << qint64(2120);
        QTest::newRow("no francs") << ".50" << true << qint64(50);
        QTest::newRow("comma and apostrophe") << "1'234,05" << true << qint64(123405);
        // The francs are zero here, so the sign cannot be taken from them and has to be kept
        // apart.
        QTest::newRow("negative") << "-0.05" << true << qint64(-5);
        QTest::newRow("marks between thousands") << "12'345'678.90" << true << qint64(1234567890);
        QTest::newRow("typographic mark") << QStringLiteral("1\u2019234.50") << true
                                          << qint64(123450);
        QTest::newRow("mark misplaced") << "1'23.05" << false << qint64(0);
        QTest::newRow("mark in a group of four") << "1'2345.00" << false << qint64(0);
        QTest::newRow("mark in front") << "'123.05" << false << qint64(0);
        QTest::newRow("mark behind") << "123'" << false << qint64(0);
        QTest::newRow("mark in the decimals") << "1.0'5" << false << qint64(0);
        // Refused and not rounded, since half a Rappen cannot be booked.
        QTest::newRow("three decimals") << "1.005" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, rappen);
        // Starts with the opposite of what is expected, so the test fails if parse() leaves the
        // flag untouched.
        bool good = !ok;
        // A text that is refused gives 0, which is a valid amount too, so callers need the flag to
        // tell the two apart.
        QCOMPARE(EsrAmounts::parse(text, &good), rappen);
        QCOMPARE(good, ok);
        // What text() writes must be read back as the same number, the negative amount included.
        if (ok)
            QCOMPARE(EsrAmounts::parse(EsrAmounts::text(rappen)), rappen);
    }
};

// The class is declared in a source file, so its meta-object code has to be included below, after
// the class, or the Q_OBJECT parts would be undefined at link time.
VESK_TEST(TestEsrFile)
#include "tst_esrfile.moc"
