// Hostile files against every entry of the schema validator library and of the SAX layer: nothing
// is fetched, no local file leaks into a report, and documents beyond the limits (entities of
// their own, thousands of attributes or levels) are refused at once.
#include "hostilexml.h"
#include "testregistry.h"
#include "xmllimits.h"
#include "xmlsax.h"
#include "xmlschemaengine.h"
#include "xmlschemavalidation.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestHostileXmlSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.ready);
        QVERIFY(m_server.isListening());
        m_engine = xmlSchemaEngine();
        QVERIFY2(m_engine, qPrintable(xmlSchemaEngineError()));
    }

    void nothingFetchedNothingLeaked_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>(
            "refusedWithSchema"); // also when the schema is given, not only the file's own
        const QByteArray open = "x xmlns=\"urn:vesk:hostile\"";
        const QByteArray secret = QFile::encodeName(m_folder.secret);
        QTest::newRow("remote DTD")
            << HostileXml::attackDocument(HostileXml::RemoteDtd, m_server, open, "x", secret)
            << true;
        QTest::newRow("remote parameter entity") << HostileXml::attackDocument(
            HostileXml::RemoteParameterEntity, m_server, open, "x", secret)
                                                 << true;
        QTest::newRow("local file entity")
            << HostileXml::attackDocument(HostileXml::LocalFileEntity, m_server, open, "x", secret)
            << true;
        // A schema hint on the network: the document's own location is the one the engine follows
        // when it is given none.
        QTest::newRow("remote schema hint")
            << "<?xml version=\"1.0\"?>\n<x xmlns=\"urn:vesk:hostile\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xsi:schemaLocation=\"urn:vesk:hostile "
                   + m_server.url("hostile.xsd") + "\">x</x>\n"
            << false;
    }

    // Every entry of the library: one validation with the schema's location and with the file's
    // own, the kept validator on the file and on its bytes, the kept checker. Each one refuses.
    void nothingFetchedNothingLeaked()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, refusedWithSchema);
        const QString file = m_folder.filePath(QStringLiteral("attack.xml"));
        QVERIFY(HostileXml::writeFile(file, content));
        const QString location
            = schemaLocationString(QStringLiteral("urn:vesk:hostile"), m_folder.schema);

        QString report;
        QStringList answers;
        answers << m_engine->validateOnce(file, location, &report) << report;
        answers << m_engine->validateOnce(file, QString(), &report) << report;
        std::unique_ptr<XmlSchemaFileValidator> kept
            = m_engine->keptSchemaValidator(m_folder.schema);
        answers << kept->validate(file) << kept->validateContent(content, file);
        QCOMPARE(m_server.requests(), 0);
        for (const QString &answer : qAsConst(answers))
            QVERIFY2(!answer.contains(QLatin1String(HostileXml::kSecret)), qPrintable(answer));
        QVERIFY2(!answers.at(2).isEmpty(), qPrintable(answers.at(2)));
        if (refusedWithSchema) {
            QVERIFY2(!answers.at(0).isEmpty() && !answers.at(4).isEmpty()
                         && !answers.at(5).isEmpty(),
                     qPrintable(answers.join(QLatin1Char('|'))));
            QVERIFY(!m_engine->keptSchemaChecker(location, m_folder.schema)->isValid(file));
            QCOMPARE(m_server.requests(), 0);
        }
    }

    // A schema that would unfold to millions of particles is not compiled on any entry: with the
    // location given, named by the document beside it, kept for many files. The report says
    // which schema and why.
    void unfoldingSchemasRefused_data() { HostileXml::addUnfoldingSchemaRows(); }
    void unfoldingSchemasRefused()
    {
        QFETCH(QByteArray, schema);
        const QString schemaFile = m_folder.filePath(QStringLiteral("unfold.xsd"));
        QVERIFY(HostileXml::writeFile(schemaFile, schema));
        const QString file = m_folder.filePath(QStringLiteral("unfold.xml"));
        QVERIFY(HostileXml::writeFile(
            file, "<?xml version=\"1.0\"?>\n<x xmlns=\"urn:vesk:hostile\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xsi:schemaLocation=\"urn:vesk:hostile unfold.xsd\"/>\n"));
        const QString location = schemaLocationString(QStringLiteral("urn:vesk:hostile"), schemaFile);
        QString report;
        const QStringList answers{
            m_engine->validateOnce(file, location, &report),
            m_engine->validateOnce(file, QString(), &report),
            m_engine->keptSchemaValidator(schemaFile)->validate(file),
        };
        for (const QString &answer : answers)
            QVERIFY2(answer.contains(QStringLiteral("unfold.xsd wird nicht gelesen")), qPrintable(answer));
        QVERIFY(!m_engine->keptSchemaChecker(location, schemaFile)->isValid(file));
        QFile::remove(schemaFile);
    }

    // The refusal names what was not loaded, in the entries the windows show.
    void refusalIsReported()
    {
        const QString file = m_folder.filePath(QStringLiteral("dtd.xml"));
        QVERIFY(HostileXml::writeFile(
            file, HostileXml::attackDocument(HostileXml::RemoteDtd, m_server,
                                             "x xmlns=\"urn:vesk:hostile\"", "x", QByteArray())));
        const QString answer = validateXmlWithSchema(
            file, schemaLocationString(QStringLiteral("urn:vesk:hostile"), m_folder.schema));
        QVERIFY2(answer.contains(QStringLiteral("<p><b>Fehler</b><br>Zeile: 2, Zeichen: "))
                     && answer.contains(QStringLiteral("externe Quelle, die nicht geladen wird: ")
                                        + QLatin1String(m_server.url("evil.dtd"))),
                 qPrintable(answer));
        QCOMPARE(m_server.requests(), 0);
    }

    // Documents beyond the limits (entities of their own, too many attributes, too deep):
    // refused by every entry within moments and without the memory growing, with the reason.
    void beyondLimitsRefused_data()
    {
        HostileXml::addBeyondLimitsRows("x xmlns=\"urn:vesk:hostile\"", "x");
        QTest::newRow("declared encoding other than the bytes")
            << HostileXml::declaredWideEncoding("x xmlns=\"urn:vesk:hostile\"", "x")
            << HostileXml::kDeclaredEncodingRefusal;
    }

    void beyondLimitsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const QString file = m_folder.filePath(QStringLiteral("limits.xml"));
        QVERIFY(HostileXml::writeFile(file, document));
        const QString location
            = schemaLocationString(QStringLiteral("urn:vesk:hostile"), m_folder.schema);
        const long memoryBefore = HostileXml::peakMemoryMb();
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<XmlSchemaFileValidator> kept
            = m_engine->keptSchemaValidator(m_folder.schema);
        QString report;
        const QStringList answers = {m_engine->validateOnce(file, location, &report), report,
                                     kept->validate(file), kept->validateContent(document, file)};
        QVERIFY(!m_engine->keptSchemaChecker(location, m_folder.schema)->isValid(file));
        QVERIFY2(timer.elapsed() < HostileXml::kRefusalHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(HostileXml::peakMemoryMb() - memoryBefore < 200);
        for (const QString &answer : answers)
            QVERIFY2(answer.startsWith(QStringLiteral("<p><b>Fataler Fehler:</b><br>Zeile: "))
                         && answer.contains(refusal.toHtmlEscaped()),
                     qPrintable(answer.left(500)));
    }

    // A document within the limits with thousands of errors: the report lists the first ones and
    // says that there are more.
    void longReportIsCut()
    {
        const QString file = m_folder.filePath(QStringLiteral("errors.xml"));
        QVERIFY(HostileXml::writeFile(
            file, HostileXml::manyAttributes("x xmlns=\"urn:vesk:hostile\"", "x", 400)));
        const QString location
            = schemaLocationString(QStringLiteral("urn:vesk:hostile"), m_folder.schema);
        std::unique_ptr<XmlSchemaFileValidator> kept
            = m_engine->keptSchemaValidator(m_folder.schema);
        QString report;
        const QStringList answers
            = {m_engine->validateOnce(file, location, &report), report, kept->validate(file)};
        for (const QString &answer : answers) {
            QCOMPARE(answer.count(QStringLiteral("<b>Fehler</b>")), 100);
            QVERIFY2(answer.endsWith(QStringLiteral("<p>… weitere Fehler nicht aufgeführt</p>")),
                     qPrintable(answer.right(300)));
        }
    }

    // Every entry of the SAX layer refuses them before QXmlStreamReader expands or collects.
    void saxLayerRefusesBeyondLimits_data() { HostileXml::addBeyondLimitsRows("x", "x"); }

    void saxLayerRefusesBeyondLimits()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const long memoryBefore = HostileXml::peakMemoryMb();
        QElapsedTimer timer;
        timer.start();
        QBuffer device(&document);
        QVERIFY(device.open(QIODevice::ReadOnly));
        PXmlHandler handler;
        const QVector<PXmlParseResult> results
            = {parseXml(document, handler, false), parseXml(&device, handler, true),
               parseXmlText(QString::fromUtf8(document), handler, true)};
        QVERIFY2(timer.elapsed() < HostileXml::kRefusalHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(HostileXml::peakMemoryMb() - memoryBefore < 200);
        for (const PXmlParseResult &result : results) {
            QVERIFY(!result.ok);
            QVERIFY(!result.stoppedByHandler);
            QVERIFY2(result.message.contains(refusal), qPrintable(result.message));
            QVERIFY(result.line > 0);
        }
    }

    // A file in single bytes that declares UTF-16LE is refused by both byte entries before the
    // parser reads its rest as UTF-16LE (an entity declaration and thousands of references).
    void saxLayerRefusesAnotherDeclaredEncoding()
    {
        QByteArray document = HostileXml::declaredWideEncoding("x", "x");
        QBuffer device(&document);
        QVERIFY(device.open(QIODevice::ReadOnly));
        PXmlHandler handler;
        for (const PXmlParseResult &result :
             {parseXml(document, handler, false), parseXml(&device, handler, true)}) {
            QVERIFY(!result.ok);
            QVERIFY2(result.message.contains(HostileXml::kDeclaredEncodingRefusal),
                     qPrintable(result.message));
        }
    }

    // What the one pass steps over and what it counts, at the edges of the limits: entity
    // declarations only in the internal subset count, "=" and "<" only in markup.
    void saxLayerLimitEdges_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("line");
        QTest::newRow("512 attributes") << HostileXml::manyAttributes("x", "x", 512) << true << 0;
        QTest::newRow("513 attributes") << HostileXml::manyAttributes("x", "x", 513) << false << 2;
        QTest::newRow("\"=\" in values and text") << QByteArray(
            "<x a=\"=\" b='=' c=\"&gt;=>\">" + QByteArray("=").repeated(2000) + "</x>")
                                                  << true << 0;
        QTest::newRow("256 levels") << HostileXml::deeplyNested("x", "x", 255) << true << 0;
        QTest::newRow("257 levels") << HostileXml::deeplyNested("x", "x", 256) << false << 2;
        QTest::newRow("64 namespace declarations in scope")
            << HostileXml::namespacesInScope("x", "x", 8, 8, 100) << true << 0;
        QTest::newRow("65 namespace declarations in scope")
            << HostileXml::namespacesInScope("x xmlns=\"urn:x\"", "x", 8, 8, 1) << false << 2;
        QByteArray scopes = "<x>";
        for (int i = 0; i < 1000; ++i)
            scopes += HostileXml::namespacesInScope("y", "y", 1, 64, 1).mid(22);
        QTest::newRow("declarations leave scope with their element") << scopes + "</x>" << true << 0;
        QTest::newRow("xmlns-like names and values")
            << QByteArray("<x xmlnsx=\"1\" a=\"xmlns:p\" c=\"xmlns=\">")
                   + HostileXml::manyAttributes("y", "y", 300).mid(22)
                   + HostileXml::namespacesInScope("z", "z", 1, 64, 1).mid(22) + "</x>"
            << true << 0;
        // Each attribute is a line of the outline and a row of the windows' trees, as an element
        // is: 2000 elements of 511 attributes each took the window of XML invoices 7 s and
        // 700 MB.
        const QByteArray twoAttributes = QByteArray("<y a=\"\" b=\"\"/>");
        QTest::newRow("a million elements and attributes")
            << "<x>" + twoAttributes.repeated(333333) + "</x>" << true << 0;
        QTest::newRow("more elements and attributes")
            << "<x>" + twoAttributes.repeated(333334) + "</x>" << false << 1;
        QByteArray siblings = "<x>";
        for (int i = 0; i < 1000; ++i)
            siblings += "<y/><z a=\"/\"></z>";
        QTest::newRow("thousands of siblings") << siblings + "</x>" << true << 0;
        QTest::newRow("declaration in comment, CDATA, PI, value")
            << QByteArray("<!-- <!ENTITY a \"b\"> --><?p <!ENTITY a \"b\">?>\n"
                          "<x a=\"&lt;!ENTITY\"><![CDATA[<!ENTITY a \"b\"> <y>]]>&amp;&#60;</x>")
            << true << 0;
        QTest::newRow("subset without entities")
            << QByteArray("<!DOCTYPE x [<!ELEMENT x (#PCDATA)><!NOTATION n SYSTEM \"]>\">"
                          "<!-- ] --><?p ]?>]>\n<x/>")
            << true << 0;
        QTest::newRow("entity after a quoted \"]\"")
            << QByteArray("<!DOCTYPE x [<!NOTATION n SYSTEM \"]>\">\n<!ENTITY e \"e\">]>\n<x/>")
            << false << 2;
        QTest::newRow("parameter entity")
            << QByteArray("<!DOCTYPE x [\n<!ENTITY % e \"\">]>\n<x/>") << false << 2;
        const QString wide = QStringLiteral("<!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;</x>");
        QTest::newRow("entity in UTF-16")
            << QByteArray("\xFF\xFE")
                   + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2)
            << false << 1;
        QTest::newRow("encoding that hides markup")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n"
                          "<x>+ADwAIQ-ENTITY</x>")
            << false << 1;
        // The parsers read on in the declared encoding: it must be the one the bytes show.
        const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><x/>");
        const auto le16 = [](const QString &text) -> QByteArray {
            return QByteArray("\xFF\xFE")
                   + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QTest::newRow("UTF-16 declared in single bytes")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<x/>") << false << 1;
        QTest::newRow("UCS-4 declared in single bytes")
            << QByteArray("<?xml version='1.0' encoding='ucs-4'?>\n<x/>") << false << 1;
        QTest::newRow("UTF-8 declared in UTF-16") << le16(utf16.arg("UTF-8")) << false << 1;
        QTest::newRow("UTF-16BE declared in UTF-16LE")
            << le16(utf16.arg("UTF-16BE")) << false << 1;
        QTest::newRow("UTF-32 declared in UTF-16") << le16(utf16.arg("UTF-32")) << false << 1;
        QTest::newRow("UTF-16 declared in UTF-16") << le16(utf16.arg("UTF-16")) << true << 0;
        QTest::newRow("UTF-16LE declared in UTF-16LE")
            << le16(utf16.arg("utf-16le")) << true << 0;
        // The whole declaration counts, however long, and a name without byte order only after
        // a mark: otherwise the parser reads the rest in other characters than were checked.
        const QString entities = QStringLiteral(
            "<!DOCTYPE x [<!ENTITY r \"AAAAAAAA\">]><x>&r;&r;&r;&r;</x>");
        const auto bare16 = [](const QString &text, bool bigEndian) -> QByteArray {
            QByteArray bytes;
            for (const QChar c : text) {
                const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
                bytes += bigEndian ? QByteArray(1, high) + low : QByteArray(1, low) + high;
            }
            return bytes;
        };
        QTest::newRow("UTF-16LE declared after 600 spaces")
            << QByteArray("<?xml version=\"1.0\"") + QByteArray(600, ' ')
                   + QByteArray(" encoding=\"UTF-16LE\"?>") + bare16(entities, false)
            << false << 1;
        QTest::newRow("declaration longer than 4096 characters")
            << QByteArray("<?xml version=\"1.0\"") + QByteArray(5000, ' ')
                   + QByteArray(" encoding=\"UTF-8\"?><x/>")
            << false << 1;
        QTest::newRow("UTF-16 declared in UTF-16BE without a mark")
            << bare16(utf16.arg("UTF-16").replace(QLatin1String("<x/>"), entities), true)
            << false << 1;
        QTest::newRow("UTF-16 declared in UTF-16LE without a mark")
            << bare16(utf16.arg("UTF-16"), false) << false << 1;
        QTest::newRow("UTF-16BE declared in UTF-16BE without a mark")
            << bare16(utf16.arg("UTF-16BE"), true) << true << 0;
        QTest::newRow("spaces and line ends inside the declaration")
            << QByteArray("<?xml version = '1.0'\n  encoding = 'ISO-8859-1'  ?>\n<x>M\xFCller</x>")
            << true << 0;
        QTest::newRow("UTF-8 declared after a UTF-8 mark")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><x/>") << true
            << 0;
        QTest::newRow("Latin-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<x>M\xFCller</x>")
            << true << 0;
    }

    void saxLayerLimitEdges()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, accepted);
        QFETCH(int, line);
        // The readers that hand the bytes to a parser of their own check them first.
        QCOMPARE(XmlLimits::checkBytes(document).ok(), accepted);
        PXmlHandler handler;
        const PXmlParseResult result = parseXml(document, handler, true);
        QVERIFY2(result.ok == accepted, qPrintable(result.message));
        if (!accepted) {
            QVERIFY2(result.message.contains(QLatin1String("sie wird nicht gelesen"))
                         || result.message.contains(QLatin1String("Ebenen")),
                     qPrintable(result.message));
            QCOMPARE(result.line, line);
        }
    }

private:
    HostileXml::SchemaFolder m_folder{QStringLiteral("hostile.xsd"), true};
    HostileXml::TrapServer m_server;
    XmlSchemaEngine *m_engine = nullptr;
};

VESK_TEST(TestHostileXmlSchema)
#include "tst_hostilexml.moc"
