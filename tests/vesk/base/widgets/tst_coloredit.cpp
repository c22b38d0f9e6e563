// PColorEdit key rules and the two colour pickers.
#include "pcoloredit.h"
#include "pcolorluminancepicker.h"
#include "pcolorpicker.h"
#include "testregistry.h"

#include <QSignalSpy>
#include <QtTest>

// Covers the entry field for one colour part, which takes 0 to 255, and the two pickers. For the
// pickers it matters who makes the change: the mouse brings signals, while setColor() from the
// program stays silent.
class ColourPickersTest : public QObject
{
    Q_OBJECT

private slots:
    void colourEditKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("keys"); // typed text; "\b" Backspace, "\x7f" Delete
        QTest::addColumn<QString>("result");
        QTest::newRow("digits") << "" << 0 << false << "255" << "255";
        // The whole text after the key is judged: 256 is over 255, so the 6 is refused and "25"
        // stays.
        QTest::newRow("256 refused") << "25" << 2 << false << "6" << "25";
        // The digit goes in after the 2, and 215 is still within the limit.
        QTest::newRow("digit at the cursor") << "25" << 1 << false << "1" << "215";
        // In front of the text the 9 would make 925, so nothing changes.
        QTest::newRow("inserted digit over limit") << "25" << 0 << false << "9" << "25";
        QTest::newRow("letters and signs refused") << "12" << 2 << false << "a-. " << "12";
        QTest::newRow("typing over a selection") << "255" << 3 << true << "7" << "7";
        // The 3 replaces the selected 99, the first 0 makes 30, and the second is refused because
        // 300 is too large.
        QTest::newRow("selection replaced, then limit") << "99" << 2 << true << "300" << "30";
        QTest::newRow("backspace") << "123" << 3 << false << "\b" << "12";
        QTest::newRow("delete over a selection") << "123" << 0 << true << "\x7f" << "";
    }

    void colourEditKeys()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(bool, selectAll);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        PColorEdit e;
        e.setText(start);
        e.setCursorPosition(cursor);
        // Comes after the cursor is placed, because setCursorPosition() would clear a selection.
        if (selectAll)
            e.selectAll();
        // Backspace and Delete stand in the text as control characters and are sent as real keys;
        // everything else is typed as a character.
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(&e, Qt::Key_Backspace);
            else if (c == QChar(0x7f))
                QTest::keyClick(&e, Qt::Key_Delete);
            else
                QTest::keyClick(&e, c.toLatin1());
        }
        QCOMPARE(e.text(), result);
    }

    void colourEditMovesCursorAndSignals()
    {
        PColorEdit e;
        QSignalSpy changed(&e, &QLineEdit::textChanged);
        QTest::keyClicks(&e, "12");
        QCOMPARE(e.cursorPosition(), 2);
        QTest::keyClick(&e, Qt::Key_Home);
        // A leading zero is accepted and kept, as 012 is still 12. The cursor has to move behind
        // it, to 1.
        QTest::keyClick(&e, '0');
        QCOMPARE(e.text(), QStringLiteral("012"));
        QCOMPARE(e.cursorPosition(), 1);
        // Three typed digits bring three signals; the Home key changes no text.
        QCOMPARE(changed.count(), 3);
    }

    void hueSaturationField()
    {
        PColorPicker p;
        p.resize(200, 150);
        p.show();
        QCOMPARE(p.hue(), 150);
        QCOMPARE(p.saturation(), 255);
        QSignalSpy newCol(&p, &PColorPicker::newCol);
        p.setColor(30, 100);
        // Setting the colour from the program must not send newCol, or two linked pickers could
        // keep triggering each other.
        QCOMPARE(newCol.count(), 0);

        QTest::mousePress(&p, Qt::LeftButton, Qt::NoModifier, p.pointOf(240, 128));
        QCOMPARE(newCol.count(), 1);
        // Some 200 pixels stand for 360 hues, so one pixel covers nearly two of them; the
        // tolerance of 3 takes up this rounding.
        QVERIFY(qAbs(newCol.at(0).at(0).toInt() - 240) <= 3);
        QVERIFY(qAbs(newCol.at(0).at(1).toInt() - 128) <= 3);
        // Dragging beyond the field stays at its edge.
        QMouseEvent drag(QEvent::MouseMove, QPoint(-50, 500), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&p, &drag);
        // The point is left of the field and below it, so both hue and saturation end at 0.
        QCOMPARE(newCol.last(), QList<QVariant>({0, 0}));
    }

    void luminanceBar()
    {
        PColorLuminancePicker l;
        l.resize(24, 140);
        l.show();
        QCOMPARE(l.value(), 100);
        QSignalSpy hsv(&l, &PColorLuminancePicker::signalHsv);
        QSignalSpy newHsv(&l, &PColorLuminancePicker::newHsv);
        QTest::mousePress(&l, Qt::LeftButton, Qt::NoModifier, QPoint(5, l.yOf(255)));
        // The signal carries hue, saturation and value. The first two still have their starting
        // value of 100, while the click at the top value sets the third to 255.
        QCOMPARE(hsv.last(), QList<QVariant>({100, 100, 255}));
        QTest::mousePress(&l, Qt::LeftButton, Qt::NoModifier, QPoint(5, l.yOf(0)));
        QCOMPARE(hsv.last(), QList<QVariant>({100, 100, 0}));

        l.setCol(20, 30); // keeps the value
        // The value is 0 from the last click, and setCol() changes only hue and saturation around
        // it.
        QCOMPARE(newHsv.last(), QList<QVariant>({20, 30, 0}));
        const int before = hsv.count() + newHsv.count();
        l.setColor(1, 2, 3);
        // setColor() sets all three parts without either signal, yet the new value 3 is in place
        // afterwards.
        QCOMPARE(hsv.count() + newHsv.count(), before);
        QCOMPARE(l.value(), 3);
    }
};

VESK_TEST(ColourPickersTest)
#include "tst_coloredit.moc"
