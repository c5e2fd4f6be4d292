// The map registry in the real object database: which host a map belongs to,
// adding and removing entries, and the entry parser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "model/MapRegistry.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"

namespace {

std::string localHost() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// The station is known under its own name and an alias of the same address;
// "farhost" is another station.
bool layHosts() {
    return qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.5.5 " + localHost() +
                                                 "\n127.0.5.5 stationalias\n127.0.6.6 farhost\n");
}

struct Registry : ::testing::Test {
    QZwObjectId obj = 0;
    QZwFieldId field = 0;

    void SetUp() override {
        ASSERT_TRUE(layHosts());
        unsetenv("ZRMODE");
        setenv("ZRMODE", "1", 1);   // maps kept per host: entries carry this station's name
        ASSERT_TRUE(qztest::openObjectDatabase());
        EXPECT_EQ(getMapdbIds(&obj, &field), mapdbNoObject | mapdbNoField);
        ASSERT_NE(QZwDbCreateField("mapdbList", qzwStringField, QZW_LIST_FIELD), 0u);
        EXPECT_EQ(getMapdbIds(&obj, &field), mapdbNoObject);
        EXPECT_EQ(createMapdbObject(), 0u);   // no time stamp field yet
        ASSERT_NE(QZwDbCreateField("mapdbTimeStamp", qzwIntField, 0), 0u);
        long before = time(nullptr);
        ASSERT_NE(createMapdbObject(), 0u);
        ASSERT_EQ(getMapdbIds(&obj, &field), 0);
        long stamp = readMapdbTimeStamp(obj);
        EXPECT_GE(stamp, before);
        EXPECT_EQ(readMapdbTimeStamp(0), stamp);
        EXPECT_EQ(getMapdbTimeStamp(), stamp);
    }

    std::vector<std::string> entries() {
        std::vector<std::string> out;
        QZwFieldValue* v = getMapdbList();
        if (!v) return out;
        for (int i = 0; i < v->un.list_val->count; ++i) out.push_back(v->un.list_val->list[i].un.string_val);
        QZwDbFreeFieldValue(v);
        return out;
    }

    void writeEntries(const std::vector<std::string>& list) {
        std::vector<QZwListFieldEntry> items(list.size());
        for (size_t i = 0; i < list.size(); ++i) items[i].un.string_val = const_cast<char*>(list[i].c_str());
        QZwListFieldValue l = {static_cast<int>(items.size()), items.data()};
        QZwFieldValue v = {};
        v.is_list = 1;
        v.field_type = qzwStringField;
        v.un.list_val = &l;
        ASSERT_EQ(QZwDbSetFieldValue(obj, field, &v), 0);
    }

    // Runs one registry call on the value as it stands in the database.
    template <class F>
    int withValue(F f) {
        QZwFieldValue* v = getMapdbList();
        int r = f(v);
        QZwDbFreeFieldValue(v);
        return r;
    }
};

TEST_F(Registry, AddTwiceWritesOnceAndRemovesPerHostOrForAll) {
    const std::string me = localHost();
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbAddMap("net", v, obj, field); }), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"net " + me});
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbAddMap("net", v, obj, field); }), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"net " + me});
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbAddMap("lab", v, obj, field); }), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"net " + me, "lab " + me}));

    // Another host's entry for the same map stays when only this host's goes.
    writeEntries({"net " + me, "lab " + me, "net farhost"});
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbRemoveMap("net", v, obj, field, 0); }), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"lab " + me, "net farhost"}));
    // Nothing left to remove for this host: 1, nothing written.
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbRemoveMap("net", v, obj, field, 0); }), 1);
    EXPECT_EQ(entries().size(), 2u);
    writeEntries({"net " + me, "lab " + me, "net farhost"});
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbRemoveMap("net", v, obj, field, 1); }), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{"lab " + me});

    // A new host for one map, then for all.
    writeEntries({"net " + me, "lab " + me});
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbSetHost("farhost", "lab", v, obj, field); }), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"net " + me, "lab farhost"}));
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbSetHost("farhost", nullptr, v, obj, field); }), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"net farhost", "lab farhost"}));
}

