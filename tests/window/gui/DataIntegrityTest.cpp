// What the window says and writes when the disk fails it: reads that fail in
// a check or a make run, a make run over its own output or over an earlier
// file of that name, and SFV files that cannot be read or were named by a
// relative path.
#include "ListFixture.h"

#include "core/crc/Crc32.h"
#include "tests/window/FailingDisk.h"
#include "window/checksum/FileCrc_win.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Text(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('a' + i * 7 % 26);
    }
    return bytes;
}

std::string CrcText(const std::string& bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08lX",
                  static_cast<unsigned long>(zavrik::Crc32(
                      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})));
    return text;
}

DWORD SizeOf(HANDLE file) {
    return GetFileSize(file, nullptr);
}

// The disk of these tests: an empty file cannot be read at all, and a file of
// kDamagedSize bytes has a bad sector in its second block.
constexpr DWORD kDamagedSize = 30000;
constexpr std::uint64_t kBadByte = 15000;
DWORD DamagedDisk(HANDLE file, std::uint64_t from, DWORD size) {
    const DWORD fileSize = SizeOf(file);
    if (fileSize == 0 || (fileSize == kDamagedSize && from <= kBadByte && kBadByte < from + size)) {
        return ERROR_CRC;
    }
    return 0;
}

// Every line of a made file after its three header lines.
Rows BodyOf(const std::string& bytes) {
    Rows lines;
    std::size_t at = 0;
    for (int line = 0; at < bytes.size(); ++line) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at) + "<no line end>");
            break;
        }
        if (line >= 3) {
            lines.push_back(bytes.substr(at, end - at));
        }
        at = end + 2;
    }
    return lines;
}

bool HoldsTemporaryFiles(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return true;
}

class DataIntegrity : public LoadAndCheck {
  protected:
    // The damaged disk's files, listed with the checksums a whole read gives,
    // and the first block's checksum for the damaged one: what a read that
    // ends at the bad sector would give.
    std::string DamagedList() {
        const std::string damaged = Text(kDamagedSize);
        File("good.txt", "123456789");
        File("damaged.bin", damaged);
        File("empty.dat", "");
        return File("set.sfv", "good.txt CBF43926\r\ndamaged.bin " +
                                   CrcText(damaged.substr(0, kReadBlockSize)) +
                                   "\r\nempty.dat 00000000\r\n");
    }
    void MakeTo(const std::string& path) {
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
        SetCurrentDirectoryA(folder.c_str());
        ASSERT_TRUE(StartMakeRun(path));
        WaitForWorker();
    }
};

} // namespace

// A file not read whole is "bad!", even where the bytes before the failure
// happen to give the listed checksum.
TEST_F(DataIntegrity, CheckShowsAFileNotReadWholeAsBad) {
    Load(DamagedList());
    {
        FailingReads disk(DamagedDisk);
        ASSERT_TRUE(disk.InPlace());
        Check();
    }
    EXPECT_EQ((Rows{"good", "bad!", "bad!"}), Column(3));
    EXPECT_EQ(1, app.goodCount);
    EXPECT_EQ(2, app.badCount);
    EXPECT_EQ(0, app.lostCount);
}

// Make never writes the checksum of a file it did not read whole: such a file
// gets 00000000, as a missing one does, and the warning names it and why.
TEST_F(DataIntegrity, MakeWritesNoChecksumOfAFileNotReadWholeAndNamesIt) {
    Load(DamagedList());
    const std::string made = folder + "\\made.sfv";
    {
        FailingReads disk(DamagedDisk);
        MakeTo(made);
    }
    EXPECT_EQ((Rows{"good.txt CBF43926", "damaged.bin 00000000", "empty.dat 00000000"}),
              BodyOf(ReadTestFile(made)));
    EXPECT_EQ((Rows{"CBF43926", "00000000", "00000000"}), Column(2));
    EXPECT_EQ((Rows{"done", "done", "done"}), Column(3));
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog warning = watcher.Seen()[0];
    EXPECT_EQ("Error", warning.caption);
    EXPECT_TRUE(warning.hasOwner);
    EXPECT_EQ(0u, warning.text.rfind("Could not read 2 file(s) to the end; each is listed with "
                                     "00000000:\ndamaged.bin: ",
                                     0))
        << warning.text;
    EXPECT_NE(std::string::npos, warning.text.find("(at byte 10240)\nempty.dat: ")) << warning.text;
    EXPECT_NE(std::string::npos, warning.text.find("(at byte 0)")) << warning.text;
    EXPECT_EQ(std::string::npos, warning.text.find("Could not find")) << "no file was missing";
}

// The file being written is never an entry of itself, by whatever spelling
// the list names it; its row says so, it gets no line, and nothing warns.
TEST_F(DataIntegrity, MakeGivesItsOwnOutputNoLine) {
    File("a.txt", "abc");
    File("x.sfv", "an earlier list\r\n");
    for (const bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "with summary lines" : "without");
        Load(File("list.sfv", "a.txt 00000000\r\nx.sfv 00000000\r\n.\\X.SFV 00000000\r\n"));
        const std::size_t boxes = watcher.Seen().size();
        SetCurrentDirectoryA(folder.c_str());
        SendMessageA(app.summaryCheck, BM_SETCHECK, summary ? BST_CHECKED : BST_UNCHECKED, 0);
        ASSERT_TRUE(StartMakeRun(folder + "\\x.sfv"));
        WaitForWorker();
        const Rows body = BodyOf(ReadTestFile(folder + "\\x.sfv"));
        ASSERT_FALSE(body.empty());
        EXPECT_EQ("a.txt 352441C2", body.back());
        EXPECT_EQ(summary ? 2u : 1u, body.size()) << body.front();
        EXPECT_EQ((Rows{"a.txt", "x.sfv", ".\\X.SFV"}), Column(0));
        EXPECT_EQ((Rows{"352441C2", "", ""}), Column(2));
        EXPECT_EQ((Rows{"done", "output", "output"}), Column(3));
        EXPECT_EQ(boxes, watcher.Seen().size()) << watcher.Seen().back().text;
    }
}

