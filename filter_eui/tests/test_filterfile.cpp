// The filter-file layer: the format's edge cases, a model of the format run
// beside it, changes that fail midway on a full file system, writers at the
// same time, a link planted at the temporary name, and resolving.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "qztest.h"
#include "require.h"
#include "zrfilterapi.h"

namespace {

using qztest::readFile;
using qztest::writeFile;

// Fixture for the filter-file tests. SetUp gives each test its own directory, and the static
// helpers wrap the C calls: put writes a rule, get reads its content back, list flattens the rule
// list to one string. Tests reach the same file through path() and often compare its raw bytes
// with readFile as well, so both what the API reports and what lands on disk are checked.
class FilterFile : public ::testing::Test {
protected:
    void SetUp() override { dir_ = qztest::makeTempDir("filterfile"); }

    std::string path(const std::string& leaf = "rules") const { return dir_ + "/" + leaf; }

    // The casts are there because FilterRule holds plain char pointers while the tests pass
    // literals, so the call must not write through them. A null desc means a rule without a
    // description line; with replace left at 0, a name already in the file gives ZRFILTER_EXISTS.
    static int put(const std::string& file, const char* name, const char* desc, const char* content, int replace = 0) {
        FilterRule r{const_cast<char*>(name), const_cast<char*>(desc)};
        return zrFilterPutRule(&r, file.c_str(), content, replace);
    }

    // The content by the size protocol, or the status in *status.
    static std::string get(const std::string& file, const char* name, int* status, std::string* desc = nullptr,
                           int resolve = 0) {
        FilterRule r{const_cast<char*>(name), nullptr};
        int size = 0;
        int st = zrFilterGetRule(&r, file.c_str(), nullptr, &size, resolve);
        std::vector<char> buf;
        // The first call has no buffer and only learns the size; that size counts the terminator,
        // so even empty content asks for one byte and passes through here. It is a loop because
        // the rule may grow between two calls when another process writes. The description of the
        // failed round is freed first, or the next call would overwrite the only pointer to it.
        while (st == ZRFILTER_SPACE) {
            std::free(r.description);
            r.description = nullptr;
            buf.assign(static_cast<size_t>(size), '\0');
            st = zrFilterGetRule(&r, file.c_str(), buf.data(), &size, resolve);
        }
        *status = st;
        // Copied before the free below. "(none)" keeps a rule without a description apart from one
        // whose description is empty.
        if (desc) *desc = r.description ? r.description : "(none)";
        std::free(r.description);
        return st == 0 ? std::string(buf.data()) : "";
    }

    static std::string list(const std::string& file, int* status) {
        FilterRuleNode* l = nullptr;
        *status = zrFilterListRules(file.c_str(), &l);
        // Gives "name=description;" per node in list order, so one string comparison checks names,
        // descriptions and order together. On failure the list pointer keeps its null start unless
        // the call set it, and the loop then adds nothing.
        std::string s;
        for (FilterRuleNode* n = l; n; n = n->next)
            s += std::string(n->name) + "=" + (n->description ? n->description : "(none)") + ";";
        zrFilterFreeRuleList(l);
        return s;
    }

    std::string dir_;
};

TEST_F(FilterFile, FormatEdgeCases) {
    int st;
    // Put into a missing file makes exactly the rule's lines.
    ASSERT_EQ(put(path(), "abc", "long one", "PRESENT=SNMP_TRAP"), 0);
    EXPECT_EQ(readFile(path()), "RuleName=abc\nRuleDescription=long one\nRuleContent=PRESENT=SNMP_TRAP\n");
    // A name that begins another finds only its own rule.
    ASSERT_EQ(put(path(), "ab", nullptr, "(IP_ADDR = a)"), 0);
    // "abc" stands first in the file, so a search for the bare text "RuleName=ab" would stop at
    // the wrong rule; the name has to match up to its line end.
    EXPECT_EQ(get(path(), "ab", &st), "(IP_ADDR = a)");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(path(), "abc", &st), "PRESENT=SNMP_TRAP");
    EXPECT_EQ(put(path(), "ab", nullptr, "x"), ZRFILTER_EXISTS);
    // With replace set the same name is accepted. The empty description is stored as a line of its
    // own and reads back as "", not as absent, and the content may run over several lines because
    // it lasts until the next marker.
    EXPECT_EQ(put(path(), "ab", "", "multi\nline", 1), 0);
    std::string desc;
    EXPECT_EQ(get(path(), "ab", &st, &desc), "multi\nline");
    EXPECT_EQ(desc, "");
    // The replaced rule still comes after "abc".
    EXPECT_EQ(list(path(), &st), "abc=long one;ab=;");

