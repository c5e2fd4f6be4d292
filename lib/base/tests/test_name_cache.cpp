// The name cache: answers at once from what it knows, learns names (of
// addresses, and hosts' official names) off the caller's thread, forgets them
// after their lifetime and keeps to its bound. A resolver of the test's own
// stands for the system's, a clock of its own for time, so nothing here waits
// on either; one case has the system's resolver meet a name server that never
// answers.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "qznamecache.h"
#include "qztest.h"
#include "require.h"

namespace {

uint32_t addr(const std::string& dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted.c_str(), &a);
    return a.s_addr;
}

// Answers from a table; while held, every lookup waits until it is let go,
// as one to a server that never answers would.
struct FakeResolver {
    std::mutex m;
    std::condition_variable cv;
    std::map<uint32_t, std::string> names;
    std::map<std::string, std::pair<std::string, uint32_t>> hosts;  // name: official name, address
    bool held = false;
    int calls = 0;
    int running = 0;

    // One lookup: counted, held while the resolver is, then answered from
    // the tables.
    template <class Answer>
    bool lookup(Answer answer) {
        std::unique_lock<std::mutex> lock(m);
        ++calls;
        ++running;
        cv.notify_all();
        cv.wait(lock, [this] { return !held; });
        const bool found = answer();
        --running;
        cv.notify_all();
        return found;
    }
    QZnameCache::Resolver fn() {
        return [this](uint32_t a, int, std::string* name) {
            return lookup([&] {
                auto it = names.find(a);
                if (it == names.end()) return false;
                *name = it->second;
                return true;
            });
        };
    }
    QZnameCache::HostResolver hostFn() {
        return [this](const std::string& host, int, std::string* official, uint32_t* a) {
            return lookup([&] {
                auto it = hosts.find(host);
                if (it == hosts.end()) return false;
                *official = it->second.first;
                *a = it->second.second;
                return true;
            });
        };
    }
    void setHost(const std::string& host, const std::string& official, const std::string& dotted) {
        std::lock_guard<std::mutex> lock(m);
        hosts[host] = {official, addr(dotted)};
    }
    void set(const std::string& dotted, const std::string& name) {
        std::lock_guard<std::mutex> lock(m);
        names[addr(dotted)] = name;
    }
    void hold(bool h) {
        std::lock_guard<std::mutex> lock(m);
        held = h;
        cv.notify_all();
    }
    int callCount() {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }
    // Blocks until n lookups have been made and are running or done.
    bool waitCalls(int n) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return calls >= n; });
    }
    bool waitIdle() {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return running == 0; });
    }
};

class NameCache : public ::testing::Test {
protected:
    ~NameCache() override {
        // Lookups still held are let go before the resolver goes away.
        resolver_.hold(false);
        resolver_.waitIdle();
    }

    QZnameCacheSettings settings(size_t entries = 64, int workers = 2) {
        QZnameCacheSettings s;
        s.entries = entries;
        s.workers = workers;
        s.nameSeconds = 60;
        s.noNameSeconds = 10;
        s.lookupMs = 2000;
        s.lookupsPerSecond = 100000;
        return s;
    }
    std::unique_ptr<QZnameCache> make(const QZnameCacheSettings& s, const std::string& hosts = "") {
        return std::make_unique<QZnameCache>(s, resolver_.fn(), [this] { return now_.load(); }, hosts,
                                             resolver_.hostFn());
    }
    // Waits, by the cache's descriptor, until n answers came in.
    static bool answers(QZnameCache& c, size_t n) {
        size_t got = 0;
        while (got < n) {
            pollfd p{c.notifyFd(), POLLIN, 0};
            if (poll(&p, 1, 20000) != 1) return false;
            got += c.collect();
        }
        return true;
    }

    FakeResolver resolver_;
    std::atomic<int64_t> now_{1000000};
};

