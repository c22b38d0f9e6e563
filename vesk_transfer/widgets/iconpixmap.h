// iconPixmap: the built-in pictures of the transfer program, looked up by name.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace P5 {

// The picture of the trimmed name (exact, case-sensitive key), replaced by a readable image file
// at the name's own path or, when no file is there, at "icons/" + name. Height and width above 0
// scale (both: exactly; one: keeping the aspect ratio). A null pixmap when nothing matches.
// Nothing is cached.
QPixmap iconPixmap(QString name, int height = -1, int width = -1);

// The keys of the built-in table, in table order.
QStringList iconKeys();

} // namespace P5
