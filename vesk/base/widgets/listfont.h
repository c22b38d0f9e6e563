// The font of lists, trees and forms, shared by the whole practice program. The main window sets
// it at start-up and changes it with its zoom slots; lists and forms read it when they are made.
#pragma once

#include <QFont>

QFont &listFont();
