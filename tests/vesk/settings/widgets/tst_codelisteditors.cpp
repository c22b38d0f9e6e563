// The editors of the reason-for-encounter codes and the reporting list: what they show and what
// they write, byte for byte.
#include "codelisteditors.h"
#include "dialoglist.h"
#include "messagewindow.h"
#include "modalwatch.h"
#include "pbutton.h"
#include "plistedit.h"
#include "practiceglobals.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"
#include "unsavedwork.h"

#include <QtTest>

#include <memory>

namespace {

void saveNextList(int *rowsShown)
{
    onNextModal<dialogList>([rowsShown](dialogList *d) {
        *rowsShown = d->list->numRows();
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
}

} // namespace

class CodeListEditorsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TempProgramFolder> m_folder;

private slots:
    void init()
    {
        m_folder.reset(new TestSupport::TempProgramFolder);
        setProgramFolder(m_folder->path());
    }

    void cleanup() { m_folder.reset(); }

    // Without a file: the eight built-in codes and one empty row; saving writes the eight records
    // and a line of three tabs, and reading back gives the eight codes.
    void builtInCodesSaved()
    {
        int shown = 0;
        saveNextList(&shown);
        QVERIFY(CodeListEditors::editRfeCodes(nullptr));
        QCOMPARE(shown, 9);
        const QByteArray text = m_folder->read(QStringLiteral("_rfecode.txt"));
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 9);
        QVERIFY(
            lines.first().startsWith("01\tKontakt auf Wunsch des Patienten (Selbstzuweisung)\t"));
        QVERIFY(text.contains(
            "\r\n08\tKontakt wegen Versicherer, Beh\xf6rde, Arbeitgeber\tContact demand\xe9 par "
            "l'assureur, l'autorit\xe9, l'employeur\t"));
        QCOMPARE(lines.last(), QByteArray("\t\t\t"));
        QCOMPARE(CodeListEditors::rfeRows().size(), 8);
        QCOMPARE(rfeCodes.value(0), QStringLiteral("01")); // the program's list reloaded
    }

    // A line of five fields or with an empty code is not shown and gone after saving.
    void brokenCodeLinesDisappear()
    {
        QVERIFY(m_folder->write(
            QStringLiteral("_rfecode.txt"),
            "09\tD9\tF9\tI9\r\n03\tD3\tF3\tI3\textra\r\n\tD\tF\tI\r\n01\tD1\tF1\tI1"));
        int shown = 0;
        saveNextList(&shown);
        QVERIFY(CodeListEditors::editRfeCodes(nullptr));
        QCOMPARE(shown, 3);
        QCOMPARE(m_folder->read(QStringLiteral("_rfecode.txt")),
                 QByteArray("01\tD1\tF1\tI1\r\n09\tD9\tF9\tI9\r\n\t\t\t"));
    }

