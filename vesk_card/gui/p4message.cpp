// The message box of the card lookup program, steered by tags written into its text.
#include "p4message.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <climits>

namespace P4 {

namespace {
// Shows a box steered by tags in the text given to parseTags(), which sets icon, title, modality
// and display time and leaves the tags in the text. showMessage() then waits for an answer if the
// text asks a question, and otherwise shows the box and returns at once. Both waiting calls,
// exec() and execButtonText(), go through runModal(), which leaves the real click in m_clicked.
// Buttons are told apart by object name or position, because their texts get rewritten.
const QString kCancelName = QStringLiteral("Cancel");
const QString kYesName = QStringLiteral("&Yes");

bool containsInfoTag(const QString &lowerText)
{
    return lowerText.contains(QStringLiteral("<info>")) || lowerText.contains(QStringLiteral("<information>"));
}
} // namespace

Message::Message(QWidget *parent)
    : QMessageBox(parent)
{
    setObjectName(QStringLiteral("P4Message"));
    // setStyle() does not take ownership, so the style is made a child of the box and deleted with
    // it.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows"))) {
        style->setParent(this);
        setStyle(style);
    }
    // QMessageBox makes itself modal; these boxes are not unless a tag says so. Setting the
    // modality resets the window flags, so they come after it.
    setWindowModality(Qt::NonModal);
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint
                   | Qt::WindowStaysOnTopHint);
    setTextFormat(Qt::RichText);
    setIcon(NoIcon);

    // The position fixes the number: index 0, 1, 2 is button 1, 2, 3 in setButtonText() and
    // exec(). resizeEvent() relies on the order too, since each set shows the first ones.
    m_buttons[0] = addButton(Ok);
    m_buttons[0]->setObjectName(QStringLiteral("OK"));
    m_buttons[1] = addButton(Cancel);
    m_buttons[1]->setObjectName(kCancelName);
    m_buttons[2] = addButton(Yes);
    m_buttons[2]->setObjectName(kYesName);
    for (QPushButton *b : m_buttons) {
        if (b->objectName() == kCancelName || b->objectName() == kYesName)
            b->hide();
    }
    // Only a real click counts for exec(); QMessageBox reports a closed box as its escape button.
    connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton *b) { m_clicked = b; });
    setFocus();
}

void Message::setButtons(int code)
{
    // Only codes above 3 are ignored; any other code first makes every button visible again.
    if (code > 3)
        return;
    const QList<QPushButton *> all = findChildren<QPushButton *>();
    for (QPushButton *b : all)
        b->setVisible(true);

    switch (code) {
    case 0:
        for (QPushButton *b : all)
            b->hide();
        break;
    case 1:
        for (QPushButton *b : all) {
            if (b->objectName() == kCancelName || b->objectName() == kYesName)
                b->hide();
        }
        m_buttons[0]->setAutoDefault(true);
        setDefaultButton(m_buttons[0]);
        m_buttons[0]->setFocus();
        break;
    case 2:
        for (QPushButton *b : all) {
            if (b->objectName() == kYesName)
                b->hide();
        }
        m_buttons[0]->setDefault(false);
        m_buttons[0]->setAutoDefault(false);
        m_buttons[1]->setAutoDefault(true);
        setDefaultButton(m_buttons[1]);
        m_buttons[1]->setFocus();
        // This text decides the result as well: exec() returns 0 for a button whose text contains
        // "abbrechen", whatever its number.
        m_buttons[1]->setText(QStringLiteral("Abbrechen"));
        break;
    case 3:
        for (int i = 0; i < 2; ++i) {
            m_buttons[i]->setDefault(false);
            m_buttons[i]->setAutoDefault(false);
        }
        m_buttons[2]->setAutoDefault(true);
        setDefaultButton(m_buttons[2]);
        m_buttons[2]->setFocus();
        // In this set the second button is an ordinary answer, for which exec() returns 2; the
        // third one cancels and gives 0, not 3.
        m_buttons[1]->setText(QStringLiteral("Anderes"));
        m_buttons[2]->setText(QStringLiteral("Abbrechen"));
        break;
    }
}

