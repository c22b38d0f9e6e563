// Hostile files against every entry of the schema validator library: nothing is fetched, no
// local file leaks into a report, and nested entities are refused at once.
#include "hostilexml.h"
#include "testregistry.h"
#include "xmlsax.h"
#include "xmlschemaengine.h"
#include "xmlschemavalidation.h"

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

    // 10^9 expansions from under 1 KB: refused within moments, with a message that says why.
    void billionLaughsRefused()
    {
        const QByteArray content = HostileXml::billionLaughs("x xmlns=\"urn:vesk:hostile\"", "x");
        const QString file = m_folder.filePath(QStringLiteral("laughs.xml"));
        QVERIFY(HostileXml::writeFile(file, content));
        const QString location
            = schemaLocationString(QStringLiteral("urn:vesk:hostile"), m_folder.schema);
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<XmlSchemaFileValidator> kept
            = m_engine->keptSchemaValidator(m_folder.schema);
        const QStringList answers = {validateXmlWithSchema(file, location), kept->validate(file),
                                     kept->validateContent(content, file)};
        const bool checked = m_engine->keptSchemaChecker(location, m_folder.schema)->isValid(file);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!checked);
        for (const QString &answer : answers)
            QVERIFY2(answer.contains(QStringLiteral("<p><b>Fataler Fehler:</b><br>Zeile: "))
                         && answer.contains(
                             QStringLiteral("Die Datei ist beschädigt oder enthält zu viele "
                                            "Entity-Ersetzungen")),
                     qPrintable(answer.left(500)));
    }

    // The SAX layer of the readers stops at the expansion limit with a parse error.
    void saxLayerStopsBillionLaughs()
    {
        PXmlHandler handler;
        QElapsedTimer timer;
        timer.start();
        const PXmlParseResult result
            = parseXml(HostileXml::billionLaughs("x", "x"), handler, false);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!result.ok);
        QVERIFY(!result.stoppedByHandler);
        QVERIFY(!result.message.isEmpty());
    }

private:
    HostileXml::SchemaFolder m_folder{QStringLiteral("hostile.xsd"), true};
    HostileXml::TrapServer m_server;
    XmlSchemaEngine *m_engine = nullptr;
};

VESK_TEST(TestHostileXmlSchema)
#include "tst_hostilexml.moc"
