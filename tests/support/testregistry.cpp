/*
 * Holds the list of test classes that static initialisers fill before main() runs them.
 */
#include "testregistry.h"

namespace TestSupport {

static QList<RegisteredTest> &registry()
{
    // Built on first use, so the initialisation order between files does not matter.
    static QList<RegisteredTest> tests;
    return tests;
}

int registerTest(const char *name, QObject *(*create)())
{
    registry().append({name, create});
    return registry().size();
}

const QList<RegisteredTest> &registeredTests()
{
    return registry();
}

} // namespace TestSupport
