// A crash of the program under test fails the test that drove it, at once and
// with the exception's code, whether the test then asks for the program's end
// or only lets it go. The crash is made for real: a thread started in the
// program at address 0.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "RemoteProgram.h"

#include <functional>

namespace {

bool CrashProgram(const RemoteProgram& program) {
    DWORD pid = 0;
    GetWindowThreadProcessId(program.Window(), &pid);
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    if (process == nullptr) {
        return false;
    }
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
    }
    CloseHandle(process);
    return thread != nullptr;
}

} // namespace

TEST(Crash, OfTheProgramIsReportedAsAFailureNotAsAnExit) {
    const std::function<void(RemoteProgram&)> ends[] = {
        [](RemoteProgram& program) { program.Exit(); },
        [](RemoteProgram& program) { WaitUntil([&] { return program.Ended(); }); },
    };
    for (const auto& end : ends) {
        EXPECT_NONFATAL_FAILURE(
            {
                RemoteProgram program("");
                if (program.Started() && CrashProgram(program)) {
                    end(program);
                }
            },
            "zavrik.exe crashed with exception 0xC0000005");
    }
}
