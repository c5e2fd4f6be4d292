// The watch of a store's files tells every change that a look-up of the
// files' stamps by name would find, and nothing of other entries.
#include "store_watch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

// Each test builds its files under a directory of its own, and the destructor removes the whole
// tree, including folders a case has renamed within it.
struct Scratch {
    std::string root;
    Scratch() {
        char tmpl[] = "/tmp/storewatchXXXXXX";
        // mkdtemp writes the final name over the X's, so tmpl has to be a writable array. On
        // failure root is empty, and the tests assert against that before they build paths, since
        // "" + "/db" would name a folder at the top of the file system.
        root = mkdtemp(tmpl) ? tmpl : "";
    }
    ~Scratch() { (void)!system(("rm -rf '" + root + "'").c_str()); }
};

// A failed ASSERT here returns from this helper only, so the caller runs on with the failure
// recorded. Truncating and writing may raise several notes, which is why the tests compare values
// of changes() for inequality and never count them.
void writeFile(const std::string& path, const char* text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ssize_t(strlen(text)), write(fd, text, strlen(text)));
    close(fd);
}

TEST(StoreWatch, EveryChangeOfAWatchedNameIsToldAndOthersAreNot) {
    struct Case {
        const char* what;
        bool told;
        std::function<void(const std::string& dir)> change;
    } cases[] = {
        {"a write of the file", true, [](const std::string& d) { writeFile(d + "/db/topo/a.pag", "more"); }},
        {"a write of the other file", true, [](const std::string& d) { writeFile(d + "/db/topo/b.pag", "more"); }},
        {"a new time stamp", true,
         [](const std::string& d) {
             // Both times become one second after the epoch while the contents stay as they were,
             // so only the stamp can give this change away.
             struct timeval t[2] = {{1, 0}, {1, 0}};
             ASSERT_EQ(0, utimes((d + "/db/topo/a.pag").c_str(), t));
         }},
        {"the file replaced by a rename", true,
         [](const std::string& d) {
             // The new contents are written under an unwatched name, so a.pag itself is never
             // opened for writing. Only the rename onto its name can tell the change.
             writeFile(d + "/db/topo/new", "other");
             ASSERT_EQ(0, rename((d + "/db/topo/new").c_str(), (d + "/db/topo/a.pag").c_str()));
         }},
        {"a folder on the way replaced", true,
         [](const std::string& d) {
             // The old files live on unchanged under old/topo, but their watched paths no longer
             // lead anywhere: the new db is empty.
             ASSERT_EQ(0, rename((d + "/db").c_str(), (d + "/old").c_str()));
             ASSERT_EQ(0, mkdir((d + "/db").c_str(), 0700));
         }},
        {"the file removed", true, [](const std::string& d) { ASSERT_EQ(0, unlink((d + "/db/topo/a.pag").c_str())); }},
        {"another file of the folder written", false,
         [](const std::string& d) { writeFile(d + "/db/topo/c.pag", "more"); }},
        {"a file beside a folder on the way written", false,
         [](const std::string& d) {
             // The first write creates the file and the second alters an existing one, so both
             // kinds of note are tried.
             writeFile(d + "/db/objects.db", "data");
             writeFile(d + "/db/objects.db", "more");
         }},
        {"another entry of a folder on the way", false,
         [](const std::string& d) { ASSERT_EQ(0, mkdir((d + "/db/else").c_str(), 0700)); }},
        {"a read of the file", false,
         [](const std::string& d) {
             char buf[8];
             int fd = ::open((d + "/db/topo/a.pag").c_str(), O_RDONLY);
             ASSERT_GE(fd, 0);
             (void)!read(fd, buf, sizeof buf);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        Scratch s;
        ASSERT_FALSE(s.root.empty());
        ASSERT_EQ(0, mkdir((s.root + "/db").c_str(), 0700));
        ASSERT_EQ(0, mkdir((s.root + "/db/topo").c_str(), 0700));
        // c.pag has to exist before the watch starts, so that its case tests a write and not a
        // creation.
        for (const char* f : {"a.pag", "b.pag", "c.pag"}) writeFile(s.root + "/db/topo/" + f, "data");
        StoreWatch w;
        ASSERT_TRUE(w.watch({s.root + "/db/topo/a.pag", s.root + "/db/topo/b.pag"})) << c.what;
        const uint64_t before = w.changes();
        ASSERT_NE(0u, before) << c.what;
        EXPECT_EQ(before, w.changes()) << c.what << ": told of a change before any";
        c.change(s.root);
        const uint64_t after = w.changes();
        // A watch that ended tells nothing (0): its owner looks the files up.
        if (c.told) EXPECT_TRUE(after == 0 || after != before) << c.what;
        else EXPECT_EQ(before, after) << c.what;
        // A watch that goes on tells a later write, of the file as it is now.
        if (w.active()) {
            // After the removal case this creates a.pag anew. After the replaced folder there is
            // no db/topo to write into, so that case passes only if the watch has ended.
            writeFile(s.root + "/db/topo/a.pag", "later");
            EXPECT_NE(after, w.changes()) << c.what << ": a write after it";
        }
    }
}

// More notes than the kernel queues, with no read between them: the lost
// notes count as a change, and the watch goes on telling later ones.
TEST(StoreWatch, NotesLostToAFullQueueAreAChangeAndTheWatchGoesOn) {
    Scratch s;
    ASSERT_FALSE(s.root.empty());
    const std::string a = s.root + "/a.pag", b = s.root + "/b.pag";
    writeFile(a, "data");
    writeFile(b, "data");
    StoreWatch w;
    ASSERT_TRUE(w.watch({a, b}));
    const uint64_t before = w.changes();
    long queued = 16384;
    if (FILE* f = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(f, "%ld", &queued) != 1) queued = 16384;
        fclose(f);
    }
    // Writes of two files in turn: notes of one name after another are not
    // merged into one.
    int fa = ::open(a.c_str(), O_WRONLY), fb = ::open(b.c_str(), O_WRONLY);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    // With 16384 this makes 16385 rounds of two writes, 32770 in all, about twice the limit.
    // Calling changes() inside the loop could drain the queue and keep it from overflowing.
    for (long k = 0; k <= queued; ++k) {
        ASSERT_EQ(1, pwrite(fa, "x", 1, 0));
        ASSERT_EQ(1, pwrite(fb, "x", 1, 0));
    }
    close(fa);
    close(fb);
    const uint64_t after = w.changes();
    EXPECT_TRUE(w.active());
    EXPECT_NE(before, after);
    // An equal second answer shows that the first call left no queued notes behind to be told
    // later.
    EXPECT_EQ(after, w.changes());
    writeFile(a, "again");
    EXPECT_NE(after, w.changes());
}

TEST(StoreWatch, ARelativeOrMissingNameWatchesNothing) {
    StoreWatch w;
    EXPECT_FALSE(w.watch({"relative/a.pag"}));
    EXPECT_FALSE(w.active());
    EXPECT_EQ(0u, w.changes());
    // The same object is tried again after a refused watch, this time with an absolute path whose
    // folders don't exist.
    EXPECT_FALSE(w.watch({"/nonexistent-folder-of-the-test/x/a.pag"}));
    EXPECT_FALSE(w.active());
}

}  // namespace
