// Z5::MessageHandler: keeps the last message of the XML schema machinery.
#pragma once

#include <QAbstractMessageHandler>
#include <QSourceLocation>
#include <QString>

namespace Z5 {

// Installed on a QXmlSchema and its QXmlSchemaValidator; every message replaces the previous
// one, so after a run only the last message is held. Owned by the validation step that creates
// it, not by the schema or the validator. The members are read directly.
class MessageHandler : public QAbstractMessageHandler
{
public:
    MessageHandler();
    ~MessageHandler() override;

    QtMsgType messageType = QtDebugMsg;
    QString description;
    QSourceLocation sourceLocation;

protected:
    void handleMessage(QtMsgType type, const QString &description, const QUrl &identifier,
                       const QSourceLocation &sourceLocation) override;
};

} // namespace Z5
