// The colour sets of the input forms: the values once main runs, and the month calendar painting
// with its set (the form view's painting is checked in tst_inputview).
#include "calendar.h"
#include "inputcolors.h"
#include "testregistry.h"

#include <QImage>
#include <QSet>
#include <QtTest>

namespace {
// Renders the widget into an image and collects the distinct colours of its pixels. The alpha byte
// is forced to 0xff because QColor::rgb() also returns opaque values; without that, equal colours
// could fail to match.
QSet<QRgb> paintedColours(QWidget &w)
{
    const QImage image = w.grab().toImage();
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y) | 0xff000000u);
    return seen;
}
} // namespace

// One test compares the colour functions with fixed numbers, the other looks for some of the same
// colours in a rendered calendar. A changed colour value therefore has to be changed in the table
// too, while the painting test follows by itself.
class TestInputColors : public QObject
{
    Q_OBJECT

private slots:
    void values()
    {
        namespace I = P5::InputViewColors;
        namespace C = P5::CalendarColors;
        const QList<QPair<QColor, QColor>> pairs = {
            {I::valueText(), QColor(0, 0, 0)},
            {I::editableLine(), QColor(255, 255, 255)},
            {I::readOnlyLine(), QColor(240, 235, 235)},
            {I::editorText(), QColor(0, 0, 0)},
            {I::editorBackground(), QColor(255, 250, 250)},
            {I::labelText(), QColor(0, 0, 0)},
            {I::currentLabelText(), QColor(220, 0, 0)},
            {I::titleText(), QColor(80, 0, 0)},
            {I::viewBackground(), QColor(208, 200, 200)},
            {I::currentSection(), QColor(226, 212, 212)},
            {C::selectedDay(), QColor(255, 100, 100)},
            {C::otherMonthDay(), QColor(255, 255, 255)},
            {C::workdayHeader(), QColor(120, 120, 180)},
            {C::weekendHeader(), QColor(160, 160, 220)},
            {C::dayText(), QColor(0, 0, 0)},
            {C::otherMonthDayText(), QColor(140, 140, 170)},
            {C::highlightText(), QColor(250, 250, 250)},
        };
        for (const auto &p : pairs) {
            QCOMPARE(p.first, p.second);
            QCOMPARE(p.first.alpha(), 255);
        }
    }

    // The calendar paints its header, selected day and neighbouring months' days in its set.
    void calendarPaintsWithItsSet()
    {
        namespace C = P5::CalendarColors;
        // 1 March 2024 is a Friday, so a week row starting on Sunday or Monday also holds days of
        // February, and the colour for other months gets painted.
        P5::Calendar calendar(nullptr, QDate(2024, 3, 15));
        calendar.resize(280, 240);
        const QSet<QRgb> seen = paintedColours(calendar);
        // One pixel of the exact colour anywhere in the image is enough. On failure the message
        // names the missing colour, for example #ff6464 for the selected day.
        for (const QColor &c :
             {C::selectedDay(), C::otherMonthDay(), C::workdayHeader(), C::weekendHeader()})
            QVERIFY2(seen.contains(c.rgb()), qPrintable(c.name()));
    }
};

VESK_TEST(TestInputColors)
#include "tst_inputcolors.moc"
