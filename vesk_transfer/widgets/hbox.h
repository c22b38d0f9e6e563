// P5::HBox and P5::VBox: frames that lay out every child widget as it is created.
#pragma once

#include <QFrame>

class QBoxLayout;

namespace P5 {

// A frame with a row layout (P5::VBox: a column) to which every child widget created with the
// box as parent is appended at once, with stretch 0, in creation order; child windows (dialogs)
// are left alone. Spacing and margin start at 0. The box deletes itself when closed, so owners
// must drop their pointers then; closing emits closing(), hiding emits hiding().
class HBox : public QFrame
{
    Q_OBJECT
public:
    explicit HBox(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setSpacing(int spacing);
    void setMargin(int margin);
    // Layout margin := the frame width, for subclasses that give the frame a border later.
    void adjustMarginToFrame();
    QBoxLayout *boxLayout() const { return m_layout; }

    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    // A widget already in the layout moves to the index.
    void insertWidget(int index, QWidget *widget, int stretch = 0,
                      Qt::Alignment alignment = Qt::Alignment());
    void addSpacing(int size);
    void insertSpacing(int index, int size);
    void addStretch(int stretch = 0);
    void insertStretch(int index, int stretch = 0);
    void setStretchFactor(QWidget *widget, int stretch);

    bool event(QEvent *event) override;
    QSize sizeHint() const override;

signals:
    void closing();
    void hiding();

protected:
    HBox(bool horizontal, QWidget *parent, Qt::WindowFlags flags);
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void init(bool horizontal);

    QBoxLayout *m_layout = nullptr;
};

// The column form of HBox; object name "P5VBox".
class VBox : public HBox
{
public:
    explicit VBox(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

} // namespace P5
