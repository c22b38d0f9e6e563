// Hostile documents against the validator window's schema check: nothing is fetched, no local
// file leaks into the report, and nested entities are refused at once in German.
#include "hostilexml.h"
#include "schemacheck.h"
#include "testregistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kEditorSecret = "VESK-SECRET-4713";

const QByteArray kEditorSchema
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "targetNamespace=\"urn:vesk:hostile\"\n"
      "           elementFormDefault=\"qualified\">\n"
      "  <xs:element name=\"x\"><xs:simpleType><xs:restriction base=\"xs:string\">\n"
      "    <xs:maxLength value=\"1\"/></xs:restriction></xs:simpleType></xs:element>\n"
      "</xs:schema>\n";

bool writeEditorFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class TestHostileEditorSchemaCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_schema = m_dir.filePath(QStringLiteral("hostile.xsd"));
        m_secret = m_dir.filePath(QStringLiteral("secret.txt"));
        QVERIFY(writeEditorFile(m_schema, kEditorSchema));
        QVERIFY(writeEditorFile(m_secret, kEditorSecret));
        QVERIFY(m_server.isListening());
    }

    void nothingFetchedNothingLeaked_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray open = "x xmlns=\"urn:vesk:hostile\"";
        const QByteArray secret = QFile::encodeName(m_secret);
        QTest::newRow("remote DTD")
            << HostileXml::attackDocument(HostileXml::RemoteDtd, m_server, open, "x", secret);
        QTest::newRow("remote parameter entity") << HostileXml::attackDocument(
            HostileXml::RemoteParameterEntity, m_server, open, "x", secret);
        QTest::newRow("local file entity")
            << HostileXml::attackDocument(HostileXml::LocalFileEntity, m_server, open, "x", secret);
        QTest::newRow("remote schema hint")
            << "<?xml version=\"1.0\"?>\n<x xmlns=\"urn:vesk:hostile\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xsi:schemaLocation=\"urn:vesk:other "
                   + m_server.url("other.xsd") + "\">x</x>\n";
    }

    void nothingFetchedNothingLeaked()
    {
        QFETCH(QByteArray, content);
        const QString report = P5::checkAgainstSchema(QString::fromUtf8(content), m_schema);
        QCOMPARE(m_server.requests(), 0);
        QVERIFY2(!report.contains(QLatin1String(kEditorSecret)), qPrintable(report));
    }

    void billionLaughsRefused()
    {
        QElapsedTimer timer;
        timer.start();
        const QString report = P5::checkAgainstSchema(
            QString::fromUtf8(HostileXml::billionLaughs("x xmlns=\"urn:vesk:hostile\"", "x")),
            m_schema);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(report.contains(QStringLiteral(
                     "Die Datei ist beschädigt oder enthält zu viele Entity-Ersetzungen")),
                 qPrintable(report));
    }

private:
    QTemporaryDir m_dir;
    QString m_schema;
    QString m_secret;
    HostileXml::TrapServer m_server;
};

VESK_TEST(TestHostileEditorSchemaCheck)
#include "tst_hostilexml.moc"
