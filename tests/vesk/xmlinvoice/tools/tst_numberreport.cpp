// The invoice numbers of a service period and the viewer of the creation protocols.
#include "archivefixture.h"
#include "toolsfixture.h"

#include "dialoginput.h"
#include "invoicenumberreport.h"
#include "pinputlines.h"
#include "messagesink.h"
#include "numberreporttool.h"
#include "programfolder.h"
#include "protocollist.h"
#include "protocolviewertool.h"

#include "testregistry.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

using namespace InvoiceNumberReport;

// Checks the invoice number report from the bottom up, then the protocol viewer. Invoices put into
// a temporary archive go through build(), which sorts their numbers into the lists of a Report,
// and paragraphs() turns that Report into HTML with rangeText() shortening the numbers. The window
// tests run the real tools while a DialogScript answers the prompts, so the script has to exist
// before run() is called. Each test that needs an archive or a program folder makes its own
// fixture, so no test depends on another's data.
class TestNumberReport : public QObject
{
    Q_OBJECT

private slots:
    void rangeTexts_data();
    void rangeTexts();
    void lists();
    void outsideTheYear();
    void reportWindow();
    void protocols();
};

void TestNumberReport::rangeTexts_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("text");
    // A gap ends a run: 6 and 8 are missing, so 3, 4, 5 become "3-5", 7 stands alone and 9, 10
    // become "9-10". Two neighbours are already written as a run.
    QTest::newRow("runs") << QList<int>{3, 4, 5, 7, 9, 10} << "3-5,7,9-10";
    QTest::newRow("single") << QList<int>{8} << "8";
    QTest::newRow("two") << QList<int>{1, 2} << "1-2";
    QTest::newRow("alone after run") << QList<int>{1, 2, 3, 6, 8} << "1-3,6,8";
    QTest::newRow("none") << QList<int>{} << "";
}

void TestNumberReport::rangeTexts()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, text);
    QCOMPARE(rangeText(numbers), text);
}

void TestNumberReport::lists()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid());
    // Returns the result of the insert, so the && chains below stop at the first invoice that
    // could not be stored.
    auto add = [&fx](int nr, const char *amount, const char *storno, QStringList dates) {
        ArchiveFixture::Invoice in;
        in.number = nr;
        in.amount = QLatin1String(amount);
        in.storno = QLatin1String(storno);
        in.dates = dates;
        return fx.add(in);
    };
    const QStringList inPeriod{QStringLiteral("20090310")};
    QVERIFY(add(3, "10.00", "", inPeriod) && add(4, "10.00", "", inPeriod) && add(5, "10.00", "", inPeriod)
            && add(7, "10.00", "", inPeriod) && add(9, "10.00", "", inPeriod) && add(10, "10.00", "", inPeriod));
    QVERIFY(add(11, "150.00", "1", inPeriod));                    // cancelled: only there
    QVERIFY(add(12, "0.00", "1", inPeriod));                      // cancelled, zero: both
    QVERIFY(add(13, "-20.00", "", inPeriod));                     // negative
    QVERIFY(add(14, "x", "", inPeriod));                          // no number reads 0
    // One day after the period's last day, 31.12.2009, so 15 may appear in none of the three
    // lists.
    QVERIFY(add(15, "10.00", "", {QStringLiteral("20100101")})); // outside the period
    bool ok = false;
    // Period bounds go in as yyyyMMdd; the headings show them as dd.MM.yyyy. ok starts false, so
    // the check passes only if build() sets it.
    const Report r = build(fx.db(), QStringLiteral("20090101"), QStringLiteral("20091231"), &ok);
    QVERIFY(ok);
    QCOMPARE(r.listed, (QList<int>{3, 4, 5, 7, 9, 10}));
    QCOMPARE(r.cancelled, (QList<int>{11, 12}));
    // An invoice in this list or the cancelled one is missing from listed, even though its service
    // date lies in the period.
    QCOMPARE(r.zero, (QList<int>{12, 13, 14}));
    const QStringList p = paragraphs(r, QStringLiteral("20090101"), QStringLiteral("20091231"), true);
    QCOMPARE(p, QStringList({QStringLiteral("<br><b>Rechnungsnummern mit Leistungen im Zeitraum vom 01.01.2009 bis "
                                            "31.12.2009</b><br>"),
                             QStringLiteral("<b>3-5,7,9-10</b>"),
                             QStringLiteral("<b><br><br><hr>Rechnungen mit Nullbetrag oder negativem Betrag:<br><br>"
                                            "12-14</b>"),
                             QStringLiteral("<b><br><br><hr>Stornierte Rechnungen:<br><br>11-12</b>")}));
    // value(1) yields an empty string if there is no second paragraph, so a short list fails the
    // comparison instead of asserting.
    QCOMPARE(paragraphs(Report(), QStringLiteral("20090101"), QStringLiteral("20091231"), true).value(1),
             QStringLiteral("<b>Keine Rechnungen mit Leistungen in diesem Zeitraum gefunden.</b>"));
    // The same empty report with false as last argument: the missing connection is named, not an
    // absence of invoices.
    QCOMPARE(paragraphs(Report(), QStringLiteral("20090101"), QStringLiteral("20091231"), false).value(1),
             QStringLiteral("<b>Keine Datenbankverbindung.</b>"));
}

