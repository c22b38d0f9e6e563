// The main window's slots of the service window: their signatures as other windows call them,
// one service window at a time in the place of the previous one, and the chooser without patients.
#include "casestate.h"
#include "dialoglist.h"
#include "lewindow.h"
#include "mainwindowfixture.h"
#include "messagesink.h"
#include "pdatalist.h"
#include "plistedit.h"
#include "psqlitedatabase.h"
#include "pworkspace.h"
#include "testregistry.h"

#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>

namespace {

QList<QMdiSubWindow *> serviceWindows(mainWindow *w)
{
    QList<QMdiSubWindow *> list;
    for (QMdiSubWindow *sub : w->workspace()->subWindowList()) {
        if (qobject_cast<LEwindow *>(sub->widget()))
            list << sub;
    }
    return list;
}

} // namespace

class TestMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void signatures()
    {
        for (const char *slot : {"LEnew()", "LEnew(bool)", "LElist()", "LElist(bool)", "LElist(bool,QString)"})
            QVERIFY2(mainWindow::staticMetaObject.indexOfSlot(slot) >= 0, slot);
    }

    void oneServiceWindowInPlaceOfTheOld()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            db.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname,zahl_gesetz) VALUES (1,1,'Muster','Anna','1'),"
                    "(2,1,'Zeller','Urs','0');");
            db.close();
        }
        currentPatientNr = "1";
        currentCaseNr = "1";
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "LElist"));
        QList<QMdiSubWindow *> subs = serviceWindows(f.window.get());
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0]->widget()->objectName(), QString("childLEWspace"));
        QCOMPARE(subs[0]->windowTitle(), QString("Leistungserfassung: Anna Muster (Nr 1, Fall 1, Gesetz: UVG)"));
        QVERIFY(subs[0]->isMaximized());
        subs[0]->showNormal();
        const QRect place(20, 30, 700, 500);
        subs[0]->setGeometry(place);
        QApplication::processEvents();

        currentPatientNr = "2";
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "LElist", Q_ARG(bool, false), Q_ARG(QString, QString())));
        QApplication::processEvents();
        subs = serviceWindows(f.window.get());
        QCOMPARE(subs.size(), 1);
        QVERIFY(subs[0]->windowTitle().contains("Zeller"));
        QVERIFY(!subs[0]->isMaximized());
        QCOMPARE(subs[0]->geometry(), place);
        QCOMPARE(currentPatientNr, QString("2"));
    }

    void chooserWithoutPatients()
    {
        MainWindowFixture f;
        QList<Messages::Notice> notices;
        const Messages::Sink old = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        f.window->LEnew();
        Messages::setSink(old);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0].text, QString("Keine Patienten zum Abrechnen vorhanden!"));
        QVERIFY(serviceWindows(f.window.get()).isEmpty());
    }

    // Choosing a case in the chooser opens its service window.
    void chooserOpensCase()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            db.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES (7,2,'Muster','Anna');");
            db.close();
        }
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->accept();
        });
        accept.start(20);
        f.window->LEnew();
        accept.stop();
        QCOMPARE(currentPatientNr, QString("7"));
        QCOMPARE(currentCaseNr, QString("2"));
        QCOMPARE(serviceWindows(f.window.get()).size(), 1);
    }

    // Change mode: after the case, the chooser of the case's open invoices; the chosen one opens
    // in the service window's change mode.
    void changeModeChoosesInvoice()
    {
        MainWindowFixture f;
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            db.exec("INSERT INTO patienten_1_vesk (nr,f_nr,name,vorname) VALUES "
                    "(7,2,'Muster','Anna');");
            db.exec("INSERT INTO r_vesk "
                    "(nr,pat_nr,pat_fallnr,storno,bezahlt_ok,bezahlt_betrag,datum_uhr,esr) VALUES "
                    "(103,7,2,'','','0','03.03.2026 10:00','0100000123453>'),"
                    "(104,7,2,'','','','04.03.2026 10:00','-1200>');");
            db.close();
        }
        QStringList offered;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&offered] {
            auto *d = qobject_cast<dialogList *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            if (!d->windowTitle().startsWith(QLatin1String("Rechnung "))) {
                d->accept();
                return;
            }
            for (int r = 0; r < d->list->numRows(); ++r) {
                offered << d->list->cellText(r, 0);
                if (d->list->cellText(r, 0) == QLatin1String("104"))
                    d->list->setCurrentLine(r);
            }
            d->done(1);
        });
        answer.start(20);
        f.window->LEnew(true);
        answer.stop();
        QCOMPARE(offered, QStringList({"103", "104"}));
        const QList<QMdiSubWindow *> subs = serviceWindows(f.window.get());
        QCOMPARE(subs.size(), 1);
        auto *services = qobject_cast<LEwindow *>(subs[0]->widget());
        QVERIFY(services);
        QCOMPARE(services->changeInvoiceNr(), QString("104"));

        // A case without open invoices: the notice and no service window.
        for (QMdiSubWindow *sub : serviceWindows(f.window.get()))
            sub->close();
        QApplication::processEvents();
        {
            PSQLiteDatabase db(f.folder.file("praxis.db"));
            QVERIFY(db.open());
            db.exec("DELETE FROM r_vesk;");
            db.close();
        }
        QList<Messages::Notice> notices;
        const Messages::Sink old
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        offered.clear();
        answer.start(20);
        f.window->LEnew(true);
        answer.stop();
        Messages::setSink(old);
        QVERIFY(offered.isEmpty());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].text.contains("Keine alte Rechnung"));
    }
};

VESK_TEST(TestMainWindowServices)
#include "tst_services.moc"
