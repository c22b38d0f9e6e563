// P5::InputView through its events: editing into the record, leaving date and price lines,
// choice and check lines, masking, keys, mouse, sections, layout and defaults.
#include "calendar.h"
#include "combobox.h"
#include "edit.h"
#include "formfixture.h"
#include "inputcolors.h"
#include "message.h"
#include "testregistry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using P5::InputView;

namespace {
struct ViewDeleter
{
    void operator()(InputView *v) const { delete v; }
};
using ViewPtr = std::unique_ptr<InputView, ViewDeleter>;

// Returns a visible view that the caller owns. It may not be active or painted yet, so tests wait
// for the active window where focus counts and for exposure where geometry or painting does.
ViewPtr shownView(int width = 420, int height = 500)
{
    ViewPtr view(FormFixture::makeView());
    view->resize(width, height);
    view->show();
    return view;
}

// Types any text, also beyond ASCII, as key events carrying the characters.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // The event carries the character as its text, and the key code is filled in for digits
        // alone. Only presses are sent, without releases, which is enough for typing.
        QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Reads from record 0, where the line number of the form is also the column of the value.
QString cell(const InputView &v, int line)
{
    return v.tableData()->value(0, line);
}
} // namespace

class TestInputView : public QObject
{
    Q_OBJECT

private:
    // Texts of the message boxes shown during the current test, filled by the hook that init()
    // sets.
    QStringList m_messages;

private slots:
    // Qt Test calls init() before each test function and each data row, and cleanup() after it.
    // The hook notes the text and closes the box at once, so that no message waits for a user.
    void init()
    {
        m_messages.clear();
        P5::Message::setShowHook([this](P5::Message *box) {
            m_messages << box->text();
            box->close();
        });
    }

    void cleanup()
    {
        // The hook refers to this object and its list, so it is taken away before the next test
        // sets its own.
        P5::Message::setShowHook({});
    }

    void fillPadsWithEmptyTexts()
    {
        ViewPtr view(FormFixture::makeView());
        QCOMPARE(view->tableData()->columnCount(), 12);
        // A new record starts empty even where the definition has a default. Defaults come in with
        // clearAllValues().
        QCOMPARE(cell(*view, 0), QString()); // not the default "Muster"
        QCOMPARE(view->tableData()->views(), QList<InputView *>{view.get()});
    }

    void sharedRecord()
    {
        // Two views on one record: a change in one repaints the other; the last one deletes it.
        InputView *first = FormFixture::makeView();
        auto *second = new InputView;
        second->setDataStruct(first->dataStruct());
        // Passing true enters the view in the record's list. Record and definition survive the
        // deletion of first because second is still in that list.
        second->setTableData(first->tableData(), true);
        P5::TableData *data = first->tableData();
        QCOMPARE(data->views().size(), 2);
        delete first;
        QCOMPARE(data->views(), QList<InputView *>{second});
        QCOMPARE(second->dataStruct()->fieldCount(), 12);

        // A view that only uses another's record may end before or after it.
        auto *user = new InputView;
        // A view that borrows the data is not entered in the list and so does not keep the record
        // alive.
        user->useDataOf(second);
        QCOMPARE(user->tableData(), data);
        QCOMPARE(data->views(), QList<InputView *>{second});
        // The listed view goes first here, so the borrowing view is destroyed after the record's
        // last owner and must not rely on the record while it ends.
        delete second;
        delete user;

        // A view given another record leaves the list of the first.
        InputView *moving = FormFixture::makeView();
        auto *keeper = new InputView;
        keeper->setDataStruct(FormFixture::makeDefinition());
        P5::TableData *old = moving->tableData();
        keeper->setTableData(old, true);
        // The old record stays alive through keeper, which is why its list can still be read after
        // moving has changed over.
        moving->setTableData(new P5::TableData, true);
        QCOMPARE(old->views(), QList<InputView *>{keeper});
        delete moving;
        delete keeper;
    }

