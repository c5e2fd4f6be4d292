// What /proc says of a process, read as the station reads it: a command
// name holding blanks and parentheses (as anybody's program may name
// itself) never moves the fields read after it; a process that ended and
// was reaped says nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "qzproc.h"
#include "qztest.h"

TEST(ProcStat, TheFieldsAfterAnyCommandNameAreTheProcesssOwn) {
    const char* names[] = {"plain", "a) R 1 (b", ") Z 0 0 0", "two words", "))"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_NAME, name);
            if (write(ready[1], "r", 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(1, read(ready[0], &c, 1));
        close(ready[0]);
        QZprocStat st;
        ASSERT_TRUE(qztest::eventually([&] { return QZreadProcStat(child, &st) && st.state == 'S'; }, 10000));
        EXPECT_EQ(getpid(), st.parent);
        // The start time is the 22nd field, as the name's own file gives it.
        const std::string text = qztest::readFile("/proc/" + std::to_string(child) + "/stat");
        const size_t at = text.rfind(')');
        ASSERT_NE(std::string::npos, at);
        const char* p = text.c_str() + at + 2;
        for (int field = 0; field < 19; ++field) p = strchr(p, ' ') + 1;
        EXPECT_EQ(strtoull(p, nullptr, 10), st.start);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_FALSE(QZreadProcStat(child, &st));
    }
    int fd = QZpidfdOpen(getpid());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
}
