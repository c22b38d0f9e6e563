// Registry of the test classes of one test executable; testmain.cpp runs them all.
#pragma once

#include <QObject>
#include <QList>

namespace TestSupport {

struct RegisteredTest {
    const char *name;
    QObject *(*create)();
};

int registerTest(const char *name, QObject *(*create)());
const QList<RegisteredTest> &registeredTests();

} // namespace TestSupport

// Put VESK_TEST(ClassName) after the class in its .cpp file (then #include "tst_x.moc").
#define VESK_TEST(Class)                                                                           \
    static const int vesk_registered_##Class = TestSupport::registerTest(                         \
        #Class, []() -> QObject * { return new Class; });
