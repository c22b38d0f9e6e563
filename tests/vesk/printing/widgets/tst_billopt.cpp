// The slip-layout window driven through its buttons: the layout file, configuration files, the
// unsaved-changes question (also before "Laden von Datei" and "Standard"), a save refused over a
// billopt changed on disk meanwhile, the preview and the test slips.
#include "filesizelimit.h"
#include "billopt.h"
#include "mainsettings.h"
#include "messagewindow.h"
#include "pinputlines.h"
#include "ppdfview.h"
#include "ppdfviewer.h"
#include "sliplayoutfile.h"
#include "storedinvoices.h"

#include "testregistry.h"

#include <poppler-qt5.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Compares the whole text, since "Speichern" is also the beginning of "Speichern in Datei";
// returns null when no button matches.
QPushButton *button(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// QVERIFY2 only leaves this helper: a missing button is recorded as a failure, but the calling
// test runs on with its next line.
void click(QWidget *window, const QString &text)
{
    QPushButton *b = button(window, text);
    QVERIFY2(b, qPrintable(text));
    QTest::mouseClick(b, Qt::LeftButton);
}

QByteArray shownPdf(billOpt &w)
{
    return w.viewer()->pdfView()->pdfData();
}

// A null rectangle asks Poppler for the text of the whole page. Unreadable data gives an empty
// string, so the counts made on it become 0.
QString pageText(const QByteArray &pdf)
{
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(pdf));
    if (!doc)
        return QString();
    std::unique_ptr<Poppler::Page> page(doc->page(0));
    return page ? page->text(QRectF()) : QString();
}

// The layout file as a save writes it: the comma-separated standard list with tabs instead, in
// Latin-1 and with a tab after the last value too.
QByteArray standardFileText()
{
    return SlipLayoutFile::standardList().replace(QLatin1Char(','), QLatin1Char('\t')).toLatin1() + '\t';
}

} // namespace

