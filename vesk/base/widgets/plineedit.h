// PLineEdit: the line editor of table cells and forms, with the keys that leave the cell.
#pragma once

#include <QLineEdit>

// Emits one signal per leaving key (Escape, Down, Up, Tab, Return, Shift+Tab) and lostFocus().
// setMaxLength limits what typing may put in; text set by the program is never cut.
class PLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PLineEdit(QWidget *parent = nullptr);

    // n characters at most by typing; 0 means no limit. Delete, Backspace, Return and Enter pass.
    void setMaxLength(int n);
    int maxLength() const { return m_maxTyped; }

signals:
    void pressedEscapeKey();
    void pressedDownKey();
    void pressedUpKey();
    void pressedOnlyTabKey();
    void pressedOnlyReturnKey();
    void pressedShiftTabKey();
    void lostFocus();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Whether a typed character is welcome at all; number fields narrow this.
    virtual bool acceptsCharacter(QChar c) const;
    bool handleLeavingKey(QKeyEvent *event);

private:
    int m_maxTyped = 0;
};
