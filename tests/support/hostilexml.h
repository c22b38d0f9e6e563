// Hostile XML documents for the tests of the validating parsers, and an HTTP listener on
// 127.0.0.1 that counts every request a parser makes to it. Header only: the test programs that
// include it link Qt5::Network.
#pragma once

#include <QAtomicInt>
#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/resource.h>

namespace HostileXml {

// How long a reader may take to refuse a hostile document before the test calls it a hang. A
// guard against runaway work (minutes, gigabytes), not a speed goal: the speed of the readers is
// measured by the benchmarks, and a loaded machine must not fail the refusal.
constexpr qint64 kRefusalHangLimitMs = 30000;

// Serves a harmless DTD for every request on its own thread, so that a parser that blocks while
// it fetches still gets an answer and the test sees the request.
class TrapServer : public QThread
{
public:
    TrapServer()
    {
        start();
        m_ready.acquire();
    }
    ~TrapServer() override
    {
        quit();
        wait();
    }
    TrapServer(const TrapServer &) = delete;
    TrapServer &operator=(const TrapServer &) = delete;

    bool isListening() const { return m_port != 0; }
    QByteArray url(const QByteArray &path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_port) + '/' + path;
    }
    int requests() const { return m_requests.loadAcquire(); }

protected:
    void run() override
    {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0))
            m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server]() {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                m_requests.fetchAndAddOrdered(1);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket]() {
                    const QByteArray request
                        = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: "
                                  "application/xml-dtd\r\nConnection: close\r\n\r\n"
                                  "<!ENTITY trapped \"TRAPPED\">\n");
                    socket->disconnectFromHost();
                });
            }
        });
        m_ready.release();
        exec();
    }

private:
    QSemaphore m_ready;
    quint16 m_port = 0;
    QAtomicInt m_requests;
};

enum Attack { RemoteDtd, RemoteParameterEntity, LocalFileEntity };

// A document whose root element is written "<open>" ... "</close>" (open may carry attributes):
// one that names a DTD on the server, one that pulls a parameter entity from it, or one whose
// content is the local file (an absolute path).
inline QByteArray attackDocument(Attack attack, const TrapServer &server, const QByteArray &open,
                                 const QByteArray &close, const QByteArray &localFile)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    switch (attack) {
    case RemoteDtd:
        doc += "<!DOCTYPE " + close + " SYSTEM \"" + server.url("evil.dtd") + "\">\n";
        return doc + '<' + open + ">x</" + close + ">\n";
    case RemoteParameterEntity:
        doc += "<!DOCTYPE " + close + " [\n<!ENTITY % ext SYSTEM \"" + server.url("x")
               + "\">\n%ext;\n]>\n";
        return doc + '<' + open + ">x</" + close + ">\n";
    case LocalFileEntity:
        doc += "<!DOCTYPE " + close + " [\n<!ENTITY ext SYSTEM \"file://" + localFile + "\">\n]>\n";
        return doc + '<' + open + ">&ext;</" + close + ">\n";
    }
    return doc;
}

// The classic 10 levels of 10 references: about 10^9 "lol" from a document under 1 KB.
inline QByteArray billionLaughs(const QByteArray &open, const QByteArray &close)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE " + close
                     + " [\n<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        doc += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doc += "&lol" + QByteArray::number(level - 1) + ';';
        doc += "\">\n";
    }
    return doc + "]>\n<" + open + ">&lol9;</" + close + ">\n";
}

// The text of the refusal of a document that declares entities of its own.
const QString kEntityRefusal
    = QStringLiteral("Die Datei ist beschädigt oder deklariert eigene Entities");

// One entity of entityLength characters referenced again and again: a parser that expands each
// reference spends time and memory proportional to their product (references * entityLength),
// from a file of a few hundred kilobytes.
inline QByteArray repeatedEntity(const QByteArray &open, const QByteArray &close, int entityLength,
                                 int references, bool inAttribute)
{
    const QByteArray refs = QByteArray("&b;").repeated(references);
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + close + " [<!ENTITY b \""
           + QByteArray(entityLength, 'a') + "\">]>\n<" + open
           + (inAttribute ? QByteArray(" a=\"" + refs + "\">y") : QByteArray('>' + refs)) + "</"
           + close + ">\n";
}

