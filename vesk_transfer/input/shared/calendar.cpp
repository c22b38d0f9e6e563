/*
 * Draws a month grid around one selected date and lets buttons, keys, mouse and a month popup move
 * that date. The selected date decides which month, week number and highlight are shown; changes
 * to it go through changeDate(), which ignores an invalid date, relabels the month button and
 * repaints. Painting takes its rows from cellRect(), while resizeEvent() places the real child
 * buttons in the top and bottom rows by matching arithmetic. The dialog wraps one calendar and
 * copies its date to a static variable when confirmed, so a caller reads that variable after the
 * dialog was accepted.
 */
#include "calendar.h"

#include "buttonmove.h"
#include "germandates.h"
#include "hbox.h"
#include "inputcolors.h"
#include "popupwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace P5 {

// Default-constructed and therefore invalid until check() stores a date for the first time.
QDate CalendarDialog::chosenDate;

// The date is taken as given: unlike setDate(), an invalid one is not replaced by today, and then
// the month button stays empty and paintEvent() draws only the frame.
Calendar::Calendar(QWidget *parent, const QDate &date)
    : QFrame(parent)
    , m_selectedDate(date)
{
    // Without a focus policy the widget would get no key events from a click or the Tab key, and
    // keyPressEvent() would not run.
    setFocusPolicy(Qt::StrongFocus);
    m_drawFont = font();
    m_monthColour = palette().color(QPalette::Window);
    // Monday comes first, so the index of a name is QDate::dayOfWeek() - 1; paintEvent() relies on
    // this to mark the selected weekday.
    m_dayNames = QStringList{QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                             QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                             QStringLiteral("So")};
    for (int m = 1; m <= 12; ++m)
        m_monthNames << GermanDates::tipMonthName(m);
    // Index 1 is February, because the list starts at 0 while months start at 1.
    m_monthNames[1] = QStringLiteral("Feb.");

    m_yearBackButton = new ButtonRep(this);
    m_yearBackButton->setText(QStringLiteral("<<"));
    m_yearBackButton->setToolTip(QStringLiteral("Ein Jahr zurück"));
    connect(m_yearBackButton, &ButtonRep::downHolded, this, &Calendar::setYminus);

    m_monthBackButton = new ButtonRep(this);
    m_monthBackButton->setText(QStringLiteral("<"));
    m_monthBackButton->setToolTip(QStringLiteral("Ein Monat zurück"));
    connect(m_monthBackButton, &ButtonRep::downHolded, this, &Calendar::setMminus);

    // This button carries the number 0; the twelve buttons inside the popup carry 1 to 12.
    m_monthButton = new ButtonPopup(this, 0);
    m_monthButton->setToolTip(QStringLiteral("Monat ändern"));
    m_monthButton->setCursor(Qt::PointingHandCursor);
    connect(m_monthButton, QOverload<const QPoint &>::of(&ButtonPopup::clicked), this,
            &Calendar::setPopup);

    m_monthForwardButton = new ButtonRep(this);
    m_monthForwardButton->setText(QStringLiteral(">"));
    m_monthForwardButton->setToolTip(QStringLiteral("Ein Monat vorwärts"));
    connect(m_monthForwardButton, &ButtonRep::downHolded, this, &Calendar::setMplus);

    m_yearForwardButton = new ButtonRep(this);
    m_yearForwardButton->setText(QStringLiteral(">>"));
    m_yearForwardButton->setToolTip(QStringLiteral("Ein Jahr vorwärts"));
    connect(m_yearForwardButton, &ButtonRep::downHolded, this, &Calendar::setYplus);

    m_todayButton = new ButtonMove(QStringLiteral("Heute"), this);
    m_todayButton->setToolTip(QStringLiteral("Datum auf heute setzen"));
    m_todayButton->setCursor(Qt::PointingHandCursor);
    connect(m_todayButton, &QPushButton::clicked, this, &Calendar::setToday);

    setWindowTitle(QStringLiteral("Kalender"));
    setMinimumSize(280, 225);
    // The button pointers have no initialiser and resizeEvent() uses six of them, so the buttons
    // must be created before a resize can be delivered.
    resize(280, 225);
    setPalette(QApplication::palette());
    m_monthButton->setText(monthButtonText(m_selectedDate));
}

