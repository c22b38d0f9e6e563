// PButtonBar: the row of buttons at the foot of a workspace window.
#pragma once

#include <QWidget>

#include <functional>

class PButton;
class QHBoxLayout;

// Buttons side by side, in the order they are added; each is named by its text (object name),
// and a click runs its action.
class PButtonBar : public QWidget
{
public:
    explicit PButtonBar(QWidget *parent);
    PButton *add(const QString &text, const std::function<void()> &action);

private:
    QHBoxLayout *m_layout;
};
