/*
 * Builds the request record, checks the update-sequence record, and keeps the bulk load in a file
 * that is first written and then read back. An OmLoadFile goes from create through writeloadrec to
 * rewindForReading and getloadrec. Writing uses a descriptor and reading a stream, and
 * rewindForReading closes the one before it opens the other. Lines gather in pendingOut_, which
 * flush empties.
 */
#include "om_session.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "om_text.h"
#include "qzsafefile.h"

namespace {

// An empty updsequence asks for a load, a set one for an update from that identifier: with
// community c, sequence s1 and no address the record is %Stopology update%Pc%Ps1%P0%P0%P0%P0%E.
// The community is inserted as it comes, so the caller passes it already escaped or masked.
std::string request(const FeederConfig& cfg, bool verodur, const std::string& address, int port,
                    const std::string& community) {
    if (verodur) return "%Stopology load%P" + community + "%E";
    std::string r = cfg.updsequence.empty()
                        ? "%Stopology load%P" + community + "%P"
                        : "%Stopology update%P" + community + "%P" + omEscapeValue(cfg.updsequence) + "%P";
    if (!address.empty() && port > 0) {
        r += "TCPSOCKET%P" + omEscapeValue(address) + "%P" + std::to_string(port);
    } else {
        r += "0%P0%P0";
    }
    return r + "%P0%E";
}

}  // namespace

std::string omRequest(const FeederConfig& cfg, bool verodur, const std::string& address, int port) {
    return request(cfg, verodur, address, port, omEscapeValue(cfg.mcommunity));
}

std::string omRequestForTrace(const FeederConfig& cfg, bool verodur, const std::string& address, int port) {
    return request(cfg, verodur, address, port, "********");
}

int omSequenceOf(const std::string& recline, std::string* id) {
    if (recline.compare(0, 6, "%SSEQ=") != 0) return -1;
    size_t end = finddelim(recline, "%E", 6);
    if (end == std::string::npos) return -1;
    std::string v = recline.substr(6, end - 6);
    if (v.size() > 30) return -1;
    if (v.find_first_of(" \t\r\n") != std::string::npos) return -1;
    if (v.empty()) return 0;
    *id = v;
    return 1;
}

int OmLoadFile::create(const std::string& path) {
    close();
    pendingOut_.clear();
    path_ = path;
    out_ = QZopenNoFollow(path.c_str(), QZ_SAFE_TRUNCATE, 0640);
    if (out_ < 0) {
        trace_.tracef("Open error on file (%s) : %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}

int OmLoadFile::writeloadrec(const std::string& recline) {
    if (out_ < 0) {
        trace_.tracef("Write error on file (%s) : %s\n", path_.c_str(), strerror(EBADF));
        return -1;
    }
    pendingOut_ += recline;
    pendingOut_ += '\n';
    return pendingOut_.size() >= kWriteBlock ? flush() : 0;
}

int OmLoadFile::flush() {
    size_t done = 0;
    int rc = 0;
    while (done < pendingOut_.size()) {
        ssize_t n = out_ < 0 ? -1 : ::write(out_, pendingOut_.data() + done, pendingOut_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            trace_.tracef("Write error on file (%s) : %s\n", path_.c_str(), strerror(out_ < 0 ? EBADF : errno));
            rc = -1;
            break;
        }
        // write may take only part of the block; the loop goes on behind what it took.
        done += static_cast<size_t>(n);
    }
    // Cleared after a failure too: the unwritten rest is dropped, and a later flush does not send
    // it again.
    pendingOut_.clear();
    return rc;
}

int OmLoadFile::rewindForReading() {
    const int flushed = flush();
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    // Checked only now, so that the descriptor is closed even when the flush failed.
    if (flushed != 0) return -1;
    int fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !(in_ = fdopen(fd, "r"))) {
        trace_.tracef("Open error on file (%s) : %s\n", path_.c_str(), strerror(errno));
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return 0;
}

int OmLoadFile::getloadrec(std::string* recline) {
    if (!in_) return 0;
    char buf[15000];
    while (fgets(buf, sizeof buf, in_)) {
        size_t n = strlen(buf);
        if (n > 0 && buf[n - 1] == '\n') buf[--n] = '\0';
        if (n == 0 || buf[0] == '#') continue;
        recline->assign(buf, n);
        return static_cast<int>(n);
    }
    return 0;
}

void OmLoadFile::close() {
    // The result of this flush is dropped and a failure shows only in the trace; a caller that
    // must know calls flush or rewindForReading first.
    if (out_ >= 0) flush();
    pendingOut_.clear();
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    if (in_) fclose(in_);
    in_ = nullptr;
}
