// Who may read and write the map database: the default maps shared through
// the group "qz" whatever the umask, nothing writable by others, and what an
// unprivileged operator can and cannot do.
#include <errno.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "test_mapdb_fixture.h"

using namespace mapdbtest;

namespace {

// Serves as both uid and gid, so an operator matches neither the owner nor the group of what the
// test process makes.
const uid_t kOperator = 65534;

// The callback of nftw gets no caller's pointer, so the paths found come back through this list.
std::vector<std::string> g_othersWritable;

// Symbolic links are left out because their own mode bits read 0777 on Linux and grant nothing.
// Returning 0 keeps the walk going, so one call gathers every offending path.
int noteOthersWritable(const char* path, const struct stat* st, int, struct FTW*) {
    if (!S_ISLNK(st->st_mode) && (st->st_mode & S_IWOTH)) g_othersWritable.push_back(path);
    return 0;
}

// Empties the shared list first, so each call reports just its own walk. FTW_PHYS keeps the walk
// from following links out of the tree; 16 is the number of directories nftw may hold open at
// once.
std::vector<std::string> othersWritable(const std::string& top) {
    g_othersWritable.clear();
    nftw(top.c_str(), noteOthersWritable, 16, FTW_PHYS);
    return g_othersWritable;
}

struct Mode {
    mode_t mode;
    gid_t gid;
};
// The mask 07777 drops the file type but keeps setuid, setgid and sticky, so a shared directory
// reads 02770 and not 0770. A path that cannot be examined gives mode 0 from the zeroed struct,
// which matches none of the expected modes.
Mode modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return {st.st_mode & 07777, st.st_gid};
}

class Access : public MapDbTest {
protected:
    // Runs f as an operator (in group qz when asked); f's result, or -1.
    int asOperator(bool inGroupQz, const std::function<int()>& f) {
        // Runs in a child because the change of ids cannot be undone; the test process keeps its
        // own for later steps.
        return qztest::inChild([&] {
            gid_t groups[] = {kQzGid};
            // The order matters: groups and gid go first, since after setresuid the process may no
            // longer change them. Setting real, effective and saved ids together leaves no way
            // back. A count of 0 drops all supplementary groups. When a step fails, f is not run
            // at all, so it never passes by running with the wrong rights.
            if (setgroups(inGroupQz ? 1 : 0, groups) != 0 || setresgid(kOperator, kOperator, kOperator) != 0 ||
                setresuid(kOperator, kOperator, kOperator) != 0)
                return 120;
            return f();
        });
    }
};

TEST_F(Access, DefaultMapsAreSharedThroughTheGroupWhateverTheUmask) {
    ASSERT_TRUE(haveGroup_);
    // The two extremes must end alike. For a file asked for with 0666, mask 077 alone would give
    // 0600 and lock the group out, while mask 0 would give 0666 and let others write; 0660 is
    // expected both times.
    for (mode_t mask : {mode_t(077), mode_t(0)}) {
        std::string name = mask ? "default" : "default_station1";
        mode_t saved = umask(mask);
        mapinfo* m = createMap(name.c_str(), nullptr);
        ASSERT_NE(nullptr, m) << mapDbErrorText();
        mapinfo* s = createSnapshot(m, "s", nullptr);
        ASSERT_NE(nullptr, s);
        // Copied out here because the name belongs to s, which is freed next.
        std::string snapDir = mapDir(name) + "/" + s->snapshotDir;
        freeMapInfo(s);
        done(m);
        umask(saved);

        for (const std::string& dir : {root(), mapDir(name), mapDir(name) + "/current", snapDir}) {
            // The leading 2 is setgid: on Linux, entries made in such a directory take its group
            // rather than their creator's.
            EXPECT_EQ(02770u, modeOf(dir).mode) << dir << " umask " << mask;
            EXPECT_EQ(kQzGid, modeOf(dir).gid) << dir;
        }
        std::vector<std::string> files = {root() + "/mapinfo.dir", root() + "/mapinfo.pag",
                                          mapDir(name) + "/snapinfo.dir", mapDir(name) + "/snapinfo.pag"};
        for (const std::string& dir : {mapDir(name) + "/current", snapDir}) {
            files.push_back(dir + "/map.lock");
            for (const char* base : {"submapinfo", "objinfo", "syminfo"}) {
                files.push_back(dir + "/" + base + ".dir");
                files.push_back(dir + "/" + base + ".pag");
            }
        }
        for (const std::string& f : files) {
            EXPECT_EQ(0660u, modeOf(f).mode) << f << " umask " << mask;
            EXPECT_EQ(kQzGid, modeOf(f).gid) << f;
        }
    }
    EXPECT_EQ(std::vector<std::string>{}, othersWritable(root()));
}

