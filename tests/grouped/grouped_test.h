#pragma once

// Forced into every test file that is linked into a grouped test program: QTEST_MAIN and its
// kin register the test class under its file name instead of defining main(), and the program's
// main (grouped_main.cpp) runs the one named by its first argument.

#include <QtTest/qtest.h>

namespace GroupedTests {
using RunFunction = int (*)(int argc, char **argv);
// Registers the test of `sourceFile` (its base name, without folder and extension, is the name).
bool registerTest(const char *sourceFile, RunFunction run);
} // namespace GroupedTests

// The test files of a folder may be compiled as one batch: the names below are numbered apart.
#define ORVANE_GROUPED_CONCAT_(a, b) a##b
#define ORVANE_GROUPED_CONCAT(a, b) ORVANE_GROUPED_CONCAT_(a, b)
#define ORVANE_GROUPED_TEST(TestObject, ...) ORVANE_GROUPED_TEST_N(__COUNTER__, TestObject, __VA_ARGS__)
#define ORVANE_GROUPED_TEST_N(n, TestObject, ...)                                                                      \
    namespace {                                                                                                        \
    int ORVANE_GROUPED_CONCAT(orvaneRunGroupedTest, n)(int argc, char **argv)                                          \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    [[maybe_unused]] const bool ORVANE_GROUPED_CONCAT(orvaneGroupedTestRegistered, n) =                                \
        GroupedTests::registerTest(__FILE__, &ORVANE_GROUPED_CONCAT(orvaneRunGroupedTest, n));                         \
    }

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define QTEST_MAIN(TestObject) ORVANE_GROUPED_TEST(TestObject, QTEST_MAIN_SETUP())
#define QTEST_GUILESS_MAIN(TestObject) ORVANE_GROUPED_TEST(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define QTEST_APPLESS_MAIN(TestObject) ORVANE_GROUPED_TEST(TestObject)
