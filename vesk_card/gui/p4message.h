// The message box of the card lookup program, steered by tags written into its text.
#pragma once

#include <QMessageBox>

class QAbstractButton;
class QPushButton;

namespace P4 {

// A message box whose icon, title, modality, question buttons and display time come from tags in
// its text ("<info>", "<warn>", "<critic>", "<5000>", "<title:...>", "<modal>", "<question>").
// It always owns the three buttons OK, Cancel and Yes (numbered 1 to 3) and hides the ones a button
// set does not use; it can also be shown without any button and then only closes by its timer,
// Escape or the window's close button. Closing only hides the box.
class Message : public QMessageBox
{
    Q_OBJECT

public:
    explicit Message(QWidget *parent = nullptr);

    // Button sets 0 (none), 1 (OK), 2 (OK, Abbrechen), 3 (OK, Anderes, Abbrechen); codes above 3
    // change nothing, a negative code only makes every button visible.
    void setButtons(int code);
    void parseTags(const QString &text);

    // Shows, raises and activates the box; unless it is modal it closes itself after ms.
    void showRaised(int ms);
    // A question runs modally and returns exec()'s result; anything else is shown (raised with the
    // display time when there is one) and -1 is returned.
    int showMessage();
    // 1, 2 or 3 for the button clicked; 0 when the box was closed without one of them or when the
    // clicked button's text contains "abbrechen".
    int exec() override;
    // The text of the clicked button, or an empty text.
    QString execButtonText();

    void setButtonText(int number, const QString &text); // number 1 to 3
    QPushButton *button(int index) const; // index 0 to 2
    QString buttonText(int index) const; // index 0 to 2

    void setDisplayTime(int ms) { m_displayTime = ms; }
    int displayTime() const { return m_displayTime; }

    // The display time actually used: tests cap every time through VESK_CARD_MESSAGE_MS so that
    // no box stands for seconds; the product uses the times as given.
    static int effectiveTime(int ms);

signals:
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void runModal();

    QPushButton *m_buttons[3] = {nullptr, nullptr, nullptr};
    QAbstractButton *m_clicked = nullptr;
    int m_displayTime = 0;
};

} // namespace P4