TEST_F(Access, OtherMapsKeepTheUmaskButNeverLetOthersWrite) {
    // With nothing masked, only the database's own choice of modes can keep the write bit from
    // others.
    mode_t saved = umask(0);
    mapinfo* m = createMap("private", nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    umask(022);
    m = createMap("tidy", nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    umask(saved);
    EXPECT_EQ(std::vector<std::string>{}, othersWritable(root()));
    // Under umask 0 a file loses just the others' write bit, 0666 to 0664, and a directory goes
    // from 0777 to 0775. Under 022 the usual 0644 remains.
    EXPECT_EQ(0664u, modeOf(mapDir("private") + "/current/syminfo.pag").mode);
    // Masked with 0777 so that a setgid bit does not count here.
    EXPECT_EQ(0775u, modeOf(mapDir("private") + "/current").mode & 0777);
    EXPECT_EQ(0644u, modeOf(mapDir("tidy") + "/current/syminfo.pag").mode);
    EXPECT_EQ(0660u, modeOf(root() + "/mapinfo.pag").mode) << "the list is the group's";
}

TEST_F(Access, AnOperatorOfTheGroupWorksOnTheDefaultMap) {
    ASSERT_TRUE(haveGroup_);
    mode_t saved = umask(077);
    mapinfo* m = createMap(nullptr, "made by root");
    ASSERT_NE(nullptr, m);
    done(m);
    umask(saved);
    // Each step returns its own number, so a failed expectation shows how far the operator got.
    EXPECT_EQ(0, asOperator(true, [] {
        mapinfo* d = openMap(nullptr, 0);
        // A map that can only be read still opens, so a non-null result is not enough; the flag
        // has to be clear too.
        if (!d || (d->state & mapInfoReadOnly)) return 1;
        objinfo* o = newObjInfo(3, "operator's");
        int rc = storeObjInfo(d, o);
        freeObjInfo(o);
        mapinfo* s = createSnapshot(d, "by operator", nullptr);
        if (rc != 0 || !s) return 2;
        freeMapInfo(s);
        // Needs write access to the root directory and the global list, not just to one map.
        mapinfo* own = createMap("default_operator", nullptr);
        if (!own) return 3;
        return 0;
    }));
    EXPECT_EQ(std::vector<std::string>{}, othersWritable(root()));
}

TEST_F(Access, AnOutsiderCannotReachTheMaps) {
    mapinfo* m = createMap(nullptr, nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    EXPECT_EQ(0, asOperator(false, [] {
        if (openMap(nullptr, 0) || openMap(nullptr, 1)) return 1;
        // Saved at once, before further calls can set another code.
        int code = _QZwMapDBError;
        // Which of the three codes comes depends on where access stops. Another one is returned
        // with 10 added, to stay apart from the step numbers 1 to 3.
        if (code != mapDbCannotRead && code != mapDbCannotCreate && code != mapDbCannotWrite) return 10 + code;
        if (createMap("mine", nullptr)) return 2;
        return listMaps(nullptr) ? 3 : 0;
    }));
}

TEST_F(Access, ReadableButNotWritableMapsOpenReadOnly) {
    ASSERT_TRUE(haveGroup_);
    // Mask 022 leaves the group read access only, and the name "roots" does not get the sharing
    // that default maps get.
    mode_t saved = umask(022);
    mapinfo* m = createMap("roots", nullptr);
    ASSERT_NE(nullptr, m);
    mapinfo* s = createSnapshot(m, "s", nullptr);
    ASSERT_NE(nullptr, s);
    std::string snapDir = s->snapshotDir;
    freeMapInfo(s);
    done(m);
    umask(saved);
    EXPECT_EQ(0, asOperator(true, [snapDir] {
        if (mapAccessLevel("roots", nullptr) != mapAccessReadOnly) return 1;
        mapinfo* list = listMaps(nullptr);
        if (!list || list->accessLevel != mapAccessReadOnly) return 2;
        freeMapInfoList(list);
        // openMapNoLoad refuses the map outright, whereas openMap falls back to a read-only one.
        if (openMapNoLoad("roots") || _QZwMapDBError != mapDbCannotWrite) return 3;
        mapinfo* r = openMap("roots", 0);
        if (!r || !(r->state & mapInfoReadOnly)) return 4;
        if (deleteMap(r) != -1 || _QZwMapDBError != mapDbReadOnly) return 5;
        // A snapshot goes only with read-write access to its map.
        mapinfo* closed = lookupMapInfo(nullptr, "roots");
        if (!closed || deleteSnapshot(closed, snapDir.c_str()) != -1 || _QZwMapDBError != mapDbCannotWrite) return 6;
        return 0;
    }));
}

TEST_F(Access, UnreadableFilesGiveCode4AndNoAccess) {
    ASSERT_TRUE(haveGroup_);
    mapinfo* m = createMap(nullptr, nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    std::string current = mapDir("default") + "/current";
    // One unreadable file of the set is enough to lose access to the whole map.
    ASSERT_EQ(0, chmod((current + "/syminfo.pag").c_str(), 0));
    EXPECT_EQ(0, asOperator(true, [] {
        if (mapAccessLevel(nullptr, nullptr) != mapAccessNone) return 1;
        if (openMap(nullptr, 1) || _QZwMapDBError != mapDbCannotRead) return 10 + _QZwMapDBError;
        return 0;
    }));
}

TEST_F(Access, AReadOnlyGlobalListRefusesCreateDeleteAndRenameWithCode14) {
    ASSERT_TRUE(haveGroup_);
    mapinfo* m = createMap(nullptr, nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    // Takes the group's write bit from the global list alone. The map's own files stay 0660, so
    // the map still opens read-write below, while changes to the list are refused.
    for (const char* f : {"/mapinfo.dir", "/mapinfo.pag"}) ASSERT_EQ(0, chmod((root() + f).c_str(), 0640));
    EXPECT_EQ(0, asOperator(true, [] {
        if (createMap("default_new", nullptr) || _QZwMapDBError != mapDbPermissionDenied) return 1;
        mapinfo* d = openMap(nullptr, 0);
        if (!d || (d->state & mapInfoReadOnly)) return 2;
        if (deleteMap(d) != -1 || _QZwMapDBError != mapDbPermissionDenied) return 3;
        if (renameMap(d, "default_2") != -1 || _QZwMapDBError != mapDbPermissionDenied) return 4;
        return 0;
    }));
    // The refused calls must leave no trace: no directory for the new map, and the old map's files
    // still in place.
    EXPECT_FALSE(exists(mapDir("default_new")));
    EXPECT_TRUE(exists(mapDir("default") + "/current/syminfo.pag"));
}

}  // namespace

namespace {

TEST_F(Access, TheInstallStepMakesTheRootTheGroupsAndTakesAwayOthersWrite) {
    ASSERT_TRUE(haveGroup_);
    // What an older installation may have left.
    mkdir("/usr/QZ/databases", 0777);
    ASSERT_EQ(0, mkdir(root().c_str(), 0777));
    // mkdir's mode is cut by the umask, 0777 to 0755 under 022, so chmod sets the loose mode for
    // certain.
    ASSERT_EQ(0, chmod(root().c_str(), 0777));
    qztest::writeFile(root() + "/mapinfo.pag", "", 0666);
    ASSERT_EQ(0, chmod((root() + "/mapinfo.pag").c_str(), 0666));
    auto r = qztest::runProgram({"/bin/sh", MAPDB_INSTALL_STEP}, "", {"PREFIX=/usr/QZ"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(02770u, modeOf(root()).mode);
    EXPECT_EQ(kQzGid, modeOf(root()).gid);
    // Only the others' write bit goes from the file, 0666 to 0664.
    EXPECT_EQ(0664u, modeOf(root() + "/mapinfo.pag").mode);
    // The databases directory above: sticky, so nobody removes another's.
    EXPECT_EQ(01770u, modeOf("/usr/QZ/databases").mode);
    EXPECT_EQ(kQzGid, modeOf("/usr/QZ/databases").gid);
    // Run again: nothing changes, nothing fails.
    r = qztest::runProgram({"/bin/sh", MAPDB_INSTALL_STEP}, "", {"PREFIX=/usr/QZ"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(02770u, modeOf(root()).mode);
    // Maps made below it are the group's.
    mapinfo* m = createMap("tidy", nullptr);
    ASSERT_NE(nullptr, m);
    done(m);
    // "tidy" is no default map, so this checks that the group reaches ordinary maps as well.
    EXPECT_EQ(kQzGid, modeOf(mapDir("tidy")).gid);
}

}  // namespace
