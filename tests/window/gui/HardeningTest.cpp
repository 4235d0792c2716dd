// Hostile SFV files, over-long paths, overlapping operations and long series
// of runs: each ends in its defined result, and the window stays usable.
#include <gtest/gtest.h>

#include "ListFixture.h"
#include "window/run/RunControl_win.h"
#include "window/jobs/Maker_win.h"
#include "core/crc/Crc32.h"
#include "core/sfv/SfvFormat.h"

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

// Adds two things to the load-and-check fixture: an expected result taken from the parser itself,
// and a probe that the window still works. A test first drives the window with difficult input,
// then compares it with ReaderVerdict or ends with ExpectUsable.
class Hostile : public LoadAndCheck {
  protected:
    // What the reader makes of the bytes: the loader must agree.
    static std::pair<bool, int> ReaderVerdict(const std::string& bytes) {
        int entries = 0;
        // The parser is run directly on the same bytes, without the window. The count holds
        // whatever entries it reported, so it has meaning only together with an accepted verdict;
        // for a refusal the caller expects 0 rows.
        const auto verdict = zavrik::ParseSfvText(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
            [&](const zavrik::SfvEntry&) { ++entries; });
        return {verdict == zavrik::SfvVerdict::Accepted, entries};
    }
    void ExpectUsable() {
        EXPECT_TRUE(IsWindowEnabled(app.pathEdit));
        EXPECT_EQ("Idle", StatusText(0));
        // Loading a one-entry list and comparing the whole column also shows that no row of an
        // earlier list is left behind.
        Load(File("fine.sfv", "fine.txt 00000000\r\n"));
        EXPECT_EQ((Rows{"fine.txt"}), Column(0));
    }
};

std::string Garbage(std::size_t size) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated. The cast
    // keeps the low 8 bits of each number, so NUL bytes and line ends can occur among them.
    std::mt19937 random(20261222);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

DWORD HandleCount() {
    // Stays 0 if the call fails. The result is only useful as a difference between two moments of
    // the same process.
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The size tells the function that it got the extended structure, although the pointer is cast
    // to the basic one. PrivateUsage exists only in the extended form.
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage;
}

} // namespace

TEST_F(Hostile, MalformedAndOversizedSfvFilesEndInTheReadersVerdict) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"one byte", "a"},
        {"one semicolon", ";"},
        {"binary garbage", Garbage(64 * 1024)},
        {"50 MB of comments", ";" + std::string(50 << 20, 'c') + "\r\nok.txt 00000000\r\n"},
        {"10 MB line without a line feed", std::string(10 << 20, 'a')},
        {"name of 255 bytes", std::string(255, 'n') + " 00000000\r\n"},
        {"name of 256 bytes", std::string(256, 'n') + " 00000000\r\n"},
    };
    // Marks how many boxes earlier cases have accounted for. It moves on after each case, so a
    // refusal box is compared with the file that caused it.
    std::size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [accepted, entries] = ReaderVerdict(c.bytes);
        Load(File("hostile.sfv", c.bytes));
        EXPECT_EQ(accepted ? entries : 0, ListRows());
        // Stays empty for an accepted file, which makes the comparison below demand that no box
        // came up at all.
        std::vector<DialogWatcher::Box> refusal;
        if (!accepted) {
            refusal.push_back({"Error", "Invalid SFV Format!"});
        }
        EXPECT_TRUE(watcher.BoxesSince(boxes, refusal));
        boxes = watcher.Mark();
        EXPECT_EQ("Idle", StatusText(0));
    }
    // The loop compared row counts only, so a shortened name would have passed. This reads the
    // longest accepted name back from the list in full. Index 5 is the 255-byte case and must
    // follow if cases are inserted before it.
    EXPECT_EQ(std::string(255, 'n'), [&] {
        Load(File("hostile.sfv", cases[5].bytes));
        return ListText(0, 0);
    }());
    ExpectUsable();
}