void Message::parseTags(const QString &text)
{
    const QString lower = text.toLower();

    // Each test stands on its own, so a later icon wins over an earlier one.
    setIcon(NoIcon);
    if (containsInfoTag(lower))
        setIcon(Information);
    if (lower.contains(QStringLiteral("<warn>")) || lower.contains(QStringLiteral("<warning>")))
        setIcon(Warning);
    if (lower.contains(QStringLiteral("<critic>")) || lower.contains(QStringLiteral("<critical>")))
        setIcon(Critical);

    static const QRegularExpression timeTag(QStringLiteral("<(\\d+)>"));
    const QRegularExpressionMatch time = timeTag.match(text);
    // Without a time tag the earlier display time stays. A number too large for int becomes
    // INT_MAX instead of wrapping: 3000000000 gives 2147483647.
    if (time.hasMatch()) {
        bool ok = false;
        const qlonglong ms = time.captured(1).toLongLong(&ok);
        m_displayTime = ok && ms <= INT_MAX ? int(ms) : INT_MAX;
    }

    static const QRegularExpression titleTag(QStringLiteral("<title:.+>"));
    const QRegularExpressionMatch title = titleTag.match(lower);
    if (title.hasMatch()) {
        // Found in the lower-cased text, cut from the text as written (same positions).
        const int start = title.capturedStart() + 7;
        // The pattern only proves that a closing bracket follows; the title ends at the first one.
        // For a tag at position 0 with the title Karte, start is 7 and end is 12.
        const int end = text.indexOf(QLatin1Char('>'), start);
        setWindowTitle(text.mid(start, end - start));
    } else {
        setWindowTitle(QStringLiteral("Meldung"));
    }

    if (lower.contains(QStringLiteral("<modal>")))
        setModal(true);
    if (lower.contains(QStringLiteral("<question>"))) {
        setModal(true);
        setIcon(Question);
        // Has to run before the texts are set, as it writes "Abbrechen" on the second button. With
        // "Nein" there instead, exec() returns 2 for a no and 0 for a closed box.
        setButtons(2);
        setButtonText(1, QStringLiteral("Ja"));
        setButtonText(2, QStringLiteral("Nein"));
    }
    // The tags stay in the text, since showMessage() and focusOutEvent() look for them there.
    setText(text);
}

int Message::effectiveTime(int ms)
{
    bool ok = false;
    // With 50 in the variable, 5000 becomes 50 and 20 stays 20. An unset, non-numeric or negative
    // value caps nothing.
    const int cap = qEnvironmentVariableIntValue("VESK_CARD_MESSAGE_MS", &ok);
    return ok && cap >= 0 && cap < ms ? cap : ms;
}

void Message::showRaised(int ms)
{
    show();
    raise();
    activateWindow();
    if (!isModal())
        QTimer::singleShot(effectiveTime(ms), this, [this] { close(); });
}

int Message::showMessage()
{
    if (text().toLower().contains(QStringLiteral("<question>")))
        return exec();
    if (m_displayTime != 0)
        showRaised(m_displayTime);
    else
        show();
    return -1;
}

void Message::runModal()
{
    // A click from an earlier run must not answer this one. The base class is named below because
    // the overridden exec() calls this method.
    m_clicked = nullptr;
    QMessageBox::exec();
}

int Message::exec()
{
    runModal();
    if (!m_clicked || m_clicked->text().toLower().contains(QStringLiteral("abbrechen")))
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (m_clicked == m_buttons[i])
            return i + 1;
    }
    return 0;
}

QString Message::execButtonText()
{
    runModal();
    for (QPushButton *b : m_buttons) {
        if (m_clicked == b)
            return b->text();
    }
    return QString();
}

void Message::setButtonText(int number, const QString &text)
{
    if (number >= 1 && number <= 3)
        m_buttons[number - 1]->setText(text);
}

QPushButton *Message::button(int index) const
{
    return index >= 0 && index <= 2 ? m_buttons[index] : nullptr;
}

QString Message::buttonText(int index) const
{
    const QPushButton *b = button(index);
    return b ? b->text() : QString();
}

void Message::keyPressEvent(QKeyEvent *event)
{
    // QMessageBox would turn Escape into a click on its escape button, and m_clicked would then
    // name that button. close() leaves it null, so exec() returns 0.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void Message::focusOutEvent(QFocusEvent *event)
{
    emit lostFocus();
    if (containsInfoTag(text().toLower()))
        close();
    QMessageBox::focusOutEvent(event);
}

void Message::resizeEvent(QResizeEvent *event)
{
    QMessageBox::resizeEvent(event);
    int visible = 0;
    for (const QPushButton *b : m_buttons) {
        if (!b->isHidden())
            ++visible;
    }
    if (visible < 1 || visible > 3)
        return;

    // Centre the buttons in the box rather than where the button box's layout put them.
    const QPushButton *first = m_buttons[0];
    const int w = width();
    const int bw = first->width();
    int left[3] = {0, 0, 0};
    if (visible == 1) {
        left[0] = w / 2 - bw / 2;
    } else if (visible == 2) {
        left[0] = w / 2 - bw - 4;
        left[1] = w / 2 + 8;
    } else {
        // With a box 400 wide and buttons 80 wide, x is 200 - 8 - 120 = 72; the buttons start at
        // 72, 160 and 248 and end at 328, leaving 72 on the right too.
        const int x = w / 2 - 8 - (3 * bw) / 2;
        left[0] = x;
        left[1] = x + bw + 8;
        left[2] = x + 2 * bw + 16;
    }
    // The positions above count from the box's left edge, but setGeometry() counts from that of
    // the button's parent, so the parent's offset is taken off.
    const int offset = first->parentWidget()->mapTo(this, QPoint(0, 0)).x();
    const QRect firstGeometry = first->geometry();
    for (int i = 0; i < visible; ++i)
        m_buttons[i]->setGeometry(left[i] - offset, firstGeometry.y(), bw, firstGeometry.height());
}

} // namespace P4

#include "moc_p4message.cpp"
