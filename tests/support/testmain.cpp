// Runs every registered test class of the executable, one after the other.
// "-only Name[,Name]" limits the run to some classes; other arguments go to QTest as usual.
#include "testregistry.h"

#include <QStringList>
#include <QtTest>
#include <algorithm>
#include <memory>

#ifdef VESK_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);

    QStringList args = app.arguments();
    QStringList only;
    const int at = args.indexOf(QStringLiteral("-only"));
    if (at >= 0 && at + 1 < args.size()) {
        only = args.at(at + 1).split(QLatin1Char(','));
        args.erase(args.begin() + at, args.begin() + at + 2);
    }

    auto tests = TestSupport::registeredTests();
    std::stable_sort(tests.begin(), tests.end(),
                     [](const auto &a, const auto &b) { return qstrcmp(a.name, b.name) < 0; });
    int failed = 0;
    for (const auto &t : tests) {
        if (!only.isEmpty() && !only.contains(QLatin1String(t.name)))
            continue;
        std::unique_ptr<QObject> object(t.create());
        failed += QTest::qExec(object.get(), args) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
