// The colour dialog of the input forms, driven by mouse and key events: object choice, picker,
// value bar, RGB fields, back and standard buttons, OK and Abbrechen, and the colours saved to
// vesk.ini and read back.
#include "inifile.h"
#include "inputcolorsdialog.h"
#include "modalwatch.h"
#include "pcoloredit.h"
#include "pcolorluminancepicker.h"
#include "pcolorpicker.h"
#include "pinputlines.h"
#include "testregistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Reads the Window role of the swatch's palette, the colour the tests take as shown, so a test can
// compare it with the stored one.
QColor swatchColour(const colorDialogForPInputLines &d)
{
    return d.swatch->palette().color(QPalette::Window);
}

void chooseObject(colorDialogForPInputLines &d, int index)
{
    QAbstractButton *button = d.objectButtons->button(index);
    // The click lands 5 pixels from the left edge at half height, not at the centre that QTest
    // would use by default. A radio button or check box reacts on its indicator and label only, so
    // on a wide one the centre can miss.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

void dragPicker(colorDialogForPInputLines &d, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(d.picker, Qt::LeftButton, {}, from);
    // The move is built by hand so that it carries the left button as held while naming no button
    // as its cause, which is how Qt reports a drag. The position is given both in the picker's own
    // and in global coordinates.
    QMouseEvent move(QEvent::MouseMove, to, d.picker->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(d.picker, &move);
    QTest::mouseRelease(d.picker, Qt::LeftButton, {}, to);
}

// Replaces the field's whole text: with everything selected, the first key overwrites the old
// value and the others append. No Enter follows, so the tests that use this also check that the
// dialog takes a component over while it is being typed.
void typeInto(PColorEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

// All tests work on the one set of colours that inputColors() returns by reference. The dialog
// writes its changes straight into that set while it is open, so each test compares it before and
// after an action, and init() and cleanup() keep the tests from affecting one another.
class TestInputColorsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnHiddenFirstObject();
    void pickerChangesObjectAndBackRestoresIt();
    void luminanceRecoloursPreview();
    void typedComponents();
    void standardAllThenCancelRestoresStart();
    void okSavesToSettingsAndReadsBack();
    void colorsSurviveTheTransferProgramsSave();

private:
    // The colours found before the running test, put back by cleanup().
    InputColors m_saved;
};

void TestInputColorsDialog::init()
{
    // The copy has to be taken before the assignments below overwrite the shared set.
    m_saved = inputColors();
    // A start different from the factory defaults shows which set a button restores.
    inputColors() = InputColors::defaults();
    inputColors().colorTriangle = QColor(10, 20, 30);
    inputColors().colorBoxBG = QColor(100, 110, 120);
}

// Qt Test calls this after a failed test too, since a failing QCOMPARE or QVERIFY only leaves the
// test function. The shared colours are therefore put back either way.
void TestInputColorsDialog::cleanup()
{
    inputColors() = m_saved;
}

void TestInputColorsDialog::opensOnHiddenFirstObject()
{
    int result = 0;
    // The second argument is the set that the standard buttons restore; what the back buttons
    // restore is the state of inputColors() at opening. The result is delivered through the
    // pointer, so the variable is declared before the dialog and outlives it.
    colorDialogForPInputLines d(nullptr, InputColors::defaults(), &result);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("Farben der Eingabefenster einstellen"));
    QCOMPARE(d.currentObject(), 0);
    QCOMPARE(d.objectButtons->checkedId(), 0);
    // The buttons of objects 0 to 4 are hidden, yet object 0 is the checked one: at opening, the
    // current object has no visible button.
    for (int i = 0; i < InputColors::keyCount; ++i)
        QCOMPARE(d.objectButtons->button(i)->isVisible(), i >= 5);
    QCOMPARE(d.objectButtons->button(10)->text(), QStringLiteral("Dreieck"));
    QCOMPARE(swatchColour(d), QColor(0, 0, 0));
    QCOMPARE(d.editRed->text(), QStringLiteral("0"));

    // A change before another object is chosen goes to colorInputText.
    typeInto(d.editGreen, QStringLiteral("128"));
    QCOMPARE(inputColors().colorInputText, QColor(0, 128, 0));
    QCOMPARE(inputColors().colorMarkText, QColor(0, 0, 0));

    // "Einsenken" changes nothing; Escape ends the run with 0 and keeps the edited colour.
    QTest::mouseClick(d.buttonSunken, Qt::LeftButton);
    QCOMPARE(inputColors().colorInputText, QColor(0, 128, 0));
    // Escape differs from Abbrechen: both give 0, but Abbrechen puts the start colours back, as
    // standardAllThenCancelRestoresStart() checks.
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(result, 0);
    QCOMPARE(inputColors().colorInputText, QColor(0, 128, 0));
}

// Edits two objects so that the reach of each button shows: "back" must restore the triangle and
// leave the other object's 200 alone, while "back all" must restore both.
void TestInputColorsDialog::pickerChangesObjectAndBackRestoresIt()
{
    int result = 0;
    colorDialogForPInputLines d(nullptr, InputColors::defaults(), &result);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    chooseObject(d, 5); // "Text (Bezeichnung)": edited and left so
    typeInto(d.editRed, QStringLiteral("200"));
    QCOMPARE(inputColors().colorMarkText, QColor(200, 0, 0));

    chooseObject(d, 10);
    QCOMPARE(d.currentObject(), 10);
    QCOMPARE(swatchColour(d), QColor(10, 20, 30));
    const QPoint to(d.picker->width() / 3, d.picker->height() / 4);
    dragPicker(d, QPoint(4, 4), to);
    const QColor dragged = inputColors().colorTriangle;
    // The exact colour depends on the picker's size, so the test asks only for a change and then
    // compares swatch, fields and value bar with whatever was stored.
    QVERIFY(dragged != QColor(10, 20, 30));
    QCOMPARE(swatchColour(d), dragged);
    // The fields follow the picker.
    QCOMPARE(d.editRed->text().toInt(), dragged.red());
    QCOMPARE(d.editBlue->text().toInt(), dragged.blue());
    QCOMPARE(d.luminancePicker->hue(), d.picker->hue());

    QTest::mouseClick(d.buttonBack, Qt::LeftButton);
    QCOMPARE(inputColors().colorTriangle, QColor(10, 20, 30));
    QCOMPARE(swatchColour(d), QColor(10, 20, 30));
    QCOMPARE(inputColors().colorMarkText, QColor(200, 0, 0));

    QTest::mouseClick(d.buttonStandard, Qt::LeftButton);
    QCOMPARE(inputColors().colorTriangle, InputColors::defaults().colorTriangle);
    // Pressed after the standard button, this must bring back the colour the dialog opened with,
    // (10, 20, 30), and not the factory one.
    QTest::mouseClick(d.buttonBackAll, Qt::LeftButton);
    QCOMPARE(inputColors().colorTriangle, QColor(10, 20, 30));
    QCOMPARE(inputColors().colorMarkText, QColor(0, 0, 0));
}

void TestInputColorsDialog::luminanceRecoloursPreview()
{
    int result = 0;
    colorDialogForPInputLines d(nullptr, InputColors::defaults(), &result);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTRY_VERIFY(d.preview->currentLine() >= 0); // the preview's first line takes the focus
    chooseObject(d, 8); // "Boxhintergrund"
    const QColor before = d.preview->viewport()->palette().color(QPalette::Window);
    QCOMPARE(before, QColor(100, 110, 120));
    // Three pixels above the lower edge, where the bar is darkest. The exact value depends on the
    // bar's height, hence the bound of 40 out of 255 below instead of a fixed number.
    const QPoint low(d.luminancePicker->width() / 2, d.luminancePicker->height() - 3);
    QTest::mouseClick(d.luminancePicker, Qt::LeftButton, {}, low);
    const QColor after = inputColors().colorBoxBG;
    QVERIFY(after.value() < 40);
    QCOMPARE(d.preview->viewport()->palette().color(QPalette::Window), after);
    QCOMPARE(d.editGreen->text().toInt(), after.green());
}

void TestInputColorsDialog::typedComponents()
{
    int result = 0;
    colorDialogForPInputLines d(nullptr, InputColors::defaults(), &result);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    chooseObject(d, 9);
    typeInto(d.editRed, QStringLiteral("255"));
    typeInto(d.editGreen, QStringLiteral("0"));
    typeInto(d.editBlue, QStringLiteral("0"));
    QCOMPARE(inputColors().colorBoxBG_Sel, QColor(255, 0, 0));
    // Pure red has full saturation and full value in HSV, so 255 in both shows that typing RGB
    // moves the picker and the bar too.
    QCOMPARE(d.picker->saturation(), 255);
    QCOMPARE(d.luminancePicker->value(), 255);
    // A further digit is refused; deleting the whole text makes the component 0.
    d.editRed->end(false);
    // The cursor was put at the end without a selection; with the text still selected, the 7 would
    // replace it instead of being a fourth digit.
    QTest::keyClick(d.editRed, Qt::Key_7);
    QCOMPARE(d.editRed->text(), QStringLiteral("255"));
    d.editRed->selectAll();
    QTest::keyClick(d.editRed, Qt::Key_Delete);
    QCOMPARE(d.editRed->text(), QString());
    // Green and blue are already 0, so an empty red field leaves black.
    QCOMPARE(inputColors().colorBoxBG_Sel, QColor(0, 0, 0));
}

void TestInputColorsDialog::standardAllThenCancelRestoresStart()
{
    // A copy, not a reference: it has to stay unchanged while the dialog edits the shared set.
    const InputColors start = inputColors();
    int result = 0;
    colorDialogForPInputLines d(nullptr, InputColors::defaults(), &result);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(d.buttonStandardAll, Qt::LeftButton);
    QVERIFY(inputColors() == InputColors::defaults());
    QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
    QVERIFY(inputColors() == start);
    QCOMPARE(result, 0);
    QVERIFY(!d.isVisible());
}

void TestInputColorsDialog::okSavesToSettingsAndReadsBack()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vesk.ini"));
    // Registered before the call below, because showInputColorsDialog() returns only once the
    // dialog is closed; the clicks have to happen while it runs.
    onNextModal<colorDialogForPInputLines>([](colorDialogForPInputLines *d) {
        chooseObject(*d, 7); // "Text (Titel)"
        typeInto(d->editRed, QStringLiteral("12"));
        typeInto(d->editGreen, QStringLiteral("34"));
        typeInto(d->editBlue, QStringLiteral("56"));
        QTest::mouseClick(d->buttonOk, Qt::LeftButton);
    });
    QCOMPARE(showInputColorsDialog(InputColors::defaults()), 1);
    QCOMPARE(inputColors().colorTitelText, QColor(12, 34, 56));
    const InputColors edited = inputColors();
    QVERIFY(saveInputColors(ini));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    QVERIFY(content.contains("[colors_input]"));
    // The components are written as two hex digits each: 12 is 0c, 34 is 22 and 56 is 38.
    QVERIFY(content.contains("colorTitelText = #0c2238"));

    // Without this reset the comparison after loading would hold even if nothing were read.
    inputColors() = InputColors::defaults();
    QVERIFY(loadInputColors(ini));
    QVERIFY(inputColors() == edited);

    // Abbrechen through the command: 0, nothing kept.
    onNextModal<colorDialogForPInputLines>([](colorDialogForPInputLines *d) {
        QTest::mouseClick(d->buttonStandardAll, Qt::LeftButton);
        QTest::mouseClick(d->buttonCancel, Qt::LeftButton);
    });
    QCOMPARE(showInputColorsDialog(InputColors::defaults()), 0);
    QVERIFY(inputColors() == edited);
}

