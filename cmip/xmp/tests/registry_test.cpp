// The package registry: package modules found in /usr/QZ/lib (and refused
// elsewhere, with another version or a name that is no plain name), the OID
// hash over every bucket with its move to the front, the descriptions of
// ANY values, and mp_version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qztest.h"
#include "xmp_at.h"
#include "xmp_registry.h"
#include "xmpu_child.h"

namespace {

using Bytes = std::vector<OM_uint8>;

// The test module's package and some of its identifiers (tests/pkg_module.cpp).
const char kPkgText[] = "1.3.6.1.4.1.99999.1";
Bytes pkgChild(OM_uint8 last) { return {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x01, last}; }

OM_object_identifier oidOf(Bytes& b) { return OM_object_identifier{static_cast<OM_uint32>(b.size()), b.data()}; }

void installModule(const std::string& form, const std::string& as) {
    std::string from = std::string(XMPU_MODULE_DIR) + "/xmpu_pkg_" + form + ".so";
    std::string content = qztest::readFile(from);
    ASSERT_FALSE(content.empty()) << "the test module was not built: " << from;
    std::string dir = as.substr(0, as.rfind('/'));
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    qztest::writeFile(as, content, 0755);
}

class PackageModules : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/conf", 0755);
        installModule("good", "/usr/QZ/lib/xmptestpkg.so");
        installModule("badversion", "/usr/QZ/lib/xmpoldpkg.so");
        installModule("cmis", "/usr/QZ/lib/xmpcmistest.so");
        // Where a name with a separator would lead, had it been taken.
        installModule("good", "/usr/QZ/lib/sub/xmptestpkg.so");
        installModule("good", "/tmp/xmptestpkg.so");
    }
};

TEST_F(PackageModules, ModuleLookupByName) {
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"xmptestpkg", true},   {"xmpcmistest", true},      {"xmpoldpkg", false},  // another table version
        {"nosuchmodule", false}, {"sub/xmptestpkg", false}, {"../lib/xmptestpkg", false},
        {"/tmp/xmptestpkg", false}, {"xmptestpkg.so", false}, {"", false},
    };
    for (const Case& c : cases) {
        std::string got = xmpu::reportFromChild([&](std::ostream& out) {
            const IMP_PACKAGE_ENTRY* t = _mp_dynamic_pkg_addr(c.name);
            out << (t ? t->pname : "none");
        });
        EXPECT_EQ(got, c.found ? "TESTPKG" : "none") << c.name;
    }
}

// What a process configured with `lines` ([PACKAGE] section) has of the
// test package: its feature's table, the workspace's copy, mp_version twice.
std::string configured(const std::string& lines) {
    qztest::writeFile("/usr/QZ/conf/xmpcfg.dat", "[PACKAGE]\n" + lines + "\n");
    return xmpu::reportFromChild([&](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        OM_workspace ws = mp_initialize();
        if (!ws) {
            out << "no workspace";
            return;
        }
        auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
        auto* front = reinterpret_cast<IMP_PACKAGE_FEATURE*>(ppackages->next);
        Bytes thing = pkgChild(0x01);
        OM_object_identifier thingOid = oidOf(thing);
        out << "preloaded " << (front->ppt != nullptr) << " known " << (at_get_om_class_desc(ws, &thingOid) != nullptr);
        OM_object_identifier pkg{0, nullptr};
        at_str_to_oid(kPkgText, &pkg);
        MP_feature list[] = {{pkg, OM_FALSE}, {pkg, OM_FALSE}, {{0, nullptr}, OM_FALSE}};
        MP_status st = mp_version(ws, list);
        out << " version " << (st == MP_SUCCESS) << " " << list[0].activated << list[1].activated;
        out << " copies " << _mp_link_get_count(pws->ppackage_ll) << " known "
            << (at_get_om_class_desc(ws, &thingOid) != nullptr);
        // A workspace made later has the table the first lookup found.
        OM_workspace later = mp_initialize();
        out << " later " << (at_get_om_class_desc(later, &thingOid) != nullptr);
        at_free(pkg.elements);
        mp_shutdown(later);
        mp_shutdown(ws);
    });
}