// One element with count attributes a0 .. a{count-1}.
inline QByteArray manyAttributes(const QByteArray &open, const QByteArray &close, int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"v\"";
    return "<?xml version=\"1.0\"?>\n<" + open + attributes + ">y</" + close + ">\n";
}

// The root with elements <b>, each with perElement attributes a0 ..: every attribute is a row of
// the windows' trees (2000 elements of 511 attributes, 9 MB, took the window of XML invoices 7 s
// and 700 MB).
inline QByteArray attributesOnMany(const QByteArray &open, const QByteArray &close,
                                   int perElement, int elements)
{
    QByteArray element = "<b";
    for (int i = 0; i < perElement; ++i)
        element += " a" + QByteArray::number(i) + "=\"\"";
    element += "/>\n";
    return "<?xml version=\"1.0\"?>\n<" + open + '>' + element.repeated(elements)
           + "</" + close + ">\n";
}

// The root with elements <y> nested levels deep inside it.
inline QByteArray deeplyNested(const QByteArray &open, const QByteArray &close, int levels)
{
    return "<?xml version=\"1.0\"?>\n<" + open + '>' + QByteArray("<y>").repeated(levels)
           + QByteArray("</y>").repeated(levels) + "</" + close + ">\n";
}

// The root, then levels elements <a> nested inside it and, in the deepest, elements times
// <b x="1"/>: 17 MB at 254 levels and 1.7 million elements grew an outline with a line of 254
// tabs per element and attribute until the window ran out of memory.
inline QByteArray largeDeepDocument(const QByteArray &open, const QByteArray &close, int levels,
                                    int elements)
{
    return "<?xml version=\"1.0\"?>\n<" + open + '>' + QByteArray("<a>").repeated(levels)
           + QByteArray("<b x=\"1\"/>\n").repeated(elements) + QByteArray("</a>").repeated(levels)
           + "</" + close + ">\n";
}

// The root, then levels elements each declaring perLevel namespace prefixes, and in the deepest
// elements prefixed elements: every prefixed name is looked up among all the declarations in
// scope (254 levels of 500 and 200,000 elements, 5.4 MB, stalled every reader for minutes).
inline QByteArray namespacesInScope(const QByteArray &open, const QByteArray &close, int levels,
                                    int perLevel, int elements)
{
    QByteArray doc = "<?xml version=\"1.0\"?>\n<" + open + '>';
    for (int level = 0; level < levels; ++level) {
        doc += "<a";
        for (int i = 0; i < perLevel; ++i) {
            const QByteArray n = QByteArray::number(level * perLevel + i);
            doc += " xmlns:p" + n + "=\"urn:n" + n + '"';
        }
        doc += '>';
    }
    doc += QByteArray("<p0:b/>\n").repeated(elements);
    return doc + QByteArray("</a>").repeated(levels) + "</" + close + ">\n";
}

// The root, levels elements <a> nested inside it and, in the deepest, count comments between
// two elements: the formatted document writes each comment on a line indented by its depth (a
// million comments at 254 levels, 7 MB, took 10 s and 1.2 GB).
inline QByteArray commentsDeepDown(const QByteArray &open, const QByteArray &close, int levels,
                                   int count)
{
    return "<?xml version=\"1.0\"?>\n<" + open + '>' + QByteArray("<a>").repeated(levels) + "<b/>"
           + QByteArray("<!---->").repeated(count) + "<b/>" + QByteArray("</a>").repeated(levels)
           + "</" + close + ">\n";
}

// Attribute lists in the document type declaration: declarations lists for other elements and
// then elements <b/> in the root, or one list that gives every <b/> an attribute of
// defaultLength characters. The parser looks through every list for each element it reads (20,000
// lists and 200,000 elements, 1.4 MB, took 15 s), and a default value is copied into each element
// (100 KB for 2000 elements made an outline of 400 MB).
inline QByteArray attributeLists(const QByteArray &open, const QByteArray &close,
                                 int declarations, int defaultLength, int elements)
{
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + close + " [";
    for (int i = 0; i < declarations; ++i)
        doc += "<!ATTLIST y" + QByteArray::number(i) + " a CDATA #IMPLIED>";
    if (defaultLength > 0)
        doc += "<!ATTLIST b a CDATA \"" + QByteArray(defaultLength, 'v') + "\">";
    return doc + "]>\n<" + open + '>' + QByteArray("<b/>").repeated(elements) + "</" + close
           + ">\n";
}

