// A cancelled invoice billed again: its services copied with "Leistungen aus einer Rechnung
// kopieren" and pasted into the service window bill what the cancelled invoice billed, after the
// own tariff's price, the tax-point value and the reduction changed; supplements follow the main
// services of their day; a TARMED service pasted into a case of another law is priced under it.
#include "billingfixture.h"
#include "billingruns.h"

#include "billedservicesclip.h"
#include "billingsettings.h"
#include "casestate.h"
#include "generatorrun.h"
#include "invoicerun.h"
#include "lewindow.h"
#include "listboxes.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "opencases.h"
#include "paymentbooking.h"
#include "paymentstore.h"
#include "programfolder.h"
#include "psqlitedatabase.h"
#include "recorddeletions.h"
#include "rowcalculation.h"
#include "samplefolder.h"
#include "servicegrid.h"
#include "serviceexchange.h"
#include "serviceexchangeui.h"

#include "testregistry.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// Billed in invoice 1: the own tariff T1 of 2023 at 50.00 and 7.7 % (53.85); 00.0010 of 2024 at
// 0.89 with the reduced AL factor 0.93 (17.20); its supplement at the same values (AL 5.21, TL
// 1.64 points: 6.24); a medicament of 2024 at 2.35 and 2.5 % (4.82, an older row's rate).
const char *const kReissueBilled
    = "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,"
      "liste,session,is_al,is_tl,mwst,bezif) VALUES "
      "(1,1,1,'20231220','1','T1','Eigene Leistung','50.00','','','1.00','','53.85','Talt',1,'','','7.700',''),"
      "(2,1,1,'20240110','1','00.0010','Konsultation','','10.42','8.19','0.89','0.89','17.20','TarM',1,'0.93','1',"
      "'8.100',''),"
      "(3,1,1,'20240110','1','00.9999','+ 50 % Zuschlag','','5.21','1.64','0.89','0.89','6.24','TarM',1,'0.93','1',"
      "'8.100',''),"
      "(4,1,1,'20240110','2','2321636','Dafalgan Supp 150 mg 10 Stk','2.35','','','1.00','','4.82','Medi',1,'','',"
      "'2.500','');";

// "number=total" of each row, sorted.
QStringList reissueTotals(const QList<QStringList> &rows)
{
    QStringList totals;
    for (const QStringList &r : rows)
        totals << r.value(0).trimmed() + QLatin1Char('=') + r.value(1);
    totals.sort();
    return totals;
}

const QStringList kReissueAsBilled = {"00.0010=17.20", "00.9999=6.24", "2321636=4.82", "T1=53.85"};

// Another invoice of the case, of one service (00.0010 of 01.03.2024 at 0.95, 19.11), made by the
// generator: its number, "" when it was not made.
QString oneServiceInvoice(BillingFixture &f)
{
    if (!f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,"
            "total,liste,session,is_al,is_tl,mwst,bezif) VALUES (9,1,1,'20240301','1','00.0010','Konsultation',"
            "'','10.42','8.19','0.95','0.95','19.11','TarM',1,'1','1','8.100','');")))
        return QString();
    const GeneratorRun::Result made = runGenerator(f);
    return made.created.size() == 1 ? QString::number(made.created.first()) : QString();
}

// The report window of a refused paste, if one is shown: its text.
QString reissueReportText()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *browser = qobject_cast<QTextBrowser *>(w);
        if (browser && browser->objectName() == QLatin1String("serviceImportReport") && browser->isVisible())
            return browser->toPlainText();
    }
    return QString();
}

void closeReissueReports()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("serviceImportReport"))
            w->close();
    }
}

} // namespace

class TestReissue : public QObject
{
    Q_OBJECT

    std::optional<KeptBillingSettings> m_kept;
    QStringList m_notices;