    // Get with exactly the needed room succeeds, one byte less gives 5.
    FilterRule r{const_cast<char*>("abc"), nullptr};
    char buf[64];
    // "PRESENT=SNMP_TRAP" is 17 characters, and the terminator makes 18.
    int size = 18;
    EXPECT_EQ(zrFilterGetRule(&r, path().c_str(), buf, &size, 0), 0);
    std::free(r.description);
    size = 17;
    // On a short buffer the call puts the needed size into size and leaves an empty string, not a
    // cut-off rule. The description is freed after both calls, so this failing call has to set it
    // afresh too.
    EXPECT_EQ(zrFilterGetRule(&r, path().c_str(), buf, &size, 0), ZRFILTER_SPACE);
    EXPECT_EQ(size, 18);
    EXPECT_STREQ(buf, "");
    std::free(r.description);

    // Written by hand: no content line; a description after the content; a
    // name twice (get the first, list the last's description at its place);
    // text in front of the first rule.
    std::string hand = "preamble RuleNam\nRuleName=empty\nRuleName=late\nRuleContent=C\nRuleDescription=D\n"
                       "RuleName=twice\nRuleDescription=first\nRuleContent=1\nRuleName=other\nRuleContent=o\n"
                       "RuleName=twice\nRuleDescription=second\nRuleContent=2\n";
    writeFile(path("hand"), hand);
    EXPECT_EQ(get(path("hand"), "empty", &st, &desc), "");
    EXPECT_EQ(st, 0);
    // An absent content line is no error: the content is empty and the status 0.
    EXPECT_EQ(desc, "(none)");
    EXPECT_EQ(get(path("hand"), "late", &st, &desc), "C");
    EXPECT_EQ(desc, "D");
    EXPECT_EQ(get(path("hand"), "twice", &st), "1");
    // "twice" appears once, after "other", where its last occurrence stands, with that
    // occurrence's description.
    EXPECT_EQ(list(path("hand"), &st), "empty=(none);late=D;other=(none);twice=second;");
    EXPECT_EQ(zrFilterDeleteRule("nope", path("hand").c_str()), ZRFILTER_NO_RULE);
    // A delete that finds nothing must leave the file byte for byte as it was.
    EXPECT_EQ(readFile(path("hand")), hand);
    // Only the first "twice" goes, the one that get had found; the second becomes the rule that is
    // found from now on.
    EXPECT_EQ(zrFilterDeleteRule("twice", path("hand").c_str()), 0);
    EXPECT_EQ(readFile(path("hand")), "preamble RuleNam\nRuleName=empty\nRuleName=late\nRuleContent=C\n"
                                      "RuleDescription=D\nRuleName=other\nRuleContent=o\nRuleName=twice\n"
                                      "RuleDescription=second\nRuleContent=2\n");
    EXPECT_EQ(put(path("hand"), "new", nullptr, "n"), 0);
    // The 17 bytes are "preamble RuleNam" and its line end. Text before the first rule survives a
    // change, even when it ends in the beginning of a marker.
    EXPECT_EQ(readFile(path("hand")).compare(0, 17, "preamble RuleNam\n"), 0);
}

struct StatusCase {
    const char* what;
    std::string file;
    int status;
};

TEST_F(FilterFile, StatusesOfMissingEmptyAndOddFiles) {
    writeFile(path("empty"), "");
    writeFile(path("norules"), "just text\n");
    mkdir(path("dir").c_str(), 0755);
    int st;
    list(path("missing"), &st);
    EXPECT_EQ(st, ZRFILTER_NO_FILE);
    list(path("empty"), &st);
    // A file of no bytes and a file with text but no rule have different statuses when listed.
    EXPECT_EQ(st, ZRFILTER_EMPTY);
    list(path("norules"), &st);
    EXPECT_EQ(st, ZRFILTER_FORMAT);
    list(path("dir"), &st);
    EXPECT_EQ(st, ZRFILTER_DIRECTORY);
    get(path("missing"), "a", &st);
    EXPECT_EQ(st, ZRFILTER_NO_FILE);
    get(path("norules"), "a", &st);
    // The same file that list calls ZRFILTER_FORMAT is, for get, merely one where the rule was not
    // found.
    EXPECT_EQ(st, ZRFILTER_NO_RULE);
    EXPECT_EQ(zrFilterDeleteRule("a", path("missing").c_str()), ZRFILTER_NO_FILE);
    // The failed delete must not have created the file.
    EXPECT_EQ(access(path("missing").c_str(), F_OK), -1);
    EXPECT_EQ(access(path("empty.tmp").c_str(), F_OK), -1);
}

