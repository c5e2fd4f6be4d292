// The notification socket: one copy per program name, a file left by a
// killed copy replaced, the group's mode, and what a sender's message does.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "om_notify.h"
#include "qztest.h"

namespace {

// Drives an OmNotifySocket as a sender would, over a Unix stream socket in a temporary directory.
// setupudsock claims the path, acceptOne takes a connection, readudsock leaves its message in
// urcvmsg, and configChanged tells whether that was the update message. connectTo gives a
// descriptor the caller must close, or -1 when the connection fails.
int connectTo(const std::string& path) {
    sockaddr_un a;
    memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, path.c_str());
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

std::string errorText(FILE* f) {
    // Reading starts from the beginning, so the result holds what was written so far, up to 1024
    // bytes.
    fflush(f);
    rewind(f);
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf, f);
    return std::string(buf, n);
}

TEST(NotifySocket, OneCopyAndAStaleFileReplaced) {
    std::string dir = qztest::makeTempDir("omsock");
    std::string path = dir + "/OMlan1.socket";
    OmTrace trace("OMlan1", dir + "/t.atrace");
    FILE* err = tmpfile();
    trace.setErrorStream(err);
    {
        // Both sockets live in this inner block, so the check behind it sees what their end does
        // to the file.
        OmNotifySocket first(trace);
        ASSERT_EQ(first.setupudsock(path), 0);
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u);
        OmNotifySocket second(trace);
        EXPECT_EQ(second.setupudsock(path), -1);
        EXPECT_NE(errorText(err).find("OMlan1: program is already running\n"), std::string::npos);
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the running copy's file was removed";
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the end removes the file";

    // A copy killed before its end leaves the file and nobody listening.
    pid_t child = fork();
    // _exit runs no destructors, which is what keeps the file in place. Status 0 tells the parent
    // that the setup had worked.
    if (child == 0) {
        OmTrace t("OMlan1", "");
        OmNotifySocket s(t);
        if (s.setupudsock(path) != 0) _exit(1);
        _exit(0);  // no termination: the file stays behind
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(access(path.c_str(), F_OK), 0);
    OmNotifySocket again(trace);
    EXPECT_EQ(again.setupudsock(path), 0);
    // A successful connection shows a live listener behind the path; the file the child left would
    // refuse it.
    int c = connectTo(path);
    EXPECT_GE(c, 0);
    close(c);

    // Something other than a socket at the place is never removed.
    std::string plain = dir + "/OMplain.socket";
    qztest::writeFile(plain, "keep\n");
    OmNotifySocket other(trace);
    EXPECT_EQ(other.setupudsock(plain), -1);
    EXPECT_EQ(qztest::readFile(plain), "keep\n");
    fclose(err);
}

TEST(NotifySocket, MessagesOfASender) {
    std::string dir = qztest::makeTempDir("omsock");
    std::string path = dir + "/OMlan1.socket";
    OmTrace trace("OMlan1", dir + "/t.atrace");
    OmNotifySocket sock(trace);
    ASSERT_EQ(sock.setupudsock(path), 0);
    // The message is matched by its beginning: text after configfileupdate does not matter, one
    // missing letter does. No data is kept as nodata, and of 80 characters the first 50 stay.
    struct Case {
        std::string sent;
        bool changed;
        std::string kept;
    } cases[] = {
        {"configfileupdate", true, "configfileupdate"},
        {"configfileupdate and more", true, "configfileupdate and more"},
        {"configfileupdat", false, "configfileupdat"},
        {"", false, "nodata"},
        {std::string(80, 'm'), false, std::string(50, 'm')},
    };
    for (const Case& c : cases) {
        int s = connectTo(path);
        ASSERT_GE(s, 0);
        if (!c.sent.empty()) {
            ASSERT_EQ(write(s, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
        }
        // The sender may be gone before it is accepted, as the connection and its bytes wait in
        // the queue. For the empty case this close is what ends the read.
        close(s);
        int conn = -1;
        // acceptOne answers below 0 while nobody waits, so it is polled. The descriptor it returns
        // is closed by the caller.
        ASSERT_TRUE(qztest::eventually([&] { return (conn = sock.acceptOne()) >= 0; }, 10000));
        sock.readudsock(conn);
        close(conn);
        EXPECT_EQ(sock.urcvmsg, c.kept) << c.sent;
        // One socket serves all cases, so false after two true results shows that a change is not
        // carried over to the next message.
        EXPECT_EQ(sock.configChanged(), c.changed) << c.sent;
    }
    EXPECT_NE(qztest::readFile(dir + "/t.atrace").find("OMlan1: data received on unix socket read call : (configfileupdate)\n"),
              std::string::npos);
}

}  // namespace
