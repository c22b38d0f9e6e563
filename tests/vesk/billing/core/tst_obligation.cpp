// Whether a service is billed as obligatory: one rule for the service window, the XML 4.0
// request and the 4.40 file.
#include "positionamount.h"

#include "testregistry.h"

#include <QtTest>

class TestObligation : public QObject
{
    Q_OBJECT
private slots:
    void obligatoryFromTheStoredMark_data()
    {
        QTest::addColumn<QString>("pflicht");
        QTest::addColumn<bool>("obligatory");
        QTest::newRow("Nichtpflicht #") << "#" << false;
        QTest::newRow("older mark *") << "*" << false;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("1") << "1" << true;
    }
    void obligatoryFromTheStoredMark()
    {
        QFETCH(QString, pflicht);
        QFETCH(bool, obligatory);
        QCOMPARE(Platform::isObligatoryService(pflicht), obligatory);
    }
};

VESK_TEST(TestObligation)
#include "tst_obligation.moc"