TEST_F(NameCache, ANameLearnedLaterServesLaterFinds) {
    auto cache = make(settings());
    resolver_.set("192.0.2.7", "agent7.example");
    std::string name;
    EXPECT_FALSE(cache->find(addr("192.0.2.7"), &name)) << "the first event has no name yet";
    EXPECT_EQ("192.0.2.8", cache->nameOrAddress(addr("192.0.2.8")));
    ASSERT_TRUE(answers(*cache, 2));
    EXPECT_TRUE(cache->find(addr("192.0.2.7"), &name));
    EXPECT_EQ("agent7.example", name);
    EXPECT_EQ("192.0.2.8", cache->nameOrAddress(addr("192.0.2.8")));
    EXPECT_EQ(2, resolver_.callCount()) << "known answers are not asked again";
    EXPECT_EQ(1u, cache->counts().answered);
    EXPECT_EQ(1u, cache->counts().noName);
}

TEST_F(NameCache, AnswersExpireAfterTheirLifetime) {
    auto cache = make(settings());
    const uint32_t a = addr("192.0.2.9");
    cache->find(a, nullptr);
    ASSERT_TRUE(answers(*cache, 1));
    // No name: kept for its lifetime, then asked again, and a name the
    // resolver learned meanwhile is used.
    resolver_.set("192.0.2.9", "late.example");
    now_ += 9999;
    EXPECT_EQ("192.0.2.9", cache->nameOrAddress(a));
    EXPECT_EQ(1, resolver_.callCount());
    now_ += 1;
    EXPECT_EQ("192.0.2.9", cache->nameOrAddress(a));
    ASSERT_TRUE(answers(*cache, 1));
    EXPECT_EQ("late.example", cache->nameOrAddress(a));
    EXPECT_EQ(2, resolver_.callCount());

    // A name: kept for its lifetime; once expired it still serves while
    // its new lookup runs, and the new answer replaces it.
    resolver_.set("192.0.2.9", "renamed.example");
    now_ += 60000;
    EXPECT_EQ("late.example", cache->nameOrAddress(a));
    ASSERT_TRUE(answers(*cache, 1));
    EXPECT_EQ("renamed.example", cache->nameOrAddress(a));
    EXPECT_EQ(3, resolver_.callCount());
}

TEST_F(NameCache, ASilentResolverNeverHoldsUpAFind) {
    resolver_.hold(true);
    auto cache = make(settings(64, 2));
    const uint32_t a = addr("198.51.100.1");
    // Were a find to wait for the held lookup, this would never return.
    EXPECT_EQ("198.51.100.1", cache->nameOrAddress(a));
    ASSERT_TRUE(resolver_.waitCalls(1));
    EXPECT_EQ("198.51.100.1", cache->nameOrAddress(a));
    EXPECT_EQ(1, resolver_.callCount()) << "one lookup under way is enough";

    // Past the deadline the address counts as having no name, and is not
    // asked about again until that expires.
    now_ += 2000;
    EXPECT_EQ("198.51.100.1", cache->nameOrAddress(a));
    EXPECT_EQ(1u, cache->counts().givenUp);
    now_ += 5000;
    EXPECT_EQ("198.51.100.1", cache->nameOrAddress(a));
    EXPECT_EQ(1, resolver_.callCount());

    // The workers take no signal: a daemon's alarm or SIGTERM must reach the
    // thread that waits for it, never one stuck in a lookup.
    int workers = 0;  // threads but the test's own that block them all
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(nullptr, tasks);
    while (dirent* d = readdir(tasks)) {
        if (d->d_name[0] == '.' || std::to_string(gettid()) == d->d_name) continue;
        const std::string status = qztest::readFile(std::string("/proc/self/task/") + d->d_name + "/status");
        const size_t at = status.find("SigBlk:");
        ASSERT_NE(std::string::npos, at);
        const unsigned long long blocked = std::strtoull(status.c_str() + at + 7, nullptr, 16);
        bool all = true;
        for (int sig : {SIGALRM, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGPIPE})
            all = all && (blocked & (1ull << (sig - 1)));
        if (all) ++workers;
    }
    closedir(tasks);
    EXPECT_GE(workers, 2) << "both workers block every signal";

    // A late answer is kept all the same.
    resolver_.set("198.51.100.1", "slow.example");
    resolver_.hold(false);
    ASSERT_TRUE(answers(*cache, 1));
    EXPECT_EQ("slow.example", cache->nameOrAddress(a));
}

