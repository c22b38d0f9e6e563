// The invoice run over a service grid: dialog, selection, checks, and what is stored.
#include "billingfixture.h"
#include "casestore.h"
#include "dialoginput.h"
#include "generatorrun.h"
#include "invoicechange.h"
#include "invoicerecord.h"
#include "invoicerun.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "opencases.h"
#include "messagewindow.h"
#include "messagesink.h"
#include "pinifile.h"
#include "pdfreadback.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "reminders.h"
#include "servicegrid.h"
#include "sqlitebinary.h"
#include "storedinvoicecorrection.h"

#include "testregistry.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <QtTest>

namespace {

// A service grid without a window: rows, a selection and the change mode.
class GridHost : public InvoiceRunHost
{
public:
    QWidget widget;
    QList<QStringList> grid;
    QList<int> selected;
    bool inChange = false;
    QString changeNumber;
    bool left = false;
    int kept = -1;
    std::optional<QStringList> loaded; // unset: the host keeps no stored rows
    QString reloaded;                  // the message of a reload

    QWidget *hostWidget() override { return &widget; }
    QString patientNr() const override { return QStringLiteral("1"); }
    QString caseNr() const override { return QStringLiteral("1"); }
    QString languageLetter() const override { return QStringLiteral("D"); }
    QString caption() const override { return QStringLiteral("Muster (Nr 1, Fall 1, Gesetz: KVG)"); }
    bool changeMode() const override { return inChange; }
    QString changedInvoiceNumber() const override { return changeNumber; }
    QList<QStringList> rows() const override { return grid; }
    QList<int> selectedRows() const override { return selected; }
    void setInvoiceCell(int row, const QString &text) override { grid[row][ServiceColumn::Invoice] = text; }
    void showInvoiceColumn() override {}
    void validateAll() override {}
    void keepRows(const QList<QStringList> &rows) override
    {
        grid = rows;
        kept = rows.size();
    }
    void leaveChangeMode() override { left = true; }
    std::optional<QStringList> loadedRows() const override { return loaded; }
    void setLoadedRows(const QStringList &rows) override { loaded = rows; }
    void reloadCase(const QString &message) override { reloaded = message; }
};

using FieldValues = QMap<QString, QString>;

} // namespace

// The rule check needs the tariff databases, which these folders lack: switched off where it is
// not the subject.
void validatorOff()
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Validatoren"));
    ini.writeEntry(QStringLiteral("VESK"), QStringLiteral("Aus"));
    QVERIFY(ini.save());
}

class TestInvoiceRun : public QObject
{
    Q_OBJECT

