#include "window/rules/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zavrik {
namespace {

constexpr std::size_t kPathCapacity = 256;
constexpr char kUntouched = '#';

struct Outcome {
    std::size_t length;
    std::string path; // the buffer's text, or "<untouched>"
};

// Runs the rule on an exactly-sized heap buffer prefilled with a marker, so a
// write past it shows under ASan and an untouched buffer can be told apart.
Outcome LastArgumentOf(const std::string& commandLine) {
    std::unique_ptr<char[]> path(new char[kPathCapacity]);
    std::memset(path.get(), kUntouched, kPathCapacity);
    const std::size_t length = GetLastArgumentFrom(commandLine, path.get(), kPathCapacity);
    for (std::size_t i = 0; i < kPathCapacity; ++i) {
        if (path[i] != kUntouched) {
            return {length, std::string(path.get(), strnlen(path.get(), kPathCapacity))};
        }
    }
    return {length, "<untouched>"};
}

const std::string kPlain = R"(C:\Apps\prog.exe)";
const std::string kQuoted = R"("C:\Program Files\Apps\prog.exe")";

TEST(GetLastArgumentTest, FindsTheLastArgument) {
    struct Case {
        const char* name;
        std::string commandLine;
        std::size_t length;
        std::string path;
    };
    const Case kCases[] = {
        {"plain path alone", kPlain, 0, "<untouched>"},
        {"plain relative path alone", "prog.exe", 0, "<untouched>"},
        {"quoted path alone", kQuoted, 0, "<untouched>"},
        {"quoted path and one blank", kQuoted + " ", 0, "<untouched>"},
        {"plain path, argument", kPlain + R"( D:\lists\a.sfv)", 14, R"(D:\lists\a.sfv)"},
        {"plain path, quoted argument with a blank", kPlain + R"( "D:\my lists\a.sfv")", 17,
         R"(D:\my lists\a.sfv)"},
        {"quoted path, quoted argument with a blank", kQuoted + R"( "D:\my lists\a.sfv")", 17,
         R"(D:\my lists\a.sfv)"},
        {"argument ending in a blank keeps it", kPlain + R"( D:\lists\a.sfv )", 15,
         R"(D:\lists\a.sfv )"},
        {"unquoted argument with a blank gives its last part", "prog.exe D:\\my lists\\a.sfv", 11,
         R"(lists\a.sfv)"},
        {"a stray quote does not reach into a quoted path", kQuoted + " a.sfv\"", 0, "<untouched>"},
        {"two double quotes", kPlain + R"( "")", 0, "<untouched>"},
        {"several arguments give the last", kPlain + " a.sfv b.sfv", 5, "b.sfv"},
        {"a tab is no blank", kPlain + " a.sfv\tb.sfv", 11, "a.sfv\tb.sfv"},
        {"empty command line", "", 0, "<untouched>"},
        {"only a quote", "\"", 0, "<untouched>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + ": [" + c.commandLine + "]");
        const Outcome outcome = LastArgumentOf(c.commandLine);
        EXPECT_EQ(c.length, outcome.length);
        EXPECT_EQ(c.path, outcome.path);
    }
}

TEST(GetLastArgumentTest, IgnoresAnArgumentThatDoesNotFit) {
    struct Case {
        const char* name;
        std::size_t argumentLength;
        bool quoted;
        std::size_t length;
    };
    constexpr Case kCases[] = {
        {"255 characters fit", 255, false, 255},
        {"256 characters are ignored", 256, false, 0},
        {"255 characters in quotes fit", 255, true, 255},
        {"256 characters in quotes are ignored", 256, true, 0},
        {"1000 characters are ignored", 1000, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string argument(c.argumentLength, 'p');
        const std::string commandLine =
            kQuoted + (c.quoted ? " \"" + argument + "\"" : " " + argument);
        const Outcome outcome = LastArgumentOf(commandLine);
        EXPECT_EQ(c.length, outcome.length);
        EXPECT_EQ(c.length == 0 ? "<untouched>" : argument, outcome.path);
    }
}

TEST(ArgumentsFromTest, EveryArgumentAfterTheProgramsPath) {
    using Args = std::vector<std::string>;
    const struct {
        const char* commandLine;
        Args arguments;
    } cases[] = {
        {R"("C:\Program Files\z.exe" "C:\R\CD1.sfv" "C:\R\CD2 c.sfv")",
         {R"(C:\R\CD1.sfv)", R"(C:\R\CD2 c.sfv)"}},
        {R"(z.exe a.sfv  b.sfv)", {"a.sfv", "b.sfv"}},
        {R"(z.exe "a b.sfv" c.sfv "")", {"a b.sfv", "c.sfv"}},
        {R"("C:\z.exe")", {}},
        {R"(z.exe "open ended)", {"open ended"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.arguments, ArgumentsFrom(c.commandLine)) << c.commandLine;
    }
}

} // namespace
} // namespace zavrik
