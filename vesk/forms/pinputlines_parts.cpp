// Small pieces the source files of PInputLines share.
#include "pinputlines_parts.h"

#include "fielddefinitionfile.h"

#include <QPalette>
#include <QWidget>

namespace PInputLinesParts {

QString field(const QStringList &row, int column)
{
    return fieldDefinitionField(row, column);
}

void setBackground(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace PInputLinesParts
