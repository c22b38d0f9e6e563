// PPlusMinus: the two buttons and the stepping.
#include "pplusminus.h"

#include <QToolButton>
#include <QVBoxLayout>

// Keeps two numbers and a flag that picks the one in use; value() and step() choose by the same
// flag, so the buttons change the number that value() reports. Both clicks end in step(), which
// emits clicked() with the result.
PPlusMinus::PPlusMinus(QWidget *parent)
    : QFrame(parent)
{
    setMaximumSize(16, 32);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto make = [&](const QString &text, const QString &name) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setFixedSize(16, 16);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        column->addWidget(b);
        return b;
    };
    m_plus = make(QStringLiteral("+"), QStringLiteral("plus"));
    m_minus = make(QStringLiteral("-"), QStringLiteral("minus"));
    connect(m_plus, &QToolButton::clicked, this, [this] { step(true); });
    connect(m_minus, &QToolButton::clicked, this, [this] { step(false); });
}

void PPlusMinus::selectFirstRange()
{
    m_first = true;
}

void PPlusMinus::selectSecondRange()
{
    m_first = false;
}

int PPlusMinus::value() const
{
    return m_values[m_first ? 0 : 1];
}

// Emits nothing, and the selected range stays as it was.
void PPlusMinus::setValues(int first, int second)
{
    m_values[0] = first;
    m_values[1] = second;
}

void PPlusMinus::step(bool plus)
{
    // A reference, so the new number is stored before clicked() goes out and a receiver calling
    // value() sees it. No limit applies: from 1, two minus clicks give 0 and then -1.
    int &v = m_values[m_first ? 0 : 1];
    v += plus ? 1 : -1;
    emit clicked(v, plus);
}

#include "moc_pplusminus.cpp"
