// What the catalogue windows share: their box headings.
#pragma once

#include <QString>

namespace CatalogueWindows {

// A box heading: bold and dark red after a small indent.
inline QString heading(const QString &text)
{
    return QStringLiteral("<b>&nbsp;&nbsp;<font color=#500000>") + text + QStringLiteral("</b>");
}

} // namespace CatalogueWindows
