// DATA::ScrollBar: the pane scroll bar of the data-sheet widget, reporting its pane index.
#pragma once

#include <QScrollBar>
#include <QString>

namespace DATA {

// A scroll bar that reports every value change, also one made by program, together with the
// fixed index text it was made with (the pane row of a vertical bar, the pane column of a
// horizontal one).
class ScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    ScrollBar(const QString &index, Qt::Orientation orientation, QWidget *parent = nullptr);

    QString index() const { return m_index; }

signals:
    void indexValueChanged(const QString &index, int value);

protected:
    void sliderChange(SliderChange change) override;

private slots:
    void indexChanged(int value);

private:
    const QString m_index;
};

} // namespace DATA