TEST_F(PackageModules, PackageLinesWithAndWithoutPreload) {
    struct Case {
        const char* what;
        std::string lines;
        const char* want;
    };
    const Case cases[] = {
        {"PRELOAD of a module holding the package", "1.3.6.1.4.1.99999.1 xmptestpkg DLL PRELOAD",
         "preloaded 1 known 1 version 1 11 copies 4 known 1 later 1"},
        {"no PRELOAD: found by mp_version, one copy however often asked",
         "1.3.6.1.4.1.99999.1 xmptestpkg DLL", "preloaded 0 known 0 version 1 11 copies 4 known 1 later 1"},
        {"the CMIS symbol", "1.3.6.1.4.1.99999.1 xmpcmistest DLL PRELOAD",
         "preloaded 1 known 1 version 1 11 copies 4 known 1 later 1"},
        {"another table version", "1.3.6.1.4.1.99999.1 xmpoldpkg DLL PRELOAD",
         "preloaded 0 known 0 version 1 00 copies 3 known 0 later 0"},
        {"a name with a separator", "1.3.6.1.4.1.99999.1 sub/xmptestpkg DLL PRELOAD",
         "preloaded 0 known 0 version 1 00 copies 3 known 0 later 0"},
        // PRELOAD keeps a table only when it is the package the line names;
        // mp_version later takes the module as the line says.
        {"PRELOAD of a module holding another package", "1.3.6.1.4.1.99999.1.9 xmptestpkg DLL PRELOAD\n"
                                                        "1.3.6.1.4.1.99999.1 nosuchmodule DLL",
         "preloaded 0 known 0 version 1 00 copies 3 known 0 later 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(configured(c.lines), c.want) << c.what;
}

TEST(Registry, VersionAnswers) {
    OM_workspace ws = mp_initialize();
    ASSERT_NE(ws, nullptr);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    Bytes xom = {0x56, 0x06, 0x01, 0x02, 0x04}, lqn = {0x2B, 0x12, 0x00, 0x00, 0x99, 0x73, 0x44},
          common = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x01}, unknown = {0x2B, 0x06, 0x01, 0x7F};
    MP_feature list[] = {{oidOf(xom), 7}, {oidOf(lqn), 7}, {oidOf(common), 7}, {oidOf(unknown), 7},
                         {{0, nullptr}, 7}};
    EXPECT_EQ(mp_version(ws, list), MP_SUCCESS);
    EXPECT_EQ(list[0].activated, OM_TRUE);
    EXPECT_EQ(list[1].activated, OM_TRUE);
    EXPECT_EQ(list[2].activated, OM_TRUE);
    EXPECT_EQ(list[3].activated, OM_FALSE);
    EXPECT_EQ(list[4].activated, 7u) << "the end of the list is not touched";
    EXPECT_EQ(_mp_link_get_count(pws->ppackage_ll), 3u);

    MP_feature first[] = {{{0, nullptr}, 7}, {oidOf(xom), 7}};
    EXPECT_EQ(mp_version(ws, first), MP_SUCCESS);
    EXPECT_EQ(first[1].activated, 7u) << "a list whose first element is empty changes nothing";

    IMP_WS_TABLE made{};
    EXPECT_EQ(mp_version(reinterpret_cast<OM_workspace>(&made), list), MP_NO_WORKSPACE);
    mp_shutdown(ws);
    EXPECT_EQ(mp_version(ws, list), MP_NO_WORKSPACE);
}

// A package of 256 classes, one in every bucket, plus the class identifier
// 1.2.826.0.1050.1.2.2047 (bucket 0xF3).
struct EveryBucket {
    std::vector<Bytes> oids;
    std::vector<IMP_PACKAGE_CLASS_ENTRY> entries;
    std::vector<const IMP_PACKAGE_CLASS_ENTRY*> table;
    IMP_PACKAGE_ENTRY package{};
    IMP_PACKAGE_FEATURE feature{};
    Bytes pkgOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x02};

    EveryBucket() {
        std::vector<bool> have(256, false);
        for (OM_uint32 v = 1; oids.size() < 256 && v < 1000000; ++v) {
            Bytes b = pkgOid;
            OM_uint8 enc[5];
            OM_uint8* end = _mp_oid_encode(v, enc);
            b.insert(b.end(), enc, end);
            OM_object_identifier o = oidOf(b);
            OM_uint32 bucket = _mp_oid_bucket(&o);
            if (have[bucket]) continue;
            have[bucket] = true;
            oids.push_back(b);
        }
        oids.push_back({0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x8F, 0x7F});
        entries.resize(oids.size());
        for (size_t i = 0; i < oids.size(); ++i) {
            entries[i] = IMP_PACKAGE_CLASS_ENTRY{oidOf(oids[i]), {0, nullptr}, "C", nullptr};
            table.push_back(&entries[i]);
        }
        package.status = IMP_PKG_VERSION;
        package.pname = "EVERY";
        package.oid = oidOf(pkgOid);
        package.num_class = static_cast<OM_uint32>(table.size());
        package.pclass_tbl = table.data();
        feature.ppt = &package;
        feature.oid = package.oid;
    }
};

