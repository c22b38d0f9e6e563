// PIconFactory: the built-in pictures of menus, tool bars and forms, drawn in code.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The picture for a name (stripped first): an empty name gives the default picture, a built-in
// name its picture, any other name is loaded as an image file when it exists and holds an image;
// otherwise the default picture. "exit" is 16 x 16, "vesk" (the program icon) 16 x 14, every other
// built-in 22 x 22.
QPixmap PIconFactory(const QString &name);

// QIcon(PIconFactory(name)), but the picture is only drawn when the icon is first shown (menus
// and tool bars hold many pictures that the start of the program need not draw).
QIcon PIconFactoryIcon(const QString &name);

// The built-in names, for callers that offer the pictures for choice.
QStringList builtInIconNames();
