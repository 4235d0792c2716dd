// Writes through a null pointer, on the main thread or, given "worker", on a
// thread of its own as the program's runs do. Run under ctest as a test that
// must fail: it proves that a crash under the Wine runner ends the process at
// once with a non-zero code, instead of waiting for a debugger or passing.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

DWORD WINAPI Crash(LPVOID) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::printf("crashing on purpose\n");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "worker") == 0) {
        HANDLE worker = CreateThread(nullptr, 0, Crash, nullptr, 0, nullptr);
        WaitForSingleObject(worker, INFINITE);
    } else {
        Crash(nullptr);
    }
    return 0; // reached only if the crash did not end the process
}