    // Invoice 1 made of kReissueBilled and cancelled (or, with cancel false, left valid); then T1
    // costs 60.00, the KVG tax-point value is 0.95 and the reduction is off. The clipboard holds
    // the invoice's services as copied.
    bool cancelledInvoice(BillingFixture &f, const QStringList &laws = {QStringLiteral("KVG")}, bool cancel = true)
    {
        const QString folder = f.folder();
        if (!SampleFolder::copyTariffsInto(folder) || !addPercentSupplement(folder, QString(), laws))
            return false;
        if (!f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")) || !f.exec(QLatin1String(kReissueBilled))
            || !f.exec(QStringLiteral("INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('T1','Eigene Leistung','50.00');")))
            return false;
        reductionFactorSwitch = true;
        const InvoiceMakeResult made = makeInvoice(f.request(QStringLiteral("1"), f.gridRows()));
        if (!made.ok) {
            qWarning("%s", qPrintable(made.error + QLatin1Char(' ') + made.detail));
            return false;
        }
        if (reissueTotals(f.rows(QStringLiteral("SELECT pos_nr,total FROM r_rechpos_1_vesk WHERE r_nr = 1;"))) != kReissueAsBilled)
            return false;
        reductionFactorSwitch = false;
        if ((cancel && !f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 1;")))
            || !f.exec(QStringLiteral("UPDATE tarife_vesk SET sfr = '60.00', text = 'Neu benannt' WHERE nr = 'T1';"))
            || !f.exec(QStringLiteral("UPDATE tpw_kvg_vesk SET wert = '0.95';")))
            return false;
        const QString clip = BilledServicesClip::text(f.db(), QStringLiteral("1"));
        if (clip.isEmpty())
            return false;
        QApplication::clipboard()->setText(clip);
        return true;
    }

private slots:
    void init()
    {
        m_kept.emplace();
        useTestBillingValues();
        useTestSlip();
        m_notices.clear();
        Messages::setSink([this](const Messages::Notice &n) { m_notices << n.text; });
        ListBoxes::setAsker([](const ListBoxes::Box &) { return 0; });
        InvoiceRun::setDialogRunner([](dialogInput *) { return true; });
        currentPatientNr = currentCaseNr = QStringLiteral("1");
    }
    void cleanup()
    {
        closeReissueReports();
        m_kept.reset();
    }

    // Pasted into the case, stored with the values the cancelled invoice billed, and billed with
    // them again by the window's run, the generator, and the remake of another invoice the rows
    // were pasted into ("Rech. ändern").
    void theReissueBillsWhatTheCancelledInvoiceBilled_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"window run", "generator", "Rech. ändern"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    void theReissueBillsWhatTheCancelledInvoiceBilled()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f));
        setValidator(false);
        const auto archived = [&f](const QString &number) {
            return reissueTotals(f.rows(QStringLiteral("SELECT pos_nr,total FROM r_rechpos_1_vesk WHERE r_nr = ?;")
                                       .replace(QLatin1Char('?'), QLatin1Char('\'') + number + QLatin1Char('\''))));
        };
        const QString open = QStringLiteral("SELECT pos_nr,total FROM rechpos_1_vesk;");

        if (path.startsWith(QLatin1String("Rech."))) {
            // Another invoice of the case, made of one service, is changed: the copied services
            // are pasted into it and it is made anew.
            const QString clip = QApplication::clipboard()->text();
            const QString number = oneServiceInvoice(f);
            QVERIFY(!number.isEmpty());
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            w.billDefChange(number);
            QVERIFY(w.isChangeMode());
            QApplication::clipboard()->setText(clip);
            w.addWinLEfromClipboard();
            QStringList all = kReissueAsBilled;
            all << QStringLiteral("00.0010=19.11");
            all.sort();
            QList<QStringList> shown;
            for (const QStringList &r : w.gridRows())
                shown << QStringList{r.value(ServiceColumn::Number), r.value(ServiceColumn::Total)};
            QCOMPARE(reissueTotals(shown), all);
            w.billDef();
            QVERIFY(!w.isChangeMode());
            QCOMPARE(archived(number), all);
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}),
                     QStringLiteral("101.20"));
            return;
        }

        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            QCOMPARE(w.gridRows().size(), 0);
            w.addLEfromClipboard();
            QCOMPARE(reissueReportText(), QString());
            // Stored as billed: the own tariff's price, the tax-point value and the reduced
            // factor it was billed with, and nothing left unsaved in the window.
            QCOMPARE(reissueTotals(f.rows(open)), kReissueAsBilled);
            QCOMPARE(f.rows(QStringLiteral("SELECT pos_nr,preis,tpw,is_al,mwst,r_nr FROM rechpos_1_vesk "
                                           "WHERE pos_nr IN ('T1','00.0010') ORDER BY pos_nr;")),
                     (QList<QStringList>{{"00.0010", "", "0.89", "0.93", "8.100", ""},
                                         {"T1", "50.00", "1.00", "", "7.700", ""}}));
            QCOMPARE(f.value(QStringLiteral("SELECT pos_text FROM rechpos_1_vesk WHERE pos_nr = 'T1';")),
                     QStringLiteral("Eigene Leistung"));
            QVERIFY(!w.hasUnsavedWork());
            if (path == QLatin1String("window run")) {
                w.billDef();
                const QString number = f.value(QStringLiteral("SELECT MAX(nr) FROM r_vesk;"));
                QCOMPARE(number, QStringLiteral("2"));
                QCOMPARE(archived(number), kReissueAsBilled);
                QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 2;")),
                         f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")));
                QCOMPARE(f.amountDisagreement(number), QString());
                return;
            }
        }
        const GeneratorRun::Result run = runGenerator(f);
        QCOMPARE(run.created.size(), 1);
        const QString number = QString::number(run.created.first());
        QCOMPARE(archived(number), kReissueAsBilled);
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}),
                 f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")));
        QCOMPARE(f.amountDisagreement(number), QString());
    }

    // The services of an invoice pasted into its case bill once. Pasted once from a cancelled
    // invoice they are billed again without a question; pasted a second time (into the same
    // window, into a window opened again, after the re-issue was billed, into an invoice being
    // changed), or pasted from an invoice that is not cancelled, none of them is added again: the
    // user is told which are there already and where, and the window's run and the generator
    // bill each service once.
    void aPasteGivenAgainBillsItsServicesOnce_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("pastes");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("billing");
        QTest::addColumn<bool>("validator");
        QTest::addColumn<QString>("told");
        QTest::newRow("cancelled, once") << true << 1 << "window" << "window run" << false << "";
        QTest::newRow("cancelled, twice, validator on")
            << true << 2 << "window" << "window run" << true << "gespeichert";
        QTest::newRow("cancelled, twice, validator off")
            << true << 2 << "window" << "window run" << false << "gespeichert";
        QTest::newRow("cancelled, twice, generator") << true << 2 << "window" << "generator" << false << "gespeichert";
        QTest::newRow("cancelled, twice, window opened again")
            << true << 2 << "window opened again" << "generator" << false << "gespeichert";
        QTest::newRow("cancelled, again after the re-issue")
            << true << 2 << "after the re-issue" << "generator" << false << "verrechnet mit Rechnung 2";
        QTest::newRow("cancelled, twice into a changed invoice")
            << true << 2 << "Rech. ändern" << "Rech. ändern" << false << "in der Liste";
        QTest::newRow("cancelled, into a changed invoice, then into another case")
            << true << 1 << "Rech. ändern" << "Rech. ändern" << false << "verrechnet mit Rechnung 2 (Fall 1/1)";
        // Given again anywhere, it is there: pasted into case 1/2, then into case 1/1; pasted
        // into the grid of invoice 2 under change in one window and stored by another window of
        // the case before invoice 2 is made anew (the remake is refused).
        QTest::newRow("cancelled, into another case, then its own")
            << true << 2 << "another case, then its own" << "generator" << false << "bereits übernommen";
        QTest::newRow("cancelled, a second window while a change waits")
            << true << 2 << "second window" << "Rech. ändern" << false << "bereits übernommen";
        QTest::newRow("valid, window run") << false << 1 << "window" << "window run" << false
                                           << "Die Rechnung 1 ist nicht storniert";
        QTest::newRow("valid, validator on") << false << 1 << "window" << "window run" << true
                                             << "Die Rechnung 1 ist nicht storniert";
        QTest::newRow("valid, generator") << false << 1 << "window" << "generator" << false
                                          << "Die Rechnung 1 ist nicht storniert";
        // The services of a valid invoice are billed whichever case they are pasted into.
        QTest::newRow("valid, into another case") << false << 1 << "another case" << "generator" << false
                                                  << "Die Rechnung 1 ist nicht storniert";
        QTest::newRow("valid, into another case, window run")
            << false << 1 << "another case" << "window run" << true << "verrechnet mit Rechnung 1";
        // Rows of a valid invoice copied under "Rech. ändern" ("Kopieren (markierte)") are its
        // services too.
        QTest::newRow("valid, copied under Rech. ändern, into another case")
            << false << 1 << "copied under change" << "generator" << false << "Die Rechnung 1 ist nicht storniert";
    }

    void aPasteGivenAgainBillsItsServicesOnce()
    {
        QFETCH(bool, cancel);
        QFETCH(int, pastes);
        QFETCH(QString, where);
        QFETCH(QString, billing);
        QFETCH(bool, validator);
        QFETCH(QString, told);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f, {QStringLiteral("KVG")}, cancel));
        setValidator(validator);
        if (where == QLatin1String("copied under change")) {
            // The rows of invoice 1 copied in its case's window under "Rech. ändern", left unchanged.
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            w.billDefChange(QStringLiteral("1"));
            QVERIFY(w.isChangeMode());
            w.selectAll();
            w.exportLEtoClipboard();
        }
        const QString clip = QApplication::clipboard()->text();
        const QString firstTotal = f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;"));
        QStringList asked;
        ListBoxes::setAsker([&asked](const ListBoxes::Box &b) {
            asked << b.text;
            return 0;
        });
        const auto bills = [&f] {
            return f.rows(QStringLiteral("SELECT nr,gesamt_betrag FROM r_vesk WHERE nr <> 1 AND (storno IS NULL OR "
                                         "storno <> '1') ORDER BY nr;"));
        };

        if (where == QLatin1String("second window")) {
            // Window A changes invoice 2 and holds the services pasted into its grid; window B,
            // of the same case, pastes them and stores them; then A makes invoice 2 anew.
            const QString number = oneServiceInvoice(f);
            QVERIFY(!number.isEmpty());
            LEwindow a(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(a));
            a.billDefChange(number);
            QVERIFY(a.isChangeMode());
            QApplication::clipboard()->setText(clip);
            a.addWinLEfromClipboard();
            QCOMPARE(a.gridRows().size(), 5);
            {
                LEwindow b(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
                QVERIFY(showServiceWindow(b));
                QApplication::clipboard()->setText(clip);
                b.addLEfromClipboard();
                QCOMPARE(b.gridRows().size(), 4);
            }
            a.billDef();
            QVERIFY(a.isChangeMode());
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = ?;"), {number}),
                     QStringLiteral("1"));
            runGenerator(f);
            // Invoice 2 as it was (its one service, 19.10 rounded), the services once, by B's case.
            QCOMPARE(bills(), (QList<QStringList>{{number, "19.10"}, {QString::number(number.toInt() + 1), firstTotal}}));
        } else if (where == QString::fromUtf8("Rech. ändern")) {
            // Another invoice of the case, of one service, is changed and the services are pasted
            // into it twice before it is made anew.
            const QString number = oneServiceInvoice(f);
            QVERIFY(!number.isEmpty());
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            w.billDefChange(number);
            QVERIFY(w.isChangeMode());
            for (int k = 0; k < pastes; ++k) {
                QApplication::clipboard()->setText(clip);
                w.addWinLEfromClipboard();
            }
            QCOMPARE(w.gridRows().size(), 5);
            w.billDef();
            QVERIFY(!w.isChangeMode());
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = ?;"), {number}),
                     QStringLiteral("5"));
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = ?;"), {number}),
                     QStringLiteral("101.20"));
            if (pastes == 1) {
                // Billed by the remake, they are there for a paste into another case too.
                QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,geb,gesetz_typ,"
                                              "zahl_gesetz) SELECT nr,2,name,vorname,geb,gesetz_typ,zahl_gesetz FROM "
                                              "patienten_1_vesk WHERE nr = 1 AND f_nr = 1;")));
                LEwindow other(nullptr, QStringLiteral("1"), QStringLiteral("2"), "childLEWspace");
                QVERIFY(showServiceWindow(other));
                QApplication::clipboard()->setText(clip);
                other.addLEfromClipboard();
                QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = 2;")),
                         QStringLiteral("0"));
            }
        } else {
            // Case 1/2, of the same patient and law, for the paste into another case.
            QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,"
                                          "strasse,plz,ort,zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,"
                                          "gesetz_ahv) SELECT nr,2,anrede,name,vorname,geb,geschlecht,strasse,plz,"
                                          "ort,zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv FROM "
                                          "patienten_1_vesk WHERE nr = 1 AND f_nr = 1;")));
            const bool otherCase = where == QLatin1String("another case") || where == QLatin1String("copied under change");
            const bool thenOwn = where == QLatin1String("another case, then its own");
            const auto open = [](const QString &caseNr) {
                auto w = std::make_unique<LEwindow>(nullptr, QStringLiteral("1"), caseNr, "childLEWspace");
                w->show();
                return w;
            };
            auto w = open(otherCase || thenOwn ? QStringLiteral("2") : QStringLiteral("1"));
            QVERIFY(w->isBuilt());
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            for (int k = 0; k < pastes; ++k) {
                if (k == 1 && (where == QLatin1String("window opened again") || thenOwn)) {
                    w = open(QStringLiteral("1"));
                    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
                }
                QApplication::clipboard()->setText(clip);
                w->addLEfromClipboard();
                if (k == 0 && where == QLatin1String("after the re-issue")) {
                    w->billDef();
                    QCOMPARE(bills(), (QList<QStringList>{{"2", firstTotal}}));
                }
            }
            // The case holds each service of the invoice at most once.
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")),
                     QString::number(cancel && where != QLatin1String("after the re-issue") ? 4 : 0));
            QCOMPARE(w->gridRows().size(), cancel && where != QLatin1String("after the re-issue") && !thenOwn ? 4 : 0);
            if (billing == QLatin1String("window run"))
                w->billDef();
            else
                runGenerator(f);
        }
        // Billed once: the re-issue bills what the cancelled invoice billed, a valid invoice is
        // not billed a second time.
        if (where != QString::fromUtf8("Rech. ändern") && where != QLatin1String("second window"))
            QCOMPARE(bills(), cancel ? (QList<QStringList>{{"2", firstTotal}}) : QList<QStringList>());
        const QString all = (asked + m_notices).join(QLatin1Char('\n'));
        if (told.isEmpty()) {
            QVERIFY2(!all.contains(QStringLiteral("bereits da")), qPrintable(all));
        } else {
            if (where != QLatin1String("second window"))
                QVERIFY2(all.contains(QStringLiteral("4 der eingefügten Leistungen sind bereits da")), qPrintable(all));
            QVERIFY2(all.contains(told), qPrintable(all));
            const QString shownCase = where == QLatin1String("another case") || where == QLatin1String("copied under change")
                                              || (where == QString::fromUtf8("Rech. ändern") && pastes == 1)
                                          ? QStringLiteral("2")
                                          : QStringLiteral("1");
            QVERIFY2(all.contains(QStringLiteral("Patient 1/%1, 10.01.2024, TarM 00.0010, Anzahl 1").arg(shownCase)),
                     qPrintable(all));
        }
    }

    // What was given again from a cancelled invoice holds its services only while it is there:
    // the pasted rows deleted in case 1/2, or billed on an invoice cancelled in turn, the
    // services can be given again (into case 1/1) without a question. A re-issue cancelled in
    // turn bills the first invoice's services: given again from either invoice, they are there
    // for a paste of the other one (into case 1/2), which adds nothing.
    void aServiceGivenAgainHoldsOnlyWhileItIsThere_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("again"); // the invoice whose services are given again in 1/1
        QTest::newRow("deleted") << "deleted" << "1";
        QTest::newRow("billed and cancelled") << "billed and cancelled" << "1";
        QTest::newRow("billed and cancelled, the re-issue given again") << "billed and cancelled" << "2";
    }

    void aServiceGivenAgainHoldsOnlyWhileItIsThere()
    {
        QFETCH(QString, gone);
        QFETCH(QString, again);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f));
        setValidator(false);
        const QString clip = QApplication::clipboard()->text();
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,strasse,"
                                      "plz,ort,zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv) SELECT nr,2,"
                                      "anrede,name,vorname,geb,geschlecht,strasse,plz,ort,zahl_nr,zahl_ean,gesetz_typ,"
                                      "zahl_gesetz,gesetz_nr,gesetz_ahv FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 1;")));
        QStringList asked;
        ListBoxes::setAsker([&asked](const ListBoxes::Box &b) {
            asked << b.text;
            return b.defaultButton;
        });
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("2"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QApplication::clipboard()->setText(clip);
            w.addLEfromClipboard();
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = 2;")), QStringLiteral("4"));
            if (gone == QLatin1String("billed and cancelled"))
                w.billDef();
        }
        if (gone == QLatin1String("deleted")) {
            QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk WHERE k_f_nr = 2;")));
        } else {
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = 2;")), QStringLiteral("4"));
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 2;")));
        }
        const QString reissue = BilledServicesClip::text(f.db(), QStringLiteral("2"));
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QApplication::clipboard()->setText(again == QLatin1String("1") ? clip : reissue);
            w.addLEfromClipboard();
        }
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = 1;")), QStringLiteral("4"));
        if (gone == QLatin1String("billed and cancelled")) {
            // The other invoice of the chain pasted into case 1/2: its services are those given
            // again in case 1/1.
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("2"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QApplication::clipboard()->setText(again == QLatin1String("1") ? reissue : clip);
            w.addLEfromClipboard();
            QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = 2;")), QStringLiteral("0"));
            const QString said = m_notices.join(QLatin1Char('\n'));
            QVERIFY2(said.contains(QStringLiteral("Patient 1/2, 10.01.2024, TarM 00.0010, Anzahl 1: aus der Rechnung 1 "
                                                  "bereits übernommen: gespeichert (Fall 1/1)")),
                     qPrintable(said));
        }

        // Now given again in case 1/1: a save of the same rows in case 1/2 (a window that held
        // them unsaved meanwhile) is refused by name and records nothing.
        const BilledServicesClip::Pasted pasted
            = BilledServicesClip::rowsOfLines(ServiceExchange::splitLines(clip), QStringLiteral("KVG"));
        QList<ServiceExchange::PastedRow> rows;
        for (int n = 0; n < pasted.rows.size(); ++n)
            rows.append({ServiceExchange::HeldServices::originOf(pasted.rows.at(n), pasted.origins.value(n)),
                         pasted.rows.at(n)});
        const QString records = f.value(QStringLiteral("SELECT COUNT(*) FROM le_herkunft_vesk;"));
        QString refusal;
        QVERIFY(!ServiceExchange::recordPastedRows(*f.db(), QStringLiteral("1"), QStringLiteral("2"), rows, &refusal));
        QVERIFY2(refusal.contains(QStringLiteral("Patient 1/2, 10.01.2024, TarM 00.0010, Anzahl 1: aus der Rechnung 1 "
                                                 "bereits übernommen: gespeichert (Fall 1/1)")),
                 qPrintable(refusal));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM le_herkunft_vesk;")), records);
        // Billed once.
        QCOMPARE(runGenerator(f).created.size(), 1);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk p JOIN r_vesk r ON r.nr = p.r_nr WHERE "
                                        "(r.storno IS NULL OR r.storno <> '1') AND p.pos_nr = '00.0010';")),
                 QStringLiteral("1"));
    }

    // A service corrected in the case since it was pasted (00.0010 recounted 1 -> 2) is the same
    // position on the same day. Pasted again from the invoice, it is that invoice's service given
    // already, in its own case and in any other: named where it is and never added. Pasted again
    // from rows copied in the window (which name no invoice), it is named with what the case holds
    // and added only when the user asks for it. The others are there already and never added.
    void aServiceCorrectedSincePastingIsNamedBeforeItIsPastedAgain_data()
    {
        QTest::addColumn<QString>("clip");   // "invoice" or "copied rows"
        QTest::addColumn<QString>("answer"); // the button chosen, "" the default one
        QTest::addColumn<QString>("into");   // the case pasted into the second time
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("consultations");
        const QString given = QStringLiteral("aus der Rechnung 1 bereits übernommen: gespeichert (Fall 1/1)");
        QTest::newRow("invoice, default") << "invoice" << "" << "1" << given << 1;
        QTest::newRow("invoice, the named too") << "invoice" << "Die genannten trotzdem einfügen" << "1" << given << 1;
        QTest::newRow("invoice, into another case") << "invoice" << "" << "2" << given << 1;
        QTest::newRow("invoice, into another case, the named too")
            << "invoice" << "Die genannten trotzdem einfügen" << "2" << given << 1;
        QTest::newRow("copied rows, default") << "copied rows" << "" << "1" << "offen (Anzahl 2)" << 1;
    }

    void aServiceCorrectedSincePastingIsNamedBeforeItIsPastedAgain()
    {
        QFETCH(QString, clip);
        QFETCH(QString, answer);
        QFETCH(QString, into);
        QFETCH(QString, told);
        QFETCH(int, consultations);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(QFileInfo(f.file()).absolutePath() + QLatin1Char('/')));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,strasse,"
                                      "plz,ort,zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv) SELECT nr,2,"
                                      "anrede,name,vorname,geb,geschlecht,strasse,plz,ort,zahl_nr,zahl_ean,gesetz_typ,"
                                      "zahl_gesetz,gesetz_nr,gesetz_ahv FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 1;")));
        // Invoice 1 of the fixture's three services of 02.11.2026 (54.40), cancelled.
        const QString copied = ServiceExchange::clipboardText(f.gridRows());
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 1;")));
        const QString text = clip == QLatin1String("invoice") ? BilledServicesClip::text(f.db(), QStringLiteral("1"))
                                                              : copied;
        QStringList asked;
        ListBoxes::setAsker([&asked, &answer](const ListBoxes::Box &b) {
            asked << b.text;
            const int chosen = int(b.buttons.indexOf(answer));
            return answer.isEmpty() || chosen < 0 ? b.defaultButton : chosen;
        });
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(w.isBuilt());
            QApplication::clipboard()->setText(text);
            w.addLEfromClipboard();
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("3"));
        QVERIFY(asked.isEmpty());
        // The consultation recounted to 2 in the case.
        QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET anzahl = '2', total = '33.12' WHERE pos_nr = "
                                      "'00.0010';")));
        {
            LEwindow w(nullptr, QStringLiteral("1"), into, "childLEWspace");
            QVERIFY(w.isBuilt());
            QApplication::clipboard()->setText(text);
            w.addLEfromClipboard();
        }
        // The consultation's own line says where it is.
        const QString said = (asked + m_notices).join(QLatin1Char('\n'));
        const QString named = QStringLiteral("Patient 1/%1, 02.11.2026, TarM 00.0010, Anzahl 1").arg(into);
        QVERIFY2(said.contains(named) && said.mid(said.indexOf(named)).section(QLatin1Char('\n'), 0, 0).contains(told),
                 qPrintable(said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE pos_nr = '00.0010';")),
                 QString::number(consultations));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE pos_nr <> '00.0010';")),
                 QStringLiteral("2"));
    }

    // A laboratory surcharge pasted onto a day whose surcharge the case holds is counted into
    // that one by the day's pricing: the row it became is the invoice's service given again, so
    // a paste of the invoice into other cases adds neither the analysis nor its surcharge and
    // names where they are.
    void aSurchargeMergedIntoItsDayIsGivenOnce()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        QVERIFY(addLabAnalysisAndSurcharge(f.folder()));
        labSupplementOn = true;
        setValidator(false);
        for (int c = 2; c <= 3; ++c)
            QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,"
                                          "strasse,plz,ort,zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv) "
                                          "SELECT nr,%1,anrede,name,vorname,geb,geschlecht,strasse,plz,ort,zahl_nr,"
                                          "zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv FROM patienten_1_vesk "
                                          "WHERE nr = 1 AND f_nr = 1;")
                               .arg(c)));
        const QString rows = QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,"
            "liste,session,mwst,bezif) VALUES (%1,1,1,'20241220','%2','1999.00','Area(C) Testanalyse','','3.00','',"
            "'1.00','','%3','Lab',1,'0.00',''),(%4,1,1,'20241220','%2','4707.10','Zuschlag Area C','','1.50','','1.00',"
            "'','%5','Lab',1,'0.00','');");
        // Invoice 1: the analysis and its surcharge once, cancelled; the case holds both twice.
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(rows.arg("1", "1", "3.00", "2", "1.50")));
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 1;")));
        QVERIFY(f.exec(rows.arg("5", "2", "6.00", "6", "3.00")));
        const QString clip = BilledServicesClip::text(f.db(), QStringLiteral("1"));
        ListBoxes::setAsker([](const ListBoxes::Box &b) {
            const int chosen = int(b.buttons.indexOf(QStringLiteral("Die genannten trotzdem einfügen")));
            return chosen < 0 ? b.defaultButton : chosen;
        });
        for (const char *caseNr : {"1", "2", "3"}) {
            m_notices.clear();
            LEwindow w(nullptr, QStringLiteral("1"), QString::fromLatin1(caseNr), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QApplication::clipboard()->setText(clip);
            w.addLEfromClipboard();
            QVERIFY(!w.hasUnsavedWork());
        }
        // Case 1/1 bills three analyses and their surcharge; the other cases hold nothing.
        QCOMPARE(f.rows(QStringLiteral("SELECT k_f_nr,pos_nr,SUM(anzahl) FROM rechpos_1_vesk GROUP BY k_f_nr,pos_nr "
                                       "ORDER BY k_f_nr,pos_nr;")),
                 (QList<QStringList>{{"1", "1999.00", "3"}, {"1", "4707.10", "3"}}));
        const QString said = m_notices.join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("Patient 1/3, 20.12.2024, Lab 4707.10, Anzahl 1: aus der Rechnung 1 "
                                              "bereits übernommen: gespeichert (Fall 1/1)")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Fall 1/2")), qPrintable(said));
    }

    // Rows given again in case 1/1 and copied there as plain rows ("Kopieren (markierte)" outside
    // "Rech. ändern") name the invoice they were given from: pasted into case 1/2 they are held as
    // the invoice's services are, also the one corrected in 1/1 since.
    void aCopyOfRowsGivenAgainNamesTheirInvoice_data()
    {
        QTest::addColumn<bool>("recounted");
        QTest::newRow("as pasted") << false;
        QTest::newRow("recounted") << true;
    }

    void aCopyOfRowsGivenAgainNamesTheirInvoice()
    {
        QFETCH(bool, recounted);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f));
        setValidator(false);
        QVERIFY(f.exec(QStringLiteral("INSERT INTO patienten_1_vesk (nr,f_nr,anrede,name,vorname,geb,geschlecht,strasse,"
                                      "plz,ort,zahl_nr,zahl_ean,gesetz_typ,zahl_gesetz,gesetz_nr,gesetz_ahv) SELECT nr,2,"
                                      "anrede,name,vorname,geb,geschlecht,strasse,plz,ort,zahl_nr,zahl_ean,gesetz_typ,"
                                      "zahl_gesetz,gesetz_nr,gesetz_ahv FROM patienten_1_vesk WHERE nr = 1 AND f_nr = 1;")));
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            w.addLEfromClipboard();
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = 1;")), QStringLiteral("4"));
        if (recounted)
            QVERIFY(f.exec(QStringLiteral("UPDATE rechpos_1_vesk SET anzahl = '2', total = '34.40' WHERE pos_nr = "
                                          "'00.0010';")));
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            w.selectAll();
            w.exportLEtoClipboard();
        }
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("2"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            w.addLEfromClipboard();
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk WHERE k_f_nr = 2;")), QStringLiteral("0"));
        const QString said = m_notices.join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("Patient 1/2, 10.01.2024, TarM 00.0010, Anzahl %1: aus der Rechnung 1 "
                                              "bereits übernommen: gespeichert (Fall 1/1)")
                                   .arg(recounted ? 2 : 1)),
                 qPrintable(said));
    }

    // The cancellation of an invoice whose services were given again is not taken back in the
    // payments list while they count there (re-issued as invoice 2): refused by name, nothing
    // saved. With the re-issue cancelled in turn, it may be taken back.
    void aCancellationIsTakenBackOnlyWhileItsServicesAreNotGivenAgain_data()
    {
        QTest::addColumn<bool>("reissueCancelled");
        QTest::newRow("re-issued") << false;
        QTest::newRow("re-issue cancelled") << true;
    }

    void aCancellationIsTakenBackOnlyWhileItsServicesAreNotGivenAgain()
    {
        QFETCH(bool, reissueCancelled);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f));
        setValidator(false);
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w, true));
            w.addLEfromClipboard();
            w.billDef();
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = 2;")), QStringLiteral("4"));
        if (reissueCancelled)
            QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 2;")));
        PaymentEdit e;
        for (const QStringList &row : PaymentStore::load(f.db(), PaymentSelection::all())) {
            if (row.value(PaymentColumns::Number).trimmed() == QLatin1String("1"))
                e.before = PaymentState::fromValues(row);
        }
        QVERIFY(e.before.storno);
        e.number = QStringLiteral("1");
        e.after = e.before;
        e.after.storno = false;
        PaymentLedger ledger;
        QVERIFY(PaymentStore::loadLedger(f.db(), &ledger));
        QString error;
        const bool saved = PaymentStore::save(f.db(), {e}, RecordDeletions::stamp(*f.db()), &ledger, &error);
        QVERIFY2(saved == reissueCancelled, qPrintable(error));
        QCOMPARE(f.value(QStringLiteral("SELECT storno FROM r_vesk WHERE nr = 1;")),
                 reissueCancelled ? QString() : QStringLiteral("1"));
        if (!reissueCancelled)
            QVERIFY2(error.contains(QStringLiteral("Die Stornierung der Rechnung 1 kann nicht aufgehoben werden"))
                         && error.contains(QStringLiteral("Patient 1/1, 10.01.2024, TarM 00.0010, Anzahl 1: erneut "
                                                          "übernommen, verrechnet mit Rechnung 2 (Fall 1/1)")),
                     qPrintable(error));
    }

    // Two consultations of one day billed as invoices 1 and 2, invoice 2 cancelled and its services
    // pasted: the consultation equal to invoice 1's is not invoice 1's service, so the message never
    // advises cancelling invoice 1 (which would bill both consultations as one), nor drops it as
    // there already: it is asked about as a service of the same day, and added when the user says.
    void aCancelledInvoicesPasteNeverAdvisesCancellingAnotherInvoice_data()
    {
        QTest::addColumn<QString>("answer"); // the button chosen, "" the default one
        QTest::addColumn<QString>("open");   // the case's open services afterwards
        QTest::newRow("default") << "" << "0";
        QTest::newRow("added") << "Die genannten trotzdem einfügen" << "1";
    }

    void aCancelledInvoicesPasteNeverAdvisesCancellingAnotherInvoice()
    {
        QFETCH(QString, answer);
        QFETCH(QString, open);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(SampleFolder::copyTariffsInto(f.folder()));
        setValidator(false);
        const QString consultation = QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,total,"
            "liste,session,is_al,is_tl,mwst,bezif) VALUES (1,1,1,'20261104','1','00.0010','Konsultation','','10.42',"
            "'8.19','0.96','0.96','17.90','TarM',1,'1','1','8.100','');");
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        for (const char *number : {"1", "2"}) {
            QVERIFY(f.exec(consultation));
            QVERIFY(makeInvoice(f.request(QString::fromLatin1(number), f.gridRows())).ok);
        }
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM r_rechpos_1_vesk WHERE r_nr = 2;")), QStringLiteral("1"));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 2;")));
        QStringList asked;
        ListBoxes::setAsker([&asked, answer](const ListBoxes::Box &b) {
            asked << b.text;
            const int chosen = int(b.buttons.indexOf(answer));
            return answer.isEmpty() || chosen < 0 ? b.defaultButton : chosen;
        });
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            QApplication::clipboard()->setText(BilledServicesClip::text(f.db(), QStringLiteral("2")));
            w.addLEfromClipboard();
        }
        const QString said = (asked + m_notices).join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("Patient 1/1, 04.11.2026, TarM 00.0010, Anzahl 1"))
                     && said.contains(QStringLiteral("am selben Tag bereits erfasst"))
                     && said.contains(QStringLiteral("verrechnet mit Rechnung 1"))
                     && !said.contains(QStringLiteral("bereits da")),
                 qPrintable(said));
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), open);
        QVERIFY2(!said.contains(QStringLiteral("nicht storniert")) && !said.contains(QStringLiteral("stornieren")),
                 qPrintable(said));
    }

    // A day bills one day-clinic flat rate at most: invoice 1 billed Monday and Tuesday with
    // "Arzt" ("Ganztags (+)", 2 x 95.00) and was cancelled, the days were ticked again without it
    // ("Ganztags", 2 x 72.00). The invoice's services pasted, or a services file's "Ganztags (+)"
    // read, add no second flat rate to a day: each is named and left out, into the case and into
    // the grid of an invoice under change; the days bill 144.00.
    void aDayBillsOneDayClinicFlatRate_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"paste", "paste into the invoice changed", "file", "file into the invoice changed"})
            QTest::newRow(path) << QString::fromUtf8(path);
    }

    void aDayBillsOneDayClinicFlatRate()
    {
        QFETCH(QString, path);
        BillingFixture f;
        QVERIFY(f.isValid());
        setValidator(false);
        const auto flatRates = [&f](const QString &code, const QString &price) {
            return f.exec(QStringLiteral("INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,pos_nr,pos_text,preis,total,"
                                         "anzahl,tpw,liste,session,mwst) VALUES (?,1,1,'20261102',?,'Tagespauschale',"
                                         "?,?,'1','1','Talt',1,'0.000'),(?,1,1,'20261103',?,'Tagespauschale',?,?,'1',"
                                         "'1','Talt',1,'0.000');"),
                          {code == QLatin1String("Ganztags") ? 3 : 1, code, price, price,
                           code == QLatin1String("Ganztags") ? 4 : 2, code, price, price});
        };
        QVERIFY(f.exec(QStringLiteral("DELETE FROM rechpos_1_vesk;")));
        QVERIFY(f.exec(QStringLiteral("INSERT INTO tarife_vesk (nr,text,sfr) VALUES ('Ganztags (+)','Tagespauschale',"
                                      "'95.00'),('Ganztags','Tagespauschale','72.00');")));
        QVERIFY(flatRates(QStringLiteral("Ganztags (+)"), QStringLiteral("95.00")));
        QVERIFY(makeInvoice(f.request(QStringLiteral("1"), f.gridRows())).ok);
        QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 1;")), QStringLiteral("190.00"));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_vesk SET storno = '1' WHERE nr = 1;")));
        QVERIFY(flatRates(QStringLiteral("Ganztags"), QStringLiteral("72.00")));
        const bool changed = path.endsWith(QLatin1String("changed"));
        if (changed) {
            // The two days billed as invoice 2, which is then changed.
            QVERIFY(makeInvoice(f.request(QStringLiteral("2"), f.gridRows())).ok);
        }
        QStringList asked;
        ListBoxes::setAsker([&asked](const ListBoxes::Box &b) {
            asked << b.text;
            return b.defaultButton;
        });
        const QString file = programFolder() + QStringLiteral("pauschalen.txt");
        ServiceExchangeUi::setFileAsker([file](const QString &, bool) { return file; });
        ServiceExchangeUi::setAsker([&asked](const QString &, const QString &text) {
            asked << text;
            return true;
        });
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ServiceExchange::fileBytes(
            ServiceExchange::fileHeader(QDateTime(QDate(2026, 11, 4), QTime(18, 0)), QStringLiteral("1.070.08"),
                                        ServiceExchange::Party{}, ServiceExchange::Party{})
            << QStringLiteral("\t1\t1\t20261102\t1\tGanztags (+)\tTalt\t1\t\t")));
        out.close();
        {
            LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
            QVERIFY(showServiceWindow(w));
            if (changed) {
                w.billDefChange(QStringLiteral("2"));
                QVERIFY(w.isChangeMode());
            }
            if (path.startsWith(QLatin1String("paste"))) {
                QApplication::clipboard()->setText(BilledServicesClip::text(f.db(), QStringLiteral("1")));
                if (changed)
                    w.addWinLEfromClipboard();
                else
                    w.addLEfromClipboard();
            } else if (changed) {
                w.addWinLEfromFile();
            } else {
                w.addLEfromFile();
            }
            if (changed) {
                QCOMPARE(w.gridRows().size(), 2);
                w.billDef();
                QVERIFY(!w.isChangeMode());
            }
        }
        ServiceExchangeUi::setFileAsker({});
        ServiceExchangeUi::setAsker({});
        const QString said = (asked + m_notices).join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("Patient 1/1, 02.11.2026, Talt Ganztags (+), Anzahl 1"))
                     && said.contains(QStringLiteral("Tagespauschale")),
                 qPrintable(said));
        if (changed) {
            QCOMPARE(f.rows(QStringLiteral("SELECT datum,pos_nr,total FROM r_rechpos_1_vesk WHERE r_nr = 2 ORDER BY "
                                           "datum;")),
                     (QList<QStringList>{{"20261102", "Ganztags", "72.00"}, {"20261103", "Ganztags", "72.00"}}));
            QCOMPARE(f.value(QStringLiteral("SELECT gesamt_betrag FROM r_vesk WHERE nr = 2;")), QStringLiteral("144.00"));
        } else {
            QCOMPARE(f.rows(QStringLiteral("SELECT datum,pos_nr,total FROM rechpos_1_vesk ORDER BY datum;")),
                     (QList<QStringList>{{"20261102", "Ganztags", "72.00"}, {"20261103", "Ganztags", "72.00"}}));
        }
    }

    // Pasted onto a day that holds another open main service, the copied supplement follows the
    // day's main services (50 % / 20 % of both), at its own tax-point value and factor; the
    // copied main services keep their values.
    void aCopiedSupplementFollowsTheMainServicesOfItsDay()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f));
        QVERIFY(f.exec(QStringLiteral(
            "INSERT INTO rechpos_1_vesk (i,k_nr,k_f_nr,datum,anzahl,pos_nr,pos_text,preis,tpal,tptl,tpw,tpw_tl,"
            "total,liste,session,is_al,is_tl,mwst,bezif) VALUES (9,1,1,'20240110','1','00.0010','Konsultation',"
            "'','10.42','8.19','0.89','0.89','17.20','TarM',2,'0.93','1','8.100','');")));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.addLEfromClipboard();
        // AL 20.84 and TL 16.38 points that day: 10.42 / 3.28 at 0.89, AL factor 0.93, 8.1 %:
        // 8.62 + 2.92 = 11.54, 12.47 with VAT.
        QCOMPARE(f.rows(QStringLiteral("SELECT tpal,tptl,tpw,is_al,total FROM rechpos_1_vesk WHERE pos_nr = '00.9999';")),
                 (QList<QStringList>{{"10.42", "3.28", "0.89", "0.93", "12.47"}}));
        QCOMPARE(reissueTotals(f.rows(QStringLiteral("SELECT pos_nr,total FROM rechpos_1_vesk WHERE pos_nr <> '00.9999';"))),
                 (QStringList{"00.0010=17.20", "00.0010=17.20", "2321636=4.82", "T1=53.85"}));
    }

    // A case whose law changed since (KVG to UVG): the TARMED services are priced under UVG, as
    // a row stored without values bills there, and the user is told which; the others keep the
    // values they were billed with.
    void aTarmedServiceOfAnotherLawIsPricedUnderTheCaseLaw()
    {
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f, {QStringLiteral("KVG"), QStringLiteral("UVG")}));
        QVERIFY(f.exec(QStringLiteral("UPDATE patienten_1_vesk SET zahl_gesetz = '1' WHERE nr = 1 AND f_nr = 1;")));
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.addLEfromClipboard();
        QCOMPARE(reissueReportText(), QString());
        const QString told = m_notices.join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("nach KVG verrechnet")) && told.contains(QStringLiteral("nach UVG"))
                     && told.contains(QStringLiteral("00.0010 vom 10.01.2024")),
                 qPrintable(told));
        // What the two TARMED services bill under UVG when stored without values.
        QList<QStringList> unpriced;
        for (const char *number : {"00.0010", "00.9999"}) {
            QStringList row;
            for (int c = 0; c < ServiceColumn::Count; ++c)
                row << QString();
            row[ServiceColumn::Date] = QStringLiteral("10.01.2024");
            row[ServiceColumn::Quantity] = QStringLiteral("1");
            row[ServiceColumn::Number] = QLatin1String(number);
            row[ServiceColumn::List] = QStringLiteral("TarM");
            row[ServiceColumn::Session] = QStringLiteral("1");
            unpriced << row;
        }
        const QList<QStringList> underUvg
            = billedRows(unpriced, PricingContext{QStringLiteral("D"), QStringLiteral("UVG"), false});
        QVERIFY(!underUvg.at(0).value(ServiceColumn::Total).isEmpty());
        QVERIFY(underUvg.at(0).value(ServiceColumn::Total) != QLatin1String("17.20"));
        QCOMPARE(reissueTotals(f.rows(QStringLiteral("SELECT pos_nr,total FROM rechpos_1_vesk;"))),
                 (QStringList{"00.0010=" + underUvg.at(0).value(ServiceColumn::Total),
                              "00.9999=" + underUvg.at(1).value(ServiceColumn::Total), "2321636=4.82",
                              "T1=53.85"}));
    }

    // A copied line whose values were changed into something that is no number, or that lost
    // its values, is refused by name; nothing is stored or shown.
    void aDamagedCopyIsRefusedByName_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("named");
        QTest::newRow("total no number") << "\t53.85\t" << "\t53,8x\t" << "Der Wert '53,8x' in total ist keine Zahl";
        QTest::newRow("values cut off") << "\t53.85\t" << "\n" << "Die Werte der verrechneten Leistung fehlen";
    }

    void aDamagedCopyIsRefusedByName()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, named);
        BillingFixture f;
        QVERIFY(f.isValid());
        QVERIFY(cancelledInvoice(f));
        QString clip = QApplication::clipboard()->text();
        QVERIFY(clip.contains(from));
        if (to == QLatin1String("\n"))
            clip = clip.left(clip.indexOf(from)) + QStringLiteral("\r\n") + clip.mid(clip.indexOf(QStringLiteral("\r\n"), clip.indexOf(from)) + 2);
        else
            clip.replace(from, to);
        QApplication::clipboard()->setText(clip);
        LEwindow w(nullptr, QStringLiteral("1"), QStringLiteral("1"), "childLEWspace");
        QVERIFY(showServiceWindow(w));
        w.addLEfromClipboard();
        QVERIFY2(reissueReportText().contains(named), qPrintable(reissueReportText()));
        QCOMPARE(w.gridRows().size(), 0);
        QCOMPARE(f.value(QStringLiteral("SELECT COUNT(*) FROM rechpos_1_vesk;")), QStringLiteral("0"));
    }
};

VESK_TEST(TestReissue)
#include "tst_reissue.moc"
