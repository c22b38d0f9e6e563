// Tests of the generic dialogs: result codes for every way of closing, sizing, the fold-out
// extension, the error notice and the picture preview.
#include "testregistry.h"

#include "dialog.h"
#include "dialoginput.h"
#include "dialoglist.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "pimagepreview.h"
#include "pinputlines.h"
#include "plistedit.h"
#include "pplusminus.h"
#include "ptitlesbar.h"
#include "pupdown.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QClipboard>
#include <QtTest>
#include <functional>

namespace {

// Runs the action on the dialog once it is shown modally; a dialog the action leaves open is
// rejected so that a failing test cannot hang in exec().
void whenShown(QDialog *dialog, std::function<void(QDialog *)> action, int afterMs = 0)
{
    // The timer can tick only once the event loop runs, so whenShown must be called before exec(),
    // which blocks until the dialog closes. The lambda keeps a plain pointer to the dialog, which
    // therefore has to live until the action has run. The same holds for locals that an action
    // captures by reference.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The lambda captures by copy and its copies are const, so the elapsed time sits behind a
    // shared pointer that every tick can update.
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        // Time counts only while the dialog is visible and is the active modal widget. Ticks
        // before exec() has shown it, or while another modal widget covers it, add nothing to the
        // wait.
        if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog)
            return;
        *waited += 20;
        // With afterMs 0 the first counted tick gives 20 and runs the action at once. With 250 the
        // ticks up to 240 return here and the thirteenth, at 260, goes on. The delay lets work
        // that the dialog does shortly after being shown finish first.
        if (*waited <= afterMs)
            return;
        // Stopping comes before the action because an action may run the event loop itself, as
        // QTRY_VERIFY does, and another tick would then start it a second time. The timer owns the
        // running lambda, so it is deleted later and not here.
        timer->stop();
        timer->deleteLater();
        action(dialog);
        // A failed QVERIFY inside an action leaves only the lambda, not the test function, so the
        // dialog may still be open here. The queued reject() then ends exec() with 0. Tests whose
        // expected result is also 0 need a separate check that the dialog was still open.
        if (dialog->isVisible())
            QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    timer->start();
}

// A fold-out widget that asks for 100 pixels of height.
class Extension : public QWidget
{
public:
    using QWidget::QWidget;
    // The fold-out tests expect the dialog to give this widget 250 pixels of height although it
    // hints only 100.
    QSize sizeHint() const override { return QSize(200, 100); }
};

// Fills the list with two columns and three rows. The rows count from 0, so "Test" is row 2 and a
// line added afterwards becomes row 3; listExecTwiceAndStartLine relies on this.
void fillList(PListEdit *list)
{
    list->setColumnTitles({QStringLiteral("Name"), QStringLiteral("Ort")});
    list->addLine({QStringLiteral("Muster"), QStringLiteral("Bern")});
    list->addLine({QStringLiteral("Beispiel"), QStringLiteral("Chur")});
    list->addLine({QStringLiteral("Test"), QStringLiteral("Sion")});
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once per row of
// that table, and QFETCH reads the row by column name and type, so both must agree with addColumn.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void listResultCodes_data();
    void listResultCodes();
    void listExecTwiceAndStartLine();
    void listGeometry_data();
    void listGeometry();
    void listAdjustToList();
    void listPopupMenu();
    void listExtension();

    void inputResultCodes_data();
    void inputResultCodes();
    void inputReturnInLastLineGoesToOk();
    void inputOkRefusesADateThatIsNone_data();
    void inputOkRefusesADateThatIsNone();
    void inputFirstSize();
    void inputNoTitle();
    void inputSwitchesFormFeaturesOff();
    void inputErrorNotice();
    void inputExtensionText();

    void dialogPointerOnCursorWidget();
    void imagePreview_data();
    void imagePreview();
};

void TestDialogs::listResultCodes_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("result");

    // The number is what exec() must return: 1 for OK, 2 to 4 for the further buttons and 0 for
    // every way of giving up.
    QTest::newRow("OK") << "ok" << 1;
    QTest::newRow("Button_2") << "2" << 2;
    QTest::newRow("Button_3") << "3" << 3;
    QTest::newRow("Button_4") << "4" << 4;
    QTest::newRow("Abbrechen") << "cancel" << 0;
    QTest::newRow("Escape in the dialog") << "escape" << 0;
    QTest::newRow("Escape in the list") << "escape list" << 0;
    QTest::newRow("close button") << "close" << 0;
    // Here the 0 comes from the reject() in whenShown, because the keys must leave the dialog
    // open.
    QTest::newRow("Return presses nothing") << "return" << 0;
}

