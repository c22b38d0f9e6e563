// The general options: what each dialog shows and stores, byte for byte, in vesk.ini and its
// files.
#include "dialoginput.h"
#include "fakeofficelauncher.h"
#include "filesizelimit.h"
#include "generaloptions.h"
#include "listfont.h"
#include "mainsettings.h"
#include "messagesink.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pdatalist.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "settingsdialogdriver.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QInputDialog>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using SettingsDriver::answerForm;
using SettingsDriver::chooseItem;

} // namespace

// Runs the static editors of GeneralOptions against a throwaway settings folder and compares the
// files they leave with exact bytes. The editors block while their dialog is open, so a test first
// arms an answer with chooseItem, answerForm or onNextModal, and only then calls the editor. The
// answer may also check what the dialog shows on opening. After the call, the test looks at the
// return value, the files and the notices caught meanwhile. Tests share nothing but m_folder,
// which is renewed around each of them.
class GeneralOptionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsDriver::SettingsFolder> m_folder;

    // Raw bytes rather than parsed values, so comparisons also cover CRLF line ends, the blanks
    // around "=" and the order of keys and groups.
    QByteArray ini() const { return m_folder->ini(); }

private slots:
    // QtTest calls this before every test function and again for every data row, so no row sees a
    // vesk.ini left by another.
    void init() { m_folder.reset(new SettingsDriver::SettingsFolder); }

    void cleanup() { m_folder.reset(); }

    void serverMessagesAndLanguage()
    {
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"),
                                "[Menus]\r\nSprache = deutsch\r\nSprache beim Start = deutsch\r\n"
                                "[vesk_webserver]\r\nNachrichten = 7\r\n"));
        QString shown;
        // Arms the answer for the next dialog only. The pointer receives the entry the dialog had
        // selected on opening, here the stored 7.
        chooseItem(QStringLiteral("Ausschalten"), &shown);
        QVERIFY(GeneralOptions::editServerMessages(nullptr));
        QCOMPARE(shown, QStringLiteral("7"));
        QVERIFY(ini().contains("[vesk_webserver]\r\nNachrichten = Ausschalten\r\n"));

        // Records across all three language edits below, so the count checked at the end is 0 + 1
        // + 0: unchanged, italiano, back to deutsch.
        MessageWindow::Recorder notices;
        chooseItem(QStringLiteral("deutsch"));
        QVERIFY(!GeneralOptions::editMenuLanguage(nullptr)); // unchanged: nothing written
        chooseItem(QStringLiteral("italiano"));
        QVERIFY(GeneralOptions::editMenuLanguage(nullptr));
        // "Sprache" is italiano by now while "Sprache beim Start" is still deutsch. The choice
        // therefore counts as a change and is written, yet it matches the language the program
        // started with.
        chooseItem(QStringLiteral("deutsch"));
        QVERIFY(GeneralOptions::editMenuLanguage(nullptr));
        QCOMPARE(notices.shown.size(), 1); // back to the start language: no restart notice
        QVERIFY(ini().startsWith("[Menus]\r\nSprache = deutsch\r\n"));
    }

    void pdfGeometryCorrectedAndStored()
    {
        QVERIFY(m_folder->write(
            QStringLiteral("vesk.ini"),
            "[PDF-Viewer]\r\nAuto = ON\r\nheight = 500\r\nview = FitH\r\nwidth = 200\r\n"
            "x-pos = 2\r\ny-pos = 10\r\n"));
        // The stored numbers lie below the dialog's minimums and are already raised when it opens:
        // x-pos 2 to 5, y-pos 10 to 30, width 200 to 400. Those raised values are stored on OK
        // although nobody typed them.
        answerForm([](PInputLines *l) {
            QCOMPARE(l->text(QStringLiteral("x-pos")), QStringLiteral("5"));
            QCOMPARE(l->text(QStringLiteral("y-pos")), QStringLiteral("30"));
            QCOMPARE(l->text(QStringLiteral("width")), QStringLiteral("400"));
            // Both combos show words but store codes: "Manuell" becomes an empty Auto, "Breite u.
            // Höhe" becomes FitHV.
            l->setText(QStringLiteral("auto"), QStringLiteral("Manuell"));
            l->setText(QStringLiteral("view"), QStringLiteral("Breite u. Höhe"));
        });
        QVERIFY(GeneralOptions::editPdfViewer(nullptr));
        const int screenHeight = QGuiApplication::primaryScreen()->size().height();
        // The height is capped by the screen, so the expected value is computed from the machine
        // running the test. A screen 1080 high leaves 1020 and the stored 500 stays; one 480 high
        // leaves 420, which replaces it.
        const QByteArray height = QByteArray::number(qMin(500, screenHeight - 30 - 30));
        QCOMPARE(ini(), "[PDF-Viewer]\r\nAuto = \r\nheight = " + height
                            + "\r\nview = FitHV\r\nwidth = 400\r\nx-pos = 5\r\ny-pos = 30\r\n");
    }

    // A stored Word path that no longer exists gives way to the first existing candidate in the
    // dialog; the paths in use change only on OK.
    void officePathsApplyOnlyOnOk()
    {
        Platform::FakeOfficeLauncher launcher;
        // Only the second Word candidate exists, so the dialog has to pass over the first one as
        // well as the stored path. No Excel path exists, which is why its line opens empty.
        launcher.existing = {Platform::OfficeLauncher::wordCandidates().value(1)};
        Platform::OfficeLauncher::setInstance(&launcher);
        QVERIFY(m_folder->write(QStringLiteral("wordexcel"), "/weg/winword.exe\n/weg/excel.exe"));
        // Differs from both the stored path and the candidate, so an assignment made before OK
        // would show up.
        wordPath = QStringLiteral("/alt/word");
        onNextModal<dialogInput>([](dialogInput *d) {
            QCOMPARE(d->inputLines->text(0), Platform::OfficeLauncher::wordCandidates().value(1));
            QCOMPARE(d->inputLines->text(1), QString());
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        });
        QVERIFY(!GeneralOptions::editOfficePaths(nullptr));
        QCOMPARE(wordPath, QStringLiteral("/alt/word"));
        QCOMPARE(m_folder->read(QStringLiteral("wordexcel")),
                 QByteArray("/weg/winword.exe\n/weg/excel.exe"));

        // Only the Excel line is typed. The Word line keeps the candidate proposed on opening, and
        // OK stores that proposal too.
        answerForm([](PInputLines *l) { l->setText(1, QStringLiteral("/neu/excel")); });
        QVERIFY(GeneralOptions::editOfficePaths(nullptr));
        // The launcher is a local of this test, so the pointer to it has to be withdrawn before
        // the function ends.
        Platform::OfficeLauncher::setInstance(nullptr);
        // Two lines, Word first, joined by a single LF with none at the end.
        QCOMPARE(m_folder->read(QStringLiteral("wordexcel")),
                 Platform::OfficeLauncher::wordCandidates().value(1).toLatin1() + "\n/neu/excel");
        QCOMPARE(excelPath, QStringLiteral("/neu/excel"));
    }

    void esrSettingsStoredAsEntered()
    {
        // Lines are addressed by their position in the dialog: 1 is Dialoganzeige, 2
        // Referenznummer, 3 Betrag. The file has another order, with its keys sorted by name.
        answerForm([](PInputLines *l) {
            QCOMPARE(l->text(2), QStringLiteral("13(27)"));
            l->setText(1, QStringLiteral("Nein"));
            l->setText(3, QStringLiteral("39(10)"));
        });
        QVERIFY(GeneralOptions::editEsrFiles(nullptr));
        QVERIFY(QFileInfo(m_folder->file(QStringLiteral("esr"))).isDir());
        // Two values come from the answer, Dialoganzeige and Betrag. The other seven are what the
        // dialog offered by itself, and OK writes them out as well.
        QCOMPARE(ini(),
                 "[ESR-Dateien]\r\nBetrag = 39(10)\r\nCode-Gutschrift = 2\r\nCode-Korrektur = 8\r\n"
                 "Code-Storno = 5\r\nDialoganzeige = Nein\r\nGutschriftdatum = 72(6)\r\nPfad = "
                     + m_folder->file(QStringLiteral("esr")).toLatin1()
                     + "\r\nReferenznummer = 13(27)\r\nTransaktionsart = 3(1)\r\n");
    }

    // A record layout the ESR import could not read (it would silently use its default and read
    // amounts from elsewhere) keeps the dialog open with the field named; nothing is stored.
    void esrLayoutTypingErrorsAreRefused_data()
    {
        // "line" is the position in the dialog, "typed" the bad entry, and "named" the text the
        // notice must contain to point at that field.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("no parentheses") << 2 << "1327"
                                        << "Referenznummer";
        // Has the right form, position and length in parentheses, but a field of length 0 would
        // read nothing.
        QTest::newRow("length 0") << 3 << "40(0)"
                                  << "Betrag";
        QTest::newRow("code empty") << 6 << ""
                                    << "Gutschrift(+)";
    }

    void esrLayoutTypingErrorsAreRefused()
    {
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        QVERIFY(
            m_folder->write(QStringLiteral("vesk.ini"), "[ESR-Dateien]\r\nBetrag = 40(10)\r\n"));
        // Taken after the write above, so the later comparison shows that the refused OK left the
        // file untouched.
        const QByteArray before = ini();
        MessageWindow::Recorder notices;
        bool stayedOpen = false;
        // Drives the dialog by hand because it needs two clicks with a look in between. mouseClick
        // returns only after the button's handler has run, so isVisible() already tells whether OK
        // was refused. Cancel then ends the dialog; without it the editor would not return.
        onNextModal<dialogInput>([&](dialogInput *d) {
            d->inputLines->setText(line, typed);
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
            stayedOpen = d->isVisible();
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        });
        // Cancel alone makes this false, so it does not prove the refusal. stayedOpen and the
        // single notice do.
        QVERIFY(!GeneralOptions::editEsrFiles(nullptr));
        QVERIFY(stayedOpen);
        QCOMPARE(ini(), before);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY2(notices.texts().first().contains(named), qPrintable(notices.texts().first()));
    }

    // A path with a character the 8-bit wordexcel cannot hold would name no file after the
    // next start: nothing is stored and the paths in use stay.
    void officePathOutsideTheCodePageIsRefused()
    {
        QVERIFY(m_folder->write(QStringLiteral("wordexcel"), "/alt/word\n/alt/excel"));
        excelPath = QStringLiteral("/alt/excel");
        // The Ω is the one thing that hinders storing here; the file itself can be written.
        answerForm([](PInputLines *l) { l->setText(1, QStringLiteral("/home/Ωmega/excel")); });
        MessageWindow::Recorder notices;
        QVERIFY(!GeneralOptions::editOfficePaths(nullptr));
        QCOMPARE(m_folder->read(QStringLiteral("wordexcel")), QByteArray("/alt/word\n/alt/excel"));
        QCOMPARE(excelPath, QStringLiteral("/alt/excel"));
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.texts().first().contains(QStringLiteral("Ω")));
    }

    // A vesk.ini that cannot take the value is reported, never passed off as stored: a
    // write-protected file, and a value with a character the 8-bit file would keep as "?".
    void unstorableSettingsAreReported_data()
    {
        QTest::addColumn<bool>("writeProtected");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        // Each row has a single cause of failure: this one a plain ASCII path with a read-only
        // file, the next a writable file with a letter outside the character set.
        QTest::newRow("write-protected") << true << "/praxis/esr"
                                         << "'vesk.ini' kann nicht geschrieben werden";
        QTest::newRow("greek letter") << false << "/praxis/Ωmega/esr"
                                      << "gibt es im Zeichensatz";
    }

    void unstorableSettingsAreReported()
    {
        QFETCH(bool, writeProtected);
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        const QByteArray before = "[ESR-Dateien]\r\nPfad = /alt\r\n";
        QVERIFY(m_folder->write(QStringLiteral("vesk.ini"), before));
        const QString path = m_folder->file(QStringLiteral("vesk.ini"));
        if (writeProtected)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QStringList notices;
        // The sink holds a reference to the local list, so the previous sink is put back right
        // after the call.
        const Messages::Sink previous
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
        answerForm([folder](PInputLines *l) { l->setText(0, folder); });
        const bool stored = GeneralOptions::editEsrFiles(nullptr);
        Messages::setSink(previous);
        // Done before the first check, because a failing QVERIFY leaves the function at once and
        // would skip it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!stored);
        QCOMPARE(ini(), before);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(reason), qPrintable(notices.first()));
        QVERIFY(notices.first().contains(QStringLiteral("nicht gespeichert")));
    }

    void listFontWithinItsSizes()
    {
        QWidget root;
        auto *list = new PDataList(&root);
        // 30 points is beyond the permitted sizes: the call returns false and creates no font
        // file. The same font at 11 points is then accepted.
        QFont font(QStringLiteral("Courier"), 30);
        QVERIFY(!GeneralOptions::applyListFont(font, &root));
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("font"))));
        font.setPointSize(11);
        // Only the root widget is passed; the list is reached as its child.
        QVERIFY(GeneralOptions::applyListFont(font, &root));
        QCOMPARE(list->font().pointSize(), 11);
        QCOMPARE(m_folder->read(QStringLiteral("font")), font.toString().toLatin1());
        QCOMPARE(listFont().pointSize(), 11);

        // A font file that cannot be written: the font is in use, and the user learns that it
        // will not survive the program's end.
        QVERIFY(QFile::setPermissions(m_folder->file(QStringLiteral("font")), QFile::ReadOwner));
        font.setPointSize(12);
        MessageWindow::Recorder notices;
        // True means the font was applied, not that it was stored. The failed write shows only in
        // the notice.
        QVERIFY(GeneralOptions::applyListFont(font, &root));
        QFile::setPermissions(m_folder->file(QStringLiteral("font")),
                              QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(list->font().pointSize(), 12);
        QCOMPARE(notices.shown.size(), 1);
        QVERIFY(notices.texts().first().contains(QStringLiteral("'font'")));
    }

    void birthdayNoticeAndItsMark()
    {
        QString shown;
        chooseItem(QStringLiteral("(3) Drei Tage vorher"), &shown);
        QVERIFY(GeneralOptions::editBirthdayNotice(nullptr));
        // Nothing was stored before, so the dialog opens on the entry for the birthday itself.
        QCOMPARE(shown, QStringLiteral("(0) Nur am Geburtstag selbst"));
        // Only the mark between the parentheses is stored, "3" here and "-" below, not the whole
        // entry.
        QCOMPARE(ini(), QByteArray("[Geburtstagsanzeige]\r\nVorwarnzeit(Tage) = 3\r\n"));
        chooseItem(QStringLiteral("(-) Keine automatische Anzeige"));
        // False here does not mean "not stored": the next line finds the new mark in the file. The
        // result tells whether a notice is switched on.
        QVERIFY(!GeneralOptions::editBirthdayNotice(nullptr));
        QCOMPARE(ini(), QByteArray("[Geburtstagsanzeige]\r\nVorwarnzeit(Tage) = -\r\n"));
    }

    // A stored statement naming nr, name, vorname and plz opens those combos on "Ja"; the first
    // two and the last column of the column file are in every new statement.
    void patientColumns()
    {
        writePatientForm();
        answerForm([](PInputLines *l) {
            // The column file has nine lines. The heading "Kopf" and the commented "#alt" are no
            // columns, which leaves seven combos, numbered from nr at 0 to email at 6.
            QCOMPARE(l->lineCount(), 7);
            QCOMPARE(l->text(2), QStringLiteral("Ja"));   // name
            QCOMPARE(l->text(3), QStringLiteral("Ja"));   // vorname
            QCOMPARE(l->text(4), QStringLiteral("Ja"));   // plz, followed by a blank
            QCOMPARE(l->text(5), QStringLiteral("Nein")); // ort
            l->setText(3, QStringLiteral("Nein"));
        });
        QVERIFY(GeneralOptions::editPatientColumns(nullptr));
        // f_nr and email were missing from the stored statement and are added, vorname was
        // switched off, and ort stays out. The one answer is written for all three forms.
        QCOMPARE(ini(), patientGroups("SELECT nr,f_nr,name,plz,email FROM patienten_1_vesk;"));
    }

    // The three forms show the same columns: a vesk.ini that can take the first groups but not
    // the third (the disk allows no more bytes) keeps all three as they were, and the user is
    // told.
    void patientColumnsAllOrNone()
    {
        writePatientForm();
        const QByteArray before = ini();
        const QByteArray whole
            = patientGroups("SELECT nr,f_nr,name,vorname,plz,email FROM patienten_1_vesk;");
        QStringList notices;
        const Messages::Sink previous
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n.text; });
        // An empty answer accepts the dialog as it opened, so vorname stays in and the statement
        // is the one in "whole".
        answerForm([](PInputLines *) {});
        bool stored = true;
        {
            // One byte less than the finished file needs, so the first two groups would fit and
            // the third would not. The inner block ends the limit before the checks and the second
            // attempt.
            const TestSupport::FileSizeLimit full(rlim_t(whole.size() - 1));
            QVERIFY(full.isSet());
            stored = GeneralOptions::editPatientColumns(nullptr);
        }
        Messages::setSink(previous);
        QVERIFY(!stored);
        QCOMPARE(ini(), before);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("'vesk.ini' kann nicht geschrieben")),
                 qPrintable(notices.first()));
        // With room on the disk the same answer reaches all three.
        answerForm([](PInputLines *) {});
        QVERIFY(GeneralOptions::editPatientColumns(nullptr));
        QCOMPARE(ini(), whole);
    }