TEST_F(Hostile, NulByteInANameNeverNamesTheFileBeforeIt) {
    File("a", "123456789"); // what a name cut at its NUL would check
    // The explicit length of 18 keeps the NUL: 7 bytes of name, a blank, 8 digits, CR and LF.
    // Without it the string would end after "a". CBF43926 is the CRC of "123456789", so a name cut
    // at the NUL would find file "a" and be reported as good instead of lost.
    Load(File("zero-byte.sfv", std::string("a\0b.txt CBF43926\r\n", 18)));
    ASSERT_EQ((Rows{"a?b.txt"}), Column(0));
    Check();
    EXPECT_EQ("lost", ListText(0, 3));
}

TEST_F(Hostile, OneHundredThousandEntriesAreListedInOrder) {
    std::string text;
    // Each line is 22 bytes: "f" with 6 digits and ".bin" make 11, then a blank, 8 hex digits, CR
    // and LF.
    text.reserve(100000 * 22);
    char line[32];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(line, sizeof line, "f%06d.bin %08X\r\n", i, static_cast<unsigned>(i));
        text += line;
    }
    Load(File("many.sfv", text));
    ASSERT_EQ(100000, ListRows());
    EXPECT_EQ(100000, app.entryCount);
    // The first two rows, the middle and the last are sampled, because reading back every row
    // would cost a message for each.
    for (int i : {0, 1, 50000, 99999}) {
        std::snprintf(line, sizeof line, "f%06d.bin", i);
        EXPECT_EQ(line, ListText(i, 0));
    }
    // Each entry's checksum is its own index, so a checksum that slipped to another row would
    // show. 99999 is 1869F in hexadecimal.
    EXPECT_EQ("0001869F", ListText(99999, 1));
}

TEST_F(Hostile, PathBoxTextLongerThanItCanReadOpensNothing) {
    // A folder and file name that make full paths of exactly 254 and 255 characters.
    const std::string base = folder + "\\";
    // The subtraction is unsigned, so the folder with its backslash must stay at 250 characters or
    // fewer. With a base of 60, room is 194: 190 letters and the 4 of ".sfv" bring the path to
    // 254.
    const std::size_t room = 254 - base.size();
    const std::string path254 = base + std::string(room - 4, 'p') + ".sfv";
    WriteTestFile(path254, "long.txt 00000000\r\n");
    ASSERT_EQ(254u, path254.size());
    Load(path254);
    EXPECT_EQ((Rows{"long.txt"}), Column(0));

    // A second list replaces the first, so that wrongly opening the 254-character path would
    // change both the row and app.sfvPath.
    Load(File("other.sfv", "other.txt 00000000\r\n"));
    const std::string loaded = app.sfvPath;
    // The two texts are 255 and 300 characters long: one just past the limit, one well past it.
    for (const std::string& text : {path254 + "x", path254 + std::string(46, 'y')}) {
        SCOPED_TRACE(text.size());
        // Cleared first, so that a nonzero value after the text is set can only come from a load
        // started by it.
        app.threadId = 0;
        SetWindowTextA(app.pathEdit, text.c_str());
        EXPECT_EQ(0u, app.threadId); // no load: its first 254 characters name another file
        EXPECT_EQ(loaded, app.sfvPath);
        EXPECT_EQ((Rows{"other.txt"}), Column(0));
    }
    ExpectUsable();
}

