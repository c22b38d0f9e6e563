// P5::Button: the plain push button of the transfer program's tool bars and dialogs.
#pragma once

#include <QPushButton>

namespace P5 {

// Dark red text that turns bright red while hovered or focused, a pointing-hand cursor and no
// keyboard focus. A click is re-emitted with up to two attached objects and a text, so that one
// slot can serve many buttons. The objects are not owned.
class Button : public QPushButton
{
    Q_OBJECT
public:
    explicit Button(const QString &text, QWidget *parent = nullptr);
    Button(const QIcon &icon, const QString &text, QWidget *parent = nullptr);

    void setFixedSize(int width, int height);
    void setFirstObject(QObject *object) { m_firstObject = object; }
    void setSecondObject(QObject *object) { m_secondObject = object; }
    void setClickText(const QString &text) { m_clickText = text; }
    QObject *firstObject() const { return m_firstObject; }
    QString clickText() const { return m_clickText; }

signals:
    void clicked(QObject *first, QObject *second, const QString &text);
    void clicked(QObject *first, QObject *second);
    void clicked(QObject *first, const QString &text);
    void clicked(QObject *first);

public slots:
    void sendClicked();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void init();

    QObject *m_firstObject = nullptr;
    QObject *m_secondObject = nullptr;
    QString m_clickText;
};

// Sets the button-text colour of the active group (used by all P5 buttons).
void setButtonTextColor(QWidget *widget, const QColor &color);

} // namespace P5
