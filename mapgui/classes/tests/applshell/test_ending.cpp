// The end of an application window at the program's exit: SIGTERM goes only
// to a process the program started (its process record) or one below it; a
// window announced under any other process id is only let go. The exit timer
// (the display shell's) ends at once without windows and signals on its
// eleventh call.
#include "ApplStage.h"
#include "Ending.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "classes/ApplShell.h"
#include "classes/DisplayShell.h"

using applstage::ApplStage;
using applstage::Bystander;
using applstage::endQuietly;
using applstage::waitTenExitCalls;

namespace {

class EndingTest : public ApplStage {
protected:
    ApplShell* standalone(const std::vector<std::string>& extra, ApplPeer** peerOut) {
        std::vector<std::string> args = {"--standalone"};
        args.insert(args.end(), extra.begin(), extra.end());
        ApplPeer* peer = startPeer(args);
        *peerOut = peer;
        return waitShell(peer);
    }
    // What the exit timer's last call leaves of the peers: whether each got SIGTERM.
    bool gotSigterm(ApplPeer* peer, int timeoutMs) {
        return pumpUntil([&] { return peer->hasLine("sigterm") || !peer->running(); }, timeoutMs) &&
               peer->hasLine("sigterm");
    }
};

enum class Record { theProcess, itsParent, none };

struct TerminateCase {
    const char* what;
    Record record;
    bool foreignPid;  // announced under a bystander's process id
    bool signalled;
};

TEST_F(EndingTest, TerminateSignalsOnlyWhatTheProgramStarted) {
    const std::vector<TerminateCase> cases = {
        {"the registered process", Record::theProcess, false, true},
        {"below a registered process", Record::itsParent, false, true},
        {"a process id that no record leads to", Record::none, false, false},
        {"a foreign process id", Record::none, true, false},
    };
    for (const TerminateCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bystander bystander;
        ASSERT_GT(bystander.pid(), 0);
        std::vector<std::string> extra;
        if (c.foreignPid) extra = {"--pid", std::to_string(bystander.pid())};
        ApplPeer* peer = nullptr;
        ApplShell* appl = standalone(extra, &peer);
        ASSERT_NE(nullptr, appl);
        if (c.record == Record::theProcess) ds->registerProcess(static_cast<int>(peer->processId()), nullptr, 0, 0);
        // The test started the peer: the test itself stands for the command
        // the program ran, with the peer below it.
        if (c.record == Record::itsParent) ds->registerProcess(static_cast<int>(getpid()), nullptr, 0, 0);
        appl->terminate();
        EXPECT_EQ(c.signalled, gotSigterm(peer, c.signalled ? 10000 : 500));
        EXPECT_TRUE(bystander.alive()) << "a process the program did not start is never signalled";
        if (c.record == Record::theProcess) ds->unregisterProcess(static_cast<int>(peer->processId()));
        if (c.record == Record::itsParent) ds->unregisterProcess(static_cast<int>(getpid()));
        peer->stop();
        pumpUntil([&] { return ds->findApplShell(peer->window()) == nullptr; });
    }
    // Ids that name no single process are never signalled: the test lives on.
    for (int pid : {0, -1, 1, static_cast<int>(getpid())}) {
        auto* appl = new ApplShell(ds, pid, 0);
        appl->terminate();
        delete appl;
    }
    SUCCEED();
}

TEST_F(EndingTest, TheExitTimerEndsAtOnceWithoutWindowsAndSignalsOnItsEleventhCall) {
    // Without application windows the first call ends the program.
    EXPECT_EXIT(
        {
            endQuietly();
            DisplayShell::checkExit(reinterpret_cast<XtPointer>(static_cast<intptr_t>(3)), nullptr);
        },
        ::testing::ExitedWithCode(3), "");

    Bystander bystander;
    ApplPeer* kept = nullptr;
    ApplShell* keeper = standalone({"--keep-on-delete"}, &kept);
    ASSERT_NE(nullptr, keeper);
    ds->registerProcess(static_cast<int>(kept->processId()), nullptr, 0, 0);
    ApplPeer* foreign = nullptr;
    ApplShell* stranger = standalone({"--pid", std::to_string(bystander.pid())}, &foreign);
    ASSERT_NE(nullptr, stranger);
    // The exit releases the windows first, then arms the timer.
    ds->releaseApplShells();
    pumpPending();
    waitTenExitCalls(ds, 5);
    EXPECT_EQ(10, ds->exitRetries);
    pumpPending();
    EXPECT_FALSE(kept->hasLine("sigterm")) << "ten calls wait";
    EXPECT_EXIT(
        {
            endQuietly();
            DisplayShell::checkExit(reinterpret_cast<XtPointer>(static_cast<intptr_t>(5)), nullptr);
        },
        ::testing::ExitedWithCode(5), "");
    EXPECT_TRUE(gotSigterm(kept, 10000)) << "the eleventh call ends what the program started";
    EXPECT_FALSE(gotSigterm(foreign, 500)) << "a window announced with a foreign process id gets none";
    EXPECT_TRUE(bystander.alive());
}

}  // namespace
