// The developer test runs of the test window, read from their debug lines.
#include "comobject.h"
#include "sumexfixture.h"
#include "tarmedvalidator.h"
#include "testregistry.h"

#include <QtTest>

using namespace Z5;

namespace {

// A Qt message handler is a plain function with no place for captured state, so the lines of a run
// pass through this one shared list. runCollecting empties it, lets collectDevRunLine fill it
// while a slot of the window runs, and hands back a copy that the tests filter by label.
QStringList &devRunLines()
{
    static QStringList lines;
    return lines;
}

// Warnings and other message types are dropped while this handler is installed, because it does
// not pass them on to the old one.
void collectDevRunLine(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        devRunLines() << text;
}

// Window and test share a thread, so the slot has returned before the old handler is put back;
// lines logged later are not collected.
QStringList runCollecting(TarmedValidator *window, const char *slot)
{
    devRunLines().clear();
    const QtMessageHandler old = qInstallMessageHandler(collectDevRunLine);
    QMetaObject::invokeMethod(window, slot);
    qInstallMessageHandler(old);
    return devRunLines();
}

} // namespace

class TstValidatorDevRuns : public QObject
{
    Q_OBJECT

    TestSupport::SumexFixture m_fixture;

private slots:
    void initTestCase() { qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit()); }

    // The list as the start-up run leaves it, plus the five codes, before and after sorting; a
    // second click adds them again.
    void moreStuffListsAndSorts()
    {
        TarmedValidator window(false);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QList<ServiceData> sample;
        for (const QString &code : {QStringLiteral("00.0010"), QStringLiteral("00.0015"),
                                    QStringLiteral("plapper mal was")}) {
            ServiceData s;
            s.code = code;
            sample << s;
        }
        window.setServices(sample);
        const QStringList lines = runCollecting(&window, "doMoreStuff");
        QStringList listed;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("_serviceDataList:")) || line.isEmpty())
                listed << line.mid(18).remove(QLatin1Char('"'));
        }
        QCOMPARE(listed,
                 QStringList({"00.0010", "00.0015", "plapper mal was", "22.1200", "23.0001",
                              "12.0050", "09.1234", "09.1233", "", "00.0010", "00.0015", "09.1233",
                              "09.1234", "12.0050", "22.1200", "23.0001", "plapper mal was"}));
        QCOMPARE(lines
                     .filter(QRegularExpression(
                         QStringLiteral("^22.2110 (Name255|Name35|MechanicCode):")))
                     .size(),
                 3);
        runCollecting(&window, "doMoreStuff");
        // Three codes set above plus five from each of the two runs: 3 + 5 + 5 = 13, so duplicates
        // stay in the list.
        QCOMPARE(window.services().size(), 13);
    }

    // The direct calls: the status AddService hands back, the abort text of the unknown code.
    void stuffReportsResults()
    {
        TarmedValidator window(false);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        runCollecting(&window, "start");
        const QStringList lines = runCollecting(&window, "doStuff");
        // Just the first two "success:" lines are compared, while the "AddService:" lines below
        // must match in number and order.
        QCOMPARE(lines.filter(QStringLiteral("success:")).mid(0, 2),
                 QStringList({"success: QVariant(int, 23)", "success: QVariant(int, 23)"}));
        QVERIFY(lines.contains(
            QStringLiteral("Test von validateGetAbortInfo: \"Position | nicht # im Katalog\"")));
        QCOMPARE(lines.filter(QStringLiteral("AddService:")),
                 QStringList({"AddService: true", "AddService: false"}));
    }
};

VESK_TEST(TstValidatorDevRuns)
#include "tst_validatordevruns.moc"
