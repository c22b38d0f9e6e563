// Z5::MessageHandler: holds the last message of the schema machinery only.
#include "messagehandler.h"
#include "testregistry.h"

#include <QXmlSchema>
#include <QtTest>

// Tests the handler twice: by calling message() directly, and by letting QXmlSchema report a real
// load error through it. The results are read from the handler's public fields.
class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheLastMessage()
    {
        Z5::MessageHandler handler;
        QVERIFY(handler.description.isEmpty());
        QVERIFY(handler.sourceLocation.isNull());
        handler.message(QtWarningMsg, QStringLiteral("erste"), QUrl(QStringLiteral("urn:eins")),
                        QSourceLocation(QUrl(QStringLiteral("file:///a.xsd")), 3, 4));
        // Type, text and location all differ from the first call, so a field that was not
        // overwritten shows up below.
        handler.message(QtFatalMsg, QStringLiteral("zweite"), QUrl(QStringLiteral("urn:zwei")),
                        QSourceLocation(QUrl(QStringLiteral("file:///b.xml")), 7, 9));
        QCOMPARE(handler.messageType, QtFatalMsg);
        QCOMPARE(handler.description, QStringLiteral("zweite"));
        QCOMPARE(handler.sourceLocation.uri(), QUrl(QStringLiteral("file:///b.xml")));
        QCOMPARE(handler.sourceLocation.line(), qint64(7));
        QCOMPARE(handler.sourceLocation.column(), qint64(9));
    }

    void receivesTheSchemaLoadError()
    {
        // Declared before the schema, which holds only a pointer to it, so it is destroyed after
        // the schema.
        Z5::MessageHandler handler;
        QXmlSchema schema;
        schema.setMessageHandler(&handler);
        // The text is well-formed XML but names a type that does not exist, so loading fails on
        // the schema rules and not in the XML parser.
        const QByteArray broken("<?xml version=\"1.0\"?>\n"
                                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                "  <xs:element name=\"a\" type=\"xs:nichtda\"/>\n"
                                "</xs:schema>\n");
        QVERIFY(!schema.load(broken));
        QVERIFY(!handler.description.isEmpty());
        QCOMPARE(handler.messageType, QtFatalMsg);
        QVERIFY(handler.sourceLocation.line() > 0);
    }
};

VESK_TEST(TestMessageHandler)
#include "tst_messagehandler.moc"