TEST_F(NameCache, StaysWithinItsBoundUnderManyAddresses) {
    resolver_.hold(true);
    auto cache = make(settings(64, 1));
    // 600 addresses while the one worker is stuck: at most 64 are kept, and
    // no more lookups wait than the cache could keep.
    for (int i = 0; i < 600; ++i) {
        cache->find(addr("10.9." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)), nullptr);
        ASSERT_LE(cache->size(), 64u);
    }
    EXPECT_GT(cache->counts().refused, 0u);
    resolver_.hold(false);
    ASSERT_TRUE(resolver_.waitIdle());

    // With answers flowing, the most recently used addresses are the ones kept.
    auto fresh = make(settings(64, 2));
    for (int i = 1; i <= 200; ++i) {
        const std::string a = "10.8.0." + std::to_string(i);
        resolver_.set(a, "n" + std::to_string(i));
        fresh->find(addr(a), nullptr);
        ASSERT_TRUE(answers(*fresh, 1));
        ASSERT_LE(fresh->size(), 64u);
    }
    std::string name;
    EXPECT_TRUE(fresh->find(addr("10.8.0.200"), &name));
    EXPECT_EQ("n200", name);
    EXPECT_TRUE(fresh->find(addr("10.8.0.137"), &name));
    EXPECT_FALSE(fresh->find(addr("10.8.0.136"), &name)) << "the least recently used went first";
}

TEST_F(NameCache, LookupsStartAtABoundedRate) {
    // A flood of new agents does not turn into as many lookups at once: at
    // 10 a second the sixth starts half a second after the first at least.
    QZnameCacheSettings s = settings(64, 4);
    s.lookupsPerSecond = 10;
    auto cache = make(s);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 6; ++i) cache->find(addr("10.7.0." + std::to_string(i)), nullptr);
    ASSERT_TRUE(answers(*cache, 6));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(6, resolver_.callCount());
}

