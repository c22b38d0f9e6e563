// DATA::Widget: the slots of row insertion from the keyboard, bookmarks, history and find. They
// are declared with the widget so that tool bars and hosts can connect to them; until their
// behaviour is filled in they change nothing and give the neutral result.
#include "widget.h"

#include "view.h"

namespace DATA {

void Widget::newRowBelow() {}
void Widget::newRowAbove() {}

} // namespace DATA
