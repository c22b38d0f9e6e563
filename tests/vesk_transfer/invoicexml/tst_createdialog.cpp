// The create dialog (start values from the practice database, vesk.ini and pmargins), its
// "OK, weiter" that runs the creation, and the report window of the run.
#include "invoicexmlcreator.h"
#include "xmlfixture.h"

#include "dialogstart.h"
#include "edit.h"
#include "inputview.h"
#include "inputwindow.h"
#include "message.h"
#include "testregistry.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestCreateDialog : public QObject
{
    Q_OBJECT

private slots:
    void startValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("kanton");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("trust");
        QTest::addColumn<QString>("prefixMode");
        QTest::addColumn<QString>("intermediate");
        QTest::addColumn<QString>("canton");
        const QString both = QStringLiteral("Präfix bei Dateinamen u. in XML-Datei setzen");
        const QString name = QStringLiteral("Präfix nur beim Dateinamen setzen");
        QTest::newRow("nothing stored") << QByteArray() << "  zürich " << "Nein" << "Nein" << name << "7601001304307" << "ZH";
        QTest::newRow("B-Post, trust centre") << QByteArray("[XML-Dateien]\r\nMedidataPrint=Ja_B\r\nMedidataTrustcenter=Ja\r\n"
                                                            "PrefixXML=NEIN\r\nMediData_EAN_Intermediate=\r\n")
                                              << "St. Gallen" << "Ja, per B-Post" << "Ja" << name << "" << "SG";
        QTest::newRow("lower-case words") << QByteArray("[XML-Dateien]\r\nMedidataPrint=ja\r\nMedidataTrustcenter=ja\r\nPrefixXML=\r\n")
                                          << "Basel" << "Nein" << "Nein" << both << "7601001304307" << "";
    }
    void startValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, kanton);
        QFETCH(QString, print);
        QFETCH(QString, trust);
        QFETCH(QString, prefixMode);
        QFETCH(QString, intermediate);
        QFETCH(QString, canton);
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET kanton = ? WHERE nr = 1;"), {kanton}));
        if (!ini.isEmpty())
            writeFile(f.context().settingsFile, ini);
        // Five lines: the ESR number, but no trust centre.
        writeFile(f.context().baseFolder + QStringLiteral("/pmargins"), "10\n20\n010012341\n4\n5");
        P5::InvoiceXmlCreator creator(f.context());
        creator.showDialogForCreatingXML();
        QVERIFY(creator.createDialog);
        QCOMPARE(creator.createDialog->windowTitle(), QStringLiteral("Rechnungen als XML-Dateien für MediData erstellen"));
        const Z5::DialogValues v = creator.dialogValues();
        QCOMPARE(v.role, QStringLiteral("TEST"));
        QCOMPARE(v.eanTransmitter, QStringLiteral("7601000000001"));
        QCOMPARE(v.eanIntermediate, intermediate);
        QCOMPARE(v.printMedidata, print);
        QCOMPARE(v.sentTrustcenter, trust);
        QCOMPARE(v.setPrefix, prefixMode);
        QCOMPARE(v.canton, canton);
        QCOMPARE(v.nif, QStringLiteral("N99"));
        QCOMPARE(v.esrNumber, QStringLiteral("010012341"));
        QCOMPARE(v.trustcenter, QString());
        QCOMPARE(v.type, QStringLiteral("Original"));
        // A second call only brings the open dialog to the front.
        P5::InputWindow *open = creator.createDialog;
        creator.showDialogForCreatingXML();
        QCOMPARE(creator.createDialog.data(), open);
        open->close();
        QVERIFY(!creator.createDialog);
    }

    void otherTargetStartsEmpty()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        Z5::CreationContext c = f.context();
        c.targetName = QStringLiteral("TrustCenter");
        QCOMPARE(Z5::createDialogTitle(c.targetName), QStringLiteral("Rechnungen als XML-Dateien für TrustCenter erstellen"));
        P5::InvoiceXmlCreator creator(c);
        creator.showDialogForCreatingXML();
        QCOMPARE(creator.dialogValues().eanTransmitter, QString());
        QCOMPARE(creator.dialogValues().role, QStringLiteral("TEST"));
    }

    void okRunsTheCreationAndReports()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        XmlFixture::Invoice second;
        second.number = QStringLiteral("2");
        QVERIFY(f.makeInvoice(second));
        QVERIFY(f.exec(QStringLiteral("UPDATE r_patienten_1_vesk SET plz = '' WHERE r_nr = 2;")));
        P5::InvoiceXmlCreator creator(f.context());
        QSignalSpy changed(&creator, &P5::InvoiceXmlCreator::createdFilesChanged);
        creator.showDialogForCreatingXML();
        P5::InputView *view = creator.createDialog->inputView();
        view->setFocusLine(0);
        QVERIFY(view->edit());
        QTest::keyClicks(view->edit(), QStringLiteral("1-2"));
        QTest::keyClick(view->edit(), Qt::Key_Return);
        QCOMPARE(view->fieldValue(QStringLiteral("numbers")), QStringLiteral("1-2"));
        QPushButton *ok = button(creator.createDialog, QStringLiteral("OK, weiter"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!creator.createDialog);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(creator.lastOutcome.writtenFiles.size(), 1);
        QVERIFY(creator.reportWindow);
        QCOMPARE(creator.reportWindow->windowTitle(), QStringLiteral("Meldungen beim Erstellen der XML-Dateien"));
        const QString text = creator.reportBrowser->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Rechnung-Nr 1-2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Die Postleitzahl der Patienten fehlt.")));
        QVERIFY(creator.reportWindow->width() >= 600 && creator.reportWindow->height() >= 400);
        QPushButton *close = button(creator.reportWindow, QStringLiteral("Schliessen"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!creator.reportWindow);
    }
};

VESK_TEST(TestCreateDialog)
#include "tst_createdialog.moc"
