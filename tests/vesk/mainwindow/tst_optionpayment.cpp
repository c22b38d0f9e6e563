// The menu entry of the payment-slip layout window: a new window per call, and its "Abbrechen"
// to the unsaved-changes question stopping a running quit.
#include "billopt.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

#include <memory>

class TestOptionPayment : public QObject
{
    Q_OBJECT

private slots:
    void oneWindowForEveryCallAndItsVeto()
    {
        TestSupport::TempProgramFolder folder;
        const QString saved = programFolder();
        setProgramFolder(folder.path());
        loginPassword = QStringLiteral("tramolix");
        connectionSettings = ConnectionSettings();
        connectionSettings.databaseFile.clear();
        MessageWindow::Recorder notices;
        {
            mainWindow window;
            QVERIFY(QMetaObject::invokeMethod(&window, "optionPayment"));
            QVERIFY(QMetaObject::invokeMethod(&window, "optionPayment"));
            QList<billOpt *> opened;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<billOpt *>(w))
                    opened << b;
            // A second window would save its older settings over the first one's.
            QCOMPARE(opened.size(), 1);
            QVERIFY(opened.at(0)->isVisible());
            QCOMPARE(opened.at(0)->objectName(), QStringLiteral("child"));

            opened.at(0)->form()->setText(0, QStringLiteral("5.0"));
            PInputLines::setUnsavedChangesAsker([](const QString &) { return 2; });
            opened.at(0)->close();
            PInputLines::setUnsavedChangesAsker({});
            QVERIFY(opened.at(0)->isVisible());
            QVERIFY(window.quitVetoed());
            qDeleteAll(opened);
        }
        setProgramFolder(saved);
    }
};

VESK_TEST(TestOptionPayment)
#include "tst_optionpayment.moc"
