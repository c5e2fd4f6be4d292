#include "slave_download.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ors_settings.h"
#include "orsfrw.h"
#include "qzfdio.h"
#include "qzwholefile.h"

namespace {

constexpr int kBlocksPerStep = 32;

}  // namespace

int ORSdownload::IdleSeconds() { return static_cast<int>(orsSetting(OrsSetting::DownloadIdle)); }
off_t ORSdownload::MaxBytes() { return static_cast<off_t>(orsSetting(OrsSetting::DownloadMax)); }

ORSdownload::ORSdownload(const std::string& database, const std::set<uint32_t>& master)
    : db_(database), path_(database + "DNLD"), master_(master) {}

ORSdownload::~ORSdownload() { Abort(); }

bool ORSdownload::Start() {
    Abort();
    unlink(path_.c_str());
    fileFd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fileFd_ < 0) {
        why_ = "cannot create " + path_ + ": " + std::strerror(errno);
        return false;
    }
    fchmod(fileFd_, 0640);
    sock_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (sock_ < 0 || listen(sock_, 1) != 0 || getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        why_ = std::string("cannot listen: ") + std::strerror(errno);
        Abort();
        return false;
    }
    port_ = ntohs(a.sin_port);
    listening_ = true;
    lastByte_ = 0;
    written_ = 0;
    sum_ = ORSstreamSum();
    lastActivity_ = std::time(nullptr);
    return true;
}

std::string ORSdownload::CallBack(const std::string& host) const {
    char b[16];
    std::snprintf(b, sizeof b, "%04x:", port_);
    return b + host;
}

void ORSdownload::Abort() {
    if (sock_ >= 0) close(sock_);
    if (fileFd_ >= 0) {
        close(fileFd_);
        unlink(path_.c_str());
    }
    sock_ = fileFd_ = -1;
    listening_ = false;
}

ORSdownload::Step ORSdownload::fail(const std::string& why) {
    why_ = why;
    Abort();
    return kFailed;
}

ORSdownload::Step ORSdownload::HandleDownloadFD(bool readable, const std::string& owner, time_t now) {
    if (sock_ < 0 || fileFd_ < 0) return kFailed;
    if (readable && listening_) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        int c = accept4(sock_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c >= 0) {
            // Only the master may give this node its database; anyone else
            // who found the port is sent away and the master still awaited.
            if (from.sin_family != AF_INET || !master_.count(from.sin_addr.s_addr)) {
                close(c);
                return kGoingOn;
            }
            close(sock_);
            sock_ = c;
            listening_ = false;
            lastActivity_ = now;
            return kGoingOn;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return fail(std::string("accept: ") + std::strerror(errno));
    } else if (readable) {
        // What has arrived, block by block, up to kBlocksPerStep blocks: the
        // loop takes in its other messages between steps, and a stream is
        // not held to one block for every wake-up of the loop.
        unsigned char buf[8192];
        for (int blocks = 0; blocks < kBlocksPerStep; blocks++) {
            ssize_t n = read(sock_, buf, sizeof buf);
            if (n > 0) {
                lastActivity_ = now;
                if (written_ + n > MaxBytes()) return fail("the stream is larger than any database taken");
                if (!QZwriteFull(fileFd_, buf, static_cast<size_t>(n)))
                    return fail(std::string("write: ") + std::strerror(errno));
                sum_.Feed(buf, static_cast<size_t>(n));
                written_ += n;
                lastByte_ = buf[n - 1];
                continue;
            }
            if (n == 0) {
                if (lastByte_ != '\n') return fail("the stream did not end at a line end");
                return finish(owner);
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return fail(std::string("read: ") + std::strerror(errno));
            break;
        }
    }
    if (now - lastActivity_ < IdleSeconds()) return kGoingOn;
    return fail("no download activity for too long");
}

ORSdownload::Step ORSdownload::finish(const std::string& owner) {
    close(sock_);
    sock_ = -1;
    // One sync, once the header is stamped, makes the lines and the header
    // durable together before the rename; nothing reads the file from disk
    // before then.
    {
        // A stream cut at a line end reads as a smaller database: its
        // header still counts the lines that did not come. The lines' sum
        // was taken as they arrived; the file is not read again for it.
        ORSf check(path_.c_str());
        std::string sum;
        if (!check.IsOpen() || check.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0)
            return fail("the stream holds no database header");
        if (sum_.Sum() != sum) return fail("the header does not agree with the lines");
    }
    // The header is written in place: the daemon indexes the file once,
    // when it takes it up after the rename.
    if (ORSfrw::StampHeader(fileFd_, "00000000", owner) != 0) return fail("cannot write the new file's header");
    close(fileFd_);
    fileFd_ = -1;
    if (!QZputWhole(path_, db_)) {
        why_ = std::string("cannot put the new file in place: ") + std::strerror(errno);
        return kFailed;
    }
    unlink(ORSf::LockPath(path_).c_str());
    return kComplete;
}
