// The way a run of the service window chooses its rows ("Auswahlmethode") belongs to that run: an
// invoice made over a marked row keeps its options, and neither its remake in "Rech. ändern" nor
// the next run reads the method kept there as one of its own. What the remade invoice bills is
// what it archives, every added service once.
#include "billingfixture.h"
#include "billingruns.h"
#include "dialoginput.h"
#include "invoicerun.h"
#include "listboxes.h"
#include "pinputlines.h"
#include "samplefolder.h"
#include "testregistry.h"

#include <QtTest>

#include <optional>

class TestInvoiceMethod : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;
    QStringList m_methods; // the method each run's dialog offered, as it stood when shown
    QStringList m_said;

private slots:
    void init()
    {
        m_kept.emplace();
        useTestBillingValues();
        useTestSlip();
        m_methods.clear();
        m_said.clear();
        InvoiceRun::setDialogRunner([this](dialogInput *dlg) {
            m_methods << dlg->inputLines->text(QStringLiteral("auswahl"));
            return true;
        });
        ListBoxes::setAsker([this](const ListBoxes::Box &b) {
            m_said << b.text;
            return 0;
        });
    }
    void cleanup() { m_kept.reset(); }

    // The first invoice is made over one marked row ("Zeitperiode" offered second) and made
    // anew with a service added; or the next run follows with nothing marked.
    void aRunTakesItsOwnMethod_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("Rech. ändern, a service added") << "change";
        QTest::newRow("the next run, nothing marked") << "run";
    }
    void aRunTakesItsOwnMethod()
    {
        QFETCH(QString, next);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        setValidator(false);
        const QString before = f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;"));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w, true));
        w.gridWidget()->clearSelection();
        w.gridWidget()->selectRow(0);
        w.billDef();
        QCOMPARE(m_methods, QStringList{QStringLiteral("Zeitperiode")});
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("1"));
        QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());

        using ServiceWindowTyping::tab;
        using ServiceWindowTyping::type;
        if (next == QLatin1String("change")) {
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
            const int rows = w.gridWidget()->numRows();
            w.editNew();
            QVERIFY(type(w, "09.11.2026") && tab(w) && type(w, "1") && tab(w) && type(w, "00.0010") && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
            QCOMPARE(w.gridWidget()->numRows(), rows + 1);
            w.billDef();
            QVERIFY(!w.isChangeMode());
            // The remade invoice bills the added consultation, and only its archive holds it.
            QCOMPARE(f.amountDisagreement(QStringLiteral("1")), QString());
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = '1';")),
                     QString::number(before.toInt() + 1));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE IFNULL(r_nr, '') = '';")),
                     QStringLiteral("0"));
            QCOMPARE(m_methods.value(1), QStringLiteral("Alle Positionen"));
        } else {
            // A service of another day, billed by the next run with nothing marked.
            w.gridWidget()->clearSelection();
            w.editNew();
            QVERIFY(type(w, "10.11.2026") && tab(w) && type(w, "1") && tab(w) && type(w, "00.0010") && tab(w));
            QTest::keyClick(w.cellEditor(), Qt::Key_Down);
            w.saveAllRows();
            w.gridWidget()->clearSelection();
            w.billDef();
            QVERIFY2(!m_said.join('|').contains(QStringLiteral("nicht erstellt")), qPrintable(m_said.join('|')));
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_vesk;")), QStringLiteral("2"));
            QCOMPARE(f.amountDisagreement(QStringLiteral("2")), QString());
            QCOMPARE(m_methods.value(1), QStringLiteral("Zeitperiode"));
        }
    }
};

VESK_TEST(TestInvoiceMethod)
#include "tst_invoicemethod.moc"