TEST_F(NameCache, TheHostsFileAnswersAtOnceAndIsReadAgainOnlyWhenItChanges) {
    const std::string hosts = qztest::makeTempDir() + "/hosts";
    qztest::writeFile(hosts, "# comment\n192.0.2.1 first.example first\n192.0.2.1 second.example\n"
                             "2001:db8::1 six.example\n");
    auto cache = make(settings(), hosts);
    std::string name;
    EXPECT_TRUE(cache->find(addr("192.0.2.1"), &name));
    EXPECT_EQ("first.example", name);
    EXPECT_EQ(0, resolver_.callCount());

    qztest::writeFile(hosts, "192.0.2.1 changed.example long-name-that-changes-the-size\n");
    EXPECT_TRUE(cache->find(addr("192.0.2.1"), &name));
    EXPECT_EQ("first.example", name) << "the file is looked at once a second at most";
    now_ += 1000;
    EXPECT_TRUE(cache->find(addr("192.0.2.1"), &name));
    EXPECT_EQ("changed.example", name);

    // The local host's address has the name of the host's own line, as the
    // station's other host lookups answer.
    char self[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(0, gethostname(self, sizeof self - 1));
    qztest::writeFile(hosts, "127.0.0.1 localhost\n127.0.0.1 other-alias\n127.0.0.1 " + std::string(self) +
                                 ".example " + self + "\n");
    now_ += 1000;
    EXPECT_TRUE(cache->find(addr("127.0.0.1"), &name));
    EXPECT_EQ(std::string(self) + ".example", name);

    // Network 0 is never a host's: no name, no lookup.
    EXPECT_FALSE(cache->find(addr("0.1.2.3"), &name));
    EXPECT_EQ(0, resolver_.callCount());
}

using Host = QZnameCache::Host;

TEST_F(NameCache, HostNamesAreLearnedLaterAndTheHostsFileAnswersAtOnce) {
    const std::string hosts = qztest::makeTempDir() + "/hosts";
    qztest::writeFile(hosts, "192.0.2.1 first.example First shared\n192.0.2.2 shared second.example\n");
    auto cache = make(settings(), hosts);
    resolver_.setHost("router.example", "router.example.net", "10.0.0.1");

    struct Case {
        const char* host;
        Host first;          // the first find's answer
        const char* as;      // officialName on the first find
        Host later;          // once the lookup (if any) is done
        const char* official;
        const char* address;
    } cases[] = {
        // The hosts file: a name or alias in any case, the first line that lists it.
        {"FIRST", Host::known, "first.example", Host::known, "first.example", "192.0.2.1"},
        {"shared", Host::known, "first.example", Host::known, "first.example", "192.0.2.1"},
        {"second.example", Host::known, "shared", Host::known, "shared", "192.0.2.2"},
        // The resolver: as written until its answer is in.
        {"Router.Example", Host::notYet, "Router.Example", Host::known, "router.example.net", "10.0.0.1"},
        {"nobody.example", Host::notYet, "nobody.example", Host::noSuchHost, "", nullptr},
        // No host name at all: never asked.
        {"", Host::noSuchHost, "", Host::noSuchHost, "", nullptr},
    };
    int lookups = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::string official;
        EXPECT_EQ(c.first, cache->findHost(c.host, &official));
        if (c.first != Host::known) {
            // As written until the answer is in, which a quick lookup may
            // already have brought.
            const std::string named = cache->officialName(c.host);
            EXPECT_TRUE(named == c.as || named == c.official) << named;
        }
        if (c.first == Host::notYet) {
            ASSERT_TRUE(answers(*cache, 1)) << "lookup " << ++lookups;
        }
        uint32_t a = 0;
        EXPECT_EQ(c.later, cache->findHost(c.host, &official, &a));
        EXPECT_EQ(c.official, cache->officialName(c.host));
        if (c.address) {
            EXPECT_EQ(addr(c.address), a);
        }
    }
    const std::string tooLong(254, 'h');
    EXPECT_EQ(Host::noSuchHost, cache->findHost(tooLong, nullptr));
    EXPECT_EQ(2, resolver_.callCount()) << "the hosts file, answers kept and texts that are no name ask nobody";
    EXPECT_EQ(1u, cache->counts().answered);
    EXPECT_EQ(1u, cache->counts().noName);
    EXPECT_EQ(2u, cache->hostsKept());
    EXPECT_EQ(0u, cache->size()) << "host names and addresses are kept apart";

    // "No such host" is kept for its lifetime; asked again after it, the old
    // answer stands until the new one is in.
    resolver_.setHost("nobody.example", "nobody.example", "10.0.0.2");
    now_ += 9999;
    EXPECT_EQ(Host::noSuchHost, cache->findHost("nobody.example", nullptr));
    EXPECT_EQ(2, resolver_.callCount());
    now_ += 1;
    EXPECT_EQ(Host::noSuchHost, cache->findHost("nobody.example", nullptr));
    ASSERT_TRUE(answers(*cache, 1));
    EXPECT_EQ("nobody.example", cache->officialName("nobody.example"));
    EXPECT_EQ(Host::known, cache->findHost("nobody.example", nullptr));
    EXPECT_EQ(3, resolver_.callCount());
}

TEST_F(NameCache, ASilentResolverNeverHoldsUpAHostName) {
    resolver_.hold(true);
    auto cache = make(settings(64, 1));
    // Were a find to wait for the held lookup, this would never return.
    EXPECT_EQ(Host::notYet, cache->findHost("slow.example", nullptr));
    ASSERT_TRUE(resolver_.waitCalls(1));
    EXPECT_EQ("slow.example", cache->officialName("slow.example"));
    EXPECT_EQ(1, resolver_.callCount()) << "one lookup under way is enough";
    // Past the deadline: no such host, and not asked again until that expires.
    now_ += 2000;
    EXPECT_EQ(Host::noSuchHost, cache->findHost("slow.example", nullptr));
    EXPECT_EQ(1u, cache->counts().givenUp);
    now_ += 5000;
    EXPECT_EQ("", cache->officialName("slow.example"));
    EXPECT_EQ(1, resolver_.callCount());

    // Many names while the one worker is stuck: the cache keeps to its bound
    // and no more lookups wait than it could keep.
    for (int i = 0; i < 600; ++i) {
        cache->findHost("host" + std::to_string(i) + ".example", nullptr);
        ASSERT_LE(cache->hostsKept(), 64u);
    }
    EXPECT_GT(cache->counts().refused, 0u);

    // A late answer is kept all the same.
    resolver_.setHost("slow.example", "slow.example.net", "10.0.0.3");
    resolver_.hold(false);
    EXPECT_TRUE(qztest::eventually([&] { return cache->officialName("slow.example") == "slow.example.net"; }, 20000));
}