// The output reached by another path than its own name, a link to it or its
// short name, is the output all the same: no line, its row says so.
TEST_F(DataIntegrity, MakeGivesItsOwnOutputNoLineByAnyPath) {
    File("a.txt", "abc");
    File("x.sfv", "an earlier list\r\n");
    ASSERT_TRUE(MakeLink(folder, "x.sfv", "link.sfv", false));
    const std::string longOutput = File("longoutputname.sfv", "an earlier list\r\n");
    char shortPath[MAX_PATH] = "";
    ASSERT_NE(0u, GetShortPathNameA(longOutput.c_str(), shortPath, sizeof shortPath));
    const std::string shortName = std::strrchr(shortPath, '\\') + 1;
    ASSERT_NE("longoutputname.sfv", shortName);
    const struct {
        const char* output;
        std::string entry;
    } cases[] = {{"x.sfv", "link.sfv"}, {"longoutputname.sfv", shortName}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        Load(File("list.sfv", "a.txt 00000000\r\n" + c.entry + " 00000000\r\n"));
        SetCurrentDirectoryA(folder.c_str());
        SendMessageA(app.summaryCheck, BM_SETCHECK, BST_CHECKED, 0);
        ASSERT_TRUE(StartMakeRun(folder + "\\" + c.output));
        WaitForWorker();
        const Rows body = BodyOf(ReadTestFile(folder + "\\" + c.output));
        ASSERT_EQ(2u, body.size()) << body.front(); // a.txt's summary and entry lines
        EXPECT_EQ("a.txt 352441C2", body.back());
        EXPECT_EQ((Rows{"done", "output"}), Column(3));
    }
}

// The lines go to a file beside the output, which takes the output's name at
// the run's end: until then the earlier file is as it was, and a run that
// cannot write leaves it so.
TEST_F(DataIntegrity, MakeLeavesTheEarlierFileUntilItsEnd) {
    File("a.txt", "abc");
    const std::string earlier = "an earlier list\r\n";
    const std::string output = File("x.sfv", earlier);
    Load(File("list.sfv", "a.txt 00000000\r\n"));
    std::string during;
    {
        // Once the header is written, before the first file is read.
        WindowHook hook(app.mainWindow, [&](UINT message, WPARAM, LPARAM) {
            if (message != UM_STARTCLOCK) {
                return false;
            }
            during = ReadTestFile(output);
            return true;
        });
        MakeTo(output);
    }
    EXPECT_EQ(earlier, during) << "the earlier file was cut during the run";
    EXPECT_EQ((Rows{"a.txt 352441C2"}), BodyOf(ReadTestFile(output)));
    EXPECT_FALSE(HoldsTemporaryFiles(folder));
    EXPECT_TRUE(watcher.Seen().empty());

    File("x.sfv", earlier);
    {
        FailingWrites disk([](HANDLE, std::uint64_t, DWORD) -> DWORD { return ERROR_DISK_FULL; });
        MakeTo(output);
    }
    EXPECT_EQ(earlier, ReadTestFile(output));
    EXPECT_FALSE(HoldsTemporaryFiles(folder)) << "the unfinished file stays behind";
    ASSERT_EQ(1u, watcher.Seen().size());
    EXPECT_EQ(0u, watcher.Seen()[0].text.rfind("Could not write the SFV file; an earlier file of "
                                               "that name is left as it was.\n\n",
                                               0))
        << watcher.Seen()[0].text;
}

// A list that cannot be read is refused with the system's reason, never
// taken for an empty list.
TEST_F(DataIntegrity, UnreadableSfvFileIsRefusedWithTheReason) {
    const std::string list = File("set.sfv", "a.txt 00000000\r\n");
    app.entryCount = 7;
    {
        FailingReads disk([](HANDLE, std::uint64_t, DWORD) -> DWORD { return ERROR_CRC; });
        Load(list);
    }
    ASSERT_EQ(1u, watcher.Seen().size());
    const SeenDialog box = watcher.Seen()[0];
    EXPECT_EQ("Error", box.caption);
    EXPECT_TRUE(box.hasOwner);
    EXPECT_EQ(0u, box.text.rfind("Could not read the SFV file.\n\n", 0)) << box.text;
    EXPECT_GT(box.text.size(), std::strlen("Could not read the SFV file.\n\n")) << "no reason";
    EXPECT_EQ(0, ListRows());
    EXPECT_EQ(7, app.entryCount);
    EXPECT_FALSE(IsWindowEnabled(app.checkButton));
    EXPECT_FALSE(MenuItemEnabled(IDM_CHECKSFV));
}

// A list named relative to the current folder keeps its full path: a later
// change of folder does not move where its names are found.
TEST_F(DataIntegrity, RelativeListPathIsKeptInFull) {
    File("a.txt", "abc");
    File("set.sfv", "a.txt 352441C2\r\n");
    SetCurrentDirectoryA(folder.c_str());
    Load("set.sfv");
    EXPECT_EQ(folder + "\\set.sfv", app.sfvPath);
    SetCurrentDirectoryA(MakeTestFolder("elsewhere").c_str());
    Check();
    EXPECT_EQ((Rows{"good"}), Column(3));
}
