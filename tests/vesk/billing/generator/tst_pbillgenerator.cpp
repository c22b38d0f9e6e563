// The invoice generator window driven through its slots, on a database with many open cases.
#include "dialoginput.h"
#include "generatorfixture.h"
#include "invoicewriter.h"
#include "modalwatch.h"
#include "pinputlines.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "recorddeletions.h"
#include "pbillgenerator.h"
#include "pinifile.h"
#include "plistedit.h"
#include "programfolder.h"
#include "progressbar.h"

#include "testregistry.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

// Records the notices and boxes the window shows.
struct Shown
{
    QStringList notices, boxes;
    Messages::Sink oldSink;
    ListBoxes::Asker oldAsker;
    Shown()
    {
        oldSink = Messages::setSink([this](const Messages::Notice &n) { notices << n.text; });
        oldAsker = ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            boxes << b.text;
            return 0;
        });
    }
    ~Shown()
    {
        Messages::setSink(oldSink);
        ListBoxes::setAsker(oldAsker);
    }
};

// The writer needs a valid ESR participant and slip type.
void writeLayout()
{
    QFile f(programFolder() + QStringLiteral("pmargins"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("15.0\n10.0\n010012341\n11.5\n202.0\n278.5\n04\n2.54");
}

QStringList names(PListEdit *list)
{
    QStringList n;
    for (int r = 0; r < list->numRows(); ++r)
        n << list->cellValue(r, 2);
    return n;
}

} // namespace

class TestBillGeneratorWindow : public QObject
{
    Q_OBJECT

private slots:
    void createsTheMarkedRowsAndReports()
    {
        GeneratorFixture f(6, 2);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        QCOMPARE(list->numRows(), 6);
        QVERIFY(w.report()->toPlainText().contains("Hilfe:"));
        QCOMPARE(list->cellText(0, 5), QStringLiteral("02.03.2026")); // dates shown, read back yyyyMMdd
        QCOMPARE(list->cellValue(0, 5), QStringLiteral("20260302"));

        // Nothing marked: the warning and nothing else.
        w.createSelected();
        QCOMPARE(shown.boxes, QStringList{"Keine Patienten für die Rechnungserstellung markiert."});
        QCOMPARE(list->numRows(), 6);

        list->selectLine(1);
        list->selectLine(3);
        list->setCellText(3, 8, QStringLiteral("TP"));
        w.createSelected();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("2 Rechnungen werden erstellt:"), qPrintable(report));
        QVERIFY(report.contains("TG-Rechnung Nr. 1 wurde erstellt: Anna Muster0002, geb. 02.03.1965, Leistungen vom "
                                "02.03.2026 bis 03.03.2026"));
        QVERIFY(report.contains("TP-Rechnung Nr. 2 wurde erstellt: Anna Muster0004"));
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0003", "Muster0005", "Muster0006"}));
        QCOMPARE(w.createdNumbers(), QStringLiteral("1-2"));
        QVERIFY(!w.creationProgress());
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr IN (2,4)"), 0);
    }

    // A second run of the same window keeps the first run's lines, adds its own and appends its
    // number to the created numbers.
    void secondRunAppendsToReportAndNumbers()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.setPopupCell(0, 2);
        w.createCurrent();
        QCOMPARE(w.createdNumbers(), QStringLiteral("1"));
        w.setPopupCell(1, 2);
        w.createCurrent();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("TP-Rechnung Nr. 1 wurde erstellt: Anna Muster0001"),
                 qPrintable(report));
        QVERIFY(report.contains("TP-Rechnung Nr. 2 wurde erstellt: Anna Muster0003"));
        QCOMPARE(report.count("1 Rechnung wird erstellt:"), 2);
        QCOMPARE(w.createdNumbers(), QStringLiteral("1,2"));
        QCOMPARE(names(w.list()), QStringList{"Muster0002"});
    }

    void refusedInvoiceKeepsItsRow()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET preis = '-90', tpal = '-90', total = '-90.00' WHERE k_nr = 2;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.selectAll();
        w.createSelected();
        QCOMPARE(names(w.list()), QStringList{"Muster0002"});
        QVERIFY(w.report()->toHtml().contains("nicht</b> erstellt") || w.report()->toPlainText().contains("nicht erstellt"));
        QCOMPARE(w.createdNumbers(), QStringLiteral("1-2"));
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr = 2"), 2);
    }

    void cancelStopsBeforeTheNextInvoice()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.selectAll();
        // The progress text lets events run: the click on "Abbrechen" arrives during the first invoice.
        QTimer clicker;
        clicker.setInterval(0);
        QObject::connect(&clicker, &QTimer::timeout, &w, [&w, &clicker] {
            if (!w.creationProgress())
                return;
            clicker.stop();
            for (QPushButton *b : w.creationProgress()->findChildren<QPushButton *>())
                b->click();
        });
        clicker.start();
        w.createSelected();
        QCOMPARE(f.count("r_pdf_vesk"), 1);
        QCOMPARE(f.count("rechpos_1_vesk"), 2 * 2 + 1);
        // The invoice made before the cancel stays printable; the cases not reached stay listed.
        QCOMPARE(w.createdNumbers(), QStringLiteral("1"));
        QCOMPARE(names(w.list()), QStringList({"Muster0002", "Muster0003"}));
        w.selectAll();
        w.createSelected();
        QCOMPARE(w.createdNumbers(), QStringLiteral("1,2-3"));
        QCOMPARE(w.list()->numRows(), 0);
        QCOMPARE(f.count("rechpos_1_vesk"), 1); // the patient who left the practice
    }

    // The list was read before the cases were corrected elsewhere: a cell the user left alone
    // bills the case as stored now; a cell the user changed while the case changed too, or a case
    // deleted meanwhile, refuses its row by name and keeps it listed.
    void casesCorrectedElsewhereSinceTheListWasRead()
    {
        GeneratorFixture f(3, 1);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0002", "Muster0003"}));
        QCOMPARE(list->cellValue(1, CaseColumn::Tiers), QStringLiteral("TG"));
        QCOMPARE(list->cellValue(1, CaseColumn::Law), QStringLiteral("KVG"));
        list->setCellText(2, CaseColumn::Law, QStringLiteral("IVG"));
        // Corrected in the case form of another window: patient 2 to TP and UVG, patient 3 to UVG.
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_typ = '1', zahl_gesetz = '1', gar_bez = 'Amt' WHERE nr = 2;"));
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET zahl_gesetz = '1' WHERE nr = 3;"));
        // Case 1/1 deleted elsewhere and its number given again.
        RecordDeletions::record(RecordDeletions::caseTable(), {"1", "1"});
        w.selectAll();
        w.createSelected();
        const QString report = w.report()->toPlainText();
        QVERIFY2(report.contains("TP-Rechnung Nr. 1 wurde erstellt: Anna Muster0002"), qPrintable(report));
        QVERIFY2(report.contains("(seit dem Laden der Liste im Fall geändert: TG/TP TP, Gesetz UVG, Vormund JA)"),
                 qPrintable(report));
        QCOMPARE(f.value("SELECT vergart FROM r_vesk WHERE nr = 1;"), QStringLiteral("TP"));
        QCOMPARE(f.value("SELECT zahl_gesetz FROM r_patienten_1_vesk WHERE r_nr = 1;"), QStringLiteral("1"));
        QVERIFY2(report.contains("Pat.-Nr 1, Fall-Nr 1 wurde nicht erstellt: Der Fall wurde inzwischen gelöscht"),
                 qPrintable(report));
        QVERIFY2(report.contains("Pat.-Nr 3, Fall-Nr 1 wurde nicht erstellt: Der Fall wurde seit dem Laden der "
                                 "Liste geändert (Gesetz: in der Liste IVG gewählt, im Fall inzwischen UVG)"),
                 qPrintable(report));
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0003"}));
        QCOMPARE(f.count("r_vesk"), 1);
        QCOMPARE(f.count("rechpos_1_vesk", "k_nr IN (1,3)"), 2);
        QCOMPARE(w.createdNumbers(), QStringLiteral("1"));
    }

    void checkReportsEveryRow()
    {
        GeneratorFixture f(2, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET geschlecht = '' WHERE nr = 2;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        w.validate();
        const QString report = w.report()->toPlainText();
        QVERIFY(report.contains("Validation der 1. Zeile, Pat.-Nr 1, Fall-Nr 1"));
        QVERIFY(report.contains("Validation der 2. Zeile, Pat.-Nr 2, Fall-Nr 1"));
        QCOMPARE(report.count("tariffs/tariffs.db ist nicht vorhanden"), 1);
        QVERIFY2(report.contains("Geschlecht des Patienten fehlt"), qPrintable(report));
        QCOMPARE(f.count("r_pdf_vesk"), 0);
        QCOMPARE(w.list()->numRows(), 2);
    }

    // Each checked case shows the date and number its invoice would get: the date setting, moved
    // to a later last service; the first free number from the start number, one up per case. A
    // case whose patient has left is not checked and takes neither.
    void checkShowsEachCasesInvoiceDateAndNumber()
    {
        GeneratorFixture f(4, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET datum = '20260320' WHERE k_nr = 2;"));
        for (int nr : {5, 6, 8})
            QVERIFY(f.exec("INSERT INTO r_pdf_vesk (nr) VALUES (?);", {nr}));
        {
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Nummer"), QStringLiteral("5"));
            ini.writeEntry(QStringLiteral("Datum"), QStringLiteral("2026-03-01"));
            QVERIFY(ini.save());
        }
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET austritt = '20260325' WHERE nr = 3;"));
        w.validate();
        const QString report = w.report()->toPlainText();
        const auto caseLines = [&report](int row) {
            const int at = report.indexOf(QStringLiteral("Validation der %1. Zeile").arg(row));
            if (at < 0)
                return QString();
            const int date = report.indexOf(QStringLiteral("Rechnung Datum:"), at);
            const int end = report.indexOf(QStringLiteral("Kalendarium"), at);
            return report.mid(date, end - date).simplified();
        };
        QCOMPARE(caseLines(1), QStringLiteral("Rechnung Datum: 02.03.2026 Rechnung Nummer: 7"));
        QCOMPARE(caseLines(2), QStringLiteral("Rechnung Datum: 20.03.2026 Rechnung Nummer: 8"));
        QCOMPARE(caseLines(3), QString());
        QCOMPARE(caseLines(4), QStringLiteral("Rechnung Datum: 20.03.2026 Rechnung Nummer: 9"));
    }

    void previewStoresNothing()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        const QString help = w.report()->toHtml();
        QByteArray pdf;
        const InvoiceViewerSink old = setInvoiceViewerSink([&pdf](const QByteArray &doc, const QString &) { pdf = doc; });
        w.setPopupCell(1, 2);
        w.preview();
        setInvoiceViewerSink(old);
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(f.count("r_pdf_vesk"), 0);
        QCOMPARE(f.count("rechpos_1_vesk"), 3 * 2 + 1);
        QCOMPARE(w.list()->numRows(), 3);
        QCOMPARE(w.report()->toHtml(), help);
        QVERIFY(shown.notices.isEmpty());
    }

    // The preview shows the number the run then gives: the numbering rule with its start number
    // fills the gap below the highest stored number; a refused setting shows its message.
    void previewNumberIsTheRunsNumber()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        writeLayout();
        for (int nr : {5, 6, 8})
            QVERIFY(f.exec("INSERT INTO r_pdf_vesk (nr) VALUES (?);", {nr}));
        const auto setNumber = [](const QString &setting) {
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Nummer"), setting);
            ini.save();
        };
        setNumber(QStringLiteral("5"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        QString caption;
        const InvoiceViewerSink old = setInvoiceViewerSink(
            [&caption](const QByteArray &, const QString &c) { caption = c; });
        w.setPopupCell(1, 2);
        w.preview();
        QVERIFY2(caption.contains(QStringLiteral("Nr. 7, ")), qPrintable(caption));
        QVERIFY(shown.notices.isEmpty());

        w.setPopupCell(1, 2);
        w.createCurrent();
        QVERIFY2(w.report()->toPlainText().contains("Nr. 7 wurde erstellt"),
                 qPrintable(w.report()->toPlainText()));

        // A setting the run refuses: no preview under an invented number, the refusal is shown.
        setNumber(QStringLiteral("0"));
        caption.clear();
        w.setPopupCell(0, 2);
        w.preview();
        setInvoiceViewerSink(old);
        QVERIFY(caption.isEmpty());
        QCOMPARE(shown.notices.size(), 1);
        QVERIFY2(
            shown.notices.first().contains(QStringLiteral("Vorschau konnte nicht erstellt werden")),
            qPrintable(shown.notices.first()));
        QCOMPARE(f.count("r_pdf_vesk"), 4);
    }

    void remarkAndSelectionByCriteria()
    {
        GeneratorFixture f(3, 2);
        QVERIFY(f.isValid());
        // Patient 1's services all lie before March; patient 2 has one before and one after.
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET datum = '20260215' WHERE k_nr = 1;"));
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET datum = '20260220', total = '7.00' WHERE k_nr = 2 AND i = 1;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        onNextModal<dialogInput>([](dialogInput *d) {
            d->inputLines->setText(QStringLiteral("bemerk"), QStringLiteral("  Bitte   bis Ende   Monat "));
            d->buttonOk->click();
        });
        w.bemerk();
        for (int r = 0; r < list->numRows(); ++r)
            QCOMPARE(list->cellValue(r, 14), QStringLiteral("Bitte bis Ende Monat"));

        onNextModal<dialogInput>([](dialogInput *d) {
            d->inputLines->setText(QStringLiteral("date_from"), QStringLiteral("01.03.2026"));
            d->buttonOk->click();
        });
        w.chooseBy();
        QCOMPARE(names(list), QStringList({"Muster0001", "Muster0002", "Muster0003"}));
        QVERIFY(!list->isRowSelected(0));
        QCOMPARE(list->cellValue(0, 5), QStringLiteral("20260215")); // unchanged
        QVERIFY(list->isRowSelected(1) && list->isRowSelected(2));
        QCOMPARE(list->cellValue(1, 5), QStringLiteral("20260301"));
        QCOMPARE(list->cellValue(1, 7), QStringLiteral("12.50"));
        QCOMPARE(list->cellValue(2, 7), QStringLiteral("25.00"));
    }

    void rowCommands()
    {
        GeneratorFixture f(6, 1);
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE rechpos_1_vesk SET total = '50.05' WHERE k_nr = 2;"));
        Shown shown;
        PBillGenerator w(nullptr, "childPBillGenerator");
        PListEdit *list = w.list();
        w.total();
        QCOMPARE(shown.notices.value(0), QStringLiteral(" Das Total aller Zeilen ist: \nFr. 112.55"));
        w.allToTG();
        QCOMPARE(list->cellValue(0, 8), QStringLiteral("TG"));
        list->selectLine(2);
        list->selectLine(5);
        w.removeUnselRows();
        QCOMPARE(names(list), QStringList({"Muster0003", "Muster0006"}));
        QVERIFY(!list->isRowSelected(0) && !list->isRowSelected(1));
        // A changed master record is shown again in its row.
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET zahl_gesetz = 2, gar_bez = 'Amt' WHERE nr = 6;"));
        w.updateRow(1);
        QCOMPARE(list->cellValue(1, 9), QStringLiteral("IVG"));
        QCOMPARE(list->cellValue(1, 11), QStringLiteral("JA"));
        QCOMPARE(list->cellValue(1, 8), QStringLiteral("TG")); // gesetz_typ 0
    }
};

VESK_TEST(TestBillGeneratorWindow)
#include "tst_pbillgenerator.moc"
