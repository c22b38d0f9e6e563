// The date texts of the data-sheet library and DATA::FontComboBox, the font box of the cell
// editor's format tool bar.
#pragma once

#include <QDate>
#include <QFontComboBox>
#include <QString>

class QWidget;

namespace DATA {

// "dd.MM.yyyy"; empty for an invalid date.
QString dateText(const QDate &date);
// As dateText; a valid date also becomes the widget's tool tip in German, as
// "05. März 2024  (Dienstag)". An invalid date leaves the widget alone.
QString dateTextWithTip(QWidget *widget, const QDate &date);

// A font box that reports a press of the mouse before it opens.
class FontComboBox : public QFontComboBox
{
    Q_OBJECT

public:
    explicit FontComboBox(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace DATA
