// Renaming scanned settlement receipts.
#include "receiptrenaming.h"

#include "asnobody.h"
#include "cppsource.h"
#include "testregistry.h"

#include <QtTest>

namespace {

void receiptWrite(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList receiptNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The scan of the sources: every function that renames a receipt first asks which receipts the
// order alone would pair (receiptsInDoubt), so that no path renames a receipt around it.
namespace ReceiptScan {

using CppSource::Token;

bool isOp(const Token &t, const char *op)
{
    return t.kind == Token::Operator && t.text == QLatin1String(op);
}

bool isCall(const QList<Token> &all, int k, const char *name)
{
    return all.at(k).kind == Token::Word && all.at(k).text == QLatin1String(name)
           && k + 1 < all.size() && isOp(all.at(k + 1), "(");
}

// The outermost function bodies of a source, each with its head (lambdas and blocks belong to
// their function; member functions of a class each apart).
QList<QPair<QString, QList<Token>>> functionsOf(const QList<Token> &all)
{
    static const QStringList control{"if", "for", "while", "switch", "catch", "else", "do"};
    static const QStringList trailing{"const", "noexcept", "override", "final"};
    QList<QPair<QString, QList<Token>>> functions;
    QList<bool> stack; // true: a function's brace
    int segment = 0, start = -1;
    QString head;
    for (int k = 0; k < all.size(); ++k) {
        const Token &t = all.at(k);
        if (isOp(t, ";")) {
            segment = k + 1;
        } else if (isOp(t, "{")) {
            int last = k - 1;
            while (last >= segment && all.at(last).kind == Token::Word
                   && trailing.contains(all.at(last).text))
                --last;
            bool isFunction = !stack.contains(true) && last >= segment
                              && isOp(all.at(last), ")")
                              && !control.contains(all.at(segment).text);
            QStringList words;
            for (int j = segment; j < k; ++j) {
                isFunction = isFunction && !isOp(all.at(j), "=") && !isOp(all.at(j), "[");
                words << all.at(j).text;
            }
            if (isFunction) {
                start = k;
                head = words.join(QLatin1Char(' '));
            }
            stack.append(isFunction);
            segment = k + 1;
        } else if (isOp(t, "}")) {
            if (!stack.isEmpty() && stack.takeLast())
                functions.append({head, all.mid(start, k - start + 1)});
            segment = k + 1;
        }
    }
    return functions;
}

// The functions of a source that rename a receipt without first asking receiptsInDoubt: every
// renaming function under vesk/finance, and elsewhere one that names receipts.
QStringList bypasses(const QString &file, const QString &text)
{
    QStringList found;
    for (const auto &f : functionsOf(CppSource::tokens(text))) {
        const QList<Token> &body = f.second;
        bool asked = false, bypassing = false, receipts = file.startsWith("vesk/finance/");
        for (int k = 0; k < body.size(); ++k) {
            receipts = receipts
                       || (body.at(k).kind == Token::Word
                           && body.at(k).text.contains("receipt", Qt::CaseInsensitive));
            asked = asked || isCall(body, k, "receiptsInDoubt");
            bypassing = bypassing || (isCall(body, k, "rename") && !asked);
        }
        if (receipts && bypassing)
            found << file + ": " + f.first;
    }
    return found;
}

} // namespace ReceiptScan

} // namespace

class TestReceiptRenaming : public QObject
{
    Q_OBJECT

private slots:
    // The record of names given earlier that cannot be read is not written anew from nothing:
    // the names of the earlier settlements would be gone, and the next run would name them again.
    void unreadableNameRecordIsKept()
    {
        if (!TestSupport::AsNobody::available())
            QSKIP("needs root with a user nobody, or a user whose permissions count");
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral(".vesk-belegnamen"));
        const QByteArray before("earlier#1\tKasse_2026-01-05_80.00.pdf\n");
        QFile f(record);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        f.close();
        QVERIFY(TestSupport::AsNobody::handOver(dir.path()) && TestSupport::AsNobody::handOver(record));
        QVERIFY(f.setPermissions(QFileDevice::WriteOwner)); // not readable
        Bookkeeping::Settlement s;
        s.head = QStringList{QStringLiteral("Kasse"), QStringLiteral("1.2.2026"), QStringLiteral("120.00")};
        s.entries = {{QStringLiteral("17"), QStringLiteral("120.00")}};
        bool recorded = true;
        {
            TestSupport::AsNobody nobody;
            QVERIFY(nobody.isActive());
            recorded = Bookkeeping::recordSettlementReceiptNames(dir.path(), {s},
                                                                 {QStringLiteral("Kasse_2026-02-01_120.00.pdf")});
        }
        QVERIFY(!recorded);
        QVERIFY(QFile::setPermissions(record, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void renamesInSettlementOrder()
    {
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        // Files from the last name to the first: b.txt (CR LF, two settlements), then a.txt.
        receiptWrite(abrech + "/a.txt", "Helsana\t01.02.2014\t12.50\n7\t12.50\n");
        receiptWrite(abrech + "/b.txt", "Kasse\t05.03.2013\t250.00\r\n1\t250.00\r\n\r\nSolo\r\n\r\n"
                                        "CSS\t06.03.2013\t1'000.00\r\n2\t1000.00\r\n");
        receiptWrite(belege + "/Scan10.pdf", "%PDF-1.4 a");
        receiptWrite(belege + "/scan02.pdf", "%PDF-1.4 b");
        receiptWrite(belege + "/scan03.pdf", "%PDF-1.4 c");
        receiptWrite(belege + "/scan01.jpg", "JFIF");
        QHash<QString, QString> texts{
            {"Scan10.pdf", "Total CHF 250,00"}, {"scan02.pdf", ""}, {"scan03.pdf", "12.50"}};
        const QString report
            = Bookkeeping::renameReceipts(abrech, belege, [&](const QString &path) {
                  return texts.value(QFileInfo(path).fileName());
              });
        QCOMPARE(receiptNames(belege),
                 (QStringList{"css20130306_1'000.00.pdf", "helsana20140201_12.50.pdf",
                              "kasse20130305_250.00.pdf", "scan01.jpg"}));
        QVERIFY(report.contains("Keine PDF-Datei, nicht umbenannt: " + belege + "/scan01.jpg"));
        QCOMPARE(report.count("ERFOLGREICH umbenannt"), 3);
    }

    void wrongOrderStops()
    {
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt",
                     "Kasse\t05.03.2013\t250.00\n1\t250.00\n\nCSS\t06.03.2013\t80.00\n2\t80.00\n");
        receiptWrite(belege + "/s1.pdf", "%PDF-1.4");
        receiptWrite(belege + "/s2.pdf", "%PDF-1.4");
        // The first receipt shows the second settlement's amount: the scans are out of step.
        const QString report = Bookkeeping::renameReceipts(abrech, belege, [](const QString &path) {
            return path.endsWith("s1.pdf") ? QString("CHF 80.00") : QString("CHF 250.00");
        });
        QCOMPARE(receiptNames(belege), (QStringList{"s1.pdf", "s2.pdf"}));
        QVERIFY(report.contains("NICHT umbenannt: der Beleg zeigt den Betrag 250.00 nicht."));
    }

    // Two settlements of one payer and total a month apart, the November scan sorting first,
    // and a CSS settlement of another total: a receipt whose text shows dates must show its
    // settlement's, else the renaming stops and names the pair. A receipt that shows nothing to
    // tell the two Kasse settlements apart (a plain scan, or a total without a date) is never
    // given a name by the order alone: it keeps its name and is named, while a receipt left as
    // the only one for its settlement, and the CSS scan of its own total, are renamed.
    void receiptDateDecides_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("said");
        const QStringList renamed{"css20241106_80.00.pdf", "kasse20241005_250.00.pdf",
                                  "kasse20241105_250.00.pdf"};
        const QStringList inDoubt{"Scan001.pdf", "Scan002.pdf", "css20241106_80.00.pdf"};
        const QString doubt = "NICHT umbenannt: der Beleg ist nicht eindeutig zuzuordnen. Er "
                              "zeigt nichts, was ihn von der Abrechnung Kasse %1 250.00 mit "
                              "demselben Betrag unterscheidet";
        QTest::newRow("november scan first")
            << "Kasse, Abrechnung vom 05.11.2024\nTotal CHF 250.00"
            << "Kasse, Abrechnung vom 5.10.2024\nTotal CHF 250.00"
            << QStringList{"Scan001.pdf", "Scan002.pdf", "Scan003.pdf"}
            << "NICHT umbenannt: der Beleg zeigt das Datum 05.10.2024 nicht, sondern 05.11.2024. "
               "Der Beleg gehört nicht zur Abrechnung Kasse 05.10.2024 250.00";
        QTest::newRow("in step") << "Abrechnung 2024-10-05, Total CHF 250.00"
                                 << "Abrechnung vom 05.11.2024\nTotal CHF 250.00" << renamed
                                 << "ERFOLGREICH umbenannt";
        QTest::newRow("plain scans") << "" << "" << inDoubt << doubt.arg("05.11.2024");
        QTest::newRow("no date shown") << "Total CHF 250.00" << "Total CHF 250.00" << inDoubt
                                       << doubt.arg("05.10.2024");
        QTest::newRow("plain scan, then the november receipt")
            << "" << "Abrechnung vom 05.11.2024\nTotal CHF 250.00" << renamed
            << "ERFOLGREICH umbenannt";
        QTest::newRow("october receipt, then a plain scan")
            << "Abrechnung vom 05.10.2024\nTotal CHF 250.00" << "" << renamed
            << "ERFOLGREICH umbenannt";
        QTest::newRow("printed later")
            << "Abrechnung 05.10.2024, gedruckt 12.10.2024\nTotal CHF 250.00"
            << "Total CHF 250.00" << renamed << "ERFOLGREICH umbenannt";
        QTest::newRow("both dates shown, total only")
            << "Abrechnungen 05.10.2024 und 05.11.2024\nTotal CHF 250.00" << "Total CHF 250.00"
            << inDoubt << doubt.arg("05.11.2024");
    }
    void receiptDateDecides()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, names);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt",
                     "Kasse\t05.10.2024\t250.00\n7\t250.00\n\nKasse\t05.11.2024\t250.00\n8\t250.00\n"
                     "\nCSS\t06.11.2024\t80.00\n9\t80.00\n");
        receiptWrite(belege + "/Scan001.pdf", "%PDF-1.4 1");
        receiptWrite(belege + "/Scan002.pdf", "%PDF-1.4 2");
        receiptWrite(belege + "/Scan003.pdf", "%PDF-1.4 3");
        const QString report = Bookkeeping::renameReceipts(abrech, belege, [&](const QString &path) {
            return path.endsWith("Scan001.pdf") ? first
                   : path.endsWith("Scan002.pdf") ? second
                                                  : QString(); // a plain scan
        });
        QCOMPARE(receiptNames(belege), names);
        QVERIFY2(report.contains(said), qPrintable(report));
        int renamedCount = 0;
        for (const QString &name : names)
            renamedCount += name.startsWith("Scan") ? 0 : 1;
        QCOMPARE(report.count("ERFOLGREICH umbenannt"), renamedCount);
        // A renamed October receipt is the October scan.
        QFile october(belege + "/kasse20241005_250.00.pdf");
        if (october.open(QIODevice::ReadOnly))
            QCOMPARE(october.readAll(), QByteArray("%PDF-1.4 1"));
    }

    // However the receipt's text writes the thousands of 1250.00, the receipt is renamed.
    void thousandsMarksOfReceipts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain apostrophe") << QString("Total CHF 1'250.00");
        QTest::newRow("typographic apostrophe") << QString("Total CHF 1") + QChar(0x2019) + "250.00";
        QTest::newRow("blank") << QString("Total CHF 1 250.00");
        QTest::newRow("no-break space") << QString("Total CHF 1") + QChar(0x00a0) + "250.00";
        QTest::newRow("narrow no-break space") << QString("Total CHF 1") + QChar(0x202f) + "250.00";
        QTest::newRow("thin space and comma") << QString("Total CHF 1") + QChar(0x2009) + "250,00";
    }
    void thousandsMarksOfReceipts()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt", "CSS\t05.03.2027\t1250.00\n1\t1250.00\n");
        receiptWrite(belege + "/s1.pdf", "%PDF-1.4");
        const QString report
            = Bookkeeping::renameReceipts(abrech, belege, [&](const QString &) { return text; });
        QVERIFY2(receiptNames(belege) == QStringList{"css20270305_1250.00.pdf"}, qPrintable(report));
    }

    // Kasse 250.- and CSS 1'250.00, the two scans in the order the row gives: a receipt is
    // renamed only when its total is its settlement's, never for a smaller amount it lists or
    // for the part of a total behind its thousands mark.
    void receiptTotalDecides_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("names");
        const QString kasse = "Kasse Abrechnung Total CHF 250.00";
        const QStringList untouched{"scan01.pdf", "scan02.pdf"};
        const QStringList renamed{"css20270306_1'250.00.pdf", "kasse20270305_250.-.pdf"};
        QTest::newRow("out of step, blank")
            << QString("CSS Abrechnung Total CHF 1 250.00") << kasse << untouched;
        QTest::newRow("out of step, no-break space")
            << QString("CSS Abrechnung Total CHF 1") + QChar(0x00a0) + "250.00" << kasse
            << untouched;
        QTest::newRow("out of step, thin space")
            << QString("CSS Total CHF 1") + QChar(0x2009) + "250.00" << kasse << untouched;
        QTest::newRow("out of step, listed line and total")
            << QString("CSS Abrechnung Rechnung 4711 CHF 250.00 Rechnung 4712 CHF 1'000.00 "
                       "Total CHF 1'250.00")
            << kasse << untouched;
        QTest::newRow("out of step, listed line, no label")
            << QString("CSS Rechnung 4711: 250.00\nRechnung 4712: 1'000.00\n1'250.00") << kasse
            << untouched;
        QTest::newRow("out of step, apostrophe")
            << QString("CSS Abrechnung Total CHF 1'250.00") << kasse << untouched;
        QTest::newRow("in step") << kasse << QString("CSS Abrechnung Total CHF 1 250.00")
                                 << renamed;
        QTest::newRow("in step, listed line and total")
            << kasse
            << QString("CSS Rechnung 4711 CHF 250.00\nRechnung 4712 CHF 1'000.00\nTotal CHF 1") +
                   QChar(0x2019) + "250.00"
            << renamed;
        QTest::newRow("in step, subtotal and total")
            << QString("Kasse Subtotal 200.00 Porto 50.00 Betrag: Fr. 250.-")
            << QString("CSS Betrag CHF 1") + QChar(0x202f) + "250,00 am 06.03.2027" << renamed;
        // An insurer's receipt shows what it billed and what it paid: the payout is its total.
        QTest::newRow("in step, payout under a larger total")
            << QString("Kasse Rechnungen Total CHF 400.00\nSelbstbehalt CHF 150.00\n"
                       "Auszahlungsbetrag CHF 250.00")
            << QString("CSS Total CHF 1'250.00") << renamed;
        QTest::newRow("payout not the settlement's total")
            << QString("Kasse Total CHF 250.00 Franchise CHF 50.00 Auszahlungsbetrag CHF 200.00")
            << QString("CSS Total CHF 1'250.00") << untouched;
        // Typeset receipts write the francs with a dash of their own.
        QTest::newRow("in step, en dash")
            << QString("Kasse Subtotal 200.00 Porto 50.00 Total CHF 250.") + QChar(0x2013)
            << QString("CSS Total CHF 1'250.00") << renamed;
    }
    void receiptTotalDecides()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt", "Kasse\t05.03.2027\t250.-\n1\t250.00\n\n"
                                        "CSS\t06.03.2027\t1'250.00\n2\t1250.00\n");
        receiptWrite(belege + "/scan01.pdf", "%PDF-1.4 a");
        receiptWrite(belege + "/scan02.pdf", "%PDF-1.4 b");
        const QString report
            = Bookkeeping::renameReceipts(abrech, belege, [&](const QString &path) {
                  return path.endsWith("scan01.pdf") ? first : second;
              });
        QVERIFY2(receiptNames(belege) == names, qPrintable(report));
        QCOMPARE(report.count("ERFOLGREICH umbenannt"), names.first() == "scan01.pdf" ? 0 : 2);
    }

    // One settlement, one scanned receipt: the name the receipt gets, or its old name when it
    // must not be renamed.
    void hostileSettlements_data()
    {
        QTest::addColumn<QByteArray>("settlement");
        QTest::addColumn<QString>("receiptText");
        QTest::addColumn<QString>("name");
        QTest::newRow("amount only inside a larger one")
            << QByteArray("Kasse\t05.03.2013\t50.00\n1\t50.00\n") << "Total CHF 250.00"
            << "s1.pdf";
        QTest::newRow("amount with more decimals")
            << QByteArray("Kasse\t05.03.2013\t50.00\n1\t50.00\n") << "Total CHF 50.005"
            << "s1.pdf";
        QTest::newRow("amount as written")
            << QByteArray("Kasse\t05.03.2013\t50.00\n1\t50.00\n") << "Total CHF 50.00."
            << "kasse20130305_50.00.pdf";
        // Amounts compare in Rappen, however the settlement or the receipt writes them.
        QTest::newRow("total written 250.-")
            << QByteArray("CSS\t05.03.2027\t250.-\n1\t250.-\n") << "Total CHF 250.00"
            << "css20270305_250.-.pdf";
        QTest::newRow("receipt writes 250.-")
            << QByteArray("CSS\t05.03.2027\t250.00\n1\t250.00\n") << "Total Fr. 250.-"
            << "css20270305_250.00.pdf";
        QTest::newRow("receipt writes 1'250.00")
            << QByteArray("CSS\t05.03.2027\t1250\n1\t1250\n") << "Pos. 3 Total 1'250.00"
            << "css20270305_1250.pdf";
        // "2" counts the invoices: whether the blank is a thousands mark cannot be told.
        QTest::newRow("count column before the amount")
            << QByteArray("Kasse\t05.03.2013\t2250.00\n1\t2250.00\n") << "Total 2 250.00"
            << "s1.pdf";
        QTest::newRow("payer with a folder")
            << QByteArray("../weg\t05.03.2013\t50.00\n1\t50.00\n") << "50.00"
            << "s1.pdf";
        QTest::newRow("payer in Latin-1, CR LF")
            << QByteArray("M\xfcller\t05.03.2013\t50.00\r\n1\t50.00\r\n") << "50.00"
            << "m\u00fcller20130305_50.00.pdf";
        QTest::newRow("payer in UTF-8 with mark")
            << QByteArray("\xef\xbb\xbfM\xc3\xbcller\t05.03.2013\t50.00\n1\t50.00\n") << "50.00"
            << "m\u00fcller20130305_50.00.pdf";
        QTest::newRow("date without leading zeros")
            << QByteArray("Kasse\t5.3.2013\t50.00\n1\t50.00\n") << "50.00"
            << "kasse20130305_50.00.pdf";
        QTest::newRow("no date") << QByteArray("Kasse\tgestern\t50.00\n1\t50.00\n") << "50.00"
                                 << "s1.pdf";
    }
    void hostileSettlements()
    {
        QFETCH(QByteArray, settlement);
        QFETCH(QString, receiptText);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt", settlement);
        receiptWrite(belege + "/s1.pdf", "%PDF-1.4");
        const QString report = Bookkeeping::renameReceipts(
            abrech, belege, [&](const QString &) { return receiptText; });
        QCOMPARE(receiptNames(belege), QStringList{name});
        QCOMPARE(receiptNames(dir.path()), QStringList());
        if (name == "s1.pdf")
            QVERIFY2(report.contains("NICHT umbenannt"), qPrintable(report));
    }

    // A second run: the receipt that already carries its settlement's name keeps it, and only
    // the new scan is paired, with the settlement that has no receipt yet. When the numbers of
    // new scans and of settlements without a receipt differ, nothing is renamed.
    void secondRunKeepsNamedReceipts_data()
    {
        QTest::addColumn<QByteArray>("settlements");
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<QStringList>("names");
        const QByteArray aquila = "Aquila\t10.01.2024\t90.00\n1\t90.00\n\n";
        const QByteArray kasse = "Kasse\t05.02.2024\t250.00\n2\t250.00\n";
        QTest::newRow("one new scan")
            << aquila + kasse << QStringList{"Scan002.pdf"}
            << QStringList{"aquila20240110_90.00.pdf", "kasse20240205_250.00.pdf"};
        QTest::newRow("settlement of the named receipt no longer listed")
            << kasse << QStringList{"Scan002.pdf"}
            << QStringList{"aquila20240110_90.00.pdf", "kasse20240205_250.00.pdf"};
        QTest::newRow("two scans for one settlement")
            << aquila + kasse << QStringList{"Scan002.pdf", "Scan003.pdf"}
            << QStringList{"Scan002.pdf", "Scan003.pdf", "aquila20240110_90.00.pdf"};
        QTest::newRow("no new scan")
            << aquila + kasse << QStringList{}
            << QStringList{"aquila20240110_90.00.pdf"};
        QTest::newRow("a scanner's dated names")
            << aquila + kasse << QStringList{"Scan_20240205_0001.pdf"}
            << QStringList{"aquila20240110_90.00.pdf", "kasse20240205_250.00.pdf"};
    }
    void secondRunKeepsNamedReceipts()
    {
        QFETCH(QByteArray, settlements);
        QFETCH(QStringList, scans);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt", settlements);
        receiptWrite(belege + "/aquila20240110_90.00.pdf", "%PDF-1.4 aquila");
        for (const QString &scan : scans)
            receiptWrite(belege + "/" + scan, "%PDF-1.4 scan");
        const QString report
            = Bookkeeping::renameReceipts(abrech, belege, [](const QString &) { return QString(); });
        QCOMPARE(receiptNames(belege), names);
        QVERIFY(!report.contains("OldName: " + belege + "/aquila"));
        if (scans.size() == 2)
            QVERIFY2(report.contains("NICHT umbenannt: 1 Abrechnungen haben noch keinen Beleg, "
                                     "aber 2 Belege"),
                     qPrintable(report));
    }

    // Two settlements of one payer, date and total get receipt names of their own, the second
    // with a running number. Two plain scans for them cannot be told apart: neither is renamed,
    // both are named; once the user has named one, the other is the only one left and takes the
    // second name; a second run changes nothing.
    void equalSettlementsGetNamesOfTheirOwn()
    {
        QTemporaryDir dir;
        const QString abrech = dir.filePath("abrech"), belege = dir.filePath("belege");
        receiptWrite(abrech + "/a.txt", "Kasse\t05.02.2024\t250.00\n2\t250.00\n\n"
                                        "Kasse\t05.02.2024\t250.00\n3\t250.00\n");
        receiptWrite(belege + "/Scan001.pdf", "%PDF-1.4 a");
        receiptWrite(belege + "/Scan002.pdf", "%PDF-1.4 b");
        const auto noText = [](const QString &) { return QString(); };
        QString report = Bookkeeping::renameReceipts(abrech, belege, noText);
        QCOMPARE(receiptNames(belege), (QStringList{"Scan001.pdf", "Scan002.pdf"}));
        QCOMPARE(report.count("NICHT umbenannt: der Beleg ist nicht eindeutig zuzuordnen"), 2);
        QVERIFY(QFile::rename(belege + "/Scan001.pdf", belege + "/kasse20240205_250.00.pdf"));
        report = Bookkeeping::renameReceipts(abrech, belege, noText);
        const QStringList named{"kasse20240205_250.00-2.pdf", "kasse20240205_250.00.pdf"};
        QCOMPARE(receiptNames(belege), named);
        QCOMPARE(report.count("ERFOLGREICH umbenannt"), 1);
        report = Bookkeeping::renameReceipts(abrech, belege, noText);
        QCOMPARE(receiptNames(belege), named);
        QVERIFY2(!report.contains("NICHT umbenannt"), qPrintable(report));
        // A new scan for a third such settlement.
        receiptWrite(abrech + "/b.txt", "Kasse\t05.02.2024\t250.00\n4\t250.00\n");
        receiptWrite(belege + "/Scan003.pdf", "%PDF-1.4 c");
        Bookkeeping::renameReceipts(abrech, belege, noText);
        QCOMPARE(receiptNames(belege),
                 (QStringList{"kasse20240205_250.00-2.pdf", "kasse20240205_250.00-3.pdf",
                              "kasse20240205_250.00.pdf"}));
    }

    // The scan finds a renaming that does not ask first, in a lambda or a member too, and
    // passes one that asks, or that only names the call in a comment or a text.
    void scanFindsARenamingThatDoesNotAsk_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        const QString asks = "QString renameAll(const QStringList &r)\n{\n"
                             "    const auto doubts = receiptsInDoubt(heads, texts);\n"
                             "    if (doubts.at(0).isEmpty())\n        QFile::rename(r.at(0), n);\n}\n";
        QTest::newRow("asks first") << "vesk/finance/core/x.cpp" << asks << false;
        QTest::newRow("renames without asking")
            << "vesk/finance/core/x.cpp"
            << "void pair(const QString &a)\n{\n    QFile::rename(a, b);\n}\n" << true;
        QTest::newRow("asks only after renaming")
            << "vesk/finance/core/x.cpp"
            << "void pair()\n{\n    QFile(a).rename(b);\n    receiptsInDoubt(h, t);\n}\n"
            << true;
        QTest::newRow("member renaming in a lambda")
            << "vesk/finance/widgets/y.cpp"
            << "struct W\n{\n    void go() const\n    {\n"
               "        auto f = [&]() { return QFile::rename(a, b); };\n        f();\n    }\n};\n"
            << true;
        QTest::newRow("receipts renamed elsewhere")
            << "vesk/base/core/z.cpp"
            << "void moveReceipt(const QString &receiptPath)\n{\n"
               "    QFile::rename(receiptPath, n);\n}\n"
            << true;
        QTest::newRow("other files renamed elsewhere")
            << "vesk/base/core/z.cpp"
            << "void rotate(const QString &p)\n{\n    QFile::rename(p, p + \".1\");\n}\n"
            << false;
        QTest::newRow("comment and text")
            << "vesk/finance/core/x.cpp"
            << "void say()\n{\n    // QFile::rename(a, b) is not called\n"
               "    log(\"rename(\");\n}\n"
            << false;
    }
    void scanFindsARenamingThatDoesNotAsk()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(bool, found);
        QCOMPARE(!ReceiptScan::bypasses(file, source).isEmpty(), found);
    }

    // No function of the programs renames a receipt without asking first; the scan sees the
    // renaming of the receipts.
    void everyReceiptRenamingAsksFirst()
    {
        QStringList bypassing;
        bool seen = false;
        for (const CppSource::File &source : CppSource::files(CppSource::programFolders())) {
            const QString text = CppSource::read(source);
            bypassing << ReceiptScan::bypasses(source.name, text);
            if (source.name == "vesk/finance/core/receiptrenaming.cpp")
                seen = text.contains("QFile::rename(")
                       && ReceiptScan::bypasses(source.name,
                                                QString(text).replace("receiptsInDoubt(",
                                                                      "receiptsUnasked("))
                              .size()
                              == 1;
        }
        QVERIFY2(bypassing.isEmpty(), qPrintable(bypassing.join('\n')));
        QVERIFY(seen);
    }

    void noFolderRenamesNothing()
    {
        QTemporaryDir dir;
        receiptWrite(dir.filePath("abrech/a.txt"), "Kasse\t05.03.2013\t250.00\n1\t250.00\n");
        const QString report = Bookkeeping::renameReceipts(dir.filePath("abrech"), QString(), {});
        QVERIFY(report.contains("Kein Verzeichnis gewählt"));
    }
};

VESK_TEST(TestReceiptRenaming)
#include "tst_receiptrenaming.moc"