TEST(Registry, HashFindsIdentifiersOfEveryBucket) {
    EveryBucket p;
    ASSERT_EQ(p.oids.size(), 257u) << "a class for every bucket";
    Bytes last = p.oids.back();
    OM_object_identifier lastOid = oidOf(last);
    EXPECT_EQ(_mp_oid_bucket(&lastOid), 0xF3u);

    OM_workspace ws = mp_initialize();
    ASSERT_NE(ws, nullptr);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    ASSERT_EQ(_mp_hash_oids(pws, &p.feature), OM_TRUE);
    std::vector<bool> seen(256, false);
    for (size_t i = 0; i < p.oids.size(); ++i) {
        OM_object_identifier o = oidOf(p.oids[i]);
        IMP_OIDHASH* h = _mp_locate_oid(pws, &o);
        ASSERT_NE(h, nullptr) << "class " << i;
        EXPECT_EQ(h->poid, &p.entries[i]);
        EXPECT_EQ(h->type, IMP_OID_CLASS);
        EXPECT_EQ(h->pwp, &p.feature);
        // Found entries stand at the front of their bucket.
        EXPECT_EQ(pws->poid_list[_mp_oid_bucket(&o)], h);
        seen[_mp_oid_bucket(&o)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);

    // Two identifiers of one bucket: the one looked up moves ahead.
    OM_uint32 bucket = _mp_oid_bucket(&lastOid);
    IMP_OIDHASH* h1 = _mp_locate_oid(pws, &lastOid);
    ASSERT_NE(h1, nullptr);
    for (size_t i = 0; i + 1 < p.oids.size(); ++i) {
        OM_object_identifier o = oidOf(p.oids[i]);
        if (_mp_oid_bucket(&o) != bucket) continue;
        IMP_OIDHASH* h2 = _mp_locate_oid(pws, &o);
        EXPECT_EQ(pws->poid_list[bucket], h2);
        EXPECT_EQ(h2->pnext, h1);
    }

    // Not registered, an unspecified length, and a prefix of a registered one.
    Bytes missing = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x03, 0x01};
    OM_object_identifier m = oidOf(missing);
    EXPECT_EQ(_mp_locate_oid(pws, &m), nullptr);
    OM_object_identifier open{OM_LENGTH_UNSPECIFIED, p.oids[0].data()};
    EXPECT_EQ(_mp_locate_oid(pws, &open), nullptr);
    OM_object_identifier prefix{static_cast<OM_uint32>(p.oids[5].size() - 1), p.oids[5].data()};
    IMP_OIDHASH* hp = _mp_locate_oid(pws, &prefix);
    EXPECT_TRUE(hp == nullptr || hp->poid != &p.entries[5]);
    EXPECT_EQ(_mp_locate_oid(pws, nullptr), nullptr);
    // The heap grew in blocks of 254 entries.
    int blocks = 0;
    for (IMP_OIDHEAP* b = pws->poid_heap; b; b = b->pnext) ++blocks;
    EXPECT_GE(blocks, 2);
    mp_shutdown(ws);
}

