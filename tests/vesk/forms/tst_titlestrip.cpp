// Tests of the strip above a form's lines that repeats, per column, the title of the group shown
// at the top of that column: which title, where it stands while rows scroll, the "<<<" mark,
// the rules, the highlighting of the current group, and the forms that have no strip.
#include "inputcolors.h"
#include "pinputlines.h"
#include "ptitlestrip.h"
#include "testregistry.h"

#include <QImage>
#include <QScrollBar>
#include <QtTest>

namespace {

// Groups "Gruppe 1" .. of perGroup text lines each. Rows: title, lines, spacer, title, ...
void buildUnkeyedGroups(PInputLines &form, int groups, int perGroup)
{
    for (int g = 0; g < groups; ++g) {
        form.addTitle(QStringLiteral("Gruppe %1").arg(g + 1));
        for (int i = 0; i < perGroup; ++i)
            form.addLine(QStringLiteral("Feld %1").arg(g * perGroup + i), QString());
    }
}

// Shows the form and lets the delayed column computation of the first show run.
void showFormSettled(PInputLines &form, int w, int h)
{
    form.resize(w, h);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(350);
}

// Resizes so that the viewport gets the given height (the form's frame and margin added).
void setViewportHeight(PInputLines &form, int height)
{
    for (int attempt = 0; attempt < 3 && form.viewport()->height() != height; ++attempt) {
        form.resize(form.width(), form.height() + height - form.viewport()->height());
        QTest::qWait(30);
    }
    QCOMPARE(form.viewport()->height(), height);
}

TitleStripDrawing drawingOf(PInputLines &form)
{
    auto *strip = form.findChild<PTitleStrip *>(QStringLiteral("titleStrip"));
    return strip ? strip->drawing() : TitleStripDrawing();
}

void scrollTo(PInputLines &form, int y)
{
    form.verticalScrollBar()->setValue(y);
    QCOMPARE(form.verticalScrollBar()->value(), y);
}

QStringList textsOf(const QList<TitleStripItem> &items)
{
    QStringList texts;
    for (const TitleStripItem &i : items)
        texts << i.text;
    return texts;
}

bool isTextPixel(QRgb c)
{
    // The title colours are reds; backgrounds are near-grey or yellowish, rules pure grey.
    return qRed(c) - qGreen(c) > 40 && qRed(c) - qBlue(c) > 40;
}

// The first image row in [from, to) that holds a pixel of title text between x0 and x1; -1 if none.
int firstTextRow(const QImage &img, int x0, int x1, int from, int to)
{
    for (int y = from; y < to; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (isTextPixel(img.pixel(x, y)))
                return y;
        }
    }
    return -1;
}

} // namespace

class TestTitleStrip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void formsWithoutStrip();
    void oneColumnFollowsScrolling_data();
    void oneColumnFollowsScrolling();
    void currentGroupHighlight();
    void columnsShowTheirTopGroup();
    void verticalFormatScrollsAllColumns();
    void slidingTitlePixels();
};

void TestTitleStrip::init()
{
    inputColors() = InputColors::defaults();
}

void TestTitleStrip::formsWithoutStrip()
{
    {
        PInputLines form(nullptr, QStringLiteral("NoTitle"));
        buildUnkeyedGroups(form, 2, 3);
        showFormSettled(form, 400, 200);
        QCOMPARE(form.topMargin(), 0);
        QVERIFY(drawingOf(form).clip.isEmpty());
        auto *strip = form.findChild<PTitleStrip *>(QStringLiteral("titleStrip"));
        QVERIFY(strip && !strip->isVisible());
    }
    {
        // Lines before the first title: the first line has no group, so there is nothing to repeat.
        PInputLines form;
        form.addLine(QStringLiteral("ohne Gruppe"), QString());
        buildUnkeyedGroups(form, 2, 3);
        showFormSettled(form, 400, 200);
        QVERIFY(form.topMargin() > 0);
        QVERIFY(drawingOf(form).clip.isEmpty());
    }
    {
        // Horizontal format too low for two rows: neither layout nor strip change.
        PInputLines form;
        buildUnkeyedGroups(form, 3, 4);
        showFormSettled(form, 900, 200);
        QVERIFY(form.isHorizontal() && !form.isOneColumn());
        QVERIFY(!drawingOf(form).items.isEmpty());
        QHash<QWidget *, QPoint> before;
        for (QWidget *row : form.visibleRows())
            before.insert(row, form.rowPosition(row));
        const int columns = form.columnCount();
        setViewportHeight(form, 40);
        form.adjustLines();
        for (QWidget *row : form.visibleRows())
            QCOMPARE(form.rowPosition(row), before.value(row));
        QCOMPARE(form.columnCount(), columns);
        const TitleStripDrawing d = drawingOf(form);
        QVERIFY(d.clip.isEmpty());
        QVERIFY(d.items.isEmpty());
    }
}

