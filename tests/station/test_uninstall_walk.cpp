// make uninstall and its purge on a tree in which other users made names:
// the tree is walked by descriptors, so no name they chose (a newline that
// makes two paths of one, a trailing blank, a leading dash), no directory
// they swap for a link to an outside one while the walk runs, and no mount
// made while it runs (in another mount namespace, or here below a station
// directory), no file system mounted right under the prefix that is not one
// of the station's directories, and no nest of directories however deep
// costs anything outside the prefix, on another file system, or of the data
// a plain uninstall keeps.
// The tree is a stand-in station on the test's private /usr/QZ; its
// trace command is the moment, after the uninstall has looked at the tree
// and before it walks it, at which a row makes its mount.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "planted.h"
#include "qztest.h"

namespace {

const std::string kPrefix = "/usr/QZ";
const std::string kTickets = kPrefix + "/security/engine/tkt";
const std::string kLog = kPrefix + "/log";
// Root's file and directory outside the prefix that the planted names aim at.
const std::string kVictim = "/tmp/victim";
const std::string kOutside = "/tmp/outside";
const std::string kHook = "/tmp/walk-hook";
const std::string kHolder = "/tmp/walk-holder";
constexpr int kOutsideFiles = 40;
// Root's kept maps, on the tree's own file system.
const std::string kKeptMaps = kPrefix + "/databases/maps";
// A directory of root's in /etc, which a row binds right under the prefix.
const std::string kEtcDir = "/etc/qz-walk-disk";
const std::string kFontAlias = "/etc/X11/fonts/misc/qz-station.alias";

void mkdirOwned(const std::string& path, mode_t mode, gid_t group = 0) {
    ASSERT_EQ(0, mkdir(path.c_str(), mode)) << path;
    ASSERT_EQ(0, chown(path.c_str(), 0, group)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

// A station as installed, as far as the uninstall looks at it: its programs
// (the tree walker, a trace command that runs the row's hook when it is
// stopped), the shared log directory, the scratch directory, the ticket
// directory everyone writes in, data and configuration.
void standInStation() {
    ASSERT_EQ(0, system(("find " + kPrefix + " -mindepth 1 -maxdepth 1 -exec rm -rf {} +").c_str()));
    mkdirOwned(kPrefix + "/bin", 0755);
    ASSERT_EQ(0, system(("cp " QZ_BUILD_DIR "/bin/qzrmtree " + kPrefix + "/bin/").c_str()));
    qztest::writeFile(kPrefix + "/bin/tracectl",
                      "#!/bin/sh\n[ \"$1\" != -sp ] || [ ! -x " + kHook + " ] || exec " + kHook + "\nexit 0\n", 0755);
    ASSERT_TRUE(qztest::plantableDirectory(kLog));
    mkdirOwned(kPrefix + "/tmp", 01770, qztest::kPlantingGroup);
    mkdirOwned(kPrefix + "/security", 0750, qztest::kPlantingGroup);
    mkdirOwned(kPrefix + "/security/engine", 0755);
    mkdirOwned(kTickets, 01777);
    mkdirOwned(kPrefix + "/databases", 01770, qztest::kPlantingGroup);
    mkdirOwned(kPrefix + "/conf", 0755);
    qztest::writeFile(kPrefix + "/conf/qzsuf", "conf\n");
    qztest::writeFile(kPrefix + "/databases/kept.map", "mine\n", 0660);
    qztest::writeFile(kLog + "/trapd.log", "root's log\n", 0640);
    qztest::writeFile(kVictim, "root's own\n", 0600);
    mkdir(kOutside.c_str(), 0755);
    for (int i = 0; i < kOutsideFiles; ++i)
        qztest::writeFile(kOutside + "/f" + std::to_string(i), "outside\n", 0600);
}

int filesLeftIn(const std::string& dir) {
    int n = 0;
    for (int i = 0; i < kOutsideFiles; ++i) n += qztest::readFile(dir + "/f" + std::to_string(i)) == "outside\n";
    return n;
}
int outsideFilesLeft() { return filesLeftIn(kOutside); }

void keptMaps() {
    mkdirOwned(kKeptMaps, 0770, qztest::kPlantingGroup);
    for (int i = 0; i < kOutsideFiles; ++i)
        qztest::writeFile(kKeptMaps + "/f" + std::to_string(i), "outside\n", 0600);
}

// Makes the names as the user nobody (with the group qz, as a member).
int asMember(const std::function<int()>& f) { return qztest::asMemberOf(qztest::kPlantingGroup, f); }

int makeFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "w");
    return f && fclose(f) == 0 ? 0 : 1;
}

// A name of two lines whose second is a path of root's outside the tree:
// the directory "a\n", in it "/tmp", in that the victim's name.
int twoLineName(const std::string& dir) {
    const std::string a = dir + "/a\n";
    return mkdir(a.c_str(), 0777) || mkdir((a + "/tmp").c_str(), 0777) || makeFile(a + kVictim);
}

// A directory of the user's that a loop of the user's swaps, again and
// again, for a link to a directory of root's (outside the tree, or kept
// data on the tree's own file system) with files of the same names; the
// loop's pid (it runs until killed).
pid_t swappingLoop(const std::string& dir, const std::string& target = kOutside) {
    const std::string d = dir + "/d", aside = dir + "/d.x";
    const int made = asMember([&] {
        if (mkdir(d.c_str(), 0777) != 0) return 1;
        for (int i = 0; i < kOutsideFiles; ++i)
            if (makeFile(d + "/f" + std::to_string(i)) != 0) return 1;
        return 0;
    });
    if (made != 0) return -1;
    return qztest::loopAsMember([d, aside, target] {
        if (rename(d.c_str(), aside.c_str()) != 0) return;
        symlink(target.c_str(), d.c_str());
        // The link stays a while, as a user's loop would keep it.
        struct stat st {};
        for (int k = 0; k < 2000; ++k) lstat(d.c_str(), &st);
        unlink(d.c_str());
        rename(aside.c_str(), d.c_str());
    });
}

struct Case {
    const char* what;
    bool purge;
    int runs;
    // Plants before the uninstall starts; may start loops (their pids in *loops).
    std::function<void(std::vector<pid_t>* loops)> plant;
    // The trace command's hook: a shell script run as root once the
    // uninstall looked at the tree and stopped the station ("" for none).
    std::string hook;
    std::function<void(const qztest::RunResult& r)> check;
};

// The plain uninstall removed everything but the kept data.
void removedButKept(const qztest::RunResult& r) {
    EXPECT_EQ(0, r.exitCode()) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("The station is stopped and removed from /usr/QZ.\n")) << r.out;
    EXPECT_EQ(0u, qztest::typeAt(kLog)) << r.out;
    EXPECT_EQ(0u, qztest::typeAt(kPrefix + "/bin")) << r.out;
    EXPECT_EQ("mine\n", qztest::readFile(kPrefix + "/databases/kept.map"));
    EXPECT_EQ("conf\n", qztest::readFile(kPrefix + "/conf/qzsuf"));
}

