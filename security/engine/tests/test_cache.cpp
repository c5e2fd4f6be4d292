// The credential cache file: format, lookup, rewrites, destruction, and the
// ownership rules that keep one user's caches away from every other user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_names.h"

namespace {

const char* kRoot = "/tmp/tkt";
// Two ordinary uids: the first owns the caches under test, the second plays the stranger. The
// tests themselves have to start as root to switch to either.
const uid_t kUser = 4242, kOther = 4343;

// Copies the bytes to the heap because the credential that receives them is later released by
// xfree_creds_contents. Empty input gives length 0 and a null pointer.
zelta_data D(const std::string& bytes) {
    zelta_data d = {static_cast<uint32_t>(bytes.size()), nullptr};
    if (!bytes.empty()) {
        d.data = static_cast<char*>(malloc(bytes.size()));
        memcpy(d.data, bytes.data(), bytes.size());
    }
    return d;
}

// The caller owns the result and releases it with xfree_princ, or through the credential it is put
// in.
zelta_principal parse(const char* name) {
    zelta_principal p = nullptr;
    EXPECT_EQ(zelta_parse_name(name, &p), 0);
    return p;
}

// A credential for `reader`; endtime < 0 means no ticket.
zelta_creds creds(const char* reader, int32_t endtime, unsigned char keyByte = 7) {
    zelta_creds c = {};
    c.keyblock.keytype = ZELTA_KEYTYPE_DES;
    c.keyblock.length = 8;
    c.keyblock.contents = static_cast<unsigned char*>(malloc(8));
    // One repeated byte makes the key, so credentials built with different keyByte values can be
    // told apart by key alone.
    memset(c.keyblock.contents, keyByte, 8);
    c.reader = parse(reader);
    // Zero still makes a ticket. The tests use end time 0 for a master that clean-up must not take
    // for outdated, and a small positive value such as 100 for one that is long past.
    if (endtime >= 0) {
        c.ticket_fields = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
        c.ticket_fields->third_party = parse("svc@SEKVO");
        c.ticket_fields->reader_nonce = D("rnonce!!");
        c.ticket_fields->issuer_nonce = D("inonce!!");
        c.ticket_fields->times.endtime = endtime;
        c.ticket_fields->token = D("token!!!");
    }
    return c;
}

// Size of a principal in the file: count, then length and bytes per element.
size_t storedSize(zelta_principal p) {
    // For alice@SEKVO this is 4 for the count, 4 + 5 for the realm and 4 + 5 for the name: 22
    // bytes.
    size_t n = 4;
    for (zelta_principal e = p; e && *e; ++e) n += 4 + (*e)->length;
    return n;
}

// Gives 0 for a missing file as well as for an empty one.
size_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// Takes the time from the engine, so that end times are built on the clock the engine offers
// rather than on a separate reading of the system's.
zelta_timestamp now() {
    zelta_timestamp t = 0;
    get_sync_time(&t);
    return t;
}

// A private engine installation with the ticket root laid out as the install
// step does it, and a child that runs as an ordinary user.
class Cache : public ::testing::Test {
protected:
    void SetUp() override {
        std::string msg = enginetest::installEngineFiles(
            std::string("cacheroot ") + kRoot + "/\nrealm SEKVO\nlooseskew 30\nmaxkeylife 24\n");
        // The user must reach the message file for the configuration defaults.
        chmod(msg.substr(0, msg.rfind('/')).c_str(), 0755);
        ASSERT_EQ(mkdir(kRoot, 01777), 0);
        // mkdir is subject to the umask, so the mode is set again. Everyone may then create a
        // directory in the root, while the sticky bit keeps users from removing each other's.
        chmod(kRoot, 01777);
    }

    // Runs body as kUser (or another uid); returns what it returns.
    static std::string asUser(uid_t uid, const std::function<std::string()>& body) {
        // The switch cannot be undone, hence the child. Groups go first and the user id last,
        // because a process that has given up root may no longer change its groups. A failed
        // switch comes back as text, which no test accepts as its result.
        auto r = enginetest::inChild([&] {
            if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
                return std::string("cannot change user");
            return body();
        });
        return r.value;
    }

