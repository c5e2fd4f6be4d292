// The database log and trace files: 0660 for the group qz (every user of
// the station appends to them) whatever the umask (which stays as it was),
// never opened through a link, made again when removed while the program
// runs.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layer_env.h"

namespace {

using layertest::LayerTest;

constexpr gid_t kQzGid = 4711;

class Files : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
    }

    static void expectShared(const std::string& path) {
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << path;
        EXPECT_EQ(st.st_gid, kQzGid) << path;
    }
};

TEST_P(Files, MadeForTheGroupUnderAnyUmask) {
    for (mode_t mask : {mode_t(0), mode_t(077), mode_t(022)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        release();
        h_ = zrDbHandle();
        initflag = 0;
        unlink(logPath().c_str());
        unlink(tracePath().c_str());
        mode_t before = umask(mask);
        zrDbSettings s = settings();
        int rc = zrInitDb(&h_, &s, "layertest");
        mode_t during = umask(before);
        ASSERT_EQ(rc, 0) << h_.errorText;
        EXPECT_EQ(during, mask) << "the umask was changed";
        expectShared(logPath());
        expectShared(tracePath());
    }
    // The runner's own file of another form is given the group's and
    // appended to.
    release();
    h_ = zrDbHandle();
    initflag = 0;
    chmod(logPath().c_str(), 0600);
    std::string before = log();
    zrDbSettings s = settings();
    ASSERT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    struct stat st;
    ASSERT_EQ(stat(logPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, kQzGid);
    EXPECT_EQ(log().substr(0, before.size()), before);
}

// A link at the log's place fails the initialisation; at the trace's place
// the program goes on without a trace. Neither link's target is written.
TEST_P(Files, NeverThroughALink) {
    std::string target = dir_ + "/target";
    qztest::writeFile(target, "", 0644);
    ASSERT_EQ(symlink(target.c_str(), logPath().c_str()), 0);
    zrDbSettings s = settings();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zrInitDb(&h_, &s, "layertest"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not open " + logPath() + " file. Please check privileges.\n");
    EXPECT_EQ(qztest::readFile(target), "");

    unlink(logPath().c_str());
    ASSERT_EQ(symlink(target.c_str(), tracePath().c_str()), 0);
    release();
    h_ = zrDbHandle();
    initflag = 0;
    s = settings();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zrInitDb(&h_, &s, "layertest"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not open " + tracePath() + " file. Please check privileges.\n");
    EXPECT_EQ(h_.traceFile, nullptr);
    EXPECT_EQ(h_.state->activeTraceMask, 0);
    std::string l = log();
    EXPECT_NE(l.find("\nCould not open " + tracePath() + " file. Please check privileges."), std::string::npos) << l;
    EXPECT_NE(l.find("\nTracing is not enabled because tracefile is not open."), std::string::npos) << l;
    EXPECT_EQ(qztest::readFile(target), "");
}

// A file removed while the program runs is made again, with the same mode,
// by the next entry; a link put in its place is not followed.
TEST_P(Files, RemovedFilesAreMadeAgain) {
    open();
    ASSERT_EQ(unlink(logPath().c_str()), 0);
    ASSERT_EQ(unlink(tracePath().c_str()), 0);
    mode_t before = umask(077);
    zrLog(&h_, "after the removal");
    umask(before);
    EXPECT_NE(log().find("\nafter the removal"), std::string::npos);
    EXPECT_NE(trace().find("Entering zrLog"), std::string::npos) << "the trace was made again too";
    expectShared(logPath());
    expectShared(tracePath());

    std::string target = dir_ + "/target";
    qztest::writeFile(target, "", 0644);
    ASSERT_EQ(unlink(logPath().c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), logPath().c_str()), 0);
    zrLog(&h_, "not through the link");
    EXPECT_EQ(qztest::readFile(target), "");
}

// zrCloseDb closes both files: nothing is written through the handle after.
TEST_P(Files, NothingAfterTheClose) {
    open();
    EXPECT_EQ(zrCloseDb(&h_), 0);
    EXPECT_EQ(h_.logFile, nullptr);
    EXPECT_EQ(h_.traceFile, nullptr);
    size_t l = log().size(), t = trace().size();
    zrLog(&h_, "late");
    zrTrace(&h_, 1, "x", "late", 0);
    EXPECT_EQ(log().size(), l);
    EXPECT_EQ(trace().size(), t);
    unlink(logPath().c_str());
    zrLog(&h_, "late");
    EXPECT_NE(access(logPath().c_str(), F_OK), 0) << "a closed log is not made again";
}

LAYER_INSTANTIATE(Files);

}  // namespace
