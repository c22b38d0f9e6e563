// The transfer window closed while "Erstellen der XML-Dateien" runs: the close asks whether to
// stop the run; "Ja" stops it after the file being written and closes the window then, "Nein"
// keeps window and run. Nothing is touched after the window is gone, and every file written is
// whole.
#include "invoicetransferwindow.h"
#include "invoicexmlcreator.h"
#include "xmlfixture.h"

#include "edit.h"
#include "inputview.h"
#include "inputwindow.h"
#include "progressbar.h"
#include "testregistry.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QPushButton *closeTestButton(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Answers the next message box with the button of the text; its text lands in seen.
void answerCloseQuestion(const QString &answer, QStringList *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, seen]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen->append(box->text());
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer)
                b->click();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

QStringList xmlFilesIn(const QString &folder)
{
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        files << info.absoluteFilePath();
    return files;
}

} // namespace

class TestCloseDuringCreation : public QObject
{
    Q_OBJECT

private slots:
    void closeAsksAndTouchesNothingAfter_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("windowStays");
        QTest::newRow("Nein: the run goes on, the window stays") << QStringLiteral("Nein") << true;
        QTest::newRow("Ja: stop the run and close") << QStringLiteral("Ja") << false;
    }

    void closeAsksAndTouchesNothingAfter()
    {
        QFETCH(QString, answer);
        QFETCH(bool, windowStays);
        XmlFixture f;
        QVERIFY(f.isValid());
        for (int n = 1; n <= 6; ++n) {
            XmlFixture::Invoice invoice;
            invoice.number = QString::number(n);
            QVERIFY(f.makeInvoice(invoice));
        }
        const Z5::CreationContext c = f.context();
        auto *window = new P5::InvoiceTransfer_Window(nullptr, QApplication::font(), QStringLiteral("MediData"),
                                                      QStringLiteral("de"), c.baseFolder, c.createdFolder,
                                                      c.transmittedFolder, c.archiveFolder, QStringLiteral("9.9"));
        QPointer<P5::InvoiceTransfer_Window> guard(window);
        window->setDatabaseFile(c.databaseFile);
        window->setIniFile(c.settingsFile);
        window->resize(1000, 700);
        window->show();
        QPointer<P5::InvoiceXmlCreator> creator = window->creator();

        // At progress 1 (one file written) the user clicks the window's close button: the close
        // arrives as an event while the run processes events.
        QStringList questions;
        bool closed = false;
        const QObjectList timersBefore = QAbstractEventDispatcher::instance()->children();
        QObject::connect(creator, &P5::InvoiceXmlCreator::pauseWatchers, creator, [&]() {
            QVERIFY(creator->progressBar);
            QObject::connect(creator->progressBar->mainBar(), &QProgressBar::valueChanged, creator,
                             [&, window](int value) {
                                 if (value != 1 || closed)
                                     return;
                                 closed = true;
                                 answerCloseQuestion(answer, &questions);
                                 QTimer::singleShot(0, window, &QWidget::close);
                             });
        });
        window->showDialogForCreatingXML();
        QVERIFY(creator->createDialog);
        P5::InputView *view = creator->createDialog->inputView();
        view->setFocusLine(0);
        QTest::keyClicks(view->edit(), QStringLiteral("1-6"));
        QTest::keyClick(view->edit(), Qt::Key_Return);
        QTest::mouseClick(closeTestButton(creator->createDialog, QStringLiteral("OK, weiter")), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);

        QVERIFY(closed);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QStringLiteral("Die XML-Dateien werden gerade erstellt")),
                 qPrintable(questions.first()));
        QVERIFY(questions.first().contains(QStringLiteral("Abbrechen und schliessen?")));
        const QStringList files = xmlFilesIn(c.createdFolder);
        if (windowStays) {
            QVERIFY(guard);
            QVERIFY(window->isVisible());
            QCOMPARE(files.size(), 6);
            QCOMPARE(creator->lastOutcome.end, Z5::CreationOutcome::Written);
        } else {
            QTRY_VERIFY(!guard);
            QVERIFY(!creator);
            // The closed window ends the program a little later by timers; this test has no
            // program to end, and a quit would end the next test's message box.
            for (QObject *timer : QAbstractEventDispatcher::instance()->children())
                if (!timersBefore.contains(timer) && timer->inherits("QSingleShotTimer"))
                    delete timer;
            QVERIFY2(!files.isEmpty() && files.size() < 6, qPrintable(files.join(QLatin1Char(' '))));
        }
        // Every file written is whole: valid under the schema.
        for (const QString &file : files)
            QVERIFY2(XmlFixture::xmllint(file).isEmpty(), qPrintable(file + XmlFixture::xmllint(file)));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window)
                w->close();
        if (guard) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window;
        }
    }
};

VESK_TEST(TestCloseDuringCreation)
#include "tst_closeduringcreation.moc"
