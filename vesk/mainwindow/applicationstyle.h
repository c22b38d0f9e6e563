// The style of the practice program: the platform's style with tool tips that appear at once.
#pragma once

class QStyle;

// A new style object for QApplication::setStyle, which takes it.
QStyle *makeApplicationStyle();