// One column of three groups of four lines; rows: T0 I1..I4 S5 T6 I7..I10 S11 T12 I13..I16.
// The title row 0 hides under the strip, so at scroll 0 row 1 is at the top.
void TestTitleStrip::oneColumnFollowsScrolling_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("titleTop"); // relative to the strip's top edge
    QTest::addColumn<bool>("mark");
    QTest::addColumn<int>("ruleTop"); // -1: no rule in the strip

    QTest::newRow("first line at top") << 0 << "Gruppe 1" << 0 << false << -1;
    QTest::newRow("first line half a row up") << 11 << "Gruppe 1" << 0 << false << -1;
    QTest::newRow("first line more than half up") << 12 << "Gruppe 1" << 0 << true << -1;
    QTest::newRow("second line, line above") << 22 << "Gruppe 1" << 0 << true << -1;
    QTest::newRow("spacer at top") << 88 << "Gruppe 1" << 0 << false << -1;
    QTest::newRow("spacer up by row height - 3") << 88 + 19 << "Gruppe 1" << -19 << false << -1;
    QTest::newRow("spacer further up") << 88 + 20 << "Gruppe 1" << -20 << false << 20;
    QTest::newRow("title row at top") << 110 << "Gruppe 2" << 22 << false << 20;
    QTest::newRow("title row sliding in") << 110 + 9 << "Gruppe 2" << 13 << false << 11;
    QTest::newRow("first line of next group") << 132 << "Gruppe 2" << 0 << false << -1;
}

void TestTitleStrip::oneColumnFollowsScrolling()
{
    QFETCH(int, scroll);
    QFETCH(QString, title);
    QFETCH(int, titleTop);
    QFETCH(bool, mark);
    QFETCH(int, ruleTop);

    PInputLines form;
    buildUnkeyedGroups(form, 3, 4);
    showFormSettled(form, 400, 160);
    form.setOneColumn();
    QCOMPARE(form.rowHeight(), 22);
    form.setFocusLine(10); // group 3 is current; the others are drawn plainly
    QTest::qWait(20);
    scrollTo(form, scroll);

    const int fw = form.frameWidth();
    const int vw = form.viewport()->width();
    const TitleStripDrawing d = drawingOf(form);
    QCOMPARE(d.clip, QRect(QPoint(fw, fw), QPoint(fw + vw - 1, fw + form.topMargin() - 1)));
    QVERIFY(d.titleFont.bold());
    QCOMPARE(d.markFont.pointSize(), 8);
    QVERIFY(!d.markFont.bold());

    const QList<TitleStripItem> fills = d.itemsOf(TitleStripItem::Fill);
    QCOMPARE(fills.size(), 1);
    QCOMPARE(fills.first().color, inputColors().colorBoxBG);
    QVERIFY(fills.first().rect.contains(d.clip));

    // The title stands above the input fields, whichever row it comes from.
    const QList<TitleStripItem> titles = d.itemsOf(TitleStripItem::Title);
    QCOMPARE(textsOf(titles), QStringList(title));
    QWidget *field = form.visibleRows().at(1);
    QCOMPARE(titles.first().rect.x(), fw + field->x());
    QCOMPARE(titles.first().rect.y(), fw + titleTop);
    QCOMPARE(titles.first().rect.height(), form.rowHeight());
    QCOMPARE(titles.first().color, inputColors().colorTitelText);

    const QList<TitleStripItem> marks = d.itemsOf(TitleStripItem::Mark);
    QCOMPARE(marks.size(), mark ? 1 : 0);
    if (mark) {
        QCOMPARE(marks.first().text, QStringLiteral("<<<"));
        QVERIFY(marks.first().rect.right() < titles.first().rect.x());
        QVERIFY(marks.first().rect.right() >= titles.first().rect.x() - 6);
    }

    const QList<TitleStripItem> rules = d.itemsOf(TitleStripItem::ShadedLine);
    QCOMPARE(rules.size(), ruleTop < 0 ? 0 : 1);
    if (ruleTop >= 0) {
        QCOMPARE(rules.first().rect.y(), fw + ruleTop);
        QCOMPARE(rules.first().rect.height(), 2);
        QCOMPARE(rules.first().color, QColor(80, 80, 80));
        QVERIFY(rules.first().rect.width() >= vw);
        // A title sliding in stays below its rule.
        if (titleTop > 0)
            QVERIFY(titles.first().rect.y() > rules.first().rect.bottom());
    }
}

