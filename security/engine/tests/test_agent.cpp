// The channel to the authentication-server agent, against a stand-in agent
// in a child process: the request datagram, the reply forms, the directory
// the agent's socket must live in, and the deadline of every wait.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_session.h"

namespace {

const char* kDir = "/tmp/agent";
const char* kSocket = "/tmp/agent/.zelta_as_req";

std::string be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// What the stand-in agent answers: a list of datagrams, each sent on the
// reply descriptor that came with the request. "<echo>" answers with the
// request's header and length; "<forever>" says "still working" until killed.
pid_t startAgent(const std::vector<std::string>& answers) {
    int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    struct sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, kSocket);
    unlink(kSocket);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    chmod(kSocket, 0666);
    fflush(stdout);
    pid_t pid = fork();
    if (pid != 0) {
        close(s);
        return pid;
    }
    char buf[9000];
    char control[CMSG_SPACE(sizeof(int))];
    struct iovec iov = {buf, sizeof buf};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(s, &msg, 0);
    struct cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    if (n < 8 || !cm || cm->cmsg_type != SCM_RIGHTS) _exit(2);
    int reply = -1;
    memcpy(&reply, CMSG_DATA(cm), sizeof reply);
    for (const auto& answer : answers) {
        if (answer == "<forever>") {
            for (;;) {
                std::string working = be32(0) + be32(0);
                send(reply, working.data(), working.size(), 0);
                usleep(20000);
            }
        }
        std::string d = answer == "<echo>"
                            ? std::string(8, 'h') + std::string(buf, 8) + be32(static_cast<uint32_t>(n))
                            : answer;
        send(reply, d.data(), d.size(), 0);
    }
    _exit(0);
}

class Agent : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::installEngineFiles(std::string("comdname ") + kSocket + "\n");
        ASSERT_EQ(mkdir(kDir, 0755), 0);
        chmod(kDir, 0755);
    }
    void TearDown() override {
        if (agent_ > 0) qztest::stopProgram(agent_, SIGKILL, 0);
        zelta_set_as_wait_limits(0, 0);
    }
    zelta_error_code request(const std::string& body, std::string* reply) {
        unsigned char* out = nullptr;
        int length = 0;
        zelta_error_code rc = app_AS_request(reinterpret_cast<const unsigned char*>(body.data()),
                                             static_cast<int>(body.size()), &out, &length);
        if (reply) *reply = out ? std::string(reinterpret_cast<char*>(out), length) : "";
        free(out);
        return rc;
    }
    pid_t agent_ = -1;
};

}  // namespace

TEST_F(Agent, RepliesAndStatuses) {
    const std::string header8 = "12345678";
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        zelta_error_code rc;
        std::string reply;
    } cases[] = {
        {"data", {header8 + "encoded reply"}, 0, "encoded reply"},
        {"working, then data", {be32(0) + be32(0), be32(0) + be32(0), header8 + "R"}, 0, "R"},
        {"final status", {be32(0) + be32(530)}, 530, ""},
        {"data of 8 bytes only", {"abcdefgh"}, GXQ_E_AS_NO_ANSWER, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        agent_ = startAgent(c.answers);
        ASSERT_GT(agent_, 0);
        std::string reply;
        EXPECT_EQ(request("request", &reply), c.rc);
        EXPECT_EQ(reply, c.reply);
        qztest::waitExit(agent_, 5000);
        agent_ = -1;
    }
}

TEST_F(Agent, RequestDatagramAndItsLimit) {
    agent_ = startAgent({"<echo>"});
    std::string reply;
    ASSERT_EQ(request(std::string(ZELTA_AS_MAX_REQUEST, 'q'), &reply), 0);
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(reply.substr(0, 4), be32(static_cast<uint32_t>(getpid())));
    EXPECT_EQ(reply.substr(8), be32(ZELTA_AS_MAX_REQUEST + 8));
    // One byte more is refused before anything is sent.
    EXPECT_EQ(request(std::string(ZELTA_AS_MAX_REQUEST + 1, 'q'), nullptr), GXQ_E_AS_TOO_LONG);
}

// Anybody who could create entries in the agent's directory could put their
// own socket in its place and read every request.
TEST_F(Agent, RefusedUnlessOnlyRootMayWriteTheDirectory) {
    agent_ = startAgent({"12345678reply"});
    for (mode_t mode : {0775, 0757, 01777}) {
        chmod(kDir, mode);
        EXPECT_EQ(request("request", nullptr), GXQ_E_AS_SEND) << std::oct << mode;
    }
    chmod(kDir, 0755);
    std::string reply;
    EXPECT_EQ(request("request", &reply), 0);
    EXPECT_EQ(reply, "reply");
}

TEST_F(Agent, EveryWaitHasAnOverallDeadline) {
    zelta_set_as_wait_limits(150, 400);
    agent_ = startAgent({"<forever>"});
    EXPECT_EQ(request("request", nullptr), GXQ_E_AS_NO_ANSWER);
    qztest::stopProgram(agent_, SIGKILL, 0);
    // A silent agent fails the wait as well.
    agent_ = startAgent({});
    EXPECT_EQ(request("request", nullptr), GXQ_E_AS_NO_ANSWER);
}

TEST_F(Agent, ServerCertificatesNeedPermissionToReachTheServer) {
    enginetest::installEngineFiles(std::string("comdname ") + kSocket + "\nconntoas 0\n");
    zelta_scb s = {};
    EXPECT_EQ(get_abas_cert(&s), GXQ_E_NO_CONNTOAS);
    EXPECT_EQ(get_timed_cert(&s, nullptr, nullptr), GXQ_E_NO_CONNTOAS);
    EXPECT_EQ(get_asab_cert(&s), GXQ_E_NO_CONNTOAS);
    EXPECT_EQ(zelta_zero_one_semantic(GXQ_E_AS_NO_ANSWER), 1);
    EXPECT_EQ(zelta_zero_one_semantic(GXQ_E_CPW_REPLY_TOKEN), 0);
}
