// The validator client: the two argument texts, the parsing of both answer forms, and the start of
// the real validator program, which checks the case with the Sumex stand-in.
#include "basetext.h"
#include "messagesink.h"
#include "serviceposition.h"
#include "sumexfixture.h"
#include "tarvalhelper.h"
#include "testregistry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

const QString ean = QStringLiteral("7601000000001");

// Base for the tests: the birth date goes in as stored and is turned into 02.03.1988, and one
// number stands for all three parties.
TarValBasicData basicData()
{
    TarValBasicData d;
    d.birthDate = dateToDisplay(QStringLiteral("19880302"));
    d.sex = 1;
    d.providerEan = d.responsibleEan = d.sectionEan = ean;
    d.canton = TarVal::cantonNumber(QStringLiteral("ZH"));
    d.law = TarVal::lawNumber(QStringLiteral("KVG"));
    return d;
}

// Goes through a ServicePosition and serviceFromPosition instead of filling the result directly,
// so the conversion of date, quantity and side is tested along with the texts.
TarValService service(const QString &code, const QString &quantity, const QString &side = QString(),
                      const QString &reference = QString())
{
    ServicePosition p;
    p.pos_nr = code;
    p.bezif = reference;
    p.anzahl = quantity;
    p.datum = QStringLiteral("20180302");
    p.session = 1;
    p.koerper = side;
    return TarVal::serviceFromPosition(p);
}

} // namespace

// Most process tests share one program folder, and the running validator is reached through a
// static method, so a process or file left by one test would be seen by the next. init() and
// cleanup() guard against that.
class TstTarValHelper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    TestSupport::SumexFixture m_sumex;

    // The slash at the end is needed because file names are appended to this text directly.
    QString folder() const { return m_folder.path() + QLatin1Char('/'); }

