// The invoice writer on a real practice database: documents read back with poppler, the stored
// rows, the coding line, page breaks, failures.
#include "invoicefixture.h"
#include "pdfreadback.h"

#include "esrreference.h"
#include "invoicewriter.h"
#include "numbers.h"
#include "sqltransaction.h"

#include "testregistry.h"

#include <QImage>
#include <cmath>
#include <QtTest>

using namespace PdfReadBack;

namespace {

// The coding line at the foot of a page: baseline 297 - 278.5 = 18.5 mm.
QString codingLineOf(const Pdf &pdf, int page)
{
    return pdf.stripText(page, 16, 23);
}

QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}


} // namespace

class TestInvoiceWriter : public QObject
{
    Q_OBJECT
private slots:
    void storesTheFiveDocumentsAndTheArchiveRows()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral(" 17 "));
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error + QLatin1Char(' ') + result.detail));

        // The number is stored without its blanks.
        const QList<QByteArray> pdfs = f.storedPdfs(QStringLiteral("17"));
        QCOMPARE(pdfs.size(), 5);
        QCOMPARE(pdfs.at(0), result.documents.original);
        QCOMPARE(pdfs.at(4), result.documents.copyEsr);
        for (const QByteArray &bytes : pdfs)
            QCOMPARE(Pdf(bytes).pages(), 1);

        const Pdf original(pdfs.at(0));
        const QString text = original.text(0);
        for (const char *expected :
             {"Arztrechnung", "Release 4.0", "00.0010", "00.0020", "2321636", "16.56", "33.13",
              "4.70", "Anna", "Muster", "7601003000015", "Zahlung innert 30 Tagen",
              "Eine Rechnung, 1 Seite."})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        const QList<Word> words = original.words(0);
        // Total and amount due rounded to 5 Rappen; the parts, the VAT row at rate 0 and its
        // total to the Rappen, as the invoice row and both XML requests carry them; the
        // medicament under tariff 403 or, with no medicament database, the code looked up gives
        // nothing.
        QCOMPARE(count(words, QStringLiteral("54.40")), 2);
        const VatTable vat = vatTable(words);
        QCOMPARE(vat.rows.size(), 1);
        QCOMPARE(vat.rows.first().code, QStringLiteral("0"));
        QCOMPARE(vat.rows.first().rate, QStringLiteral("0"));
        QCOMPARE(vat.rows.first().amount, QStringLiteral("54.39"));
        QCOMPARE(vat.rows.first().vat, QStringLiteral("0.00"));
        QCOMPARE(vat.totalAmount, QStringLiteral("54.39"));
        QCOMPARE(vat.totalVat, QStringLiteral("0.00"));
        const TotalsBlock totals = totalsBlock(words);
        QCOMPARE(totals.al, QStringLiteral("27.82"));
        QCOMPARE(totals.tl, QStringLiteral("21.87"));
        QCOMPARE(totals.medi, QStringLiteral("4.70"));
        QCOMPARE(totals.pfl, QStringLiteral("54.39"));
        QCOMPARE(totals.total, QStringLiteral("54.40"));
        QCOMPARE(totals.due, QStringLiteral("54.40"));
        QCOMPARE(count(words, QStringLiteral("001")), 2);
        QVERIFY(!original.hasEmbeddedOcrb());
        // The copy: its own title, the watermark, no payment lines.
        const QString copyText = Pdf(pdfs.at(1)).text(0);
        QVERIFY(copyText.contains(QStringLiteral("Rückforderungsbeleg")));
        // The watermark is the only outline text (besides the label of row 19).
        QCOMPARE(contentStreams(pdfs.at(1)).count("(Rechnungskopie) Tj"), 2);
        QCOMPARE(contentStreams(pdfs.at(1)).count("1 Tr\n"), 1);
        QCOMPARE(contentStreams(pdfs.at(0)).count("1 Tr\n"), 0);
        QVERIFY(!copyText.contains(QLatin1String("Zahlung innert")));

        // r_vesk: the archive row.
        f.db()->exec(QStringLiteral("SELECT nr,esr,storno,release,art,kopie,vergart,pat_nr,"
                                    "gesamt_betrag,tarmed_al_betrag,tarmed_tl_betrag,"
                                    "medi_betrag,ref FROM r_vesk;"));
        QCOMPARE(f.db()->rowCount(), 1);
        const QStringList row = f.db()->rows().at(0);
        QCOMPARE(row.mid(0, 1), QStringList{"17"});
        QCOMPARE(row.mid(2, 7),
                 (QStringList{"0", "4.0", "385", "0", "TG", "1", "54.40"}));
        QCOMPARE(row.mid(9, 3), (QStringList{"27.82", "21.87", "4.7"}));
        QCOMPARE(row.at(12), QString::number(r.invoiceTime.toSecsSinceEpoch()));

        // Coding lines: the typed one stored and printed on the TG copy, "01" on the others.
        const QString esr = row.at(1);
        QCOMPARE(esr, result.documents.esr);
        const QString reference = Esr::referenceNumber(QStringLiteral("123456"), r.invoiceTime,
                                                       QStringLiteral("17"));
        QCOMPARE(esr, QStringLiteral("04") + QStringLiteral("0000005440")
                          + QString::number(esrCheckDigit(QStringLiteral("040000005440")))
                          + QLatin1Char('>') + reference + QStringLiteral("+ 010012341>"));
        QCOMPARE(reference.right(1), QString::number(esrCheckDigit(reference.left(26))));
        // 010000005440 has the check digit 0.
        const QString line01 = QStringLiteral("0100000054400>") + reference
                               + QStringLiteral("+ 010012341>");
        QCOMPARE(result.documents.codingLine01, line01);

        const Pdf originalEsr(pdfs.at(3));
        const Pdf copyEsr(pdfs.at(4));
        QCOMPARE(codingLineOf(originalEsr, 0), withoutBlanks(line01));
        QCOMPARE(codingLineOf(copyEsr, 0), withoutBlanks(esr));
        QVERIFY(codingLineOf(original, 0).isEmpty());
        QVERIFY(originalEsr.hasEmbeddedOcrb());
        QVERIFY(copyEsr.hasEmbeddedOcrb());

        // The slip: amounts in their boxes, reference, coding line.
        const Pdf slip(pdfs.at(2));
        QVERIFY(slip.hasEmbeddedOcrb());
        const QList<Word> slipWords = slip.words(0);
        QVERIFY(slip.text(0).contains(Esr::formattedReference(reference)));
        QCOMPARE(slip.stripText(0, 16, 21), withoutBlanks(line01));
        // Francs "54" right-aligned at 38 and 99 mm, centimes "40" at 54 and 114.5 mm, one
        // character per box 5.1 mm apart.
        const struct { const char *digit; double rightEnd; } boxes[] = {
            {"4", 38.0}, {"5", 32.9}, {"4", 99.0}, {"5", 93.9},
            {"0", 54.0}, {"4", 48.9}, {"0", 114.5}, {"4", 109.4}};
        for (const auto &box : boxes) {
            bool found = false;
            for (const Word &w : slipWords)
                found |= w.text == QLatin1String(box.digit) && qAbs(w.right - box.rightEnd) < 0.3;
            QVERIFY2(found, qPrintable(QString::number(box.rightEnd)));
        }
        QVERIFY(!slip.text(0).contains(QLatin1String("CHF")));
        QVERIFY(slip.text(0).contains(QLatin1String("Berner Bank")));
        QVERIFY(slip.text(0).contains(QLatin1String("01-001234-1")));

        // The parties: patient, the biller once (all numbers equal), the payer.
        QCOMPARE(f.rowCount(QStringLiteral("r_patienten_1_vesk"), QStringLiteral("r_nr = 17")), 1);
        f.db()->exec(QStringLiteral("SELECT nr,ean,tel2P,name FROM r_therapeuten_1_vesk;"));
        QCOMPARE(f.db()->rows(),
                 (QList<QStringList>{{"1", "7601000000001", "Rechnungssteller", "Arzt"}}));
        f.db()->exec(QStringLiteral("SELECT r_nr,nr,firma_bez FROM r_zahler_1_vesk;"));
        QCOMPARE(f.db()->rows(), (QList<QStringList>{{"17", "30001", "Krankenkasse Muster"}}));
    }

    void therapistRolesAndPayerFallbacks()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("5"));
        r.invoiceData[QStringLiteral("chefLeist")] = QStringLiteral("2");
        r.invoiceData[QStringLiteral("chefLeistCopy")] = QStringLiteral("2");
        r.invoiceData[QStringLiteral("chefEZ")] = QStringLiteral("9"); // not found: no row
        r.invoiceData[QStringLiteral("zahlNr")] = QStringLiteral("777");
        QVERIFY(writeInvoiceDocuments(r, f.settings()).ok);
        f.db()->exec(QStringLiteral("SELECT nr,tel2P FROM r_therapeuten_1_vesk ORDER BY rowid;"));
        QCOMPARE(f.db()->rows(),
                 (QList<QStringList>{{"1", "Rechnungssteller"},
                                     {"2", "Leistungserbringer"},
                                     {"2", "LeistungserbringerCopy"}}));
        // Payer 777 is unknown: found again by its GLN.
        f.db()->exec(QStringLiteral("SELECT nr FROM r_zahler_1_vesk;"));
        QCOMPARE(f.db()->rows(), (QList<QStringList>{{"30001"}}));

        // Neither number nor GLN: a row with the invoice number and the (blank) payer number only;
        // a blank GLN does not pick some payer without one.
        f.db()->exec(QStringLiteral("INSERT INTO zahler_2_vesk (nr,ean) VALUES (30002,'');"));
        InvoiceWriteRequest unknown = f.request(QStringLiteral("6"));
        unknown.invoiceData[QStringLiteral("zahlNr")] = QStringLiteral(" ");
        unknown.invoiceData[QStringLiteral("zEan")] = QString();
        QVERIFY(writeInvoiceDocuments(unknown, f.settings()).ok);
        f.db()->exec(QStringLiteral("SELECT nr,ean FROM r_zahler_1_vesk WHERE r_nr = 6;"));
        QCOMPARE(f.db()->rowCount(), 1);
        QCOMPARE(f.db()->rows().at(0).at(1), QString());
    }

    // The case's payer number now belongs to another insurer (a partner list renumbered by an
    // older version): the archive copies the insurer of the case's GLN, which the invoice names.
    void payerTakenByTheCaseGln()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        f.db()->exec(QStringLiteral("INSERT INTO zahler_2_vesk (nr,ean,firma_bez) VALUES "
                                    "(33005,'7601000010004','Kasse E'),"
                                    "(33006,'7601000010005','Kasse F');"));
        QCOMPARE(f.db()->lastError(), QString());
        InvoiceWriteRequest r = f.request(QStringLiteral("7"));
        r.invoiceData[QStringLiteral("zahlNr")] = QStringLiteral("33005");
        r.invoiceData[QStringLiteral("zEan")] = QStringLiteral("7601000010005");
        QVERIFY(writeInvoiceDocuments(r, f.settings()).ok);
        // Number and GLN agree: that payer.
        InvoiceWriteRequest agreeing = f.request(QStringLiteral("8"));
        agreeing.invoiceData[QStringLiteral("zahlNr")] = QStringLiteral("33005");
        agreeing.invoiceData[QStringLiteral("zEan")] = QStringLiteral("7601000010004");
        QVERIFY(writeInvoiceDocuments(agreeing, f.settings()).ok);
        f.db()->exec(QStringLiteral("SELECT r_nr,nr,ean,firma_bez FROM r_zahler_1_vesk "
                                    "ORDER BY r_nr;"));
        QCOMPARE(f.db()->rows(),
                 (QList<QStringList>{{"7", "33006", "7601000010005", "Kasse F"},
                                     {"8", "33005", "7601000010004", "Kasse E"}}));
    }

    void pageBreaks_data()
    {
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("pages");
        QTest::newRow("11") << 11 << 1;
        QTest::newRow("12") << 12 << 2;
        QTest::newRow("38") << 38 << 2;
        QTest::newRow("39") << 39 << 3;
        QTest::newRow("66") << 66 << 4;
    }
    void pageBreaks()
    {
        QFETCH(int, positions);
        QFETCH(int, pages);
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        r.positions = InvoiceFixture::tenFrancPositions(positions);
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 0);
        QCOMPARE(result.documents.pages, pages);
        const Pdf original(result.documents.original);
        QCOMPARE(original.pages(), pages);
        QCOMPARE(Pdf(result.documents.copyEsr).pages(), pages);
        QCOMPARE(Pdf(result.documents.slip).pages(), 1);

        // Every position once, the subtotals of the pages before the last, the totals last.
        QString all;
        for (int p = 0; p < pages; ++p)
            all += original.text(p);
        for (int i = 1; i <= positions; ++i)
            QVERIFY2(all.contains(QStringLiteral("Leistung %1\n").arg(i))
                         || all.contains(QStringLiteral("Leistung %1 ").arg(i)),
                     qPrintable(QString::number(i)));
        const QString total = QString::number(positions * 10) + QStringLiteral(".00");
        for (int p = 0; p + 1 < pages; ++p) {
            int last = qMin(positions, 15 + p * 27);
            const QString subtotal = QString::number(last * 10) + QStringLiteral(".00");
            QVERIFY2(original.text(p).contains(QStringLiteral("Zwischentotal")), "subtotal");
            QCOMPARE(count(original.words(p), subtotal), 1);
            QVERIFY(!original.text(p).contains(QStringLiteral("Fälliger Betrag")));
        }
        const QList<Word> lastWords = original.words(pages - 1);
        QVERIFY(original.text(pages - 1).contains(QStringLiteral("Fälliger Betrag")));
        QVERIFY(count(lastWords, total) >= 3);
        QCOMPARE(codingLineOf(Pdf(result.documents.originalEsr), pages - 1),
                 withoutBlanks(result.documents.codingLine01));
        // Page numbers per document, from "01".
        QCOMPARE(count(original.words(pages - 1),
                       QString::number(pages).rightJustified(2, QLatin1Char('0'))),
                 1);
    }

    void failureLeavesNoRows()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        // The payer archive cannot be written: the statements before it are undone too.
        f.db()->exec(QStringLiteral("DROP TABLE r_zahler_1_vesk;"));
        const InvoiceWriteResult result = writeInvoiceDocuments(f.request(), f.settings());
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(QLatin1String("nicht gespeichert")));
        QVERIFY(result.detail.contains(QLatin1String("r_zahler_1_vesk")));
        for (const char *table : {"r_pdf_vesk", "r_vesk", "r_patienten_1_vesk",
                                  "r_therapeuten_1_vesk"})
            QCOMPARE(f.rowCount(QLatin1String(table)), 0);
    }

    void runsInsideTheCallersTransaction()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        {
            SqlTransaction transaction(f.db());
            QVERIFY(transaction.isActive());
            f.db()->exec(QStringLiteral("INSERT INTO r_opt_vesk (nr,opt) VALUES (1,'x');"));
            QVERIFY(writeInvoiceDocuments(f.request(), f.settings()).ok);
            QCOMPARE(f.rowCount(QStringLiteral("r_vesk")), 1);
            // No commit: the caller's later step failed.
        }
        QCOMPARE(f.rowCount(QStringLiteral("r_vesk")), 0);
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 0);
        QCOMPARE(f.rowCount(QStringLiteral("r_opt_vesk")), 0);
        {
            SqlTransaction transaction(f.db());
            QVERIFY(writeInvoiceDocuments(f.request(), f.settings()).ok);
            QVERIFY(transaction.commit());
        }
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 1);
        // The same number a second time is refused and changes nothing.
        const InvoiceWriteResult again = writeInvoiceDocuments(f.request(), f.settings());
        QVERIFY(!again.ok);
        QVERIFY(again.error.contains(QLatin1String("schon vergeben")));
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 1);
        QCOMPARE(f.rowCount(QStringLiteral("r_vesk")), 1);
    }

    void amountDue()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("8"));
        r.noStore = true;
        r.invoiceData[QStringLiteral("anzahlung")] = QStringLiteral("20.00");
        InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        QCOMPARE(result.documents.dueText, QStringLiteral("34.40"));
        QVERIFY(result.documents.codingLine01.startsWith(QLatin1String("010000003440")));
        QCOMPARE(count(Pdf(result.documents.original).words(0), QStringLiteral("20.00")), 1);
        // Without VAT too, the VAT table holds what was billed (its row and its total), not the
        // due after the prepayment: 54.40 in the total rounded to 5 Rappen, the exact 54.39 in
        // PFL and both VAT lines; 34.40 once, due.
        QCOMPARE(count(Pdf(result.documents.original).words(0), QStringLiteral("54.40")), 1);
        QCOMPARE(count(Pdf(result.documents.original).words(0), QStringLiteral("54.39")), 3);
        QCOMPARE(count(Pdf(result.documents.original).words(0), QStringLiteral("34.40")), 1);

        // Paid in full: nothing is due, and the slip does not ask for the total again.
        r.invoiceData[QStringLiteral("anzahlung")] = QStringLiteral("54.40");
        result = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.documents.dueText, QStringLiteral("0.00"));
        QVERIFY(result.documents.codingLine01.startsWith(QLatin1String("010000000000")));

        // More paid than owed: no slip can carry a negative amount; nothing is drawn or stored.
        r.noStore = false;
        r.invoiceData[QStringLiteral("anzahlung")] = QStringLiteral("60");
        result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(QLatin1String("-5.60")));
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 0);

        // A negative quantity is named as such, not as a deposit to check.
        r.invoiceData[QStringLiteral("anzahlung")] = QStringLiteral("0");
        QList<ServicePosition> negative = InvoiceFixture::tenFrancPositions(1);
        negative.first().anzahl = QStringLiteral("-2");
        negative.first().total = QStringLiteral("-20.00");
        r.positions = negative;
        result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QLatin1String("Anzahl der Leistungen"))
                     && !result.error.contains(QLatin1String("Anzahlung")),
                 qPrintable(result.error));
    }

    // The totals block prints the invoice's parts to the Rappen, as the invoice row stores them:
    // the parts by kind count every position of their kind, "davon PFL" the obligatory ones
    // (neither "#" nor the older "*"); only the total and the amount due are rounded to 5 Rappen.
    void totalsBlockCarriesTheInvoiceParts()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("9"));
        r.positions = InvoiceFixture::mixedPositions();
        r.invoiceData[QStringLiteral("anzahlung")] = QStringLiteral("50.00");
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error + QLatin1Char(' ') + result.detail));
        const QList<Word> words = Pdf(result.documents.original).words(0);
        const TotalsBlock t = totalsBlock(words);
        const QStringList printed{t.al, t.pointsAl, t.tl, t.pointsTl, t.medi, t.lab, t.other,
                                  t.physio, t.migel, t.total, t.pfl, t.deposit, t.due};
        QCOMPARE(printed, (QStringList{"27.82", "31.26", "21.87", "24.57", "4.82", "25.00", "54.05",
                                       "0.00", "0.00", "133.55", "89.62", "50.00", "83.55"}));
        // The P column: 1 for the rows not obligatory ("#" and "*"), 0 for the others.
        QStringList marks;
        for (const char *nr : {"00.0010", "00.0020", "2321636", "9999", "1234.00", "9998"}) {
            const Word number = find(words, QLatin1String(nr));
            QString mark;
            for (const Word &w : words) {
                if (std::fabs(w.bottom - number.bottom) < 0.8 && w.right > number.left + 129
                    && w.right < number.left + 132)
                    mark = w.text;
            }
            marks << mark;
        }
        QCOMPARE(marks, (QStringList{"0", "1", "0", "0", "0", "1"}));

        f.db()->exec(QStringLiteral("SELECT tarmed_al_betrag,tarmed_tl_betrag,medi_betrag,labor_betrag,"
                                    "uebrige_betrag,npfl_betrag,tarmed_al_tpsum,tarmed_tl_tpsum,"
                                    "mwst1,mwst2,gesamt_betrag FROM r_vesk WHERE nr = '9';"));
        QStringList row;
        for (const QString &v : f.db()->rows().value(0))
            row << QString::number(v.toDouble(), 'f', 2);
        QCOMPARE(row, (QStringList{"27.82", "21.87", "4.82", "25.00", "54.05", "43.94", "31.26",
                                   "24.57", "4.05", "0.12", "133.55"}));
    }

    // Each row shows its own numbers: a blank TL tax-point count or tax-point value stays blank
    // instead of showing the row above's; an invoice without VAT names no other rate than 0.
    void blankCellsShowNoOtherRowsValues()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("10"));
        r.noStore = true;
        ServicePosition plain = InvoiceFixture::mainRoadPositions().at(0);
        plain.pos_nr = QStringLiteral("00.0015");
        plain.tpal = QStringLiteral("5.00");
        plain.tptl = QString();
        plain.tpw = QString();
        plain.total = QStringLiteral("5.00");
        r.positions = InvoiceFixture::mainRoadPositions().mid(0, 1) << plain;
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error));
        const QList<Word> words = Pdf(result.documents.original).words(0);
        const Word number = find(words, QStringLiteral("00.0015"));
        QVERIFY(!number.text.isEmpty());
        QStringList line;
        for (const Word &w : words) {
            if (std::fabs(w.bottom - number.bottom) < 0.8)
                line << w.text;
        }
        QVERIFY2(!line.contains(QStringLiteral("8.19")), qPrintable(line.join(QLatin1Char(' '))));
        QVERIFY2(!line.contains(QStringLiteral("0.89")), qPrintable(line.join(QLatin1Char(' '))));
        QVERIFY2(line.contains(QStringLiteral("5.00")), qPrintable(line.join(QLatin1Char(' '))));
        QCOMPARE(count(words, QStringLiteral("7.4")), 0);
        QCOMPARE(count(words, QStringLiteral("2.4")), 0);
    }

    // With VAT and a prepayment the VAT table's total is the sum of its rate rows (what was
    // billed); the amount due stands on its own line.
    void vatTableTotalWithPrepayment()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("8"));
        r.noStore = true;
        ServicePosition medi;
        medi.liste = QStringLiteral("Medi");
        medi.datum = QStringLiteral("02.11.2026");
        medi.pos_nr = QStringLiteral("2321636");
        medi.pos_text = QStringLiteral("Medikament");
        medi.anzahl = QStringLiteral("1");
        medi.tpal = QStringLiteral("17.27");
        medi.preis = QStringLiteral("17.27");
        medi.total = QStringLiteral("17.27");
        medi.mwst = QStringLiteral("2.6");
        r.positions = InvoiceFixture::tenFrancPositions(2) << medi;
        r.invoiceData[QStringLiteral("anzahlung")] = QStringLiteral("10.00");
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.documents.dueText, QStringLiteral("27.25"));
        const QList<Word> words = Pdf(result.documents.original).words(0);
        // The VAT table's total and "davon PFL" (the obligatory positions, to the Rappen).
        QCOMPARE(count(words, QStringLiteral("37.27")), 2);
        QCOMPARE(totalsBlock(words).pfl, QStringLiteral("37.27"));
        QCOMPARE(count(words, QStringLiteral("27.25")), 1);
    }

    // The slip's amount field has ten digits: an invoice over 99'999'999.99 is refused by name
    // and nothing is stored; the largest one that fits is made.
    void amountBeyondTheSlip_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("made");
        QTest::newRow("largest that fits") << "99999999.95" << true;
        QTest::newRow("one franc more") << "100000000.95" << false;
        QTest::newRow("400000 x 39.5060 x 6.89") << "108796985.55" << false;
    }
    void amountBeyondTheSlip()
    {
        QFETCH(QString, total);
        QFETCH(bool, made);
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request(QStringLiteral("8"));
        QList<ServicePosition> positions = InvoiceFixture::tenFrancPositions(1);
        positions.first().total = total;
        r.positions = positions;
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QCOMPARE(result.ok, made);
        QCOMPARE(f.rowCount(QStringLiteral("r_vesk")), made ? 1 : 0);
        if (made) {
            QVERIFY(result.documents.codingLine01.startsWith(QStringLiteral("01999999999")));
        } else {
            QVERIFY2(result.error.contains(QStringLiteral("Rechnung 8"))
                         && result.error.contains(QStringLiteral("zu gross")),
                     qPrintable(result.error));
        }
    }

    // A participant number no bank reads, or one whose check digit is wrong, is never printed:
    // the invoice is refused naming the setting.
    void unreadableParticipantIsRefused_data()
    {
        QTest::addColumn<QString>("participant");
        QTest::newRow("two groups") << "6218-2";
        QTest::newRow("points") << "01.6218.2";
        QTest::newRow("wrong check digit") << "01-6218-3";
    }
    void unreadableParticipantIsRefused()
    {
        QFETCH(QString, participant);
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriterSettings settings = f.settings();
        settings.esrParticipant = participant;
        const InvoiceWriteResult result
            = writeInvoiceDocuments(f.request(QStringLiteral("8")), settings);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(participant), qPrintable(result.error));
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")), 0);
        settings.esrParticipant = QStringLiteral("01-6218-2");
        QVERIFY(writeInvoiceDocuments(f.request(QStringLiteral("8")), settings).ok);
    }

    void previewAndReminderWriteNothing()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest preview = f.request(QStringLiteral("9"));
        preview.noStore = true;
        preview.preview = true;
        InvoiceWriteResult result = writeInvoiceDocuments(preview, f.settings());
        QVERIFY(result.ok);
        QCOMPARE(Pdf(result.documents.viewer).pages(), 3);
        // The preview mark: outline text, turned by 60 degrees (poppler's text leaves it out).
        QVERIFY(contentStreams(result.documents.viewer).contains("1 Tr\n0.4 g\n0.4 G\n58 Tz\nBT\n"));
        QCOMPARE(contentStreams(result.documents.viewer).count("(Vorschau) Tj"), 3);
        QCOMPARE(result.documents.viewerCaption,
                 QStringLiteral(" Vorschau Rechnung Test-Nr. 9, Anna Muster, geb. 02.03.1965"));

        InvoiceWriteRequest reminder = f.request(QStringLiteral("9"));
        reminder.noStore = true;
        reminder.reminder = true;
        reminder.positions = InvoiceFixture::tenFrancPositions(12);
        reminder.invoiceData[QStringLiteral("titelErsteRechMi")] = QStringLiteral("2. Mahnung");
        result = writeInvoiceDocuments(reminder, f.settings());
        QVERIFY(result.ok);
        const Pdf pdf(result.documents.viewer);
        QCOMPARE(pdf.pages(), 3);
        QVERIFY(pdf.text(0).contains(QLatin1String("2. Mahnung")));
        QVERIFY(pdf.text(0).contains(
            QStringLiteral("30.11.2026 / ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
        QVERIFY(!contentStreams(result.documents.viewer).contains("(Vorschau) Tj"));
        QCOMPARE(result.documents.viewerCaption,
                 QStringLiteral(" 2. Mahnung Rechnung-Nr. 9, Anna Muster, geb. 02.03.1965"));
        QCOMPARE(f.rowCount(QStringLiteral("r_pdf_vesk")) + f.rowCount(QStringLiteral("r_vesk")), 0);
    }

    void dayClinicReminderNamesItselfAndTarmedRowsKeepTheirColumns()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.folder().write(QStringLiteral("vesk.ini"), "[VESK_TYPE]\nTAGESKLINIK = ON\n"));
        InvoiceWriteRequest reminder = f.request(QStringLiteral("9"));
        reminder.noStore = true;
        reminder.reminder = true;
        reminder.positions = InvoiceFixture::tenFrancPositions(1);
        reminder.invoiceData[QStringLiteral("titelErsteRechMi")] = QStringLiteral("1. Mahnung");
        const InvoiceWriteResult result = writeInvoiceDocuments(reminder, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error));
        const QString text = Pdf(result.documents.viewer).text(0);
        QVERIFY2(text.contains(QLatin1String("1. Mahnung")), qPrintable(text));
        // The TARMED row: its number, its TL points and scale factor.
        const QList<Word> words = Pdf(result.documents.viewer).words(0);
        QVERIFY(!find(words, QStringLiteral("00.0001")).text.isEmpty());
        QVERIFY(!find(words, QStringLiteral("4.00")).text.isEmpty());
    }

    void headerValues()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.folder().write(QStringLiteral("plz_kt.txt"), "3000 BE Bern\n8000 ZH Zuerich\n"));
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        r.lawCode = 2;
        r.invoiceData[QStringLiteral("NIF_IV")] = QStringLiteral("NIF4711");
        r.invoiceData[QStringLiteral("arztKanton")] = QStringLiteral(" ");
        r.invoiceData[QStringLiteral("arztPlz")] = QStringLiteral("8000");
        InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        for (const QByteArray *doc : {&result.documents.original, &result.documents.copy}) {
            const QList<Word> words = Pdf(*doc).words(0);
            QVERIFY(find(words, QStringLiteral("NIF4711")).text.size());
            const Word canton = find(words, QStringLiteral("ZH"));
            QVERIFY(!canton.text.isEmpty());
            QVERIFY(qAbs(canton.left - (15 + 50.5)) < 0.3);
            // Row 18: H - 18 * 4.109861 with H = 297 - 20.274652.
            QVERIFY(qAbs(canton.bottom - (276.725348 - 18 * 4.109861)) < 1.0);
        }
        // The title baseline with T = 10, L = 15.
        const Word title = find(Pdf(result.documents.original).words(0), QStringLiteral("Arztrechnung"));
        QVERIFY(qAbs(title.left - 17.0) < 0.3);
        QVERIFY(qAbs(title.bottom - 278.780278) < 1.5);

        // Without NIF_IV the provider's ZSR number stands in row 5.
        r.invoiceData[QStringLiteral("NIF_IV")] = QString();
        result = writeInvoiceDocuments(r, f.settings());
        QCOMPARE(count(Pdf(result.documents.original).words(0), QStringLiteral("Z123456")), 2);
    }

    // A long addressee name stays whole within the envelope's window, on both documents.
    void longAddresseeNameStaysInTheWindow()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        const QString name = QStringLiteral("Anna-Katharina Maria-Theresia Von Allmen-Wüthrich-Schneeberger-Oberholzer");
        r.addresseeLines1 = QStringList{QStringLiteral("Frau"), name, QStringLiteral("Bernstrasse 1"), QStringLiteral("3000 Bern")};
        r.addresseeLines2 = r.addresseeLines1;
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        for (const QByteArray *doc : {&result.documents.original, &result.documents.copy}) {
            const QList<Word> words = Pdf(*doc).words(0);
            const Word last = find(words, QStringLiteral("Allmen-Wüthrich-Schneeberger-Oberholzer"));
            QVERIFY(!last.text.isEmpty());
            const Word first = find(words, QStringLiteral("Anna-Katharina"));
            QVERIFY(!first.text.isEmpty());
            // The window: 85 mm from the address's left end (L 15 + 107.5).
            QVERIFY2(last.right <= 15 + 107.5 + 85 + 0.5, qPrintable(QString::number(last.right)));
            QVERIFY(qAbs(first.left - (15 + 107.5)) < 0.5);
            // The short lines keep their size: the street ends where it did.
            const Word street = find(words, QStringLiteral("Bernstrasse"));
            QVERIFY(street.top - street.bottom > last.top - last.bottom);
        }
    }

    // A long patient name ends before the payer's "EAN-Nr." on its row.
    void longPatientNameEndsBeforeTheLabel()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        r.invoiceData[QStringLiteral("patName")]
            = QStringLiteral("Von Allmen-Wüthrich-Schneeberger-Oberholzer-Zimmermann");
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY2(result.ok, qPrintable(result.error));
        const QList<Word> words = Pdf(result.documents.original).words(0);
        const Word name = find(words, QStringLiteral("Allmen-Wüthrich-Schneeberger-Oberholzer-Zimmermann"));
        QVERIFY(!name.text.isEmpty());
        Word label;
        for (const Word &w : words)
            if (w.text == QLatin1String("EAN-Nr.") && qAbs(w.bottom - name.bottom) < 1.0)
                label = w;
        QVERIFY(!label.text.isEmpty());
        QVERIFY2(name.right < label.left, qPrintable(QStringLiteral("%1 %2").arg(name.right).arg(label.left)));
    }

    // Letters beyond the 8-bit page reach the invoice as themselves, within the window.
    void addresseeWithLettersBeyondTheCodePage()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        r.addresseeLines1 = QStringList{QStringLiteral("Herr"), QString::fromUtf8("Łukasz Dvořák-Yılmaz"),
                                        QStringLiteral("Bernstrasse 1"), QStringLiteral("3000 Bern")};
        r.addresseeLines2 = r.addresseeLines1;
        const InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        for (const QByteArray *doc : {&result.documents.original, &result.documents.copy}) {
            const QList<Word> words = Pdf(*doc).words(0);
            const Word last = find(words, QString::fromUtf8("Dvořák-Yılmaz"));
            QVERIFY(!last.text.isEmpty());
            QVERIFY(!find(words, QString::fromUtf8("Łukasz")).text.isEmpty());
            QVERIFY2(last.right <= 15 + 107.5 + 85 + 0.5, qPrintable(QString::number(last.right)));
            QVERIFY(!find(words, QStringLiteral("Bernstrasse")).text.isEmpty());
        }
    }

    void logoAndFixedLabels()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        QImage logo(104, 56, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(f.folder().file(QStringLiteral("logo0000.jpg")), "JPG"));
        InvoiceWriterSettings s = f.settings();
        s.logoOn = true;
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        r.positions[0].pos_text = QString(130, QLatin1Char('x'));
        InvoiceWriteResult result = writeInvoiceDocuments(r, s);
        QVERIFY(result.ok);

        // The logo case: document 1 of a TG invoice, logo in the box, no release label, the page
        // label moved left.
        const Pdf original(result.documents.original);
        QVERIFY(result.documents.original.contains("/Subtype /Image"));
        QVERIFY(!original.text(0).contains(QLatin1String("Release 4.0")));
        QVERIFY(qAbs(find(original.words(0), QStringLiteral("Seite")).left - (15 + 114.5)) < 0.3);
        QVERIFY(!result.documents.copy.contains("/Subtype /Image"));
        QVERIFY(Pdf(result.documents.copy).text(0).contains(QLatin1String("Release 4.0")));

        // A 130-character text keeps 122 characters and "..."; empty fax and e-mail keep their
        // labels.
        const QList<Word> copyWords = Pdf(result.documents.copy).words(0);
        QVERIFY(!find(copyWords, QString(122, QLatin1Char('x')) + QStringLiteral("...")).text.isEmpty());
        QCOMPARE(count(copyWords, QStringLiteral("Fax:")), 2);
        QCOMPARE(count(copyWords, QStringLiteral("E-mail:")), 2);

        // A TP invoice never takes the logo layout.
        r.invoiceData[QStringLiteral("verguetungArt")] = QStringLiteral("TP");
        result = writeInvoiceDocuments(r, s);
        QVERIFY(!result.documents.original.contains("/Subtype /Image"));
        QVERIFY(Pdf(result.documents.original).text(0).contains(QLatin1String("Release 4.0")));
        QVERIFY(!Pdf(result.documents.original).text(0).contains(QLatin1String("Zahlung innert")));
    }

    void slipLayoutFile()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        // A layout with the currency groups filled in and the coding line moved to 190 mm.
        QStringList values = QString::fromLatin1(
            "0,55,4.0,201.0,8.0,4.0,215.0,9.0,31.0,236.0,9.0,20.0,245.0,9.0,38.0,245.0,11.9,54.0,"
            "245.0,11.9,4.5,253.5,7.0,4.0,260.0,11.0,64.0,201.0,8.0,64.0,215.0,9.0,92.0,236.0,9.0,"
            ",,,99.0,245.0,11.9,114.5,245.0,11.9,,,,123.5,228.0,,129.0,"
            "247.0,11.0,190.0,278.5,11.9,2.54,5.1").split(QLatin1Char(','));
        QVERIFY(f.folder().write(QStringLiteral("billopt"), values.join(QLatin1Char('\t')).toLatin1()));
        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        const Pdf slip(result.documents.slip);
        const QList<Word> words = slip.words(0);
        QCOMPARE(count(words, QStringLiteral("CHF")), 1);
        QVERIFY(qAbs(find(words, QStringLiteral("CHF")).left - 20.0) < 0.3);
        QCOMPARE(slip.stripText(0, 16, 21), withoutBlanks(result.documents.codingLine01));
        double rightMost = 0;
        for (const Word &w : words)
            if ((w.bottom + w.top) / 2 < 21)
                rightMost = qMax(rightMost, w.right);
        QVERIFY2(qAbs(rightMost - 190.0) < 0.5, qPrintable(QString::number(rightMost)));
        // The payment part's reference without a size: spaced at the coding-line pitch.
        QVERIFY(slip.stripText(0, 66, 71).startsWith(result.documents.reference.left(2)));

        // Values as the slip-layout window reads them: "20mm" stands at 20 mm, a group with a
        // blank value is left out (the payment part's currency).
        values[2 + 9] = QStringLiteral("20mm");
        values[2 + 33] = QStringLiteral("92.0");
        values[2 + 34] = QStringLiteral(" ");
        values[2 + 35] = QStringLiteral("9.0");
        QVERIFY(
            f.folder().write(QStringLiteral("billopt"), values.join(QLatin1Char('\t')).toLatin1()));
        result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        const QList<Word> odd = Pdf(result.documents.slip).words(0);
        QCOMPARE(count(odd, QStringLiteral("CHF")), 1);
        QVERIFY(qAbs(find(odd, QStringLiteral("CHF")).left - 20.0) < 0.3);

        // Shorter than six characters: the built-in layout.
        QVERIFY(f.folder().write(QStringLiteral("billopt"), "1\t2"));
        result = writeInvoiceDocuments(r, f.settings());
        QCOMPARE(count(Pdf(result.documents.slip).words(0), QStringLiteral("CHF")), 0);
    }

    void medicamentTariffCodes()
    {
        InvoiceFixture f;
        QVERIFY(f.isValid());
        QVERIFY(QDir().mkpath(f.folder().file(QStringLiteral("tariffs"))));
        PSQLiteDatabase tariffs(f.folder().file(QStringLiteral("tariffs/tariffs.db")));
        QVERIFY(tariffs.open());
        tariffs.exec(QStringLiteral("CREATE TABLE MEDIKAMENTE (PHARMACODE CHAR(10), BEZ_D CHAR(80), "
                                    "PREIS CHAR(10), SM_NR CHAR(10), DAT_VON CHAR(8), DAT_BIS CHAR(8));"));
        tariffs.exec(QStringLiteral("INSERT INTO MEDIKAMENTE VALUES ('2321636','Dafalgan','2.35',"
                                    "'45678901','20200101','99991231');"));
        tariffs.close();

        InvoiceWriteRequest r = f.request();
        r.noStore = true;
        ServicePosition bySwissmedic = r.positions.at(2);
        bySwissmedic.pos_nr = QStringLiteral("45678901");
        ServicePosition unknown = r.positions.at(2);
        unknown.pos_nr = QStringLiteral("99999");
        r.positions = {r.positions.at(2), bySwissmedic, unknown};
        InvoiceWriteResult result = writeInvoiceDocuments(r, f.settings());
        QVERIFY(result.ok);
        QList<Word> words = Pdf(result.documents.original).words(0);
        QCOMPARE(count(words, QStringLiteral("400")), 1);
        QCOMPARE(count(words, QStringLiteral("403")), 1);

        // With the medicament-EAN switch a Swissmedic number is printed as its EAN, code 402.
        InvoiceWriterSettings s = f.settings();
        s.medicamentEanOn = true;
        result = writeInvoiceDocuments(r, s);
        words = Pdf(result.documents.original).words(0);
        QCOMPARE(count(words, QStringLiteral("402")), 1);
        QVERIFY(!find(words, QStringLiteral("7680456789013")).text.isEmpty());
    }
};

VESK_TEST(TestInvoiceWriter)
#include "tst_invoicewriter.moc"
