// PLineButtonIn: a text field with a chooser button, base of the folder and file fields.
#pragma once

#include <QFrame>

class PLineIn;
class QPushButton;

// A sunken panel holding a frameless PLineIn named "edit" and a chooser button at its right. The
// button and Ctrl+Space in the field run setInput(), which the subclasses fill with their chooser.
class PLineButtonIn : public QFrame
{
    Q_OBJECT
public:
    explicit PLineButtonIn(QWidget *parent = nullptr, const QString &name = QString());

    QString text() const;
    // The inner field (the form reaches the line edit of folder and file lines through it).
    PLineIn *lineEdit() const { return m_edit; }
    QPushButton *button() const { return m_button; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Builds the chooser and calendar button: 30 pixels wide, three dark-red dots, no focus.
    static QPushButton *makeChooserButton(QWidget *parent, const QString &toolTip);

public slots:
    void setText(const QString &text);
    void setReadOnly(bool readOnly);
    // Gives the focus to the inner field. Hides QWidget::setFocus; the inner field is also the
    // focus proxy, so QWidget::setFocus reaches it as well.
    void setFocus();

protected slots:
    virtual void setInput() {}

signals:
    // Return or Enter in the inner field (the key still reaches the field).
    void pressedReturnKey();
    // After every mouse press in the inner field, with this widget.
    void sendThis(QWidget *field);

protected:
    void resizeEvent(QResizeEvent *event) override;

    PLineIn *m_edit;
    QPushButton *m_button;
};
