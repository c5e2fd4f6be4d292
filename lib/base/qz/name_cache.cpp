// Agents' names without waiting for the resolver.
#include "qznamecache.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <resolv.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hosts_table.h"

namespace {

// The hosts file is looked at (one stat) at most this often.
constexpr int64_t kHostsCheckMs = 1000;

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string dotted(uint32_t addr) {
    in_addr a{};
    a.s_addr = addr;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// A reverse lookup by the system's resolver. The worker's own resolver state
// is told to try each server once within the deadline, so a silent server
// frees the worker about when the cache gives up on it.
bool systemLookup(uint32_t addr, int deadlineMs, std::string* name) {
    thread_local bool tuned = false;
    if (!tuned) {
        tuned = true;
        if (res_init() == 0) {
            _res.retrans = deadlineMs < 1000 ? 1 : deadlineMs / 1000;
            _res.retry = 1;
        }
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    char host[NI_MAXHOST] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0 ||
        !host[0])
        return false;
    *name = host;
    return true;
}

bool parseSetting(const char* var, long long lo, long long hi, long long* out, std::string* why) {
    const char* e = std::getenv(var);
    if (!e) return true;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(e, &end, 10);
    if (end == e || *end || errno || v < lo || v > hi) {
        if (why)
            *why = std::string(var) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" +
                   e + "\"";
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

bool QZnameCacheSettings::fromEnvironment(std::string* why) {
    long long entriesV = (long long)entries, nameV = nameSeconds, noNameV = noNameSeconds, msV = lookupMs,
              workersV = workers, rateV = lookupsPerSecond;
    if (!parseSetting("QZ_NAME_CACHE_ENTRIES", 16, 1048576, &entriesV, why) ||
        !parseSetting("QZ_NAME_CACHE_TTL", 1, 604800, &nameV, why) ||
        !parseSetting("QZ_NAME_CACHE_NEGATIVE_TTL", 1, 604800, &noNameV, why) ||
        !parseSetting("QZ_NAME_LOOKUP_MS", 100, 60000, &msV, why) ||
        !parseSetting("QZ_NAME_LOOKUP_WORKERS", 1, 32, &workersV, why) ||
        !parseSetting("QZ_NAME_LOOKUPS_PER_SECOND", 1, 100000, &rateV, why))
        return false;
    entries = size_t(entriesV);
    nameSeconds = int(nameV);
    noNameSeconds = int(noNameV);
    lookupMs = int(msV);
    workers = int(workersV);
    lookupsPerSecond = int(rateV);
    return true;
}

// Everything the workers share with the cache. A worker holds it while its
// lookup runs, so a cache may go away under a lookup that a silent resolver
// keeps.
struct QZnameCache::State {
    enum Kind { kName, kNoName, kLooking };
    struct Entry {
        Kind kind = kLooking;
        std::string name;
        int64_t until = 0;  // kName, kNoName: kept until; kLooking: given up at
        std::list<uint32_t>::iterator use;
    };

    QZnameCacheSettings settings;
    Resolver resolver;
    Clock clock;
    QZhostsTable hosts;
    int64_t hostsCheckedAt = 0;
    bool hostsChecked = false;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::unordered_map<uint32_t, Entry> entries;
    std::list<uint32_t> byUse;     // most recently used first
    std::deque<uint32_t> waiting;  // lookups no worker has taken yet
    std::vector<std::thread> workers;
    bool stopping = false;
    std::chrono::steady_clock::time_point nextLookup;  // the earliest the next may start
    Counts counts;
    int eventFd = -1;

    State(const QZnameCacheSettings& s, Resolver r, Clock c, const std::string& hostsFile)
        : settings(s), resolver(std::move(r)), clock(std::move(c)), hosts(hostsFile) {
        if (settings.entries < 1) settings.entries = 1;
        if (settings.workers < 1) settings.workers = 1;
        if (settings.lookupsPerSecond < 1) settings.lookupsPerSecond = 1;
        eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~State() {
        if (eventFd >= 0) close(eventFd);
    }

    // With the mutex held from here on.
    void touch(Entry& e) { byUse.splice(byUse.begin(), byUse, e.use); }

    Entry& place(uint32_t addr) {
        auto it = entries.find(addr);
        if (it != entries.end()) {
            touch(it->second);
            return it->second;
        }
        while (entries.size() >= settings.entries && !byUse.empty()) {
            entries.erase(byUse.back());
            byUse.pop_back();
        }
        byUse.push_front(addr);
        Entry& e = entries[addr];
        e.use = byUse.begin();
        return e;
    }

    // The answer of a lookup, also one that came after its deadline.
    void learn(uint32_t addr, bool found, const std::string& name, int64_t now) {
        Entry& e = place(addr);
        if (found && !name.empty()) {
            e.kind = kName;
            e.name = name;
            e.until = now + int64_t(settings.nameSeconds) * 1000;
            ++counts.answered;
        } else {
            e.kind = kNoName;
            e.name.clear();
            e.until = now + int64_t(settings.noNameSeconds) * 1000;
            ++counts.noName;
        }
    }

    void work(std::shared_ptr<State> self) {
        (void)self;  // keeps the state while this worker lives
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping) return;
            uint32_t addr = waiting.front();
            // A lookup the cache gave up on while it waited is not worth a
            // worker: the address asks again when its no-name expires.
            auto it = entries.find(addr);
            if (it == entries.end() || it->second.kind != kLooking || clock() >= it->second.until) {
                waiting.pop_front();
                continue;
            }
            // Lookups start at a bounded rate: a flood of forged agents
            // neither keeps the workers busy nor floods the name servers.
            const auto now = std::chrono::steady_clock::now();
            if (now < nextLookup) {
                wake.wait_until(lock, nextLookup);
                continue;
            }
            nextLookup = std::max(now, nextLookup) +
                         std::chrono::nanoseconds(1000000000 / settings.lookupsPerSecond);
            waiting.pop_front();
            lock.unlock();
            std::string name;
            bool found = resolver(addr, settings.lookupMs, &name);
            lock.lock();
            if (stopping) return;
            learn(addr, found, name, clock());
            uint64_t one = 1;
            if (eventFd >= 0 && write(eventFd, &one, sizeof one) < 0) {
                // Full or gone: the answer is in the cache all the same.
            }
        }
    }

    void startWorkers(const std::shared_ptr<State>& self) {
        // Started on the first lookup, after any fork a daemon makes at start-up.
        if (!workers.empty()) return;
        // The workers take no signal: a daemon's alarms and its loop's
        // signals go to the threads that expect them.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        for (int i = 0; i < settings.workers; ++i) workers.emplace_back(&State::work, this, self);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
};

QZnameCache::QZnameCache(const QZnameCacheSettings& settings, Resolver resolver, Clock clock,
                         const std::string& hostsFile)
    : state_(std::make_shared<State>(settings, resolver ? std::move(resolver) : Resolver(systemLookup),
                                     clock ? std::move(clock) : Clock(steadyMs), hostsFile)) {}

QZnameCache::~QZnameCache() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
        workers.swap(state_->workers);
    }
    state_->wake.notify_all();
    for (std::thread& t : workers) t.detach();
}

bool QZnameCache::find(uint32_t addr, std::string* name) {
    // An address in network 0 means "this network", never a host.
    if ((ntohl(addr) >> 24) == 0) return false;
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const int64_t now = s.clock();
    if (!s.hostsChecked || now - s.hostsCheckedAt >= kHostsCheckMs) {
        s.hostsChecked = true;
        s.hostsCheckedAt = now;
        s.hosts.refresh();
    }
    if (s.hosts.find(addr, name)) return true;

    auto it = s.entries.find(addr);
    if (it != s.entries.end()) {
        State::Entry& e = it->second;
        s.touch(e);
        if (e.kind == State::kLooking && now >= e.until) {
            // Past its deadline: the same as a lookup that found no name (an
            // expired name it had stays that long), so the address is not
            // asked about again for a while.
            ++s.counts.givenUp;
            e.kind = e.name.empty() ? State::kNoName : State::kName;
            e.until = now + int64_t(s.settings.noNameSeconds) * 1000;
        }
        if (e.kind == State::kLooking || now < e.until) {
            // A name that expired serves until its new answer is in.
            if (e.name.empty()) return false;
            if (name) *name = e.name;
            return true;
        }
    }
    // Unknown or expired: ask, unless as many wait as the cache could keep.
    if (s.waiting.size() >= s.settings.entries) {
        ++s.counts.refused;
        if (it == s.entries.end() || it->second.name.empty()) return false;
        if (name) *name = it->second.name;
        return true;
    }
    State::Entry& e = s.place(addr);
    e.kind = State::kLooking;
    e.until = now + s.settings.lookupMs;
    s.waiting.push_back(addr);
    s.startWorkers(state_);
    s.wake.notify_one();
    if (e.name.empty()) return false;
    if (name) *name = e.name;
    return true;
}

std::string QZnameCache::nameOrAddress(uint32_t addr) {
    std::string name;
    if (find(addr, &name)) return name;
    return dotted(addr);
}

int QZnameCache::notifyFd() const { return state_->eventFd; }

size_t QZnameCache::collect() {
    uint64_t n = 0;
    if (state_->eventFd < 0 || read(state_->eventFd, &n, sizeof n) != ssize_t(sizeof n)) return 0;
    return size_t(n);
}

size_t QZnameCache::size() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->entries.size();
}

QZnameCache::Counts QZnameCache::counts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->counts;
}

QZnameCache& QZnameCacheShared() {
    // Never destroyed: a lookup a silent resolver holds may outlast main.
    static QZnameCache* cache = [] {
        QZnameCacheSettings s;
        std::string why;
        if (!s.fromEnvironment(&why)) {
            std::fprintf(stderr, "%s; using the defaults\n", why.c_str());
            s = QZnameCacheSettings();
        }
        return new QZnameCache(s);
    }();
    return *cache;
}

std::string QZagentName(uint32_t addr) { return QZnameCacheShared().nameOrAddress(addr); }
