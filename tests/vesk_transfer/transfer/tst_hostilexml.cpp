// Hostile files against the validation of the transfer lists: nothing is fetched (neither by a
// document nor by a schema's import), no local file is read, and documents beyond the limits
// (entities of their own, thousands of attributes or levels) are refused at once in German.
#include "hostilexml.h"
#include "programschema.h"
#include "schemavalidation.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestHostileListValidation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.ready);
        QVERIFY(m_server.isListening());
        // The schema of the documents is the program's own.
        P5::ProgramSchema::setFolder(m_folder.dir.path());
    }
    void cleanupTestCase() { P5::ProgramSchema::setFolder(QString()); }

    void nothingFetched_data()
    {
        QTest::addColumn<int>("attack");
        QTest::newRow("remote DTD") << int(HostileXml::RemoteDtd);
        QTest::newRow("remote parameter entity") << int(HostileXml::RemoteParameterEntity);
        QTest::newRow("local file entity") << int(HostileXml::LocalFileEntity);
    }

    void nothingFetched()
    {
        QFETCH(int, attack);
        const QString file = m_folder.filePath(QStringLiteral("attack.xml"));
        QVERIFY(HostileXml::writeFile(
            file, HostileXml::attackDocument(HostileXml::Attack(attack), m_server, "x", "x",
                                             QFile::encodeName(m_folder.secret))));
        P5::SchemaValidator validator;
        const P5::SchemaValidator::Result result = validator.validate(file);
        QCOMPARE(m_server.requests(), 0);
        if (attack == HostileXml::LocalFileEntity)
            QCOMPARE(result, P5::SchemaValidator::Invalid);
    }

    // A schema beside the files whose import names the network, or a schema outside its folder:
    // neither is read, so the schema cannot be compiled.
    void schemaReadsOnlyItsFolder_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("network") << m_server.url("evil.xsd");
        QTest::newRow("other folder")
            << QFile::encodeName(m_other.filePath(QStringLiteral("other.xsd")));
    }

    void schemaReadsOnlyItsFolder()
    {
        QFETCH(QByteArray, location);
        QVERIFY(HostileXml::writeFile(
            m_other.filePath(QStringLiteral("other.xsd")),
            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:o\">"
            "<xs:element name=\"o\"/></xs:schema>"));
        const QString schema = m_folder.filePath(QStringLiteral("importing.xsd"));
        QVERIFY(HostileXml::writeFile(
            schema, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:o=\"urn:o\" "
                    "targetNamespace=\"urn:i\">"
                    "<xs:import namespace=\"urn:o\" schemaLocation=\""
                        + location
                        + "\"/><xs:element name=\"x\"><xs:complexType><xs:sequence>"
                          "<xs:element ref=\"o:o\"/></xs:sequence></xs:complexType>"
                          "</xs:element></xs:schema>"));
        const QString file = m_folder.filePath(QStringLiteral("importing.xml"));
        QVERIFY(HostileXml::writeFile(file, "<i:x xmlns:i=\"urn:i\"><o:o xmlns:o=\"urn:o\"/></i:x>"));
        P5::SchemaValidator validator;
        QCOMPARE(validator.validate(file), P5::SchemaValidator::SchemaUnusable);
        QCOMPARE(validator.lastSchema(), QFileInfo(schema).absoluteFilePath());
        QCOMPARE(m_server.requests(), 0);
    }

    // Documents beyond the limits (entities of their own, too many attributes, too deep) are
    // invalid at once, with the German reason, before libxml2 expands or collects anything.
    void beyondLimitsRefused_data() { HostileXml::addBeyondLimitsRows("x", "x"); }

    void beyondLimitsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const QString file = m_folder.filePath(QStringLiteral("limits.xml"));
        QVERIFY(HostileXml::writeFile(file, document));
        P5::SchemaValidator validator;
        const long memoryBefore = HostileXml::peakMemoryMb();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(validator.validate(file), P5::SchemaValidator::Invalid);
        QVERIFY2(timer.elapsed() < HostileXml::kRefusalHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(HostileXml::peakMemoryMb() - memoryBefore < 200);
        QVERIFY2(validator.message().contains(refusal), qPrintable(validator.message()));
    }

private:
    HostileXml::SchemaFolder m_folder{QStringLiteral("list.xsd"), false};
    QTemporaryDir m_other;
    HostileXml::TrapServer m_server;
};

VESK_TEST(TestHostileListValidation)
#include "tst_hostilexml.moc"