    // A text with a character the 8-bit file cannot hold would come back as "?": the list is not
    // saved, the user is told which character, the file stays as it was, and the list comes back
    // with the typing until it is given up.
    void textOutsideTheCodePageIsNotSaved()
    {
        const QByteArray before = "01\tD1\tF1\tI1";
        QVERIFY(m_folder->write(QStringLiteral("_rfecode.txt"), before));
        QString shownAgain;
        onNextModal<dialogList>([&shownAgain](dialogList *d) {
            d->list->setCellText(0, 3, QStringLiteral("Contatto – ŝ"));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
            onNextModal<dialogList>([&shownAgain](dialogList *again) {
                shownAgain = again->list->cellText(0, 3);
                QTest::mouseClick(again->buttonCancel, Qt::LeftButton);
            });
        });
        int asked = 0;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&asked](QWidget *, const QString &) {
            ++asked;
            return int(UnsavedWork::Drop);
        });
        MessageWindow::Recorder notices;
        QVERIFY(!CodeListEditors::editRfeCodes(nullptr));
        UnsavedWork::setAsker(old);
        QCOMPARE(asked, 1); // "Abbrechen" over the typing asks; "Nein" gives it up
        QCOMPARE(m_folder->read(QStringLiteral("_rfecode.txt")), before);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().contains(QStringLiteral("ŝ")),
                 qPrintable(notices.texts().first()));
        QCOMPARE(shownAgain, QStringLiteral("Contatto – ŝ"));
    }

    void reportingLinesKeptInOrder()
    {
        QVERIFY(m_folder->write(QStringLiteral("_reporting.txt"),
                                "45-48\t\r\n20,45-48\t02.0010,02.0020\r\n\t\r\nx\ty\tz"));
        int shown = 0;
        saveNextList(&shown);
        QVERIFY(CodeListEditors::editReportingList(nullptr));
        QCOMPARE(shown, 3);
        QCOMPARE(m_folder->read(QStringLiteral("_reporting.txt")),
                 QByteArray("45-48\t\r\n20,45-48\t02.0010,02.0020\r\n\t"));
        QCOMPARE(reportingList, QStringList({"45-48", "", "20,45-48", "02.0010,02.0020"}));
    }

    // Escape, "Abbrechen" and the window's close button over typed rows ask: "Abbrechen" keeps
    // the dialog with the typing, "Nein" gives it up and leaves the file, "Ja" stores it.
    void closingAsksAboutTyping_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Abbrechen") << "Abbrechen";
        QTest::newRow("window closed") << "close";
    }

    void closingAsksAboutTyping()
    {
        QFETCH(QString, way);
        const QByteArray before = "20\t00.0010";
        QVERIFY(m_folder->write(QStringLiteral("_reporting.txt"), before));
        int answer = UnsavedWork::Cancel;
        int asked = 0;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *, const QString &) {
            ++asked;
            return answer;
        });
        const auto closeBy = [way](dialogList *d) {
            if (way == QLatin1String("Escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else if (way == QLatin1String("Abbrechen"))
                QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
            else
                d->close();
        };

        // Closing an untouched list asks nothing.
        onNextModal<dialogList>([&](dialogList *d) { closeBy(d); });
        QVERIFY(!CodeListEditors::editReportingList(nullptr));
        QCOMPARE(asked, 0);

        bool keptOpen = false;
        QString keptText;
        onNextModal<dialogList>([&](dialogList *d) {
            d->list->setCellText(1, 0, QStringLiteral("45-48"));
            d->list->setCellText(1, 1, QStringLiteral("00.0020"));
            closeBy(d);
            keptOpen = d->isVisible();
            keptText = d->list->cellText(1, 0);
            answer = UnsavedWork::Drop;
            closeBy(d);
        });
        QVERIFY(!CodeListEditors::editReportingList(nullptr));
        QCOMPARE(asked, 2);
        QVERIFY(keptOpen);
        QCOMPARE(keptText, QStringLiteral("45-48"));
        QCOMPARE(m_folder->read(QStringLiteral("_reporting.txt")), before);

        answer = UnsavedWork::Save;
        onNextModal<dialogList>([&](dialogList *d) {
            d->list->setCellText(1, 0, QStringLiteral("45-48"));
            d->list->setCellText(1, 1, QStringLiteral("00.0020"));
            closeBy(d);
        });
        QVERIFY(CodeListEditors::editReportingList(nullptr));
        UnsavedWork::setAsker(old);
        QCOMPARE(asked, 3);
        QCOMPARE(m_folder->read(QStringLiteral("_reporting.txt")),
                 QByteArray("20\t00.0010\r\n45-48\t00.0020"));
    }

    // The file changed meanwhile (another workstation, a second dialog): "Speichern" is refused
    // by the file's name, the other change stays, and the dialog comes back with the typing.
    void saveOverFileChangedMeanwhileRefused_data()
    {
        QTest::addColumn<bool>("rfe");
        QTest::addColumn<bool>("removed");
        QTest::newRow("reporting list changed") << false << false;
        QTest::newRow("reporting list removed") << false << true;
        QTest::newRow("codes changed") << true << false;
    }

    void saveOverFileChangedMeanwhileRefused()
    {
        QFETCH(bool, rfe);
        QFETCH(bool, removed);
        const QString name = rfe ? QStringLiteral("_rfecode.txt") : QStringLiteral("_reporting.txt");
        const QByteArray before = rfe ? QByteArray("01\tD1\tF1\tI1") : QByteArray("20\t00.0010");
        const QByteArray other
            = rfe ? QByteArray("01\tD1\tF1\tI1\r\n02\tD2\tF2\tI2") : QByteArray("20\t00.0010\r\n30\t00.0030");
        QVERIFY(m_folder->write(name, before));
        QString shownAgain;
        onNextModal<dialogList>([&](dialogList *d) {
            if (removed)
                QVERIFY(QFile::remove(m_folder->path() + QLatin1Char('/') + name));
            else
                QVERIFY(m_folder->write(name, other));
            d->list->setCellText(0, 1, QStringLiteral("getippt"));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
            onNextModal<dialogList>([&](dialogList *again) {
                shownAgain = again->list->cellText(0, 1);
                QTest::mouseClick(again->buttonCancel, Qt::LeftButton);
            });
        });
        const UnsavedWork::Asker old
            = UnsavedWork::setAsker([](QWidget *, const QString &) { return int(UnsavedWork::Drop); });
        MessageWindow::Recorder notices;
        const bool saved = rfe ? CodeListEditors::editRfeCodes(nullptr)
                               : CodeListEditors::editReportingList(nullptr);
        UnsavedWork::setAsker(old);
        QVERIFY(!saved);
        if (removed)
            QVERIFY(!QFile::exists(m_folder->path() + QLatin1Char('/') + name));
        else
            QCOMPARE(m_folder->read(name), other);
        QCOMPARE(shownAgain, QStringLiteral("getippt"));
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().contains(QStringLiteral("Die Datei '") + name
                                                  + QStringLiteral("' wurde inzwischen geändert")),
                 qPrintable(notices.texts().first()));
    }
};

VESK_TEST(CodeListEditorsTest)
#include "tst_codelisteditors.moc"