void TestTitleStrip::currentGroupHighlight()
{
    PInputLines form;
    buildUnkeyedGroups(form, 3, 4);
    showFormSettled(form, 400, 160);
    form.setOneColumn();
    const InputColors &c = inputColors();

    form.setFocusLine(0);
    QTest::qWait(20);
    scrollTo(form, 0);
    TitleStripDrawing d = drawingOf(form);
    QCOMPARE(d.itemsOf(TitleStripItem::Fill).size(), 1);
    QCOMPARE(d.itemsOf(TitleStripItem::Fill).first().color, c.colorBoxBG_Sel);
    QCOMPARE(d.itemsOf(TitleStripItem::Title).first().color, c.colorMarkText_Sel);

    // The next group's title slides in: below the rule its own plain colours, above the rule the
    // current group's background that the rows above still carry.
    scrollTo(form, 110 + 9);
    d = drawingOf(form);
    QList<TitleStripItem> fills = d.itemsOf(TitleStripItem::Fill);
    QCOMPARE(fills.size(), 2);
    QCOMPARE(fills.at(0).color, c.colorBoxBG);
    QCOMPARE(fills.at(1).color, c.colorBoxBG_Sel);
    const QRect rule = d.itemsOf(TitleStripItem::ShadedLine).first().rect;
    QCOMPARE(fills.at(1).rect.top(), form.frameWidth());
    QCOMPARE(fills.at(1).rect.bottom(), rule.top() - 1);
    QCOMPARE(d.itemsOf(TitleStripItem::Title).first().color, c.colorTitelText);

    // Sliding in its own group's title: highlighted, nothing extra above the rule.
    form.setFocusLine(5);
    QTest::qWait(20);
    scrollTo(form, 110 + 9);
    d = drawingOf(form);
    fills = d.itemsOf(TitleStripItem::Fill);
    QCOMPARE(fills.size(), 1);
    QCOMPARE(fills.first().color, c.colorBoxBG_Sel);
    QCOMPARE(d.itemsOf(TitleStripItem::Title).first().color, c.colorMarkText_Sel);

    // Neither group current: no highlight anywhere.
    form.setFocusLine(10);
    QTest::qWait(20);
    scrollTo(form, 110 + 9);
    d = drawingOf(form);
    fills = d.itemsOf(TitleStripItem::Fill);
    QCOMPARE(fills.size(), 1);
    QCOMPARE(fills.first().color, c.colorBoxBG);
}