// The purge emptied the prefix (a mount point here: it stays).
void purged(const qztest::RunResult& r) {
    EXPECT_EQ(0, r.exitCode()) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("it is a mount point in this mount namespace.")) << r.out;
    const qztest::RunResult left = qztest::runProgram({"/usr/bin/find", kPrefix, "-mindepth", "1"});
    EXPECT_EQ("", left.out);
}

// The mount of another namespace, made while the uninstall ran, with what it holds.
const char kMountElsewhere[] =
    "#!/bin/sh\n"
    "mkfifo /tmp/walk-ready\n"
    "unshare --mount --propagation private /bin/sh -c 'mount -t tmpfs held /usr/QZ/log/held &&"
    " echo kept >/usr/QZ/log/held/kept; echo up >/tmp/walk-ready; exec sleep 600' </dev/null >/dev/null 2>&1 &\n"
    "echo $! >/tmp/walk-holder\n"
    "read -r _ </tmp/walk-ready\n";
// The same swap by the kernel's exchange of two names, as fast as it goes:
// a directory of the user's (made in `dir`, the user's own) and a link to
// root's directory change places again and again, so that a look at the
// name and an open of it a moment later meet different things. Several
// such loops run side by side.
constexpr int kExchanged = 4;
pid_t exchangingLoop(const std::string& dir, const std::string& target) {
    const std::string d = dir + "/d", link = dir + "/d.x";
    const int made = asMember([&] {
        if (mkdir(dir.c_str(), 0777) != 0 || mkdir(d.c_str(), 0777) != 0 || symlink(target.c_str(), link.c_str()) != 0)
            return 1;
        for (int i = 0; i < kOutsideFiles; ++i)
            if (makeFile(d + "/f" + std::to_string(i)) != 0) return 1;
        return 0;
    });
    if (made != 0) return -1;
    return qztest::loopAsMember([d, link] { renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE); });
}