void TestDialogs::listResultCodes()
{
    QFETCH(QString, way);
    QFETCH(int, result);
    dialogList d(nullptr, "chooser", false);
    fillList(d.list);
    // The three extra buttons are shown explicitly so that their rows have something to click.
    for (PButton *b : {d.button2, d.button3, d.button4})
        b->show();
    whenShown(&d, [way](QDialog *dlg) {
        auto *d = static_cast<dialogList *>(dlg);
        if (way == QLatin1String("ok"))
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        else if (way == QLatin1String("2"))
            QTest::mouseClick(d->button2, Qt::LeftButton);
        else if (way == QLatin1String("3"))
            QTest::mouseClick(d->button3, Qt::LeftButton);
        else if (way == QLatin1String("4"))
            QTest::mouseClick(d->button4, Qt::LeftButton);
        else if (way == QLatin1String("cancel"))
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        else if (way == QLatin1String("escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else if (way == QLatin1String("escape list"))
            QTest::keyClick(d->list, Qt::Key_Escape);
        else if (way == QLatin1String("close"))
            d->close();
        else if (way == QLatin1String("return")) {
            QTest::keyClick(d, Qt::Key_Return);
            QTest::keyClick(d, Qt::Key_Enter);
            // This is the real check for the "return" row: had a key pressed Cancel, exec() would
            // give 0 as well.
            QVERIFY(d->isVisible());
        }
    });
    QCOMPARE(d.exec(), result);
}

void TestDialogs::listExecTwiceAndStartLine()
{
    dialogList d(nullptr, nullptr, true);
    fillList(d.list);
    d.button3->setText(QStringLiteral("Neu"));
    d.button3->show();
    d.setStartLine(2);
    // Starts at -1, which is no row, so the comparison with 2 also fails when the action never
    // ran.
    int currentWhenShown = -1;
    whenShown(&d, [&currentWhenShown](QDialog *dlg) {
        auto *d = static_cast<dialogList *>(dlg);
        currentWhenShown = d->list->currentRow();
        d->button3->click();
    });
    QCOMPARE(d.exec(), 3);
    QCOMPARE(currentWhenShown, 2);
    QCOMPARE(d.buttonOk->height(), 32);

    d.list->addLine({QStringLiteral("Neu"), QStringLiteral("Genf")});
    d.setStartLine(3);
    whenShown(&d, [](QDialog *dlg) { static_cast<dialogList *>(dlg)->buttonOk->click(); });
    QCOMPARE(d.exec(), 1);
    QCOMPARE(d.list->currentRow(), 3);
}

void TestDialogs::listGeometry_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("caption");
    QTest::addColumn<QRect>("expected");

    // On the 1000x800 screen the first two widths are the columns less 5: 300 gives 295 and 780
    // gives 775. For 900 columns the width is 70 % of 1000 plus 40, so 740. A caption of 300 needs
    // 300 + 70 + 40 = 410, more than 295, and wins; the left edge stays at 373, so the dialog
    // grows only to the right.
    QTest::newRow("narrow list") << 300 << 100 << QRect(373, 250, 295, 320);
    QTest::newRow("just below the limit") << 780 << 100 << QRect(133, 250, 775, 320);
    QTest::newRow("cut to 70 % of the screen") << 900 << 100 << QRect(150, 250, 740, 320);
    QTest::newRow("caption wider than the list") << 300 << 300 << QRect(373, 250, 410, 320);
}

void TestDialogs::listGeometry()
{
    QFETCH(int, columns);
    QFETCH(int, caption);
    QFETCH(QRect, expected);
    QCOMPARE(dialogList::listGeometry(columns, caption, QSize(1000, 800)), expected);
}

void TestDialogs::listAdjustToList()
{
    dialogList d;
    d.setWindowTitle(QStringLiteral("Patient wählen"));
    fillList(d.list);
    d.setScreenSize(QSize(1000, 800));
    d.adjustToList();
    QCOMPARE(d.height(), 320);
    QCOMPARE(d.y(), 250);
    // The column and caption widths depend on the font, so only bounds are checked: the caption
    // with its 70 + 40 extra pixels below, and the 740 of the cut width above.
    QVERIFY(d.width() >= d.fontMetrics().horizontalAdvance(d.windowTitle()) + 70 + 40);
    QVERIFY(d.width() <= 740);
}

void TestDialogs::listPopupMenu()
{
    dialogList d;
    fillList(d.list);
    QMenu *menu = d.setPopupMenu(true);
    QVERIFY(menu);
    QCOMPARE(d.popupMenu, menu);
    menu->addAction(QStringLiteral("Zeile entfernen"));
    emit d.list->contextMenuRequested(0, 2, QPoint(10, 10));
    // The menu may appear only after a turn of the event loop, so this polls instead of checking
    // once.
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    // Switching the menu off returns null and must also clear the popupMenu field. The signal
    // emitted afterwards would otherwise reach a menu that is no longer wanted.
    QVERIFY(!d.setPopupMenu(false));
    QVERIFY(!d.popupMenu);
    emit d.list->contextMenuRequested(0, 2, QPoint(10, 10)); // no menu, nothing happens
}

void TestDialogs::listExtension()
{
    dialogList d;
    fillList(d.list);
    d.resize(400, 300);
    d.show();
    // The sizes and visibility below are meaningful only once the window is really on screen, and
    // show() does not wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *extension = new Extension;
    PButton *more = d.addExtension(extension);
    QCOMPARE(more, d.buttonMore);
    QVERIFY(more->isVisible());
    QVERIFY(extension->isHidden());
    more->click();
    QVERIFY(d.extensionShown);
    QCOMPARE(more->text(), QStringLiteral("Weniger <<<"));
    // Unfolding adds the extension's 250 pixels to the dialog: 300 + 250 = 550, with the width
    // unchanged. Folding ends at 295, which is 5 less than the height before, so a fold and unfold
    // is not an exact round trip.
    QCOMPARE(extension->height(), 250);
    QCOMPARE(d.height(), 550);
    QCOMPARE(d.width(), 400);
    more->click();
    QVERIFY(!d.extensionShown);
    QVERIFY(extension->isHidden());
    QCOMPARE(more->text(), QStringLiteral("Mehr >>>"));
    QCOMPARE(d.height(), 295);
}

void TestDialogs::inputResultCodes_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("result");

    QTest::newRow("OK") << "ok" << 1;
    QTest::newRow("Abbrechen") << "cancel" << 0;
    QTest::newRow("Escape in the dialog") << "escape" << 0;
    QTest::newRow("Escape in the form") << "escape form" << 0;
    QTest::newRow("close button") << "close" << 0;
}