void TestNumberReport::outsideTheYear()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid());
    ArchiveFixture::Invoice in;
    in.number = 21;
    // The first date puts 21 in the 2009 list, the second, one day before the year begins, puts it
    // in the outside text.
    in.dates = QStringList{QStringLiteral("20090105"), QStringLiteral("20081231")};
    QVERIFY(fx.add(in));
    in.number = 22;
    // The struct is reused, so the dates must be replaced: 22 keeps only a day within 2009 and
    // stays out of the outside text.
    in.dates = QStringList{QStringLiteral("20090601")};
    QVERIFY(fx.add(in));
    const Report year = build(fx.db(), QStringLiteral("20090101"), QStringLiteral("20091231"));
    QCOMPARE(year.listed, (QList<int>{21, 22}));
    QCOMPARE(year.outside, QStringLiteral("Folgende Rechnungen haben zusätzlich Positionen ausserhalb des Jahres 2009:"
                                          "<br><br>Rech.Nr. <b>21</b>: Position vom 31.12.2008<br>"));
    // Half a year is no whole year: no outside text.
    QVERIFY(build(fx.db(), QStringLiteral("20090101"), QStringLiteral("20090630")).outside.isEmpty());
}

void TestNumberReport::reportWindow()
{
    ArchiveFixture fx;
    QVERIFY(fx.isValid());
    ArchiveFixture::Invoice in;
    in.number = 8;
    in.dates = QStringList{QStringLiteral("20090310")};
    QVERIFY(fx.add(in));

    // The prompt offers the previous year; an entered period gives the window.
    {
        DialogScript script({fillAndAccept({{QStringLiteral("von"), QStringLiteral("01.01.2009")},
                                            {QStringLiteral("bis"), QStringLiteral("31.12.2009")}})});
        QWidget *window = NumberReportTool::run();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Rechnungsnummern der Leistungsperiode 01.01.2009-31.12.2009"));
        auto *view = window->findChild<QTextBrowser *>();
        // The newline before the 8 demands that the number starts a line of its own.
        QVERIFY(view->toPlainText().contains(QStringLiteral("\n8")));
        QCOMPARE(window->size(), QSize(700, 300));
        window->close();
    }
    // A cleared date ends the tool without a window.
    {
        // Taken from today's date because the prompt's defaults move with the year: in 2025 they
        // are 20240101 and 20241231.
        const QString lastYear = QString::number(QDate::currentDate().year() - 1);
        QStringList defaults;
        DialogScript script({[&defaults](QDialog *d) {
            auto *dialog = qobject_cast<dialogInput *>(d);
            // The defaults are read before fillAndAccept() clears "von". They are only collected
            // here, since QCOMPARE returns without a value and cannot stand in a handler that
            // returns int.
            defaults << dialog->inputLines->text(QStringLiteral("von")) << dialog->inputLines->text(QStringLiteral("bis"));
            return fillAndAccept({{QStringLiteral("von"), QString()}})(d);
        }});
        QVERIFY(!NumberReportTool::run());
        QCOMPARE(defaults, QStringList({lastYear + QStringLiteral("0101"), lastYear + QStringLiteral("1231")}));
    }
}

