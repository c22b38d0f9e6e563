// Hostile documents against the validator window's schema check: nothing is fetched, no local
// file leaks into the report, and documents beyond the limits (entities of their own, thousands
// of attributes or levels) are refused at once in German.
#include "hostilexml.h"
#include "schemacheck.h"
#include "testregistry.h"
#include "xmlformatparser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestHostileEditorSchemaCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.ready);
        QVERIFY(m_server.isListening());
    }

    void nothingFetchedNothingLeaked_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray open = "x xmlns=\"urn:vesk:hostile\"";
        const QByteArray secret = QFile::encodeName(m_folder.secret);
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
        const QString report = P5::checkAgainstSchema(QString::fromUtf8(content), m_folder.schema);
        QCOMPARE(m_server.requests(), 0);
        QVERIFY2(!report.contains(QLatin1String(HostileXml::kSecret)), qPrintable(report));
    }

    // Documents beyond the limits (entities of their own, too many attributes, too deep): the
    // check answers with the German reason, and "Formatieren" refuses them, before either
    // expands or collects anything.
    void beyondLimitsRefused_data()
    {
        HostileXml::addBeyondLimitsRows("x xmlns=\"urn:vesk:hostile\"", "x");
    }

    void beyondLimitsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const QString text = QString::fromUtf8(document);
        const long memoryBefore = HostileXml::peakMemoryMb();
        QElapsedTimer timer;
        timer.start();
        const QString report = P5::checkAgainstSchema(text, m_folder.schema);
        bool formatted = true;
        P5::formatXmlText(text, &formatted);
        QVERIFY2(timer.elapsed() < HostileXml::kRefusalHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(HostileXml::peakMemoryMb() - memoryBefore < 200);
        QVERIFY2(report.startsWith(QStringLiteral("<p><b>Fehler</b><br>Zeile: "))
                     && report.contains(refusal.toHtmlEscaped()),
                 qPrintable(report.left(500)));
        QVERIFY(!formatted);
    }

private:
    HostileXml::SchemaFolder m_folder{QStringLiteral("hostile.xsd"), true};
    HostileXml::TrapServer m_server;
};

VESK_TEST(TestHostileEditorSchemaCheck)
#include "tst_hostilexml.moc"
