// PIconFactory: the built-in pictures of menus, tool bars and forms, drawn in code.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

// The picture for a name (stripped first): an empty name gives the default picture, a built-in
// name its picture, any other name is loaded as an image file when it exists and holds an image;
// otherwise the default picture. "exit" is 16 x 16, "vesk" (the program icon) 16 x 14, every other
// built-in 22 x 22.
QPixmap PIconFactory(const QString &name);

// QIcon(PIconFactory(name)), but the picture is only drawn when the icon is first shown (menus
// and tool bars hold many pictures that the start of the program need not draw).
QIcon PIconFactoryIcon(const QString &name);

// An icon that asks the maker for the real icon only when it is first needed (painted, measured
// or given a picture), and hands every call to it from then on.
QIcon lazyIcon(std::function<QIcon()> make);

// The built-in names, for callers that offer the pictures for choice.
QStringList builtInIconNames();
