// The colour sets of the input view and the month calendar, as seen once main runs.
#include "inputcolors.h"
#include "testregistry.h"

#include <QtTest>

// Pins the colours of the input view and the calendar to fixed RGB values and checks that they are
// opaque. Changing one of them on purpose means changing its pair here as well.
class TestInputColors : public QObject
{
    Q_OBJECT

private slots:
    void values()
    {
        namespace I = P5::InputViewColors;
        namespace C = P5::CalendarColors;
        // Each pair holds the actual colour first and the expected one second, the order QCOMPARE
        // uses in its message.
        const QList<QPair<QColor, QColor>> pairs = {
            {I::valueText(), QColor(0, 0, 0)},           {I::editableLine(), QColor(255, 255, 255)},
            {I::readOnlyLine(), QColor(240, 235, 235)},  {I::editorText(), QColor(0, 0, 0)},
            {I::editorBackground(), QColor(255, 250, 250)}, {I::labelText(), QColor(0, 0, 0)},
            {I::currentLabelText(), QColor(220, 0, 0)},  {I::titleText(), QColor(80, 0, 0)},
            {I::viewBackground(), QColor(208, 200, 200)}, {I::currentSection(), QColor(226, 212, 212)},
            {C::selectedDay(), QColor(255, 100, 100)},   {C::otherMonthDay(), QColor(255, 255, 255)},
            {C::workdayHeader(), QColor(120, 120, 180)}, {C::weekendHeader(), QColor(160, 160, 220)},
            {C::dayText(), QColor(0, 0, 0)},             {C::otherMonthDayText(), QColor(140, 140, 170)},
            {C::highlightText(), QColor(250, 250, 250)},
        };
        for (const auto &p : pairs) {
            // A mismatch ends the test at once, so later pairs stay unchecked. The message shows
            // the colours but not which function gave them.
            QCOMPARE(p.first, p.second);
            QCOMPARE(p.first.alpha(), 255);
        }
    }
};

VESK_TEST(TestInputColors)
#include "tst_inputcolors.moc"