void TestNumberReport::protocols()
{
    ArchiveFixture fx;
    QStringList notices;
    // The sink writes to a local list, so the previous one has to be back in place before this
    // function ends.
    const Messages::Sink previous = Messages::setSink([&](const Messages::Notice &n) { notices << n.text; });
    // No folder: the notice.
    QVERIFY(!ProtocolViewerTool::run(nullptr));
    QCOMPARE(notices, QStringList{QStringLiteral(" Keine Protokolldateien vorhanden. ")});
    Messages::setSink(previous);

    // \xfc is the single Latin-1 byte for ü, not UTF-8. The literal is split because the following
    // "c" is a hex digit and would be read as part of the escape.
    QVERIFY(fx.folder().write(QStringLiteral("xml_log/2009_01_31_12_00_05_log.html"), "<b>Januar</b> R\xfc" "ckweisung"));
    QVERIFY(fx.folder().write(QStringLiteral("xml_log/2009_02_01_08_30_00_log.html"), "<b>Februar</b>"));
    // Same second as the file before; the extra _2 is shown as "(2)" and sorts ahead of the plain
    // entry.
    QVERIFY(fx.folder().write(QStringLiteral("xml_log/2009_02_01_08_30_00_2_log.html"), "<b>Februar zwei</b>"));
    // This name has no time stamp and the next one ends in .htm, so neither may be listed.
    QVERIFY(fx.folder().write(QStringLiteral("xml_log/test_log.html"), "x"));
    QVERIFY(fx.folder().write(QStringLiteral("xml_log/2009_03_01_08_30_00_log.htm"), "x"));
    QStringList shown;
    for (const ProtocolList::Entry &e : ProtocolList::entries(programFolder() + QStringLiteral("xml_log")))
        shown << e.shown;
    // Newest first, although the files were written oldest first.
    QCOMPARE(shown, QStringList({QStringLiteral("01.02.2009 08:30:00 (2)"), QStringLiteral("01.02.2009 08:30:00"),
                                 QStringLiteral("31.01.2009 12:00:05")}));

    QStringList items;
    DialogScript script({[&items](QDialog *d) {
        auto *combo = d->findChild<QComboBox *>();
        // Without a combo box the loop does not run, and the comparison of items with shown fails
        // instead of the handler crashing.
        for (int i = 0; combo && i < combo->count(); ++i)
            items << combo->itemText(i);
        // Picks the last entry of the list, so the title check below shows that the choice decides
        // which file opens.
        return fillAndAccept({{QStringLiteral("Datum/Uhrzeit"), QStringLiteral("31.01.2009 12:00:05")}})(d);
    }});
    QWidget *viewer = ProtocolViewerTool::run(nullptr);
    QVERIFY(viewer);
    QCOMPARE(items, shown);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Protokolldatei für XML-Datentransfer: ")
                                        + programFolder() + QStringLiteral("xml_log/2009_01_31_12_00_05_log.html"));
    auto *edit = qobject_cast<QTextEdit *>(viewer);
    QVERIFY(edit && edit->isReadOnly());
    // The tags are gone and the Latin-1 byte has become ü, so the file was read as HTML in the
    // right encoding.
    QCOMPARE(edit->toPlainText(), QStringLiteral("Januar Rückweisung"));
    viewer->close();
}

VESK_TEST(TestNumberReport)
#include "tst_numberreport.moc"
