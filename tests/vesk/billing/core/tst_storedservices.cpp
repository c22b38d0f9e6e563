// A stored service keeps its values on every path that bills it: services recorded at 7.7 %,
// then the VAT rates, the tax-point value, an own tariff's and a medicament's price and the
// reduction changed, and every path bills exactly what is stored.
#include "billingfixture.h"

#include "billingsettings.h"
#include "casestate.h"
#include "dialogdriver.h"
#include "generatorrun.h"
#include "invoiceundo.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "messagesink.h"
#include "opencases.h"
#include "pdatalist.h"
#include "pinifile.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "samplefolder.h"
#include "servicegrid.h"

#include "testregistry.h"

#include <QtTest>

namespace {

// What was stored, "number=total@rate" per service, sorted. The older row stored no rate: it
// bills its total without VAT ("0.00").
const QStringList kStored = {"00.0010=16.56@0.00", "00.0010=17.84@7.700", "2321636=4.82@2.500",
                             "T1=53.85@7.700"};

QStringList billedOf(const QList<QStringList> &rows, int number, int total, int vat)
{
    QStringList billed;
    for (const QStringList &r : rows) {
        const QString rate = r.value(vat).trimmed();
        billed << r.value(number).trimmed() + QLatin1Char('=') + r.value(total) + QLatin1Char('@')
                      + (rate.isEmpty() ? QStringLiteral("0.00") : rate);
    }
    billed.sort();
    return billed;
}

QStringList gridBilled(LEwindow &w)
{
    return billedOf(w.gridRows(), ServiceColumn::Number, ServiceColumn::Total, ServiceColumn::Vat);
}

void setValidator(bool on)
{
    PIniFile ini(veskIniPath());
    ini.setGroup(QStringLiteral("Validatoren"));
    ini.writeEntry(QStringLiteral("VESK"), on ? QStringLiteral("Ein") : QStringLiteral("Aus"));
    ini.save();
}

} // namespace

class TestStoredServices : public QObject
{
    Q_OBJECT

