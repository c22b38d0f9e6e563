// Small building blocks of the list windows' search and button rows.
#pragma once

#include <QColor>

class QLabel;
class QString;
class QWidget;

// A row (or column) of widgets on a filled background, with the given spacing and margin.
QWidget *colouredBox(QWidget *parent, bool horizontal, int spacing, int margin, const QColor &background);

// A label of the box's layout, as wide as the text `measured` plus `extra` pixels.
QLabel *fixedWidthLabel(QWidget *box, const QString &html, const QString &measured, int extra = 0);