Calendar::~Calendar()
{
    // The popup is created without a parent, so Qt does not delete it along with the calendar. The
    // QPointer is null if the popup is already gone, and deleting null does nothing.
    delete m_monthPopup;
}

QString Calendar::monthButtonText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const QString year = QString::number(date.year());
    const QString full = GermanDates::monthName(date.month()) + QLatin1Char(' ') + year;
    if (full.size() <= 8)
        return full;
    return GermanDates::shortMonthName(date.month()) + QStringLiteral(". ") + year;
}

QDate Calendar::gridStart(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    // dayOfWeek() is 1 for Monday, so a month starting on Monday is not shifted. For May 2024 the
    // first is a Wednesday (3), the shift is 1 - 3 = -2 days, and the grid starts on 29 April.
    return first.addDays(1 - first.dayOfWeek());
}

void Calendar::setDate(const QDate &date)
{
    changeDate(date.isValid() ? date : QDate::currentDate());
}

// The common end of the date changes. An invalid date leaves the selection as it was, but the
// button text and the picture are still refreshed.
void Calendar::changeDate(const QDate &date)
{
    if (date.isValid())
        m_selectedDate = date;
    m_monthButton->setText(monthButtonText(m_selectedDate));
    repaint();
}

void Calendar::setMonth(int month)
{
    if (month < 1 || month > 12)
        return;
    // Keeps the day of the month where possible and otherwise counts down to the last day that
    // exists: from 31 January, choosing April tries 31 and settles on 30.
    int day = m_selectedDate.day();
    QDate d(m_selectedDate.year(), month, day);
    while (!d.isValid() && day > 1)
        d = QDate(m_selectedDate.year(), month, --day);
    changeDate(d);
    // Takes the keyboard focus back after a choice in the popup, so that the arrow keys work on
    // the calendar again.
    setFocus(Qt::OtherFocusReason);
}

