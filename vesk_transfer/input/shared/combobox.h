// P5::ComboBox: the selection box of the input forms, reporting navigation keys as signals.
#pragma once

#include <QComboBox>

namespace P5 {

// Not editable. Tab, Shift+Tab, Return, PageUp/PageDown, Escape, F3-F6 and Ctrl with the arrows
// are reported as signals and never move the focus; Up and Down go to the owner through sendKey()
// and leave the current item alone. The popup list is kept wide enough for its longest item, up
// to maxPopupWidth (outside 0..1200: 1200) unless the box itself is wider.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    void setMaxPopupWidth(int width) { m_maxPopupWidth = width; }
    int maxPopupWidth() const { return m_maxPopupWidth; }

    // Each append refits the popup width; items added otherwise do not.
    void addItem(const QString &text, const QVariant &userData = QVariant());
    void addItem(const QIcon &icon, const QString &text, const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    void fitPopupWidth();
    QStringList items() const;

signals:
    void pressedEscapeKey();
    void pressedTabKey();
    void pressedReturnKey();
    void pressedShiftTabKey();
    void pressedCtrlUpKey();
    void pressedCtrlDownKey();
    void pressedPageUp();
    void pressedPageDown();
    void pressedF3Key();
    void pressedF4Key();
    void pressedF5Key();
    void pressedF6Key();
    void sendKey(QKeyEvent *event);
    void clicked();
    void doubleClicked(const QString &text);
    void activated(const QString &text, P5::ComboBox *box);

public slots:
    void activate(const QString &text);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maxPopupWidth = -1;
};

} // namespace P5
