// The writer's line index against a plain model, and the side-by-side line
// sums against the sums taken one line at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "orsf.h"
#include "orslineindex.h"

namespace {

using Model = std::multimap<std::string, off_t>;

std::set<off_t> offsetsIn(const ORSlineIndex& ix, const std::string& key) {
    std::set<off_t> out;
    ix.forEach(key, [&](off_t off) { EXPECT_TRUE(out.insert(off).second) << "an offset given twice for " << key; });
    return out;
}

std::set<off_t> offsetsIn(const Model& m, const std::string& key) {
    std::set<off_t> out;
    for (auto r = m.equal_range(key); r.first != r.second; ++r.first) out.insert(r.first->second);
    return out;
}

void expectSame(const ORSlineIndex& ix, const Model& m, const std::vector<std::string>& keys, const char* when) {
    ASSERT_EQ(m.size(), ix.size()) << when;
    for (const std::string& k : keys) {
        ASSERT_EQ(offsetsIn(m, k), offsetsIn(ix, k)) << when << ": key " << k;
        ASSERT_EQ(m.count(k) != 0, ix.contains(k)) << when << ": key " << k;
    }
    // Lines that share a key in any order.
    std::multiset<std::pair<std::string, off_t>> all, want(m.begin(), m.end());
    ix.forAll([&](std::string_view k, off_t off) { all.emplace(std::string(k), off); });
    ASSERT_EQ(want, all) << when;
}

// Keys shared by several lines, removals that leave holes in the probes,
// growth past many sizes of the table, and batches beside single inserts:
// after every phase the index answers as the model does.
TEST(OrsLineIndex, AnswersAsAPlainMultimapThroughInsertsRemovalsAndGrowth) {
    // The keys live as long as the index, as the writer's lines do.
    std::vector<std::string> keys;
    for (int i = 0; i < 3000; i++) keys.push_back(":1.2.3:inst=" + std::to_string(i % 1700) + (i % 7 ? ":a:" : ":b:"));
    std::vector<std::string> distinct(keys);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    distinct.push_back(":never added:");
    distinct.push_back("");

    ORSlineIndex ix;
    Model m;
    std::mt19937 rng(91);
    off_t next = 281;
    // One by one, then in batches of uneven sizes.
    for (size_t i = 0; i < 1000; i++, next += 100) {
        ix.insert(keys[i], next);
        m.emplace(keys[i], next);
    }
    expectSame(ix, m, distinct, "after single inserts");
    for (size_t at = 1000; at < keys.size();) {
        size_t n = std::min<size_t>(1 + rng() % 150, keys.size() - at);
        std::vector<std::string_view> views;
        std::vector<off_t> offs;
        for (size_t k = 0; k < n; k++, next += 100) {
            views.push_back(keys[at + k]);
            offs.push_back(next);
            m.emplace(keys[at + k], next);
        }
        ix.insertMany(views.data(), offs.data(), n);
        at += n;
    }
    expectSame(ix, m, distinct, "after batches");

    // Removals: present lines, a wrong offset for a present key, absent keys.
    for (int round = 0; round < 2000; round++) {
        auto it = m.begin();
        std::advance(it, static_cast<long>(rng() % m.size()));
        if (round % 5 == 0) {
            EXPECT_FALSE(ix.erase(it->first, it->second + 1));
            continue;
        }
        EXPECT_TRUE(ix.erase(it->first, it->second));
        m.erase(it);
    }
    EXPECT_FALSE(ix.erase(":never added:", 281));
    expectSame(ix, m, distinct, "after removals");

    // Lines added again after the holes, as a writer appends them.
    for (int i = 0; i < 4000; i++, next += 100) {
        const std::string& k = keys[rng() % keys.size()];
        ix.insert(k, next);
        m.emplace(k, next);
    }
    expectSame(ix, m, distinct, "after inserts into a table with holes");

    ix.clear();
    m.clear();
    expectSame(ix, m, distinct, "after clear");
    ix.insert(keys[0], 281);
    m.emplace(keys[0], 281);
    expectSame(ix, m, distinct, "after an insert into a cleared index");
}

// Threads that fill one table side by side, with keys that collide in the
// probes and keys shared across threads, leave the index the model's; it
// then goes on through removals and single inserts as any other.
TEST(OrsLineIndex, KeysInsertedSideBySideAreThoseOfTheModel) {
    std::vector<std::string> keys;
    for (int i = 0; i < 40000; i++) keys.push_back(":1.2.3:inst=" + std::to_string(i % 23000) + ":");
    std::vector<std::string> distinct(keys);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    distinct.push_back(":never added:");
    constexpr size_t kThreads = 4;
    struct Share {
        std::vector<uint32_t> hashes;
        std::vector<std::string_view> views;
        std::vector<off_t> offs;
    } share[kThreads];
    Model m;
    for (size_t i = 0; i < keys.size(); i++) {
        Share& s = share[i % kThreads];
        s.hashes.push_back(ORSlineIndex::HashOf(keys[i]));
        s.views.push_back(keys[i]);
        s.offs.push_back(281 + static_cast<off_t>(i) * 100);
        m.emplace(keys[i], 281 + static_cast<off_t>(i) * 100);
    }
    for (size_t room : {keys.size(), keys.size() / 2 * 3}) {
        ORSlineIndex ix;
        ix.reserve(room);
        std::vector<std::thread> threads;
        for (Share& s : share)
            threads.emplace_back([&ix, &s] { ix.insertSideBySide(s.hashes.data(), s.views.data(), s.offs.data(), s.views.size()); });
        for (std::thread& t : threads) t.join();
        ix.Counted(keys.size());
        Model here = m;
        expectSame(ix, here, distinct, "after the threads");
        std::mt19937 rng(static_cast<unsigned>(room));
        for (int round = 0; round < 3000; round++) {
            auto it = here.begin();
            std::advance(it, static_cast<long>(rng() % here.size()));
            EXPECT_TRUE(ix.erase(it->first, it->second));
            here.erase(it);
        }
        for (int i = 0; i < 3000; i++) {
            const std::string& k = keys[rng() % keys.size()];
            ix.insert(k, 10000000 + i);
            here.emplace(k, 10000000 + i);
        }
        expectSame(ix, here, distinct, "after removals and inserts");
    }
}

uint16_t oneByOne(const std::vector<std::string>& lines) {
    uint16_t sum = 0;
    for (const std::string& l : lines) sum = static_cast<uint16_t>(sum + ORSf::calc_csum(l));
    return sum;
}

// The sum a header holds may not change with the way it is computed: lines
// of unequal lengths side by side, counts that do not fill the last group,
// empty lines and bytes above 127.
TEST(OrsLineSums, SideBySideSumEqualsTheSumLineByLine) {
    std::mt19937 rng(7);
    auto randomLine = [&](size_t len) {
        std::string s(len, ' ');
        for (char& c : s) c = static_cast<char>(rng() % 256);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<size_t> lengths;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"one line", {107}},
        {"fewer than a group", {50, 3, 200}},
        {"exactly one group", {107, 107, 107, 107, 107, 107, 107, 107}},
        {"one group and a rest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a short line among long ones", {3000, 3000, 1, 3000, 3000, 3000, 3000, 3000, 2999}},
        {"empty lines", {0, 0, 0, 0, 0, 0, 0, 0, 0, 12}},
        {"many groups of mixed lengths", std::vector<size_t>(203, 0)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < c.lengths.size(); i++)
            lines.push_back(randomLine(c.lengths[i] ? c.lengths[i] : (c.lengths.size() > 20 ? rng() % 300 : 0)));
        std::vector<std::string_view> views(lines.begin(), lines.end());
        EXPECT_EQ(oneByOne(lines), ORSf::SumOfLines(views.data(), views.size())) << c.what;
    }
    // The sum of a real line, as the files on the disk hold it.
    const std::string real = "0:6b000000:1.2.3:inst=1:YYNNNNNNNNY:QZs_ACMOT:QZs_CMOT_TCP:AGENT::target:hostA:\n";
    std::vector<std::string_view> nine(9, real);
    EXPECT_EQ(static_cast<uint16_t>(9 * ORSf::calc_csum(real)), ORSf::SumOfLines(nine.data(), nine.size()));
}

}  // namespace