// Builds a new popup on each call and discards the previous one. The point is in the calendar's
// own coordinates, since mapToGlobal() is called on the calendar.
void Calendar::setPopup(const QPoint &point)
{
    delete m_monthPopup;
    m_monthPopup = new PopupWidget(nullptr);
    const int mw = m_monthButton->width();
    const int mh = m_monthButton->height();
    // The popup is a grid of three columns and four rows, about twice as wide as the month button.
    // Dividing before multiplying keeps the columns equal: a width of 94 gives cells of 2 * 31 =
    // 62 and an inner width of 6 * 31 = 186.
    const int cellWidth = 2 * (mw / 3);
    const int cellHeight = mh - (mh % 4);
    auto *inner = new QWidget(m_monthPopup);
    inner->setFixedSize(6 * (mw / 3), 4 * cellHeight);
    if (cellWidth > 0 && cellHeight > 0) {
        for (int i = 0; i < 12; ++i) {
            // Numbers run from 1 to 12, the range setMonth() accepts; i % 3 and i / 3 place
            // January to March in the first row.
            auto *b = new ButtonPopup(inner, i + 1);
            b->setText(m_monthNames.at(i));
            b->setGeometry((i % 3) * cellWidth, (i / 3) * cellHeight, cellWidth, cellHeight);
            connect(b, QOverload<int>::of(&ButtonPopup::clicked), this, &Calendar::setMonth);
            connect(b, QOverload<int>::of(&ButtonPopup::clicked), m_monthPopup.data(),
                    &QWidget::close);
        }
    }
    auto *layout = new QVBoxLayout(m_monthPopup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(inner);
    m_monthPopup->popup(mapToGlobal(point));
}

void Calendar::setYminus()
{
    // Stepping back from 1760 still reaches 1759, and from there the button does nothing. This
    // limit applies to the year button only, not to month steps or keys.
    if (m_selectedDate.year() > 1759)
        changeDate(m_selectedDate.addYears(-1));
}

void Calendar::setYplus()
{
    // The year 3000 may still step to 3001, where the button stops. addYears() turns 29 February
    // into 28 February when the target year has no leap day.
    if (m_selectedDate.year() <= 3000)
        changeDate(m_selectedDate.addYears(1));
}

void Calendar::setMminus()
{
    // addMonths() shortens the day when needed, so 31 March goes to the last day of February;
    // stepping forward again does not bring the 31st back.
    changeDate(m_selectedDate.addMonths(-1));
}

void Calendar::setMplus()
{
    changeDate(m_selectedDate.addMonths(1));
}

void Calendar::setToday()
{
    changeDate(QDate::currentDate());
}

// Row 0 holds the navigation buttons, row 1 the day names, rows 2 to 7 the weeks and row 8 the
// bottom line, which takes whatever height is left.
QRect Calendar::cellRect(int row, int column) const
{
    const int w = width();
    const int h = height();
    const int cw = w / 7;
    const int ch = h / 9;
    const int spareX = w % 7;
    const int spareY = h % 8;
    // The leftmost columns take one spare pixel each. At a width of 283, cw is 40 and spareX is 3,
    // so columns 0 to 2 are 41 wide and column 3 starts at 3 * 40 + 3 = 123.
    const int x = column * cw + qMin(column, spareX);
    const int cellWidth = cw + (column < spareX ? 1 : 0);
    // Spare pixels from the second on make the day-name row and the week rows one pixel taller,
    // from the top; the first only widens the text area of the day-name row.
    auto taller = [spareY](int r) { return spareY > 0 && r >= 1 && r - 1 < spareY - 1 ? 1 : 0; };
    if (row == 0)
        return QRect(x, 0, cellWidth, ch);
    int y = ch;
    for (int r = 1; r < row; ++r)
        y += ch + taller(r);
    if (row >= 8)
        return QRect(x, y, cellWidth, h - y);
    int cellHeight = ch + taller(row);
    if (row == 1 && spareY > 0)
        cellHeight += 1;
    return QRect(x, y, cellWidth, cellHeight);
}

void Calendar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int ch = h / 9;
    const int bw = w / 6;

    // Grows the point size until "99" or the line height reaches its limit, and keeps the size at
    // which the loop stopped. With a row of 25 pixels the height limit is 25 - 6 = 19.
    int size = 5;
    for (; size < 400; ++size) {
        QFont f = m_drawFont;
        f.setPointSize(size);
        const QFontMetrics fm(f);
        if (!(fm.height() < ch - ch / 4 && fm.horizontalAdvance(QStringLiteral("99")) < bw - bw / 5))
            break;
    }
    m_drawFont.setPointSize(size);
    setFont(m_drawFont);

    const int spare = w % 6;
    int x = 0;
    QWidget *buttons[] = {m_yearBackButton, m_monthBackButton, m_monthButton,
                          m_monthForwardButton, m_yearForwardButton};
    // The width is split into sixths, two of them for the month button. The remainder is at most
    // 5, so one extra pixel for each of the first buttons fills the row exactly.
    const int widths[] = {bw, bw, 2 * bw, bw, bw};
    for (int i = 0; i < 5; ++i) {
        const int bwidth = widths[i] + (i < spare ? 1 : 0);
        buttons[i]->setGeometry(x, 0, bwidth, ch);
        x += bwidth;
    }
    // Must equal the top of row 8 in cellRect(), or the today button would not line up with the
    // painted fields beside it. At a height of 230 both give 8 * 25 + 5 = 205.
    const int bottom = 8 * ch + (h % 8 ? h % 8 - 1 : 0);
    m_todayButton->setGeometry(w / 3 + (w % 3 ? 1 : 0), bottom, w / 3 + (w % 3 == 2 ? 1 : 0),
                               h - bottom);
}

