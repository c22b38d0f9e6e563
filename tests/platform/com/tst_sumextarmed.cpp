// The Sumex TARMED validator stand-in: its verdicts by the rules of validation.tsv, the sums, the
// search by code and name, and enumerations given as names.
#include "comobject.h"
#include "sumexfixture.h"
#include "sumextarmed.h"
#include "testregistry.h"

#include <QScopeGuard>
#include <QtTest>

using Platform::ComObject;
using Platform::SumexTarmed;

namespace {

// The text has to name all ten parameters. The last one, int&, is the status: it goes in with the
// call and comes back changed in the same argument list, at index 9.
const char *const kAddService = "AddService(IDispatch*, QString, QString, double, int, QDateTime, "
                                "SideType, YesNoType, int, int&)";

} // namespace

// The tests share one fixture folder, so a file written by one is still there for the next. Most
// go the same way: setControl on the root object, Open with a language, sub-objects from the
// Create calls, then calls whose results come back in the argument list.
class TestSumexTarmed : public QObject
{
    Q_OBJECT

    TestSupport::SumexFixture m_fixture;

private slots:
    // Runs before each test and writes the rules anew, which also undoes the empty rule file of
    // validityOnTheServiceDate. A rule with an empty Status column leaves the usual 8; only
    // 00.0030 brings its own, 5.
    void init()
    {
        m_fixture.write(QStringLiteral("validation.tsv"),
                        "Code\tCondition\tAbortText\tStatus\n"
                        "00.0010\tsideRequired\tSeite fehlt\t\n"
                        "00.0015\tinvalidDate\tDatum fehlt\t\n"
                        "00.0020\tmissingSection:0002\tSparte fehlt\t\n"
                        "00.0030\talways\tNie\t5\n");
        qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit());
    }
    void cleanup() { qunsetenv("VESK_COMPONENTS"); }

    // The column is a QVariant because callers give an enumeration as a name, as a number or as a
    // number in text form, and all three must lead to the same int.
    void enumerations_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("canton name") << QVariant("enZH") << 26;
        QTest::newRow("law name") << QVariant("enIVG") << 3;
        // Blanks around a name are ignored.
        QTest::newRow("name with blank") << QVariant(" enYes ") << 1;
        QTest::newRow("number") << QVariant(2) << 2;
        QTest::newRow("number as text") << QVariant("4") << 4;
        // An unknown name gives -1 and not 0, because 0 is a value the calls use themselves, for
        // instance for a side that is not given.
        QTest::newRow("unknown") << QVariant("enNothing") << -1;
    }

    void enumerations()
    {
        QFETCH(QVariant, value);
        QFETCH(int, number);
        QCOMPARE(SumexTarmed::enumValue(value), number);
    }

    // The codes match the rules written by init(). The side is a QVariant so that it can be passed
    // as a number or as a name.
    void verdicts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("side");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("abortText");
        QTest::addColumn<int>("statusOut");
        const QDateTime day(QDate(2018, 3, 2), QTime(0, 0));
        // Side 0 counts as not given and triggers sideRequired; the next row differs only in the
        // side and is accepted.
        QTest::newRow("side missing")
            << "00.0010" << QVariant(0) << day << false << "Seite fehlt" << 8;
        QTest::newRow("side by name")
            << "00.0010" << QVariant("enSideLeft") << day << true << "" << 8;
        // A default QDateTime is invalid, which is what the invalidDate condition looks for.
        QTest::newRow("invalid date")
            << "00.0015" << QVariant(0) << QDateTime() << false << "Datum fehlt" << 8;
        // verdicts() adds section 0002 before the call, so the condition missingSection:0002 does
        // not apply and the position passes.
        QTest::newRow("section given") << "00.0020" << QVariant(0) << day << true << "" << 8;
        // The status 5 from the rule's last column takes the place of the usual 8.
        QTest::newRow("always, own status")
            << "00.0030" << QVariant(0) << day << false << "Nie" << 5;
        // No rule names this code; it is rejected because the catalogue does not have it. The "|"
        // and "#" are part of the expected text.
        QTest::newRow("unknown code")
            << "99.0001" << QVariant(0) << day << false << "Position | nicht # im Katalog" << 8;
    }

    // Each verdict with the status handed on (7 in) and the abort text of Validate.
    void verdicts()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, side);
        QFETCH(QDateTime, date);
        QFETCH(bool, accepted);
        QFETCH(QString, abortText);
        QFETCH(int, statusOut);
        ComObject root;
        QVERIFY(root.setControl(SumexTarmed::classId()));
        QVariantList german{QStringLiteral("enGerman")};
        // Open has to come before AddService, which accepts nothing until then, as sumsAndOpen
        // shows.
        QVERIFY(root.dynamicCall(QStringLiteral("Open(LanguageType)"), german).toBool());
        ComObject *input = root.querySubObject(QStringLiteral("CreateTarmedInput"));
        ComObject *validate = root.querySubObject(QStringLiteral("CreateValidate"));
        QVariantList section{QStringLiteral("E"), QStringLiteral("0002")};
        input->dynamicCall(QStringLiteral("AddSection(QString, QString)"), section);
        // The order follows kAddService. The closing 7 is a status that no row expects back, so a
        // call that leaves it untouched is noticed.
        QVariantList args{
            QVariant::fromValue<QObject *>(input), code, QString(), 1.0, 1, date, side, 0, 0, 7};
        QCOMPARE(validate->dynamicCall(QLatin1String(kAddService), args).toBool(), accepted);
        QCOMPARE(args.at(9).toInt(), statusOut);
        QVariantList text{QString()};
        // GetAbortInfo tells by its result whether there is an abort text, so it is true exactly
        // for the rejected rows. After an accepted one the text stays empty.
        QCOMPARE(validate->dynamicCall(QStringLiteral("GetAbortInfo(QString&)"), text).toBool(),
                 !accepted);
        QCOMPARE(text.at(0).toString(), abortText);
    }

    // One trace line of five TAB-separated fields per call, also when a value brings its own
    // TAB or line end (codes and texts come from a command line).
    void traceKeepsOneLinePerCall()
    {
        QTemporaryDir dir;
        const QString traceFile = dir.path() + QStringLiteral("/trace.tsv");
        qputenv("VESK_COMPONENT_TRACE", traceFile.toUtf8());
        // cleanup() does not clear the trace in this class. Without this call lines of earlier
        // tests could stand in memory and the comparison with the new file would fail.
        Platform::ComRegistry::clearTrace();
        ComObject root;
        QVERIFY(root.setControl(SumexTarmed::classId()));
        ComObject *input = root.querySubObject(QStringLiteral("CreateTarmedInput"));
        QVariantList dignity{QStringLiteral("E"), QStringLiteral("05\t00\r\nx")};
        input->dynamicCall(QStringLiteral("AddDignity(QString, QString)"), dignity);
        // Switched off here because cleanup() resets only the components folder; later tests would
        // otherwise go on tracing to a file in a removed directory.
        qunsetenv("VESK_COMPONENT_TRACE");
        QFile f(traceFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, Platform::ComRegistry::trace());
        // The three calls are setControl, CreateTarmedInput and AddDignity.
        QCOMPARE(lines.size(), 3);
        // Four TABs separate five fields, so a TAB from a value written as it is would show as a
        // fifth.
        for (const QString &line : lines)
            QCOMPARE(line.count(QLatin1Char('\t')), 4);
        // The third field holds the arguments. TAB, carriage return and line feed appear there as
        // backslash and letter, two visible characters each.
        QCOMPARE(lines.last().section(QLatin1Char('\t'), 2, 2),
                 QStringLiteral("[E, 05\\t00\\r\\nx]"));
    }

    // A position is valid from ValidFrom to ValidTo: on a service date outside them it is
    // rejected; without a service date the date of SetDate counts.
    void validityOnTheServiceDate()
    {
        const QString path
            = m_fixture.componentsFolder() + QStringLiteral("sumex_tarmed/services.tsv");
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        // Other tests need the fixture's own services, for example the names in search(). The
        // guard puts them back also when a QVERIFY leaves the function early.
        const auto restore = qScopeGuard([&]() { m_fixture.write("services.tsv", kept); });
        // 00.0040 has two rows that meet without a gap at the turn of 2017 to 2018, so the service
        // date decides between 5 and 7 points. 00.0050 has no dates and is valid on any day.
        m_fixture.write(QStringLiteral("services.tsv"),
                        "Language\tCode\tChapter\tName255\tTP_MT\tTP_TT\tValidFrom\tValidTo\n"
                        "\t00.0015\t00.01\tZuschlag\t10.88\t0\t01.01.2001\t31.12.2017\n"
                        "\t00.0040\t00.01\tAlt\t5\t0\t01.01.2001\t31.12.2017\n"
                        "\t00.0040\t00.01\tNeu\t7\t0\t01.01.2018\t\n"
                        "\t00.0050\t00.01\tOffen\t1\t0\t\t\n");
        // Only the header remains, so no rule can interfere. With the rules of init() the cases of
        // 00.0015 without a date would be rejected by invalidDate before validity could show.
        m_fixture.write(QStringLiteral("validation.tsv"), "Code\tCondition\tAbortText\tStatus\n");
        ComObject root;
        QVERIFY(root.setControl(SumexTarmed::classId()));
        QVariantList german{QStringLiteral("enGerman")};
        QVERIFY(root.dynamicCall(QStringLiteral("Open(LanguageType)"), german).toBool());
        ComObject *input = root.querySubObject(QStringLiteral("CreateTarmedInput"));
        ComObject *validate = root.querySubObject(QStringLiteral("CreateValidate"));
        // An invalid day stands for a service without a date; only those cases carry a setDate.
        // The second case lies on the last valid day itself, which still counts.
        const struct {
            const char *code;
            QDateTime day;
            QDate setDate;
            bool accepted;
        } cases[] = {
            {"00.0015", QDateTime(QDate(2018, 3, 2), QTime(0, 0)), QDate(), false},
            {"00.0015", QDateTime(QDate(2017, 12, 31), QTime(0, 0)), QDate(), true},
            {"00.0015", QDateTime(QDate(2000, 12, 31), QTime(0, 0)), QDate(), false},
            {"00.0040", QDateTime(QDate(2018, 3, 2), QTime(0, 0)), QDate(), true},
            {"00.0050", QDateTime(QDate(2030, 1, 1), QTime(0, 0)), QDate(), true},
            {"00.0015", QDateTime(), QDate(2018, 3, 2), false},
            {"00.0015", QDateTime(), QDate(2017, 3, 2), true},
        };
        // The order matters: SetDate acts on the shared root object and stays in force, so the
        // cases that need it come last. All cases also go to the same validate object, whose sums
        // are checked at the end.
        for (const auto &c : cases) {
            if (c.setDate.isValid()) {
                QVariantList date{QDateTime(c.setDate, QTime(0, 0))};
                root.dynamicCall(QStringLiteral("SetDate(QDateTime)"), date);
            }
            QVariantList args{QVariant::fromValue<QObject *>(input), QLatin1String(c.code),
                              QString(), 1.0, 1, c.day, 0, 0, 0, 7};
            // The label names the failing case, since a loop gives no data row name.
            const QString label = QLatin1String(c.code) + ' ' + c.day.toString(Qt::ISODate)
                                  + ' ' + c.setDate.toString(Qt::ISODate);
            QVERIFY2(validate->dynamicCall(QLatin1String(kAddService), args).toBool()
                         == c.accepted,
                     qPrintable(label));
            // The status is 8 for accepted and rejected positions alike, so the verdict can be
            // read only from the return value.
            QCOMPARE(args.at(9).toInt(), 8);
            QVariantList text{QString()};
            validate->dynamicCall(QStringLiteral("GetAbortInfo(QString&)"), text);
            if (!c.accepted)
                QVERIFY2(text.at(0).toString().contains(QStringLiteral("nicht gültig")),
                         qPrintable(text.at(0).toString()));
        }
        // The sums take the row valid on the day: 10.88 once, the newer 00.0040, 00.0050.
        QVariantList sums{0.0, 0.0, 0.0, 0};
        QVERIFY(
            validate
                ->dynamicCall(QStringLiteral("CalculateSum(double&, double&, double&, int&)"), sums)
                .toBool());
        // Four of the seven cases are accepted, each with quantity 1: 10.88 for 00.0015 at the end
        // of 2017, 7 for 00.0040, 1 for 00.0050 and 10.88 for 00.0015 by SetDate, together 29.76.
        QCOMPARE(sums.at(0).toDouble(), 10.88 + 7 + 1 + 10.88);
    }

    // Sums over the accepted services; nothing is accepted before Open.
    void sumsAndOpen()
    {
        ComObject root;
        QVERIFY(root.setControl(SumexTarmed::classId()));
        ComObject *input = root.querySubObject(QStringLiteral("CreateTarmedInput"));
        ComObject *validate = root.querySubObject(QStringLiteral("CreateValidate"));
        const QDateTime day(QDate(2018, 3, 2), QTime(0, 0));
        // The same position on the same day is accepted after Open, so the refusal below can only
        // come from the missing Open.
        QVariantList early{QVariant::fromValue<QObject *>(input),
                           QStringLiteral("00.0015"),
                           QString(),
                           1.0,
                           1,
                           day,
                           0,
                           0,
                           0,
                           0};
        QVERIFY(!validate->dynamicCall(QLatin1String(kAddService), early).toBool());
        // The language may be given as a number as well as by name.
        QVariantList language{1};
        QVERIFY(root.dynamicCall(QStringLiteral("Open(LanguageType)"), language).toBool());
        // 00.0030 falls under the "always" rule and is rejected, so only the two calls with
        // 00.0015 count.
        for (const QString &code :
             {QStringLiteral("00.0015"), QStringLiteral("00.0030"), QStringLiteral("00.0015")}) {
            QVariantList args{
                QVariant::fromValue<QObject *>(input), code, QString(), 2.0, 1, day, 0, 0, 0, 0};
            validate->dynamicCall(QLatin1String(kAddService), args);
        }
        QVariantList sums{0.0, 0.0, 0.0, 0};
        QVERIFY(
            validate
                ->dynamicCall(QStringLiteral("CalculateSum(double&, double&, double&, int&)"), sums)
                .toBool());
        // Two accepted services of quantity 2 at 10.88 points make 43.52. Had the early call or
        // 00.0030 been added, the sum would be higher.
        QCOMPARE(sums.at(0).toDouble(), 2 * 2 * 10.88);
        QCOMPARE(sums.at(1).toDouble(), 0.0);
        // The last value counts services and not quantities: 2, although the quantities add up to
        // 4.
        QCOMPARE(sums.at(3).toInt(), 2);
    }

    // A code pattern with "*" finds by prefix; the record shows in the properties.
    void search()
    {
        ComObject root;
        QVERIFY(root.setControl(SumexTarmed::classId()));
        ComObject *search = root.querySubObject(QStringLiteral("CreateSearch"));
        // "00.001*" covers 00.0010 and 00.0015 but not 00.0020, hence the two records. The search
        // works without Open.
        QVariantList pattern{QStringLiteral("00.001*"), 0};
        QVERIFY(search->dynamicCall(QStringLiteral("SearchCode(QString, YesNoType)"), pattern)
                    .toBool());
        // Starts at -1 so that a call that does not write the count cannot pass.
        QVariantList count{-1};
        search->dynamicCall(QStringLiteral("GetRecordCount(int&)"), count);
        QCOMPARE(count.at(0).toInt(), 2);
        // A successful search already stands on its first record; MoveNext is needed only for the
        // second and returns false after the last.
        QCOMPARE(search->property("Name35").toString(), QStringLiteral("Kons 5"));
        QVERIFY(search->dynamicCall(QStringLiteral("MoveNext()")).toBool());
        QCOMPARE(search->property("Code").toString(), QStringLiteral("00.0015"));
        QVERIFY(!search->dynamicCall(QStringLiteral("MoveNext()")).toBool());
        QVariantList none{QStringLiteral("77.*"), 0};
        QVERIFY(
            !search->dynamicCall(QStringLiteral("SearchCode(QString, YesNoType)"), none).toBool());
    }

    // The tariff tools' walks: chapters of the open language, a chapter's positions, a position's
    // slaves, and the combination and inclusion rules standing on the related position.
    void chaptersSlavesAndRules()
    {
        // Chapter 00 exists in German and in French. With German open the French row must be
        // skipped, or GetNextChapter would return 00 again instead of 00.01.
        m_fixture.write(
            QStringLiteral("chapters.tsv"),
            "Language\tNumber\tText\nD\t00\tGrundleistungen\nF\t00\tPrestations de base\n"
            "D\t00.01\tKonsultationen\n");
        m_fixture.write(QStringLiteral("slaves.tsv"),
                        "Master\tSlave\n00.0010\t00.0020\n00.0010\t00.0030\n");
        // Both kinds of rule share one file and are told apart by the first column. An inclusion
        // has only one text, so its last column is empty.
        m_fixture.write(
            QStringLiteral("rules.tsv"),
            "Kind\tCode\tRelatedCode\tText1\tText2\ncombination\t00.0010\t00.0015\tt1\tt2\n"
            "inclusion\t00.0020\t17.0010\ttI\t\n");
        ComObject root;
        QVERIFY(root.setControl(SumexTarmed::classId()));
        QVariantList german{1};
        root.dynamicCall(QStringLiteral("Open(LanguageType)"), german);
        ComObject *catalog = root.querySubObject(QStringLiteral("CreateCatalog"));
        // The first argument is the pattern; the other two are filled with number and text of the
        // chapter.
        QVariantList first{QStringLiteral("*"), QString(), QString()};
        QVERIFY(catalog
                    ->dynamicCall(
                        QStringLiteral("GetFirstChapter(const QString&,QString&,QString&)"), first)
                    .toBool());
        QCOMPARE(first.at(1).toString(), QStringLiteral("00"));
        QVariantList next{QString(), QString()};
        QVERIFY(catalog->dynamicCall(QStringLiteral("GetNextChapter(QString&,QString&)"), next)
                    .toBool());
        QCOMPARE(next, QVariantList({QStringLiteral("00.01"), QStringLiteral("Konsultationen")}));
        // The two German chapters have been walked, so the next step reports the end by returning
        // false.
        QVERIFY(!catalog->dynamicCall(QStringLiteral("GetNextChapter(QString&,QString&)"), next)
                     .toBool());

        ComObject *search = root.querySubObject(QStringLiteral("CreateSearch"));
        QVariantList chapter{QStringLiteral("00*"), QStringLiteral("enYes")};
        QVERIFY(
            search->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"), chapter)
                .toBool());
        QCOMPARE(search->property("Code").toString(), QStringLiteral("00.0010"));
        // The search for slaves takes the master's code and walks its slaves with MoveNext, just
        // as a search by code does: first 00.0020, then 00.0030.
        QVariantList slave{QStringLiteral("00.0010"), QStringLiteral("enNo")};
        QVERIFY(search->dynamicCall(QStringLiteral("SearchSlave(const QString&,YesNoType)"), slave)
                    .toBool());
        QCOMPARE(search->property("Code").toString(), QStringLiteral("00.0020"));
        QVERIFY(search->dynamicCall(QStringLiteral("MoveNext()")).toBool());
        QCOMPARE(search->property("Name35").toString(), QStringLiteral("Kons -5"));
        // 00.0030 appears in slaves.tsv only as a slave, so as a master it finds nothing.
        QVariantList noSlave{QStringLiteral("00.0030"), QStringLiteral("enNo")};
        QVERIFY(
            !search->dynamicCall(QStringLiteral("SearchSlave(const QString&,YesNoType)"), noSlave)
                 .toBool());

        // The rule is looked up by its Code column. The search object then stands on the related
        // position, 00.0015, while the two texts come back at index 1 and 2.
        QVariantList combination{QStringLiteral("00.0010"), QString(), QString(), 0};
        QVERIFY(search
                    ->dynamicCall(
                        QStringLiteral("FindCombination(const QString&,QString&,QString&,int&)"),
                        combination)
                    .toBool());
        QCOMPARE(search->property("Code").toString(), QStringLiteral("00.0015"));
        QCOMPARE(combination.mid(1, 2), QVariantList({QStringLiteral("t1"), QStringLiteral("t2")}));
        QVariantList inclusion{QStringLiteral("00.0020"), QString()};
        QVERIFY(
            search->dynamicCall(QStringLiteral("FindInclusion(const QString&,QString&)"), inclusion)
                .toBool());
        QCOMPARE(search->property("Code").toString(), QStringLiteral("17.0010"));
        QCOMPARE(inclusion.at(1).toString(), QStringLiteral("tI"));
        // No inclusion rule starts from 00.0030, so the call returns false.
        QVariantList none{QStringLiteral("00.0030"), QString()};
        QVERIFY(!search->dynamicCall(QStringLiteral("FindInclusion(const QString&,QString&)"), none)
                     .toBool());
    }
};

VESK_TEST(TestSumexTarmed)
#include "tst_sumextarmed.moc"