    // Uid 4242 gives /tmp/tkt/u4242. Root does not follow this pattern; its directory is checked
    // in NamingAndSearch.
    static std::string userDir(uid_t uid) { return std::string(kRoot) + "/u" + std::to_string(uid); }
};

std::string rcText(zelta_error_code rc) { return "rc=" + std::to_string(rc); }

}  // namespace

// Follows one cache from creation to a second lookup. The body returns early with a text where
// going on makes no sense and collects the other differences in out, so that one run reports
// several of them.
TEST_F(Cache, FileFormatAndSequentialReads) {
    std::string result = asUser(kUser, []() -> std::string {
        std::string out;
        zelta_ccache* h = nullptr;
        zelta_error_code rc = zelta_fcc_resolve(ZELTA_FCC_CREATE, &h, nullptr, "alice@SEKVO");
        if (rc) return rcText(rc);
        // A new principal cache: "K", five digits of the pid, five counter characters.
        std::string name = h->filename;
        std::string base = name.substr(name.rfind('/') + 1);
        if (name.rfind(userDir(kUser) + "/K", 0) != 0 || base.size() != 11) return "name " + name;

        zelta_principal owner = parse("alice@SEKVO");
        // The negative end time leaves the master without a ticket, so its record ends with the
        // single byte that follows the reader.
        zelta_creds master = creds("alice@SEKVO", -1, 1);
        if ((rc = zelta_fcc_initialize(h, owner, &master, nullptr))) return rcText(rc);
        struct stat st;
        stat(h->filename, &st);
        if ((st.st_mode & 07777) != 0600 || st.st_uid != kUser) return "mode or owner";
        std::string bytes = qztest::readFile(h->filename);
        // The key takes 2 + 4 + 8 bytes, the reader 22 and the final byte 1, together 37. With the
        // 6-byte header, the 22-byte owner and an 11-byte null record for the absent old master,
        // the file has 6 + 22 + 37 + 11 = 76 bytes.
        size_t record1 = 2 + 4 + 8 + storedSize(master.reader) + 1;
        if (bytes.size() != 6 + storedSize(owner) + record1 + 11) return "size " + std::to_string(bytes.size());
        if (bytes.substr(0, 2) != "\x57\x1d") return "magic";

        zelta_creds m = {}, old = {};
        // The master and the old master are the first two records. An old master that was not
        // given still has its place, and comes back with every field zero.
        if ((rc = zelta_fcc_retrieve_mcreds(h, &m, &old))) return rcText(rc);
        if (!zelta_creds_compare(&m, &master)) out += " master differs";
        if (old.keyblock.length || old.reader || old.ticket_fields || old.keyblock.keytype) out += " old not null";
        xfree_creds_contents(&m);
        xfree_creds_contents(&old);

        // Appended credentials come back in order; the lookup skips outdated ones.
        zelta_creds late = creds("bob@SEKVO", now() + 30), good = creds("bob@SEKVO", now() + 3600, 9);
        // Both are for bob, and the outdated one goes in first. It ends 30 seconds from now, which
        // is no more than the configured looseskew of 30, so it counts as outdated before its end
        // time is reached.
        if ((rc = zelta_fcc_store_creds(h, &late)) || (rc = zelta_fcc_store_creds(h, &good))) return rcText(rc);
        zelta_fcc_cursor cur = {0};
        zelta_creds c = {};
        int count = 0;
        zelta_fcc_start_seq_get(h, &cur);
        while ((rc = zelta_fcc_next_cred(h, &cur, &c)) == 0) {
            ++count;
            xfree_creds_contents(&c);
        }
        // The four records are the master, the null old master and bob's two. Requiring the
        // end-of-file code as well keeps a read error after the fourth record from passing as a
        // normal end.
        if (rc != GXQ_E_FCC_EOF || count != 4) out += " sequence " + std::to_string(count);
        zelta_keyblock key = {};
        zelta_ticket* t = nullptr;
        zelta_timestamp end = 0;
        if ((rc = zelta_fcc_retrieve_simple(h, good.reader, nullptr, &key, &t, &end))) return rcText(rc);
        // Key byte 9 belongs to the good credential and 7 to the late one, so the key shows which
        // of the two was returned.
        if (!zelta_key_compare(&key, &good.keyblock) || end != good.ticket_fields->times.endtime ||
            !zelta_ticket_compare(t, good.ticket_fields))
            out += " lookup found the wrong credential";
        xfree_keyblock_contents(&key);
        xfree_ticket(t);
        zelta_principal nobody = parse("carol@SEKVO");
        if (zelta_fcc_retrieve_simple(h, nobody, nullptr, &key, &t, &end) != GXQ_E_FCC_NO_CREDS) out += " carol";
        xfree_princ(nobody);

        // The cache is found again by its owner.
        zelta_ccache* again = nullptr;
        // Without the create flag the engine has to search the user's directory for a cache of
        // this owner, and must arrive at the same file name.
        if ((rc = zelta_fcc_resolve(0, &again, nullptr, "alice@SEKVO"))) return rcText(rc);
        if (std::string(again->filename) != name) out += " found " + std::string(again->filename);
        zelta_fcc_free(again);
        xfree_creds_contents(&late);
        xfree_creds_contents(&good);
        xfree_creds_contents(&master);
        xfree_princ(owner);
        zelta_fcc_free(h);
        return out.empty() ? "ok" : out;
    });
    EXPECT_EQ(result, "ok");
    struct stat st;
    // Nothing in the test made this directory, so its owner and mode are what the engine chose
    // when the cache was created.
    ASSERT_EQ(lstat(userDir(kUser).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Cache, DamagedFilesAreRefused) {
    std::string result = asUser(kUser, []() -> std::string {
        std::string out;
        char dir[512];
        // SetUp made only the ticket root, so this call has to leave the user's directory in place
        // for the files written below.
        if (zelta_fcc_user_dir(kRoot, dir, sizeof dir)) return std::string("user dir");
        std::string path = std::string(dir) + "/U" + std::to_string(kUser);
        zelta_ccache* h = nullptr;
        // The handle is tied to the path, not to an open file, so one handle serves while the
        // content is replaced between the calls.
        zelta_fcc_resolve(0, &h, path.c_str(), nullptr);
        zelta_principal owner = parse("alice@SEKVO");
        zelta_principal p = nullptr;
        int32_t skew = 0;
        zelta_fcc_cursor cur = {0};

        // The two magic bytes are swapped. With 42 bytes the file is longer than a header, so the
        // refusal cannot come from its length.
        qztest::writeFile(path, std::string("\x1d\x57", 2) + std::string(40, '\0'), 0600);
        for (zelta_error_code rc : {zelta_fcc_get_principal(h, &p), zelta_fcc_get_skew(h, &skew),
                                    zelta_fcc_start_seq_get(h, &cur)})
            if (rc != GXQ_E_FCC_MAGIC) out += " magic " + rcText(rc);

        qztest::writeFile(path, std::string("\x57\x1d\0\0", 4), 0600);   // shorter than its header
        if (zelta_fcc_get_principal(h, &p) != GXQ_E_FCC_EOF) out += " short";

        // A header whose owner claims more bytes than the file holds.
        qztest::writeFile(path, std::string("\x57\x1d\0\0\0\0\x01\0\0\0\xff\xff\xff\x7f", 14), 0600);
        // The 14 bytes are a full header, a count of 1 and an item length of 0x7fffffff. The
        // reader must report the end of the file instead of relying on that length.
        if (zelta_fcc_get_principal(h, &p) != GXQ_E_FCC_EOF) out += " long item";

        zelta_creds master = creds("alice@SEKVO", 0);
        // Initializing replaces the damaged content, which gives the next step a well-formed file
        // to cut.
        zelta_fcc_initialize(h, owner, &master, nullptr);
        // Header and two records but a cut third one: the read ends there.
        std::string bytes = qztest::readFile(path) + std::string("\x01\0\0\0\0", 5);
        // The five added bytes cover the 2-byte key type and only three of the four bytes of the
        // key length.
        qztest::writeFile(path, bytes, 0600);
        zelta_creds c = {};
        int count = 0;
        zelta_fcc_start_seq_get(h, &cur);
        while (zelta_fcc_next_cred(h, &cur, &c) == 0) {
            ++count;
            xfree_creds_contents(&c);
        }
        // The two whole records are the master and the null old master; the cut one must not be
        // counted.
        if (count != 2) out += " records " + std::to_string(count);
        xfree_creds_contents(&master);
        xfree_princ(owner);
        zelta_fcc_free(h);
        return out.empty() ? "ok" : out;
    });
    EXPECT_EQ(result, "ok");
}

TEST_F(Cache, DestroyOverwritesEveryByteBeforeRemoving) {
    // The sizes cover an empty file, a partly filled block and an exact multiple of the block
    // size.
    for (size_t size : {size_t(0), size_t(100), size_t(8192)}) {
        std::string result = asUser(kUser, [size]() -> std::string {
            char dir[512];
            if (zelta_fcc_user_dir(kRoot, dir, sizeof dir)) return std::string("user dir");
            std::string path = std::string(dir) + "/K" + std::to_string(size), keep = path + ".keep";
            qztest::writeFile(path, std::string(size, 'S'), 0600);
            // A second name for the same file shows what destroy left in it.
            if (link(path.c_str(), keep.c_str()) != 0) return std::string("link");
            zelta_ccache* h = nullptr;
            zelta_fcc_resolve(0, &h, path.c_str(), nullptr);
            zelta_error_code rc = zelta_fcc_destroy(h);
            zelta_fcc_free(h);
            if (rc) return rcText(rc);
            if (access(path.c_str(), F_OK) == 0) return std::string("not removed");
            std::string left = qztest::readFile(keep);
            // The file is overwritten in blocks of 8192 zero bytes, always one more than the whole
            // blocks it holds: 0 and 100 bytes leave 8192, while 8192 bytes leave 16384.
            if (left != std::string((size / 8192 + 1) * 8192, '\0')) return "left " + std::to_string(left.size());
            return std::string("ok");
        });
        EXPECT_EQ(result, "ok") << size;
    }
}

TEST_F(Cache, CleanupAndRenewal) {
    std::string result = asUser(kUser, []() -> std::string {
        std::string out;
        zelta_ccache* h = nullptr;
        zelta_fcc_resolve(ZELTA_FCC_CREATE, &h, nullptr, nullptr);
        zelta_principal owner = parse("alice@SEKVO");
        // The master's end time 0 is not treated as a time in the past, whereas the old master's 5
        // is. Only the old master is due for removal in the first clean-up.
        zelta_creds master = creds("alice@SEKVO", 0), old = creds("alice@SEKVO", 5);
        zelta_creds fresh = creds("bob@SEKVO", now() + 3600), stale = creds("bob@SEKVO", 100);
        zelta_fcc_initialize(h, owner, &master, &old);
        zelta_fcc_store_creds(h, &fresh);
        zelta_fcc_store_creds(h, &fresh);

        // Nothing outdated after the old master... but the old master is: it becomes a null record.
        zelta_error_code rc = zelta_fcc_cleanup(h);
        if (rc) return rcText(rc);
        std::string once = qztest::readFile(h->filename);
        if ((rc = zelta_fcc_cleanup(h))) return rcText(rc);
        // The first clean-up left nothing outdated, so the second must not change a byte.
        if (qztest::readFile(h->filename) != once) out += " clean cache rewritten";
        zelta_creds m = {}, o = {};
        zelta_fcc_retrieve_mcreds(h, &m, &o);
        // The slot is emptied rather than cut out, since the first two records are found by their
        // position and bob's credential would otherwise move into the old master's place.
        if (o.reader || o.ticket_fields) out += " outdated old master kept";
        xfree_creds_contents(&m);
        xfree_creds_contents(&o);

        zelta_fcc_store_creds(h, &stale);
        zelta_fcc_store_creds(h, &fresh);
        // Measured after both appends, so the file can only get smaller if the clean-up drops the
        // stale record.
        size_t before = fileSize(h->filename);
        if ((rc = zelta_fcc_cleanup(h))) return rcText(rc);
        if (fileSize(h->filename) >= before) out += " stale record kept";
        struct stat st;
        // Clean-up puts a new file in the old one's place, so the mode and owner have to be right
        // on the replacement too.
        stat(h->filename, &st);
        if ((st.st_mode & 07777) != 0600 || st.st_uid != kUser) out += " rewrite mode";

        // Renewal: the master with end time 0 becomes the old master, ending maxkeylife from now.
        zelta_creds next = creds("alice@SEKVO", 0, 3);
        // The time is taken before and after the renewal because the clock may advance in between.
        // With maxkeylife 24 the end time must lie from t0 + 86400 to now() + 86400 seconds.
        zelta_timestamp t0 = now();
        if ((rc = zelta_fcc_renew_mkey(h, &next))) return rcText(rc);
        zelta_fcc_retrieve_mcreds(h, &m, &o);
        // The new master has key byte 3 and the previous one 7, so the comparison shows that the
        // exchange took place.
        if (!zelta_key_compare(&m.keyblock, &next.keyblock)) out += " new master";
        if (!o.ticket_fields || o.ticket_fields->times.endtime < t0 + 24 * 3600 ||
            o.ticket_fields->times.endtime > now() + 24 * 3600)
            out += " old master end time";
        xfree_creds_contents(&m);
        xfree_creds_contents(&o);

        // An outdated master destroys the whole cache.
        zelta_creds dead = creds("alice@SEKVO", 100);
        zelta_fcc_initialize(h, owner, &dead, nullptr);
        // The clean-up reports this error although removing the file succeeded, so a caller can
        // tell that no cache is left to use.
        if ((rc = zelta_fcc_cleanup(h)) != GXQ_E_FCC_MASTER_OUTDATED) out += " dead master " + rcText(rc);
        if (access(h->filename, F_OK) == 0) out += " dead cache kept";
        for (zelta_creds* c : {&master, &old, &fresh, &stale, &next, &dead}) xfree_creds_contents(c);
        xfree_princ(owner);
        zelta_fcc_free(h);
        return out.empty() ? "ok" : out;
    });
    EXPECT_EQ(result, "ok");
}

// Caches planted by another user, or directories that are not the user's own
// private directory, are never used.
TEST_F(Cache, ForeignFilesAndDirectoriesAreRefused) {
    // For uid 4242 the cache is /tmp/tkt/u4242/U4242, the user default file.
    const std::string dir = userDir(kUser), cache = dir + "/U" + std::to_string(kUser);
    struct Setup {
        const char* what;
        std::function<void()> prepare;   // runs as root
        // Results of the three attempts in order, with the engine's error codes as decimal
        // numbers: the lookup by principal, the read by path and the initialization.
        const char* expected;
    };
    // Writes a minimal well-formed cache, so that a refusal can only come from ownership or mode.
    // The directory always goes to kUser; a case that needs it otherwise changes it afterwards.
    auto plantCache = [=](uid_t owner, mode_t mode) {
        mkdir(dir.c_str(), 0700);
        chown(dir.c_str(), kUser, kUser);
        std::string bytes = "\x57\x1d";
        // The explicit length 22 is needed because the text contains zero bytes, at the first of
        // which a plain string literal would end.
        bytes += std::string(4, '\0') + std::string("\x02\0\0\0\x05\0\0\0SEKVO\x05\0\0\0alice", 22);
        // A null record for the master: 2 bytes of key type, 4 of key length, 4 for an empty
        // reader and 1 for the absent ticket.
        bytes += std::string(11, '\0');
        qztest::writeFile(cache, bytes, mode);
        // Sets the exact mode, which the umask may have narrowed when the file was created.
        chmod(cache.c_str(), mode);
        chown(cache.c_str(), owner, owner);
    };
    // In the lookup a bad file gives 325, as if it were passed over, and a bad directory or root
    // gives 324. The first case is the control that shows the planted cache is otherwise usable.
    const Setup setups[] = {
        {"the user's own cache", [=] { plantCache(kUser, 0600); }, "lookup ok open ok init ok"},
        {"a cache owned by another user", [=] { plantCache(kOther, 0600); }, "lookup rc=325 open rc=324 init rc=324"},
        {"a cache readable by others", [=] { plantCache(kUser, 0644); }, "lookup rc=325 open rc=324 init rc=324"},
        {"a directory of another user",
         [=] { plantCache(kUser, 0600); chown(dir.c_str(), kOther, kOther); },
         "lookup rc=324 open rc=324 init rc=324"},
        {"a directory open to others", [=] { plantCache(kUser, 0600); chmod(dir.c_str(), 0755); },
         "lookup rc=324 open rc=324 init rc=324"},
        {"a link planted for the cache",
         [=] { mkdir(dir.c_str(), 0700); chown(dir.c_str(), kUser, kUser);
               // lchown gives the link itself to the user, so an owner check alone would not
               // refuse it.
               symlink("/etc/passwd", cache.c_str()); lchown(cache.c_str(), kUser, kUser); },
         "lookup rc=325 open rc=324 init rc=324"},
        {"a link in place of the directory",
         [=] { std::string real = std::string(kRoot) + "/elsewhere"; mkdir(real.c_str(), 0700);
               // The real directory is private and owned by the user, which leaves the link as the
               // only thing wrong.
               chown(real.c_str(), kUser, kUser); symlink(real.c_str(), dir.c_str());
               lchown(dir.c_str(), kUser, kUser); },
         "lookup rc=324 open rc=325 init rc=324"},
        // The lookup refuses the root; a cache named by its path stays usable, since
        // its private directory and file are still the user's alone.
        {"a ticket root owned by a user", [=] { plantCache(kUser, 0600); chown(kRoot, kOther, kOther); },
         "lookup rc=324 open ok init ok"},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        // Empties the root and gives it back to root, since a case may have changed its owner.
        // Each case then starts alike, whatever their order.
        std::string clean = "rm -rf '" + std::string(kRoot) + "'/* && chown root:root " + kRoot;
        ASSERT_EQ(system(clean.c_str()), 0);
        s.prepare();
        std::string result = asUser(kUser, [&]() -> std::string {
            std::string out;
            zelta_ccache* h = nullptr;
            zelta_error_code rc = zelta_fcc_resolve(0, &h, nullptr, "alice@SEKVO");
            out += rc ? "lookup " + rcText(rc) : "lookup ok";
            if (!rc) zelta_fcc_free(h);
            // Opened by its path, the same file is refused just the same.
            zelta_fcc_resolve(0, &h, cache.c_str(), nullptr);
            zelta_principal p = nullptr;
            rc = zelta_fcc_get_principal(h, &p);
            out += rc ? " open " + rcText(rc) : " open ok";
            xfree_princ(p);
            // Nor will the engine write through it.
            zelta_creds c = creds("alice@SEKVO", 0);
            zelta_principal owner = parse("alice@SEKVO");
            // Checked apart from reading, because initialization replaces the content and could
            // otherwise write to a file or link it should refuse.
            rc = zelta_fcc_initialize(h, owner, &c, nullptr);
            out += rc ? " init " + rcText(rc) : " init ok";
            xfree_creds_contents(&c);
            xfree_princ(owner);
            zelta_fcc_free(h);
            return out;
        });
        EXPECT_EQ(result, s.expected);
    }
    // The planted link target was never written.
    EXPECT_NE(qztest::readFile("/etc/passwd").find("root"), std::string::npos);
}

TEST_F(Cache, NamingAndSearch) {
    std::string result = asUser(kUser, []() -> std::string {
        std::string out;
        char path[320];
        // No cache yet: without create the user default is missing; with it the name is given.
        if (zelta_fcc_default_name(0, nullptr, path, sizeof path) != GXQ_E_FCC_NOT_FOUND) out += " missing default";
        if (zelta_fcc_default_name(ZELTA_FCC_CREATE, nullptr, path, sizeof path) ||
            std::string(path) != userDir(kUser) + "/U" + std::to_string(kUser))
            out += " default " + std::string(path);
        // A principal installed in the user default file is found by the search.
        zelta_ccache* h = nullptr;
        // The user-default flag places alice's cache in the U file, where the create flag alone
        // would make a new K file for her.
        zelta_fcc_resolve(ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT, &h, nullptr, "alice@SEKVO");
        zelta_principal owner = parse("alice@SEKVO");
        zelta_creds master = creds("alice@SEKVO", 0);
        zelta_fcc_initialize(h, owner, &master, nullptr);
        // Room for the longest name used here, "K" and ten characters, with its terminator. The
        // search returns the bare file name without its directory.
        char name[12];
        if (zelta_find_cache(userDir(kUser).c_str(), "alice@SEKVO", name, sizeof name) ||
            std::string(name) != "U" + std::to_string(kUser))
            out += " search";
        // The U file's name says nothing about its owner, so the search has to read the principal
        // in the file to turn bob down.
        if (zelta_find_cache(userDir(kUser).c_str(), "bob@SEKVO", name, sizeof name) != GXQ_E_FCC_NOT_FOUND)
            out += " bob";
        char tmp[256];
        zelta_fcc_tmp_name(tmp, 255);
        // Only the directory and the leading process id are checked; the rest of the name is left
        // open.
        if (std::string(tmp).rfind(userDir(kUser) + "/" + std::to_string(getpid()), 0) != 0) out += std::string(" tmp ") + tmp;
        xfree_creds_contents(&master);
        xfree_princ(owner);
        zelta_fcc_free(h);
        return out.empty() ? "ok" : out;
    });
    EXPECT_EQ(result, "ok");
    // Root's caches, the keys of the service principals, live in a directory only root enters.
    char path[320];
    // This part runs in the test process itself, still root, and so gets the service directory
    // instead of one named u0.
    ASSERT_EQ(zelta_fcc_default_name(ZELTA_FCC_CREATE, nullptr, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), std::string(kRoot) + "/service/U0");
    struct stat st;
    ASSERT_EQ(lstat((std::string(kRoot) + "/service").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, 0u);
}

// Appends from several processes while clean-ups keep replacing the file:
// every valid credential appended must survive.
TEST_F(Cache, ConcurrentAppendsSurviveRewrites) {
    // Both are constants known at compile time, which lets the lambda below use them without
    // capturing them.
    const int kWriters = 4, kEach = 25;
    std::string result = asUser(kUser, []() -> std::string {
        zelta_ccache* h = nullptr;
        zelta_fcc_resolve(ZELTA_FCC_CREATE, &h, nullptr, nullptr);
        zelta_principal owner = parse("alice@SEKVO");
        zelta_creds master = creds("alice@SEKVO", 0);
        zelta_fcc_initialize(h, owner, &master, nullptr);
        std::vector<pid_t> writers;
        for (int w = 0; w < kWriters; ++w) {
            pid_t pid = fork();
            if (pid == 0) {
                // Each round stores a stale credential before the good one, which gives the
                // clean-ups a reason to rewrite just while valid records are being appended.
                zelta_creds good = creds("bob@SEKVO", now() + 3600), stale = creds("bob@SEKVO", 100);
                for (int i = 0; i < kEach; ++i)
                    if (zelta_fcc_store_creds(h, &stale) || zelta_fcc_store_creds(h, &good)) _exit(1);
                // Leaves at once, so that a writer does not go on into the parent's loop and
                // report a result of its own.
                _exit(0);
            }
            writers.push_back(pid);
        }
        int running = kWriters, failures = 0;
        while (running) {
            zelta_fcc_cleanup(h);   // rewrites whenever a stale record is there
            for (pid_t& pid : writers) {
                int status = 0;
                // WNOHANG keeps the clean-ups going while writers are still at work. A reaped
                // writer is marked -1 so that it is neither waited for nor counted again.
                if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                    failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                    pid = -1;
                    --running;
                }
            }
        }
        // Stale records may have arrived after the last clean-up in the loop, so one more runs
        // with no writer left.
        zelta_fcc_cleanup(h);
        zelta_fcc_cursor cur = {0};
        zelta_creds c = {};
        int valid = 0;
        zelta_fcc_start_seq_get(h, &cur);
        while (zelta_fcc_next_cred(h, &cur, &c) == 0) {
            // The master's end time 0 and the stale 100 fail the test, and the null old master has
            // no ticket, so only bob's good credentials are counted.
            valid += c.ticket_fields && c.ticket_fields->times.endtime > 100;
            xfree_creds_contents(&c);
        }
        xfree_creds_contents(&master);
        xfree_princ(owner);
        zelta_fcc_free(h);
        return "failures " + std::to_string(failures) + " valid " + std::to_string(valid);
    });
    // Four writers with 25 rounds each give 100; a smaller number means a rewrite lost an append
    // made while it ran.
    EXPECT_EQ(result, "failures 0 valid " + std::to_string(kWriters * kEach));
}