TEST_F(Hostile, ClearListDuringALoadLeavesItEmpty) {
    Load(File("first.sfv", "x.bin 00000000\r\n"));
    const std::string big = File("big.sfv", ManyEntries("entry.bin", 3000));
    // Nothing is pumped between starting this load and sending the clear command, so messages the
    // loader sends to this thread cannot be handled in that gap.
    SetWindowTextA(app.pathEdit, big.c_str());
    const DWORD loader = app.threadId;
    SendMessageA(app.mainWindow, WM_COMMAND, IDM_CLEARLIST, 0);
    // The loader's id was taken before the clear and is put back here, so app.threadId names the
    // superseded loader whatever the clear did to it.
    app.threadId = loader;
    WaitForWorker();
    // Leaves time for late messages of the old load, which would otherwise add rows or enable
    // buttons only after the checks below.
    PumpFor(100);
    EXPECT_EQ(0, ListRows());
    EXPECT_FALSE(IsWindowEnabled(app.checkButton)); // the superseded load enabled nothing
    EXPECT_FALSE(IsWindowEnabled(app.makeButton));
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(Hostile, HundredsOfRunsLeaveHandlesAndMemoryFlat) {
    File("good.txt", "123456789");
    File("bad.txt", std::string(50000, 'b'));
    Load(File("set.sfv", "good.txt CBF43926\r\nbad.txt 00000000\r\ngone.txt 00000000\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0); // no box per check run
    auto checkRun = [&] { Check(); };
    // Summary is switched on for the make alone and off again afterwards, so the next check run
    // shows no box. A failed ASSERT inside returns from this lambda only, not from the test.
    auto makeRun = [&] {
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_CHECKED, 0);
        ASSERT_TRUE(StartMakeRun(folder + "\\made.sfv"));
        WaitForWorker();
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    };
    checkRun();
    makeRun(); // warm up: the first runs allocate what later runs reuse
    watcher.WaitForDialogs(1);
    const DWORD handles = HandleCount();
    const SIZE_T memory = PrivateBytes();
    const std::size_t boxes = watcher.Seen().size();
    for (int i = 0; i < 100; ++i) {
        checkRun();
        makeRun();
    }
    ASSERT_TRUE(watcher.WaitForDialogs(boxes + 100)); // each make warns of gone.txt
    PumpFor(100);
    EXPECT_EQ(handles, HandleCount());
    // The baseline is followed by 200 runs, so 512 KiB allows roughly 2.6 KB of growth for each.
    EXPECT_LT(PrivateBytes(), memory + 512 * 1024) << "grew from " << memory;
    EXPECT_EQ(nullptr, app.crcTable);
    EXPECT_EQ(nullptr, app.readBuffer);
    char lines[128];
    std::snprintf(lines, sizeof lines, "good.txt CBF43926\r\nbad.txt %08X\r\ngone.txt 00000000\r\n",
                  static_cast<unsigned>(zavrik::Crc32(std::vector<std::uint8_t>(50000, 'b'))));
    const std::string made = ReadTestFile(folder + "\\made.sfv");
    // Only the end of the file is compared, because other lines precede the entries. The make
    // replaces the listed 00000000 of bad.txt with its real CRC, while the missing file is written
    // with zeros.
    EXPECT_EQ(lines, made.substr(made.size() - std::strlen(lines)));
}

TEST_F(Hostile, AbortWhileTheRunStillBuildsItsTableChecksNothing) {
    File("one.txt", "123456789");
    File("two.txt", "123456789");
    Load(File("set.sfv", "one.txt CBF43926\r\ntwo.txt CBF43926\r\n"));
    // The worker waits for this thread at its first step; both clicks land first.
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    // The first click turned the button into Abort, so this one ends the run instead of starting
    // another.
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    EXPECT_EQ(0, app.runActive);
    WaitForWorker();
    EXPECT_EQ((Rows{"", ""}), Column(3));
    EXPECT_TRUE(watcher.BoxesSince(
        0, {{"Summary", "  0 file(s) Good\n  0 file(s) Bad\n  0 file(s) Lost"}}));
    EXPECT_EQ("Check", WindowText(app.checkButton));
    EXPECT_EQ(nullptr, app.crcTable);
}

namespace {

// The server end of a pipe given as the output path: it keeps what the maker
// writes until told to hang up, after which every write fails.
class OutputPipe {
  public:
    // The process id in the name keeps test programs running side by side apart. With one instance
    // allowed, only one OutputPipe can live at a time. The thread starts last because Serve uses
    // the pipe and the event at once.
    OutputPipe() {
        name = "\\\\.\\pipe\\zavrik-output-" + std::to_string(GetCurrentProcessId());
        pipe_ = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 65536, 65536,
                                 0, nullptr);
        hangUp_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
    }
    ~OutputPipe() {
        HangUp();
        CloseHandle(thread_);
        CloseHandle(hangUp_);
    }
    // Closes the server end and waits until it is closed.
    void HangUp() {
        // The event is manual-reset and stays set, so the destructor may call this again after a
        // test has. A client must have connected first, since Serve looks at the event only after
        // ConnectNamedPipe returns.
        SetEvent(hangUp_);
        WaitForSingleObject(thread_, 10000);
    }
    std::string name;
    // Filled by the server thread without a lock, so a test reads it only after HangUp has waited
    // for that thread to end.
    std::string received;

  private:
    void ReadWhatArrived() {
        DWORD available = 0;
        // Peeking first keeps ReadFile from blocking on an empty pipe, where the thread would no
        // longer notice the hang-up event.
        if (PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) && available) {
            std::string chunk(available, '\0');
            DWORD read = 0;
            ReadFile(pipe_, chunk.data(), available, &read, nullptr);
            received.append(chunk, 0, read);
        }
    }
    static DWORD WINAPI Serve(LPVOID self) {
        auto* p = static_cast<OutputPipe*>(self);
        ConnectNamedPipe(p->pipe_, nullptr);
        // The 5 ms timeout doubles as the polling interval: each timeout collects what has
        // arrived, and the set event ends the loop.
        while (WaitForSingleObject(p->hangUp_, 5) == WAIT_TIMEOUT) {
            p->ReadWhatArrived();
        }
        p->ReadWhatArrived(); // what was written before the hang-up counts as received
        CloseHandle(p->pipe_);
        return 0;
    }
    HANDLE pipe_, hangUp_, thread_;
};

} // namespace