// The system's resolver with a name server that never answers: the call
// returns at once (the lookup's deadline is the bound a caller could ever
// have waited, and it returns well within it), and once the hosts file has
// the name the cache answers from it.
TEST(NameCacheSystemResolver, AHostNobodyAnswersForIsLeftToTheWorkers) {
    std::string why;
    const int silent = qztest::silentResolver("127.0.0.1 localhost\n", &why);
    QZTEST_REQUIRE(silent >= 0, "a resolver that never answers", why);
    QZnameCacheSettings s;
    s.lookupMs = 1000;
    QZnameCache cache(s);
    for (const char* host : {"late.test", "never.test"}) {
        SCOPED_TRACE(host);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(host, cache.officialName(host)) << "as written while no answer is in";
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(s.lookupMs))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
    // The deadline passes with no answer: no such host, for now.
    EXPECT_TRUE(qztest::eventually([&] { return cache.officialName("late.test").empty(); }, 20000));
    qztest::writeFile("/etc/hosts", "127.0.0.1 localhost\n10.5.5.5 late.test.example late.test\n");
    std::string official;
    uint32_t a = 0;
    EXPECT_TRUE(qztest::eventually([&] { return cache.findHost("late.test", &official, &a) == Host::known; }, 20000));
    EXPECT_EQ("late.test.example", official);
    EXPECT_EQ(addr("10.5.5.5"), a);
    close(silent);
}

TEST(NameCacheSettings, TakesTheEnvironmentsSettingsOrSaysWhichIsBad) {
    const char* vars[] = {"QZ_NAME_CACHE_ENTRIES", "QZ_NAME_CACHE_TTL", "QZ_NAME_CACHE_NEGATIVE_TTL",
                          "QZ_NAME_LOOKUP_MS", "QZ_NAME_LOOKUP_WORKERS", "QZ_NAME_LOOKUPS_PER_SECOND"};
    for (const char* v : vars) unsetenv(v);
    QZnameCacheSettings s;
    std::string why;
    ASSERT_TRUE(s.fromEnvironment(&why));
    EXPECT_EQ(4096u, s.entries);
    EXPECT_EQ(3600, s.nameSeconds);
    EXPECT_EQ(300, s.noNameSeconds);
    EXPECT_EQ(2000, s.lookupMs);
    EXPECT_EQ(4, s.workers);
    EXPECT_EQ(200, s.lookupsPerSecond);

    setenv("QZ_NAME_CACHE_ENTRIES", "500", 1);
    setenv("QZ_NAME_LOOKUP_MS", "250", 1);
    ASSERT_TRUE(s.fromEnvironment(&why)) << why;
    EXPECT_EQ(500u, s.entries);
    EXPECT_EQ(250, s.lookupMs);

    struct Bad {
        const char* var;
        const char* value;
        const char* says;
    } bad[] = {
        {"QZ_NAME_CACHE_ENTRIES", "15", "QZ_NAME_CACHE_ENTRIES must be 16 to 1048576, not \"15\""},
        {"QZ_NAME_CACHE_TTL", "0", "QZ_NAME_CACHE_TTL must be 1 to 604800, not \"0\""},
        {"QZ_NAME_CACHE_NEGATIVE_TTL", "10s", "QZ_NAME_CACHE_NEGATIVE_TTL must be 1 to 604800, not \"10s\""},
        {"QZ_NAME_LOOKUP_MS", "", "QZ_NAME_LOOKUP_MS must be 100 to 60000, not \"\""},
        {"QZ_NAME_LOOKUP_WORKERS", "33", "QZ_NAME_LOOKUP_WORKERS must be 1 to 32, not \"33\""},
        {"QZ_NAME_LOOKUPS_PER_SECOND", "0", "QZ_NAME_LOOKUPS_PER_SECOND must be 1 to 100000, not \"0\""},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.var);
        setenv(b.var, b.value, 1);
        QZnameCacheSettings t = s;
        EXPECT_FALSE(t.fromEnvironment(&why));
        EXPECT_EQ(b.says, why);
        EXPECT_EQ(500u, t.entries) << "a bad setting changes none";
        unsetenv(b.var);
    }
    for (const char* v : vars) unsetenv(v);
}

}  // namespace