class TestBillOpt : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The hooks are static and the tests hand them
    // lambdas that refer to their own locals, so a hook left over would reach into a finished
    // test; bankAccount is global and is changed by the preview test.
    void init()
    {
        bankAccount = BankAccount();
        PInputLines::setUnsavedChangesAsker({});
        billOpt::setFileDialogRunner({});
        billOpt::setOverwriteAsker({});
    }

    void opensWithInitialValuesAndSavesStandard()
    {
        StoredInvoices fixture;
        QVERIFY(fixture.isValid());
        MessageWindow::Recorder notices;
        billOpt w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Einstellung der Felder vom Empfangs-/Einzahlungsschein"));
        QCOMPARE(w.form()->lineCount(), 56);
        QCOMPARE(w.form()->text(54), QStringLiteral("2.55")); // no billopt: the initial values
        QVERIFY(!w.form()->isModified());
        QVERIFY(w.viewer()->pdfView()->hasDocument());
        QVERIFY(!QFile::exists(fixture.folder().file(QStringLiteral("billopt"))));
        // Shown nine tenths of the screen high less 60 pixels, its middle 60 pixels above the screen's.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // (The width is not checked: the small test screen is narrower than the window can be.)
        QCOMPARE(w.height(), screen.height() - screen.height() / 10 - 60);
        // On a screen 800 high starting at 0 the window is 800 - 80 - 60 = 660 high, and its top
        // is at 399 - 329 - 60 = 10 in integer arithmetic.
        QCOMPARE(w.pos().y(), (screen.top() + screen.bottom()) / 2 - (w.height() - 1) / 2 - 60);

        const QByteArray before = shownPdf(w);
        click(&w, QStringLiteral("Standard"));
        QCOMPARE(w.form()->text(54), QStringLiteral("2.54"));
        QVERIFY(w.form()->isModified());
        QCOMPARE(shownPdf(w), before); // "Standard" does not redraw
        click(&w, QStringLiteral("Speichern"));
        QCOMPARE(fixture.folder().read(QStringLiteral("billopt")), standardFileText());
        QVERIFY(!w.form()->isModified());
        QCOMPARE(notices.texts(), QStringList({QStringLiteral(" Standardwerte wurden geladen. "),
                                               QStringLiteral(" Speichern war erfolgreich. ")}));
        QCOMPARE(notices.shown.at(1).caption.trimmed(), QStringLiteral("Konfiguration speichern"));
        QCOMPARE(notices.shown.at(1).ms, 1600);

        // Reopened, the window shows what was saved.
        billOpt again;
        QCOMPARE(again.form()->text(54), QStringLiteral("2.54"));
    }

    // "Speichern" on a full disk: the saved options stay whole, the user is told which file, and
    // the form keeps its changes.
    void savingOnAFullDiskTellsAndKeepsTheFile()
    {
        StoredInvoices fixture;
        QVERIFY(fixture.isValid());
        const QByteArray old = standardFileText();
        // Written before the window opens, so the window knows this state and the save fails for
        // lack of space, not because the file changed.
        QVERIFY(fixture.folder().write(QStringLiteral("billopt"), old));
        MessageWindow::Recorder notices;
        billOpt w;
        click(&w, QStringLiteral("Standard"));
        w.form()->setText(54, QStringLiteral("9.99"));
        {
            // The limit lasts for this block only, so the checks below run without it. isSet()
            // keeps the test from passing where no limit could be set.
            const TestSupport::FileSizeLimit full(16);
            QVERIFY(full.isSet());
            click(&w, QStringLiteral("Speichern"));
        }
        QCOMPARE(fixture.folder().read(QStringLiteral("billopt")), old);
        QVERIFY(w.form()->isModified());
        QVERIFY(!notices.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")));
        QVERIFY2(notices.texts().last().contains(fixture.folder().file(QStringLiteral("billopt"))),
                 qPrintable(notices.texts().join(QLatin1Char('|'))));
    }

    void emptyLayoutFileKeepsTheFormsTexts()
    {
        StoredInvoices fixture;
        QVERIFY(fixture.folder().write(QStringLiteral("billopt"), QByteArray()));
        billOpt w;
        QCOMPARE(w.form()->text(0), QStringLiteral("10.0"));
        QCOMPARE(w.form()->text(44), QStringLiteral("10.0"));
        QCOMPARE(w.form()->text(45), QStringLiteral("10.00"));
        QCOMPARE(w.form()->text(55), QStringLiteral("10.00"));
    }

    // chosen is the name the dialog returns and written the file that must result. Where exists is
    // false no question is expected, so answer has no effect in those rows.
    void saveAsAddsExtensionAndAsksBeforeOverwriting_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("overwritten");
        QTest::newRow("no extension") << "lay" << "lay.cfg" << false << false << true;
        // The extension check is case-sensitive: .CFG does not count as .cfg, and a second
        // extension is added.
        QTest::newRow("upper-case extension") << "lay.CFG" << "lay.CFG.cfg" << false << false << true;
        QTest::newRow("exists, Ja") << "lay.cfg" << "lay.cfg" << true << true << true;
        QTest::newRow("exists, Nein") << "lay.cfg" << "lay.cfg" << true << false << false;
    }
    void saveAsAddsExtensionAndAsksBeforeOverwriting()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, exists);
        QFETCH(bool, answer);
        QFETCH(bool, overwritten);
        StoredInvoices fixture;
        if (exists)
            QVERIFY(fixture.folder().write(written, "old"));
        QString caption, filter;
        // Takes the place of running the dialog: it notes how the dialog was set up and returns
        // the path as if the user had picked it.
        billOpt::setFileDialogRunner([&](QFileDialog &d) {
            caption = d.windowTitle();
            filter = d.selectedNameFilter();
            return fixture.folder().file(chosen);
        });
        QStringList questions;
        billOpt::setOverwriteAsker([&](const QString &text) {
            questions << text;
            return answer;
        });
        MessageWindow::Recorder notices;
        billOpt w;
        w.form()->setText(0, QStringLiteral("7.5"));
        click(&w, QStringLiteral("Speichern in Datei"));
        QCOMPARE(caption, QStringLiteral("Einstellungen speichern"));
        QCOMPARE(filter, QStringLiteral("Konfigurationsdateien (*.cfg)"));
        QCOMPARE(questions.size(), exists ? 1 : 0);
        if (exists)
            QVERIFY(questions.first().contains(QStringLiteral("existiert bereits!")));
        const QByteArray content = fixture.folder().read(written);
        QCOMPARE(content.startsWith("0\t55\t7.5\t"), overwritten);
        QCOMPARE(w.form()->isModified(), !overwritten);
        QCOMPARE(notices.texts().contains(QStringLiteral(" Speichern war erfolgreich. ")), overwritten);
        // The save goes to the chosen file alone and does not touch billopt.
        QVERIFY(!QFile::exists(fixture.folder().file(QStringLiteral("billopt"))));
    }

    void loadingAFileRedrawsThePreview()
    {
        StoredInvoices fixture;
        QStringList values = SlipLayoutFile::valuesFromText(SlipLayoutFile::standardList(), {});
        values[6] = QStringLiteral("40.0");
        QVERIFY(SlipLayoutFile::write(fixture.folder().file(QStringLiteral("mine.cfg")), values));
        QString chosen = fixture.folder().file(QStringLiteral("missing.cfg"));
        QString caption;
        // Holds chosen by reference, so assigning to it further down changes what the next dialog
        // returns.
        billOpt::setFileDialogRunner([&](QFileDialog &d) {
            caption = d.windowTitle();
            return chosen;
        });
        MessageWindow::Recorder notices;
        billOpt w;
        const QByteArray before = shownPdf(w);

        click(&w, QStringLiteral("Laden von Datei")); // a missing file changes nothing
        QCOMPARE(caption, QStringLiteral("Einstellungen laden"));
        QCOMPARE(w.form()->text(6), QStringLiteral("31.0"));
        QCOMPARE(shownPdf(w), before);
        QVERIFY(notices.texts().isEmpty());

        chosen = fixture.folder().file(QStringLiteral("mine.cfg"));
        click(&w, QStringLiteral("Laden von Datei"));
        QCOMPARE(w.form()->text(6), QStringLiteral("40.0"));
        QVERIFY(shownPdf(w) != before);
        QVERIFY(w.form()->isModified()); // loaded values count as unsaved
        QCOMPARE(notices.texts(), QStringList(QStringLiteral(" Laden war erfolgreich. ")));
    }

    // Another workstation saved billopt while this window was open: "Speichern" and "Ja" on
    // closing refuse by the file's name and keep the typing; after a save of this window's own,
    // the next one goes through.
    void saveOverFileChangedOnDiskRefused()
    {
        StoredInvoices fixture;
        QVERIFY(fixture.isValid());
        QStringList values = SlipLayoutFile::standardList().split(QLatin1Char(','));
        QVERIFY(fixture.folder().write(QStringLiteral("billopt"), values.join(QLatin1Char('\t')).toLatin1() + '\t'));
        MessageWindow::Recorder notices;
        billOpt w;
        values[10] = QStringLiteral("77.7");
        const QByteArray other = values.join(QLatin1Char('\t')).toLatin1() + '\t';
        // Must come after w was built: w has read the first version, and this one replaces it
        // without w knowing.
        QVERIFY(fixture.folder().write(QStringLiteral("billopt"), other));

        w.form()->setText(54, QStringLiteral("9.99"));
        click(&w, QStringLiteral("Speichern"));
        QCOMPARE(fixture.folder().read(QStringLiteral("billopt")), other);
        QVERIFY(w.form()->isModified());
        QCOMPARE(w.form()->text(54), QStringLiteral("9.99"));
        QVERIFY2(notices.texts().last().startsWith(QStringLiteral(" Die Datei 'billopt' wurde inzwischen geändert")),
                 qPrintable(notices.texts().join(QLatin1Char('|'))));
        PInputLines::setUnsavedChangesAsker([](const QString &) { return 0; }); // "Ja"
        w.close();
        // The save behind "Ja" was refused, so closing is refused too; otherwise the typing would
        // be lost.
        QVERIFY(w.isVisible());
        QCOMPARE(fixture.folder().read(QStringLiteral("billopt")), other);

        // A window that wrote the file itself saves again over its own write.
        billOpt fresh;
        // Opened after the foreign write, so fresh starts from the current file. Its second save
        // finds a file that differs from the one it read, but by its own doing.
        fresh.form()->setText(54, QStringLiteral("8.88"));
        click(&fresh, QStringLiteral("Speichern"));
        fresh.form()->setText(53, QStringLiteral("7.77"));
        click(&fresh, QStringLiteral("Speichern"));
        QVERIFY(!fresh.form()->isModified());
        const QStringList now = QString::fromLatin1(fixture.folder().read(QStringLiteral("billopt"))).split('\t');
        QCOMPARE(now.value(10), QStringLiteral("77.7"));
        QCOMPARE(now.value(56), QStringLiteral("8.88"));
        QCOMPARE(now.value(55), QStringLiteral("7.77"));
        w.dropUnsavedWork();
    }

    // "Laden von Datei" and "Standard" replace the form: typing not saved is asked about first.
    void replacingTypedValuesAsksFirst_data()
    {
        // Only "Abbrechen" keeps the typed value; "Nein" and "Ja" both go on to replace it and
        // differ in whether billopt is written first.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("Laden, Abbrechen") << "Laden von Datei" << 2;
        QTest::newRow("Laden, Nein") << "Laden von Datei" << 1;
        QTest::newRow("Laden, Ja") << "Laden von Datei" << 0;
        QTest::newRow("Standard, Abbrechen") << "Standard" << 2;
        QTest::newRow("Standard, Ja") << "Standard" << 0;
    }
    void replacingTypedValuesAsksFirst()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        StoredInvoices fixture;
        QVERIFY(fixture.isValid());
        QVERIFY(fixture.folder().write(QStringLiteral("mine.cfg"), standardFileText()));
        const QString cfg = fixture.folder().file(QStringLiteral("mine.cfg"));
        billOpt::setFileDialogRunner([cfg](QFileDialog &) { return cfg; });
        int asked = 0;
        PInputLines::setUnsavedChangesAsker([&](const QString &) {
            ++asked;
            return answer;
        });
        MessageWindow::Recorder notices;
        billOpt w;
        w.form()->setText(54, QStringLiteral("9.99"));
        click(&w, button);
        QCOMPARE(asked, 1);
        QCOMPARE(w.form()->text(54), answer == 2 ? QStringLiteral("9.99") : QStringLiteral("2.54"));
        // "Ja" saved the typing into billopt before the values were replaced.
        QCOMPARE(QFile::exists(fixture.folder().file(QStringLiteral("billopt"))), answer == 0);
        if (answer == 0)
            QCOMPARE(QString::fromLatin1(fixture.folder().read(QStringLiteral("billopt"))).split('\t').value(56),
                     QStringLiteral("9.99"));
        w.dropUnsavedWork();
    }

    void closingWithUnsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Ja") << 0 << false << true;
        QTest::newRow("Nein") << 1 << false << false;
        QTest::newRow("Abbrechen") << 2 << true << false;
    }
    void closingWithUnsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(bool, saved);
        StoredInvoices fixture;
        MessageWindow::Recorder notices;
        QStringList titles;
        PInputLines::setUnsavedChangesAsker([&](const QString &title) {
            titles << title;
            return answer;
        });
        billOpt w;
        QSignalSpy broken(&w, &billOpt::broken);
        const QString stored = w.form()->text(3);
        w.form()->setText(3, QStringLiteral("5.0"));
        w.close();
        QCOMPARE(titles, QStringList(w.windowTitle()));
        QCOMPARE(w.isVisible(), open);
        // broken is emitted once when closing is called off and not at all when the window closes.
        QCOMPARE(broken.count(), open ? 1 : 0);
        QCOMPARE(QFile::exists(fixture.folder().file(QStringLiteral("billopt"))), saved);
        // "Nein" drops the typing: the hidden window holds what is stored, not the declined value.
        QCOMPARE(w.form()->text(3), answer == 1 ? stored : QStringLiteral("5.0"));
        QCOMPARE(w.form()->isModified(), open);
        // Unchanged now (or still, after "Abbrechen" answered again with "Nein"): no question.
        titles.clear();
        // From here the answer is "Nein", so the window left open by "Abbrechen" is asked about
        // once more and then closes.
        PInputLines::setUnsavedChangesAsker([&](const QString &title) {
            titles << title;
            return 1;
        });
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(titles.size(), open ? 1 : 0);
    }

    // The window lives on hidden and is shown again from the menu: a value declined with
    // "Nein" does not come back nor reach billopt with a later "Ja", and a billopt written
    // elsewhere meanwhile is shown on reopening, so the next save is not refused.
    void reopenedWindowShowsWhatIsStored()
    {
        StoredInvoices fixture;
        MessageWindow::Recorder notices;
        // One answer for each expected question, "Nein" and then "Ja"; the isEmpty() check further
        // down shows that both were asked.
        QList<int> answers{1, 0};
        PInputLines::setUnsavedChangesAsker([&](const QString &) { return answers.takeFirst(); });
        billOpt w;
        w.form()->setText(3, QStringLiteral("99.9"));
        w.close(); // "Nein"
        w.reopen();
        QVERIFY(w.isVisible());
        QVERIFY(w.form()->text(3) != QStringLiteral("99.9"));
        w.form()->setText(4, QStringLiteral("4.0"));
        w.close(); // "Ja"
        QVERIFY(answers.isEmpty());
        // The file: "0", "55", then the values of the lines in order.
        QStringList values = QString::fromLatin1(fixture.folder().read(QStringLiteral("billopt"))).split('\t');
        // The "Ja" saved the whole form, so a 99.9 still held anywhere in it would turn up here.
        QCOMPARE(values.value(2 + 3), w.form()->text(3));
        QVERIFY(values.value(2 + 3) != QStringLiteral("99.9"));
        QCOMPARE(values.value(2 + 4), QStringLiteral("4.0"));

        // Another window writes 7.5 while this one is hidden.
        {
            // Opened now, it reads the file just saved, so its own save is accepted.
            billOpt other;
            other.form()->setText(4, QStringLiteral("7.5"));
            click(&other, QStringLiteral("Speichern"));
            QVERIFY(!other.form()->isModified());
            other.close();
        }
        // reopen() has to read the file again: with the old state the save below would be refused,
        // or would put 4.0 back over 7.5.
        w.reopen();
        QCOMPARE(w.form()->text(4), QStringLiteral("7.5"));
        w.form()->setText(5, QStringLiteral("3.3"));
        click(&w, QStringLiteral("Speichern"));
        QVERIFY(!w.form()->isModified());
        values = QString::fromLatin1(fixture.folder().read(QStringLiteral("billopt"))).split('\t');
        QCOMPARE(values.value(2 + 4), QStringLiteral("7.5"));
        QCOMPARE(values.value(2 + 5), QStringLiteral("3.3"));
        w.close();
    }

    void previewAndTestSlipsShowTheirData()
    {
        StoredInvoices fixture;
        // The therapist's row must be there before the window is built, as its first preview
        // already prints name and address.
        QVERIFY(fixture.db().exec(QStringLiteral(
                    "INSERT INTO therapeuten_1_vesk (nr,titel,vorname,name,strasse,postf,plz,ort) "
                    "VALUES (1,'Dr. med.','Eva','Arzt','Praxisweg 2','','3000','Bern');"))
                >= 0);
        bankAccount.accountNumber = QStringLiteral("30-12345-6");
        MessageWindow::Recorder notices;
        billOpt w;
        QCOMPARE(w.accountSample(), QStringLiteral("30-12345-6"));
        QCOMPARE(w.participantSample(), QStringLiteral("010738164"));
        QVERIFY(w.referenceSample().startsWith(QStringLiteral("00 00000 ")));
        QVERIFY(w.codingLineSample().endsWith(QStringLiteral("+ 010738164>")));

        // The preview: the stand-in bank (no bank data, no customer number), the payee therapist.
        QString text = pageText(shownPdf(w));
        QCOMPARE(text.count(QStringLiteral("Test Bank")), 2);
        QCOMPARE(text.count(QStringLiteral("Dr. med. E. Arzt")), 2);
        QCOMPARE(text.count(QStringLiteral("Praxisweg 2")), 2);
        QCOMPARE(text.count(QStringLiteral("3000 Bern")), 2);

        // Test slips: the configured bank only on the bank slip.
        bankAccount.address1 = QStringLiteral("Kantonalbank");
        bankAccount.address2 = QStringLiteral("Filiale Nord");
        // The bank was changed while the window is open, so the button has to read bankAccount
        // anew.
        click(&w, QStringLiteral("Neue Werte für Probedruck an Post"));
        text = pageText(shownPdf(w));
        // The post slip carries no bank at all, neither the configured one nor the one of the
        // first preview.
        QCOMPARE(text.count(QStringLiteral("Kantonalbank")), 0);
        QCOMPARE(text.count(QStringLiteral("Test Bank")), 0);
        QCOMPARE(text.count(QStringLiteral("30-12345-6")), 2);
        click(&w, QStringLiteral("Neue Werte für Probedruck an Bank"));
        text = pageText(shownPdf(w));
        QCOMPARE(text.count(QStringLiteral("Kantonalbank")), 2);
        QCOMPARE(text.count(QStringLiteral("Filiale Nord")), 2);
        QVERIFY(notices.texts().isEmpty());

        // The page-format switch, reachable by its slot name.
        QVERIFY(QMetaObject::invokeMethod(&w, "changeFormat"));
        // The slot above is looked up by name at run time, so renaming changeFormat breaks this
        // test without a compile error.
        QVERIFY(!w.isPortraitPage());
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(shownPdf(w)));
        std::unique_ptr<Poppler::Page> page(doc->page(0));
        // Seascape is Poppler's name for a page turned by 270 degrees, so the turn is stored in
        // the PDF itself and not just in the view.
        QCOMPARE(page->orientation(), Poppler::Page::Seascape);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here; the include
// below must stay after the class.
VESK_TEST(TestBillOpt)
#include "tst_billopt.moc"