TEST_F(FilterFile, SizeLimitAndTextsThatWouldReadBackAsOtherRules) {
    // 37 + name + description + content: exactly 122880 is written.
    std::string content(kFilterChunk - 37 - 1 - 1, 'x');
    // 37 is the length of the three markers, 9 + 16 + 12; the line ends are not in the sum. With a
    // name and a description of one byte each, the content may have 122880 - 39 = 122841 bytes.
    EXPECT_EQ(put(path(), "a", "d", content.c_str()), 0);
    int st;
    EXPECT_EQ(get(path(), "a", &st), content);  // a rule at the limit reads back
    content += 'x';
    // The name "b" is as long as "a", so the one byte added to the content is what passes the
    // limit.
    EXPECT_EQ(put(path(), "b", "d", content.c_str()), ZRFILTER_TOO_LARGE);
    struct Case {
        const char* name;
        const char* desc;
        const char* content;
    };
    // Each of these would break the line structure or be taken for a marker when read back: a line
    // end or a marker in the description, a rule or description marker in the content, and a name
    // that is empty or holds a blank, a tab or a marker.
    const Case refused[] = {
        {"x", "two\nlines", "c"},          {"x", "a RuleName=y", "c"},    {"x", "RuleContent=z", "c"},
        {"x", "RuleDescription=", "c"},    {"x", nullptr, "RuleName=y"},  {"x", nullptr, "a\nRuleDescription=b"},
        {"RuleName=y", nullptr, "c"},      {"has blank", nullptr, "c"},   {"", nullptr, "c"},
        {"tab\t", nullptr, "c"},
    };
    std::string before = readFile(path());
    for (const Case& c : refused) EXPECT_EQ(put(path(), c.name, c.desc, c.content), ZRFILTER_UNWRITABLE) << c.name;
    // A refused rule must not touch the file, which still holds the rule at the limit.
    EXPECT_EQ(readFile(path()), before);
    std::string longName(128, 'n');
    // 128 characters are refused; after pop_back the 127 that are left are accepted, so 127 is the
    // longest name.
    EXPECT_EQ(put(path(), longName.c_str(), nullptr, "c"), ZRFILTER_UNWRITABLE);
    longName.pop_back();
    // Content may hold "RuleContent=", unlike a description: the reader is already inside the
    // content and only the other two markers would end it.
    EXPECT_EQ(put(path(), longName.c_str(), nullptr, "RuleContent= is harmless"), 0);
    // 26 must have a text of its own, while 99 is no known status and gets the general one.
    EXPECT_STRNE(zrFilterStatusText(26), zrFilterStatusText(99));
    EXPECT_STREQ(zrFilterStatusText(99), "Unknown Filter API error.");
    EXPECT_STREQ(zrFilterStatusText(5), "Insufficient space for requested filter.");
}