void Calendar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_selectedDate.isValid())
        return;
    m_monthButton->setText(monthButtonText(m_selectedDate));
    QPainter p(this);
    p.setFont(m_drawFont);
    const int w = width();

    auto drawCell = [&p](const QRect &r, const QColor &background, const QColor &colour,
                         const QString &text) {
        p.fillRect(r, background);
        p.setPen(colour);
        p.drawText(r, Qt::AlignCenter, text);
    };

    for (int c = 0; c < 7; ++c) {
        // In a very narrow widget the day names stop before the last few pixels at the right edge.
        const QRect r = cellRect(1, c);
        if (r.left() >= w - 5)
            break;
        drawCell(r, c < 5 ? CalendarColors::workdayHeader() : CalendarColors::weekendHeader(),
                 c == m_selectedDate.dayOfWeek() - 1 ? CalendarColors::highlightText()
                                                     : CalendarColors::dayText(),
                 m_dayNames.at(c));
    }

    // Six weeks are 42 cells, enough for any month: at most 6 leading days plus 31 days make 37.
    // The other cells show days of the neighbouring months in their own colours.
    QDate day = gridStart(m_selectedDate);
    for (int row = 2; row < 8; ++row) {
        for (int c = 0; c < 7; ++c, day = day.addDays(1)) {
            const QRect r = cellRect(row, c);
            const bool inMonth = day.month() == m_selectedDate.month();
            if (day == m_selectedDate) {
                const QBrush fill(CalendarColors::selectedDay());
                p.fillRect(r, CalendarColors::selectedDay());
                qDrawWinButton(&p, r, palette(), true, &fill);
                p.setPen(CalendarColors::dayText());
                p.drawText(r, Qt::AlignCenter, QString::number(day.day()));
            } else {
                drawCell(r, inMonth ? m_monthColour : CalendarColors::otherMonthDay(),
                         inMonth ? CalendarColors::dayText() : CalendarColors::otherMonthDayText(),
                         QString::number(day.day()));
            }
        }
    }

    // Only the top and height of this cell are used, because the bottom line is divided into
    // thirds rather than sevenths. The middle third stays unpainted for the today button, whose
    // geometry in resizeEvent() uses the same remainder rule.
    const QRect bottomRow = cellRect(8, 0);
    const int part = w / 3;
    const int spare = w % 3;
    const QRect left(0, bottomRow.top(), part + (spare > 0 ? 1 : 0), bottomRow.height());
    const int rightStart = left.width() + part + (spare > 1 ? 1 : 0);
    const QRect right(rightStart, bottomRow.top(), w - rightStart, bottomRow.height());
    // weekNumber() follows ISO 8601, so days around New Year can belong to a week of the
    // neighbouring year: 1 January 2021 shows week 53.
    drawCell(left, CalendarColors::workdayHeader(), CalendarColors::highlightText(),
             QStringLiteral("Woche: ") + QString::number(m_selectedDate.weekNumber()));
    drawCell(right, CalendarColors::workdayHeader(), CalendarColors::highlightText(),
             m_selectedDate.toString(QStringLiteral("dd.MM.yyyy")));
}

void Calendar::mousePressEvent(QMouseEvent *event)
{
    // A right click must not move the date; it is left to contextMenuEvent().
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->localPos().toPoint();
    const int cw = width() / 7;
    const int ch = height() / 9;
    // A widget narrower than 7 or lower than 9 pixels would otherwise cause a division by zero
    // below.
    if (cw <= 0 || ch <= 0)
        return;
    const int column = pos.x() / cw;
    const int row = pos.y() / ch;
    if (row < 2 || row > 7 || column < 0 || column > 6)
        return;
    // Counts from the first grid day: in May 2024, row 3 and column 2 give 29 April + 9 days = 8
    // May. Clicking a day of a neighbouring month selects it and so switches the grid to that
    // month.
    changeDate(gridStart(m_selectedDate).addDays((row - 2) * 7 + column));
    QFrame::mousePressEvent(event);
}