private:
    // Sets up one form file, its column file and a vesk.ini group named after the form file. That
    // group's statement takes precedence over the SELECT * in the form file, as ort opening on
    // "Nein" shows.
    void writePatientForm()
    {
        QVERIFY(m_folder->write(
            QStringLiteral("config_1/patienten_notw_1_vesk001.ini"),
            "[table]\r\ndb_tablename = patienten_1_vesk\r\npath = config_1/spalten.txt\r\n"
            "select_command = SELECT * FROM patienten_1_vesk;\r\n"));
        QVERIFY(m_folder->write(QStringLiteral("config_1/spalten.txt"),
                                "Kopf\nnr\t\t\t\tPerson\tNummer\nf_nr\t\t\t\tPerson\tFall\n"
                                "name\t\t\t\tPerson\tName\n#alt\t\t\t\tPerson\tAlt\n"
                                "vorname\t\t\t\tPerson\tVorname\nplz\t\t\t\tAdresse\tPLZ\n"
                                "ort\t\t\t\tAdresse\tOrt\nemail\t\t\t\tAdresse\tE-Mail\n"));
        QVERIFY(m_folder->write(
            QStringLiteral("vesk.ini"),
            "[patienten_notw_1_vesk001.ini]\r\nselect_command = SELECT nr,name,vorname,plz FROM "
            "patienten_1_vesk;\r\n"));
    }

    // vesk.ini holding the statement in the groups of the three forms.
    static QByteArray patientGroups(const QByteArray &select)
    {
        const QByteArray line = "select_command = " + select + "\r\n";
        // Groups are separated by an empty line, with none after the last. The length matters too,
        // since the size limit in patientColumnsAllOrNone is derived from it.
        return "[patienten_notw_1_vesk001.ini]\r\n" + line
               + "\r\n[patienten_notw_1_vesk002.ini]\r\n" + line
               + "\r\n[patienten_notw_1_vesk003.ini]\r\n" + line;
    }
};

VESK_TEST(GeneralOptionsTest)
#include "tst_generaloptions.moc"
