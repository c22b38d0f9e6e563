// P5::Message: the message box of the transfer and validator programs, driven by tags in its text.
#pragma once

#include <QMessageBox>

#include <functional>

class QPushButton;

namespace P5 {

// A QMessageBox whose text carries tags that choose the icon ("<info>", "<warn>", "<critic>"),
// a closing time ("<3000>"), the title ("<title:...>"), modality ("<modal>") and a yes/no question
// ("<question>"). The tags stay in the rich text and are not displayed. The box always owns the
// three buttons OK, Cancel and Yes (in this order); setButtonTexts chooses which are shown.
// Closing only hides the box; its owner deletes it.
class Message : public QMessageBox
{
    Q_OBJECT
public:
    explicit Message(QWidget *parent = nullptr);

    void parseTags(const QString &text);
    // 0 to 3 buttons: "OK"; "OK", "Abbrechen"; "OK", "Anderes", "Abbrechen". Other counts: nothing.
    void setButtonTexts(int count);
    QPushButton *buttonAt(int position) const;     // 0-based
    QString buttonTextAt(int position) const;       // 0-based
    void setButtonTextAt(int position, const QString &text); // 1-based

    int autoCloseTime() const { return m_autoCloseTime; }

    using QWidget::show;
    // Shows, raises and activates; a box that is not modal closes itself after ms milliseconds.
    void show(int ms);
    // A question runs exec(); anything else is shown (with the closing time of its tag) and -1.
    int showMessage();
    // 1, 2 or 3 for the first, second or third button, 0 for a button reading "Abbrechen".
    // Closing the box counts as the second button.
    int exec() override;
    // The text of the button pressed, or an empty text.
    QString execText();

    // Test seam: called through the event loop each time a box has been shown (modal or not),
    // so a test can read the box and click a button or close it. Empty function: no hook.
    using ShowHook = std::function<void(Message *)>;
    static void setShowHook(ShowHook hook);

signals:
    void lostFocus();
    void clickedOkay();
    void closed();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int positionCode(QAbstractButton *pressed) const;
    void placeButtons();

    int m_autoCloseTime = 0;
    QPushButton *m_buttons[3];
};

} // namespace P5
