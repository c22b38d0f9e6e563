// P5::Splitter and its handle P5::SplitterHandle.
#pragma once

#include <QColor>
#include <QSplitter>
#include <QSplitterHandle>

namespace P5 {

// A splitter whose handles are drawn by the style in a chosen colour and marked with two thin
// vertical lines at a third and two thirds of their width. A top and bottom margin leave rows of
// every handle unpainted. Colour and margin changes show at the handles' next repaint.
class Splitter : public QSplitter
{
    Q_OBJECT
public:
    Splitter(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setHandleColors(const QColor &handleColor, const QColor &lineColor);
    void setHandleTopMargin(int margin) { m_topMargin = margin; }
    void setHandleBottomMargin(int margin) { m_bottomMargin = margin; }

    QColor handleColor() const { return m_handleColor; }
    QColor lineColor() const { return m_lineColor; }
    int handleTopMargin() const { return m_topMargin; }
    int handleBottomMargin() const { return m_bottomMargin; }

protected:
    QSplitterHandle *createHandle() override;

private:
    QColor m_handleColor;
    QColor m_lineColor{0, 0, 0};
    int m_topMargin = 0;
    int m_bottomMargin = 0;
};

class SplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    SplitterHandle(Qt::Orientation orientation, Splitter *parent, int topMargin, int bottomMargin);
    // Painting reads the splitter's current margins; these are the ones it had at creation.
    void setTopMargin(int margin) { m_topMargin = margin; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_topMargin;
    int m_bottomMargin;
};

} // namespace P5
