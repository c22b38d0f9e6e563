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
        MessageWindow::Recorder notices;
        QVERIFY(!CodeListEditors::editRfeCodes(nullptr));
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
};

VESK_TEST(CodeListEditorsTest)
#include "tst_codelisteditors.moc"
