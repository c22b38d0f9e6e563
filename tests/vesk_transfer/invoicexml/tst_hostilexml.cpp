// Hostile documents against the check of the created invoices: nothing is fetched, no local
// file leaks into the first error, and nested entities are refused at once in German.
#include "hostilexml.h"
#include "testregistry.h"
#include "xmlschemacheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kCheckSecret = "VESK-SECRET-4712";

const QByteArray kCheckSchema
    = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
      "  <xs:element name=\"x\"><xs:simpleType><xs:restriction base=\"xs:string\">\n"
      "    <xs:maxLength value=\"1\"/></xs:restriction></xs:simpleType></xs:element>\n"
      "</xs:schema>\n";

bool writeCheckFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class TestHostileSchemaCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_schema = m_dir.filePath(QStringLiteral("check.xsd"));
        m_secret = m_dir.filePath(QStringLiteral("secret.txt"));
        QVERIFY(writeCheckFile(m_schema, kCheckSchema));
        QVERIFY(writeCheckFile(m_secret, kCheckSecret));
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
                                                          "x", QFile::encodeName(m_secret));
        Z5::XmlSchemaCheck check(QString::fromUtf8(doc), m_schema);
        const bool valid = check.validate();
        QCOMPARE(m_server.requests(), 0);
        QVERIFY2(!check.firstError().contains(QLatin1String(kCheckSecret)),
                 qPrintable(check.firstError()));
        if (attack == HostileXml::LocalFileEntity)
            QVERIFY(!valid);
    }

    void billionLaughsRefused()
    {
        QElapsedTimer timer;
        timer.start();
        Z5::XmlSchemaCheck check(QString::fromUtf8(HostileXml::billionLaughs("x", "x")), m_schema);
        QVERIFY(!check.validate());
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(check.firstError().contains(QStringLiteral(
                     "Die Datei ist beschädigt oder enthält zu viele Entity-Ersetzungen")),
                 qPrintable(check.firstError()));
    }

private:
    QTemporaryDir m_dir;
    QString m_schema;
    QString m_secret;
    HostileXml::TrapServer m_server;
};

VESK_TEST(TestHostileSchemaCheck)
#include "tst_hostilexml.moc"
