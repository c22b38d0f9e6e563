// DATA::Widget: the slots of bookmarks, history and find. They
// are declared with the widget so that tool bars and hosts can connect to them; until their
// behaviour is filled in they change nothing and give the neutral result.
#include "widget.h"

#include "view.h"

namespace DATA {

void Widget::setUnsetBookmark(int, bool) {}
void Widget::gotoNextBookmark() {}
void Widget::gotoPrevBookmark() {}
void Widget::gotoBookmark(int) {}
void Widget::gotoBookmark(const QString &) {}
void Widget::continueToBookmark() {}
void Widget::deleteAllBookmarks() {}
void Widget::historyBack() {}
void Widget::historyForward() {}
void Widget::historyCurrentRowBack() {}
void Widget::historyCurrentRowForward() {}
void Widget::setAllDataToOriginValuesFromHistory() {}
void Widget::setAllDataToLastValuesFromHistory() {}
Widget *Widget::showHistory()
{
    return nullptr;
}
void Widget::gotoRowBack() {}
void Widget::gotoRowForward() {}
int Widget::rowTextFoundExact(const QString &, int, int, bool, int)
{
    return -1;
}
void Widget::setTextToFind(const QString &text)
{
    lastSearchText = text;
}
bool Widget::findText(const QString &, int, int, bool, int, bool, int)
{
    return false;
}
bool Widget::findText(int, bool, int)
{
    return false;
}
void Widget::findTextExact() {}
bool Widget::findTextByReturn()
{
    return false;
}
void Widget::findTextOnlyLeft() {}
void Widget::findTextLeft() {}
void Widget::setSearchBox(QComboBox *box)
{
    m_searchBox = box;
}

} // namespace DATA
