// vesk_validator run as the practice program runs it: its command line, its answer on standard
// output and the calls that reach the Sumex stand-in (read back from the trace file).
#include "sumexfixture.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <functional>

namespace {

const QString exampleBasic = QStringLiteral("BasicData|02.03.1988|1|0|0|E|E|26|0|0|0|E||");
const QString exampleService = QStringLiteral("ServiceData|00.0010||1|02.03.2018|1|0");

struct ValidatorRun
{
    QByteArray out;
    bool ended = false;
    int exitCode = -1;
    qint64 msAfterAnswer = -1; // from the answer's arrival to the end
};

// Runs the program until it ends, or until stayMs after it has settled: by default when its
// answer arrives, or when `settled` says so (for runs that answer nothing). Before that a slow
// machine gets up to half a minute; the waits never decide a result on their own.
using SettledCheck = std::function<bool(const QByteArray &out)>;

ValidatorRun runValidator(const QStringList &arguments, const QStringList &environment, int stayMs,
                          const QString &program = TestSupport::programFolder()
                                                   + QStringLiteral("vesk_transfer/vesk_validator"),
                          SettledCheck settled = {})
{
    if (!settled)
        settled = [](const QByteArray &out) { return !out.isEmpty(); };
    ValidatorRun run;
    QProcess p;
    p.setProcessEnvironment(TestSupport::SumexFixture::offscreenEnvironment(environment));
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return run;
    QElapsedTimer clock;
    clock.start();
    qint64 answerAt = -1;
    qint64 settledAt = -1;
    while (p.state() != QProcess::NotRunning) {
        p.waitForFinished(20);
        run.out += p.readAllStandardOutput();
        if (answerAt < 0 && !run.out.isEmpty())
            answerAt = clock.elapsed();
        if (settledAt < 0 && settled(run.out))
            settledAt = clock.elapsed();
        if (settledAt < 0 ? clock.elapsed() > 30000 : clock.elapsed() - settledAt > stayMs)
            break;
    }
    run.ended = p.state() == QProcess::NotRunning;
    if (run.ended) {
        run.out += p.readAllStandardOutput();
        run.exitCode = p.exitCode();
        if (answerAt >= 0)
            run.msAfterAnswer = clock.elapsed() - answerAt;
    } else {
        p.kill();
        p.waitForFinished(5000);
    }
    return run;
}

// "object call before" of every traced call whose call text contains one of the words.
QStringList callsOf(const TestSupport::SumexFixture &fixture, const QStringList &words)
{
    QStringList picked;
    for (const QString &line : fixture.calls()) {
        const QStringList f = line.split(QLatin1Char('\t'));
        for (const QString &w : words) {
            if (f.value(1).startsWith(w)) {
                picked << f.value(0) + QLatin1Char(' ') + f.value(1).section(QLatin1Char('('), 0, 0)
                              + QLatin1Char(' ') + f.value(2) + QLatin1String(" -> ") + f.value(3);
                break;
            }
        }
    }
    return picked;
}

} // namespace

