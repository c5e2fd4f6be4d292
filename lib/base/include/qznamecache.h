// Host names of agents for the daemons that name one per event (trapd's log,
// the correlation rules' "Origin" nodes), and the official names of the hosts
// the rules name. A question is answered at once from what the process
// knows: the hosts file, read once and again only when it changes, and the
// answers of earlier lookups, kept for a while (an answer and the lack of one
// each have a lifetime). A question not answered yet gets the caller nothing:
// its lookup goes to a small pool of worker threads, each with a deadline,
// and the answer is there for the next event. So a resolver that is slow or
// silent never holds up an event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// How the cache behaves. fromEnvironment takes each setting that is set:
//   QZ_NAME_CACHE_ENTRIES       answers kept at most (default 4096; 16 to 1048576)
//   QZ_NAME_CACHE_TTL           seconds a name is kept (default 3600; 1 to 604800)
//   QZ_NAME_CACHE_NEGATIVE_TTL  seconds "no name" is kept (default 300; 1 to 604800)
//   QZ_NAME_LOOKUP_MS           a lookup's deadline (default 2000; 100 to 60000)
//   QZ_NAME_LOOKUP_WORKERS      worker threads (default 4; 1 to 32)
//   QZ_NAME_LOOKUPS_PER_SECOND  lookups started at most (default 200; 1 to 100000)
struct QZnameCacheSettings {
    size_t entries = 4096;
    int nameSeconds = 3600;
    int noNameSeconds = 300;
    int lookupMs = 2000;
    int workers = 4;
    int lookupsPerSecond = 200;

    // false with *why naming the setting and its range when one is not a
    // number in range; the settings are then unchanged.
    bool fromEnvironment(std::string* why);
};

class QZnameCache {
public:
    // Answers a lookup of addr (network order) with its name, or false for
    // none; deadlineMs is what the lookup may take. Runs on a worker thread.
    using Resolver = std::function<bool(uint32_t addr, int deadlineMs, std::string* name)>;
    // Answers a lookup of a host name with its official name and address
    // (network order), or false for no such host. Runs on a worker thread.
    using HostResolver =
        std::function<bool(const std::string& host, int deadlineMs, std::string* official, uint32_t* addr)>;
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<int64_t()>;

    // The system's resolver (reverse lookups by getnameinfo, host names by
    // getaddrinfo), the monotonic clock and /etc/hosts unless others are
    // given; an empty hostsFile reads none.
    explicit QZnameCache(const QZnameCacheSettings& settings, Resolver resolver = nullptr,
                         Clock clock = nullptr, const std::string& hostsFile = "/etc/hosts",
                         HostResolver hostResolver = nullptr);
    // Lookups still running end on their own, later, without the cache.
    ~QZnameCache();
    QZnameCache(const QZnameCache&) = delete;
    QZnameCache& operator=(const QZnameCache&) = delete;

    // The name of addr when it is known now. Otherwise false, and a lookup
    // is started unless one is already under way or the workers have more
    // waiting than the cache could keep; an address in network 0 has no name
    // and is never looked up. Never waits for the resolver.
    bool find(uint32_t addr, std::string* name);
    // The name of addr, or its dotted form where none is known yet.
    std::string nameOrAddress(uint32_t addr);

    // Readable when answers came in since the last collect: a daemon watches
    // it in its loop and calls collect.
    int notifyFd() const;
    // The number of answers that came in since the last call.
    size_t collect();

    // What a host name stands for, as far as the cache knows now.
    enum class Host {
        known,     // *official and *addr are its official name and address
        noSuchHost, // the resolver knew none, or gave no answer by the deadline
        notYet,    // no answer is in yet: its lookup is under way
    };
    // The host name (any case; a name or an alias) by the same rules as
    // find: the hosts file, then earlier answers (an expired one serves
    // until its new answer is in), else a lookup is started. A text longer
    // than a host name may be is no host and is never looked up. Never waits
    // for the resolver.
    Host findHost(const std::string& host, std::string* official, uint32_t* addr = nullptr);
    // The official name of host when known; host itself while no answer is
    // in; empty when there is no such host.
    std::string officialName(const std::string& host);

    // Addresses kept (names, no-names and lookups under way); never more
    // than settings.entries.
    size_t size() const;
    // Host names kept, the same way; never more than settings.entries.
    size_t hostsKept() const;

    struct Counts {
        uint64_t answered = 0;  // lookups that gave a name (or a host)
        uint64_t noName = 0;    // lookups that gave none
        uint64_t givenUp = 0;   // lookups past their deadline
        uint64_t refused = 0;   // lookups not started: too many waiting
    };
    Counts counts() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The process's one cache: settings from the environment (the defaults for
// any that is bad), made on first use.
QZnameCache& QZnameCacheShared();
// QZnameCacheShared().nameOrAddress(addr).
std::string QZagentName(uint32_t addr);