void TestDialogs::inputResultCodes()
{
    QFETCH(QString, way);
    QFETCH(int, result);
    dialogInput d(nullptr, "Optionen");
    d.setWindowTitle(QStringLiteral("Optionen"));
    d.inputLines->addTitle(QStringLiteral("Rechnung"));
    d.inputLines->addLine(QStringLiteral("Titel"), QStringLiteral("Rechnung"));
    d.inputLines->addNumberLine(QStringLiteral("Anzahl"), QStringLiteral("3"));
    whenShown(&d, [way](QDialog *dlg) {
        auto *d = static_cast<dialogInput *>(dlg);
        if (way == QLatin1String("ok")) {
            // Index 0 is the "Titel" line, because the title row above it is not counted among the
            // inputs; "Anzahl" is therefore index 1. The text is changed from its start value so
            // that the check after exec() proves OK keeps what was entered.
            d->inputLines->lineEdit(0)->setText(QStringLiteral("Mahnung"));
            QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        } else if (way == QLatin1String("cancel")) {
            QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
        } else if (way == QLatin1String("escape")) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else if (way == QLatin1String("escape form")) {
            QTest::keyClick(d->inputLines->lineEdit(1), Qt::Key_Escape);
        } else if (way == QLatin1String("close")) {
            d->close();
        }
    }, 250);
    QCOMPARE(d.exec(), result);
    if (result == 1)
        QCOMPARE(d.inputLines->text(0), QStringLiteral("Mahnung"));
}

