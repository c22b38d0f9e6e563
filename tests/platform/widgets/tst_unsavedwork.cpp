// Quitting with unsaved work in several windows: every window is asked before any work is given
// up, "Abbrechen" leaves every window as it was, and "Nein" drops only once the quit goes on. The
// windows of a library are reached through their slots; no other code drops work.
#include "testregistry.h"
#include "testsupport.h"
#include "unsavedwork.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

namespace {

// A window of ours: typed text, what was stored, and whether its save goes through.
class Window : public QWidget, public UnsavedWork
{
public:
    QString typed;
    QString stored;
    bool saveWorks = true;
    bool hasUnsavedWork() const override { return typed != stored; }
    bool saveUnsavedWork() override
    {
        if (saveWorks)
            stored = typed;
        return saveWorks;
    }
    void dropUnsavedWork() override { typed = stored; }
    QWidget *unsavedWorkWindow() override { return this; }
};

} // namespace

// A window of a library with a registry of its own: only its slots are seen.
class ForeignWindow : public QWidget
{
    Q_OBJECT
public:
    ForeignWindow() { setProperty(UnsavedWork::kForeignProperty, true); }
    QString typed;
    QString stored;
    int answer = UnsavedWork::Drop;

public slots:
    int answerUnsavedWork()
    {
        if (typed == stored)
            return UnsavedWork::Settled;
        if (answer == UnsavedWork::Save)
            stored = typed;
        return answer == UnsavedWork::Save ? UnsavedWork::Settled
               : answer == UnsavedWork::Drop ? UnsavedWork::Declined
                                             : UnsavedWork::Stays;
    }
    void dropDeclinedWork() { typed = stored; }
};

namespace {

// The calls of dropUnsavedWork in the program's sources outside the protocol, as "file:line";
// declarations and definitions are no calls.
QStringList dropCallsOutsideTheProtocol()
{
    QStringList found;
    const QString root = TestSupport::sourceDir();
    const QRegularExpression name(QStringLiteral("\\bdropUnsavedWork\\s*\\("));
    const QRegularExpression declaration(QStringLiteral("\\bvoid\\s+(\\w+\\s*::\\s*)?$"));
    for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                QString line = lines.at(i);
                line = line.left(line.indexOf(QLatin1String("//")) < 0 ? line.size()
                                                                         : line.indexOf(QLatin1String("//")));
                auto match = name.globalMatch(line);
                while (match.hasNext()) {
                    const auto m = match.next();
                    if (declaration.match(line.left(m.capturedStart())).hasMatch())
                        continue;
                    // The protocol itself, and the slot through which it drops a library's window.
                    if (relative == QLatin1String("platform/widgets/unsavedwork.cpp")
                        || line.contains(QLatin1String("void dropDeclinedWork()")))
                        continue;
                    found << relative + QLatin1Char(':') + QString::number(i + 1);
                }
            }
        }
    }
    return found;
}

} // namespace

class TestUnsavedWork : public QObject
{
    Q_OBJECT

private slots:
    // Two windows of ours and one of a library, answers given in the order they are asked
    // (the library's first): what each holds afterwards.
    void quitAsksAllBeforeDropping_data()
    {
        QTest::addColumn<int>("foreignAnswer");
        QTest::addColumn<QList<int>>("answers"); // the first, then the second window of ours
        QTest::addColumn<bool>("secondSaves");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QStringList>("typedAfter");  // foreign, first, second
        QTest::addColumn<QStringList>("storedAfter"); // foreign, first, second
        const int Save = UnsavedWork::Save, Drop = UnsavedWork::Drop, Cancel = UnsavedWork::Cancel;
        QTest::newRow("Nein, then Abbrechen") << Save << QList<int>{Drop, Cancel} << true << false
                                              << QStringList{"f1", "a1", "b1"} << QStringList{"f1", "a0", "b0"};
        QTest::newRow("Nein, then Ja") << Save << QList<int>{Drop, Save} << true << true
                                       << QStringList{"f1", "a0", "b1"} << QStringList{"f1", "a0", "b1"};
        QTest::newRow("Nein, then Ja that fails") << Save << QList<int>{Drop, Save} << false << false
                                                  << QStringList{"f1", "a1", "b1"} << QStringList{"f1", "a0", "b0"};
        QTest::newRow("Ja, then Abbrechen") << Save << QList<int>{Save, Cancel} << true << false
                                            << QStringList{"f1", "a1", "b1"} << QStringList{"f1", "a1", "b0"};
        QTest::newRow("library Nein, then Abbrechen") << Drop << QList<int>{Save, Cancel} << true << false
                                                      << QStringList{"f1", "a1", "b1"} << QStringList{"f0", "a1", "b0"};
        QTest::newRow("library Nein, then Nein and Ja") << Drop << QList<int>{Drop, Save} << true << true
                                                        << QStringList{"f0", "a0", "b1"} << QStringList{"f0", "a0", "b1"};
        QTest::newRow("library Abbrechen") << Cancel << QList<int>{} << true << false
                                           << QStringList{"f1", "a1", "b1"} << QStringList{"f0", "a0", "b0"};
    }

