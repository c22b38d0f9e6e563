/*
 * Each call builds its own parentless box on the heap; WA_DeleteOnClose frees it, so callers hold
 * no pointer.
 */
#include "formmessage.h"

#include "message.h"

#include <QDebug>

namespace P5 {

void showFormMessage(const QString &taggedText)
{
    qDebug().noquote() << taggedText;
    auto *box = new Message(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setButtonTexts(1);
    box->parseTags(taggedText);
    box->showMessage();
}

} // namespace P5