// "OK" of an input dialog (the minimal invoice date) hands on only a date that exists: a typing
// slip keeps the dialog open and is named, never erasing the stored date nor setting 1070.
void TestDialogs::inputOkRefusesADateThatIsNone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QDate>("date"); // invalid: refused, the dialog stays open
    // Each row fills either typed or pasted, and the test pastes whenever pasted is not empty.
    QTest::newRow("a date") << "01.05.2026" << "" << QDate(2026, 5, 1);
    QTest::newRow("seven digits, a slip") << "1.5.197" << "" << QDate();
    QTest::newRow("before 1753") << "1.1.1070" << "" << QDate();
    QTest::newRow("ISO pasted") << "" << "2026-05-01" << QDate(2026, 5, 1);
}

void TestDialogs::inputOkRefusesADateThatIsNone()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QDate, date);
    dialogInput d;
    d.inputLines->addTitle(QStringLiteral("Rechnung"));
    // The start date differs from every expected date, so an entry that was silently ignored
    // cannot pass as accepted.
    d.inputLines->addDateLine(QStringLiteral("Datum"), QDate(2026, 3, 1));
    // Ctrl+V in the date line has to work even with this set, as the "ISO pasted" row expects the
    // pasted date to be taken over.
    d.inputLines->setForbidCopyPaste(true);
    // Must exist before exec(), since the refusal is reported while the dialog is running and its
    // text is read from here afterwards.
    MessageWindow::Recorder messages;
    bool stillOpen = false;
    whenShown(&d, [&](QDialog *dlg) {
        auto *d = static_cast<dialogInput *>(dlg);
        QLineEdit *line = d->inputLines->lineEdit(0);
        line->setFocus();
        line->selectAll();
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(line, typed);
        }
        // Leaving the field with Tab ends the editing before OK is clicked, as it would for a
        // user.
        QTest::keyClick(line, Qt::Key_Tab);
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
        // Noted before Cancel is clicked, because afterwards the dialog is closed either way. A
        // refused date thus gives stillOpen true and result 0; an accepted one gives false and 1.
        stillOpen = d->isVisible();
        if (stillOpen)
            d->buttonCancel->click();
    }, 250);
    const int result = d.exec();
    QCOMPARE(result, date.isValid() ? 1 : 0);
    QCOMPARE(stillOpen, !date.isValid());
    if (date.isValid())
        QCOMPARE(d.inputLines->date(0), date);
    else
        QVERIFY2(messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("\"Datum\"")),
                 qPrintable(messages.texts().join(QLatin1Char('|'))));
}

void TestDialogs::inputReturnInLastLineGoesToOk()
{
    dialogInput d;
    d.inputLines->addLine(QStringLiteral("Name"), QString());
    d.inputLines->addLine(QStringLiteral("Vorname"), QString());
    bool stillOpen = false;
    bool okFocused = false;
    whenShown(&d, [&](QDialog *dlg) {
        auto *d = static_cast<dialogInput *>(dlg);
        // If the focus never arrives, this returns from the lambda only; stillOpen then stays
        // false and the checks after exec() fail too.
        QTRY_VERIFY(d->inputLines->lineEdit(0)->hasFocus()); // the start line has the focus
        QLineEdit *last = d->inputLines->lineEdit(1);
        last->setFocus();
        // Return in the last line may only move the focus to OK, not press it, so a second,
        // deliberate key press is needed to accept.
        QTest::keyClick(last, Qt::Key_Return);
        stillOpen = d->isVisible();
        okFocused = d->buttonOk->hasFocus();
        d->buttonCancel->click();
    }, 250);
    QCOMPARE(d.exec(), 0);
    QVERIFY(stillOpen);
    QVERIFY(okFocused);
}

void TestDialogs::inputFirstSize()
{
    {
        dialogInput d;
        d.inputLines->setRowHeight(22);
        for (int i = 0; i < 6; ++i)
            d.inputLines->addLine(QStringLiteral("Zeile %1").arg(i), QString());
        // The count is read from the form instead of assuming 6, as the height depends on it: a
        // count of 6 would give (6 + 4) * 22 = 220.
        const int rows = d.inputLines->rowCount();
        QSize shown;
        whenShown(&d, [&shown](QDialog *dlg) { shown = dlg->size(); }, 100);
        d.exec();
        QCOMPARE(shown, QSize(300, (rows + 4) * 22));
    }
    {
        dialogInput d;
        d.inputLines->addLine(QStringLiteral("Zeile"), QString());
        // A size set before the first show must win over the one computed from the rows, and
        // mainBox must fill it completely.
        d.resize(380, 140);
        QSize shown;
        QSize mainBox;
        whenShown(&d, [&](QDialog *dlg) {
            shown = dlg->size();
            mainBox = static_cast<dialogInput *>(dlg)->mainBox->size();
        }, 100);
        d.exec();
        QCOMPARE(shown, QSize(380, 140));
        QCOMPARE(mainBox, QSize(380, 140));

        // A later show keeps the size the dialog had.
        d.resize(420, 200);
        whenShown(&d, [&shown](QDialog *dlg) { shown = dlg->size(); }, 100);
        d.exec();
        QCOMPARE(shown, QSize(420, 200));
    }
}