    QStringList m_boxes;
    QStringList m_items;  // the selection methods the dialog offered
    QString m_method;     // the method to choose, empty: as preset
    bool m_accept = true;

private slots:
    void init()
    {
        m_boxes.clear();
        m_items.clear();
        m_method.clear();
        m_accept = true;
        ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            m_boxes << b.title + QStringLiteral(": ") + b.text;
            return 1; // "Nein, abbrechen" where there is a choice
        });
        Messages::setSink([](const Messages::Notice &) {});
        InvoiceRun::setDialogRunner([this](dialogInput *dlg) {
            PInputLines *l = dlg->inputLines;
            const QList<QComboBox *> combos = l->findChildren<QComboBox *>();
            if (QComboBox *combo = combos.value(0)) {
                for (int i = 0; i < combo->count(); ++i)
                    m_items << combo->itemText(i);
            }
            if (!m_method.isEmpty())
                l->setText(QStringLiteral("auswahl"), m_method);
            return m_accept;
        });
    }
    void cleanup()
    {
        ListBoxes::setAsker({});
        InvoiceRun::setDialogRunner({});
    }

    // Two marked rows of three: the invoice holds them, the third stays open in grid and table,
    // and the stored options are the dialog's.
    void makesInvoiceOfMarkedRows()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0, 2};
        QString shown;
        InvoiceRun::setInvoiceShownHandler([&](const QString &n) { shown = n; });
        InvoiceRun::make(&host);
        InvoiceRun::setInvoiceShownHandler({});
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(m_items, (QStringList{"Markierte Positionen", "Zeitperiode"}));
        QCOMPARE(shown, QStringLiteral("1"));
        QCOMPARE(host.kept, 1);
        QCOMPARE(host.grid.first().value(ServiceColumn::Number), QStringLiteral("00.0020"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';"), QStringLiteral("2"));
        // The archive numbers the invoiced rows on from the case's highest, one after the other.
        QCOMPARE(
            f.value(
                "SELECT group_concat(i, ',') FROM (SELECT i FROM r_rechpos_1_vesk WHERE r_nr = '1' "
                "ORDER BY CAST(i AS INTEGER));"),
            QStringLiteral("1,2"));
        QCOMPARE(f.value("SELECT pos_nr FROM rechpos_1_vesk;"), QStringLiteral("00.0020"));
        const QString options = f.value("SELECT opt FROM r_opt_vesk WHERE nr = '1';");
        QVERIFY(options.startsWith(QStringLiteral("auswahl\tcI\t0\n\u00a3\u00a3\u00a3\nvon\tT\t20261102")));
        QVERIFY(options.contains(QStringLiteral("\nadressat 1\tcI\t1\n"))); // Tiers garant: the patient
        const QDate invoiceDate = QDate::fromString(f.value("SELECT datum_uhr FROM r_vesk WHERE nr = '1';").left(10),
                                                    QStringLiteral("dd.MM.yyyy"));
        QVERIFY(invoiceDate >= QDate(2026, 11, 2)); // never before the last service
    }

    // A marked selection bills a supplement with the services it depends on or not at all: a
    // percentage supplement with every main service of its date (its amount is a share of all of
    // them), the laboratory surcharge with its analyses. Any part of such a group is refused by
    // name before anything is stored; the medicament of that day may go alone.
    void markedSelectionKeepsSupplementWithItsMains_data()
    {
        QTest::addColumn<QStringList>("selected"); // position numbers
        QTest::addColumn<QString>("named"); // "" when the invoice is made
        // 00.0010, 00.0020, the medicament 2321636 and 00.9999 of 02.11.2026; the analysis
        // 9100.00 and its surcharge 4707.10 of 03.11.2026.
        QTest::newRow("supplement alone")
            << QStringList{"00.9999"} << "00.9999 vom 02.11.2026 kann nur mit 00.0010 und 00.0020 desselben Tages";
        QTest::newRow("one main, supplement left with the other")
            << QStringList{"00.0010"} << "00.0010 vom 02.11.2026 kann nur mit 00.0020 und 00.9999 desselben Tages";
        QTest::newRow("mains, supplement left")
            << QStringList{"00.0010", "00.0020"} << "00.0010 und 00.0020 vom 02.11.2026 können nur mit 00.9999";
        QTest::newRow("supplement with one main")
            << QStringList{"00.0010", "00.9999"} << "00.0010 und 00.9999 vom 02.11.2026 können nur mit 00.0020";
        QTest::newRow("analysis, surcharge left") << QStringList{"9100.00"} << "9100.00 vom 03.11.2026 kann nur mit 4707.10";
        QTest::newRow("surcharge alone") << QStringList{"4707.10"} << "4707.10 vom 03.11.2026 kann nur mit 9100.00";
        QTest::newRow("day's TARMED services whole") << QStringList{"00.0010", "00.0020", "00.9999"} << "";
        QTest::newRow("analysis with its surcharge") << QStringList{"9100.00", "4707.10"} << "";
        QTest::newRow("medicament alone") << QStringList{"2321636"} << "";
    }
    void markedSelectionKeepsSupplementWithItsMains()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
                       "tpw,tpw_tl,total,liste,session) VALUES "
                       "(4,1,1,'20261102','1','00.9999','+ 50 % Zuschlag','','5.21','4.10','0.89','0.89','8.29',"
                       "'TarM',1),"
                       "(5,1,1,'20261103','2','9100.00','Area(C) Analyse','','2.00','','1.00','','4.00','Lab',1),"
                       "(6,1,1,'20261103','2','4707.10','Zuschlag C','','1.50','','1.00','','3.00','Lab',1);"));
        validatorOff();
        GridHost host;
        host.grid = f.gridRows();
        for (int r = 0; r < host.grid.size(); ++r) {
            if (selected.contains(host.grid.at(r).value(ServiceColumn::Number)))
                host.selected << r;
        }
        QCOMPARE(host.selected.size(), selected.size());
        m_method = selected.size() == 1 ? QStringLiteral("Markierte Position") : QStringLiteral("Markierte Positionen");
        const QList<QStringList> before = host.grid;
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk;"), named.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        if (named.isEmpty()) {
            QCOMPARE(m_boxes, QStringList());
            QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';"),
                     QString::number(selected.size()));
            return;
        }
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(named), qPrintable(m_boxes.first()));
        QVERIFY2(m_boxes.first().contains(QStringLiteral("die Rechnung wurde nicht erstellt")),
                 qPrintable(m_boxes.first()));
        QCOMPARE(host.grid, before); // no mark left behind
        QCOMPARE(f.value("SELECT COUNT(*) FROM rechpos_1_vesk;"), QStringLiteral("6"));
    }

    // A laboratory surcharge whose analysis was deleted or moved to another day since is refused
    // by name, as a supplement without its main service is, and nothing is stored.
    void surchargeWithoutAnalysisIsRefused()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
                       "tpw,tpw_tl,total,liste,session) VALUES "
                       "(5,1,1,'20261104','2','9100.00','Area(C) Analyse','','2.00','','1.00','','4.00','Lab',1),"
                       "(6,1,1,'20261103','2','4707.10','Zuschlag C','','1.50','','1.00','','3.00','Lab',1);"));
        validatorOff();
        GridHost host;
        host.grid = f.gridRows();
        for (int r = 0; r < host.grid.size(); ++r)
            host.selected << r;
        const QString before = f.dump();
        InvoiceRun::make(&host);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().contains(QStringLiteral("4707.10 vom 03.11.2026")), qPrintable(m_boxes.first()));
        QVERIFY2(!m_boxes.first().contains(QStringLiteral("9100.00")), qPrintable(m_boxes.first()));
        QCOMPARE(f.dump(), before);
    }

    // Stops before anything is written: no complete row, a cancelled dialog, the year question
    // answered "Nein, abbrechen", a start number of 0.
    void stopsWithoutChange_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("box");
        QTest::newRow("no complete row") << "incomplete" << "Meldung: Sie haben noch keine korrekten\nLeistungen erfasst!";
        QTest::newRow("dialog cancelled") << "cancel" << "";
        QTest::newRow("year question") << "year" << "Jahresprüfung in der Rechnung: Nicht alle Positionen sind vom selben Jahr!\nSoll die Rechnung dennoch erstellt werden?";
        QTest::newRow("start number 0") << "zero" << "Rechnungsnummer: Die Startnummer der Rechnungen \"0\" ist ungültig: sie muss eine Zahl ab 1 oder \"auto\" sein.\nBitte korrigieren Sie die Einstellung [Rechnung] Nummer.";
    }
    void stopsWithoutChange()
    {
        QFETCH(QString, stop);
        QFETCH(QString, box);
        BillingFixture f;
        QVERIFY(f.isValid());
        GridHost host;
        host.grid = f.gridRows();
        host.grid[1][ServiceColumn::Invoice] = QStringLiteral("V");
        host.selected = {0, 1, 2};
        if (stop == QLatin1String("incomplete")) {
            for (QStringList &row : host.grid)
                row[ServiceColumn::Total].clear();
        } else if (stop == QLatin1String("cancel")) {
            m_accept = false;
        } else if (stop == QLatin1String("year")) {
            host.grid[2][ServiceColumn::Date] = QStringLiteral("02.01.2027");
            m_method = QStringLiteral("Markierte Positionen");
        } else {
            validatorOff();
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("Nummer"), QStringLiteral("0"));
            QVERIFY(ini.save());
        }
        const QList<QStringList> before = host.grid;
        const QString database = f.dump();
        InvoiceRun::make(&host);
        QCOMPARE(m_boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(host.grid, before);
        QCOMPARE(f.dump(), database);
        if (stop == QLatin1String("year"))
            QCOMPARE(m_items, (QStringList{"Markierte Positionen", "Zeitperiode", "Mit V gesetzte Pos."}));
    }

    // The preview marks the rows with "V", stores nothing of an invoice, and a following invoice
    // run takes the same number.
    void previewStoresNoInvoice()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        QByteArray pdf;
        const InvoiceViewerSink old = setInvoiceViewerSink([&](const QByteArray &p, const QString &) { pdf = p; });
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0, 1};
        InvoiceRun::preview(&host);
        setInvoiceViewerSink(old);
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(host.grid.at(0).value(ServiceColumn::Invoice), QStringLiteral("V"));
        QCOMPARE(host.grid.at(2).value(ServiceColumn::Invoice), QString());
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_pdf_vesk;"), QStringLiteral("0"));
        QCOMPARE(f.value("SELECT nr FROM r_opt_vesk;"), QStringLiteral("0"));
        m_items.clear();
        InvoiceRun::make(&host);
        QCOMPARE(m_items.last(), QStringLiteral("Mit V gesetzte Pos."));
        QCOMPARE(f.value("SELECT nr FROM r_pdf_vesk;"), QStringLiteral("1"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk;"), QStringLiteral("2"));
    }

    // The window's stored rows follow its invoice, so its next one goes on; once a second window
    // has stored a service, the run makes nothing, puts the marks back and has the case reloaded.
    void staleWindowReloadsCase()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        GridHost host;
        host.grid = f.openCase();
        host.loaded = storedCaseRows(*f.db(), "1", "1");
        host.selected = {0};
        m_method = QStringLiteral("Markierte Position");
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_pdf_vesk;"), QStringLiteral("1"));
        QCOMPARE(host.loaded, std::optional<QStringList>(storedCaseRows(*f.db(), "1", "1")));
        QCOMPARE(host.kept, 2);
        host.selected = {0};
        InvoiceRun::make(&host);
        QCOMPARE(host.reloaded, QString());
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_pdf_vesk;"), QStringLiteral("2"));

        QVERIFY(saveCasePositions(f.file(), "1", "1", f.gridRows() + f.gridRows(), false).ok);
        const QList<QStringList> before = host.grid;
        const QString database = f.dump();
        host.selected = {0};
        InvoiceRun::make(&host);
        QVERIFY2(host.reloaded.contains(QStringLiteral("an anderer Stelle geändert")),
                 qPrintable(host.reloaded));
        QCOMPARE(m_boxes, QStringList());
        QCOMPARE(host.grid, before);
        QCOMPARE(f.dump(), database);
    }

    // Presets: the stored options of the case's last invoice, then the addressees of the settings
    // (Tiers payant, guardian instead of the patient), which win over the stored ones.
    void dialogPresets()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_typ = 1, gar_ort = 'Basel', gar_name = 'Vogt';"));
        QVERIFY(f.exec("INSERT INTO r_opt_vesk (nr,opt,pat_nr,pat_fallnr) VALUES (3,?,1,1);",
                       {QStringLiteral("rechnungsart\tcI\t1\n\u00a3\u00a3\u00a3\nbemerkung\tT\tO'Neill\n"
                                       "\u00a3\u00a3\u00a3\nadressat 1\tcI\t0")}));
        PIniFile ini(veskIniPath());
        ini.setGroup(QStringLiteral("Rechnung"));
        ini.writeEntry(QStringLiteral("TP_Orig"), QStringLiteral("1"));
        QVERIFY(ini.save());
        QMap<QString, QString> seen;
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            for (const char *key : {"rechnungsart", "bemerkung", "vergütungsart", "adressat 1", "zahlender",
                                    "adressat 2", "kopie 2", "titel links 2"})
                seen[QString::fromUtf8(key)] = dlg->inputLines->text(QString::fromUtf8(key));
            return false;
        });
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0};
        InvoiceRun::make(&host);
        QCOMPARE(seen.value("rechnungsart"), QStringLiteral("Schlussrechnung"));
        QCOMPARE(seen.value("bemerkung"), QStringLiteral("O'Neill"));
        QCOMPARE(seen.value("vergütungsart"), QStringLiteral("Tiers Payant (TP)"));
        QCOMPARE(seen.value("adressat 1"), QStringLiteral("Vormund"));
        QCOMPARE(seen.value("zahlender"), QStringLiteral("Vormund"));
        QCOMPARE(seen.value("adressat 2"), QStringLiteral("Versicherung"));
        QCOMPARE(seen.value("kopie 2"), QStringLiteral("Ja"));
        QCOMPARE(seen.value("titel links 2"), QStringLiteral("Arztrechnung"));
    }

    // The paper reminder of an invoice goes to the addressees and payer its options dialog
    // stored (as item numbers), with the copy flags as chosen.
    void reminderReadsTheDialogsChoices_data()
    {
        QTest::addColumn<bool>("tiersPayant");
        QTest::addColumn<QString>("addressee");
        QTest::addColumn<QString>("copyAddressee");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("copy2");
        QTest::newRow("tiers garant: the patient") << false << "Anna Muster" << "Anna Muster"
                                                   << "A. Muster" << "Nein";
        QTest::newRow("tiers payant, guardian: copy to the insurer")
            << true << "Peter Vogt" << "Beispiel Krankenversicherung" << "P. Vogt" << "Ja";
    }
    void reminderReadsTheDialogsChoices()
    {
        QFETCH(bool, tiersPayant);
        QFETCH(QString, addressee);
        QFETCH(QString, copyAddressee);
        QFETCH(QString, payer);
        QFETCH(QString, copy2);
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        if (tiersPayant) {
            QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_typ = 1, gar_personJN = '1', "
                           "gar_vorname = 'Peter', gar_name = 'Vogt', gar_strasse = 'Amtsweg 3', "
                           "gar_plz = '4000', gar_ort = 'Basel';"));
            PIniFile ini(veskIniPath());
            ini.setGroup(QStringLiteral("Rechnung"));
            ini.writeEntry(QStringLiteral("TP_Orig"), QStringLiteral("1"));
            QVERIFY(ini.save());
        }
        InvoiceRun::setDialogRunner([](dialogInput *dlg) {
            dlg->inputLines->setText(QStringLiteral("kopie 1"), QStringLiteral("Ja"));
            return true;
        });
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0};
        InvoiceRun::setInvoiceShownHandler([](const QString &) {});
        InvoiceRun::make(&host);
        InvoiceRun::setInvoiceShownHandler({});
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk WHERE nr = '1';"), QStringLiteral("1"));

        const InvoiceWriteRequest r
            = Reminders::buildRequest(f.db(), QStringLiteral("1"), 1, QStringLiteral("D"), false);
        QVERIFY2(r.addresseeLines1.join('|').contains(addressee), qPrintable(r.addresseeLines1.join('|')));
        QVERIFY2(r.addresseeLines2.join('|').contains(copyAddressee),
                 qPrintable(r.addresseeLines2.join('|')));
        QVERIFY2(r.payerLines.value(0) == payer, qPrintable(r.payerLines.join('|')));
        QCOMPARE(r.invoiceData.value(QStringLiteral("kopie_1")), QStringLiteral("Ja"));
        QCOMPARE(r.invoiceData.value(QStringLiteral("kopie_2")), copy2);
    }

    // Change mode: the invoice keeps its number, its old archive rows are replaced, and the run
    // leaves change mode.
    void changeModeRemakesInvoice()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        const QList<QStringList> original = f.gridRows();
        GridHost host;
        host.grid = original;
        host.selected = {0, 1, 2};
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';"), QStringLiteral("3"));
        // The invoice loaded for change, one service dropped.
        GridHost change;
        change.inChange = true;
        change.changeNumber = QStringLiteral("1");
        change.grid = original.mid(0, 2);
        for (QStringList &row : change.grid)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        m_items.clear();
        InvoiceRun::make(&change);
        QCOMPARE(m_items, QStringList{"Alle Positionen"});
        QVERIFY(change.left);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';"), QStringLiteral("2"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_pdf_vesk WHERE nr = '1';"), QStringLiteral("1"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_opt_vesk WHERE nr = '1';"), QStringLiteral("1"));
    }

    // A deposit belongs to its invoice: the case's next invoice starts without one, and "Rech.
    // ändern" starts from the changed invoice's own options and deposit, not from the case's last
    // invoice, so an unedited remake keeps it.
    // A deposit the slip cannot carry as typed (20.02) or a negative one is named and nothing is
    // made: it is never rounded without a word.
    void depositIsNeverRoundedSilently()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        for (const QString &deposit : {QStringLiteral("20.02")}) {
            InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
                dlg->inputLines->setText(QStringLiteral("betrag chf"), deposit);
                return true;
            });
            m_boxes.clear();
            GridHost host;
            host.grid = f.gridRows();
            host.selected = {0};
            InvoiceRun::make(&host);
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY2(m_boxes.first().contains(QStringLiteral("Anzahlung")), qPrintable(m_boxes.first()));
            QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk;"), QStringLiteral("0"));
        }
    }

    // A deposit pasted (Ctrl+V) into "Betrag CHF" goes through the field as typed: the thousands
    // mark is not taken, and the invoice stores and bills the amount pasted (its slip asks the
    // rest), never 0.00 with the whole amount on the slip.
    void pastedDepositIsBilledAsPasted_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("deposit");
        QTest::newRow("thousands mark") << "1'000.00" << "1000.00" << "1000.00";
        QTest::newRow("typographic thousands mark") << "1’000.00" << "1000.00" << "1000.00";
        QTest::newRow("plain") << "250.00" << "250.00" << "250.00";
    }
    void pastedDepositIsBilledAsPasted()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, deposit);
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        // An own service of 12,000.00 beside the fixture's three.
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpw,total,"
            "liste,session,mwst) VALUES (4,1,1,'20261102','1','T1','Eigene Leistung','12000.00','1.00',"
            "'12000.00','Talt','1','0.000');")));
        // The slip with its coding line, as the practice sets it up; back as it was afterwards.
        struct Slip
        {
            SlipLayout layout = slipLayout;
            BankAccount account = bankAccount;
            ~Slip()
            {
                slipLayout = layout;
                bankAccount = account;
            }
        } saved;
        slipLayout.esrParticipant = QStringLiteral("010012341");
        slipLayout.trustCentre = QStringLiteral("04");
        bankAccount.customerNumber = QStringLiteral("123456");
        QString inField;
        MessageWindow::Recorder notices;
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            PInputLines *l = dlg->inputLines;
            QWidget *field = l->setFocusLineByKey(QStringLiteral("betrag chf"));
            if (auto *edit = qobject_cast<QLineEdit *>(field))
                edit->selectAll();
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            inField = l->text(QStringLiteral("betrag chf"));
            return true;
        });
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0, 1, 2, 3};
        InvoiceRun::make(&host);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('|'))));
        QCOMPARE(inField, shown);
        QCOMPARE(f.value("SELECT anz_betrag FROM r_vesk WHERE nr = '1';"), deposit);
        // The slip asks the total less the deposit.
        const double total = f.value("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';").toDouble();
        QVERIFY(total > 12000.0);
        const QString esr = f.value("SELECT esr FROM r_vesk WHERE nr = '1';");
        QCOMPARE(esr.mid(2, 10).toLongLong(), qRound64((total - deposit.toDouble()) * 100.0));
        // The paste is read whole as the amount it is: nothing of it is left out, nor said to be.
        QVERIFY2(!notices.texts().join(QLatin1Char('|')).contains(QStringLiteral("Eingefügt wurde nur")),
                 qPrintable(notices.texts().join(QLatin1Char('|'))));
    }

    // The one reader of the deposit: the check and the value read the same amount.
    void depositReader_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qlonglong>("rappen");
        QTest::addColumn<QString>("problem"); // the start of the message, "" for none
        QTest::newRow("empty") << "" << 0LL << "";
        QTest::newRow("thousands mark") << "1'000.00" << 100000LL << "";
        QTest::newRow("typographic mark") << "12’109.20" << 1210920LL << "";
        QTest::newRow("no decimals") << "250" << 25000LL << "";
        QTest::newRow("one decimal") << "0.5" << 50LL << "";
        QTest::newRow("dash for the Rappen") << "250.-" << 0LL << "Die Anzahlung \"250.-\" ist kein Betrag";
        QTest::newRow("blank as thousands mark") << "1 000.00" << 0LL << "Die Anzahlung \"1 000.00\" ist kein Betrag";
        QTest::newRow("exponent") << "1e3" << 0LL << "Die Anzahlung \"1e3\" ist kein Betrag";
        QTest::newRow("three decimals") << "1.005" << 0LL << "Die Anzahlung \"1.005\" ist kein Betrag";
        QTest::newRow("negative") << "-10.00" << 0LL << "Die Anzahlung -10.00 ist negativ.";
        QTest::newRow("not 5 Rappen") << "20.02" << 0LL << "Die Anzahlung 20.02 ist nicht auf 5 Rappen gerundet";
    }
    void depositReader()
    {
        QFETCH(QString, typed);
        QFETCH(qlonglong, rappen);
        QFETCH(QString, problem);
        const InvoiceChoices::Deposit d = InvoiceChoices::readDeposit(typed);
        QCOMPARE(d.rappen, rappen);
        QVERIFY2(problem.isEmpty() ? d.problem.isEmpty() : d.problem.startsWith(problem), qPrintable(d.problem));
        QCOMPARE(InvoiceChoices::depositProblem(typed), d.problem);
        const InvoiceChoices c = InvoiceChoices::fromLines(
            [&](const QString &key) { return key == QLatin1String("betrag chf") ? typed : QString(); }, {});
        QCOMPARE(c.anzahlung, QString::number(double(rappen) / 100.0, 'f', 2));
    }

    void depositBelongsToItsInvoice()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        QString amount, date, typedDate;
        QString set = QStringLiteral("10.00");
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            PInputLines *l = dlg->inputLines;
            amount = l->text(QStringLiteral("betrag chf"));
            date = l->text(QStringLiteral("datum der anz"));
            if (!set.isEmpty()) {
                l->setText(QStringLiteral("betrag chf"), set);
                l->setText(QStringLiteral("datum der anz"), QStringLiteral("02.11.2026"));
                typedDate = l->text(QStringLiteral("datum der anz"));
            }
            l->setText(QStringLiteral("auswahl"), QStringLiteral("Markierte Position"));
            return true;
        });
        GridHost host;
        host.grid = f.openCase();
        host.loaded = storedCaseRows(*f.db(), "1", "1");
        host.selected = {0};
        InvoiceRun::make(&host);
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('|'))));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk WHERE nr = '1';"), QStringLiteral("1"));
        QCOMPARE(f.value("SELECT anz_betrag FROM r_vesk WHERE nr = '1';"), QStringLiteral("10.00"));
        QVERIFY(!typedDate.isEmpty());

        set.clear();
        host.selected = {0};
        InvoiceRun::make(&host);
        QCOMPARE(amount, QStringLiteral("0.00"));
        QCOMPARE(date, QString());
        QVERIFY2(f.value("SELECT COUNT(*) FROM r_vesk WHERE nr = '2';") == QStringLiteral("1"),
                 qPrintable(m_boxes.join(QLatin1Char('|'))));
        QCOMPARE(f.value("SELECT CAST(anz_betrag AS REAL) FROM r_vesk WHERE nr = '2';").toDouble(), 0.0);

        GridHost change;
        change.inChange = true;
        change.changeNumber = QStringLiteral("1");
        change.grid = invoiceRowsForChange(*f.db(), QStringLiteral("1"),
                                           PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
        QCOMPARE(change.grid.size(), 1);
        change.grid[0][ServiceColumn::Invoice] = QStringLiteral("1");
        change.selected = {0};
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            amount = dlg->inputLines->text(QStringLiteral("betrag chf"));
            date = dlg->inputLines->text(QStringLiteral("datum der anz"));
            return true;
        });
        InvoiceRun::make(&change);
        QVERIFY(change.left);
        QCOMPARE(amount, QStringLiteral("10.00"));
        QCOMPARE(date, typedDate);
        QCOMPARE(f.value("SELECT anz_betrag FROM r_vesk WHERE nr = '1';"), QStringLiteral("10.00"));
        QCOMPARE(f.value("SELECT CAST(anz_betrag AS REAL) FROM r_vesk WHERE nr = '2';").toDouble(), 0.0);
    }

    // "Rech. neu stellen" on an invoice whose copies were corrected after it was made (the
    // patient's birth date through "Fehlerhafte Pat.-Daten korrigieren", the biller's and the
    // insurer's EAN through "Rechnung Nr … korrigieren", the Tiers mode through the bulk change;
    // here written to the columns those tools write): the dialog starts from the invoice's Tiers
    // mode, the remake keeps every correction and names what differs from the master data. A
    // correction made while the dialog was open refuses the remake by name.
    void remakeKeepsTheInvoicesCorrectedCopies()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET geb = '';"));
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0, 1, 2};
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT vergart FROM r_vesk WHERE nr = '1';"), QStringLiteral("TG"));
        QVERIFY(f.exec("UPDATE r_patienten_1_vesk SET geb = '19600201' WHERE r_nr = 1;"));
        QVERIFY(f.exec("UPDATE r_therapeuten_1_vesk SET ean = '7601000000017' WHERE r_nr = 1;"));
        QVERIFY(f.exec("UPDATE r_zahler_1_vesk SET ean = '7601003000016' WHERE r_nr = 1;"));
        QVERIFY(f.exec("UPDATE r_vesk SET vergart = 'TP', kopie = '1' WHERE nr = 1;"));
        QStringList notices;
        Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });

        QMap<QString, QString> seen;
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            for (const char *key : {"vergütungsart", "kopie 1", "kopie 2"})
                seen[QString::fromUtf8(key)] = dlg->inputLines->text(QString::fromUtf8(key));
            return true;
        });
        GridHost change;
        change.inChange = true;
        change.changeNumber = QStringLiteral("1");
        change.grid = invoiceRowsForChange(*f.db(), QStringLiteral("1"),
                                           PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
        for (QStringList &row : change.grid)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        change.grid = change.grid.mid(0, 2); // one service taken off
        InvoiceRun::make(&change);
        QVERIFY2(change.left, qPrintable(m_boxes.join('|') + change.reloaded));
        QCOMPARE(seen.value("vergütungsart"), QStringLiteral("Tiers Payant (TP)"));
        QCOMPARE(seen.value("kopie 1"), QStringLiteral("Ja"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';"), QStringLiteral("2"));
        QCOMPARE(f.value("SELECT vergart FROM r_vesk WHERE nr = '1';"), QStringLiteral("TP"));
        QCOMPARE(f.value("SELECT kopie FROM r_vesk WHERE nr = '1';"), QStringLiteral("1"));
        QCOMPARE(f.value("SELECT geb FROM r_patienten_1_vesk WHERE r_nr = '1';"), QStringLiteral("19600201"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_patienten_1_vesk WHERE r_nr = '1';"), QStringLiteral("1"));
        QCOMPARE(f.value("SELECT DISTINCT ean FROM r_therapeuten_1_vesk WHERE r_nr = '1';"),
                 QStringLiteral("7601000000017"));
        QCOMPARE(f.value("SELECT ean FROM r_zahler_1_vesk WHERE r_nr = '1';"), QStringLiteral("7601003000016"));
        // The document shows the corrected birth date, not the master data's empty one.
        const PdfReadBack::Pdf pdf(sqliteDecodeBinary(f.value("SELECT orig_pdf FROM r_pdf_vesk WHERE nr = '1';")));
        QVERIFY(pdf.pages() > 0);
        QVERIFY2(pdf.text(0).contains(QStringLiteral("01.02.1960")), qPrintable(pdf.text(0)));
        const QString named = notices.join('|');
        QVERIFY2(named.contains("Die Rechnung 1 behält ihre gespeicherten Angaben, die von den Stammdaten "
                                "abweichen: Patient: Geburtsdatum"),
                 qPrintable(named));
        QVERIFY2(named.contains(": EAN"), qPrintable(named));

        // Corrected again while the dialog of the next remake is open: nothing is made anew.
        InvoiceRun::setDialogRunner([&](dialogInput *) {
            return f.exec("UPDATE r_patienten_1_vesk SET ort = 'Chur' WHERE r_nr = 1;");
        });
        GridHost again;
        again.inChange = true;
        again.changeNumber = QStringLiteral("1");
        again.grid = invoiceRowsForChange(*f.db(), QStringLiteral("1"),
                                          PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
        for (QStringList &row : again.grid)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        const QString storedLength = f.value("SELECT orig_len FROM r_pdf_vesk WHERE nr = '1';");
        InvoiceRun::make(&again);
        QVERIFY(!again.left);
        QVERIFY2(again.reloaded.contains("In der Rechnung 1 wurden inzwischen die Patientendaten (Ort) korrigiert"),
                 qPrintable(again.reloaded));
        QCOMPARE(f.value("SELECT ort FROM r_patienten_1_vesk WHERE r_nr = '1';"), QStringLiteral("Chur"));
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';"), QStringLiteral("2"));
        QCOMPARE(f.value("SELECT orig_len FROM r_pdf_vesk WHERE nr = '1';"), storedLength);
        Messages::setSink([](const Messages::Notice &) {});
    }

    // "Rech. neu stellen" of an unchanged invoice prints what the invoice's copy holds, every
    // field of it: a correction of the copy through "Rechnung Nr … korrigieren" (the stored-invoice
    // correction) is printed, a value set in the case or the master data after the invoice is
    // not. Each row: the correction or the change, then the texts the remade document shows
    // and those it must not show.
    void remadeDocumentPrintsTheCopy_data()
    {
        QTest::addColumn<FieldValues>("correction"); // field number -> value
        QTest::addColumn<QString>("afterwards");                // SQL on the master data
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("notShown");
        using Map = FieldValues;
        QTest::newRow("birth date corrected") << Map{{"12615", "19600201"}} << QString()
                                              << QStringList{"Geburtsdatum|01.02.1960"} << QStringList{"02.03.1965"};
        QTest::newRow("insured nr corrected") << Map{{"16720", "80756999222"}} << QString()
                                              << QStringList{"Versicherten-Nr.|80756999222"} << QStringList{"80756000111"};
        QTest::newRow("event date corrected") << Map{{"16740", "20260105"}} << QString()
                                              << QStringList{"05.01.2026"} << QStringList{};
        QTest::newRow("case nr corrected") << Map{{"16730", "F-777"}} << QString()
                                           << QStringList{"Unfall-/Verfügungsnr.|F-777"} << QStringList{"F-123"};
        QTest::newRow("reason corrected") << Map{{"16700", "maternity"}} << QString()
                                          << QStringList{"Behandlungsgrund|Mutterschaft"} << QStringList{"Behandlungsgrund|Krankheit"};
        QTest::newRow("place corrected") << Map{{"15010", "hospital"}} << QString()
                                         << QStringList{"Erbringungsort|Spital"} << QStringList{"Erbringungsort|Praxis"};
        QTest::newRow("referrer corrected") << Map{{"13603", "Zeller"}} << QString()
                                            << QStringList{"Auftraggeber|Zeller"} << QStringList{"Ueberweiser"};
        QTest::newRow("biller EAN corrected") << Map{{"10051", "7601000000017"}} << QString()
                                              << QStringList{"Rechnungssteller|7601000000017", "EAN-Liste|1/7601000000017"}
            << QStringList{"7601000000001"};
        QTest::newRow("accident nr set in the case afterwards")
            << Map{} << QStringLiteral("UPDATE patienten_1_vesk SET gesetz_fallnr = '4711';")
            << QStringList{"Unfall-/Verfügungsnr.|F-123"} << QStringList{"4711"};
        QTest::newRow("insured nr changed in the case afterwards")
            << Map{} << QStringLiteral("UPDATE patienten_1_vesk SET gesetz_nr = '80756000999';")
            << QStringList{"Versicherten-Nr.|80756000111"} << QStringList{"80756000999"};
        QTest::newRow("reason and referrer changed in the case afterwards")
            << Map{} << QStringLiteral("UPDATE patienten_1_vesk SET gesetz_grund = '1', aufg_name = 'Spaeter';")
            << QStringList{"Behandlungsgrund|Krankheit", "Auftraggeber|U. Ueberweiser"}
            << QStringList{"Behandlungsgrund|Unfall", "Spaeter"};
        QTest::newRow("event date set in the case afterwards")
            << Map{} << QStringLiteral("UPDATE patienten_1_vesk SET gesetz_datum = '20260303';")
            << QStringList{} << QStringList{"03.03.2026"};
        QTest::newRow("therapist EAN changed afterwards")
            << Map{} << QStringLiteral("UPDATE therapeuten_1_vesk SET ean = '7601000000024';")
            << QStringList{"Rechnungssteller|7601000000001", "EAN-Liste|1/7601000000001"}
            << QStringList{"7601000000024"};
    }
    void remadeDocumentPrintsTheCopy()
    {
        QFETCH(FieldValues, correction);
        QFETCH(QString, afterwards);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, notShown);
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        QVERIFY(f.exec("UPDATE patienten_1_vesk SET gesetz_nr = '80756000111', gesetz_fallnr = 'F-123', "
                       "gesetz_grund = '0', erb_spital = '0', aufg_name = 'Ueberweiser', aufg_vorname = 'Urs';"));
        GridHost host;
        host.grid = f.gridRows();
        host.selected = {0, 1, 2};
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk WHERE nr = '1';"), QStringLiteral("1"));
        if (!correction.isEmpty()) {
            const StoredInvoiceCorrection::ReadInvoice read = StoredInvoiceCorrection::read(f.db(), 1);
            QVERIFY(read.ok);
            const StoredInvoiceCorrection::Result written = StoredInvoiceCorrection::write(f.db(), 1, correction, read);
            QVERIFY2(written.outcome == StoredInvoiceCorrection::Outcome::Written, qPrintable(written.error));
        }
        if (!afterwards.isEmpty())
            QVERIFY(f.exec(afterwards));
        const QString copyBefore = f.rows("SELECT * FROM r_patienten_1_vesk WHERE r_nr = 1;").value(0).join('|');

        // "Rech. ändern" 1, "Rech. neu stellen" with nothing changed in the dialog.
        GridHost change;
        change.inChange = true;
        change.changeNumber = QStringLiteral("1");
        change.grid = invoiceRowsForChange(*f.db(), QStringLiteral("1"),
                                           PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
        for (QStringList &row : change.grid)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        // Its preview ("Rech. Vorschau" in change mode) and the remake itself print the same.
        QByteArray previewPdf;
        const InvoiceViewerSink old = setInvoiceViewerSink([&](const QByteArray &p, const QString &) { previewPdf = p; });
        InvoiceRun::preview(&change);
        setInvoiceViewerSink(old);
        QVERIFY(previewPdf.startsWith("%PDF"));
        for (QStringList &row : change.grid)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        InvoiceRun::make(&change);
        QVERIFY2(change.left, qPrintable(m_boxes.join('|') + change.reloaded));
        // The copy is kept as it was: the document follows it, not the other way round.
        QCOMPARE(f.rows("SELECT * FROM r_patienten_1_vesk WHERE r_nr = 1;").value(0).join('|'), copyBefore);
        for (const QByteArray &document :
             {previewPdf, sqliteDecodeBinary(f.value("SELECT orig_pdf FROM r_pdf_vesk WHERE nr = '1';"))}) {
            const PdfReadBack::Pdf pdf(document);
            QVERIFY(pdf.pages() > 0);
            const QString text = pdf.text(0);
            // "Label|value": the value on the line of that label; a bare value: anywhere on the page.
            const auto printed = [&text](const QString &expected) {
                const QString label = expected.section(QLatin1Char('|'), 0, 0);
                const QString value = expected.section(QLatin1Char('|'), 1);
                if (value.isEmpty())
                    return text.contains(label);
                for (const QString &line : text.split(QLatin1Char('\n'))) {
                    if (line.contains(label) && line.contains(value))
                        return true;
                }
                return false;
            };
            for (const QString &s : shown)
                QVERIFY2(printed(s), qPrintable(s + QStringLiteral(" missing")));
            for (const QString &s : notShown)
                QVERIFY2(!printed(s), qPrintable(s + QStringLiteral(" printed")));
        }
    }


    // An invoice of the generator remade after the case's next invoice was made in the service
    // window with other options: the remake starts from the generator invoice's own options (its
    // remark, Zwischenrechnung), and an unedited remake prints them.
    void remakeOfGeneratorInvoiceKeepsItsOwnOptions()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        QList<QStringList> rows;
        QStringList therapists;
        QVERIFY(OpenCases::load(f.db(), &rows, &therapists));
        QVERIFY(!rows.isEmpty());
        rows[0][CaseColumn::Remark] = QStringLiteral("Generator: Zahlbar in 30 Tagen");
        GeneratorSettings s = GeneratorSettings::read();
        s.writer.esrParticipant = QStringLiteral("010012341");
        s.writer.slipType = QStringLiteral("04");
        s.writer.customerIdentification = QStringLiteral("123456");
        const GeneratorRun::Result run
            = GeneratorRun::run(f.db(), {GeneratorCaseStore::loaded(f.db(), rows.at(0))}, s, {});
        QCOMPARE(run.created.size(), 1);
        const QString n1 = QString::number(run.created.first());
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_opt_vesk WHERE nr = ?;", {n1}), QStringLiteral("1"));

        // The case's next invoice, in the service window, with a remark and kind of its own.
        QVERIFY(f.exec("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,liste,session,"
                       "total,preis,tpw,mwst) VALUES (9,1,1,'20261103','1','M1','Medikament X','Medi','1',"
                       "'12.00','12.00','1','0.000');"));
        InvoiceRun::setDialogRunner([](dialogInput *dlg) {
            dlg->inputLines->setText(QStringLiteral("bemerkung"), QStringLiteral("Rechnung 2: Teilzahlung vereinbart"));
            dlg->inputLines->setText(QStringLiteral("rechnungsart"), QStringLiteral("Schlussrechnung"));
            return true;
        });
        GridHost host;
        host.grid = f.gridRows();
        for (int r = 0; r < host.grid.size(); ++r)
            host.selected << r;
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk;"), QStringLiteral("2"));

        QMap<QString, QString> seen;
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            for (const char *key : {"bemerkung", "rechnungsart", "kopie 2"})
                seen[QLatin1String(key)] = dlg->inputLines->text(QLatin1String(key));
            return true;
        });
        GridHost change;
        change.inChange = true;
        change.changeNumber = n1;
        change.grid = invoiceRowsForChange(*f.db(), n1, PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
        for (QStringList &row : change.grid)
            row[ServiceColumn::Invoice] = n1;
        InvoiceRun::make(&change);
        QVERIFY2(change.left, qPrintable(m_boxes.join('|') + change.reloaded));
        QCOMPARE(seen.value("bemerkung"), QStringLiteral("Generator: Zahlbar in 30 Tagen"));
        QCOMPARE(seen.value("rechnungsart"), QStringLiteral("Zwischenrechnung"));
        const PdfReadBack::Pdf pdf(sqliteDecodeBinary(f.value("SELECT orig_pdf FROM r_pdf_vesk WHERE nr = ?;", {n1})));
        const QString text = pdf.text(0);
        QVERIFY(text.contains(QStringLiteral("Generator: Zahlbar in 30 Tagen")));
        QVERIFY(!text.contains(QStringLiteral("Teilzahlung vereinbart")));
        QVERIFY(text.contains(QStringLiteral("Zwischenrechnung")));
        QVERIFY(!text.contains(QStringLiteral("Schlussrechnung")));
    }

    // An invoice stored without options (an older version made it) is remade from its own row:
    // its kind, no remark, never another invoice's.
    void remakeWithoutStoredOptionsTakesNoOtherInvoicesRemark()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        validatorOff();
        InvoiceRun::setDialogRunner([](dialogInput *dlg) {
            dlg->inputLines->setText(QStringLiteral("bemerkung"), QStringLiteral("Bemerkung der Rechnung"));
            dlg->inputLines->setText(QStringLiteral("rechnungsart"), QStringLiteral("Schlussrechnung"));
            dlg->inputLines->setText(QStringLiteral("auswahl"), QStringLiteral("Markierte Position"));
            return true;
        });
        GridHost host;
        host.grid = f.openCase();
        host.loaded = storedCaseRows(*f.db(), "1", "1");
        host.selected = {0};
        InvoiceRun::make(&host);
        host.selected = {0};
        InvoiceRun::make(&host);
        QCOMPARE(f.value("SELECT COUNT(*) FROM r_vesk;"), QStringLiteral("2"));
        QVERIFY(f.exec("DELETE FROM r_opt_vesk WHERE nr = 1;"));
        QVERIFY(f.exec("UPDATE r_opt_vesk SET opt = replace(opt, 'Bemerkung der Rechnung', 'Bemerkung von Nr 2') WHERE nr = 2;"));
        QMap<QString, QString> seen;
        InvoiceRun::setDialogRunner([&](dialogInput *dlg) {
            for (const char *key : {"bemerkung", "rechnungsart"})
                seen[QLatin1String(key)] = dlg->inputLines->text(QLatin1String(key));
            return true;
        });
        GridHost change;
        change.inChange = true;
        change.changeNumber = QStringLiteral("1");
        change.grid = invoiceRowsForChange(*f.db(), QStringLiteral("1"),
                                           PricingContext{QStringLiteral("D"), QStringLiteral("KVG"), false});
        for (QStringList &row : change.grid)
            row[ServiceColumn::Invoice] = QStringLiteral("1");
        InvoiceRun::make(&change);
        QVERIFY2(change.left, qPrintable(m_boxes.join('|') + change.reloaded));
        QCOMPARE(seen.value("bemerkung"), QString());
        QCOMPARE(seen.value("rechnungsart"), QStringLiteral("Schlussrechnung"));
    }
};

VESK_TEST(TestInvoiceRun)
#include "tst_invoicerun.moc"