    void quitAsksAllBeforeDropping()
    {
        QFETCH(int, foreignAnswer);
        QFETCH(QList<int>, answers);
        QFETCH(bool, secondSaves);
        QFETCH(bool, quits);
        QFETCH(QStringList, typedAfter);
        QFETCH(QStringList, storedAfter);
        ForeignWindow foreign;
        foreign.stored = "f0";
        foreign.typed = "f1";
        foreign.answer = foreignAnswer;
        foreign.show();
        Window first, second;
        first.stored = "a0";
        first.typed = "a1";
        second.stored = "b0";
        second.typed = "b1";
        second.saveWorks = secondSaves;
        QList<QWidget *> asked;
        const UnsavedWork::Asker old = UnsavedWork::setAsker([&](QWidget *w, const QString &) {
            asked << w;
            return answers.isEmpty() ? int(UnsavedWork::Cancel) : answers.takeFirst();
        });
        const bool result = UnsavedWork::settleAll();
        UnsavedWork::setAsker(old);
        QCOMPARE(result, quits);
        QVERIFY(answers.isEmpty()); // every answer given was asked for
        QCOMPARE((QStringList{foreign.typed, first.typed, second.typed}), typedAfter);
        QCOMPARE((QStringList{foreign.stored, first.stored, second.stored}), storedAfter);
        if (!quits) {
            // A window that kept its work asks again when it is closed on its own.
            for (Window *w : {&first, &second}) {
                if (!w->hasUnsavedWork())
                    continue;
                int closeAsked = 0;
                const UnsavedWork::Asker keep = UnsavedWork::setAsker([&](QWidget *, const QString &) {
                    ++closeAsked;
                    return int(UnsavedWork::Cancel);
                });
                QVERIFY(!w->settleUnsavedWork());
                UnsavedWork::setAsker(keep);
                QCOMPARE(closeAsked, 1);
            }
        }
    }

    // A window's own close: "Nein" drops at once and lets it go.
    void ownCloseDropsOnNein()
    {
        Window w;
        w.stored = "a0";
        w.typed = "a1";
        const UnsavedWork::Asker old = UnsavedWork::setAsker([](QWidget *, const QString &) {
            return int(UnsavedWork::Drop);
        });
        QVERIFY(w.settleUnsavedWork());
        UnsavedWork::setAsker(old);
        QCOMPARE(w.typed, QStringLiteral("a0"));
        QCOMPARE(w.stored, QStringLiteral("a0"));
        QVERIFY(!w.hasUnsavedWork());
    }

    // Work is given up only by the protocol: no window, quit or transfer path drops it on its
    // own between the question and the end of the quit.
    void onlyTheProtocolDropsWork()
    {
        const QStringList calls = dropCallsOutsideTheProtocol();
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(QLatin1Char(' '))));
    }

    // A window of a library that marks itself for quitting answers through both slots, and no
    // code asks a library's window in one step.
    void libraryWindowsHaveBothSlots()
    {
        const QString root = TestSupport::sourceDir();
        const QRegularExpression marks(QStringLiteral("setProperty\\s*\\(\\s*UnsavedWork::kForeignProperty"));
        const QRegularExpression answer(QStringLiteral("\\bint\\s+answerUnsavedWork\\s*\\(\\s*\\)"));
        const QRegularExpression drop(QStringLiteral("\\bvoid\\s+dropDeclinedWork\\s*\\(\\s*\\)"));
        int marked = 0;
        for (const char *folder : {"platform", "vesk", "vesk_transfer", "vesk_validator", "vesk_card", "vesk_print"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {"*.cpp"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                QVERIFY2(!text.contains(QLatin1String("\"settleUnsavedWork\"")), qPrintable(path));
                if (!marks.match(text).hasMatch())
                    continue;
                ++marked;
                QFile header(path.left(path.size() - 4) + QStringLiteral(".h"));
                QVERIFY2(header.open(QIODevice::ReadOnly), qPrintable(path));
                const QString declared = QString::fromUtf8(header.readAll());
                const int slotSection = declared.indexOf(QLatin1String("slots:"));
                QVERIFY2(slotSection >= 0, qPrintable(header.fileName()));
                const auto a = answer.match(declared), d = drop.match(declared);
                QVERIFY2(a.hasMatch() && d.hasMatch(), qPrintable(header.fileName()));
                // Declared as slots, after a "slots:" section begins.
                QVERIFY2(declared.lastIndexOf(QLatin1String("slots:"), a.capturedStart()) >= 0
                             && declared.lastIndexOf(QLatin1String("slots:"), d.capturedStart()) >= 0,
                         qPrintable(header.fileName()));
            }
        }
        QVERIFY(marked >= 1); // the XML editor at least
    }
};

VESK_TEST(TestUnsavedWork)
#include "tst_unsavedwork.moc"