void TestDialogs::inputNoTitle()
{
    // The form adds its own class name in front of the name it is given.
    dialogInput plain(nullptr, "Einstellungen");
    QVERIFY(plain.inputLines->objectName().endsWith(QLatin1String("DialogEinstellungen")));
    QVERIFY(plain.inputLines->frameStyle() != QFrame::NoFrame);
    QVERIFY(plain.inputLines->repeatTitle());
    dialogInput lower(nullptr, "notitle");
    // The ending is case sensitive: "notitle" keeps the frame and top margin, while
    // "OptionenNoTitle" loses both along with the repeated title.
    QVERIFY(lower.inputLines->frameStyle() != QFrame::NoFrame);
    QVERIFY(lower.inputLines->topMargin() > 0);
    dialogInput noTitle(nullptr, "OptionenNoTitle");
    QVERIFY(noTitle.inputLines->objectName().endsWith(QLatin1String("DialogOptionenNoTitle")));
    QCOMPARE(noTitle.inputLines->frameStyle(), int(QFrame::NoFrame));
    QCOMPARE(noTitle.inputLines->topMargin(), 0);
    QVERIFY(!noTitle.inputLines->repeatTitle());
    dialogInput unnamed;
    QVERIFY(unnamed.inputLines->objectName().endsWith(QLatin1String("Dialog")));
}

void TestDialogs::inputSwitchesFormFeaturesOff()
{
    dialogInput d;
    d.inputLines->addLine(QStringLiteral("Name"), QString());
    // Switched on first, so that finding it off in the action proves the dialog did it between
    // here and being shown.
    d.inputLines->enableHistory(true);
    whenShown(&d, [](QDialog *dlg) {
        auto *form = static_cast<dialogInput *>(dlg)->inputLines;
        QVERIFY(form->forbidPopup());
        QVERIFY(form->forbidCopyPaste());
        QVERIFY(form->forbidHiding());
        QVERIFY(!form->historyEnabled());
    });
    d.exec();
}

void TestDialogs::inputErrorNotice()
{
    MessageWindow::Recorder recorder;
    dialogInput d;
    d.inputLines->addLine(QStringLiteral("Betrag"), QString());
    d.errorText = QStringLiteral("Betrag fehlt");
    d.errorTime = 3000;
    d.move(200, 300);
    whenShown(&d, [](QDialog *) {}, 50);
    d.exec();
    // Also guards first() below: on a mismatch the test returns here, so an empty list is never
    // accessed.
    QCOMPARE(recorder.shown.size(), 1);
    const MessageWindow::Shown &shown = recorder.shown.first();
    QCOMPARE(shown.text, QStringLiteral("Betrag fehlt"));
    QCOMPARE(shown.caption.trimmed(), QStringLiteral("Fehlermeldung"));
    QCOMPARE(shown.ms, 3000);
    QVERIFY(!shown.centered);
    // The notice has to start above the dialog's top edge, which move() placed at about 300, and
    // must not be centred.
    QVERIFY(shown.y < d.y());

    // An error text of blanks counts as none, so the same recorder must still hold just the one
    // notice from the first dialog.
    dialogInput blank;
    blank.errorText = QStringLiteral("   ");
    whenShown(&blank, [](QDialog *) {});
    blank.exec();
    QCOMPARE(recorder.shown.size(), 1);
}

