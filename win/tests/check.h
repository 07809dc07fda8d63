// A small test runner for the Windows checks: named tests, checks that report and carry on, a closing "N passed, N
// failed" line.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace wincheck {

using TestFunction = void (*)();

// Registers a test at start-up; tests run in the order of their names. A
// test that needs options runs only when named on the command line.
struct Registrar {
    Registrar(const char* name, TestFunction function, bool onlyWhenNamed = false);
};

// Records a failed check of the running test and prints where and why.
void fail(const char* file, int line, const std::string& what);

// The arguments after the test names on the command line ("--locale es_ES"
// gives "es_ES" for "--locale"); empty when not given.
std::string option(std::string_view name);

// Printable forms of the values a check compares; wide text is shown as UTF-8.
std::string show(const std::string& text);
std::string show(const std::wstring& text);
std::string show(const char* text);
std::string show(const wchar_t* text);
template <typename T> std::string show(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename A, typename B>
bool checkEqual(const A& actual, const B& expected, const char* actualText, const char* expectedText, const char* file,
                int line)
{
    if (actual == expected)
        return true;
    fail(file, line,
         std::string(actualText) + " == " + expectedText + "\n      actual:   " + show(actual) +
             "\n      expected: " + show(expected));
    return false;
}

// UTF-16 <-> UTF-8, for comparing the reader's texts with the API's own.
std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

} // namespace wincheck

#define WIN_TEST(name)                                                                                                 \
    static void name();                                                                                                \
    static const ::wincheck::Registrar name##_registrar(#name, name);                                                  \
    static void name()

// A test that runs only when named, with the options it reads.
#define WIN_TEST_WHEN_NAMED(name)                                                                                      \
    static void name();                                                                                                \
    static const ::wincheck::Registrar name##_registrar(#name, name, true);                                            \
    static void name()

#define CHECK(condition) ((condition) ? true : (::wincheck::fail(__FILE__, __LINE__, #condition), false))

#define CHECK_EQ(actual, expected) ::wincheck::checkEqual((actual), (expected), #actual, #expected, __FILE__, __LINE__)
