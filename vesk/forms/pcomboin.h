// PComboIn: the choice field of a form line.
#pragma once

#include <QComboBox>

// A combo box that never changes its item by the mouse wheel (the wheel is handed to the form,
// which scrolls) and falls back to a plain choice list when the user enters its text field.
class PComboIn : public QComboBox
{
    Q_OBJECT
public:
    explicit PComboIn(QWidget *parent = nullptr, const QString &name = QString());

    // Base colour colorInputBG_Sel when selected, white otherwise.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    // Every wheel event over the box, consumed here.
    void scrollEvent(QEvent *event);

protected:
    bool event(QEvent *event) override;

private slots:
    void notEdit();

private:
    bool m_selected = false;
};