// The text of the refusal of a document that declares attribute lists.
const QString kAttributeListRefusal = QStringLiteral("(<!ATTLIST …>)");

// Documents beyond the limits every reader holds them to, as rows "document" and "refusal" (a
// fragment of the German message) of a data-driven test. The sizes are those that took a parser
// seconds to minutes or gigabytes: a reader that parses them before it checks fails the test.
// A document in single bytes whose declaration names UTF-16LE: a parser reads everything after
// the declaration as UTF-16LE, where an entity declaration and thousands of its references stand
// that a check of the bytes does not see as markup.
inline QByteArray declaredWideEncoding(const QByteArray &open, const QByteArray &close)
{
    const QByteArray inner = "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(2000, 'x') + "\">]>" + open
                             + QByteArray("&a;").repeated(4000) + close;
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>";
    if (document.size() % 2)
        document += ' ';
    for (char c : inner)
        document += QByteArray(1, c) + '\0';
    return document;
}

// The refusal of a declaration that contradicts the bytes.
const QString kDeclaredEncodingRefusal = QStringLiteral("nennt die Zeichenkodierung „UTF-16LE“");

inline void addBeyondLimitsRows(const QByteArray &open, const QByteArray &close)
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("refusal");
    const QString attributes = QStringLiteral("mehr als 512 Attribute");
    QTest::newRow("billion laughs") << billionLaughs(open, close) << kEntityRefusal;
    QTest::newRow("entity repeated in the text")
        << repeatedEntity(open, close, 4000, 50000, false) << kEntityRefusal;
    QTest::newRow("entity repeated in an attribute")
        << repeatedEntity(open, close, 20000, 2000, true) << kEntityRefusal;
    QTest::newRow("many attributes") << manyAttributes(open, close, 20000) << attributes;
    QTest::newRow("many namespace declarations")
        << manyAttributes(open, close, 20000).replace(" a", " xmlns:a") << attributes;
    QTest::newRow("deep nesting") << deeplyNested(open, close, 20000)
                                  << QStringLiteral("tiefer als 256 Ebenen");
    QTest::newRow("namespace declarations in scope")
        << namespacesInScope(open, close, 254, 500, 200000)
        << QStringLiteral("mehr als 64 Namensraum-Deklarationen");
    QTest::newRow("large file deep down")
        << largeDeepDocument(open, close, 254, 1700000) << QStringLiteral("größer als 16 MB");
    QTest::newRow("many elements deep down")
        << largeDeepDocument(open, close, 254, 200000)
        << QStringLiteral("zu viele Elemente in zu tiefer Verschachtelung");
    QTest::newRow("too many elements")
        << largeDeepDocument(open, close, 0, 1000001) << QStringLiteral("mehr als 1000000 Elemente");
    QTest::newRow("comments deep down")
        << commentsDeepDown(open, close, 254, 1000000)
        << QStringLiteral("zu viele Kommentare oder Verarbeitungsanweisungen in zu tiefer");
    QTest::newRow("attribute lists looked through for every element")
        << attributeLists(open, close, 20000, 0, 200000) << kAttributeListRefusal;
    QTest::newRow("attribute default copied into every element")
        << attributeLists(open, close, 0, 100000, 2000) << kAttributeListRefusal;
}

// The peak memory of the test process so far, in megabytes.
inline long peakMemoryMb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A schema of one element "x" whose text is at most one character long, so that a leaked file
// content would be quoted by the length error; in the target namespace "urn:vesk:hostile" or in
// none.
inline QByteArray oneCharacterSchema(bool withNamespace)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"")
           + (withNamespace ? " targetNamespace=\"urn:vesk:hostile\"\n"
                              "           elementFormDefault=\"qualified\">\n"
                            : ">\n")
           + "  <xs:element name=\"x\"><xs:simpleType><xs:restriction base=\"xs:string\">\n"
             "    <xs:maxLength value=\"1\"/></xs:restriction></xs:simpleType></xs:element>\n"
             "</xs:schema>\n";
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// What a file beside the schema holds: it must never show up in a report.
const QByteArray kSecret = "VESK-SECRET-4711";

