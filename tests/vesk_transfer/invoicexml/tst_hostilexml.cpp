// Hostile documents against the check of the created invoices: nothing is fetched, no local
// file leaks into the first error, and documents beyond the limits (entities of their own,
// thousands of attributes or levels) are refused at once in German.
#include "hostilexml.h"
#include "testregistry.h"
#include "xmlschemacheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestHostileSchemaCheck : public QObject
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
        QTest::addColumn<int>("attack");
        QTest::newRow("remote DTD") << int(HostileXml::RemoteDtd);
        QTest::newRow("remote parameter entity") << int(HostileXml::RemoteParameterEntity);
        QTest::newRow("local file entity") << int(HostileXml::LocalFileEntity);
    }

    void nothingFetchedNothingLeaked()
    {
        QFETCH(int, attack);
        const QByteArray doc = HostileXml::attackDocument(HostileXml::Attack(attack), m_server, "x",
                                                          "x", QFile::encodeName(m_folder.secret));
        Z5::XmlSchemaCheck check(QString::fromUtf8(doc), m_folder.schema);
        const bool valid = check.validate();
        QCOMPARE(m_server.requests(), 0);
        QVERIFY2(!check.firstError().contains(QLatin1String(HostileXml::kSecret)),
                 qPrintable(check.firstError()));
        if (attack == HostileXml::LocalFileEntity)
            QVERIFY(!valid);
    }

    // Documents beyond the limits (entities of their own, too many attributes, too deep) are
    // invalid at once, the German reason as the first error.
    void beyondLimitsRefused_data() { HostileXml::addBeyondLimitsRows("x", "x"); }

    void beyondLimitsRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, refusal);
        const long memoryBefore = HostileXml::peakMemoryMb();
        QElapsedTimer timer;
        timer.start();
        Z5::XmlSchemaCheck check(QString::fromUtf8(document), m_folder.schema);
        QVERIFY(!check.validate());
        QVERIFY2(timer.elapsed() < HostileXml::kRefusalHangLimitMs, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(HostileXml::peakMemoryMb() - memoryBefore < 200);
        QVERIFY2(check.firstError().contains(refusal), qPrintable(check.firstError()));
    }

private:
    HostileXml::SchemaFolder m_folder{QStringLiteral("check.xsd"), false};
    HostileXml::TrapServer m_server;
};

VESK_TEST(TestHostileSchemaCheck)
#include "tst_hostilexml.moc"
