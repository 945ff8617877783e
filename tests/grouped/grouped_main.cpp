// The main of a grouped test program: `<program> tst_name [QTest arguments]` runs one test.

#include "grouped_test.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<std::string, GroupedTests::RunFunction>> &registeredTests()
{
    static std::vector<std::pair<std::string, GroupedTests::RunFunction>> tests;
    return tests;
}
} // namespace

bool GroupedTests::registerTest(const char *sourceFile, RunFunction run)
{
    std::string name(sourceFile);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    registeredTests().emplace_back(std::move(name), run);
    return true;
}

int main(int argc, char **argv)
{
    if (argc >= 2) {
        for (const auto &[name, run] : registeredTests()) {
            if (name != argv[1])
                continue;
            // The test sees its own name as the program and the rest of the arguments.
            argv[1] = argv[0];
            return run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s <test> [QTest arguments]; tests:\n", argc > 0 ? argv[0] : "tests");
    for (const auto &entry : registeredTests())
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
}
