// zrcdebug: the requests its options send (taken by a test peer on the
// service's port), its usage, and the zrcorrd stand-in obeying them from
// root and refusing them from nobody; without a daemon the tool fails.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"
#include "qzwmsgchannel.h"

namespace {

// Takes every connection on port 1666 and keeps each request's type and text.
class RequestPeer {
public:
    RequestPeer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(1666);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 16) == 0;
        thread_ = std::thread([this] {
            for (;;) {
                int c = accept(fd_, nullptr, nullptr);
                if (c < 0 || stop_) {
                    if (c >= 0) close(c);
                    return;
                }
                // Frames until the message is whole; then hang up, as the daemon does.
                std::string msg, bytes;
                char buf[4096];
                for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) {
                    bytes.append(buf, size_t(n));
                    while (bytes.size() >= 4) {
                        uint32_t w;
                        std::memcpy(&w, bytes.data(), 4);
                        size_t len = ntohl(w);
                        if (bytes.size() < 4 + len) break;
                        msg.append(bytes, 4, len);
                        bytes.erase(0, 4 + len);
                    }
                    uint32_t body = 0;
                    if (msg.size() >= 28) std::memcpy(&body, msg.data() + 24, 4);
                    if (msg.size() >= 28 && msg.size() >= 28 + ntohl(body)) break;
                }
                close(c);
                _APiMsg m;
                std::string text = "(undecoded)";
                int type = -1;
                if (m.decodeWire(msg.data(), msg.size()) == 0) {
                    type = m.id();
                    const char* t = nullptr;
                    text = m.getFirstParameter(t) == 0 && t ? t : "(none)";
                }
                std::lock_guard<std::mutex> g(mu_);
                got_.push_back(std::to_string(type) + ":" + text);
            }
        });
    }
    ~RequestPeer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    bool ok() const { return ok_; }
    std::vector<std::string> got() {
        std::lock_guard<std::mutex> g(mu_);
        return got_;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    std::vector<std::string> got_;
};

qztest::RunResult zrcdebug(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {qztest::binPath("zrcdebug")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv);
}

struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> requests;
    const char* out;
};

TEST(Zrcdebug, OptionsSendTheirRequestsInOrder) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcorrd 1666/tcp\n"));
    const Case cases[] = {
        {{"-d", "rules", "-d", "events"}, 0, {"202:103"}, "sending debug value 0x103\n"},
        {{"-d", ""}, 0, {"202:ffffff"}, "sending debug value 0xffffff\n"},
        {{"-d", "memory"}, 0, {"202:3004000"}, "sending debug value 0x3004000\n"},
        {{"-d", "references"}, 0, {"202:3004000"}, "sending debug value 0x3004000\n"},
        {{"-r", "-q"}, 0, {"201:", "202:0x0"}, "sending QUIT message to zrcorrd\n"},
        {{"-s", "-m", "-n"},
         0,
         {"203:", "200:", "204:"},
         "sending Node Statistics to zrcorrd\nsending MEMORY message to zrcorrd\nsending SUMMARY message to zrcorrd\n"},
        {{"-d", "bogus"}, 2, {}, ""},
        {{"-x"}, 2, {}, ""},
        {{}, 2, {}, ""},
    };
    for (const Case& c : cases) {
        RequestPeer peer;
        ASSERT_TRUE(peer.ok());
        qztest::RunResult r = zrcdebug(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.exitCode(), c.status) << what;
        EXPECT_EQ(r.out, c.out) << what;
        ASSERT_TRUE(qztest::eventually([&] { return peer.got().size() >= c.requests.size(); }, 10000)) << what;
        EXPECT_EQ(peer.got(), c.requests) << what;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage: zrcdebug [-q] [-d [debug_option] [-r]\n"), std::string::npos) << what;
        }
    }
    qztest::RunResult bad = zrcdebug({"-d", "bogus"});
    EXPECT_EQ(bad.err.find(" invalid debug option 'bogus'\n"), 0u) << bad.err;
}

TEST(Zrcdebug, StandInObeysRootRefusesNobodyAndWithoutItTheToolFails) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcorrd 1666/tcp\n"));
    for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/conf/rulesets", "/usr/QZ/sockets", "/usr/QZ/log",
                          "/usr/QZ/pids"})
        mkdir(d, 0755);
    pid_t daemon = qztest::startProgram({qztest::binPath("zrcorrd")});
    ASSERT_TRUE(qztest::waitForTcpPort(1666, 20000));
    auto log = [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log"); };

    qztest::RunResult r = zrcdebug({"-d", "rules", "-s"});
    EXPECT_EQ(r.exitCode(), 0) << r.out;
    EXPECT_TRUE(qztest::eventually([&] { return log().find("debug mask set to 0x102") != std::string::npos; }, 10000))
        << log();
    EXPECT_TRUE(qztest::eventually([&] { return log().find("summary for") != std::string::npos; }, 10000)) << log();

    int asNobody = qztest::asMemberOf(65534, [] {
        qztest::RunResult n = zrcdebug({"-q"});
        qztest::writeFile("/tmp/nobody.out", n.out + n.err);
        return n.exitCode();
    });
    EXPECT_EQ(asNobody, 0) << qztest::readFile("/tmp/nobody.out");  // sent; the daemon decides
    // The tool hangs up only once the daemon has closed the connection, so
    // a summary asked for by root after it is logged after the refusal
    // (whose line the skeleton may hold back, one a second), with the daemon
    // still there.
    EXPECT_EQ(zrcdebug({"-n"}).exitCode(), 0);
    EXPECT_TRUE(qztest::eventually([&] { return log().find("node statistics for") != std::string::npos; }, 10000))
        << log();
    EXPECT_TRUE(qztest::processAlive(daemon));
    EXPECT_EQ(log().find("quit requested"), std::string::npos);

    EXPECT_EQ(zrcdebug({"-q"}).exitCode(), 0);
    int status = qztest::waitExit(daemon, 20000);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(log().find("quit requested by"), std::string::npos);

    qztest::RunResult none = zrcdebug({"-s"});
    EXPECT_EQ(none.exitCode(), 1);
    EXPECT_NE(none.out.find("unable to connect to correlation daemon"), std::string::npos);
}

}  // namespace