    void typingReachesTheRecord()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setFocusLine(0);
        QVERIFY(view->edit()->isVisible());
        typeText(view->edit(), QStringLiteral("Müller"));
        // The record already holds the text while the line is still being edited. Storing does not
        // wait until the line is left.
        QCOMPARE(cell(*view, 0), QStringLiteral("Müller"));
    }

    // Escape takes back what was typed on the line since the editor came to it; a line left
    // and edited again keeps what was stored when it was left.
    void escapeRestoresTheLine()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->tableData()->setValue(0, 0, QStringLiteral("Meier"));
        view->setFocusLine(0);
        // The typed text is added at the end, so the cursor stands behind the existing value when
        // the editor comes to a line.
        typeText(view->edit(), QStringLiteral("xyz"));
        QCOMPARE(cell(*view, 0), QStringLiteral("Meierxyz"));
        QTest::keyClick(view->edit(), Qt::Key_Escape);
        QCOMPARE(cell(*view, 0), QStringLiteral("Meier"));
        QCOMPARE(view->edit()->text(), QStringLiteral("Meier"));

        // Leaving with Tab makes Meiers the new starting point. The later Escape removes the t and
        // does not go back to Meier.
        typeText(view->edit(), QStringLiteral("s"));
        QTest::keyClick(view->edit(), Qt::Key_Tab);
        QCOMPARE(cell(*view, 0), QStringLiteral("Meiers"));
        view->setFocusLine(0);
        typeText(view->edit(), QStringLiteral("t"));
        QTest::keyClick(view->edit(), Qt::Key_Escape);
        QCOMPARE(cell(*view, 0), QStringLiteral("Meiers"));
    }

    void leavingDateAndPriceLinesCompletesThem()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Next year's two digits: a plain date stays in this century, a birth date goes back one.
        const int next = QDate::currentDate().year() + 1;
        // Two digits are needed for the date to be read as day, month and year. If next year is
        // 2027, the typed text is 010127, which the birth line turns into 01.01.1927.
        const QString yy = QString::number(next % 100).rightJustified(2, QLatin1Char('0'));
        view->setFocusLine(1);
        QTest::keyClicks(view->edit(), QStringLiteral("0101") + yy);
        QTest::keyClick(view->edit(), Qt::Key_Tab);
        QCOMPARE(view->currentLine(), 2);
        QCOMPARE(cell(*view, 1), QStringLiteral("01.01.") + QString::number(next - 100));

        // Tab has already brought the editor to the price line, so the keys go there. The line is
        // left by setFocusLine() this time, which must complete the value just as Tab does.
        QTest::keyClicks(view->edit(), QStringLiteral("12.5"));
        view->setFocusLine(4);
        QCOMPARE(cell(*view, 2), QStringLiteral("12.50"));

        view->setFocusLine(11);
        QTest::keyClicks(view->edit(), QStringLiteral("0101") + yy);
        view->setFocusLine(0);
        // 1 January of next year is at most a year away, so the plain date keeps its century.
        QCOMPARE(cell(*view, 11), QStringLiteral("01.01.") + QString::number(next));

        // An empty price stays empty; one that is no number (it cannot be typed, but can come
        // in from elsewhere) is kept and reported.
        view->setFocusLine(2);
        view->edit()->clear();
        view->setFocusLine(0);
        QCOMPARE(cell(*view, 2), QString());
        QVERIFY(m_messages.isEmpty());
        view->setFocusLine(2);
        // The minus inside could not be typed here, so the text is set directly.
        view->edit()->setText(QStringLiteral("1-2"));
        view->setFocusLine(0);
        QCOMPARE(cell(*view, 2), QStringLiteral("1-2"));
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("keine Zahl")));
    }

    void readOnlyLinesAreNeverCurrent()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QSignalSpy titles(view.get(), &InputView::titleChanged);
        // A direct jump to a read-only line has no effect: no line becomes current and no signal
        // is sent.
        view->setFocusLine(3);
        QCOMPARE(view->currentLine(), -1);
        QCOMPARE(titles.count(), 0);

        view->setFocusLine(2);
        QTest::keyClick(view->edit(), Qt::Key_Tab); // the editor's Tab does not skip
        QCOMPARE(view->currentLine(), 2);
        QTest::keyClick(view.get(), Qt::Key_Return); // the view's Return does
        QCOMPARE(view->currentLine(), 4);
        // A choice line shows the combo box in place of the text editor, so one of the two is
        // hidden when the current line changes kind.
        QVERIFY(view->combo()->isVisible());
        QVERIFY(!view->edit()->isVisible());
        QTest::keyClick(view->combo(), Qt::Key_Up); // handed to the view
        QCOMPARE(view->currentLine(), 2);
        QTest::keyClick(view->edit(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(view->currentLine(), 1);
    }

    void sections()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QSignalSpy titles(view.get(), &InputView::titleChanged);
        view->setFocusLine(0);
        view->setFocusLine(1);
        // The signal comes with each of the two moves, although both lines belong to section 0, so
        // a receiver must cope with the same section number again.
        QCOMPARE(titles.count(), 2); // also within one section
        QCOMPARE(titles.at(1).at(0).toInt(), 0);

        view->gotoTitel(1); // all read-only: on to the next section
        QCOMPARE(view->currentLine(), 8);
        QCOMPARE(view->currentTitle(), 2);
        // PageUp goes to the read-only section before, which again leads on to line 8.
        QTest::keyClick(view->edit(), Qt::Key_PageUp);
        QCOMPARE(view->currentLine(), 8);
        view->setFocusLine(0);
        QTest::keyClick(view->edit(), Qt::Key_PageDown);
        QCOMPARE(view->currentLine(), 8);

        // A form whose last section is all read-only: nothing happens.
        auto *ds = new P5::DataStruct;
        P5::FieldDef ro = FormFixture::field(0, QStringLiteral("A"), QStringLiteral("a"));
        ro.readonly = true;
        ds->addTitle({FormFixture::field(0, QStringLiteral("B"), QStringLiteral("b"))}, QStringLiteral("Eins"));
        ds->addTitle({ro}, QStringLiteral("Zwei"));
        ViewPtr small(new InputView);
        small->setDataStruct(ds);
        small->setTableData(new P5::TableData, true);
        // No section follows the last one, so the search for an editable line ends without a
        // result and the current line stays at -1.
        small->gotoTitel(1);
        QCOMPARE(small->currentLine(), -1);
    }

    void choiceLines()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setFocusLine(4);
        QCOMPARE(view->combo()->items(), (QStringList{"männlich", "weiblich", "divers"}));
        // An empty value is shown as the first entry and fieldValue() reports that entry, while
        // the record itself stays empty until the user picks something.
        QCOMPARE(view->combo()->currentIndex(), 0);
        QCOMPARE(cell(*view, 4), QString()); // filling the box wrote nothing back
        QCOMPARE(view->fieldValue(QStringLiteral("sex")), QStringLiteral("männlich"));

        view->combo()->setCurrentIndex(2);
        // The record holds the index as text, not the entry. fieldValue() translates it, and
        // returns the stored index when its second argument is true.
        QCOMPARE(cell(*view, 4), QStringLiteral("2"));
        QCOMPARE(view->fieldValue(QStringLiteral("sex")), QStringLiteral("divers"));
        QCOMPARE(view->fieldValue(QStringLiteral("sex"), true), QStringLiteral("2"));

        // A stored index outside the list neither crashes nor turns into an entry.
        view->tableData()->setValue(0, 4, QStringLiteral("7"));
        // Leaving the line and coming back makes the box load the value again. Index 7 has no
        // entry among three, so nothing is selected and the 7 is kept in the record.
        view->setFocusLine(0);
        view->setFocusLine(4);
        QCOMPARE(view->combo()->currentIndex(), -1);
        QCOMPARE(cell(*view, 4), QStringLiteral("7"));
        QCOMPARE(view->fieldValue(QStringLiteral("sex")), QStringLiteral("7"));
        QCOMPARE(view->shownValue(4), QStringLiteral("7"));
        // repaint() paints at once, so a bad index used while painting would show up within this
        // test.
        view->repaint();
    }

    // A check field is true for a number other than 0, so -3 is true. The word "true" is no number
    // and gives false.
    void fieldValues_data()
    {
        QTest::addColumn<QString>("dbname");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("check 0") << "active" << "0" << "false";
        QTest::newRow("check 1") << "active" << "1" << "true";
        QTest::newRow("check -3") << "active" << "-3" << "true";
        QTest::newRow("check text") << "active" << "true" << "false";
        QTest::newRow("text as stored") << "name" << " a b " << " a b ";
        QTest::newRow("unknown name") << "nosuch" << "x" << "";
        QTest::newRow("case-sensitive name") << "Name" << "x" << "";
    }

    void fieldValues()
    {
        QFETCH(QString, dbname);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        ViewPtr view(FormFixture::makeView());
        const int line = dbname == QLatin1String("active") ? 5 : 0;
        view->tableData()->setValue(0, line, stored);
        QCOMPARE(view->fieldValue(dbname), expected);
    }

    void passwordsAreMasked()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->tableData()->setValue(0, 6, QStringLiteral("geheim"));
        // The masked text has as many characters as the password but not its letters. The editor
        // and fieldValue() still hold the real text, since masking concerns the display alone.
        QCOMPARE(view->shownValue(6).size(), 6);
        QVERIFY(!view->shownValue(6).contains(QStringLiteral("geheim")));
        view->setFocusLine(6);
        QCOMPARE(view->edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(view->edit()->text(), QStringLiteral("geheim"));
        QCOMPARE(view->fieldValue(QStringLiteral("pw")), QStringLiteral("geheim"));
    }

    void clearAllValues()
    {
        ViewPtr view(FormFixture::makeView());
        view->tableData()->setValue(0, 0, QStringLiteral("x"));
        view->tableData()->setValue(0, 3, QStringLiteral("y"));
        // Without an argument, editable lines get their defaults and read-only ones keep their
        // values. With true the read-only lines are reset as well.
        view->clearAllValues();
        QCOMPARE(cell(*view, 0), QStringLiteral("Muster"));
        QCOMPARE(cell(*view, 3), QStringLiteral("y")); // read-only stays
        QCOMPARE(cell(*view, 4), QStringLiteral("1"));
        view->clearAllValues(true);
        QCOMPARE(cell(*view, 3), QStringLiteral("K-1"));
        // One more value makes the record longer than the twelve fields of the definition, and
        // clearAllValues() then leaves it alone.
        view->tableData()->appendValues({QStringLiteral("extra")});
        view->tableData()->setValue(0, 0, QStringLiteral("x"));
        view->clearAllValues(true); // record of the wrong size: nothing
        QCOMPARE(cell(*view, 0), QStringLiteral("x"));
    }

    void mouse()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, view->labelRect(0).center());
        QCOMPARE(view->currentLine(), -1);
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, view->valueRect(3).center());
        QCOMPARE(view->currentLine(), -1); // read-only
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, view->valueRect(0).center());
        QCOMPARE(view->currentLine(), 0);
        QVERIFY(view->edit()->isVisible());
        // A press on a choice line opens its list at once.
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, view->valueRect(4).center());
        QCOMPARE(view->currentLine(), 4);
        QTRY_VERIFY(view->combo()->view()->isVisible());
        // Closes the list so that no popup is left open when the view is deleted.
        view->combo()->hidePopup();
    }

    void chooserButtonsOnlyOnEditableLines()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_COMPARE(view->buttonRects().size(), 4); // birth, folder, colour, date
        for (const QRect &r : view->buttonRects())
            QVERIFY(view->valueRect(1).contains(r) || view->valueRect(8).contains(r)
                    || view->valueRect(10).contains(r) || view->valueRect(11).contains(r));
    }

    void chooserButtonOpensTheDateDialog()
    {
        ViewPtr view = shownView();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_COMPARE(view->buttonRects().size(), 4);
        QRect button;
        // The rectangles carry no line number, so the button of the date line is found by its
        // position inside that line's value area.
        for (const QRect &r : view->buttonRects())
            if (view->valueRect(11).contains(r))
                button = r;
        QVERIFY(!button.isNull());
        // As with any modal dialog, its answers must be queued before the click that leads to it,
        // because the click does not return until the dialog has closed.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<P5::CalendarDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<P5::CalendarDialog *>(QApplication::activeModalWidget());
            QCOMPARE(dialog->calendar()->date(), QDate::currentDate()); // empty line: today
            // Right moves the calendar by one day, so the line ends up with tomorrow's date.
            QTest::keyClick(dialog->calendar(), Qt::Key_Right);
            QTest::keyClick(dialog->calendar(), Qt::Key_Return);
        });
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, button.center());
        QCOMPARE(view->currentLine(), 11);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, button.center());
        QCOMPARE(cell(*view, 11), QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(view->edit()->isVisible());
    }

    // The view paints with the input view colour set: background, the band of the current
    // section, the current label, the shared editor and the read-only panel.
    void paintsWithTheColourSet()
    {
        namespace I = P5::InputViewColors;
        ViewPtr view = shownView(420, 500);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, view->valueRect(0).center());
        QCOMPARE(view->currentLine(), 0);
        const QImage image = view->grab().toImage();
        auto at = [&image](const QPoint &p) { return QColor(image.pixel(p)); };
        const QRect band = view->lineRect(1);
        QCOMPARE(at(QPoint(band.left() + 1, band.center().y())), I::currentSection());
        const QRect other = view->lineRect(7); // in the next section: plain background
        QCOMPARE(at(QPoint(other.left() + 1, other.center().y())), I::viewBackground());
        QCOMPARE(view->edit()->palette().color(view->edit()->backgroundRole()),
                 I::editorBackground());
        QCOMPARE(view->edit()->palette().color(view->edit()->foregroundRole()), I::editorText());
        // Smoothed text has many mixed shades at its edges, so the label area is searched for one
        // pixel of the pure colour.
        bool redLabel = false;
        const QRect label = view->labelRect(0);
        for (int x = label.left(); x <= label.right() && !redLabel; ++x)
            for (int y = label.top(); y <= label.bottom() && !redLabel; ++y)
                redLabel = at(QPoint(x, y)) == I::currentLabelText();
        QVERIFY(redLabel);
    }

    void layout()
    {
        ViewPtr view = shownView(420, 500);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const int lh = view->lineHeight();
        // Title row 0, lines in rows 1.., a free row and the next title row between sections.
        QCOMPARE(view->lineRect(0).top(), lh);
        QCOMPARE(view->lineRect(6).top(), 7 * lh);
        QCOMPARE(view->lineRect(7).top(), 10 * lh);
        // The half-width note shares its row with the colour line.
        QCOMPARE(view->lineRect(9).top(), view->lineRect(10).top());
        // The width of the scroll bar is taken off even while the bar is hidden, so lines do not
        // change their width when it appears. A half-width line begins in the middle of what
        // remains.
        const int column = 420 - view->scrollBar()->width();
        QCOMPARE(view->lineRect(10).left(), column / 2);
        QVERIFY(view->valueRect(0).left() > view->labelRect(0).right());
        QVERIFY(!view->scrollBar()->isVisible());
    }

    void scrollBarOnlyWhenTooTall()
    {
        ViewPtr view = shownView(420, 120);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->scrollBar()->isVisible());
        const int lh = view->lineHeight();
        // The second number of the last entry serves as the total count of rows. Content height
        // less the 120 visible pixels is then the furthest the view can scroll.
        const int rows = view->titleRows().isEmpty() ? 0 : view->titleRows().last().second;
        QCOMPARE(view->scrollBar()->maximum(), rows * lh - 120);
        view->setFocusLine(10);
        // Tab leads to the last line, which lies below the visible part, so the view must scroll
        // by itself and keep the bar in step.
        QTest::keyClick(view->edit(), Qt::Key_Tab);
        QCOMPARE(view->currentLine(), 11);
        QVERIFY(view->scrollPos() > 0);
        QCOMPARE(view->scrollBar()->value(), view->scrollPos());
        // The editor moved with the line and lies inside the view.
        QVERIFY(view->rect().contains(view->edit()->geometry()));
    }

    void labelsCarryTheSuffix()
    {
        ViewPtr view(FormFixture::makeView());
        // The suffix is set before the view is shown and counts towards the label width.
        view->setText(QStringLiteral(":"));
        view->resize(420, 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QFontMetrics fm(view->font());
        QVERIFY(view->labelRect(0).width() >= fm.horizontalAdvance(QStringLiteral("Geburtsdatum:")));
    }
};

VESK_TEST(TestInputView)
#include "tst_inputview.moc"