TEST_F(Hostile, FailedWriteEndsTheMakeRunAndSaysTheFileIsIncomplete) {
    ReadGate gate("make");
    OutputPipe output;
    File("x.txt", "x");
    // The gate's file comes first in the list, so the run is held before x.txt has been touched.
    Load(File("set.sfv", gate.name + " 00000000\r\nx.txt 00000000\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    ASSERT_TRUE(StartMakeRun(output.name));
    ASSERT_TRUE(gate.WaitUntilReached()); // the header is written; the first entry is in hand
    output.HangUp();                      // the output goes away under the run
    gate.Release();
    WaitForWorker();

    EXPECT_EQ(0u, output.received.rfind(";32-bit CRC calculated by Zavrik v1.0 on ", 0))
        << output.received;
    ASSERT_EQ(1u, watcher.Seen().size());
    EXPECT_EQ(0u, watcher.Seen()[0].text.rfind("Could not write the SFV file", 0))
        << watcher.Seen()[0].text;
    EXPECT_EQ("Error", watcher.Seen()[0].caption);
    EXPECT_EQ((Rows{"", ""}), Column(3)); // nothing is marked done that is not in the file
    EXPECT_EQ(0, app.runActive);
    EXPECT_EQ("Check", WindowText(app.checkButton));
    EXPECT_TRUE(IsWindowEnabled(app.pathEdit));
}

TEST_F(Hostile, FailedHeaderWriteStopsTheMakeRunBeforeAnyFileIsRead) {
    for (const bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "with summary lines" : "without summary lines");
        ReadGate gate(summary ? "header-summary" : "header");
        OutputPipe output;
        Load(File("set.sfv", gate.name + " 00000000\r\n"));
        SendMessageA(app.summaryCheck, BM_SETCHECK, summary ? BST_CHECKED : BST_UNCHECKED, 0);
        const std::size_t boxes = watcher.Seen().size();
        {
            // The output goes away once it is open, before the header is written.
            WindowHook hangUp(app.statusBar, [&](UINT message, WPARAM part, LPARAM text) {
                // The message number is tested before the text is read, because lParam is a string
                // pointer only for this message.
                if (message != SB_SETTEXTA || part != 0 ||
                    std::string(reinterpret_cast<const char*>(text)) != "Building CRC Table...") {
                    return false;
                }
                output.HangUp();
                return true;
            });
            // The hook must live until the run has ended, so the wait stays inside this block. Its
            // 10 seconds are shorter than the gate's own 30, so a run stuck at the gate is
            // reported here.
            ASSERT_TRUE(StartMakeRun(output.name));
            // A run that reads the listed file waits at the gate until it is let go.
            EXPECT_TRUE(PumpUntil(JobsDone, 10000)) << "the run read on after the failed write";
        }
        EXPECT_FALSE(gate.Reached()) << "a listed file was opened after the failed write";
        // Needed even after a failure above: a run held at the gate has to finish before the box
        // count is taken.
        gate.Release();
        WaitForWorker();
        ASSERT_EQ(boxes + 1, watcher.Seen().size());
        EXPECT_EQ(0u, watcher.Seen().back().text.rfind("Could not write the SFV file", 0))
            << watcher.Seen().back().text;
        EXPECT_EQ((Rows{""}), Column(3));
    }
}