TEST_F(FilterFile, RulesAcrossChunksOfALargeFile) {
    // 10,000 rules of about 100 bytes: about 1 MB, many chunks.
    std::string text = "header\n";
    // The number in the name, the description and the host ties the three lines together, so a
    // mix-up between rules shows. With the header, the text before r1394 comes to 122871 bytes, so
    // byte 122880, the chunk size, falls inside that rule; the loop over r1000 to r1399 below
    // covers it.
    for (int i = 0; i < 10000; ++i)
        text += "RuleName=r" + std::to_string(i) + "\nRuleDescription=d" + std::to_string(i) +
                "\nRuleContent=(IP_ADDR = 10.0." + std::to_string(i % 256) + ".1 || IP_ADDR = h" + std::to_string(i) +
                ")\n";
    writeFile(path(), text);
    int st;
    // 9999 % 256 is 15, hence 10.0.15.1. This is the last rule, so the search has to go through
    // the whole file.
    EXPECT_EQ(get(path(), "r9999", &st), "(IP_ADDR = 10.0.15.1 || IP_ADDR = h9999)");
    // Every rule that starts a chunk, or ends one, reads whole.
    for (int i = 1000; i < 1400; ++i)
        EXPECT_EQ(get(path(), ("r" + std::to_string(i)).c_str(), &st),
                  "(IP_ADDR = 10.0." + std::to_string(i % 256) + ".1 || IP_ADDR = h" + std::to_string(i) + ")");
    EXPECT_EQ(put(path(), "r5000", "new", "PRESENT=SNMP_TRAP", 1), 0);
    EXPECT_EQ(zrFilterDeleteRule("r7000", path().c_str()), 0);
    std::string l = list(path(), &st);
    EXPECT_EQ(st, 0);
    // The neighbours are part of the searched text, which shows that the replaced rule kept its
    // place; the next check shows that the deletion closed up without taking a neighbour along.
    EXPECT_NE(l.find("r4999=d4999;r5000=new;r5001=d5001;"), std::string::npos);
    EXPECT_NE(l.find("r6999=d6999;r7001=d7001;"), std::string::npos);
    // The expected file is the original text with just these two rules edited, so every other
    // byte, the header included, must have come through unchanged.
    std::string want = text;
    size_t a = want.find("RuleName=r5000\n"), b = want.find("RuleName=r5001\n");
    want.replace(a, b - a, "RuleName=r5000\nRuleDescription=new\nRuleContent=PRESENT=SNMP_TRAP\n");
    a = want.find("RuleName=r7000\n");
    b = want.find("RuleName=r7001\n");
    want.erase(a, b - a);
    // EXPECT_TRUE on the comparison keeps a failure from printing two texts of about 1 MB.
    EXPECT_TRUE(readFile(path()) == want);
}

TEST_F(FilterFile, ModelOfTheFormatAgreesByteForByte) {
    for (int seed : {1, 2, 3, 4}) {
        // The script gets the probe program, the directory, the seed and a count. A nonzero exit
        // code is a failure, and its output goes into the message together with the seed, which is
        // needed to repeat the run.
        qztest::RunResult r = qztest::runProgram({"/usr/bin/python3", FILTER_TESTS_DIR "/filterfile_model.py",
                                                  FILTER_PROBE, dir_, std::to_string(seed), "400"},
                                                 "", {}, 120000);
        EXPECT_EQ(r.exitCode(), 0) << "seed " << seed << ": " << r.out << r.err;
        // Removed so that the next seed does not start from the rules this one left.
        unlink(path("model.filters").c_str());
    }
}

