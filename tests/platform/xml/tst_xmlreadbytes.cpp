// The bytes of a document as the readers take them: the whole file within the limit, one byte
// beyond the limit of a larger one, from wherever the device stands.
#include "testregistry.h"
#include "xmllimits.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// A device that cannot tell its size, as a pipe or a socket.
class Stream : public QIODevice
{
public:
    explicit Stream(const QByteArray &data)
        : m_data(data)
    {
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_at);
        std::memcpy(data, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

QByteArray content(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class TestXmlReadBytes : public QObject
{
    Q_OBJECT

private slots:
    void readsTheWholeFileOrOneByteBeyondTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("from"); // where the device stands when it is read
        QTest::addColumn<qint64>("read");
        const qint64 limit = XmlLimits::kMaxBytes;
        QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("small") << qint64(1000) << qint64(0) << qint64(1000);
        QTest::newRow("small, read from its middle") << qint64(1000) << qint64(400) << qint64(600);
        QTest::newRow("the limit") << limit << qint64(0) << limit;
        QTest::newRow("one byte beyond") << limit + 1 << qint64(0) << limit + 1;
        QTest::newRow("larger") << limit + 5000 << qint64(0) << limit + 1;
        QTest::newRow("larger, the rest within the limit") << limit + 5000 << qint64(6000) << limit - 1000;
    }

    void readsTheWholeFileOrOneByteBeyondTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, from);
        QFETCH(qint64, read);
        const QByteArray bytes = content(size);
        const QByteArray expected = bytes.mid(int(from), int(read));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("doc.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(from));
        QCOMPARE(XmlLimits::readBytes(file), expected);
        // The same from memory, and from a device of no known size.
        QByteArray held = bytes;
        QBuffer buffer(&held);
        QVERIFY(buffer.open(QIODevice::ReadOnly) && buffer.seek(from));
        QCOMPARE(XmlLimits::readBytes(buffer), expected);
        Stream stream(bytes);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QCOMPARE(stream.read(from).size(), int(from));
        QCOMPARE(XmlLimits::readBytes(stream), expected);
    }
};

VESK_TEST(TestXmlReadBytes)
#include "tst_xmlreadbytes.moc"