class TstValidatorProgram : public QObject
{
    Q_OBJECT

private slots:
    // The practice program's example: exactly the 13 bytes, the end within 3000 ms, exit 0; no
    // [Sumex] settings give the one dignity "9999" and no section, and reading creates no file.
    void exampleAnswersNoErrors()
    {
        TestSupport::SumexFixture fixture;
        TestSupport::TempProgramFolder folder;
        const ValidatorRun run = runValidator({exampleBasic, exampleService, folder.path()},
                                              fixture.environment(), 20000);
        QCOMPARE(run.out, QByteArray("Keine Fehler!"));
        // Ends by itself: its own timer quits 3000 ms after the answer; the wait here only
        // guards against a program that stays.
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.msAfterAnswer >= 2500, QByteArray::number(run.msAfterAnswer));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("vesk.ini"))));
        QCOMPARE(
            callsOf(fixture, {"open", "adddignity", "addsection", "addservice"}),
            QStringList({"TarmedValidator open [1] -> [1]",
                         "TarmedInput adddignity [E, 9999] -> [E, 9999]",
                         "Validate addservice [QObject*, 00.0010, , 1, 1, 2018-03-02T00:00:00.000, "
                         "0, 0, 0, 0] "
                         "-> [QObject*, 00.0010, , 1, 1, 2018-03-02T00:00:00.000, 0, 0, 0, 1]"}));
    }

    // Two rejected services: one line in ascending code order, separators of the abort text kept
    // inside their field, the window left open. The calls come in the run's order, in French,
    // with the lists of vesk.ini (empty items included) and the status handed on.
    void twoRejectedServices()
    {
        TestSupport::SumexFixture fixture;
        TestSupport::TempProgramFolder folder;
        QVERIFY(folder.write(
            QStringLiteral("vesk.ini"),
            "[Sumex]\r\nDignitaeten = 0500,,1100,\r\nSparten = 0001\r\n[Other]\r\nKey = 1\r\n"));
        const QByteArray before = folder.read(QStringLiteral("vesk.ini"));
        const QString services = QStringLiteral("ServiceData|99.0020||1|03.03.2018|2|0#"
                                                "ServiceData|00.0010||1|02.03.2018|1|0#"
                                                "ServiceData|00.0030||3|02.03.2018|1|1");
        const ValidatorRun run
            = runValidator({exampleBasic, services, folder.path(), QStringLiteral("F")},
                           fixture.environment(), 1000);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("00.0030#02.03.2018#1#3#Menge zu gross|"
                                "99.0020#03.03.2018#2#1#Position \u00a6 nicht \uff03 im Katalog"));
        QVERIFY(!run.ended);
        QCOMPARE(folder.read(QStringLiteral("vesk.ini")), before);

        QStringList order;
        for (const QString &line : fixture.calls())
            order << line.section(QLatin1Char('\t'), 0, 0) + QLatin1Char(' ')
                         + line.section(QLatin1Char('\t'), 1, 1).section(QLatin1Char('('), 0, 0);
        order.removeAll(QStringLiteral("Validate getabortinfo"));
        QCOMPARE(
            order,
            QStringList(
                {"TarmedValidator open", "TarmedValidator setlanguage", "TarmedInput initialize",
                 "TarmedInput setpatient", "TarmedInput setphysician", "TarmedInput settreatment",
                 "TarmedInput adddignity", "TarmedInput adddignity", "TarmedInput adddignity",
                 "TarmedInput adddignity", "TarmedInput addsection", "Validate initialize",
                 "Validate addservice", "Validate addservice", "Validate addservice"}));
        QCOMPARE(callsOf(fixture, {"open", "adddignity", "addsection"}),
                 QStringList({"TarmedValidator open [2] -> [2]",
                              "TarmedInput adddignity [E, 0500] -> [E, 0500]",
                              "TarmedInput adddignity [E, ] -> [E, ]",
                              "TarmedInput adddignity [E, 1100] -> [E, 1100]",
                              "TarmedInput adddignity [E, ] -> [E, ]",
                              "TarmedInput addsection [E, 0001] -> [E, 0001]"}));
        // The status of each call goes into the next: 0 -> 1, 1 -> 70 (the rule's), 70 -> 71.
        QStringList statuses;
        for (const QString &call : callsOf(fixture, {"addservice"})) {
            const QStringList halves = call.split(QStringLiteral(" -> "));
            statuses << halves.at(0).section(QStringLiteral(", "), -1).chopped(1) + QLatin1Char('>')
                            + halves.at(1).section(QStringLiteral(", "), -1).chopped(1);
        }
        QCOMPARE(statuses, QStringList({"0>1", "1>70", "70>71"}));
    }

    // A component that cannot be opened answers one record without a code, and nothing is
    // validated, instead of a "Keine Fehler!" that nobody checked.
    void failedOpenIsAnError()
    {
        TestSupport::SumexFixture fixture;
        fixture.write(
            QStringLiteral("component.ini"),
            "[Validation]\nOpenResult = false\nOpenAbortText = Datenbank #3 | gesperrt\n");
        TestSupport::TempProgramFolder folder;
        const ValidatorRun run = runValidator({exampleBasic, exampleService, folder.path()},
                                              fixture.environment(), 800);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("##0#0#Datenbank \uff033 \u00a6 gesperrt"));
        QVERIFY(!run.ended);
        QVERIFY(callsOf(fixture, {"addservice"}).isEmpty());
    }

    // Cut arguments are answered as errors and never checked: with quantity 0, no date or no
    // patient the component could pass them, and "Keine Fehler!" would cover a case nobody saw.
    void cutArgumentsAreErrors_data()
    {
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QString>("services");
        QTest::addColumn<QString>("answer");
        const QString cut = QStringLiteral("Die Angaben zu dieser Leistung sind unvollständig "
                                           "übergeben worden; sie wurde nicht geprüft.");
        QTest::newRow("record cut after its code")
            << exampleBasic << QStringLiteral("ServiceData|00.0015")
            << QStringLiteral("00.0015##0#0#") + cut;
        QTest::newRow("one of two records cut")
            << exampleBasic << exampleService + QStringLiteral("#ServiceData|00.0010||2|03.03.2018")
            << QStringLiteral("00.0010#03.03.2018#0#2#") + cut;
        QTest::newRow("empty service argument")
            << exampleBasic << QString() << QStringLiteral("##0#0#") + cut;
        QTest::newRow("birth date empty: the component refuses the patient")
            << QStringLiteral("BasicData||1|0|0|E|E|26|0|0|0|E||") << exampleService
            << QStringLiteral("##0#0#Der Sumex Validator hat die Angaben zum Patienten mit dem "
                              "Geburtsdatum „“ abgewiesen (Ungültiges Geburtsdatum); die "
                              "Leistungen wurden nicht geprüft.");
        QTest::newRow("basic data cut")
            << QStringLiteral("BasicData|02.03.1988|1|0") << exampleService
            << QStringLiteral("##0#0#Die Falldaten sind unvollständig übergeben worden; die "
                              "Leistungen wurden nicht geprüft.");
    }

    void cutArgumentsAreErrors()
    {
        QFETCH(QString, basic);
        QFETCH(QString, services);
        QFETCH(QString, answer);
        TestSupport::SumexFixture fixture;
        TestSupport::TempProgramFolder folder;
        const ValidatorRun run
            = runValidator({basic, services, folder.path()}, fixture.environment(), 300);
        QCOMPARE(QString::fromUtf8(run.out), answer);
        QVERIFY(!run.ended);
    }

    // Without the component: no answer at all, the window stays.
    void missingComponent()
    {
        QTemporaryDir empty;
        TestSupport::TempProgramFolder folder;
        const ValidatorRun run = runValidator(
            {exampleBasic, exampleService, folder.path()},
            {QStringLiteral("VESK_COMPONENTS=") + empty.path()}, 1500,
            TestSupport::programFolder() + QStringLiteral("vesk_transfer/vesk_validator"),
            [](const QByteArray &) { return true; });
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.ended);
    }

    // Without a configured folder the component is found beside the program or in its parent
    // folder (the program lies in vesk_transfer/ of the program folder).
    void componentBesideOrAbove_data()
    {
        QTest::addColumn<QString>("components");
        QTest::newRow("beside") << "vesk_transfer/components/";
        QTest::newRow("parent") << "components/";
    }

    void componentBesideOrAbove()
    {
        QFETCH(QString, components);
        TestSupport::TempProgramFolder folder;
        TestSupport::SumexFixture fixture;
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("vesk_transfer"))));
        const QString program = folder.file(QStringLiteral("vesk_transfer/vesk_validator"));
        QVERIFY(QFile::copy(TestSupport::programFolder()
                                + QStringLiteral("vesk_transfer/vesk_validator"),
                            program));
        QVERIFY(QDir().mkpath(folder.file(components + QStringLiteral("sumex_tarmed"))));
        for (const QString &name : QDir(fixture.componentsFolder() + QStringLiteral("sumex_tarmed"))
                                       .entryList(QDir::Files))
            QVERIFY(QFile::copy(fixture.componentsFolder() + QStringLiteral("sumex_tarmed/") + name,
                                folder.file(components + QStringLiteral("sumex_tarmed/") + name)));
        const ValidatorRun run = runValidator(
            {exampleBasic, QStringLiteral("ServiceData|99.0001||1|02.03.2018|1|0"), folder.path()},
            {QStringLiteral("VESK_COMPONENTS=")}, 800, program);
        QCOMPARE(QString::fromUtf8(run.out),
                 QStringLiteral("99.0001#02.03.2018#1#1#Position \u00a6 nicht \uff03 im Katalog"));
    }

    // Fewer than three arguments: the developer window validates its sample case, sorted.
    void fewerArgumentsRunTheSample()
    {
        TestSupport::SumexFixture fixture;
        const ValidatorRun run = runValidator(
            {exampleBasic, exampleService}, fixture.environment(), 1500,
            TestSupport::programFolder() + QStringLiteral("vesk_transfer/vesk_validator"),
            [&fixture](const QByteArray &) {
                return callsOf(fixture, {"adddignity"}).size() >= 3
                       && callsOf(fixture, {"addservice"}).size() >= 3;
            });
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.ended);
        QStringList codes;
        for (const QString &call : callsOf(fixture, {"addservice"}))
            codes << call.section(QStringLiteral(", "), 1, 1);
        QCOMPARE(codes, QStringList({"00.0010", "00.0015", "plapper mal was"}));
        QCOMPARE(callsOf(fixture, {"adddignity"}).size(), 3);
    }
};

VESK_TEST(TstValidatorProgram)
#include "tst_validatorprogram.moc"