// Horizontal format, columns of six rows, two groups of eight lines. Rows T0 I1..I8 S9 T10
// I11..I18: column 1 holds I1..I6 (T0 above it), column 2 I7 I8 S9 T10 I11 I12, column 3 I13..I18;
// the view is narrower than the three columns, so it scrolls sideways.
void TestTitleStrip::columnsShowTheirTopGroup()
{
    PInputLines form;
    buildUnkeyedGroups(form, 2, 8);
    showFormSettled(form, 700, 300);
    form.setColumnWidth(true, 300);
    setViewportHeight(form, 6 * 22);
    form.adjustLines();
    QTest::qWait(20);
    QVERIFY(form.isHorizontal() && !form.isOneColumn());

    const QList<QWidget *> rows = form.visibleRows();
    QCOMPARE(rows.size(), 19);
    const int fw = form.frameWidth();
    const int vw = form.viewport()->width();
    const int s = form.rowPosition(rows.at(7)).x() - form.rowPosition(rows.at(1)).x();
    QVERIFY(s >= 290);
    QCOMPARE(form.rowPosition(rows.at(13)).x(), 2 * s);

    for (const int scroll : {0, 100}) {
        form.horizontalScrollBar()->setValue(scroll);
        QCOMPARE(form.horizontalScrollBar()->value(), scroll);
        const TitleStripDrawing d = drawingOf(form);
        QCOMPARE(d.clip, QRect(QPoint(fw, fw), QPoint(fw + vw - 5, fw + form.topMargin() - 1)));

        const int visible = 3; // each column's strip reaches into the clip at both positions
        QVERIFY(fw + 2 * s - scroll < d.clip.right());
        QVERIFY(fw + s - scroll > d.clip.left());

        const QList<TitleStripItem> fills = d.itemsOf(TitleStripItem::Fill);
        QCOMPARE(fills.size(), visible);
        for (int i = 0; i < visible; ++i)
            QCOMPARE(fills.at(i).rect, QRect(fw + i * s - scroll, fw, s, form.topMargin()));

        const QList<TitleStripItem> titles = d.itemsOf(TitleStripItem::Title);
        const QStringList expected = {QStringLiteral("Gruppe 1"), QStringLiteral("Gruppe 1"),
                                      QStringLiteral("Gruppe 2")};
        QCOMPARE(textsOf(titles), expected.mid(0, visible));
        for (int i = 0; i < visible; ++i) {
            QWidget *top = rows.at(1 + 6 * i);
            QCOMPARE(titles.at(i).rect.x(), fw + i * s - scroll + top->x());
            QCOMPARE(titles.at(i).rect.width(), top->width());
        }
        // Columns 2 and 3 continue a group begun further up.
        const QList<TitleStripItem> marks = d.itemsOf(TitleStripItem::Mark);
        QCOMPARE(marks.size(), visible - 1);
        for (int i = 1; i < visible; ++i)
            QVERIFY(marks.at(i - 1).rect.right() < titles.at(i).rect.x());

        // Two rules of row height + 10 around every column boundary.
        const QList<TitleStripItem> rules = d.itemsOf(TitleStripItem::ShadedLine);
        QCOMPARE(rules.size(), 2 * visible);
        for (int i = 0; i < visible; ++i) {
            const int boundary = fw + (i + 1) * s - scroll;
            QCOMPARE(rules.at(2 * i).rect, QRect(boundary - 5, fw, 2, 22 + 10));
            QCOMPARE(rules.at(2 * i + 1).rect, QRect(boundary, fw, 2, 22 + 10));
        }
    }
}

