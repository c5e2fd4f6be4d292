// The installation steps that act inside a directory others may make names
// in (the sticky databases directory of group qz, the credential engine's
// ticket root, the group's map databases and SNMP configuration database,
// an older installation's profiles):
// - on a tree an earlier installation left, what a member of qz put at the
//   name of root's directory beforehand, a link to a directory of root's
//   elsewhere or a directory of its own, is never followed; root's
//   directory is made in its place and the outside one keeps its owner and
//   mode;
// - a member re-planting links at that name while a first installation
//   runs does not stop the step;
// - a member swapping its own files with links to root's files, or giving
//   one of root's files a second name there, while the steps change modes
//   and owners, changes no file outside its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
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

// A first installation's steps that make root's directory at a name while
// a member's loops re-plant a link, a FIFO or a directory there whenever it
// is free, the names a thing planted there could be moved to made first by
// the member: each run of the step ends well with root's directory in
// place, and nothing the links point to changes.
TEST(InstallSharedDirectories, AMemberReplantingTheNameDoesNotStopTheStep) {
    const std::vector<Step> steps = {
        kSteps[0], kSteps[1], {"46-map-program.sh", "databases/defmap", 02770, true}, kSteps[2], kSteps[3], kSteps[4],
    };
    for (const Step& s : steps) {
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(s.script) + " run " + std::to_string(run));
            earlierInstallation();
            if (HasFatalFailure()) return;
            qztest::writeFile(qztest::kRootOnly, qztest::kRootOnlyText, 0600);
            unlink(qztest::kNowhere);
            const std::string dir = kPrefix + "/" + s.dir;
            if (run % 2 == 1) {
                ASSERT_EQ(0, qztest::blockAsideNames(dir, {}));
            }
            qztest::RunResult r;
            long planted = 0;
            {
                qztest::Replanters loops(dir, 3);
                ASSERT_TRUE(loops.ok());
                r = qztest::runProgram({"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + s.script}, "",
                                       {"PREFIX=" + kPrefix, "BUILD=" QZ_BUILD_DIR});
                planted = loops.stop();
            }
            EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
            struct stat made {};
            ASSERT_EQ(0, lstat(dir.c_str(), &made)) << r.err;
            EXPECT_TRUE(S_ISDIR(made.st_mode));
            EXPECT_EQ(0u, made.st_uid) << r.err;
            EXPECT_EQ(s.mode, made.st_mode & 07777);
            EXPECT_EQ(s.groupQz ? qztest::kPlantingGroup : 0u, made.st_gid);
            EXPECT_TRUE(qztest::linkTargetsUntouched());
            EXPECT_GT(planted, 0) << "the member's loops planted nothing";
            ASSERT_EQ(0, system(("rm -rf " + kPrefix + "/databases " + kPrefix + "/security " + kOutside).c_str()));
        }
    }
}

// The files a member's link may point to: root's setuid program, root's
// secret, root's file of the group, and, on the prefix's own file system
// (where a second name can be made), a file of root's that everybody may
// write, which a member may give another name.
struct Target {
    const char* path;
    mode_t mode;
    bool groupQz;
};
const std::vector<Target> kTargets = {
    {"/tmp/qz-root-program", 04755, false},
    {"/tmp/qz-root-secret", 0600, false},
    {"/tmp/qz-root-group-file", 0640, true},
};
const Target kLinkable = {"/usr/QZ/conf/qz-root-notes", 0666, false};

std::string statOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "absent";
    char text[64];
    snprintf(text, sizeof text, "%o %u:%u", unsigned(st.st_mode), unsigned(st.st_uid), unsigned(st.st_gid));
    return text;
}

struct SwapStep {
    const char* script;
    const char* dir;  // below the prefix: where the member swaps
    // The member's files there, each swapped with a link of its own to a
    // target in turn ("fifo": with a FIFO, which the step must not wait
    // on), and the name it gives root's linkable file ("" none).
    std::vector<const char*> files;
    const char* secondName;
    std::function<void()> earlier;  // the tree an earlier installation left, beyond the shared directories
    bool mustSucceed;               // false: the step may stop (the store refuses a link at its name)
};

void makeDir(const std::string& path, mode_t mode, gid_t group) {
    ASSERT_EQ(0, system(("mkdir -p '" + path + "'").c_str()));
    mkdirOwned(path, mode, group);
}

