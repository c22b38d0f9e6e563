// List colours: the file "rgb_list" and the colour dialog driven through its widgets.
#include "colordialogforpdatalist.h"
#include "listcolors.h"
#include "pcoloredit.h"
#include "pcolorluminancepicker.h"
#include "pcolorpicker.h"
#include "programfolder.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// One distinct colour for each of the seven places, so a swapped or shifted place shows up in a
// comparison. At each place the colour differs from the standard one as well; the black stands
// fourth here, while the standard black is the third, the text colour.
ListColorSet someColours()
{
    return {QColor(1, 2, 3),   QColor(16, 32, 48), QColor(255, 255, 255), QColor(0, 0, 0),
            QColor(10, 0, 0),  QColor(0, 10, 0),   QColor(0, 0, 10)};
}

} // namespace

// The list and tree colours are program-wide values reached through functions that hand out a
// reference, so a test sets them by assignment and a dialog changes them behind its back. The
// tests depend on this sharing: they act on a file or a dialog and then read the global colours to
// see the effect.
class TestListColors : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. Without it the colours left
    // by one test would be the starting point of the next, and comparisons with the standard set
    // would depend on the order of the tests.
    void init()
    {
        listColors() = standardListColors();
        treeColors() = standardListColors();
    }

    void standardColoursAtStart()
    {
        const ListColorSet &s = standardListColors();
        QCOMPARE(s[ListColorFirstRowBackground], QColor(250, 250, 220));
        QCOMPARE(s[ListColorSecondRowBackground], QColor(205, 200, 200));
        QCOMPARE(s[ListColorText], QColor(0, 0, 0));
        QCOMPARE(s[ListColorMarkedText], QColor(255, 0, 0));
        QCOMPARE(s[ListColorTriangle], QColor(175, 170, 170));
        QCOMPARE(s[ListColorMarkedTriangle], QColor(185, 0, 0));
        QCOMPARE(s[ListColorVerticalLines], QColor(180, 180, 180));
    }

    // Goes through the file in both directions. Each part is written as two hex digits, so
    // QColor(1, 2, 3) becomes #010203 and QColor(16, 32, 48) becomes #102030. The text is trimmed
    // before comparing, which leaves the line end open.
    void saveWritesOneLineAndLoadReadsIt()
    {
        TestSupport::TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("rgb_list"));
        listColors() = someColours();
        QVERIFY(saveListColors(path));
        QCOMPARE(folder.read(QStringLiteral("rgb_list")).trimmed(),
                 QByteArray("#010203,#102030,#ffffff,#000000,#0a0000,#000a00,#00000a"));

        // Back to other colours first, else the comparison after loading would hold even if
        // nothing was read.
        listColors() = standardListColors();
        loadListColors(path);
        QCOMPARE(listColors(), someColours());
        // Loading sets the list colours only; the main window copies them to the trees.
        QCOMPARE(treeColors(), standardListColors());
        // The triangle is the fifth place, and the fifth of someColours() is QColor(10, 0, 0).
        copyListColorsToTrees();
        QCOMPARE(treeColor(ListColorTriangle), QColor(10, 0, 0));

        setProgramFolder(folder.path());
        QCOMPARE(listColorFileName(), folder.path() + QStringLiteral("rgb_list"));
    }

    // A valid file has seven colours. The second row has the right count, but its fourth name is
    // no colour: the three good names before it must not be taken over either.
    void badFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("six names") << QByteArray("#010203,#010203,#010203,#010203,#010203,#010203");
        QTest::newRow("one name not a colour")
            << QByteArray("#010203,#010203,#010203,Kaffee,#010203,#010203,#010203");
        QTest::newRow("empty") << QByteArray();
    }

    // init() has set the standard colours, and #010203 is none of them, so even a partly applied
    // file would be noticed. The second load names a file that was never written and must leave
    // the colours alone too.
    void badFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("rgb_list"), content));
        loadListColors(folder.file(QStringLiteral("rgb_list")));
        QCOMPARE(listColors(), standardListColors());
        loadListColors(folder.file(QStringLiteral("fehlt")));
        QCOMPARE(listColors(), standardListColors());
    }

    // Covers a blank after a comma, a colour name instead of hex digits and a CR LF line end. The
    // seven entries are the standard colours in the order of the set, so the load has to replace
    // all of someColours().
    void loadAcceptsNamesAndBlanks()
    {
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(QStringLiteral("rgb_list"),
                             "#fafadc, #cdc8c8,black,#ff0000,#afaaaa,#b90000,#b4b4b4\r\n"));
        listColors() = someColours();
        loadListColors(folder.file(QStringLiteral("rgb_list")));
        QCOMPARE(listColors(), standardListColors());
    }

    // The folder is missing, so opening fails whatever rights the test runs with.
    void unwritableFileReportsFailure()
    {
        QVERIFY(!saveListColors(QStringLiteral("/nonexistent-folder/rgb_list")));
    }

    void dialogEditsColoursLive()
    {
        colorDialogForPDataList dialog(standardListColors());
        QCOMPARE(dialog.itemList()->count(), 7);
        QCOMPARE(dialog.itemList()->item(0)->text(), QStringLiteral("Hintergrund erste Zeilen"));
        QCOMPARE(dialog.itemList()->item(6)->text(), QStringLiteral("Vertikalen Linien"));
        dialog.show();
        // The clicks below need a laid-out window: item rectangles and picker points are taken
        // from the real geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Pick "Markierter Text" and type a new red value: the program-wide colour follows.
        QListWidget *items = dialog.itemList();
        // The click goes to the viewport because visualItemRect() is given in its coordinates.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualItemRect(items->item(ListColorMarkedText)).center());
        QCOMPARE(dialog.redEdit()->text(), QStringLiteral("255"));
        // With the old text selected the first key replaces it; otherwise 17 would be added to the
        // 255.
        dialog.redEdit()->selectAll();
        QTest::keyClicks(dialog.redEdit(), QStringLiteral("17"));
        QCOMPARE(listColor(ListColorMarkedText), QColor(17, 0, 0));
        QCOMPARE(dialog.redEdit()->text(), QStringLiteral("17"));
        // Emptying a field while typing counts as 0 and leaves the field empty.
        dialog.redEdit()->selectAll();
        QTest::keyClick(dialog.redEdit(), Qt::Key_Backspace);
        QCOMPARE(listColor(ListColorMarkedText), QColor(0, 0, 0));
        QCOMPARE(dialog.redEdit()->text(), QString());

        // A click into the hue/saturation field changes hue and saturation, keeps the value.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualItemRect(items->item(ListColorTriangle)).center());
        // The value is the largest of the three parts, 175 for the standard triangle colour (175,
        // 170, 170). Hue 120 with full saturation at that value is about (0, 175, 0).
        const int valueBefore = listColor(ListColorTriangle).value();
        PColorPicker *picker = dialog.picker();
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->pointOf(120, 255));
        const QColor picked = listColor(ListColorTriangle);
        // A click hits a whole pixel, so hue and saturation get a small tolerance. The value is
        // not touched by the picker and must match exactly.
        QVERIFY2(qAbs(picked.hsvHue() - 120) <= 3, qPrintable(picked.name()));
        QVERIFY(picked.hsvSaturation() >= 250);
        QCOMPARE(picked.value(), valueBefore);
        QCOMPARE(dialog.greenEdit()->text().toInt(), picked.green());
        // Only the chosen colour changed.
        QCOMPARE(listColor(ListColorFirstRowBackground), QColor(250, 250, 220));

        dialog.standardButton()->click();
        QCOMPARE(listColors(), standardListColors());
        // The triangle is still the chosen item, so the red field must have followed the reset to
        // 175.
        QCOMPARE(dialog.redEdit()->text(), QStringLiteral("175"));

        QTest::keyClicks(dialog.blueEdit(), QString()); // nothing typed: no change
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The button restores the set passed to the constructor. Passing someColours() while the
    // standard set is in force tells the two apart.
    void standardButtonRestoresGivenColours()
    {
        colorDialogForPDataList dialog(someColours());
        dialog.standardButton()->click();
        QCOMPARE(listColors(), someColours());
    }

    // The colours in force before the dialog was built come back, not the ones passed to it. Here
    // both sets differ, and the button first makes the passed set active so that there is
    // something to undo.
    void cancelRestoresColoursFromBefore()
    {
        listColors() = someColours();
        colorDialogForPDataList dialog(standardListColors());
        dialog.standardButton()->click();
        QCOMPARE(listColors(), standardListColors());
        dialog.cancelButton()->click();
        QCOMPARE(listColors(), someColours());

        colorDialogForPDataList again(standardListColors());
        again.show();
        again.standardButton()->click();
        // Escape must take the same way back as the Cancel button; QDialog turns the key into a
        // reject.
        QTest::keyClick(&again, Qt::Key_Escape);
        QCOMPARE(listColors(), someColours());
    }

    void editListColorsRunsModalDialog()
    {
        listColors() = someColours();
        // editListColors() does not return until its dialog is closed, so the clicks have to be
        // queued beforehand. The timer fires inside the dialog's own event loop, where the dialog
        // is the active modal widget.
        QTimer::singleShot(0, []() {
            auto *dialog = qobject_cast<colorDialogForPDataList *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->standardButton()->click();
            dialog->okButton()->click();
        });
        QVERIFY(editListColors(standardListColors()));
        QCOMPARE(listColors(), standardListColors());
    }
};

VESK_TEST(TestListColors)
#include "tst_listcolors.moc"