TEST_F(Registry, HostChecksAcceptAliasesOfThisStation) {
    const std::string me = localHost();
    writeEntries({"mine " + me, "alias stationalias", "far farhost", "far " + me, "ghost nosuchhost.invalid",
                  "both farhost", "both " + me});
    struct Case {
        const char* map;
        int usable;      // mapdbCheckHost
        int here;        // mapdbIsRegisteredHere
        std::string host;  // mapdbFindHost
    } cases[] = {
        {"mine", 1, 1, me},
        {"alias", 1, 1, "stationalias"},        // same address under another name
        {"far", 0, 0, "farhost"},               // the first entry decides
        {"ghost", 0, 0, "nosuchhost.invalid"},  // a host that does not resolve
        {"both", 0, 0, "farhost"},
        {"unknown", 1, 0, ""},             // no entry: may be used, not registered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbCheckHost(c.map, v, obj, field); }), c.usable);
        EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbIsRegisteredHere(c.map, v); }), c.here);
        QZwFieldValue* v = getMapdbList();
        char* host = mapdbFindHost(c.map, v);
        EXPECT_EQ(host ? std::string(host) : std::string(), c.host);
        free(host);
        QZwDbFreeFieldValue(v);
    }
    EXPECT_EQ(mapdbCheckHost("any", nullptr, obj, field), 1);

    // The entry this station writes.
    char host[256];
    char* entry = mapdbEntry("net", host);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry), "net " + me);
    EXPECT_EQ(std::string(host), me);
    free(entry);
    char* def = defaultMapNameForHost();
    EXPECT_EQ(std::string(def), "default_" + me);
    free(def);
}

// Each part of an entry is read back into 256 bytes: a longer part makes the
// entry malformed (never a longer copy), and such a name is never registered.
TEST_F(Registry, EntryPartsParseOrAreMalformed) {
    const std::string longPart(256, 'x');
    const std::string fits(255, 'y');
    struct Case {
        std::string entry;
        const char* map;
        const char* host;
    } cases[] = {
        {"net host1", "net", "host1"},
        {"  net   host1 trailing", "net", "host1"},
        {"lonely", nullptr, nullptr},
        {"", nullptr, nullptr},
        {longPart + " host1", nullptr, nullptr},
        {"net " + longPart, nullptr, nullptr},
        {fits + " " + fits, fits.c_str(), fits.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.substr(0, 20));
        char* m = mapdbEntryMapName(c.entry.c_str());
        char* h = mapdbEntryHost(c.entry.c_str());
        EXPECT_EQ(m ? std::string(m) : "<null>", c.map ? c.map : "<null>");
        EXPECT_EQ(h ? std::string(h) : "<null>", c.host ? c.host : "<null>");
        free(m);
        free(h);
    }
    EXPECT_EQ(mapdbEntryMapName(nullptr), nullptr);

    writeEntries({longPart + " " + localHost()});
    // The malformed entry is no entry of the map: the map is free here.
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbCheckHost(longPart.c_str(), v, obj, field); }), 1);
    EXPECT_EQ(withValue([&](QZwFieldValue* v) {
                  char* h = mapdbFindHost(longPart.c_str(), v);
                  bool found = h != nullptr;
                  free(h);
                  return found;
              }),
              0);
    EXPECT_EQ(withValue([&](QZwFieldValue* v) { return mapdbAddMap(longPart.c_str(), v, obj, field); }), 1);
    EXPECT_EQ(entries().size(), 1u);
}

TEST(RegistryErrors, TextsOnStandardError) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    testing::internal::CaptureStderr();
    printError("plain");
    errno = ENOENT;
    printSystemError("Opening");
    errno = 99999;
    printSystemError("Odd");
    _QZwError = 0;
    EXPECT_EQ(printMapError("No error"), 0);
    QZwDbGetFieldValue(987654, 1);   // no such object
    int err = QZwError();
    EXPECT_NE(err, 0);
    EXPECT_EQ(printMapError("Lookup"), err);
    std::string out = testing::internal::GetCapturedStderr();
    std::string expected = std::string("plain\nOpening: System Error Number 2 - ") + strerror(ENOENT) +
                           "\nOdd: System Error Number 99999\nNo error\nLookup: QZw Error Number " +
                           std::to_string(err) + " - " + QZwErrorMsg(err) + "\n";
    EXPECT_EQ(out, expected);
}

}  // namespace
