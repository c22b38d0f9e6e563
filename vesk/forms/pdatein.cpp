// PDateIn: date completion, the date keys, the calendar and the German date texts.
#include "pdatein.h"

#include "pcalendar.h"
#include "pinputlinesdata.h"
#include "pcalendardialog.h"
#include "ptip.h"

#include <QKeyEvent>
#include <QLocale>

namespace {

// Turns typed, stepped or chosen entries into a full date. keyPressEvent edits the text itself and
// takes over a date as soon as eight digits stand there; leaving the field runs controlDate, which
// fills in missing parts. Both read the digits through dateFromWork and write a date back through
// displayText. The last valid date stays in m_date when the text is wrong or emptied, so text and
// date value can differ. Weekday tips and warnings share one tip window, and the fixed date for
// today is shared by the date fields.
QDate &todayOverride()
{
    static QDate date;
    return date;
}

// Day from characters 1-2, month from 3-4, year from 5-8 of a work text. Years before 1753 are
// not taken: the entries are dates of living people and their treatments, and a short year that
// slipped through (0008) must be reported, not stored.
QDate dateFromWork(const QString &work)
{
    // An entry that was not completed to eight digits, such as 123, ends here as an invalid date.
    if (work.size() != 8)
        return QDate();
    bool okDay = false, okMonth = false, okYear = false;
    const int day = work.mid(0, 2).toInt(&okDay);
    const int month = work.mid(2, 2).toInt(&okMonth);
    const int year = work.mid(4, 4).toInt(&okYear);
    if (!okDay || !okMonth || !okYear || year < kFirstFormYear)
        return QDate();
    // A day that does not exist, such as 31022008, gives an invalid QDate, so callers must check
    // isValid().
    return QDate(year, month, day);
}

// True for an empty text too, so controlDate treats an empty field like an entry of zeros.
bool consistsOnlyOf(const QString &text, QChar c)
{
    for (const QChar ch : text) {
        if (ch != c)
            return false;
    }
    return true;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString dateToText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + QLatin1Char('.') + twoDigits(date.month()) + QLatin1Char('.')
        + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

// The date value starts as today while the text is still empty, so dateValue() is valid before
// anything is typed.
PDateIn::PDateIn(QWidget *parent, const QString &name)
    : PLineIn(parent, name)
    , m_date(today())
    , m_tip(new PTip(nullptr, QString()))
{
    // Text comes in through typing or the form's paste reader; a drop would set it unread.
    setAcceptDrops(false);
    m_tip->hide();
    // The tip must never take the focus from the field, as losing it completes the date: as a
    // tool-tip window it is never activated.
    m_tip->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
    m_tip->setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    // Hide the weekday tip first: leaving the field may raise a warning tip that must stay.
    connect(this, &PLineIn::lostFocus, m_tip, &QWidget::hide);
    connect(this, &PLineIn::lostFocus, this, &PDateIn::controlDate);
}

PDateIn::~PDateIn()
{
    // The tip window is a top-level window of its own.
    delete m_tip;
}

QDate PDateIn::today()
{
    const QDate fixed = todayOverride();
    return fixed.isValid() ? fixed : QDate::currentDate();
}

void PDateIn::setToday(const QDate &date)
{
    todayOverride() = date;
}

// The C locale gives English names whatever the system language is. An unlisted name is returned
// unchanged.
QString PDateIn::germanWeekday(const QDate &date)
{
    const QString name = QLocale::c().dayName(date.dayOfWeek(), QLocale::LongFormat);
    static const char *const english[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};
    static const char *const german[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag",
                                         "Freitag", "Samstag", "Sonntag"};
    for (int i = 0; i < 7; ++i) {
        if (name == QLatin1String(english[i]))
            return QString::fromLatin1(german[i]);
    }
    return name;
}

QString PDateIn::germanMonth(const QDate &date)
{
    const QString name = QLocale::c().monthName(date.month(), QLocale::ShortFormat);
    struct Entry { const char *platform; const char *shown; };
    // The names are UTF-8 bytes and must be read with fromUtf8; Latin-1 would show the umlaut of
    // March as two characters.
    static const Entry table[] = {
        {"Jan", "Jan."}, {"Feb", "Febr."}, {"Mrz", "M\xc3\xa4rz"}, {"Mar", "M\xc3\xa4rz"},
        {"Apr", "April"}, {"May", "Mai"}, {"Jun", "Juni"}, {"Jul", "Juli"}, {"Aug", "Aug."},
        {"Sep", "Sept."}, {"Okt", "Okt."}, {"Oct", "Okt."}, {"Nov", "Nov."}, {"Dez", "Dez."},
        {"Dec", "Dez."}};
    for (const Entry &e : table) {
        if (name == QLatin1String(e.platform))
            return QString::fromUtf8(e.shown);
    }
    return name;
}

// Besides returning the text it replaces the tool tip. An invalid date returns early and leaves
// the previous tool tip standing.
QString PDateIn::displayText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    setToolTip(twoDigits(date.day()) + QStringLiteral(". ") + germanMonth(date) + QLatin1Char(' ')
               + QString::number(date.year()) + QStringLiteral("  (") + germanWeekday(date)
               + QLatin1Char(')'));
    return dateToText(date);
}

// QLineEdit::clear is not virtual, so a call through a QLineEdit pointer empties the text but not
// the work text.
void PDateIn::clear()
{
    QLineEdit::clear();
    m_workText.clear();
}

// Measured from the field's top left corner: with a line spacing of 15 the tip stands 20 pixels in
// and 35 down.
void PDateIn::placeTip()
{
    m_tip->move(mapToGlobal(QPoint(20, fontMetrics().lineSpacing() + 20)));
}

// Borrows the weekday tip for a warning: no delay and a longer duration for this one showing, then
// the values for weekday tips are put back.
void PDateIn::showMessageTip(const QString &message)
{
    m_tip->setDelay(0);
    m_tip->setDuration(5000);
    placeTip();
    m_tip->setText(message);
    m_tip->adjustSize();
    m_tip->ensurePolished();
    m_tip->showTip();
    m_tip->setDelay(100);
    m_tip->setDuration(2000);
}

void PDateIn::controlDate()
{
    const QDate now = today();
    const QString original = text();
    QString t = original;
    if (consistsOnlyOf(t, QLatin1Char('0')) || consistsOnlyOf(t, QLatin1Char('.'))) {
        setText(QString());
        m_workText.clear();
        return;
    }
    // Pads day and month to two digits so that the dots can be dropped: 1.5 becomes 1.5. then
    // 01.5. then 01.05. and finally 0105. The closing dot must come first, because the month is
    // recognised as one digit by the distance between two dots.
    if (t.contains(QLatin1Char('.'))) {
        if (t.count(QLatin1Char('.')) == 1 && t.size() > 2 && !t.endsWith(QLatin1Char('.')))
            t += QLatin1Char('.');
        if (t.indexOf(QLatin1Char('.')) == 1)
            t.prepend(QLatin1Char('0'));
        if (t.lastIndexOf(QLatin1Char('.')) == t.indexOf(QLatin1Char('.')) + 2)
            t = t.left(2) + QStringLiteral(".0") + t.mid(3);
    }
    const QString d = QString(t).remove(QLatin1Char('.'));
    const int n = d.size();
    if (n == 0) {
        m_workText.clear();
        return;
    }

    const QString y = QString::number(now.year());
    const QString m = twoDigits(now.month());
    QString work;
    if (n >= 8) {
        work = d.left(8);
    } else if (n == 7) {
        // Three digits of the year take this millennium's digit. A completion far ahead ("1.5.197"
        // -> 2197) is a slipped digit, not a date: it is kept for correcting.
        work = d.left(4) + y.left(1) + d.right(3);
        if (!isPlausibleSevenDigitDate(dateFromWork(work), m_birthDate, now)) {
            showMessageTip(original + QStringLiteral(": Falsches Datum !"));
            m_workText = text();
            return;
        }
    } else if (n == 6 || n == 5) {
        // Five or six digits carry a short year: 1.5.8 arrives as 01058, so formFullYear gets year
        // 8, month 5, day 1. The padding keeps the work text at eight characters, which
        // dateFromWork requires.
        work = d.left(4)
               + QString::number(formFullYear(d.mid(4).toInt(), d.mid(2, 2).toInt(), d.left(2).toInt(),
                                              m_birthDate, now))
                     .rightJustified(4, QLatin1Char('0'));
    } else if (n == 4) {
        work = d + y;
    } else if (n == 3) {
        // Three digits are not completed; dateFromWork rejects them below and the entry is
        // reported.
        work = d;
    } else {
        const QString day = n == 1 ? QLatin1Char('0') + d : d;
        if (day.toInt() > now.daysInMonth()) {
            // Kept for correcting: the form refuses to store it, and the stored date stays.
            showMessageTip(original + QStringLiteral(": Falsches Datum !"));
            m_workText = text();
            return;
        }
        work = day + m + y;
        // A day of this month that is still to come means that day of the previous month, as
        // day and month alone mean the last such date that has passed.
        const QDate completed = dateFromWork(work);
        if (completed.isValid() && completed > now) {
            // The year is taken from the shifted date too, since in January the previous month
            // lies in the old year. With today 10.03.2008, 15 becomes 15.02.2008.
            const QDate previous = now.addMonths(-1);
            work = day + twoDigits(previous.month()) + QString::number(previous.year());
        }
    }
    // Day and month without a year mean the last such date: with today 10.03.2008, 1.5 first gives
    // 01.05.2008 and then 01.05.2007.
    if (n == 4) {
        const QDate completed = dateFromWork(work);
        if (completed.isValid() && completed > now)
            work = d + QString::number(now.year() - 1);
    }
    if (n <= 6 && work.size() == 8) {
        // Compared as numbers in the order year, month, day. With today 10.03.2008 the limit is
        // 20090310, so a work text of 01052010 gives 20100501 and moves back to 1910. A birth date
        // moves back as soon as its year is after this one.
        const qlonglong entered = QString(work.mid(4, 4) + work.mid(2, 2) + work.mid(0, 2)).toLongLong();
        const qlonglong yearAhead = qlonglong(now.year() + 1) * 10000 + now.month() * 100 + now.day();
        if (entered > yearAhead || (m_birthDate && work.mid(4, 4).toInt() > now.year()))
            work = work.left(4) + QString::number(work.mid(4, 4).toInt() - 100).rightJustified(4, QLatin1Char('0'));
    }

    // Only a valid date replaces m_date and the text. A future date is taken over and reported as
    // well; an invalid one leaves both as they were.
    const QDate date = dateFromWork(work);
    if (date.isValid()) {
        m_date = date;
        setText(displayText(date));
        if (date > now)
            showMessageTip(text() + QStringLiteral(": Falsches Datum (zukünftig!)"));
    } else {
        showMessageTip(original + QStringLiteral(": Falsches Datum !"));
    }
    m_workText = text();
}

void PDateIn::setInput()
{
    setFocus();
    // Completes the typed text first so that the calendar opens on it; after a rejected entry it
    // opens on the last valid date.
    controlDate();
    PCalendarDialog dialog(this);
    if (m_date.isValid())
        dialog.calendar()->setDate(m_date);
    if (dialog.exec() == QDialog::Accepted) {
        m_date = dialog.calendar()->selectedDate();
        setText(displayText(m_date));
    }
    m_workText = text();
    setFocus();
}

void PDateIn::setWorkTextDate()
{
    m_workText = QString(text()).remove(QLatin1Char('.'));
    const QDate date = dateFromWork(m_workText);
    if (date.isValid())
        m_date = date;
}

void PDateIn::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Without the keypad flag, plus and minus on the number pad count as pressed without modifiers
    // and step by days.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    event->accept();
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        setText(QString());
        m_workText.clear();
        return;
    }
    if (key == Qt::Key_Space) {
        setInput();
        return;
    }
    if ((mods == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_V))
        || key == Qt::Key_Tab) {
        // An ignored event goes on to the parent widget, so copying, pasting and Tab are not
        // handled by this field.
        event->ignore();
        return;
    }
    if (isReturn(event)) {
        emit pressedReturnKey();
        return;
    }
    // Deleting goes on below so that work text, date and tip follow the changed text; moving the
    // cursor changes nothing and ends here.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(event);
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    // A modifier pressed alone must not bring up the weekday tip.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return;

    QString typed = event->text();
    if (typed == QLatin1String(","))
        typed = QStringLiteral(".");
    // The typed character replaces a selection; the text without it decides what may be typed.
    QString current = text();
    int cursor = cursorPosition();
    if (hasSelectedText()) {
        cursor = selectionStart();
        current.remove(cursor, selectedText().size());
    }
    if (typed == QLatin1String(".") && current.count(QLatin1Char('.')) >= 2)
        return;
    const bool digit = isDigitText(typed);
    // The changes were made on a copy, so a refused character leaves text and selection untouched.
    // The text can grow to twelve characters.
    if ((digit || typed == QLatin1String(".")) && current.size() < 12) {
        current.insert(cursor, typed);
        setText(current);
        // setText puts the cursor at the end; typing in the middle needs it back behind the new
        // character.
        setCursorPosition(cursor + 1);
    }
    setWorkTextDate();

    if (key == Qt::Key_H || key == Qt::Key_T) {
        m_date = today();
        setText(displayText(m_date));
        m_workText = QString(text()).remove(QLatin1Char('.'));
        return;
    }

    const bool plus = key == Qt::Key_Plus || typed == QLatin1String("+");
    const bool minus = key == Qt::Key_Minus || typed == QLatin1String("-");
    if (plus || minus) {
        if (!m_date.isValid())
            m_date = today();
        const int step = plus ? 1 : -1;
        QDate next;
        // Plain steps a day, Ctrl a month, Shift a year; other combinations leave next invalid and
        // the date unmoved. Qt shortens the day where needed: 31.01.2008 plus a month is
        // 29.02.2008.
        if (mods == Qt::NoModifier)
            next = m_date.addDays(step);
        else if (mods == Qt::ControlModifier)
            next = m_date.addMonths(step);
        else if (mods == Qt::ShiftModifier)
            next = m_date.addYears(step);
        if (next.isValid()) {
            m_date = next;
            setText(displayText(m_date));
        }
    }
    m_workText = text();
    if (!m_date.isValid())
        return;
    m_tip->hide();
    m_tip->setFocusPolicy(Qt::NoFocus);
    placeTip();
    // The tip names m_date, so during an unfinished entry it still shows the last valid date.
    m_tip->setText(germanWeekday(m_date) + QStringLiteral(", den ") + twoDigits(m_date.day())
                   + QStringLiteral(". ") + germanMonth(m_date) + QLatin1Char(' ')
                   + QString::number(m_date.year()));
    m_tip->adjustSize();
    m_tip->ensurePolished();
    m_tip->showTip();
}

#include "moc_pdatein.cpp"
