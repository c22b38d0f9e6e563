// The create dialog (start values from the practice database, vesk.ini and pmargins), its
// "OK, weiter" that runs the creation, and the report window of the run.
#include "invoicexmlcreator.h"
#include "xmlfixture.h"

#include "datastruct.h"
#include "dialogstart.h"
#include "edit.h"
#include "inputview.h"
#include "inputwindow.h"
#include "message.h"
#include "progressbar.h"
#include "testregistry.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Replaces the whole content of the file. The QFile closes when the function returns, so a creator
// that reads the path afterwards sees everything.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// Searches the children at every depth for exactly this text and returns the first match, or
// nullptr if there is none.
QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Drives the creator as a user would: showDialogForCreatingXML opens the dialog, key and mouse
// events fill and confirm it, and the results are read from dialogValues, lastOutcome, the signals
// and the report window. Each test builds its own XmlFixture, so edits to database and settings
// are made on that fixture.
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
        // With no ini text the defaults show: no printing, no trust centre, prefix on the file
        // name only. The canton is found despite the blanks and lower case around "  zürich ".
        QTest::newRow("nothing stored") << QByteArray() << "  zürich " << "Nein" << "Nein" << name << "7601001304307" << "ZH";
        // An intermediate entry that is present but empty stays empty, while a missing one, as in
        // the other two rows, gives 7601001304307. "Ja_B" selects printing by B-Post.
        QTest::newRow("B-Post, trust centre") << QByteArray("[XML-Dateien]\r\nMedidataPrint=Ja_B\r\nMedidataTrustcenter=Ja\r\n"
                                                            "PrefixXML=NEIN\r\nMediData_EAN_Intermediate=\r\n")
                                              << "St. Gallen" << "Ja, per B-Post" << "Ja" << name << "" << "SG";
        // The stored words are case-sensitive: "ja" counts as "Nein". An empty PrefixXML means the
        // prefix in both places, unlike the missing entry in the first row. "Basel" leads to no
        // canton code.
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
        // The canton is changed in therapeuten_1_vesk, not in the archive table
        // r_therapeuten_1_vesk, and before the dialog opens, because the dialog takes its start
        // values then.
        QVERIFY(f.exec(QStringLiteral("UPDATE therapeuten_1_vesk SET kanton = ? WHERE nr = 1;"), {kanton}));
        if (!ini.isEmpty())
            writeFile(f.context().settingsFile, ini);
        // Five lines: the ESR number, but no trust centre.
        writeFile(f.context().baseFolder + QStringLiteral("/pmargins"), "10\n20\n010012341\n4\n5");
        // Built only after the database, vesk.ini and pmargins are in place. The third line of
        // pmargins, 010012341, has to come back as the ESR number below.
        P5::InvoiceXmlCreator creator(f.context());
        creator.showDialogForCreatingXML();
        QVERIFY(creator.createDialog);
        QCOMPARE(creator.createDialog->windowTitle(), QStringLiteral("Rechnungen als XML-Dateien für MediData erstellen"));
        const Z5::DialogValues v = creator.dialogValues();
        // From here on, values compared with literals are the same for every data row; those
        // compared with fetched variables depend on the ini text or the canton.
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
        // The pointer is checked directly after close() with no event loop in between, so it has
        // to be cleared within that call. The local pointer must not be used any more.
        QVERIFY(!creator.createDialog);
    }

    void otherTargetStartsEmpty()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        Z5::CreationContext c = f.context();
        // The target name is changed before the creator receives the context. For this target the
        // transmitter starts empty, where startValues expects 7601000000001; the role is still
        // filled in.
        c.targetName = QStringLiteral("TrustCenter");
        QCOMPARE(Z5::createDialogTitle(c.targetName), QStringLiteral("Rechnungen als XML-Dateien für TrustCenter erstellen"));
        P5::InvoiceXmlCreator creator(c);
        creator.showDialogForCreatingXML();
        QCOMPARE(creator.dialogValues().eanTransmitter, QString());
        QCOMPARE(creator.dialogValues().role, QStringLiteral("TEST"));
    }

    // Every section title fits in one line over its values and the last line ("Präfix setzen")
    // lies inside the view, whatever the window's font.
    void dialogShowsEveryTitleAndLine_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("small") << 7;
        QTest::newRow("normal") << 10;
        QTest::newRow("large") << 16;
    }
    void dialogShowsEveryTitleAndLine()
    {
        QFETCH(int, pointSize);
        XmlFixture f;
        QVERIFY(f.isValid());
        QWidget window;
        QFont font = window.font();
        font.setPointSize(pointSize);
        // Font and size are set before the creator gets the window as its parent, so they already
        // apply when the dialog is laid out.
        window.setFont(font);
        window.resize(1600, 1200);
        P5::InvoiceXmlCreator creator(f.context(), &window);
        creator.showDialogForCreatingXML();
        // The rectangles are measured only once the dialog is on screen, when its layout has its
        // real size.
        QVERIFY(QTest::qWaitForWindowExposed(creator.createDialog));
        P5::InputView *view = creator.createDialog->inputView();
        const P5::DataStruct *definition = view->dataStruct();
        // The titles are measured in the bold weight of the view's own font, as normal weight
        // would usually give too small a width. The limit is the value column of the first field
        // under each title.
        QFont bold = view->font();
        bold.setWeight(QFont::Bold);
        for (int t = 0; t < definition->titleCount(); ++t) {
            const QString title = definition->titleText(t);
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(title)
                         <= view->valueRect(definition->titleFirstField(t)).width(),
                     qPrintable(title));
        }
        // Lines count from 0, so the last is lineCount() - 1. The name check makes sure that the
        // line measured next really is the prefix line.
        const int last = view->lineCount() - 1;
        QCOMPARE(view->dataStruct()->field(last).fieldname, QStringLiteral("Präfix setzen"));
        // bottom() is the last pixel row inside the rectangle, and a view 400 high has rows 0 to
        // 399. Hence the strict comparison.
        QVERIFY2(
            view->lineRect(last).bottom() < view->height(),
            qPrintable(
                QStringLiteral("%1 %2").arg(view->lineRect(last).bottom()).arg(view->height())));
        creator.createDialog->close();
    }

    // Stopped through the progress window after the first file: the list of created files is
    // filled again, since the paused folder watchers did not see that file.
    void cancelledCreationRefillsTheCreatedList()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        for (const char *n : {"1", "2", "3"}) {
            XmlFixture::Invoice invoice;
            invoice.number = QLatin1String(n);
            QVERIFY(f.makeInvoice(invoice));
        }
        P5::InvoiceXmlCreator creator(f.context());
        QSignalSpy changed(&creator, &P5::InvoiceXmlCreator::createdFilesChanged);
        // pauseWatchers serves as the hook into the running creation: the progress bar exists by
        // then, and no file has been counted yet, so the connection made here still catches the
        // value 1.
        QObject::connect(&creator, &P5::InvoiceXmlCreator::pauseWatchers, &creator, [&creator]() {
            QVERIFY(creator.progressBar);
            QObject::connect(
                creator.progressBar->mainBar(), &QProgressBar::valueChanged, &creator,
                [&creator](int v) {
                    // The click comes from inside the value change after the first file, so the
                    // run learns of it before it finishes. Of invoices 1 to 3 only one is written.
                    if (v == 1 && creator.progressBar && creator.progressBar->cancelButton())
                        QTest::mouseClick(creator.progressBar->cancelButton(), Qt::LeftButton);
                });
        });
        creator.showDialogForCreatingXML();
        P5::InputView *view = creator.createDialog->inputView();
        view->setFocusLine(0);
        QTest::keyClicks(view->edit(), QStringLiteral("1-3"));
        QTest::keyClick(view->edit(), Qt::Key_Return);
        QTest::mouseClick(button(creator.createDialog, QStringLiteral("OK, weiter")),
                          Qt::LeftButton);
        // No waiting is needed, because the click returns only when the run has ended. The signal
        // is expected exactly once even though the run was stopped.
        QCOMPARE(creator.lastOutcome.end, Z5::CreationOutcome::Cancelled);
        QCOMPARE(creator.lastOutcome.writtenFiles.size(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void okRunsTheCreationAndReports()
    {
        XmlFixture f;
        QVERIFY(f.isValid());
        QVERIFY(f.makeInvoice({}));
        XmlFixture::Invoice second;
        second.number = QStringLiteral("2");
        QVERIFY(f.makeInvoice(second));
        // Only the archived patient row of invoice 2 loses its postcode. Invoice 1 stays complete,
        // so one run shows both a written file and a reported error.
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
        // The dialog may disappear only after further events, so this check retries instead of
        // looking once.
        QTRY_VERIFY(!creator.createDialog);
        QCOMPARE(changed.count(), 1);
        // Two invoices were asked for and one file results: the faulty invoice is left out without
        // stopping the other.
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
        // Closing the report must also clear the creator's pointer to it, which may again take a
        // few events.
        QTRY_VERIFY(!creator.reportWindow);
    }
};

VESK_TEST(TestCreateDialog)
#include "tst_createdialog.moc"
