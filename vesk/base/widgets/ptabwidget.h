// PTabWidget and PTabBar: the tab widget of the service and tariff windows, whose tab bar paints
// its labels itself (a search tab shows its search term in red).
#pragma once

#include <QColor>
#include <QList>
#include <QTabBar>
#include <QTabWidget>

// Paints the labels: dark red for the current tab, black for the others. A label of the form
// "Suchen('" term "')" shows the term in red between the two black-framed parts.
class PTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit PTabBar(QWidget *parent = nullptr);

    struct LabelPart {
        QString text;
        QColor colour;
    };
    // The parts a label is drawn in, left to right; `current` chooses the first part's colour.
    static QList<LabelPart> labelParts(const QString &label, bool current);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_lineHeight = 0; // the font's line height, fixed at construction
};

class PTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit PTabWidget(QWidget *parent = nullptr, const char *name = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());

    PTabBar *pTabBar() const;
};
