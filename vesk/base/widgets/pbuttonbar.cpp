/*
 * Lines up PButtons in a horizontal layout and ties each one's click to the action given when it
 * was added.
 */
#include "pbuttonbar.h"

#include "pbutton.h"

#include <QHBoxLayout>

PButtonBar::PButtonBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(5);
}

PButton *PButtonBar::add(const QString &text, const std::function<void()> &action)
{
    auto *button = new PButton(text, this);
    button->setObjectName(text);
    m_layout->addWidget(button);
    // The lambda keeps its own copy of the action.
    connect(button, qOverload<bool>(&QPushButton::clicked), this, [action] { action(); });
    return button;
}