TEST_F(FilterFile, FailingMidwayOnAFullFileSystemChangesNothing) {
    std::string full = dir_ + "/full";
    mkdir(full.c_str(), 0755);
    // Mounting needs root or the matching capability. The small tmpfs gives a real shortage of
    // space without touching the machine's own disks.
    ASSERT_EQ(mount("qz-full", full.c_str(), "tmpfs", 0, "size=256k"), 0) << "tmpfs: " << errno;
    std::string file = full + "/rules";
    std::string text;
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += "RuleName=r" + std::to_string(i) + "\nRuleContent=" + std::string(200, 'c') + "\n";
    writeFile(file, text);
    // A mode unlike the usual default, so that the check further down would notice a file that had
    // been replaced by a new one.
    chmod(file.c_str(), 0640);
    // Leave less room than one more copy of the file needs.
    std::string filler(256 * 1024 - 2 * text.size() + 16 * 1024, 'f');
    // With a text of about 100 KiB the filler is 256 - 200 + 16 = 72 KiB, which leaves about 84
    // KiB free: 16 KiB less than a second copy of the rules needs.
    int fd = open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ssize_t wrote = write(fd, filler.data(), filler.size());
    (void)wrote;
    close(fd);
    EXPECT_EQ(put(file, "new", nullptr, "PRESENT=SNMP_TRAP"), ZRFILTER_ACCESS);
    EXPECT_EQ(put(file, "r3", nullptr, "changed", 1), ZRFILTER_ACCESS);
    // Even a delete fails, though its result is smaller: the shortened file is written out as a
    // new copy beside the old one, and that needs room.
    EXPECT_EQ(zrFilterDeleteRule("r0", file.c_str()), ZRFILTER_ACCESS);
    EXPECT_TRUE(readFile(file) == text);
    // The half-written temporary file must be gone, or it would go on holding the space that is
    // short.
    EXPECT_EQ(access((file + ".tmp").c_str(), F_OK), -1);
    struct stat sb;
    ASSERT_EQ(stat(file.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0640u);
    // Room again: the same change lands.
    unlink((full + "/filler").c_str());
    EXPECT_EQ(zrFilterDeleteRule("r0", file.c_str()), 0);
    // Unmounted here because the directory cannot be removed while something is mounted on it.
    umount(full.c_str());
}

// Each put reads the file and writes a whole new one, so without a lock one process would
// overwrite the other's latest rule. The file does not exist at the start, so its creation is
// contended too.
TEST_F(FilterFile, TwoWritersAtOnceBothLand) {
    const int kEach = 150;
    std::vector<pid_t> pids;
    for (int w = 0; w < 2; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < kEach; ++i) {
                std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                // Failures are counted and passed on as the exit code, since an EXPECT that fails
                // in the child would not reach the parent's test result.
                if (put(path(), name.c_str(), nullptr, "PRESENT=SNMP_TRAP") != 0) ++bad;
            }
            // _exit ends the child at once, without running exit handlers or flushing output
            // buffers inherited from the parent.
            _exit(bad ? 1 : 0);
        }
        pids.push_back(pid);
    }
    // Both children must have ended before the file is read. An exit code of 0 says only that each
    // put reported success; the loops below check that all 300 rules are really there.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int st;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kEach; ++i) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(get(path(), name.c_str(), &st), "PRESENT=SNMP_TRAP") << name;
        }
}