// Vertical format, three columns of six row places: T0 I1..I4 S5 | T6 I7..I10 S11 | T12 I13..I16
// (each title moves on to the next column). Scrolling moves all columns together.
void TestTitleStrip::verticalFormatScrollsAllColumns()
{
    PInputLines form;
    buildUnkeyedGroups(form, 3, 4);
    showFormSettled(form, 640, 200);
    form.setFormatHV(); // horizontal -> vertical
    QVERIFY(!form.isHorizontal());
    setViewportHeight(form, 44);
    form.setColumnWidth(false, form.viewport()->width() / 2 - 1);
    form.adjustLines();
    QTest::qWait(20);
    const QList<QWidget *> rows = form.visibleRows();
    QCOMPARE(form.rowPosition(rows.at(6)).y(), -22);
    QCOMPARE(form.rowPosition(rows.at(12)).y(), -22);
    QVERIFY(form.rowPosition(rows.at(12)).x() > form.rowPosition(rows.at(6)).x());
    const int fw = form.frameWidth();

    // Scrolled by three rows and 20 pixels: each column's fourth line, more than half up.
    scrollTo(form, 66 + 20);
    TitleStripDrawing d = drawingOf(form);
    QCOMPARE(textsOf(d.itemsOf(TitleStripItem::Title)),
             QStringList({QStringLiteral("Gruppe 1"), QStringLiteral("Gruppe 2"),
                          QStringLiteral("Gruppe 3")}));
    QCOMPARE(d.itemsOf(TitleStripItem::Mark).size(), 3);

    // The spacers reach the top: their groups' titles stand above the fields two rows below;
    // the third column is shorter and shows no title.
    scrollTo(form, 88);
    d = drawingOf(form);
    const QList<TitleStripItem> titles = d.itemsOf(TitleStripItem::Title);
    QCOMPARE(textsOf(titles), QStringList({QStringLiteral("Gruppe 1"), QStringLiteral("Gruppe 2")}));
    QCOMPARE(titles.at(1).rect.x(),
             fw + form.rowPosition(rows.at(7)).x() + rows.at(13)->x());
    QCOMPARE(titles.at(0).rect.y(), fw);
    QVERIFY(d.itemsOf(TitleStripItem::Mark).isEmpty());
    QCOMPARE(d.itemsOf(TitleStripItem::Fill).size(), 2);
}

// The title of the next group moving into the strip, checked on a grab of the form.
void TestTitleStrip::slidingTitlePixels()
{
    PInputLines form;
    buildUnkeyedGroups(form, 3, 4);
    showFormSettled(form, 400, 160);
    form.setOneColumn();
    form.setFocusLine(0); // group 1 current: its background stays above the rule
    QTest::qWait(20);
    const InputColors &c = inputColors();
    const int fw = form.frameWidth();
    const int tm = form.topMargin();
    const int x0 = fw + form.visibleRows().at(1)->x();
    const int x1 = fw + form.viewport()->width() - 10;

    // Title row just at the top: only the rule at the strip's bottom, no text yet.
    scrollTo(form, 110);
    QImage img = form.grab().toImage();
    QCOMPARE(firstTextRow(img, fw + 2, x1, fw, fw + tm), -1);
    QCOMPARE(QColor(img.pixel(x0, fw + 5)), c.colorBoxBG_Sel);
    for (int y : {fw + tm - 2, fw + tm - 1}) {
        const QRgb p = img.pixel(x0, y);
        QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 150);
    }

    // Partly in: the rule moved up, the title's upper part shows under it on its own colours.
    scrollTo(form, 110 + 12);
    img = form.grab().toImage();
    const int ruleY = fw + 22 - 12 - 2;
    for (int y : {ruleY, ruleY + 1}) {
        const QRgb p = img.pixel(x0, y);
        QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 150);
    }
    for (int y = fw; y < ruleY; ++y)
        QCOMPARE(QColor(img.pixel(x0 + 1, y)), c.colorBoxBG_Sel);
    QCOMPARE(firstTextRow(img, fw + 2, x1, fw, ruleY + 2), -1);
    const int textRowHalf = firstTextRow(img, x0, x1, ruleY + 2, fw + tm);
    QVERIFY(textRowHalf > 0);
    QCOMPARE(QColor(img.pixel(x1 - 1, fw + tm - 1)), c.colorBoxBG);

    // Further in: the same title, six pixels higher.
    scrollTo(form, 110 + 18);
    img = form.grab().toImage();
    QCOMPARE(firstTextRow(img, x0, x1, fw, fw + tm), textRowHalf - 6);
}

VESK_TEST(TestTitleStrip)
#include "tst_titlestrip.moc"