void Calendar::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int y = qRound(event->localPos().y());
    const int ch = height() / 9;
    // Limits the signal to the week rows; at a height of 225 that means y from 53 to 198. The
    // first press of the double click has already selected the day, so the receiver can read it
    // from date().
    if (y > 2 * ch + 2 && y < height() - ch - 1)
        emit mouseClickClick();
}

void Calendar::contextMenuEvent(QContextMenuEvent *event)
{
    setPopup(event->pos());
}

void Calendar::keyPressEvent(QKeyEvent *event)
{
    QDate d = m_selectedDate;
    switch (event->key()) {
    case Qt::Key_H:
    case Qt::Key_T:
        d = QDate::currentDate();
        break;
    case Qt::Key_Up:
        d = d.addDays(-7);
        break;
    case Qt::Key_Down:
        d = d.addDays(7);
        break;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        d = d.addDays(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        d = d.addDays(-1);
        break;
    case Qt::Key_Home:
        // Home and End stay within the selected week: from Wednesday 15 May 2024, Home gives
        // Monday the 13th and End gives Sunday the 19th.
        d = d.addDays(1 - d.dayOfWeek());
        break;
    case Qt::Key_End:
        d = d.addDays(7 - d.dayOfWeek());
        break;
    case Qt::Key_PageUp:
        // Page Up moves to the later month and Page Down to the earlier one.
        d = d.addMonths(1);
        break;
    case Qt::Key_PageDown:
        d = d.addMonths(-1);
        break;
    default:
        break;
    }
    changeDate(d);
    // Unhandled here means handed on: the dialog around the calendar sees Return and Escape.
    QFrame::keyPressEvent(event);
}

CalendarDialog::CalendarDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Kalender für Datumseingabe"));
    m_calendarBox = new VBox(this);
    m_calendarBox->setFrameStyle(QFrame::Box | QFrame::Raised);
    m_calendarBox->setMargin(0);
    m_calendarBox->setSpacing(0);
    // Each dialog starts at today, not at the date chosen last; a caller wanting another start
    // sets it through calendar().
    m_calendar = new Calendar(m_calendarBox, QDate::currentDate());
    connect(m_calendar, &Calendar::mouseClickClick, this, &CalendarDialog::check);
    m_dialogButtonRow = new HBox(m_calendarBox);
    m_dialogButtonRow->setMargin(0);
    m_dialogButtonRow->setSpacing(0);
    m_okButton = new ButtonMove(QStringLiteral("OK"), m_dialogButtonRow);
    m_cancelButton = new ButtonMove(QStringLiteral("Abbrechen"), m_dialogButtonRow);
    m_dialogButtonRow->setFixedHeight(m_cancelButton->sizeHint().height() + 3);
    connect(m_okButton, &QPushButton::clicked, this, &CalendarDialog::check);
    connect(m_cancelButton, &QPushButton::clicked, this, &CalendarDialog::cancel);
    const QSize size(m_calendar->width() + 30,
                     m_calendar->height() + m_dialogButtonRow->sizeHint().height() + 40);
    resize(size);
    setMinimumSize(size);
    setPalette(QApplication::palette());
}

CalendarDialog::~CalendarDialog() = default;

void CalendarDialog::check()
{
    // Stored before done(), which ends exec() and emits the finishing signals, so whoever reacts
    // to them finds the new date.
    chosenDate = m_calendar->date();
    done(QDialog::Accepted);
}

void CalendarDialog::cancel()
{
    done(QDialog::Rejected);
}

void CalendarDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        cancel();
    else if (event->key() == Qt::Key_Return)
        check();
    // The plain widget handling: QDialog's own would close a second time and let the keypad's
    // Enter press the default button.
    QWidget::keyPressEvent(event);
}

void CalendarDialog::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
}

void CalendarDialog::resizeEvent(QResizeEvent *event)
{
    // The box is not managed by a layout of the dialog, so it has to follow the dialog's size by
    // hand.
    m_calendarBox->resize(event->size());
    QDialog::resizeEvent(event);
}

} // namespace P5

#include "moc_calendar.cpp"