// Directories nested deeper than any stack of the walk's, each of the
// longest name, as the member makes them (by descriptors: the path is far
// longer than a path may be); a file at the bottom.
int deepNest(const std::string& dir, int levels) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string name(255, 'n');
    for (int i = 0; i < levels && fd >= 0; ++i) {
        const int next = mkdirat(fd, name.c_str(), 0700) == 0 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        close(fd);
        fd = next;
    }
    if (fd < 0) return 1;
    const int file = openat(fd, "bottom", O_WRONLY | O_CREAT | O_EXCL, 0600);
    close(fd);
    return file < 0 || close(file) != 0;
}

// A file system mounted below a station directory here, while it ran.
const char kMountHere[] =
    "#!/bin/sh\n"
    "mount -t tmpfs here /usr/QZ/log/here && echo kept >/usr/QZ/log/here/kept\n";

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"a name with a newline in the ticket directory (PURGE=1)", true, 1,
         [](std::vector<pid_t>*) { ASSERT_EQ(0, asMember([] { return twoLineName(kTickets); })); },
         "", purged},
        {"a name with a newline in the log directory", false, 1,
         [](std::vector<pid_t>*) { ASSERT_EQ(0, asMember([] { return twoLineName(kLog); })); }, "", removedButKept},
        {"names with a trailing blank", false, 1,
         [](std::vector<pid_t>*) {
             ASSERT_EQ(0, asMember([] {
                 return mkdir((kLog + "/trace ").c_str(), 0777) || makeFile(kLog + "/trace /x ") ||
                        makeFile(kPrefix + "/tmp/scratch ");
             }));
         },
         "", removedButKept},
        {"names with a leading dash", true, 1,
         [](std::vector<pid_t>*) {
             ASSERT_EQ(0, asMember([] {
                 return mkdir((kTickets + "/-rf").c_str(), 0777) || makeFile(kTickets + "/-rf/--no-preserve-root") ||
                        makeFile(kLog + "/-f");
             }));
         },
         "", purged},
        {"a directory swapped for a link to an outside one during the walk (PURGE=1)", true, 20,
         [](std::vector<pid_t>* loops) {
             loops->push_back(swappingLoop(kTickets));
             ASSERT_GT(loops->back(), 0);
         },
         "", [](const qztest::RunResult& r) {
             // The loop may keep a name there past the walk's passes; the
             // uninstall then says so. Nothing outside goes either way.
             if (r.exitCode() != 0) {
                 EXPECT_NE(std::string::npos, r.out.find("could not be removed completely")) << r.out;
             }
         }},
        {"a mount made in another mount namespace during the walk", false, 1,
         [](std::vector<pid_t>*) { mkdirOwned(kLog + "/held", 0755); }, kMountElsewhere,
         [](const qztest::RunResult& r) {
             EXPECT_EQ(0, r.exitCode()) << r.out;
             const pid_t holder = std::atoi(qztest::readFile(kHolder).c_str());
             ASSERT_GT(holder, 0) << r.out;
             EXPECT_EQ("kept\n", qztest::readFile("/proc/" + std::to_string(holder) + "/root/usr/QZ/log/held/kept"))
                 << "the other namespace's mount went with the directory\n"
                 << r.out;
             EXPECT_EQ(S_IFDIR, qztest::typeAt(kLog + "/held")) << r.out;
             kill(holder, SIGKILL);
         }},
        {"a file system mounted below a station directory during the walk", false, 1,
         [](std::vector<pid_t>*) { mkdirOwned(kLog + "/here", 0755); }, kMountHere,
         [](const qztest::RunResult& r) {
             EXPECT_EQ(0, r.exitCode()) << r.out;
             EXPECT_EQ("kept\n", qztest::readFile(kLog + "/here/kept")) << r.out;
             EXPECT_NE(std::string::npos,
                       r.out.find("/usr/QZ/log/here stays as it is: another file system is mounted there.\n"))
                 << r.out;
             umount2((kLog + "/here").c_str(), MNT_DETACH);
         }},
        {"a directory of /etc bound right under the prefix, and a station directory on a disk of its own", false,
         1,
         [](std::vector<pid_t>*) {
             mkdirOwned(kEtcDir, 0755);
             qztest::writeFile(kEtcDir + "/passwd.d", "root's in /etc\n", 0644);
             mkdirOwned(kPrefix + "/t9disk", 0755);
             ASSERT_EQ(0, mount(kEtcDir.c_str(), (kPrefix + "/t9disk").c_str(), nullptr, MS_BIND, nullptr));
             mkdirOwned(kPrefix + "/lrf", 0755);
             ASSERT_EQ(0, mount("lrf-disk", (kPrefix + "/lrf").c_str(), "tmpfs", 0, nullptr));
             qztest::writeFile(kPrefix + "/lrf/report", "the station's\n");
         },
         "",
         [](const qztest::RunResult& r) {
             removedButKept(r);
             EXPECT_EQ("root's in /etc\n", qztest::readFile(kEtcDir + "/passwd.d")) << r.out;
             EXPECT_EQ("root's in /etc\n", qztest::readFile(kPrefix + "/t9disk/passwd.d")) << r.out;
             EXPECT_NE(std::string::npos,
                       r.out.find("/usr/QZ/t9disk stays as it is: another file system is mounted there.\n"))
                 << r.out;
             // The station's own directory on its own disk is emptied and stays.
             EXPECT_EQ(S_IFDIR, qztest::typeAt(kPrefix + "/lrf")) << r.out;
             EXPECT_EQ(0u, qztest::typeAt(kPrefix + "/lrf/report")) << r.out;
             EXPECT_EQ(std::string::npos, r.out.find("/usr/QZ/lrf stays")) << r.out;
             umount2((kPrefix + "/t9disk").c_str(), MNT_DETACH);
             umount2((kPrefix + "/lrf").c_str(), MNT_DETACH);
         }},
        {"directories nested 2,100 deep, each of a 255-byte name (PURGE=1)", true, 1,
         [](std::vector<pid_t>*) { ASSERT_EQ(0, asMember([] { return deepNest(kPrefix + "/databases", 2100); })); }, "",
         purged},
        {"a directory swapped for a link to kept data on the tree's own file system during the walk", false, 20,
         [](std::vector<pid_t>* loops) {
             keptMaps();
             for (int k = 0; k < kExchanged; ++k) {
                 loops->push_back(exchangingLoop(kLog + "/x" + std::to_string(k), kKeptMaps));
                 ASSERT_GT(loops->back(), 0);
             }
         },
         "",
         [](const qztest::RunResult& r) {
             EXPECT_EQ(kOutsideFiles, filesLeftIn(kKeptMaps)) << "the walk followed the link into the kept maps\n"
                                                              << r.out;
             if (r.exitCode() != 0) {
                 EXPECT_NE(std::string::npos, r.out.find("could not be removed completely")) << r.out;
             }
         }},
        {"the font alias the installation added outside the tree", false, 1,
         [](std::vector<pid_t>*) {
             ASSERT_EQ(0, system("mkdir -p /etc/X11/fonts/misc"));
             qztest::writeFile(kFontAlias, "courb12 -misc-fixed-bold-r-normal--13-120-75-75-c-80-iso8859-1\n", 0644);
         },
         "",
         [](const qztest::RunResult& r) {
             removedButKept(r);
             EXPECT_NE(std::string::npos,
                       r.out.find("the font alias /etc/X11/fonts/misc/qz-station.alias and its line in the misc "
                                  "fonts' fonts.alias\n(remove the file, then run update-fonts-alias misc);\n"))
                 << r.out;
             unlink(kFontAlias.c_str());
         }},
    };
    return table;
}