TEST_F(PackageModules, DescriptionsOfAnyValues) {
    std::string got = xmpu::reportFromChild([&](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        unlink("/usr/QZ/conf/xmpcfg.dat");
        qztest::writeFile("/usr/QZ/conf/xmpcfg.dat",
                          "[PACKAGE]\n1.3.6.1.4.1.99999.1 xmptestpkg DLL PRELOAD\n");
        OM_workspace ws = mp_initialize();
        auto* pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
        struct Case {
            OM_uint8 last;  // of the identifier under the package
            OM_uint32 searchopt;
        };
        const Case cases[] = {{0x03, 0}, {0x03, 16}, {0x03, 64}, {0x03, 1}, {0x03, 3}, {0x04, 1}, {0x04, 2},
                              {0x05, 4}, {0x05, 8},  {0x05, 0},  {0x06, 0}, {0x07, 0}, {0x01, 0}, {0x09, 0}};
        for (const Case& c : cases) {
            Bytes b = pkgChild(c.last);
            OM_object_identifier o = oidOf(b);
            const IMP_ATTRIBUTE* a = reinterpret_cast<const IMP_ATTRIBUTE*>(1);
            OM_return_code rc = _mp_oid_attr(pws, &o, c.searchopt, &a);
            out << int(c.last) << "/" << c.searchopt << "=" << rc << ":" << (a ? a->pname : "-") << " ";
        }
        mp_shutdown(ws);
    });
    EXPECT_EQ(got,
              "3/0=0:TEST_VALUE 3/16=0:TEST_VALUE 3/64=0:TEST_VALUE 3/1=26:- 3/3=16:- "
              "4/1=0:TEST_ACTION_INFO 4/2=16:- 5/4=16:- 5/8=0:TEST_EVENT_REPLY 5/0=26:- "
              "6/0=0:TEST_PARAMETER 7/0=16:- 1/0=26:- 9/0=16:- ");
}

}  // namespace

namespace {

// Labels, kinds and syntaxes of a module's package-level entries: attribute,
// action (known by its information), event (by its reply), parameter.
TEST_F(PackageModules, LabelsAndSyntaxesOfModuleEntries) {
    std::string got = xmpu::reportFromChild([&](std::ostream& out) {
        unsetenv("LAN_ZORVANE_PATH");
        qztest::writeFile("/usr/QZ/conf/xmpcfg.dat", "[PACKAGE]\n1.3.6.1.4.1.99999.1 xmptestpkg DLL PRELOAD\n");
        OM_workspace ws = mp_initialize();
        for (OM_uint8 last : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}) {
            Bytes b = pkgChild(last);
            OM_object_identifier o = oidOf(b);
            char* pkg = nullptr;
            char* label = nullptr;
            OM_uint32 kind = 0;
            OM_return_code rc = at_oid_to_label(ws, &o, &pkg, &label, &kind);
            out << int(last) << ":" << rc;
            if (rc == OM_SUCCESS) out << " " << pkg << " " << label << " " << kind;
            at_free(pkg);
            at_free(label);
            OM_syntax syntax = 0;
            OM_object_identifier root{0, nullptr};
            rc = at_get_syntax(ws, &o, &syntax, &root);
            out << " syntax " << rc << "/" << syntax;
            if (root.elements) {
                out << " root " << (at_get_om_class_desc(ws, &root) ? at_get_om_class_desc(ws, &root)->pname : "?");
                at_free(root.elements);
            }
            out << "\n";
        }
        OM_object_identifier oid{0, nullptr};
        for (OM_uint32 kind : {1u, 4u, 5u, 2u}) {
            const char* label = kind == 1 ? "TEST_ACTION_INFO" : kind == 4 ? "TEST_EVENT_REPLY"
                                                             : kind == 5   ? "TEST_PARAMETER"
                                                                           : "TEST_VALUE";
            OM_return_code rc = at_label_to_oid(ws, "TESTPKG", label, kind, &oid);
            out << label << " " << rc << " " << (rc == OM_SUCCESS ? int(static_cast<OM_uint8*>(oid.elements)[9]) : 0)
                << "\n";
            at_free(oid.elements);
            oid.elements = nullptr;
        }
        mp_shutdown(ws);
    });
    EXPECT_EQ(got,
              "1:0 TESTPKG TEST_C_THING 3 syntax 26/0\n"
              "2:0 TESTPKG TEST_C_IDEA 3 syntax 26/0\n"
              "3:0 TESTPKG TEST_VALUE 2 syntax 0/127 root TEST_C_THING\n"
              "4:0 TESTPKG TEST_ACTION_INFO 1 syntax 26/0\n"
              "5:0 TESTPKG TEST_EVENT_REPLY 4 syntax 26/0\n"
              "6:0 TESTPKG TEST_PARAMETER 5 syntax 26/0\n"
              "7:16 syntax 16/0\n"
              "TEST_ACTION_INFO 0 4\nTEST_EVENT_REPLY 0 5\nTEST_PARAMETER 0 6\nTEST_VALUE 0 3\n");
}

}  // namespace