// The transfer program rewrites vesk.ini in its own layout, where "#" starts a comment: the
// colours saved here must still read back afterwards.
void TestInputColorsDialog::colorsSurviveTheTransferProgramsSave()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vesk.ini"));
    InputColors edited = InputColors::defaults();
    edited.colorTitelText = QColor(12, 34, 56);
    edited.colorBoxBG = QColor(200, 201, 202);
    inputColors() = edited;
    QVERIFY(saveInputColors(ini));
    {
        // The block ends the IniFile's life before the file is opened again below.
        P5::IniFile transfer(ini, false);
        QVERIFY(transfer.isLoaded());
        transfer.setGroup(QStringLiteral("XML-Dateien"));
        transfer.writeEntry(QStringLiteral("Prefix"), QStringLiteral("P"));
        QVERIFY(transfer.save());
    }
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The pattern starts at the blank before "=", so it holds however far the layout pads the key
    // names, and it includes the CR LF line end.
    QVERIFY(f.readAll().contains(" = #0c2238\r\n"));
    // The same QFile is opened again further down for writing, which fails on a file still open.
    f.close();
    inputColors() = InputColors::defaults();
    QVERIFY(loadInputColors(ini));
    QCOMPARE(inputColors().colorTitelText, QColor(12, 34, 56));
    QCOMPARE(inputColors().colorBoxBG, QColor(200, 201, 202));
    QVERIFY(inputColors() == edited);

    // Saved by an earlier transfer program, the colour stands in the comment of an empty value.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written as raw bytes to fix the layout exactly: nothing but blanks before "#", and a blank
    // between "#" and the digits. c8c9ca is (200, 201, 202), and the loader must find it there.
    f.write("[colors_input]\r\ncolorBoxBG     =            # c8c9ca\r\n"
            "colorTitelText =            # 0c2238\r\n");
    f.close();
    inputColors() = InputColors::defaults();
    QVERIFY(loadInputColors(ini));
    QCOMPARE(inputColors().colorTitelText, QColor(12, 34, 56));
    QCOMPARE(inputColors().colorBoxBG, QColor(200, 201, 202));
}

VESK_TEST(TestInputColorsDialog)
#include "tst_inputcolorsdialog.moc"
