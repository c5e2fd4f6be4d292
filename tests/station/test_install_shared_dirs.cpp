// The installation steps that make a directory of root's inside one others
// may make names in (the sticky databases directory of group qz, the
// credential engine's ticket root), on a tree an earlier installation left:
// what a member of qz put at the directory's name beforehand, a link to a
// directory of root's elsewhere or a directory of its own, is never
// followed; root's directory is made in its place and the outside one keeps
// its owner and mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "planted.h"
#include "qztest.h"

namespace {

const std::string kPrefix = "/usr/QZ";
const std::string kOutside = "/tmp/outside-directory";

struct Step {
    const char* script;
    const char* dir;  // below the prefix
    mode_t mode;
    bool groupQz;
};

const std::vector<Step> kSteps = {
    {"30-credential-engine.sh", "security/engine/tkt/service", 0700, false},
    {"42-map-database.sh", "databases/maps", 02770, true},
    {"69-snmp-collect.sh", "databases/snmpCollect", 0750, true},
    {"74-paging.sh", "databases/pager", 0750, false},
    {"82-ulvo.sh", "databases/ULVO", 0755, false},
};

void mkdirOwned(const std::string& path, mode_t mode, gid_t group) {
    mkdir(path.c_str(), mode);
    ASSERT_EQ(0, chown(path.c_str(), 0, group)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

// The shared directories as an installation leaves them, and root's
// directory outside with a mode and group no step gives.
void earlierInstallation() {
    ASSERT_TRUE(qztest::overlayGroup("qz", qztest::kPlantingGroup));
    mkdirOwned(kPrefix + "/conf", 0755, 0);
    mkdirOwned(kPrefix + "/databases", 01770, qztest::kPlantingGroup);
    mkdirOwned(kPrefix + "/security", 0750, qztest::kPlantingGroup);
    mkdirOwned(kPrefix + "/security/engine", 0751, qztest::kPlantingGroup);
    mkdirOwned(kPrefix + "/security/engine/tkt", 01777, 0);
    mkdirOwned(kOutside, 0711, 0);
}

TEST(InstallSharedDirectories, WhatAMemberPutAtTheNameIsNeverFollowed) {
    struct Planted {
        const char* what;
        bool directory;
    };
    for (const Planted p : {Planted{"a link to root's directory elsewhere", false},
                            Planted{"a directory of the member's", true}}) {
        for (const Step& s : kSteps) {
            SCOPED_TRACE(std::string(p.what) + " at " + s.dir + " (" + s.script + ")");
            earlierInstallation();
            if (HasFatalFailure()) return;
            const std::string dir = kPrefix + "/" + s.dir;
            ASSERT_EQ(0, qztest::asMemberOf(qztest::kPlantingGroup, [&] {
                          return p.directory ? mkdir(dir.c_str(), 0777) : symlink(kOutside.c_str(), dir.c_str());
                      }));
            const qztest::RunResult r =
                qztest::runProgram({"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + s.script}, "",
                                   {"PREFIX=" + kPrefix, "BUILD=" QZ_BUILD_DIR});
            EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
            struct stat out {}, made {};
            ASSERT_EQ(0, lstat(kOutside.c_str(), &out));
            EXPECT_EQ(0711u, out.st_mode & 07777) << "the step followed the link\n" << r.err;
            EXPECT_EQ(0u, out.st_gid);
            ASSERT_EQ(0, lstat(dir.c_str(), &made)) << r.err;
            EXPECT_TRUE(S_ISDIR(made.st_mode));
            EXPECT_EQ(0u, made.st_uid) << "the member's directory was taken as root's";
            EXPECT_EQ(s.mode, made.st_mode & 07777);
            EXPECT_EQ(s.groupQz ? qztest::kPlantingGroup : 0u, made.st_gid);
            if (p.directory) {
                EXPECT_NE(std::string::npos, r.err.find("was a directory of another user's")) << r.err;
            }
            ASSERT_EQ(0, system(("rm -rf " + kPrefix + "/databases " + kPrefix + "/security " + kOutside).c_str()));
        }
    }
}

}  // namespace