TEST(UninstallWalk, NoNameMountOrSwapInTheTreeCostsAnythingOutsideIt) {
    // The test's /usr/QZ/bin shows the build; the stand-in station has
    // programs of its own.
    umount2((kPrefix + "/bin").c_str(), MNT_DETACH);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        for (int run = 0; run < c.runs; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            standInStation();
            if (HasFatalFailure()) return;
            unlink(kHook.c_str());
            unlink("/tmp/walk-ready");
            if (!c.hook.empty()) qztest::writeFile(kHook, c.hook, 0755);
            std::vector<pid_t> loops;
            c.plant(&loops);
            if (HasFatalFailure()) return;
            const qztest::RunResult r =
                qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/uninstall-station.sh", {kPrefix},
                                  {c.purge ? "PURGE=1" : "PURGE=0"}, 120000);
            for (pid_t loop : loops) {
                if (loop <= 0) continue;
                kill(loop, SIGKILL);
                qztest::eventually([loop] { return !qztest::processAlive(loop); }, 10000);
            }
            EXPECT_NE(-1, r.status) << "the uninstall did not end\n" << r.out;
            EXPECT_EQ("root's own\n", qztest::readFile(kVictim)) << r.out;
            EXPECT_EQ(kOutsideFiles, outsideFilesLeft()) << r.out;
            c.check(r);
        }
    }
}