    QStringList m_savedValues;
    bool m_savedReduction = false;
    int m_answer = 0; // the button every question of the run gets: 0 "Ja, weiter"

private slots:
    void init()
    {
        m_savedValues = billingValues;
        m_savedReduction = reductionFactorSwitch;
        m_answer = 0;
        billingValues = QStringList{"0.800", "0.890", "7.700", "2.500", "0.000",
                                    "0.000", "0.000", "1.000", "1.000", "1.000"};
        reductionFactorSwitch = false;
        Messages::setSink([](const Messages::Notice &) {});
        ListBoxes::setAsker([this](const ListBoxes::Box &) { return m_answer; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
    }
    void cleanup()
    {
        billingValues = m_savedValues;
        reductionFactorSwitch = m_savedReduction;
        ListBoxes::setAsker({});
        InvoiceRun::setDialogRunner({});
        Messages::setSink({});
    }

    void everyPathBillsTheStoredValues_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path :
             {"window", "run, validator on", "run, validator off", "cancelled run", "generator",
              "undo", "Rech. ändern", "Alte Rechnung neu erstellen", "Daten ändern",
              "case list"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    void everyPathBillsTheStoredValues()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(QFileInfo(f.file()).absolutePath() + QLatin1Char('/')));
        // Recorded while VAT was 7.7 % (2.5 % for medicaments), the tax-point value 0.89, T1
        // 50.00; the second 00.0010 by an older version that stored no VAT rate; the
        // medicament of the next year.
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('T1','Eigene Leistung','50.00');")));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,"
            "tpw,tpw_tl,total,liste,session,is_al,is_tl,mwst,bezif) VALUES "
            "(1,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.84',"
            "'TarM',1,'1','1','7.700',''),"
            "(2,1,1,'20231220','1','T1','Eigene Leistung','50.00','','','1.00','','53.85','Talt',1,"
            "'','','7.700',''),"
            "(3,1,1,'20231220','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','16.56',"
            "'TarM',1,'','','',''),"
            "(4,1,1,'20240105','2','2321636','Dafalgan Supp 150 mg 10 Stk','2.35','','','1.00','',"
            "'4.82','Medi',1,'','','2.500','');")));
        currentPatientNr = currentCaseNr = QStringLiteral("1");
        const QString storedSql = QStringLiteral("SELECT * FROM rechpos_1_vesk ORDER BY i;");

        // An invoice made of them before anything changed: the one to change or remake.
        const bool changePath = path == QLatin1String("Rech. ändern")
                                || path == QLatin1String("Alte Rechnung neu erstellen");
        if (changePath) {
            const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
            QVERIFY2(made.ok, qPrintable(made.error + QLatin1Char(' ') + made.detail));
        }

        // Then the rates, the tax-point value, the own tariff's and the medicament's price and the
        // reduction change.
        billingValues[int(BillingValue::VatServices)] = QStringLiteral("8.100");
        billingValues[int(BillingValue::VatMedicaments)] = QStringLiteral("2.600");
        QVERIFY(f.exec(QStringLiteral("UPDATE tpw_kvg_vesk SET wert = '0.95';")));
        QVERIFY(f.exec(QStringLiteral("UPDATE tarife_vesk SET sfr = '60.00' WHERE nr = 'T1';")));
        {
            PSQLiteDatabase tariffs(programFolder() + QStringLiteral("tariffs/tariffs.db"));
            QVERIFY(tariffs.open());
            tariffs.exec(QStringLiteral("UPDATE MEDIKAMENTE SET PREIS = '3.00' WHERE PHARMACODE = "
                                        "'2321636' OR SM_NR = '2321636';"));
            QVERIFY(tariffs.lastError().isEmpty());
            tariffs.close();
        }
        reductionFactorSwitch = true;
        const QList<QStringList> before = f.rows(storedSql);
        const auto archived = [&f](const QString &number) {
            return billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM r_rechpos_1_vesk "
                                                  "WHERE r_nr = '")
                                   + number + QStringLiteral("';")),
                            0, 1, 2);
        };
        const auto open = [&f] {
            return billedOf(f.rows(QStringLiteral("SELECT pos_nr,total,mwst FROM rechpos_1_vesk;")),
                            0, 1, 2);
        };

        if (path == QLatin1String("generator") || path == QLatin1String("undo")
            || path == QLatin1String("case list")) {
            QList<QStringList> cases;
            QVERIFY(OpenCases::load(f.db(), &cases, nullptr));
            QCOMPARE(cases.size(), 1);
            if (path == QLatin1String("case list")) {
                // The case's amount in the generator's list: 93.07.
                QVERIFY2(cases.first().contains(QStringLiteral("93.07")),
                         qPrintable(cases.first().join(QLatin1Char('|'))));
                return;
            }
            GeneratorSettings settings = GeneratorSettings::read();
            settings.writer.esrParticipant = QStringLiteral("010012341");
            settings.writer.slipType = QStringLiteral("04");
            settings.writer.customerIdentification = QStringLiteral("123456");
            const GeneratorRun::Result run = GeneratorRun::run(
                f.db(), {GeneratorCase::fromCells(cases.first())}, settings, {});
            QCOMPARE(run.created.size(), 1);
            const QString number = QString::number(run.created.first());
            QCOMPARE(archived(number), kStored);
            QCOMPARE(f.amountDisagreement(number), QString());
            if (path == QLatin1String("undo")) {
                const InvoiceUndo::Result undone = InvoiceUndo::undo(f.db(), run.created);
                QVERIFY2(undone.ok, qPrintable(undone.error + undone.detail));
                // The open services are back exactly as they were, texts and values.
                const QString values = QStringLiteral(
                    "SELECT pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,mwst FROM rechpos_1_vesk "
                    "ORDER BY pos_nr,total;");
                QCOMPARE(open(), kStored);
                QCOMPARE(f.rows(values).value(0).value(1), QStringLiteral("Konsultation"));
                QCOMPARE(f.rows(values).value(3).value(1), QStringLiteral("Eigene Leistung"));
            }
            return;
        }

        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(w.isBuilt());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Opening writes nothing, and the window shows what is stored.
        QCOMPARE(f.rows(storedSql), before);
        if (!changePath)
            QCOMPARE(gridBilled(w), kStored);

        if (path == QLatin1String("run, validator on") || path == QLatin1String("run, validator off")) {
            setValidator(path == QLatin1String("run, validator on"));
            w.billDef();
            const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
            QVERIFY(!number.isEmpty());
            QCOMPARE(archived(number), kStored);
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}),
                     QStringLiteral("93.05"));
        } else if (path == QLatin1String("cancelled run")) {
            // The services span two years: the run asks, and is stopped.
            setValidator(true);
            m_answer = 1;
            w.billDef();
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("0"));
            QCOMPARE(gridBilled(w), kStored);
            // The next save stores the grid: still the stored values.
            w.gridWidget()->setCellText(0, ServiceColumn::SaveMark, QString());
            w.saveAllRows();
            QCOMPARE(open(), kStored);
        } else if (changePath) {
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
            QCOMPARE(gridBilled(w), kStored);
            if (path == QLatin1String("Alte Rechnung neu erstellen")) {
                setValidator(false);
                // Made anew, the invoice's changes are stored: leaving the change asks nothing.
                QStringList asked;
                ListBoxes::setAsker([&asked](const ListBoxes::Box &b) {
                    asked << b.text;
                    return 0;
                });
                w.billDef();
                ListBoxes::setAsker([this](const ListBoxes::Box &) { return m_answer; });
                QVERIFY(!w.isChangeMode());
                for (const QString &question : qAsConst(asked))
                    QVERIFY2(!question.contains(QStringLiteral("noch nicht übernommen")), qPrintable(question));
                QCOMPARE(archived(QStringLiteral("1")), kStored);
                QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = '1';")),
                         QStringLiteral("93.05"));
            }
        } else if (path == QLatin1String("Daten ändern")) {
            // Confirmed without a change: nothing priced again, nothing else stored.
            w.gridWidget()->selectRow(1);
            DialogDriver driver({fillAndOk({})});
            w.change();
            QCOMPARE(driver.pending(), 0);
            QCOMPARE(gridBilled(w), kStored);
            QCOMPARE(open(), kStored);
        }
    }
};

VESK_TEST(TestStoredServices)
#include "tst_storedservices.moc"
