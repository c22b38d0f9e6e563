// Numbering, making, undoing and deleting invoices on real practice databases.
#include "billingfixture.h"
#include "casestore.h"
#include "invoicechange.h"
#include "invoicerecord.h"
#include "invoicemaking.h"
#include "invoicenumbering.h"
#include "invoiceoptionstore.h"
#include "invoiceundo.h"
#include "pdfreadback.h"
#include "practiceschema.h"
#include "reminders.h"
#include "servicegrid.h"

#include "testregistry.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

class TestInvoiceMaking : public QObject
{
    Q_OBJECT

private:
    static void storeNumbers(BillingFixture &f, const QList<int> &numbers)
    {
        for (int n : numbers)
            QVERIFY(f.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr) VALUES (?);"), {n}));
    }

private slots:
    void numbering_data()
    {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("number");
        QTest::newRow("gaps and a double") << QList<int>{5, 6, 6, 7, 9} << "5" << "8";
        QTest::newRow("start free") << QList<int>{1001} << "1000" << "1000";
        QTest::newRow("below start") << QList<int>{998, 999} << "1000" << "1000";
        QTest::newRow("first gap") << QList<int>{1000, 1001, 1003} << "1000" << "1002";
        QTest::newRow("run to the end") << QList<int>{1000, 1001} << "1000" << "1002";
        QTest::newRow("auto after the highest") << QList<int>{5, 7} << "auto" << "8";
        QTest::newRow("auto, empty table") << QList<int>{} << "auto" << "1";
        QTest::newRow("empty setting") << QList<int>{} << "" << "1";
        QTest::newRow("refused: 0") << QList<int>{} << "0" << "";
        QTest::newRow("refused: no number") << QList<int>{3} << "abc" << "";
        // The ESR reference carries eight digits of the invoice number: a longer one would be cut
        // and several invoices of one second would share a reference.
        QTest::newRow("seven digits") << QList<int>{} << "9999999" << "9999999";
        QTest::newRow("eight digits") << QList<int>{} << "10000000" << "10000000";
        QTest::newRow("auto past seven digits") << QList<int>{9999999} << "auto" << "10000000";
        QTest::newRow("refused: nine digits") << QList<int>{} << "123456789" << "";
        QTest::newRow("refused: ten digits") << QList<int>{} << "4000000000" << "";
        QTest::newRow("refused: auto past eight digits") << QList<int>{99999999} << "auto" << "";
        QTest::newRow("refused: used start, next past eight digits")
            << QList<int>{99999998, 99999999} << "99999998" << "";
    }
    void numbering()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QString, setting);
        QFETCH(QString, number);
        BillingFixture f;
        QVERIFY(f.isValid());
        storeNumbers(f, stored);
        const InvoiceNumbering::Result r = InvoiceNumbering::next(f.db(), setting);
        QCOMPARE(r.number, number);
        QCOMPARE(r.error.isEmpty(), !number.isEmpty());
        const QByteArray tag = QTest::currentDataTag();
        if (tag.startsWith("refused") && tag.contains("digits"))
            QVERIFY2(r.error.contains(QStringLiteral("mehr als 8 Stellen")), qPrintable(r.error));
    }

    // Long runs of stored numbers: the first free number above the start is the same wherever the
    // gap lies (at the start, on either side of a range the search counts, near the end, none),
    // with numbers stored twice or as text, and with far higher numbers stored above the run.
    void numberingOverLongRuns_data()
    {
        QTest::addColumn<int>("last");           // 1 .. last stored
        QTest::addColumn<QList<int>>("missing"); // of them not stored
        QTest::addColumn<bool>("twice");         // each stored twice
        QTest::addColumn<QStringList>("extra");  // stored as well, as written
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("number");
        QTest::newRow("gap after the start")
            << 3000 << QList<int>{2} << false << QStringList() << "1"
            << "2";
        QTest::newRow("gap on a range's last number")
            << 3000 << QList<int>{65} << false << QStringList() << "1"
            << "65";
        QTest::newRow("gap on a range's first number")
            << 3000 << QList<int>{66} << false << QStringList() << "1"
            << "66";
        QTest::newRow("gap near the end")
            << 5000 << QList<int>{4990} << false << QStringList() << "1"
            << "4990";
        QTest::newRow("last number free")
            << 3000 << QList<int>{3000} << false << QStringList() << "1"
            << "3000";
        QTest::newRow("no gap") << 3000 << QList<int>{} << false << QStringList() << "1"
                                << "3001";
        QTest::newRow("start inside the run")
            << 3000 << QList<int>{100, 2500, 2900} << false << QStringList() << "200"
            << "2500";
        QTest::newRow("each number twice")
            << 2000 << QList<int>{1700} << true << QStringList() << "1"
            << "1700";
        QTest::newRow("gap filled by a text")
            << 2000 << QList<int>{1500} << false << QStringList{"1500x"} << "1"
            << "2001";
        QTest::newRow("far higher numbers")
            << 2000 << QList<int>{} << false << QStringList{"4000000000", "9223372036854775807"}
            << "1"
            << "2001";
        QTest::newRow("far higher numbers, start inside")
            << 2000 << QList<int>{} << false << QStringList{"4000000000"} << "1000"
            << "2001";
    }
    void numberingOverLongRuns()
    {
        QFETCH(int, last);
        QFETCH(QList<int>, missing);
        QFETCH(bool, twice);
        QFETCH(QStringList, extra);
        QFETCH(QString, setting);
        QFETCH(QString, number);
        BillingFixture f;
        QVERIFY(f.isValid());
        QList<QStringList> rows;
        for (int n = 1; n <= last; ++n) {
            if (missing.contains(n))
                continue;
            for (int i = twice ? 2 : 1; i > 0; --i)
                rows << QStringList{QString::number(n)};
        }
        for (const QString &text : extra)
            rows << QStringList{text};
        QVERIFY(f.exec(QStringLiteral("BEGIN;")));
        QCOMPARE(
            f.db()->execEach(QStringLiteral("INSERT INTO r_pdf_vesk (nr) VALUES (?);"), rows, {}),
            rows.size());
        QVERIFY(f.exec(QStringLiteral("COMMIT;")));
        const InvoiceNumbering::Result r = InvoiceNumbering::next(f.db(), setting);
        QCOMPARE(r.number, number);
        QVERIFY(r.error.isEmpty());
    }

    // An invoice made, undone and made again: the same archive rows, the services open again in
    // between exactly as the window stored them before the invoice, and the options stored with
    // their quote.
    void makeUndoMakeAgain()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.openCase();
        QCOMPARE(grid.size(), 3);
        const QString openSql
            = QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY CAST(i AS INTEGER);");
        const QList<QStringList> openBefore = f.rows(openSql);
        QCOMPARE(openBefore.size(), 3);

        InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), grid));
        QVERIFY2(made.ok, qPrintable(made.error + " " + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QVERIFY(made.remainingRows.isEmpty());
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
        const QString archiveSql = QStringLiteral(
            "SELECT i,k_nr,k_f_nr,r_nr,datum,anzahl,pos_nr,total,liste FROM r_rechpos_1_vesk ORDER BY CAST(i AS INTEGER);");
        const QList<QStringList> archived = f.rows(archiveSql);
        QCOMPARE(archived.size(), 3);
        QCOMPARE(archived.at(0), (QStringList{"1", "1", "1", "1", "20261102", "1", "00.0010", "16.56", "TarM"}));
        // The options as the dialog gave them, the payment terms the documents printed after them.
        QVERIFY2(f.value(QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = '1';")).contains(QStringLiteral("\tO'Neill\n")),
                 qPrintable(f.value(QStringLiteral("SELECT opt FROM r_opt_vesk WHERE nr = '1';"))));
        QCOMPARE(f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = '1';")), made.documents.esr);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_patienten_1_vesk WHERE r_nr = '1';")), QStringLiteral("1"));

        const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), {1});
        QVERIFY(undone.ok);
        QCOMPARE(undone.cases, QStringList{QStringLiteral("1_1")});
        for (const char *t : {"r_opt_vesk", "r_pdf_vesk", "r_vesk"})
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE nr = '1';").arg(QLatin1String(t))), QStringLiteral("0"));
        for (const char *t : {"r_patienten_1_vesk", "r_therapeuten_1_vesk", "r_zahler_1_vesk", "r_rechpos_1_vesk"})
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE r_nr = '1';").arg(QLatin1String(t))), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE r_nr IS NULL;")), QStringLiteral("3"));
        QCOMPARE(f.rows(openSql), openBefore);

        QCOMPARE(InvoiceNumbering::next(f.db(), QStringLiteral("1")).number, QStringLiteral("1"));
        made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        QVERIFY2(made.ok, qPrintable(made.error + " " + made.detail));
        QCOMPARE(f.rows(archiveSql), archived);
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
    }

    // The invoice bills what its positions bill, everywhere: the documents, the invoice row, the
    // coding line, the XML request and a later reminder. A position bills its total with the VAT
    // it carries at its own rate; a TARMED position without scale factors counts them 1; a
    // position whose tax-point value changed after it was priced keeps the amount it was priced
    // with.
    void everyPlaceBillsTheSameAmount_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("vatRow");
        // 16.56 + 33.13 (recorded without scale factors) + 4.70
        QTest::newRow("as recorded") << ""
                                     << "54.40"
                                     << "";
        // 4.70 + 2.5 % = 4.82: 54.51
        QTest::newRow("medicament with VAT") << "vat"
                                             << "54.50"
                                             << "2.5 4.82 0.12";
        // 00.0010 priced at 0.89 (16.56); the grid now shows today's 0.95
        QTest::newRow("tax-point value changed") << "tpw"
                                                 << "54.40"
                                                 << "";
    }
    void everyPlaceBillsTheSameAmount()
    {
        QFETCH(QString, change);
        QFETCH(QString, due);
        QFETCH(QString, vatRow);
        BillingFixture f;
        QVERIFY(f.isValid());
        QList<QStringList> grid = f.gridRows();
        QCOMPARE(grid.size(), 3);
        for (QStringList &row : grid) {
            if (change == QLatin1String("vat")
                && row.value(ServiceColumn::List) == QLatin1String("Medi")) {
                row[ServiceColumn::Vat] = QStringLiteral("2.5");
                row[ServiceColumn::Total] = QStringLiteral("4.82");
            }
            if (change == QLatin1String("tpw")
                && row.value(ServiceColumn::Number) == QLatin1String("00.0010"))
                row[ServiceColumn::TpwAl] = row[ServiceColumn::TpwTl] = QStringLiteral("0.95");
        }
        const InvoiceMakeRequest req = f.request(QStringLiteral("1"), grid);
        const InvoiceMakeResult made = makeInvoice(req);
        QVERIFY2(made.ok, qPrintable(made.error + " " + made.detail));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QCOMPARE(made.documents.dueText, due);

        // The VAT table names the rate billed, its amount and its VAT (and nothing else).
        const QString text = PdfReadBack::Pdf(made.documents.original).text(0).simplified();
        if (vatRow.isEmpty()) {
            // Without VAT: the rate 0 row alone, no rate the invoice does not bill.
            const QString vatTable = text.mid(text.indexOf(QStringLiteral("MwSt.Nr.")));
            QVERIFY2(vatTable.size() < text.size(), qPrintable(text));
            QVERIFY2(!vatTable.contains(QStringLiteral(" 7.4 "))
                         && !vatTable.contains(QStringLiteral(" 2.4 ")),
                     qPrintable(vatTable));
        } else {
            QVERIFY2(text.contains(QStringLiteral("1 ") + vatRow), qPrintable(text));
            // The table only: the page's head carries the time it was made to the millisecond,
            // and a time like 06:41:07.412 reads "7.4" too.
            const QString vatTable = text.mid(text.indexOf(QStringLiteral("MwSt.Nr.")));
            QVERIFY2(vatTable.size() < text.size() && vatTable.contains(vatRow)
                         && !vatTable.contains(QStringLiteral("7.4")),
                     qPrintable(vatTable));
            QCOMPARE(f.value(QStringLiteral("SELECT mwst1 FROM r_vesk WHERE nr = '1';")).toDouble(),
                     0.12);
            QCOMPARE(f.value(QStringLiteral(
                         "SELECT mwst FROM r_rechpos_1_vesk WHERE pos_nr = '2321636';")),
                     QStringLiteral("2.5"));
        }

        // A reminder of the invoice asks for what the invoice asked.
        const InvoiceWriteRequest reminder
            = Reminders::buildRequest(f.db(), QStringLiteral("1"), 1, QStringLiteral("D"));
        const InvoiceWriteResult drawn = writeInvoiceDocuments(reminder, req.settings);
        QVERIFY2(drawn.ok, qPrintable(drawn.error));
        QCOMPARE(drawn.documents.dueText, due);
        QCOMPARE(drawn.documents.esr.section(QLatin1Char('>'), 0, 0),
                 made.documents.esr.section(QLatin1Char('>'), 0, 0));
    }

    // A grid read before the case's open services changed elsewhere makes no invoice: nothing is
    // deleted, archived or stored, and the window is told to reload the case.
    void staleGridIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("undo gave services back, one added in the grid") << "undo"
                                                                        << "geändert";
        QTest::newRow("service stored by a second window") << "second window"
                                                           << "geändert";
        QTest::newRow("case invoiced since the grid was read") << "invoiced"
                                                               << "verrechnet";
        QTest::newRow("invoice under change undone since") << "change undone"
                                                           << "nicht mehr gespeichert";
        QTest::newRow("invoice under change made anew in another window") << "changed twice"
                                                                          << "anderer Stelle";
        QTest::newRow("invoice under change paid since") << "paid" << "Nr 1 ist bezahlt";
        QTest::newRow("invoice under change cancelled since") << "cancelled" << "Nr 1 ist storniert";
        QTest::newRow("invoice under change reminded since") << "reminded" << "Nr 1 ist gemahnt";
    }
    void staleGridIsRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.openCase();
        QStringList added = grid.at(0);
        added[ServiceColumn::Date] = QStringLiteral("03.11.2026");
        InvoiceMakeRequest stale;
        if (change == QLatin1String("undo")) {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), grid));
            QVERIFY(made.ok);
            QCOMPARE(made.storedRows, QStringList());
            // The window keeps what the invoice left and gets one more service.
            stale = f.request(QStringLiteral("1"), made.remainingRows + QList<QStringList>{added});
            stale.loadedRows = made.storedRows;
            QVERIFY(InvoiceUndo::undo(f.db(), {1}).ok);
        } else if (change == QLatin1String("second window")) {
            stale = f.request(QStringLiteral("1"), grid);
            QVERIFY(
                saveCasePositions(f.file(), "1", "1", grid + QList<QStringList>{added}, false).ok);
        } else if (change == QLatin1String("invoiced")) {
            // The first request stands in for the generator, which bills the case meanwhile.
            const InvoiceMakeRequest first = f.request(QStringLiteral("1"), grid);
            stale = f.request(QStringLiteral("2"), grid);
            QVERIFY(makeInvoice(first).ok);
        } else if (change == QLatin1String("changed twice")) {
            // Windows A and B both change invoice 1; A adds a service and makes it anew first.
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
            const QStringList read = storedInvoiceRows(*f.db(), QStringLiteral("1"));
            QCOMPARE(read.size(), 3);
            QList<QStringList> loaded = grid;
            for (QStringList &row : loaded)
                row[ServiceColumn::Invoice] = QStringLiteral("1");
            QStringList more = added;
            more[ServiceColumn::Invoice] = QStringLiteral("1");
            InvoiceMakeRequest a
                = f.request(QStringLiteral("1"), loaded + QList<QStringList>{more}, true);
            a.loadedInvoiceRows = read;
            const InvoiceMakeResult madeA = makeInvoice(a);
            QVERIFY2(madeA.ok, qPrintable(madeA.error + QLatin1Char(' ') + madeA.detail));
            QCOMPARE(storedInvoiceRows(*f.db(), QStringLiteral("1")).size(), 4);
            stale = f.request(QStringLiteral("1"), loaded, true);
            stale.loadedInvoiceRows = read;
        } else if (change == QLatin1String("paid") || change == QLatin1String("cancelled")
                   || change == QLatin1String("reminded")) {
            // The payments window books the invoice (or it is cancelled or reminded) while a
            // window changes it: making it anew would drop the payment (the cancellation, the
            // reminder level) with its old row.
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
            QList<QStringList> loaded = grid;
            for (QStringList &row : loaded)
                row[ServiceColumn::Invoice] = QStringLiteral("1");
            stale = f.request(QStringLiteral("1"), loaded, true);
            stale.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
            f.db()->exec(change == QLatin1String("paid")
                             ? QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = gesamt_betrag, "
                                              "bezahlt_datum = '20261120', bezahlt_ok = 1 WHERE nr = 1;")
                         : change == QLatin1String("reminded")
                             ? QStringLiteral("UPDATE r_vesk SET mahnung = '1' WHERE nr = 1;")
                             : QStringLiteral("UPDATE r_vesk SET storno = 1 WHERE nr = 1;"));
            QVERIFY2(f.db()->lastError().isEmpty(), qPrintable(f.db()->lastError()));
        } else {
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
            QList<QStringList> loaded = grid;
            for (QStringList &row : loaded)
                row[ServiceColumn::Invoice] = QStringLiteral("1");
            stale = f.request(QStringLiteral("1"), loaded, true);
            QVERIFY(InvoiceUndo::undo(f.db(), {1}).ok);
        }
        const QString before = f.dump();
        const InvoiceMakeResult r = makeInvoice(stale);
        QVERIFY(!r.ok);
        QVERIFY(r.changedElsewhere);
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
        QVERIFY(r.error.contains(QStringLiteral("neu geladen")));
        QCOMPARE(f.dump(), before);
    }

    // A billed row without text is on the invoice and its total: it is archived like the others
    // and the undo brings it back, so the total, the archive and the open services agree.
    void billedRowWithoutTextIsArchived()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QList<QStringList> grid = f.gridRows();
        QCOMPARE(grid.size(), 3);
        for (QStringList &row : grid) {
            if (row.value(ServiceColumn::Text).startsWith(QStringLiteral("Dafalgan")))
                row[ServiceColumn::Text] = QStringLiteral("  ");
        }
        const InvoiceMakeRequest req = f.request(QStringLiteral("1"), grid);
        QStringList invoiced;
        for (const ServicePosition &p : req.write.positions)
            invoiced << p.pos_nr + QLatin1Char('=') + p.total;
        invoiced.sort();
        QCOMPARE(invoiced, QStringList({"00.0010=16.56", "00.0020=33.13", "2321636=4.70"}));
        const InvoiceMakeResult made = makeInvoice(req);
        QVERIFY2(made.ok, qPrintable(made.error + " " + made.detail));
        // Every place bills it; only the XML request, whose records need a name, leaves the row
        // out (its filling names it and the batch writes no file for the invoice).
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")),
                 QStringLiteral("positions=54.40, invoice row=54.40, coding line=54.40, document total=54.40, "
                                "document coding line=54.40, XML balance=54.40, XML records=49.70"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")),
                 QStringLiteral("0"));
        QStringList archived;
        for (const QStringList &r :
             f.rows(QStringLiteral("SELECT pos_nr, total FROM r_rechpos_1_vesk WHERE r_nr = '1';")))
            archived << r.value(0) + QLatin1Char('=') + r.value(1);
        archived.sort();
        QCOMPARE(archived, invoiced);

        QVERIFY(InvoiceUndo::undo(f.db(), {1}).ok);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE r_nr IS NULL;")),
                 QStringLiteral("3"));
        QCOMPARE(
            f.value(QStringLiteral("SELECT total FROM rechpos_1_vesk WHERE pos_nr = '2321636';")),
            QStringLiteral("4.70"));
    }

    // A failure anywhere in the making leaves the database exactly as it was; in change mode the
    // old invoice survives.
    void failureLeavesDatabaseUnchanged_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("changeMode");
        QTest::newRow("document store refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON r_pdf_vesk BEGIN SELECT RAISE(ABORT, 'refused'); END;" << false;
        QTest::newRow("position archive refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON r_rechpos_1_vesk BEGIN SELECT RAISE(ABORT, 'refused'); END;" << false;
        QTest::newRow("open positions refused")
            << "CREATE TRIGGER refuse BEFORE DELETE ON rechpos_1_vesk BEGIN SELECT RAISE(ABORT, 'refused'); END;" << false;
        QTest::newRow("change mode, documents refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON r_pdf_vesk BEGIN SELECT RAISE(ABORT, 'refused'); END;" << true;
        QTest::newRow("change mode, archive refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON r_rechpos_1_vesk BEGIN SELECT RAISE(ABORT, 'refused'); END;" << true;
    }
    void failureLeavesDatabaseUnchanged()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, changeMode);
        BillingFixture f;
        QVERIFY(f.isValid());
        QList<QStringList> grid = f.gridRows();
        if (changeMode) {
            // Invoice 1 of the first two services; the grid then holds its rows and a new one.
            QList<QStringList> first = grid.mid(0, 2);
            first.append(grid.at(2));
            first[2][ServiceColumn::Date].clear(); // incomplete: stays open
            QVERIFY(makeInvoice(f.request(QStringLiteral("1"), first)).ok);
            QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
            QList<QStringList> loaded = first.mid(0, 2);
            for (QStringList &row : loaded)
                row[ServiceColumn::Invoice] = QStringLiteral("1");
            QStringList added = first.at(2);
            added[ServiceColumn::Date] = QStringLiteral("03.11.2026");
            loaded.append(added); // exists only in the grid
            grid = loaded;
        }
        const InvoiceMakeRequest req = f.request(QStringLiteral("1"), grid, changeMode);
        QVERIFY(f.exec(trigger));
        const QString before = f.dump();
        const InvoiceMakeResult r = makeInvoice(req);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(f.dump(), before);
        QVERIFY(f.db()->isOpen());
    }

    void undoEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addColumn<QString>("message");
        const QList<qint64> none;
        QTest::newRow("range beyond the last") << "13-17" << QList<qint64>{13, 15} << "";
        QTest::newRow("reversed with blanks") << "15 - 13" << QList<qint64>{13, 15} << "";
        QTest::newRow("single last") << "15" << QList<qint64>{15} << "";
        QTest::newRow("without the last") << "12-13" << none << " Die letzte Rechnung Nr 15 ist nicht eingetragen. ";
        QTest::newRow("none exists") << "1-3" << none << " Die Rechnungen sind nicht vorhanden. ";
        QTest::newRow("empty") << "  " << none << " Fehler! Keine Rechnungsnummern eingegeben. ";
        QTest::newRow("list") << "13,15" << none << " Fehler! Rechnungsnummern nicht korrekt eingegeben. ";
        QTest::newRow("huge range") << "13-99999999999" << QList<qint64>{13, 15} << "";
    }
    void undoEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QList<qint64>, numbers);
        QFETCH(QString, message);
        BillingFixture f;
        QVERIFY(f.isValid());
        // Invoices 12, 13 and 15 stored (14 deleted before).
        for (int n : {12, 13, 15}) {
            QVERIFY(f.exec(QStringLiteral("INSERT INTO r_pdf_vesk (nr) VALUES (?);"), {n}));
            QVERIFY(f.exec(QStringLiteral("INSERT INTO r_vesk (nr,esr) VALUES (?, 'x');"), {n}));
        }
        const QString last = InvoiceUndo::lastInvoice(f.db());
        QCOMPARE(last, QStringLiteral("15"));
        const InvoiceUndo::Entry e = InvoiceUndo::checkEntry(f.db(), entry, last);
        QCOMPARE(e.numbers, numbers);
        QCOMPARE(e.message, message);
        if (numbers.size() == 2)
            QCOMPARE(InvoiceUndo::question(e.numbers),
                     QStringLiteral("Sind Sie sicher, dass Sie 2 Rechnungen (Nr 13 bis 15) rückgängig machen wollen?"));
    }

    // An invoice with a payment, a reminder or a cancellation is neither undone, deleted nor
    // changed: its services would be billed again, or its payment, reminder level or cancellation
    // lost with its archive. "Rech. ändern" does not offer it and refuses it, naming the reason.
    void undoRefusesClosedInvoice_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("paid") << "UPDATE r_vesk SET bezahlt_ok = '1', bezahlt_betrag = '54.40' WHERE nr = '1';"
                              << "bezahlt";
        QTest::newRow("part-paid") << "UPDATE r_vesk SET bezahlt_betrag = '30.00' WHERE nr = '1';"
                                   << "teilweise bezahlt";
        QTest::newRow("reminded") << "UPDATE r_vesk SET mahnung = '1' WHERE nr = '1';" << "gemahnt";
        QTest::newRow("reminded twice") << "UPDATE r_vesk SET mahnung = '2' WHERE nr = '1';" << "gemahnt";
        QTest::newRow("cancelled") << "UPDATE r_vesk SET storno = '1' WHERE nr = '1';" << "storniert";
        QTest::newRow("payment read in")
            << "INSERT INTO esr_zahlungen_vesk (datei,format,referenz,nr,betrag,art) "
               "VALUES ('d','v11','1','1','54.40','2');"
            << "bezahlt";
    }
    void undoRefusesClosedInvoice()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.gridRows();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        QVERIFY(f.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS esr_zahlungen_vesk (datei CHAR(64), format CHAR(4), teilnehmer "
            "CHAR(9), referenz CHAR(27), nr INT4, betrag CHAR(12), art CHAR(1), datum CHAR(8), "
            "position CHAR(20), bankref CHAR(40), gebucht CHAR(14));")));
        QVERIFY(InvoiceUndo::closedInvoiceMessage(f.db(), 1).isEmpty());
        QCOMPARE(changeableInvoiceLines(*f.db(), QStringLiteral("1"), QStringLiteral("1")).size(), 1);
        // The window that began changing the invoice before it was closed.
        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        InvoiceMakeRequest change = f.request(QStringLiteral("1"), loaded, true);
        change.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        QVERIFY(f.exec(state));
        const QString before = f.dump();
        QCOMPARE(changeableInvoiceLines(*f.db(), QStringLiteral("1"), QStringLiteral("1")),
                 QList<QStringList>());
        const InvoiceMakeResult remade = makeInvoice(change);
        QVERIFY(!remade.ok);
        QVERIFY(remade.changedElsewhere);
        QCOMPARE(remade.error, QStringLiteral("Die Rechnung Nr 1 ist ") + reason
                                   + QStringLiteral(" und wurde nicht neu erstellt. Die Leistungen "
                                                    "des Falls werden neu geladen."));
        QCOMPARE(f.dump(), before);
        const QString message = QStringLiteral(" Die Rechnung Nr 1 ist ") + reason
                                + QStringLiteral(" und kann nicht rückgängig gemacht oder gelöscht werden. ");
        const InvoiceUndo::Entry e = InvoiceUndo::checkEntry(f.db(), QStringLiteral("1"), QStringLiteral("1"));
        QVERIFY(e.numbers.isEmpty());
        QCOMPARE(e.message, message);
        const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {1});
        QVERIFY(!r.ok);
        QCOMPARE(r.error, message.trimmed());
        QString error;
        QVERIFY(!InvoiceUndo::deleteInvoice(f.db(), QStringLiteral("1"), &error));
        QCOMPARE(error, message);
        QCOMPARE(f.dump(), before);
    }

    // A booked amount of zero, however it is written, is no payment: the invoice stays open to
    // "Rech. ändern".
    void zeroPaidAmountLeavesInvoiceOpen()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        const QList<QStringList> grid = f.gridRows();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid)).ok);
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET bezahlt_betrag = '0.00', mahnung = '0' WHERE nr = '1';")));
        QCOMPARE(changeableInvoiceLines(*f.db(), QStringLiteral("1"), QStringLiteral("1")).size(), 1);
        QList<QStringList> loaded = grid;
        for (QStringList &row : loaded)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        InvoiceMakeRequest change = f.request(QStringLiteral("1"), loaded, true);
        change.loadedInvoiceRows = storedInvoiceRows(*f.db(), QStringLiteral("1"));
        const InvoiceMakeResult remade = makeInvoice(change);
        QVERIFY2(remade.ok, qPrintable(remade.error + QLatin1Char(' ') + remade.detail));
    }

    // A deposit is money paid: undoing or deleting the invoice would leave it recorded nowhere, so
    // both are refused; a deposit of nothing is none. "Rech. ändern" keeps the invoice open.
    void undoRefusesInvoiceWithDeposit_data()
    {
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<bool>("refused");
        QTest::newRow("20.00") << "20.00" << true;
        QTest::newRow("0.05") << "0.05" << true;
        QTest::newRow("0.00") << "0.00" << false;
        QTest::newRow("none") << "" << false;
    }
    void undoRefusesInvoiceWithDeposit()
    {
        QFETCH(QString, deposit);
        QFETCH(bool, refused);
        BillingFixture f;
        QVERIFY(f.isValid());
        InvoiceMakeRequest req = f.request(QStringLiteral("1"), f.gridRows());
        req.write.invoiceData[QStringLiteral("anzahlung")] = deposit;
        req.write.invoiceData[QStringLiteral("dateAnzahlung")] = deposit.isEmpty() ? QString() : QStringLiteral("02.11.2026");
        QVERIFY(makeInvoice(req).ok);
        QCOMPARE(changeableInvoiceLines(*f.db(), QStringLiteral("1"), QStringLiteral("1")).size(), 1);
        const InvoiceUndo::Entry e = InvoiceUndo::checkEntry(f.db(), QStringLiteral("1"), QStringLiteral("1"));
        if (!refused) {
            QVERIFY2(e.message.isEmpty(), qPrintable(e.message));
            QVERIFY(InvoiceUndo::undo(f.db(), {1}).ok);
            return;
        }
        const QString before = f.dump();
        const QString message = QStringLiteral(" Die Rechnung Nr 1 ist teilweise bezahlt (Anzahlung) und kann "
                                               "nicht rückgängig gemacht oder gelöscht werden. ");
        QVERIFY(e.numbers.isEmpty());
        QCOMPARE(e.message, message);
        const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {1});
        QVERIFY(!r.ok);
        QCOMPARE(r.error, message.trimmed());
        QString error;
        QVERIFY(!InvoiceUndo::deleteInvoice(f.db(), QStringLiteral("1"), &error));
        QCOMPARE(error, message);
        QCOMPARE(f.dump(), before);
        QCOMPARE(f.value(QStringLiteral("SELECT anz_betrag FROM r_vesk WHERE nr = '1';")).trimmed(), deposit);
    }

    // A payment belongs to the invoice it was booked on: one booked on an earlier invoice of the
    // same number (undone before the number was given again) neither blocks undoing the new one
    // nor goes with it. Payments recorded without the invoice's reference are known by the
    // reference they were paid with, where it is a whole one.
    void undoTiesPaymentToItsInvoice_data()
    {
        QTest::addColumn<bool>("keepsInvoice");
        QTest::addColumn<QString>("paidWith");
        QTest::addColumn<QString>("bookedOn");
        QTest::addColumn<bool>("refused");
        const QString other = QStringLiteral("010012340000000000000000107");
        QTest::newRow("booked on this invoice") << true << other << "OWN" << true;
        QTest::newRow("booked on an earlier invoice of the number") << true << "OWN" << other << false;
        QTest::newRow("earlier record, paid with its reference") << false << "OWN" << "" << true;
        QTest::newRow("earlier record, another invoice's reference") << false << other << "" << false;
        QTest::newRow("earlier record, reference not whole") << false << "1" << "" << true;
        QTest::newRow("no reference kept") << true << "" << "" << true;
    }
    void undoTiesPaymentToItsInvoice()
    {
        QFETCH(bool, keepsInvoice);
        QFETCH(QString, paidWith);
        QFETCH(QString, bookedOn);
        QFETCH(bool, refused);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        const QString line = f.value(QStringLiteral("SELECT esr FROM r_vesk WHERE nr = '1';"));
        const QString own = line.mid(line.indexOf(QLatin1Char('>')) + 1, 27);
        QCOMPARE(own.size(), 27);
        paidWith.replace(QStringLiteral("OWN"), own);
        bookedOn.replace(QStringLiteral("OWN"), own);
        QVERIFY(f.exec(QStringLiteral(
                           "CREATE TABLE esr_zahlungen_vesk (datei CHAR(64), format CHAR(4), teilnehmer "
                           "CHAR(9), referenz CHAR(27), nr INT4, betrag CHAR(12), art CHAR(1), datum CHAR(8), "
                           "position CHAR(20), bankref CHAR(40), gebucht CHAR(14)")
                       + (keepsInvoice ? QStringLiteral(", angaben CHAR(200), r_referenz CHAR(27));")
                                       : QStringLiteral(");"))));
        QVERIFY(f.exec(keepsInvoice ? QStringLiteral("INSERT INTO esr_zahlungen_vesk (datei,format,referenz,nr,betrag,"
                                                     "art,r_referenz) VALUES ('d','v11',?,'1','54.40','2',?);")
                                    : QStringLiteral("INSERT INTO esr_zahlungen_vesk (datei,format,referenz,nr,betrag,"
                                                     "art) VALUES ('d','v11',?,'1','54.40','2');"),
                       keepsInvoice ? QVariantList{paidWith, bookedOn} : QVariantList{paidWith}));
        const InvoiceUndo::Entry e = InvoiceUndo::checkEntry(f.db(), QStringLiteral("1"), QStringLiteral("1"));
        if (refused) {
            QVERIFY(e.numbers.isEmpty());
            QCOMPARE(e.message, QStringLiteral(" Die Rechnung Nr 1 ist bezahlt und kann nicht rückgängig gemacht "
                                               "oder gelöscht werden. "));
            QVERIFY(!InvoiceUndo::undo(f.db(), {1}).ok);
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk WHERE nr = '1';")), QStringLiteral("1"));
            return;
        }
        QCOMPARE(e.numbers, QList<qint64>{1});
        QCOMPARE(e.message, QString());
        const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {1});
        QVERIFY(r.ok);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk WHERE nr = '1';")), QStringLiteral("0"));
        // The earlier invoice's payment stays on record as it was booked.
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM esr_zahlungen_vesk WHERE nr = '1';")),
                 QStringLiteral("1"));
    }

    // A restore that fails keeps that invoice whole while the others are undone; deleting the last
    // invoice gives nothing back and leaves the earlier one alone.
    void undoKeepsFailedInvoiceAndDeleteLast()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(InvoiceUndo::lastInvoice(f.db()).isEmpty());
        QList<QStringList> grid = f.gridRows();
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), grid, false, {0})).ok);
        // The first invoice billed row 0 only; the rest stayed open and the next one bills them.
        QVERIFY(makeInvoice(f.request(QStringLiteral("2"), f.gridRows())).ok);
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
        QCOMPARE(f.amountDisagreement(QStringLiteral("2")), QString());
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
        QVERIFY(f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON rechpos_1_vesk WHEN NEW.pos_nr = '00.0010' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
        const InvoiceUndo::Result r = InvoiceUndo::undo(f.db(), {1, 2});
        QVERIFY(r.ok);
        QCOMPARE(r.undone, QList<qint64>{2});
        QCOMPARE(r.kept, QList<qint64>{1});
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';")), QStringLiteral("1"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_pdf_vesk WHERE nr = '1';")), QStringLiteral("1"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("2"));

        QCOMPARE(InvoiceUndo::lastInvoice(f.db()), QStringLiteral("1"));
        QVERIFY(makeInvoice(f.request(QStringLiteral("2"), f.gridRows())).ok);
        QString error;
        QVERIFY(InvoiceUndo::deleteInvoice(f.db(), QStringLiteral("2"), &error));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '2';")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk WHERE nr = '1';")), QStringLiteral("1"));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
    }

    void storedOptions()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        using namespace InvoiceOptionStore;
        QVERIFY(storeForPreview(f.db(), "1", "1", entry("auswahl", "cI", "1")));
        QCOMPARE(latestForCase(f.db(), "1", "1"), QStringLiteral("auswahl\tcI\t1"));
        QVERIFY(storeForInvoice(f.db(), "12", "1", "1", entry("auswahl", "cI", "0") + entrySeparator() + entry("bemerkung", "T", "")));
        QVERIFY(storeForInvoice(f.db(), "15", "1", "1", entry("auswahl", "cI", "2")));
        QVERIFY(storeForPreview(f.db(), "1", "1", entry("auswahl", "cI", "3")));
        QCOMPARE(latestForCase(f.db(), "1", "1"), QStringLiteral("auswahl\tcI\t2"));
        QVERIFY(storeForInvoice(f.db(), "15", "1", "1", entry("auswahl", "cI", "1")));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_opt_vesk WHERE nr = '15';"), QStringLiteral("1"));
        // An invoice's own options, not the case's last ones; none for a number without options.
        QCOMPARE(forInvoice(f.db(), "12", "1", "1"), entry("auswahl", "cI", "0") + entrySeparator() + entry("bemerkung", "T", ""));
        QCOMPARE(forInvoice(f.db(), "15", "1", "1"), QStringLiteral("auswahl\tcI\t1"));
        QCOMPARE(forInvoice(f.db(), "12", "1", "2"), QString());
        QCOMPARE(forInvoice(f.db(), "13", "1", "1"), QString());
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_opt_vesk WHERE nr = '0';"), QStringLiteral("1"));
        const QString text = f.value("SELECT opt FROM r_opt_vesk WHERE nr = '12';");
        QCOMPARE(valueOf(text, "bemerkung"), QString());
        QCOMPARE(valueOf(text, "auswahl"), QStringLiteral("0"));
        QVERIFY(text.endsWith(QStringLiteral("bemerkung\tT\t")));
    }

    // The notices of a remake name the columns of the invoice's copies in German: every column
    // the kept copies are compared by (the stamps a remake loads, and the case columns of the
    // notice of kept differences) has a label of its own, never its raw name.
    void copyColumnsHaveGermanLabels()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        const InvoiceCopies copies = InvoiceCopyStore::read(*f.db(), QStringLiteral("1"));
        QVERIFY(copies.isValid());
        QStringList compared = tableColumnList(QStringLiteral("patienten_1_vesk")).split(',');
        for (const RecordStamp *stamp : {&copies.patient, &copies.therapists, &copies.payer, &copies.invoice})
            compared += stamp->columns();
        QVERIFY(compared.size() > 200);
        const QStringList named = InvoiceCopyStore::namedColumns();
        QStringList raw;
        for (const QString &column : qAsConst(compared)) {
            const QString label = invoiceCopyColumnLabel(column);
            if (!named.contains(column) || label.isEmpty() || label == column || label.contains('_')
                || !label.at(0).isUpper())
                raw << column + QStringLiteral(" -> ") + label;
        }
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(", ")));

        // The refusal of a remake whose copy was corrected meanwhile names them so.
        QVERIFY(f.exec("UPDATE r_patienten_1_vesk SET gesetz_grund = '1', arb_name = 'Bau AG' WHERE r_nr = 1;"));
        bool ok = false;
        const QString refusal = InvoiceCopyStore::changedSince(*f.db(), copies, QStringLiteral("1"), &ok);
        QVERIFY(ok);
        QVERIFY2(refusal.contains(QStringLiteral("Behandlungsgrund")) && refusal.contains(QStringLiteral("Arbeitgeber Name"))
                     && !refusal.contains('_'),
                 qPrintable(refusal));
    }

    // The keys of the data record a case decides are made by one function (caseRecordKeys), from
    // the case for a new invoice and from the invoice's copy for a remake: a path that sets one of
    // them itself prints the master data or a stale value on its own road. Scans the billing
    // sources for an assignment of such a key by name outside invoicerecord.cpp. Known: the
    // generator prints the law, reason and sex it settled from its cells; a remake its own law.
    void caseKeysAreMadeInOnePlace()
    {
        const QStringList keys = caseRecordKeys({}, false).keys();
        QVERIFY(keys.contains(QStringLiteral("patBehGrund")) && keys.contains(QStringLiteral("patAuftragName")));
        const QMap<QString, QStringList> known = {
            {QStringLiteral("vesk/billing/generator/core/generatorrun.cpp"),
             {QStringLiteral("patGesetzTyp"), QStringLiteral("patBehGrund"), QStringLiteral("patSex")}},
            {QStringLiteral("vesk/billing/core/invoicemaking.cpp"), {QStringLiteral("patGesetzTyp")}}};
        // m[QStringLiteral("key")] = ..., m.insert(QStringLiteral("key"), ...), set("key", ...)
        const QRegularExpression assignment(QStringLiteral(
            R"re(\[\s*QStringLiteral\(\s*"(\w+)"\s*\)\s*\]\s*=(?!=)|\binsert\(\s*QStringLiteral\(\s*"(\w+)"\s*\)|\bset\(\s*"(\w+)")re"));
        const QString root = TestSupport::sourceDir() + QStringLiteral("/");
        QStringList offenders;
        int scanned = 0;
        QDirIterator it(root + QStringLiteral("vesk/billing"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size());
            if (relative == QLatin1String("vesk/billing/core/invoicerecord.cpp"))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++scanned;
            const QString source = QString::fromUtf8(file.readAll());
            for (auto m = assignment.globalMatch(source); m.hasNext();) {
                const QRegularExpressionMatch match = m.next();
                const QString key = match.captured(1) + match.captured(2) + match.captured(3);
                if (keys.contains(key) && !known.value(relative).contains(key))
                    offenders << relative + QStringLiteral(": ") + key;
            }
        }
        QVERIFY(scanned > 20);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QStringLiteral(", "))));
    }
};

VESK_TEST(TestInvoiceMaking)
#include "tst_invoicemaking.moc"
