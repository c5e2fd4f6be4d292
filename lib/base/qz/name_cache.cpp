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

#include <cctype>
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

// The worker's own resolver state is told to try each server once within
// the deadline, so a silent server frees the worker about when the cache
// gives up on it.
void tuneResolver(int deadlineMs) {
    thread_local bool tuned = false;
    if (tuned) return;
    tuned = true;
    if (res_init() == 0) {
        _res.retrans = deadlineMs < 1000 ? 1 : deadlineMs / 1000;
        _res.retry = 1;
    }
}

// A reverse lookup by the system's resolver.
bool systemLookup(uint32_t addr, int deadlineMs, std::string* name) {
    tuneResolver(deadlineMs);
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

// A host name's lookup by the system's resolver: its canonical name, as
// gethostbyname gives it, and its first IPv4 address.
bool systemHostLookup(const std::string& host, int deadlineMs, std::string* official, uint32_t* addr) {
    tuneResolver(deadlineMs);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (const addrinfo* a = found; a && !ok; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        *addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        *official = found->ai_canonname && *found->ai_canonname ? found->ai_canonname : host;
        ok = true;
    }
    freeaddrinfo(found);
    return ok;
}

// Host names are held in lower case: the resolver compares them so.
std::string lowerCase(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The longest host name there may be (RFC 1035); a longer text is none.
constexpr size_t kHostNameMax = 253;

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
    template <class Key>
    struct Entry {
        Kind kind = kLooking;
        std::string name;   // the name found, or the host's official name
        uint32_t addr = 0;  // a host's address
        bool answered = false;  // an answer came, or the lookup was given up, at least once
        int64_t until = 0;  // kName, kNoName: kept until; kLooking: given up at
        typename std::list<Key>::iterator use;
    };
    // Answers by address or by host name, the most recently used first; an
    // entry pushes the least recently used out once the table is full.
    template <class Key>
    struct Table {
        std::unordered_map<Key, Entry<Key>> entries;
        std::list<Key> byUse;

        void touch(Entry<Key>& e) { byUse.splice(byUse.begin(), byUse, e.use); }
        Entry<Key>& place(const Key& key, size_t bound) {
            auto it = entries.find(key);
            if (it != entries.end()) {
                touch(it->second);
                return it->second;
            }
            while (entries.size() >= bound && !byUse.empty()) {
                entries.erase(byUse.back());
                byUse.pop_back();
            }
            byUse.push_front(key);
            Entry<Key>& e = entries[key];
            e.use = byUse.begin();
            return e;
        }
    };
    // A lookup no worker has taken yet: an address, or a host name.
    struct Job {
        bool byHost = false;
        uint32_t addr = 0;
        std::string host;
    };

    QZnameCacheSettings settings;
    Resolver resolver;
    HostResolver hostResolver;
    Clock clock;
    QZhostsTable hosts;
    int64_t hostsCheckedAt = 0;
    bool hostsChecked = false;

    mutable std::mutex mutex;
    std::condition_variable wake;
    Table<uint32_t> byAddr;
    Table<std::string> byHost;
    std::deque<Job> waiting;
    std::vector<std::thread> workers;
    bool stopping = false;
    std::chrono::steady_clock::time_point nextLookup;  // the earliest the next may start
    Counts counts;
    int eventFd = -1;

    State(const QZnameCacheSettings& s, Resolver r, Clock c, const std::string& hostsFile, HostResolver h)
        : settings(s), resolver(std::move(r)), hostResolver(std::move(h)), clock(std::move(c)), hosts(hostsFile) {
        if (settings.entries < 1) settings.entries = 1;
        if (settings.workers < 1) settings.workers = 1;
        if (settings.lookupsPerSecond < 1) settings.lookupsPerSecond = 1;
        eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~State() {
        if (eventFd >= 0) close(eventFd);
    }

    // With the mutex held from here on.

    void refreshHosts(int64_t now) {
        if (!hostsChecked || now - hostsCheckedAt >= kHostsCheckMs) {
            hostsChecked = true;
            hostsCheckedAt = now;
            hosts.refresh();
        }
    }

    // The answer of a lookup, also one that came after its deadline.
    template <class Key>
    void learn(Table<Key>& table, const Key& key, bool found, const std::string& name, uint32_t addr, int64_t now) {
        Entry<Key>& e = table.place(key, settings.entries);
        e.answered = true;
        if (found && !name.empty()) {
            e.kind = kName;
            e.name = name;
            e.addr = addr;
            e.until = now + int64_t(settings.nameSeconds) * 1000;
            ++counts.answered;
        } else {
            e.kind = kNoName;
            e.name.clear();
            e.until = now + int64_t(settings.noNameSeconds) * 1000;
            ++counts.noName;
        }
    }

    // Whether a waiting lookup is still worth a worker: one the cache gave
    // up on while it waited is not; the key asks again when its no-name
    // expires.
    template <class Key>
    bool stillWanted(Table<Key>& table, const Key& key) {
        auto it = table.entries.find(key);
        return it != table.entries.end() && it->second.kind == kLooking && clock() < it->second.until;
    }

    // What the table says of key now: the entry when it holds an answer that
    // serves (or a lookup under way), null when a lookup is to be started.
    // A lookup past its deadline counts as one that found nothing (an
    // expired answer it had stays as long), so the key is not asked about
    // again for a while.
    template <class Key>
    Entry<Key>* current(Table<Key>& table, const Key& key, int64_t now) {
        auto it = table.entries.find(key);
        if (it == table.entries.end()) return nullptr;
        Entry<Key>& e = it->second;
        table.touch(e);
        if (e.kind == kLooking && now >= e.until) {
            ++counts.givenUp;
            e.kind = e.name.empty() ? kNoName : kName;
            e.answered = true;
            e.until = now + int64_t(settings.noNameSeconds) * 1000;
        }
        // An answer that expired serves until its new one is in.
        if (e.kind == kLooking || now < e.until) return &e;
        return nullptr;
    }

    // Starts a lookup of key unless as many wait as the cache could keep;
    // the entry (whatever answer it had before), or null when refused.
    template <class Key>
    Entry<Key>* ask(Table<Key>& table, const Key& key, Job job, int64_t now, const std::shared_ptr<State>& self) {
        if (waiting.size() >= settings.entries) {
            ++counts.refused;
            auto it = table.entries.find(key);
            return it == table.entries.end() ? nullptr : &it->second;
        }
        Entry<Key>& e = table.place(key, settings.entries);
        e.kind = kLooking;
        e.until = now + settings.lookupMs;
        waiting.push_back(std::move(job));
        startWorkers(self);
        wake.notify_one();
        return &e;
    }

    void work(std::shared_ptr<State> self) {
        (void)self;  // keeps the state while this worker lives
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping) return;
            const Job& next = waiting.front();
            if (next.byHost ? !stillWanted(byHost, next.host) : !stillWanted(byAddr, next.addr)) {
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
            Job job = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            std::string name;
            uint32_t addr = 0;
            const bool found = job.byHost ? hostResolver(job.host, settings.lookupMs, &name, &addr)
                                          : resolver(job.addr, settings.lookupMs, &name);
            lock.lock();
            if (stopping) return;
            if (job.byHost)
                learn(byHost, job.host, found, name, addr, clock());
            else
                learn(byAddr, job.addr, found, name, job.addr, clock());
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
                         const std::string& hostsFile, HostResolver hostResolver)
    : state_(std::make_shared<State>(settings, resolver ? std::move(resolver) : Resolver(systemLookup),
                                     clock ? std::move(clock) : Clock(steadyMs), hostsFile,
                                     hostResolver ? std::move(hostResolver) : HostResolver(systemHostLookup))) {}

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
    s.refreshHosts(now);
    if (s.hosts.find(addr, name)) return true;
    auto* e = s.current(s.byAddr, addr, now);
    if (!e) {
        State::Job job;
        job.addr = addr;
        e = s.ask(s.byAddr, addr, std::move(job), now, state_);
    }
    if (!e || e->name.empty()) return false;
    if (name) *name = e->name;
    return true;
}

QZnameCache::Host QZnameCache::findHost(const std::string& host, std::string* official, uint32_t* addr) {
    if (host.empty() || host.size() > kHostNameMax) return Host::noSuchHost;
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const int64_t now = s.clock();
    s.refreshHosts(now);
    if (s.hosts.findHost(host, official, addr)) return Host::known;
    const std::string key = lowerCase(host);
    auto* e = s.current(s.byHost, key, now);
    if (!e) {
        State::Job job;
        job.byHost = true;
        job.host = key;
        e = s.ask(s.byHost, key, std::move(job), now, state_);
    }
    if (!e || !e->answered) return Host::notYet;
    if (e->name.empty()) return Host::noSuchHost;
    if (official) *official = e->name;
    if (addr) *addr = e->addr;
    return Host::known;
}

std::string QZnameCache::officialName(const std::string& host) {
    std::string official;
    switch (findHost(host, &official)) {
    case Host::known:
        return official;
    case Host::notYet:
        return host;
    case Host::noSuchHost:
        break;
    }
    return "";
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
    return state_->byAddr.entries.size();
}

size_t QZnameCache::hostsKept() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->byHost.entries.size();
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