void TestDialogs::inputExtensionText()
{
    dialogInput d;
    d.inputLines->addLine(QStringLiteral("Name"), QString());
    d.resize(300, 200);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Lets any resizing that follows the first show settle, so that the height taken below is a
    // stable base.
    QTest::qWait(100);
    auto *help = new Extension;
    PButton *more = d.addExtension(help);
    // The label is changed after addExtension, so folding must bring back the text found when
    // unfolding and not the default "Mehr >>>".
    more->setText(QStringLiteral("Hilfe >>>"));
    const int folded = d.height();
    more->click();
    QCOMPARE(more->text(), QStringLiteral("Weniger <<<"));
    QCOMPARE(help->height(), 250);
    QCOMPARE(d.height(), folded + 250);
    more->click();
    QCOMPARE(more->text(), QStringLiteral("Hilfe >>>"));
    QCOMPARE(d.height(), folded - 5);
    d.close();
}

void TestDialogs::dialogPointerOnCursorWidget()
{
    dialog d(nullptr, "frage", true);
    auto *outer = new QWidget(&d);
    auto *outerLayout = new QVBoxLayout(outer);
    // The button sits two widgets below the dialog, so its position relative to its parent is not
    // its position in the dialog. Only a mapping through all parents puts the pointer on its
    // centre.
    auto *buttons = new QWidget(outer);
    auto *layout = new QHBoxLayout(buttons);
    auto *yes = new PButton(QStringLiteral("Ja"), buttons);
    auto *no = new PButton(QStringLiteral("Nein"), buttons);
    layout->addWidget(yes);
    layout->addWidget(no);
    outerLayout->addWidget(buttons);
    outer->resize(250, 100);
    d.resize(250, 100);
    d.setCursorWidget(yes);
    connect(yes, &QPushButton::clicked, &d, &QDialog::accept);
    connect(no, &QPushButton::clicked, &d, &QWidget::close);
    QPoint pointer;
    whenShown(&d, [&pointer](QDialog *) { pointer = QCursor::pos(); });
    d.exec();
    QCOMPARE(pointer, yes->mapToGlobal(QPoint(yes->width() / 2, yes->height() / 2)));

    // Plain close() and Escape must both return 0, also when the dialog is run again after an
    // earlier exec().
    whenShown(&d, [no](QDialog *) { no->click(); });
    QCOMPARE(d.exec(), 0);
    whenShown(&d, [](QDialog *dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    QCOMPARE(d.exec(), 0);
}

void TestDialogs::imagePreview_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");

    // 104x56 is the ideal size and draws no complaint. 120x56 exceeds only the width and 100x60
    // only the height, so each must bring its own warning and not the other. At 201x50 neither the
    // size nor the picture is shown.
    QTest::newRow("ideal") << QSize(104, 56)
                           << QStringList{"BxH: 104x56", "<img src=", "Ideale Grösse: 104x56"}
                           << QStringList{"Zu breit!", "Zu hoch!"};
    QTest::newRow("too wide") << QSize(120, 56) << QStringList{"BxH: 120x56", "Zu breit!"}
                              << QStringList{"Zu hoch!"};
    QTest::newRow("too high") << QSize(100, 60) << QStringList{"Zu hoch!"}
                              << QStringList{"Zu breit!"};
    QTest::newRow("far too big") << QSize(201, 50) << QStringList{"Grafik ist viel zu gross."}
                                 << QStringList{"BxH", "<img"};
    QTest::newRow("no picture") << QSize() << QStringList{"Keine Grafik"} << QStringList{"BxH"};
}

void TestDialogs::imagePreview()
{
    QFETCH(QSize, size);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, lacks);
    QTemporaryDir dir;
    // The blanks in the name check that the path survives the way from the URL to the file and
    // into the image tag.
    const QString path = dir.filePath(QStringLiteral("logo mit blank.png"));
    // A default QSize is -1 by -1 and so invalid, which selects the row without a picture.
    if (size.isValid()) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        QVERIFY(picture.save(path, "PNG"));
    } else {
        // A text file under a .png name: it exists and can be read, but does not decode. The QFile
        // goes out of scope with this block, which flushes and closes it before the preview reads
        // the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keine Grafik");
    }
    PImagePreview preview;
    preview.previewUrl(QUrl::fromLocalFile(path));
    for (const QString &part : contains)
        QVERIFY2(preview.text().contains(part), qPrintable(preview.text()));
    for (const QString &part : lacks)
        QVERIFY2(!preview.text().contains(part), qPrintable(preview.text()));
    // An override cursor set during loading must be restored on every path, including the failed
    // one, or it would stay for the whole application and the tests that follow.
    QVERIFY(!QApplication::overrideCursor());
}

VESK_TEST(TestDialogs)
#include "tst_dialogs.moc"
