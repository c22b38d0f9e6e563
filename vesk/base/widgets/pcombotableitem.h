// PComboTableItem: the choice cell editor.
#pragma once

#include <QComboBox>

// A combo box with the leaving-key signals of the cell editors. close() removes it.
class PComboTableItem : public QComboBox
{
    Q_OBJECT
public:
    explicit PComboTableItem(QWidget *parent = nullptr);

public slots:
    // Hides the editor and deletes it later.
    bool close();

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

private:
    bool handleLeavingKey(QKeyEvent *event);
};