private slots:
    void initTestCase()
    {
        // The subfolder comes first, since a link cannot be made in a folder that does not exist.
        // Linking the program into the temporary folder lets the tests place a vesk.ini of their
        // own there.
        QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("vesk_transfer")));
        QVERIFY(QFile::link(TestSupport::programFolder()
                                + QStringLiteral("vesk_transfer/vesk_validator"),
                            TarVal::programPath(folder())));
        // Entries have the form NAME=value. The value is everything after the first "=", so
        // further equals signs survive. The variables are set in this process because the
        // validator it starts inherits them.
        for (const QString &kv : m_sumex.environment())
            qputenv(kv.section(QLatin1Char('='), 0, 0).toLatin1(),
                    kv.section(QLatin1Char('='), 1).toLocal8Bit());
        // Lets the validator run on a machine without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    void init() { m_sumex.clearTrace(); }

    // A validator left open with its report is ended.
    void cleanup()
    {
        // After an answer with errors the validator keeps running. Waiting for its end makes sure
        // that the next test does not meet it as the running process.
        if (QProcess *open = Z5::TarValHelper::runningProcess()) {
            open->kill();
            open->waitForFinished(5000);
        }
    }

    void argumentTexts()
    {
        Z5::TarValHelper helper(folder());
        helper.setBasicData(basicData());
        helper.addService(service(QStringLiteral("00.0010"), QStringLiteral("1")));
        QCOMPARE(helper.basicDataText(),
                 QStringLiteral("BasicData|02.03.1988|1|0|0|%1|%1|26|0|0|0|%1||").arg(ean));
        // The fields are code, reference, quantity, date, session and side. Without a side the
        // last one is 0, and below "links" gives 1 and "R" gives 2.
        QCOMPARE(helper.serviceDataText(), QStringLiteral("ServiceData|00.0010||1|02.03.2018|1|0"));

        helper.addService(service(QStringLiteral("00.0020"), QStringLiteral("1.5"), QStringLiteral("links"),
                                  QStringLiteral("00.0010")));
        // The code contains both separators, | between fields and # between records. They are
        // replaced by the similar characters U+00A6 and U+FF03, so the receiver still counts the
        // right number of fields.
        helper.addService(service(QStringLiteral("00|0030#"), QStringLiteral("2"), QStringLiteral("R")));
        // A quantity that is no number is sent as 0, and the record is kept.
        helper.addService(service(QStringLiteral("00.0040"), QStringLiteral("x")));
        QCOMPARE(helper.serviceDataText(),
                 QStringLiteral("ServiceData|00.0010||1|02.03.2018|1|0#ServiceData|00.0020|00.0010|1.5|02.03.2018|1|1"
                                "#ServiceData|00\u00a60030\uff03||2|02.03.2018|1|2#ServiceData|00.0040||0|02.03.2018|1|0"));

        TarValBasicData lists = basicData();
        // Items of these lists are each closed by #, also the last one, which explains the #
        // before the separator and at the end.
        lists.dignities = QStringList{"0500", "1100"};
        lists.sections = QStringList{"a|b"};
        QVERIFY(TarVal::basicDataText(lists).endsWith(QStringLiteral("|%1|0500#1100#|a\u00a6b#").arg(ean)));
    }

    void mappings()
    {
        QCOMPARE(TarVal::cantonNumber(QStringLiteral("SZ")), 19);
        QCOMPARE(TarVal::cantonNumber(QStringLiteral("ZG")), 25);
        // A canton may be written out, and an empty one gives 26, the same number as ZH in
        // basicData().
        QCOMPARE(TarVal::cantonNumber(QStringLiteral("Aargau")), 1);
        QCOMPARE(TarVal::cantonNumber(QString()), 26);
        QCOMPARE(TarVal::lawNumber(QStringLiteral("IVG")), 3);
        QCOMPARE(TarVal::lawNumber(QStringLiteral("VVG")), 0);
        QCOMPARE(TarVal::languageLetter(QStringLiteral("français")), QStringLiteral("F"));
        QCOMPARE(TarVal::languageLetter(QStringLiteral("deutsch")), QStringLiteral("G"));
        QCOMPARE(TarVal::languageLetter(QString()), QStringLiteral("G"));
        // A date already in display form passes through unchanged.
        QCOMPARE(dateToDisplay(QStringLiteral("02.03.2018")), QStringLiteral("02.03.2018"));
    }

    void parseAnswer()
    {
        QVERIFY(TarVal::parseAnswer(QStringLiteral("Keine Fehler!")).isEmpty());
        // In the answer | separates the records and # their fields: code, date, session, quantity,
        // text. A replaced separator in the text stays as it is and is not turned back.
        const auto errors = TarVal::parseAnswer(
            QStringLiteral("00.0010#02.03.2018#1#1.5#Zu viel|00.0020#03.03.2018#2#2#Nicht \u00a6 erlaubt"));
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].code, QStringLiteral("00.0010"));
        QCOMPARE(errors[0].quantity, 1.5);
        QCOMPARE(errors[1].date, QStringLiteral("03.03.2018"));
        QCOMPARE(errors[1].session, 2);
        QCOMPARE(errors[1].text, QStringLiteral("Nicht \u00a6 erlaubt"));
        // Output that is no record gives a record with empty fields.
        const auto odd = TarVal::parseAnswer(QStringLiteral("Absturz"));
        QCOMPARE(odd.size(), 1);
        QCOMPARE(odd[0].code, QStringLiteral("Absturz"));
        QVERIFY(odd[0].text.isEmpty());
    }

    // The program reads the case, the language and the program folder's vesk.ini, answers "Keine
    // Fehler!" and ends by itself.
    void startNoErrors()
    {
        QFile ini(folder() + QStringLiteral("vesk.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The comma after 0500 leaves an empty second entry, which is why two adddignity calls are
        // expected below, the second without a value.
        ini.write("[Sumex]\r\nDignitaeten = 0500,\r\n");
        ini.close();
        Z5::TarValHelper helper(folder());
        helper.setLanguage(QStringLiteral("F"));
        helper.setBasicData(basicData());
        helper.addService(service(QStringLiteral("00.0020"), QStringLiteral("1")));
        // The spy has to exist before start(), or an early signal would be missed.
        QSignalSpy ended(&helper, &Z5::TarValHelper::ended);
        helper.start();
        QVERIFY(ended.wait(10000));
        // The folder is shared, so the settings must not reach the tests that follow.
        QFile::remove(folder() + QStringLiteral("vesk.ini"));
        QVERIFY(helper.hasAnswer());
        QVERIFY(helper.getErrorList().isEmpty());
        QVERIFY(!Z5::TarValHelper::runningProcess());

        QStringList calls;
        // A trace line is split by tabs: the second part is the call, the third its values. The
        // text before the bracket and the values are joined, as in "open [2]", and other calls are
        // left out.
        for (const QString &line : m_sumex.calls()) {
            const QString call = line.section(QLatin1Char('\t'), 1, 1);
            if (call.startsWith(QLatin1String("open"))
                || call.startsWith(QLatin1String("adddignity"))
                || call.startsWith(QLatin1String("addservice")))
                calls << call.section(QLatin1Char('('), 0, 0) + QLatin1Char(' ')
                             + line.section(QLatin1Char('\t'), 2, 2);
        }
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls[0], QStringLiteral("open [2]"));
        QCOMPARE(calls[1], QStringLiteral("adddignity [%1, 0500]").arg(ean));
        QCOMPARE(calls[2], QStringLiteral("adddignity [%1, ]").arg(ean));
        QVERIFY(calls[3].startsWith(
            QStringLiteral("addservice [QObject*, 00.0020, , 1, 1, 2018-03-02T00:00:00.000, 0,")));
    }

    // Errors come back with their decimals and with a text that held a separator.
    void startWithErrors()
    {
        Z5::TarValHelper helper(folder());
        helper.setBasicData(basicData());
        helper.addService(service(QStringLiteral("99.0010"), QStringLiteral("1.5")));
        helper.addService(service(QStringLiteral("00.0010"), QStringLiteral("1")));
        helper.addService(service(QStringLiteral("99.0020"), QStringLiteral("2")));
        // Waits for the answer and not for the end, because the validator stays open when it has
        // errors to show.
        QSignalSpy answered(&helper, &Z5::TarValHelper::answerReceived);
        helper.start();
        QVERIFY(answered.wait(10000));
        const auto errors = helper.getErrorList();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].code, QStringLiteral("99.0010"));
        QCOMPARE(errors[0].quantity, 1.5);
        QCOMPARE(errors[0].date, QStringLiteral("02.03.2018"));
        QCOMPARE(errors[0].session, 1);
        // The separators in the message were replaced on the way, so the text did not break into
        // extra fields.
        QCOMPARE(errors[0].text, QStringLiteral("Position \u00a6 nicht \uff03 im Katalog"));
        QCOMPARE(errors[1].quantity, 2.0);
    }

    // A second validation ends the validator still open from the first, and the first client
    // hears of that end: the service window releases its clients on it.
    void secondStartEndsFirst()
    {
        // Created on the heap like a client that outlives the call that started it, and deleted at
        // the end of the test.
        auto *first = new Z5::TarValHelper(folder());
        QSignalSpy firstEnded(first, &Z5::TarValHelper::ended);
        first->setBasicData(basicData());
        first->addService(service(QStringLiteral("99.0010"), QStringLiteral("1")));
        QSignalSpy firstAnswer(first, &Z5::TarValHelper::answerReceived);
        first->start();
        QVERIFY(firstAnswer.wait(10000));
        // A QPointer turns null when the process object is deleted, which is checked after the
        // second start.
        QPointer<QProcess> firstProcess = Z5::TarValHelper::runningProcess();
        QVERIFY(firstProcess);
        QCOMPARE(firstProcess->state(), QProcess::Running);

        Z5::TarValHelper second(folder());
        second.setBasicData(basicData());
        second.addService(service(QStringLiteral("00.0010"), QStringLiteral("1")));
        QSignalSpy ended(&second, &Z5::TarValHelper::ended);
        second.start();
        // Checked straight after start(), without returning to the event loop: by then the first
        // process must be deleted and its client must have been told once.
        QVERIFY(!firstProcess);
        QCOMPARE(firstEnded.count(), 1);
        QVERIFY(ended.wait(10000));
        QVERIFY(second.hasAnswer());
        QVERIFY(second.getErrorList().isEmpty());
        // The first client keeps its result after its process is gone.
        QCOMPARE(first->getErrorList().size(), 1);
        delete first;
    }

    // A validator that cannot start, or that breaks down before it answers, shows nothing: the
    // user is told instead of waiting for a result.
    void noValidatorNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("notice");
        // The empty program means that no file is created at all. The other row is a script that
        // ends itself with a signal, which counts as a crash and not as a normal end.
        QTest::newRow("missing") << QByteArray() << "konnte nicht gestartet werden";
        QTest::newRow("breaks down")
            << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << "abgebrochen, ohne ein Prüfergebnis";
    }

    void noValidatorNoAnswer()
    {
        QFETCH(QByteArray, program);
        QFETCH(QString, notice);
        // A folder of its own, because the shared one contains the working validator.
        QTemporaryDir empty;
        const QString folder = empty.path() + QLatin1Char('/');
        if (!program.isEmpty()) {
            QVERIFY(QDir(folder).mkpath(QStringLiteral("vesk_transfer")));
            QFile script(TarVal::programPath(folder));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(program);
            script.close();
            // Without the right to execute, the script would fail to start and the test would see
            // the other notice.
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner));
        }
        QList<Messages::Notice> notices;
        // Catches the notices in a list instead of showing them. The lambda refers to a local
        // variable, so the former sink has to be put back before the function ends.
        const Messages::Sink previous
            = Messages::setSink([&notices](const Messages::Notice &n) { notices << n; });
        Z5::TarValHelper helper(folder);
        helper.setBasicData(basicData());
        QSignalSpy ended(&helper, &Z5::TarValHelper::ended);
        helper.start();
        // A failed start may emit the signal during start() itself. wait() reacts to new signals
        // alone, so the count is looked at first.
        QVERIFY(ended.count() == 1 || ended.wait(10000));
        Messages::setSink(previous);
        QVERIFY(!helper.hasAnswer());
        QVERIFY(!Z5::TarValHelper::runningProcess());
        // Exactly one notice: the user is told of the failure, but not twice.
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().text.contains(notice), qPrintable(notices.first().text));
        QCOMPARE(notices.first().caption, QStringLiteral("Sumex Validator"));
    }
};

VESK_TEST(TstTarValHelper)
#include "tst_tarvalhelper.moc"
