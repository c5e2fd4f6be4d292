#include "informs.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "qzsafefile.h"
#include "statefile.h"

namespace {

const char kFile[] = "trapd.informs";

// One frame: a mark, the time (ms), address, port, request id (host order
// but for the address and port, kept as received), the digest, the
// community's length, the community, and a check of all that.
constexpr char kMark = 'K';
constexpr size_t kFixed = 1 + 8 + 4 + 2 + 4 + kInformDigestBytes + 1;
constexpr size_t kCheck = 4;
// A file longer than its bound allows (twice the entries, each of the
// longest) is of no trapd: what lies past this is not read.
constexpr size_t kMostRead = 16u << 20;

uint32_t checkOf(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 16777619u;
    return h;
}

}  // namespace

std::string informDigest(const uint8_t* bytes, size_t n) {
    // A digest nobody can make collide: a sender that knows an agent's next
    // request id cannot make its own inform pass for the agent's copy.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes, n, md, &len, EVP_sha256(), nullptr) != 1 || len < kInformDigestBytes) return std::string();
    return std::string(reinterpret_cast<const char*>(md), kInformDigestBytes);
}

std::string informFrame(const InformKey& k, int64_t at) {
    std::string f(1, kMark);
    f.append(reinterpret_cast<const char*>(&at), 8);
    f.append(reinterpret_cast<const char*>(&k.address), 4);
    f.append(reinterpret_cast<const char*>(&k.port), 2);
    f.append(reinterpret_cast<const char*>(&k.requestId), 4);
    std::string digest = k.digest.substr(0, kInformDigestBytes);
    digest.resize(kInformDigestBytes, '\0');
    f += digest;
    const size_t n = k.community.size() < 255 ? k.community.size() : 255;
    f += char(uint8_t(n));
    f.append(k.community, 0, n);
    const uint32_t check = checkOf(f.data(), f.size());
    f.append(reinterpret_cast<const char*>(&check), kCheck);
    return f;
}

void readInformFrames(const std::string& bytes, std::vector<InformFrame>* frames,
                      std::vector<std::pair<size_t, size_t>>* damaged) {
    size_t at = 0, badFrom = 0;
    bool bad = false;
    const size_t n = bytes.size();
    while (at < n) {
        size_t len = 0;
        if (bytes[at] == kMark && n - at >= kFixed) {
            const size_t clen = uint8_t(bytes[at + kFixed - 1]);
            if (n - at >= kFixed + clen + kCheck) {
                uint32_t check;
                std::memcpy(&check, bytes.data() + at + kFixed + clen, kCheck);
                if (check == checkOf(bytes.data() + at, kFixed + clen)) len = kFixed + clen + kCheck;
            }
        }
        if (len == 0) {
            // Not a frame here: a damaged stretch begins or goes on, and the
            // next frame is looked for a byte further.
            if (!bad) badFrom = at;
            bad = true;
            ++at;
            continue;
        }
        if (bad) damaged->emplace_back(badFrom, at - badFrom);
        bad = false;
        InformFrame f;
        const char* p = bytes.data() + at;
        std::memcpy(&f.at, p + 1, 8);
        std::memcpy(&f.key.address, p + 9, 4);
        std::memcpy(&f.key.port, p + 13, 2);
        std::memcpy(&f.key.requestId, p + 15, 4);
        f.key.digest.assign(p + 19, kInformDigestBytes);
        f.key.community.assign(p + kFixed, uint8_t(p[kFixed - 1]));
        frames->push_back(std::move(f));
        at += len;
    }
    if (bad) damaged->emplace_back(badFrom, n - badFrom);
}

bool InformKey::operator<(const InformKey& o) const {
    return std::tie(address, port, requestId, community, digest) <
           std::tie(o.address, o.port, o.requestId, o.community, o.digest);
}

InformMemory::InformMemory(size_t maxEntries, int64_t windowMs) : maxEntries_(maxEntries), windowMs_(windowMs) {
    if (getrandom(&salt_, sizeof salt_, 0) != ssize_t(sizeof salt_)) salt_ = uint32_t(getpid()) * 40503u;
}

InformMemory::~InformMemory() {
    if (fd_ >= 0) close(fd_);
    if (dir_ >= 0) close(dir_);
}

void InformMemory::forget(Place p) {
    auto it = taken_.find(p->key);
    if (it != taken_.end() && it->second == p->at) taken_.erase(it);
    const uint32_t sender = p->key.address;
    auto s = bySender_.find(sender);
    if (s != bySender_.end()) {
        std::deque<Place>& mine = s->second;
        shares_.erase({mine.size(), rank(sender), sender});
        // A sender's entries are in the order of the whole: p is its oldest.
        if (!mine.empty() && mine.front() == p) mine.pop_front();
        if (mine.empty()) bySender_.erase(s);
        else shares_.insert({mine.size(), rank(sender), sender});
    }
    order_.erase(p);
}