TEST_F(FilterFile, ALinkAtTheTemporaryNameIsNotFollowed) {
    ASSERT_EQ(put(path(), "a", nullptr, "x"), 0);
    writeFile(path("victim"), "untouched\n", 0644);
    ASSERT_EQ(symlink(path("victim").c_str(), path("rules.tmp").c_str()), 0);
    // The put has to succeed despite the link: a writer that opened rules.tmp for writing would
    // have put the rules into the victim file.
    EXPECT_EQ(put(path(), "b", nullptr, "y"), 0);
    EXPECT_EQ(readFile(path("victim")), "untouched\n");
    EXPECT_EQ(readFile(path()), "RuleName=a\nRuleContent=x\nRuleName=b\nRuleContent=y\n");
    // Not the writer's name: left as it was.
    struct stat sb;
    ASSERT_EQ(lstat(path("rules.tmp").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    // The filter file itself a link: a writer refuses it.
    ASSERT_EQ(symlink(path("victim").c_str(), path("linked").c_str()), 0);
    // The refusal leaves the link's target alone, as the next check shows.
    EXPECT_EQ(put(path("linked"), "c", nullptr, "z"), ZRFILTER_ACCESS);
    EXPECT_EQ(readFile(path("victim")), "untouched\n");
}

TEST_F(FilterFile, ChangeKeepsModeAndOwner) {
    ASSERT_EQ(put(path(), "a", nullptr, "x"), 0);
    ASSERT_EQ(chmod(path().c_str(), 0604), 0);
    // Setting a foreign owner needs root. The user and group numbers differ, so swapping them
    // would show, and a newly made file would have neither.
    ASSERT_EQ(chown(path().c_str(), 1234, 4321), 0);
    ASSERT_EQ(put(path(), "b", nullptr, "y"), 0);
    struct stat sb;
    ASSERT_EQ(stat(path().c_str(), &sb), 0);
    // The put replaces the file's content through a new file, so mode, user and group have to be
    // carried over from the old one.
    EXPECT_EQ(sb.st_mode & 07777, 0604u);
    EXPECT_EQ(sb.st_uid, 1234u);
    EXPECT_EQ(sb.st_gid, 4321u);
}

// ---- resolving ----

TEST_F(FilterFile, ResolvesHostsReferencesAndTheirFaults) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.1.1.1 twohomed\n10.2.2.2 twohomed\n"
                                                  "10.3.3.3 single\n"));
    // With "multi on" the resolver returns all addresses that the hosts file lists for a name,
    // which the rule "hosts" needs for its two.
    ASSERT_TRUE(qztest::overlayFile("/etc/host.conf", "multi on\n"));
    std::string other = path("other");
    ASSERT_EQ(put(other, "leaf", nullptr, "(IP_ADDR = single)"), 0);
    ASSERT_EQ(put(path(), "hosts", nullptr, "(IP_ADDR = twohomed || IP_ADDR = 10.9.9.9)\n && PRESENT=SNMP_TRAP"), 0);
    ASSERT_EQ(put(path(), "ref", nullptr, ("FilterName=leaf && FilterFile=" + other + " || PRESENT=SNMP_TRAP").c_str()),
              0);
    ASSERT_EQ(put(path(), "ref_reversed", nullptr, ("(FilterFile = " + other + "\n&& FilterName = leaf)").c_str()), 0);
    // Without a FilterFile beside it, FilterName is no reference, and the text comes back
    // unchanged with status 0.
    ASSERT_EQ(put(path(), "only_name", nullptr, "FilterName=leaf"), 0);
    // The two halves of a reference must be joined by "&&"; "||" gives ZRFILTER_REFERENCE_FORMAT.
    ASSERT_EQ(put(path(), "bad_join", nullptr, ("FilterName=leaf || FilterFile=" + other).c_str()), 0);
    // "cycle" refers to "cycle2" and that one back to "cycle", so resolving has to notice the loop
    // instead of following it forever.
    ASSERT_EQ(put(path(), "cycle", nullptr, ("FilterName=cycle2 && FilterFile=" + path()).c_str()), 0);
    ASSERT_EQ(put(path(), "cycle2", nullptr, ("FilterName=cycle && FilterFile=" + path()).c_str()), 0);
    ASSERT_EQ(put(path(), "missing_ref", nullptr, ("FilterName=nope && FilterFile=" + other).c_str()), 0);
    ASSERT_EQ(put(path(), "unknown_host", nullptr, "(IP_ADDR = nosuchhost)"), 0);
    // 31 February: each number is in range by itself, but the day does not exist in that month.
    ASSERT_EQ(put(path(), "bad_time", nullptr, "LOGGED_TIME >= 31:02:97:10:00:00"), 0);
    struct Case {
        const char* name;
        int status;
        const char* resolved;
    };
    // The rest of a reference goes up to the next operator, the blank before it too.
    std::string refWant = "(IP_ADDR = 10.3.3.3)|| PRESENT=SNMP_TRAP";
    // In "hosts" the first address takes the place of the name, each further one is added as " ||
    // IP_ADDR=" without blanks around the sign, and the line end becomes a blank, which gives two
    // before "&&". In "ref_reversed" the rule's own parentheses stay around those of "leaf", hence
    // the double pair.
    const Case cases[] = {
        {"hosts", 0, "(IP_ADDR = 10.1.1.1 || IP_ADDR=10.2.2.2 || IP_ADDR = 10.9.9.9)  && PRESENT=SNMP_TRAP"},
        {"ref", 0, refWant.c_str()},
        {"ref_reversed", 0, "((IP_ADDR = 10.3.3.3))"},
        {"only_name", 0, "FilterName=leaf"},
        {"bad_join", ZRFILTER_REFERENCE_FORMAT, ""},
        {"cycle", ZRFILTER_REFERENCE, ""},
        {"missing_ref", ZRFILTER_REFERENCE, ""},
        {"unknown_host", ZRFILTER_HOST, ""},
        {"bad_time", ZRFILTER_TIME, ""},
    };
    for (const Case& c : cases) {
        int st;
        // The last argument turns resolving on. For the faulty rules the empty string comes from
        // get itself, which returns "" for any status but 0, so the status is the real check
        // there.
        std::string got = get(path(), c.name, &st, nullptr, 1);
        EXPECT_EQ(st, c.status) << c.name;
        EXPECT_EQ(got, c.resolved) << c.name;
    }
}