// A plain uninstall, then PURGE=1, both from a clone with no build at all:
// the walker the plain uninstall kept with the data, root's alone, removes
// the rest, itself last. One put there where another could have changed it
// is not run.
TEST(UninstallWalk, PurgeAfterAPlainUninstallNeedsNoBuild) {
    umount2((kPrefix + "/bin").c_str(), MNT_DETACH);
    standInStation();
    if (HasFatalFailure()) return;
    unlink(kHook.c_str());
    const std::string clone = "/tmp/clone-without-build";
    // A clone's tools, without its build.
    ASSERT_EQ(0, system(("mkdir -p " + clone + "/tools && cp " QZ_SOURCE_DIR "/tools/uninstall-station.sh " QZ_SOURCE_DIR
                         "/tools/station-procs.shlib " QZ_SOURCE_DIR "/tools/whole-file.shlib " + clone + "/tools/")
                            .c_str()));
    const std::string script = clone + "/tools/uninstall-station.sh";
    const qztest::RunResult plain = qztest::runScript(script, {kPrefix}, {"PURGE=0"}, 120000);
    removedButKept(plain);
    EXPECT_NE(std::string::npos,
              plain.out.find("  /usr/QZ/uninstall: qzrmtree, which removes them (root's alone)\n"))
        << plain.out;
    struct stat place {}, walker {};
    ASSERT_EQ(0, lstat((kPrefix + "/uninstall").c_str(), &place)) << plain.out;
    EXPECT_EQ(static_cast<mode_t>(S_IFDIR | 0700), place.st_mode);
    EXPECT_EQ(0u, place.st_uid);
    ASSERT_EQ(0, lstat((kPrefix + "/uninstall/qzrmtree").c_str(), &walker));
    EXPECT_TRUE(S_ISREG(walker.st_mode));
    EXPECT_EQ(0u, walker.st_uid);
    EXPECT_EQ(0u, walker.st_mode & 077);

    // Its place opened to others since: the walker there is not run.
    ASSERT_EQ(0, chmod((kPrefix + "/uninstall").c_str(), 0777));
    const qztest::RunResult refused = qztest::runScript(script, {kPrefix}, {"PURGE=1"}, 120000);
    EXPECT_EQ(1, refused.exitCode()) << refused.out;
    EXPECT_NE(std::string::npos, refused.out.find("nothing removed")) << refused.out;
    EXPECT_EQ("mine\n", qztest::readFile(kPrefix + "/databases/kept.map"));
    ASSERT_EQ(0, chmod((kPrefix + "/uninstall").c_str(), 0700));

    const qztest::RunResult purge = qztest::runScript(script, {kPrefix}, {"PURGE=1"}, 120000);
    EXPECT_EQ(0, purge.exitCode()) << purge.out;
    EXPECT_NE(std::string::npos, purge.out.find("Removing /usr/QZ/databases: the maps and the objects\n"))
        << purge.out;
    const qztest::RunResult left = qztest::runProgram({"/usr/bin/find", kPrefix, "-mindepth", "1"});
    EXPECT_EQ("", left.out) << purge.out;
}

}  // namespace