void InformMemory::keep(const InformKey& key, int64_t at) {
    order_.push_back({key, at});
    taken_[key] = at;
    std::deque<Place>& mine = bySender_[key.address];
    shares_.erase({mine.size(), rank(key.address), key.address});
    mine.push_back(std::prev(order_.end()));
    shares_.insert({mine.size(), rank(key.address), key.address});
    while (order_.size() > maxEntries_) {
        // The sender that holds the most gives up its oldest.
        const uint32_t most = std::get<2>(*shares_.rbegin());
        forget(bySender_[most].front());
    }
}

void InformMemory::expire(int64_t nowMs) {
    while (!order_.empty() && order_.front().at + windowMs_ < nowMs) forget(order_.begin());
}

bool InformMemory::seen(const InformKey& key, int64_t nowMs) {
    expire(nowMs);
    auto it = taken_.find(key);
    // A time ahead of now is of a clock set back: it proves nothing.
    return it != taken_.end() && it->second <= nowMs;
}

// What memory holds, written to a new file that then takes the file's place
// once on disk: the file never holds a torn frame but at its end.
bool InformMemory::rewrite(std::string* why) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    int fd = makeState(dir_, kFile, why);
    if (fd < 0) return false;
    std::string all;
    for (const Entry& e : order_) all += informFrame(e.key, e.at);
    if (!appendWhole(fd, all.data(), all.size())) {
        *why = std::string(kFile) + ".new: " + strerror(errno);
        close(fd);
        (void)unlinkat(dir_, (std::string(kFile) + ".new").c_str(), 0);
        return false;
    }
    if (!placeState(dir_, fd, kFile, why)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
    fd_ = fd;
    inFile_ = order_.size();
    return true;
}

namespace {

// What the file holds, up to the bound; fd is closed.
std::string readBounded(int fd) {
    std::string buf;
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buf.append(chunk, size_t(n));
        if (buf.size() >= kMostRead) break;
    }
    close(fd);
    if (buf.size() > kMostRead) buf.resize(kMostRead);
    return buf;
}

}  // namespace

void InformMemory::takeBack(const std::string& bytes, const std::string& shown, int64_t nowMs,
                            std::vector<std::string>* notes) {
    std::vector<InformFrame> frames;
    std::vector<std::pair<size_t, size_t>> damaged;
    readInformFrames(bytes, &frames, &damaged);
    size_t kept = 0;
    for (const InformFrame& f : frames)
        // Only what is still within the window, and not of a clock set
        // back since.
        if (f.at + windowMs_ >= nowMs && f.at <= nowMs) {
            keep(f.key, f.at);
            ++kept;
        }
    for (const auto& [offset, length] : damaged)
        notes->push_back(shown + ": " + std::to_string(length) + " bytes from byte " + std::to_string(offset) +
                         " hold no key: passed over");
    if (!damaged.empty())
        notes->push_back(shown + ": " + std::to_string(frames.size()) + " keys read, " + std::to_string(kept) +
                         " of them still within the minute");
}

bool InformMemory::open(const std::string& dir, int64_t nowMs, std::string* why, std::vector<std::string>* notes) {
    dir_ = QZopenDirNoFollow(dir.c_str(), true, 0755);
    if (dir_ < 0) {
        *why = dir + ": " + strerror(errno);
        return false;
    }
    std::string refused;
    int fd = openOwnState(dir_, kFile, true, &refused);
    if (fd < 0 && !refused.empty()) {
        if (errno != EPERM && errno != ELOOP) {
            *why = dir + "/" + refused;
            close(dir_);
            dir_ = -1;
            return false;
        }
        // Never read, and never left to refuse the next start too.
        notes->push_back(dir + "/" + refused + "; trapd's own file takes its place");
    }
    if (fd >= 0) takeBack(readBounded(fd), dir + "/" + kFile, nowMs, notes);
    if (!rewrite(why)) {
        *why = dir + "/" + *why;
        close(dir_);
        dir_ = -1;
        return false;
    }
    return true;
}

void InformMemory::remember(const InformKey& key, int64_t nowMs, std::string* why) {
    expire(nowMs);
    keep(key, nowMs);
    if (fd_ < 0 || writeFailed_) return;
    // The file is written again from memory once it holds twice the bound:
    // it never grows past that.
    if (inFile_ + 1 > 2 * maxEntries_) {
        if (!rewrite(why)) writeFailed_ = true;
        return;
    }
    const std::string f = informFrame(key, nowMs);
    if (!appendWhole(fd_, f.data(), f.size())) {
        *why = std::string(kFile) + ": " + strerror(errno);
        writeFailed_ = true;
        return;
    }
    ++inFile_;
}