// A temporary folder with the one-character schema and, beside it, the secret file.
struct SchemaFolder
{
    SchemaFolder(const QString &schemaName, bool withNamespace)
        : schema(dir.filePath(schemaName)), secret(dir.filePath(QStringLiteral("secret.txt")))
    {
        ready = dir.isValid() && writeFile(schema, oneCharacterSchema(withNamespace))
                && writeFile(secret, kSecret);
    }
    QString filePath(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString schema;
    QString secret;
    bool ready = false;
};

// Schemas that unfold to millions of particles in a few hundred bytes, each in the target
// namespace "urn:vesk:hostile" with a root element "x": nested sequences of the same count, the
// counts spread over groups referred to, one huge count, a count that is no number, a file the
// weighing cannot read, and patterns that unfold or backtrack.
inline QByteArray unfoldingSchema(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n"
           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "targetNamespace=\"urn:vesk:hostile\" xmlns=\"urn:vesk:hostile\" "
           "elementFormDefault=\"qualified\">\n"
           + body + "\n</xs:schema>\n";
}

inline void addUnfoldingSchemaRows()
{
    QTest::addColumn<QByteArray>("schema");
    QTest::newRow("nested sequences of 1000") << unfoldingSchema(
        "<xs:element name=\"x\"><xs:complexType>"
        "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
        "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
        "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
        "<xs:element name=\"y\" minOccurs=\"0\"/>"
        "</xs:sequence></xs:sequence></xs:sequence></xs:complexType></xs:element>");
    QTest::newRow("groups referred to") << unfoldingSchema(
        "<xs:group name=\"g1\"><xs:sequence maxOccurs=\"60\">"
        "<xs:element name=\"y\" minOccurs=\"0\"/></xs:sequence></xs:group>\n"
        "<xs:group name=\"g2\"><xs:sequence><xs:group ref=\"g1\" maxOccurs=\"60\"/>"
        "</xs:sequence></xs:group>\n"
        "<xs:element name=\"x\"><xs:complexType><xs:sequence>"
        "<xs:group ref=\"g2\"/></xs:sequence></xs:complexType></xs:element>");
    QTest::newRow("one huge count") << unfoldingSchema(
        "<xs:element name=\"x\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"y\" minOccurs=\"0\" maxOccurs=\"99999999999999999999\"/>"
        "</xs:sequence></xs:complexType></xs:element>");
    QTest::newRow("count no number") << unfoldingSchema(
        "<xs:element name=\"x\"><xs:complexType><xs:sequence>"
        "<xs:element name=\"y\" minOccurs=\"0\" maxOccurs=\"1e9\"/>"
        "</xs:sequence></xs:complexType></xs:element>");
    // The same nesting in a file the weighing cannot read to its end (the compilers can).
    QTest::newRow("declared XML 1.1") << unfoldingSchema(
        "<xs:element name=\"x\"><xs:complexType>"
        "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
        "<xs:sequence minOccurs=\"1000\" maxOccurs=\"1000\">"
        "<xs:element name=\"y\" minOccurs=\"0\"/>"
        "</xs:sequence></xs:sequence></xs:complexType></xs:element>")
                                             .replace("version=\"1.0\"", "version=\"1.1\"");
    // Patterns: copies of copies, and a repeated alternative the matcher splits every way.
    QTest::newRow("pattern of nested counts") << unfoldingSchema(
        "<xs:element name=\"x\"><xs:simpleType><xs:restriction base=\"xs:string\">"
        "<xs:pattern value=\"((a{1000}){1000}){1000}\"/></xs:restriction></xs:simpleType>"
        "</xs:element>");
    QTest::newRow("pattern of a repeated alternative") << unfoldingSchema(
        "<xs:element name=\"x\"><xs:simpleType><xs:restriction base=\"xs:string\">"
        "<xs:pattern value=\"(a|a)*c\"/></xs:restriction></xs:simpleType></xs:element>");
    QTest::newRow("larger than 2 MB") << unfoldingSchema(
        "<xs:element name=\"x\" type=\"xs:string\"/>\n<!-- " + QByteArray(2 * 1024 * 1024, 'a')
        + " -->");
}

} // namespace HostileXml
