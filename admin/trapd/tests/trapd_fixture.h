// A trapd of the test's own on a loopback UDP port, and a plain reader of its
// trap stream that decodes the records by the stream's layout.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qzsnmp_trapstream.h"
#include "qzwevent.h"
#include "qztest.h"

// The address in network order.
inline uint32_t addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// An event with a format in trapd.conf ("Node <name> up", source letter d).
constexpr int kNodeUp = 58916864;

// A node-up event of source 14 as the event channel encodes it, naming the
// node and claiming the agent (in network order).
inline std::string nodeUpEvent(const char* name, uint32_t agent) {
    const char* strings[] = {name, "Node up", "900000000 12", "qzentrix"};
    uint8_t buf[4096];
    int n = QZeEncodeEvent(buf, sizeof buf, 14, kNodeUp, agent, 5, strings, 4);
    EXPECT_GT(n, 0);
    return std::string(reinterpret_cast<char*>(buf), size_t(n > 0 ? n : 0));
}

struct StreamRecord {
    trap_headerEMS header{};
    std::string message;
};

// Connects like a trap session does: a UNIX stream, nothing sent.
class StreamReader {
public:
    StreamReader() {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::strcpy(sa.sun_path, QZ_TRAPD_SOCKET);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~StreamReader() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The next record, or false after timeoutMs or when the stream ends.
    bool next(StreamRecord* out, int timeoutMs = 20000) {
        while (!reader_.complete()) {
            if (reader_.failed()) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return false;
            uint8_t buf[4096];
            size_t want = reader_.wanted() < sizeof buf ? reader_.wanted() : sizeof buf;
            ssize_t n = read(fd_, buf, want);
            if (n <= 0) return false;
            if (reader_.feed(buf, size_t(n)) < 0) return false;
        }
        out->header = reader_.header();
        out->message.assign(reinterpret_cast<const char*>(reader_.message()),
                            size_t(out->header.len));
        reader_.release();
        return true;
    }

private:
    int fd_ = -1;
    QZtrapStreamReader reader_;
};

// The specific number of the trap a record carries; -1 when it holds none.
inline int specificOf(const StreamRecord& r) {
    snmp_trap_infoEMS t{};
    std::vector<SnmpVarBindEMS> vars(4);
    t.maxvars = 4;
    t.clen = QZE_MAX_COMMUNITY;
    t.elen = QZE_MAX_OID;
    if (QZeDecodeTrap(reinterpret_cast<const uint8_t*>(r.message.data()), int(r.message.size()), &t, vars.data()) != 0)
        return -1;
    return t.specific;
}

class TrapdTest : public ::testing::Test {
protected:
    void SetUp() override {
        udpPort_ = qztest::freeLoopbackPort();
        std::string conf = qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf");
        ASSERT_FALSE(conf.empty());
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", conf);
    }
    void TearDown() override {
        if (pid_ > 0) {
            int st = qztest::stopProgram(pid_);
            // A clean stop, not a crash (the sanitizers make a crash exit 1).
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "trapd ended with status " << st;
        }
    }

    // With errFile, trapd's own log (its standard error) goes there.
    void startTrapd(const std::string& errFile = "") {
        std::vector<std::string> argv = {qztest::binPath("trapd"), "-p", std::to_string(udpPort_),
                                         "-b", "127.0.0.1", "-t", "0"};
        if (!errFile.empty()) {
            std::string line = "exec";
            for (const auto& a : argv) line += " '" + a + "'";
            argv = {"/bin/sh", "-c", line + " 2>>'" + errFile + "'"};
        }
        pid_ = qztest::startProgram(argv);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    }

    bool trapdAlive() {
        int st = qztest::waitExit(pid_, 0);
        if (st == -1) return true;
        ADD_FAILURE() << "trapd ended with status " << st;
        pid_ = -1;
        return false;
    }

    // Sends one datagram to trapd, from srcPort when it is not 0.
    void sendDatagram(const std::string& bytes, uint16_t srcPort = 0) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        if (srcPort) {
            sockaddr_in me{};
            me.sin_family = AF_INET;
            me.sin_port = htons(srcPort);
            me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me));
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(udpPort_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(ssize_t(bytes.size()), sendto(fd, bytes.data(), bytes.size(), 0,
                                                reinterpret_cast<sockaddr*>(&to), sizeof to));
        close(fd);
    }

    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::string all = qztest::readFile("/usr/QZ/log/trapd.log");
        size_t start = 0;
        while (start < all.size()) {
            size_t nl = all.find('\n', start);
            if (nl == std::string::npos) break;
            lines.push_back(all.substr(start, nl - start));
            start = nl + 1;
        }
        return lines;
    }

    uint16_t udpPort_ = 0;
    pid_t pid_ = -1;
};

// The fields of a trap-log line as the trap loader finds them: first and
// second word, then the word at or after the host column, the next word, and
// the rest after the single blank that ends it.
struct LogFields {
    long epoch = 0;
    int category = -1;
    std::string host, source, description;
};

inline bool splitLogLine(const std::string& line, LogFields* f) {
    if (line.size() < 40) return false;
    if (sscanf(line.c_str(), "%ld %d", &f->epoch, &f->category) != 2) return false;
    size_t p = line.find_first_not_of(' ', 39);
    if (p != 39) return false;  // the host starts exactly at its column
    size_t e = line.find(' ', p);
    if (e == std::string::npos) return false;
    f->host = line.substr(p, e - p);
    size_t s = line.find_first_not_of(' ', e);
    size_t se = line.find(' ', s);
    if (s == std::string::npos || se == std::string::npos) return false;
    f->source = line.substr(s, se - s);
    f->description = line.substr(se + 1);
    return true;
}