const std::vector<SwapStep>& swapSteps() {
    static const std::vector<SwapStep> steps = {
        {"42-map-database.sh", "databases/maps", {"map1", "map2", "map3", "fifo"}, "notes", [] {
             makeDir(kPrefix + "/databases/maps", 02770, qztest::kPlantingGroup);
         }, true},
        {"46-map-program.sh", "databases/defmap", {"map1", "new\nline", "blank "}, "notes", [] {
             makeDir(kPrefix + "/databases/defmap", 02770, qztest::kPlantingGroup);
         }, true},
        {"50-snmp-conf.sh", "conf/qzsnmp.conf_db", {"a.pag", "b.dir", "c.pag"}, "notes.pag", [] {
             makeDir(kPrefix + "/conf/qzsnmp.conf_db", 02770, qztest::kPlantingGroup);
             qztest::writeFile(kPrefix + "/conf/qzsnmp.conf_db/nodedb.pag", "", 0660);
         }, true},
        {"68-topo-schema.sh", "databases", {"topology.db"}, "", [] {
             qztest::writeFile(kPrefix + "/conf/dbconf.dat", "QDL\n\n\nzorvane@test\n\n\n0\n", 0640);
             qztest::writeFile(kPrefix + "/conf/qdl.conf", "zorvane@test sqlite:" + kPrefix + "/databases/topology.db\n",
                               0640);
         }, false},
        // An older installation's profiles, group-writable: a member that
        // was inside keeps its directory open when the step closes the way.
        {"70-security.sh", "security/de/Users/team", {"alice", "bob", "carol"}, "", [] {
             makeDir(kPrefix + "/security/de/Users/team", 02770, qztest::kPlantingGroup);
             mkdirOwned(kPrefix + "/security/de/Users", 02770, qztest::kPlantingGroup);
         }, true},
    };
    return steps;
}

// A member's loop that swaps its file with its link in dir, opened once
// (while the member may still enter it); the loop writes a byte on ready
// once it holds the directory.
pid_t exchangeLoop(const std::string& dir, const std::string& file, const std::string& link, int ready) {
    return qztest::loopAsMember([dir, file, link, ready, fd = -1]() mutable {
        if (fd < 0) {
            fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || write(ready, "r", 1) != 1) _exit(1);
        }
        renameat2(fd, file.c_str(), fd, link.c_str(), RENAME_EXCHANGE);
    });
}

TEST(InstallSharedDirectories, AMembersExchangeLoopChangesNoFileOutsideItsOwn) {
    for (const SwapStep& s : swapSteps()) {
        SCOPED_TRACE(s.script);
        earlierInstallation();
        if (HasFatalFailure()) return;
        s.earlier();
        if (HasFatalFailure()) return;
        for (const Target& t : kTargets) {
            qztest::writeFile(t.path, "root's\n", t.mode);
            ASSERT_EQ(0, chown(t.path, 0, t.groupQz ? qztest::kPlantingGroup : 0));
            ASSERT_EQ(0, chmod(t.path, t.mode));
        }
        qztest::writeFile(kLinkable.path, "root's notes\n", kLinkable.mode);
        ASSERT_EQ(0, chmod(kLinkable.path, kLinkable.mode));
        std::map<std::string, std::string> before;
        for (const Target& t : kTargets) before[t.path] = statOf(t.path);
        before[kLinkable.path] = statOf(kLinkable.path);

        const std::string dir = kPrefix + "/" + s.dir;
        ASSERT_EQ(0, qztest::asMemberOf(qztest::kPlantingGroup, [&] {
                      for (size_t i = 0; i < s.files.size(); ++i) {
                          const std::string f = dir + "/" + s.files[i];
                          const int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                          if (fd < 0 || fchmod(fd, i % 2 ? 0666 : 04777) != 0) return 1;
                          close(fd);
                          const std::string partner = f + ".link";
                          if (std::string(s.files[i]) == "fifo" ? mkfifo(partner.c_str(), 0666) != 0
                                                                 : symlink(kTargets[i % kTargets.size()].path,
                                                                           partner.c_str()) != 0)
                              return 2;
                      }
                      if (*s.secondName && link(kLinkable.path, (dir + "/" + s.secondName).c_str()) != 0) return 3;
                      return 0;
                  }));
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        std::vector<pid_t> loops;
        for (const char* f : s.files) {
            loops.push_back(exchangeLoop(dir, f, std::string(f) + ".link", ready[1]));
            ASSERT_GT(loops.back(), 0);
        }
        for (size_t n = 0; n < loops.size(); ++n) {
            char c;
            ASSERT_EQ(1, read(ready[0], &c, 1)) << "a member's loop did not start";
        }
        int failed = 0;
        std::string lastErr;
        for (int run = 0; run < 20; ++run) {
            const qztest::RunResult r =
                qztest::runProgram({"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + s.script}, "",
                                   {"PREFIX=" + kPrefix, "BUILD=" QZ_BUILD_DIR, "ZELTA=/tmp/no-gxqcfg"});
            if (r.exitCode() != 0) {
                ++failed;
                lastErr = r.out + r.err;
            }
        }
        for (pid_t loop : loops) {
            kill(loop, SIGKILL);
            qztest::eventually([loop] { return !qztest::processAlive(loop); }, 10000);
        }
        close(ready[0]);
        close(ready[1]);
        for (const auto& [path, was] : before) EXPECT_EQ(was, statOf(path)) << path << " changed";
        if (s.mustSucceed) {
            EXPECT_EQ(0, failed) << lastErr;
        }
        ASSERT_EQ(0, system(("rm -rf " + kPrefix + "/databases " + kPrefix + "/security " + kPrefix +
                             "/conf/qzsnmp.conf_db " + kPrefix + "/conf/dbconf.dat " + kPrefix + "/conf/qdl.conf " +
                             kLinkable.path + " /tmp/qz-root-*")
                                .c_str()));
    }
}

}  // namespace
