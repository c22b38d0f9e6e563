/*
 * Copies a message's type, text and source location into the handler's public members for its
 * owner to read; the identifier URL is dropped.
 */
#include "messagehandler.h"

namespace Z5 {

MessageHandler::MessageHandler()
    : QAbstractMessageHandler(nullptr)
{
}

MessageHandler::~MessageHandler() = default;

void MessageHandler::handleMessage(QtMsgType type, const QString &text, const QUrl &,
                                   const QSourceLocation &location)
{
    messageType = type;
    description = text;
    sourceLocation = location;
}

} // namespace Z5
