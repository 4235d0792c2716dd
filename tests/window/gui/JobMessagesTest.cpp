// A job's messages are acted on only as its own worker sends them: naming
// the run in hand is not enough to end it or to hand the list a batch.
#include "ListFixture.h"

#include "window/list/FileList_win.h"

#include <string>

namespace {

class JobMessages : public LoadAndCheck {};

} // namespace

TEST_F(JobMessages, MessagesNamingTheRunInHandNeitherEndItNorReachTheList) {
    ReadGate gate("own-worker");
    File("one.txt", "123456789");
    Load(File("set.sfv", "one.txt CBF43926\r\n" + gate.name + " 00000000\r\n"));
    SendMessageA(app.summaryCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    MessageRecorder reads({app.mainWindow},
                          [](RecordedMessage& m) { return m.message == UM_READENTRIES; });
    SendMessageA(app.checkButton, BM_CLICK, 0, 0);
    ASSERT_TRUE(gate.WaitUntilReached());
    ASSERT_FALSE(reads.Messages().empty());
    const LPARAM run = reads.Messages()[0].lParam; // the run's id, as its worker names it

    // What another thread or program could send, knowing that id.
    SendMessageA(app.mainWindow, UM_JOBDONE, 0, run);
    SendMessageA(app.mainWindow, UM_FILLENTRY, static_cast<WPARAM>(run), 0x10);
    FillSlot stray{};
    stray.count = 1;
    SendMessageA(app.mainWindow, UM_FILLENTRY, static_cast<WPARAM>(run),
                 reinterpret_cast<LPARAM>(&stray));
    EXPECT_TRUE(RunInProgress()) << "the run ended on a message its worker did not send";
    EXPECT_EQ("Abort", WindowText(app.checkButton));
    EXPECT_EQ(2, ListRows());

    gate.Release();
    WaitForWorker();
    EXPECT_EQ((Rows{"good", "bad!"}), Column(3)) << "the run did not end in full";
    EXPECT_EQ("Check", WindowText(app.checkButton));
}
