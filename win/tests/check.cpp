/*
 * Runs tests by name and counts those that pass and fail. Registrar objects fill the registry
 * during static initialisation, before main() starts; main() then sorts the arguments into options
 * and names and calls the tests one by one. fail() only prints and raises a counter, so a test
 * carries on after a failed check, and main() reads that counter to choose between PASS and FAIL.
 */
#include "check.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <vector>

namespace wincheck {
namespace {

struct Test {
    TestFunction function;
    bool onlyWhenNamed;
};

// A static inside the function is built on first use. A global might not exist yet when a
// Registrar in another source file runs.
std::map<std::string, Test>& registry()
{
    static std::map<std::string, Test> tests;
    return tests;
}

// Set back to 0 before each test. It is a plain int, so checks belong on the thread that runs the
// test.
int failuresOfRunningTest = 0;
std::vector<std::string> arguments;

} // namespace

Registrar::Registrar(const char* name, TestFunction function, bool onlyWhenNamed)
{
    // emplace() keeps an entry that is already there, so test names must be unique across all
    // source files.
    registry().emplace(name, Test{function, onlyWhenNamed});
}

void fail(const char* file, int line, const std::string& what)
{
    ++failuresOfRunningTest;
    const std::string_view path(file);
    // Without a slash, find_last_of() gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    const std::size_t slash = path.find_last_of("/\\");
    std::printf("    %s:%d: %s\n", std::string(path.substr(slash + 1)).c_str(), line, what.c_str());
}

std::string option(std::string_view name)
{
    const auto found = std::find(arguments.begin(), arguments.end(), name);
    if (found == arguments.end() || found + 1 == arguments.end())
        return {};
    return *(found + 1);
}

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call only measures. Passing the size explicitly keeps embedded zeros and leaves
    // the terminator out of the length; the API refuses a size of 0, hence the early return above.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length, nullptr, nullptr);
    return result;
}

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), length);
    return result;
}

// Control characters are spelled out, so that a missing or extra line break
// in a system text is visible.
std::string show(const std::string& text)
{
    std::string shown = "\"";
    for (const char c : text) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    return shown + "\"";
}

std::string show(const std::wstring& text)
{
    return show(utf8(text));
}

std::string show(const char* text)
{
    // A std::string must not be built from a null pointer. The missing quotes tell null from a
    // text that reads "(null)".
    return text == nullptr ? "(null)" : show(std::string(text));
}

std::string show(const wchar_t* text)
{
    return text == nullptr ? "(null)" : show(std::wstring(text));
}

} // namespace wincheck

// vandrel_win_tests [test names ...] [--locale <name>]: runs the named tests,
// or all that need no options, and ends with "N passed, N failed". The exit code is 0
// only when every test that ran passed and at least one ran.
int main(int argc, char** argv)
{
    using namespace wincheck;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option always takes the next argument as its value: "file_sync --locale es_ES" gives
        // one test name and two entries in arguments.
        if (argument.rfind("--", 0) == 0) {
            arguments.push_back(argument);
            if (i + 1 < argc)
                arguments.push_back(argv[++i]);
        } else {
            names.push_back(argument);
        }
    }
    if (names.empty()) {
        for (const auto& [name, test] : registry()) {
            if (!test.onlyWhenNamed)
                names.push_back(name);
        }
    }

    int passed = 0;
    int failed = 0;
    for (const std::string& name : names) {
        const auto found = registry().find(name);
        failuresOfRunningTest = 0;
        // An unknown name counts as a failure, so a mistyped one cannot go unnoticed.
        if (found == registry().end()) {
            std::printf("    no test is named %s\n", name.c_str());
            ++failuresOfRunningTest;
        } else {
            try {
                found->second.function();
            } catch (const std::exception& error) {
                // An exception ends only its own test. The line printed is this handler's, not
                // that of the throw.
                fail(__FILE__, __LINE__, std::string("unexpected exception: ") + error.what());
            } catch (...) {
                fail(__FILE__, __LINE__, "unexpected exception");
            }
        }
        std::printf("%s %s\n", failuresOfRunningTest == 0 ? "PASS" : "FAIL", name.c_str());
        // Flushed after each test, so that the results so far are not lost if a later one brings
        // the process down.
        std::fflush(stdout);
        // The conditional yields the variable itself, so the increment lands on the chosen
        // counter.
        ++(failuresOfRunningTest == 0 ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
