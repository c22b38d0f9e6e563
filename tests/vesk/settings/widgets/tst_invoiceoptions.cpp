// The invoice options: what each dialog stores, byte for byte, in vesk.ini and its files.
#include "dialoginput.h"
#include "invoiceoptions.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pinifile.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "settingsdialogdriver.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using SettingsDriver::answerForm;

// Types into the edit field of the line through SettingsDriver::typeLine, where other tests call
// setText on the form; line counts from 0.
void typeText(PInputLines *lines, int line, const QString &text)
{
    SettingsDriver::typeLine(lines->lineEdit(line), text);
}

} // namespace

// A test that opens a dialog queues its answer first, because the edit call returns only once the
// modal dialog has closed; the queued handler runs while it is open. The results are then read
// back from the test's own folder and, for titles and slip layout, also from the global values in
// use.
class InvoiceOptionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsDriver::SettingsFolder> m_folder;

    // Returns the raw bytes, so a compare also catches a changed key order, spacing around "=" or
    // line ending. Valid only between init() and cleanup(), while m_folder is set.
    QByteArray ini() const { return m_folder->ini(); }

private slots:
    // QtTest calls this before every test function and every data row, so no test finds files
    // another one stored.
    void init() { m_folder.reset(new SettingsDriver::SettingsFolder); }

    // Releases the folder before the next init(). There, reset(new ...) builds the new folder
    // before it deletes an old one, so without this two would exist side by side for a moment.
    void cleanup() { m_folder.reset(); }

    void addressDefaultsAndChoices()
    {
        answerForm([](PInputLines *l) {
            QCOMPARE(l->text(0), QStringLiteral("107.50"));
            QCOMPARE(l->text(4), QStringLiteral("Patient/Vormund"));
            l->setText(2, QStringLiteral("Patient/Vormund"));
            l->setText(6, QStringLiteral("Patient"));
        });
        QVERIFY(InvoiceOptions::editAddress(nullptr));
        QCOMPARE(ini(),
                 QByteArray(
                     "[Rechnung]\r\nTG_Beleg = 1\r\nTG_Orig = 1\r\nTP_Kopie = 0\r\nTP_Orig = 1\r\n"
                     "Vormund_Patient = 1\r\nXpos = 107.50\r\nYpos = 40.00\r\n"));

        // Cancelling leaves the file byte for byte.
        const QByteArray before = ini();
        // The false makes the driver cancel. The line is changed before that, so a dialog that
        // stored while editing instead of on OK would fail the compare below.
        answerForm([](PInputLines *l) { l->setText(2, QStringLiteral("Versicherung")); }, false);
        QVERIFY(!InvoiceOptions::editAddress(nullptr));
        QCOMPARE(ini(), before);
    }

    // OK writes what the user changed in the dialog: a value another workstation stored while
    // the dialog was open stays, for a key the user left as shown.
    void okKeepsAnotherWorkstationsSave()
    {
        // TP_Orig starts as 0, so the 1 expected at the end can come only from the other
        // workstation's save.
        QVERIFY(m_folder->write("vesk.ini", "[Rechnung]\r\nTG_Beleg = 1\r\nTG_Orig = 1\r\nTP_Kopie = 0\r\n"
                                            "TP_Orig = 0\r\nVormund_Patient = 0\r\nXpos = 107.50\r\nYpos = 40.00\r\n"));
        // Runs with the dialog already open: the form has read TP_Orig = 0 and goes on showing it
        // while the file changes to 1 underneath.
        answerForm([this](PInputLines *l) {
            {
                PIniFile other(m_folder->file(QStringLiteral("vesk.ini")));
                other.setGroup(QStringLiteral("Rechnung"));
                other.writeEntry(QStringLiteral("TP_Orig"), QStringLiteral("1"));
                QVERIFY(other.save());
            }
            l->setText(0, QStringLiteral("110.00"));
            l->setText(3, QStringLiteral("Patient/Vormund"));
        });
        QVERIFY(InvoiceOptions::editAddress(nullptr));
        // One string checks both sides: TP_Kopie 0 to 1 and Xpos 107.50 to 110.00 come from the
        // user, TP_Orig = 1 from the other save.
        QVERIFY2(ini().contains("TP_Kopie = 1\r\nTP_Orig = 1\r\nVormund_Patient = 0\r\nXpos = 110.00\r\n"),
                 ini().constData());
        QVERIFY2(ini().contains("Ypos = 40.00\r\n"), ini().constData());
    }

    void titlesWithoutFinalLineFeed()
    {
        answerForm([](PInputLines *l) {
            QCOMPARE(l->text(1), QStringLiteral("Rückforderungsbeleg"));
            typeText(l, 5, QStringLiteral("K"));
        });
        QVERIFY(InvoiceOptions::editTitles(nullptr));
        // ü is stored as the single byte 0xFC. The literal is split after \xfc because a hex
        // escape takes in all hex digits that follow, and the "c" of "ckforderungsbeleg" is one.
        QCOMPARE(m_folder->read(QStringLiteral("rtitle")),
                 QByteArray("Arztrechnung\nR\xfc"
                            "ckforderungsbeleg\nArztrechnung\nArztrechnung\nM\nK"));
        // OK also updates the titles in memory, so the new one applies without reading the file
        // again.
        QCOMPARE(invoiceTitles.value(5), QStringLiteral("K"));
    }

    // A title with a character the 8-bit file cannot hold would be printed as "?" after the next
    // start: nothing is stored, the titles in use stay, the user is told.
    void titleOutsideTheCodePageIsRefused()
    {
        QVERIFY(m_folder->write(QStringLiteral("rtitle"), "A\nB\nC\nD\nE\nF"));
        // The list is global and may hold what an earlier test left, so it is set to match the
        // file before the check that both stay.
        invoiceTitles = QStringList({"A", "B", "C", "D", "E", "F"});
        answerForm([](PInputLines *l) { l->setText(0, QStringLiteral("Rechnung Dvořák")); });
        MessageWindow::Recorder notices;
        QVERIFY(!InvoiceOptions::editTitles(nullptr));
        QCOMPARE(m_folder->read(QStringLiteral("rtitle")), QByteArray("A\nB\nC\nD\nE\nF"));
        QCOMPARE(invoiceTitles.value(0), QStringLiteral("A"));
        QCOMPARE(notices.shown.size(), 1);
        // The á fits into one byte, the ř does not, so the notice has to contain the ř.
        QVERIFY(notices.texts().first().contains(QStringLiteral("ř")));
    }

    // A slip value left empty or 0 would print the ESR reference line invisibly or off the slip
    // (read as 0), a mistyped participant number slips the bank refuses: the dialog stays open
    // with the line named, the file stays as it was.
    void slipLayoutRefusesEmptyValues_data()
    {
        // The line index counts from 0; "named" is the label that the notice must contain.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("font size empty") << 3 << ""
                                         << "Schriftgrösse";
        QTest::newRow("x zero") << 4 << "0.0"
                                << "x-Wert rechtsbündig";
        QTest::newRow("margin empty") << 0 << ""
                                      << "Links (mm)";
        // A participant number with a wrong check digit, or none at all: the bank refuses every
        // slip printed with it.
        QTest::newRow("participant check digit") << 2 << "010062187"
                                                 << "Ihre Nummer";
        QTest::newRow("participant no number") << 2 << "12345"
                                               << "Ihre Nummer";
    }

    void slipLayoutRefusesEmptyValues()
    {
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        // All values here are acceptable, so only the line typed by the row can be refused. By the
        // ESR modulo 10 scheme 01006218 yields check digit 2, hence 010062182 passes and the row's
        // 010062187 does not. The empty seventh line is no reason for refusal.
        const QByteArray before = "20.0\n10.0\n010062182\n11.5\n202.0\n278.5\n\n2.54";
        QVERIFY(m_folder->write(QStringLiteral("pmargins"), before));
        MessageWindow::Recorder notices;
        // Starts as false, so the check below also fails if the handler never ran.
        bool stayedOpen = false;
        // Handled by hand because the dialog has to survive OK: visibility is read between the two
        // clicks, and Cancel must follow or the edit call would never return.
        onNextModal<dialogInput>([&](dialogInput *d) {
            d->inputLines->setText(line, typed);
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
            stayedOpen = d->isVisible();
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        });
        QVERIFY(!InvoiceOptions::editSlipLayout(nullptr));
        QVERIFY(stayedOpen);
        QCOMPARE(m_folder->read(QStringLiteral("pmargins")), before);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().contains(named), qPrintable(notices.texts().first()));
    }

    // A file of seven lines (before "Laufweite" existed) is shown with 2.54 and rewritten with
    // eight; the trust centre is line 7 and the character advance line 8.
    void slipLayoutOfSevenLines()
    {
        QVERIFY(m_folder->write(QStringLiteral("pmargins"),
                                "20.0\n10.0\n010062182\n11.5\n202.0\n278.5\n"));
        // The form shows the character advance at index 6, although the file keeps it last, after
        // the trust centre.
        answerForm([](PInputLines *l) {
            QCOMPARE(l->text(6), QStringLiteral("2.54"));
            l->setText(7,
                       l->lineKind(7) >= 0 ? QStringLiteral("51 Ctésias (ohne Bild)") : QString());
        });
        QVERIFY(InvoiceOptions::editSlipLayout(nullptr));
        const QByteArray stored = m_folder->read(QStringLiteral("pmargins"));
        // Eight parts mean seven line feeds and none at the end; a final one would give a ninth,
        // empty part.
        QCOMPARE(stored.split('\n').size(), 8);
        QVERIFY(stored.startsWith("20.0\n10.0\n010062182\n11.5\n202.0\n278.5\n"));
        QVERIFY(stored.endsWith("\n2.54"));
        QCOMPARE(slipLayout.leftMargin, 20.0);
    }

    void calendarStoredForm()
    {
        QVERIFY(m_folder->write(
            QStringLiteral("vesk.ini"),
            "[Kalendarium]\r\nMonatsbeginn=Aus\r\nMonatsende=Auto\r\nMonatsweise=0\r\n"));
        // Aus shows as index 1 and Auto as index 0; the second half of the test adds Ein as index
        // 2.
        answerForm([](PInputLines *l) {
            QCOMPARE(l->comboIndex(0), 1);
            QCOMPARE(l->comboIndex(1), 0);
            l->setText(1, QStringLiteral("Auf Monatsende setzen"));
        });
        QVERIFY(InvoiceOptions::editCalendar(nullptr));
        // Entries read without spaces around "=" are written back with them, and Monatsweise is
        // emptied once the other two keys hold the choice.
        QCOMPARE(
            ini(),
            QByteArray(
                "[Kalendarium]\r\nMonatsbeginn = Aus\r\nMonatsende = Ein\r\nMonatsweise = \r\n"));

        // "yes" in Monatsweise opens both at the month limits.
        QVERIFY(
            m_folder->write(QStringLiteral("vesk.ini"), "[Kalendarium]\r\nMonatsweise=yes\r\n"));
        // Changes nothing, yet OK has to store the converted state: both keys as Ein and the yes
        // gone from Monatsweise.
        answerForm([](PInputLines *l) {
            QCOMPARE(l->comboIndex(0), 2);
            QCOMPARE(l->comboIndex(1), 2);
        });
        QVERIFY(InvoiceOptions::editCalendar(nullptr));
        QCOMPARE(
            ini(),
            QByteArray(
                "[Kalendarium]\r\nMonatsbeginn = Ein\r\nMonatsende = Ein\r\nMonatsweise = \r\n"));
    }

    void paymentPeriodAndConfirmation()
    {
        MessageWindow::Recorder notices;
        // With no entry in the file the dialog offers 30 days. 0 is a valid answer: it is stored
        // as 0 and a notice tells the user that no period is shown.
        onNextModal<QInputDialog>([](QInputDialog *d) {
            QCOMPARE(d->intValue(), 30);
            d->setIntValue(0);
            d->accept();
        });
        QVERIFY(InvoiceOptions::editPaymentPeriod(nullptr));
        QCOMPARE(ini(), QByteArray("[Rechnung]\r\nZahlungsfrist = 0\r\n"));
        QCOMPARE(notices.texts(),
                 QStringList{QStringLiteral(" Zahlungsfrist wird nicht angezeigt (0 Tage). ")});
    }

    void standardDiagnosis()
    {
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), QByteArray()));
        answerForm([](PInputLines *l) {
            l->setText(0, QStringLiteral("Freitext"));
            l->setText(2, QStringLiteral(" Rückenschmerzen "));
        });
        QVERIFY(InvoiceOptions::editStandardDiagnosis(nullptr));
        // Freitext is stored as catalogue 3, and the blanks around the text are trimmed.
        QCOMPARE(ini(), QByteArray("[Standarddiagnose]\r\nCode = \r\nKatalog = 3\r\nText = R\xfc"
                                   "ckenschmerzen\r\n"));

        // The stored 3 selects index 3 again. Clearing the text leaves no diagnosis, so Katalog is
        // emptied too, although the combo box still stands on 3.
        answerForm([](PInputLines *l) {
            QCOMPARE(l->comboIndex(0), 3);
            l->lineEdit(2)->clear();
        });
        QVERIFY(InvoiceOptions::editStandardDiagnosis(nullptr));
        QCOMPARE(ini(), QByteArray("[Standarddiagnose]\r\nCode = \r\nKatalog = \r\nText = \r\n"));
    }

    void printButtons()
    {
        answerForm([](PInputLines *l) {
            QCOMPARE(l->text(5), QStringLiteral("Orig+,Orig,EZ,Kopie"));
            typeText(l, 0, QStringLiteral(" Orig , EZ "));
            l->lineEdit(1)->clear();
        });
        QVERIFY(InvoiceOptions::editPrintButtons(nullptr));
        QCOMPARE(
            ini(),
            QByteArray(
                "[Rechnungsdruck]\r\nButton_1 = Orig,EZ\r\nButton_2 = \r\nButton_3 = Orig,EZ\r\n"
                "Button_4 = Orig+,Kopie+,EZ\r\nButton_5 = Orig+,Kopie+\r\n"
                "Button_6 = Orig+,Orig,EZ,Kopie\r\n"));

        // With all six lines cleared the defaults return, unlike the single cleared Button_2
        // above.
        answerForm([](PInputLines *l) {
            for (int i = 0; i < 6; ++i)
                l->lineEdit(i)->clear();
        });
        QVERIFY(InvoiceOptions::editPrintButtons(nullptr));
        QVERIFY(ini().contains("Button_1 = Orig,Kopie,EZ\r\nButton_2 = Orig,Orig,Kopie\r\n"));
    }

    void yesNoOptions()
    {
        MessageWindow::Recorder notices;
        // Nein goes to the watermark, Ja and Abbrechen to the supplement text. Abbrechen comes
        // last, when Ja is already stored, so it must neither change the entry nor add a third
        // notice.
        for (const char *answer : {"Nein", "Ja", "Abbrechen"}) {
            SettingsDriver::answerQuestion(QString::fromLatin1(answer));
            InvoiceOptions::askYesNo(answer[0] == 'N' ? InvoiceOptions::YesNoOption::CopyWatermark
                                                      : InvoiceOptions::YesNoOption::SupplementTL);
        }
        // The two options spell their values differently: Ja for one, NO for the other.
        QCOMPARE(ini(),
                 QByteArray("[Rechnung]\r\nNachforderungTL = Ja\r\nWasserzeichenKopie = NO\r\n"));
        QCOMPARE(notices.texts(),
                 QStringList({QStringLiteral(" Wasserzeichen ist ausgeschaltet. "),
                              QStringLiteral(" Text für Nachforderung TL wird angezeigt. ")}));
    }

    void logoIsStoredAsJpegOrNotAtAll()
    {
        MessageWindow::Recorder notices;
        QVERIFY(m_folder->write(QStringLiteral("kein-bild.png"), "kein Bild"));
        // A file that cannot be read as an image makes storeLogo return false without a notice and
        // without creating logo0000.jpg.
        QVERIFY(!InvoiceOptions::storeLogo(m_folder->file(QStringLiteral("kein-bild.png"))));
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("logo0000.jpg"))));
        QVERIFY(notices.shown.isEmpty());

        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(m_folder->file(QStringLiteral("logo.png"))));
        QVERIFY(InvoiceOptions::storeLogo(m_folder->file(QStringLiteral("logo.png"))));
        // FF D8 opens a JPEG stream, which proves that the PNG was converted and not merely copied
        // under the new name.
        QVERIFY(m_folder->read(QStringLiteral("logo0000.jpg")).startsWith("\xff\xd8"));
        QCOMPARE(ini(), QByteArray("[Rechnung]\r\nLogo = YES\r\n"));
        QVERIFY(InvoiceOptions::logoOff());
        QCOMPARE(ini(), QByteArray("[Rechnung]\r\nLogo = NO\r\n"));
        // Switching the logo off changes just the entry; the stored picture stays in the folder.
        QVERIFY(QFile::exists(m_folder->file(QStringLiteral("logo0000.jpg"))));
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, the .moc include below has to come after
// the full class; without it the class has no meta-object and does not link.
VESK_TEST(InvoiceOptionsTest)
#include "tst_invoiceoptions.moc"
