/*
 * Shows a message box that is steered by tags inside its own text. parseTags() turns them into
 * icon, title, modality, buttons and an auto-close time; showMessage() then either blocks for an
 * answer or shows the box and returns at once, so it has to come second. The three buttons are
 * created once and kept by position, and an answer is worked out from position and current label.
 * Resize, layout and show events lead to placeButtons(), which restores the box's own button
 * placement.
 */
#include "message.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace P5 {

namespace {

// One hook for all messages of the process, created on first use. An empty hook means that showing
// a message calls nothing.
Message::ShowHook &showHook()
{
    static Message::ShowHook hook;
    return hook;
}

// Expects text already in lower case; "<Info>" would not be found.
bool hasInfoTag(const QString &lower)
{
    return lower.contains(QLatin1String("<info>")) || lower.contains(QLatin1String("<information>"));
}

} // namespace

void Message::setShowHook(ShowHook hook)
{
    showHook() = std::move(hook);
}

Message::Message(QWidget *parent)
    : QMessageBox(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, parent,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    // Added one by one: the standard-buttons flag would create them in enum order instead.
    m_buttons[0] = addButton(QMessageBox::Ok);
    m_buttons[1] = addButton(QMessageBox::Cancel);
    m_buttons[2] = addButton(QMessageBox::Yes);
    // Closing the window counts as pressing this button. In a question it reads "Nein", so exec()
    // then returns 2.
    setEscapeButton(m_buttons[1]);
    // Qt's button box lays its buttons out again whenever it is resized or asked to; the own
    // placement follows each time.
    m_buttons[0]->parentWidget()->installEventFilter(this);

    setObjectName(QStringLiteral("P5Message"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false);
    // Rich text leaves unknown tags such as "<warn>" out of the display, while text() still
    // returns them.
    setTextFormat(Qt::RichText);
    // Only "OK" stays visible (Qt names the others "Cancel" and "&Yes").
    m_buttons[1]->hide();
    m_buttons[2]->hide();
    setFocus(Qt::OtherFocusReason);
}

void Message::parseTags(const QString &text)
{
    const QString lower = text.toLower();

    // Later checks overwrite earlier ones: critical beats warning, warning beats information, and
    // the question tag further down beats all three.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (hasInfoTag(lower))
        icon = QMessageBox::Information;
    if (lower.contains(QLatin1String("<warn>")) || lower.contains(QLatin1String("<warning>")))
        icon = QMessageBox::Warning;
    if (lower.contains(QLatin1String("<critic>")) || lower.contains(QLatin1String("<critical>")))
        icon = QMessageBox::Critical;
    setIcon(icon);

    static const QRegularExpression numberTag(QStringLiteral("<[0-9]+>"));
    const QRegularExpressionMatch number = numberTag.match(text);
    if (number.hasMatch()) {
        const int start = number.capturedStart();
        const int end = text.indexOf(QLatin1Char('>'), start);
        // For "<5000>" at the start of the text, start is 0 and end is 5, so the four characters
        // from index 1 give 5000 milliseconds. A number too large for int gives 0, which means no
        // auto-close.
        m_autoCloseTime = text.mid(start + 1, end - start - 1).toInt();
    }

    // The title tag is found regardless of case, so "<Title:...>" gives its title too.
    static const QRegularExpression titleTag(QStringLiteral("<title:.+>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch title = titleTag.match(text);
    if (title.hasMatch()) {
        const int start = title.capturedStart();
        // The pattern is greedy and may run on to a later tag, so the title ends at the first '>'
        // instead. It is cut from the original text to keep its case; 7 is the length of
        // "<title:".
        const int end = text.indexOf(QLatin1Char('>'), start);
        setWindowTitle(text.mid(start + 7, end - start - 7));
    } else {
        setWindowTitle(QStringLiteral("Meldung"));
    }

    if (lower.contains(QLatin1String("<modal>")))
        setModal(true);
    if (lower.contains(QLatin1String("<question>"))) {
        setModal(true);
        setIcon(QMessageBox::Question);
        // Must come before the two labels, because it writes "OK" and "Abbrechen" itself.
        setButtonTexts(2);
        setButtonTextAt(1, QStringLiteral("Ja"));
        setButtonTextAt(2, QStringLiteral("Nein"));
    }
    // The tags stay in the text: showMessage() and the focus-out rule read them back.
    setText(text);
}

void Message::setButtonTexts(int count)
{
    if (count < 0 || count > 3)
        return;
    // By position: a button relabelled by an earlier call must still count as what it is.
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setVisible(i < count);
    // Cleared on all three first, so that a default left by an earlier call does not compete with
    // the new one.
    for (QPushButton *b : m_buttons) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    QPushButton *focus = nullptr;
    switch (count) {
    case 1:
        m_buttons[0]->setText(QStringLiteral("OK"));
        m_buttons[0]->setAutoDefault(true);
        focus = m_buttons[0];
        break;
    case 2:
        m_buttons[0]->setText(QStringLiteral("OK"));
        m_buttons[1]->setText(QStringLiteral("Abbrechen"));
        focus = m_buttons[1];
        break;
    case 3:
        m_buttons[0]->setText(QStringLiteral("OK"));
        m_buttons[1]->setText(QStringLiteral("Anderes"));
        m_buttons[2]->setText(QStringLiteral("Abbrechen"));
        focus = m_buttons[2];
        break;
    default:
        break;
    }
    // With two or three buttons the last visible one gets default and focus, so Enter in a
    // question picks "Nein". A count of 0 hides all buttons and sets neither.
    if (focus) {
        setDefaultButton(focus);
        focus->setFocus();
    }
}

QPushButton *Message::buttonAt(int position) const
{
    return position >= 0 && position <= 2 ? m_buttons[position] : nullptr;
}

QString Message::buttonTextAt(int position) const
{
    const QPushButton *b = buttonAt(position);
    return b ? b->text() : QString();
}

// Positions count from 1 here, but from 0 in buttonAt() and buttonTextAt(). Others are ignored.
void Message::setButtonTextAt(int position, const QString &text)
{
    if (position >= 1 && position <= 3)
        m_buttons[position - 1]->setText(text);
}

void Message::show(int ms)
{
    QWidget::show();
    raise();
    activateWindow();
    // A modal message gets no timer and stays until it is answered or closed.
    if (isModal())
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QWidget::close);
    timer->start(ms);
}

// Only a question blocks and returns a position code from 0 to 3; everything else returns -1
// immediately.
int Message::showMessage()
{
    if (text().toLower().contains(QLatin1String("<question>")))
        return exec();
    if (m_autoCloseTime != 0)
        show(m_autoCloseTime);
    else
        QWidget::show();
    return -1;
}

// The label decides before the position: after setButtonTexts(3) the codes are 1, 2 and 0, since
// the third button reads "Abbrechen". "Ja" and "Nein" give 1 and 2. No button gives 0.
int Message::positionCode(QAbstractButton *pressed) const
{
    for (int i = 0; i < 3; ++i) {
        if (pressed && pressed == m_buttons[i])
            return pressed->text().toLower().contains(QLatin1String("abbrechen")) ? 0 : i + 1;
    }
    return 0;
}

int Message::exec()
{
    QMessageBox::exec();
    return positionCode(clickedButton());
}

QString Message::execText()
{
    QMessageBox::exec();
    QAbstractButton *pressed = clickedButton();
    for (QPushButton *b : m_buttons)
        if (pressed && pressed == b)
            return b->text();
    return QString();
}

void Message::focusOutEvent(QFocusEvent *event)
{
    emit lostFocus();
    if (hasInfoTag(text().toLower()))
        close();
    QMessageBox::focusOutEvent(event);
}

void Message::resizeEvent(QResizeEvent *event)
{
    QMessageBox::resizeEvent(event);
    placeButtons();
}

void Message::placeButtons()
{
    QList<QPushButton *> visible;
    for (QPushButton *b : m_buttons) {
        // Asks whether the button itself is hidden, so it also works before the message is on
        // screen.
        if (b->isVisibleTo(this)) {
            visible.append(b);
            // This runs on every layout pass; the unique connection keeps one click from emitting
            // clickedOkay several times.
            if (b->text() == QLatin1String("OK"))
                connect(b, &QAbstractButton::clicked, this, &Message::clickedOkay, Qt::UniqueConnection);
        }
    }
    // The buttons sit in Qt's button box; x positions are reckoned in the box's own coordinates.
    const int W = width();
    auto place = [this](QPushButton *b, int x, int y, int w, int h) {
        const int localX = b->parentWidget()->mapFrom(this, QPoint(x, 0)).x();
        b->setGeometry(localX, y, w, h);
    };
    // The widest button sets the common width, so that "Abbrechen" is never cut off.
    int w = 0;
    for (QPushButton *b : visible)
        w = qMax(w, b->width());
    if (visible.size() == 1) {
        QPushButton *b = visible.at(0);
        place(b, W / 2 - b->width() / 2, b->y(), b->width(), b->height());
    } else if (visible.size() == 2) {
        QPushButton *first = visible.at(0);
        const int h = first->height();
        const int y = first->y();
        place(first, W / 2 - w - 4, y, w, h);
        place(visible.at(1), W / 2 + 8, y, w, h);
    } else if (visible.size() == 3) {
        QPushButton *first = visible.at(0);
        const int h = first->height();
        const int y = first->y();
        // With W = 400 and w = 90, x1 is 200 - 135 - 8 = 57; the others start at 155 and 253,
        // leaving 57 on the right too.
        const int x1 = W / 2 - (3 * w) / 2 - 8;
        place(first, x1, y, w, h);
        place(visible.at(1), x1 + w + 8, y, w, h);
        place(visible.at(2), x1 + 2 * w + 16, y, w, h);
    }
}

bool Message::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttons[0]->parentWidget()
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QMetaObject::invokeMethod(this, &Message::placeButtons, Qt::QueuedConnection);
    return QMessageBox::eventFilter(watched, event);
}

void Message::keyPressEvent(QKeyEvent *event)
{
    // Taking the way through close() makes closeEvent() run, so closed() is emitted.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void Message::closeEvent(QCloseEvent *event)
{
    emit closed();
    QMessageBox::closeEvent(event);
}

void Message::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    // Qt's layout may have placed the buttons again while showing.
    placeButtons();
    if (showHook()) {
        QPointer<Message> self(this);
        // Deferred to the event loop, which exec() also runs, so the hook works on a blocking
        // message too. By then the message may be closed or the hook replaced, hence the second
        // check.
        QTimer::singleShot(0, this, [self]() {
            if (self && self->isVisible() && showHook())
                showHook()(self);
        });
    }
}

} // namespace P5

#include "moc_message.cpp"