// What Python's time makes of a local time under the test's TZ: the UTC
// fields day, month from 0, years since 1900, hour, minute, second.
std::string pythonUtc(const std::string& tz, int y, int mo, int d, int h, int mi, int s) {
    // The -1 lets mktime work out daylight saving by itself. Python counts months from 1 and gives
    // the full year, so 1 and 1900 are taken off to match the filter format; %.2d is a minimum
    // width, which lets 2003 come out as 103.
    std::string code = "import time\nt = time.gmtime(time.mktime((" + std::to_string(y) + "," + std::to_string(mo) +
                       "," + std::to_string(d) + "," + std::to_string(h) + "," + std::to_string(mi) + "," +
                       std::to_string(s) +
                       ",0,0,-1)))\nprint('%.2d:%.2d:%.2d:%.2d:%.2d:%.2d' % (t.tm_mday, t.tm_mon - 1, "
                       "t.tm_year - 1900, t.tm_hour, t.tm_min, t.tm_sec))\n";
    // TZ goes into the child's environment, so the result depends on the tz argument and not on
    // what this process has set.
    qztest::RunResult r = qztest::runProgram({"/usr/bin/python3", "-c", code}, "", {"TZ=" + tz});
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_F(FilterFile, LoggedTimesBecomeUtcAsPythonSaysUnderTz) {
    const char* tz = "UTC-1";  // one hour ahead of UTC
    setenv("TZ", tz, 1);
    // tzset makes the C library take up the new TZ in this process, where the rules are resolved.
    tzset();
    struct Case {
        const char* written;
        // The same moment in plain form for pythonUtc: full year and month from 1, whatever short
        // form the written text uses.
        int y, mo, d, h, mi, s;
    };
    // Two-digit years are read as 1997 for 97 and 2003 for 03, and full years and single digits
    // are accepted too. 1:1:2024:00:30:00 lies in the first hour of the year, so going back one
    // hour changes day, month and year: 31:11:123:23:30:00.
    const Case cases[] = {
        {"01:02:97:10:00:00", 1997, 2, 1, 10, 0, 0},  {"01:02:03:10:00:00", 2003, 2, 1, 10, 0, 0},
        {"1:1:2024:00:30:00", 2024, 1, 1, 0, 30, 0},  {"29:02:1996:23:59:59", 1996, 2, 29, 23, 59, 59},
        {"31:12:1999:00:00:01", 1999, 12, 31, 0, 0, 1},
    };
    for (const Case& c : cases) {
        std::string content = std::string("LOGGED_TIME >= ") + c.written + " && PRESENT=SNMP_TRAP";
        // Replace is on because every round reuses the name "t"; it also works in the first round,
        // when there is no file yet.
        ASSERT_EQ(put(path(), "t", nullptr, content.c_str(), 1), 0);
        int st;
        std::string got = get(path(), "t", &st, nullptr, 1);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(got, "LOGGED_TIME >= " + pythonUtc(tz, c.y, c.mo, c.d, c.h, c.mi, c.s) + " && PRESENT=SNMP_TRAP")
            << c.written;
    }
    // The format's own worked example: one hour back, month from 0, a three-digit year for 2003.
    ASSERT_EQ(put(path(), "t", nullptr, "LOGGED_TIME >= 01:02:03:10:00:00", 1), 0);
    int st;
    // Compared with a fixed text, so this check does not depend on the Python helper.
    EXPECT_EQ(get(path(), "t", &st, nullptr, 1), "LOGGED_TIME >= 01:01:103:09:00:00");
    // In turn: 1900 was no leap year, April has 30 days, there is no month 13, hours end at 23,
    // the year is negative, and the last has only five fields.
    const char* invalid[] = {"29:02:1900:10:00:00", "31:04:97:1:1:1", "1:13:97:1:1:1", "1:1:97:24:0:0",
                             "1:1:-1:0:0:0", "1:1:97:0:0"};
    for (const char* t : invalid) {
        ASSERT_EQ(put(path(), "t", nullptr, (std::string("LOGGED_TIME <= ") + t).c_str(), 1), 0);
        get(path(), "t", &st, nullptr, 1);
        EXPECT_EQ(st, ZRFILTER_TIME) << t;
    }
    // A year divisible by 100 is a leap year only if 400 divides it too: 1900 is not, 2000 and
    // 1600 are. A month outside the calendar gives 0 days, so no day can be valid in it.
    EXPECT_EQ(zrFilterDaysInMonth(2, 1900), 28);
    EXPECT_EQ(zrFilterDaysInMonth(2, 2000), 29);
    EXPECT_EQ(zrFilterDaysInMonth(2, 1600), 29);
    EXPECT_EQ(zrFilterDaysInMonth(13, 2000), 0);
    EXPECT_EQ(zrFilterDaysInMonth(9, 2000), 30);
}

}  // namespace
