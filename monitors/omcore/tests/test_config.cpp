// The configuration file as the feeder (host and port required) and the
// server read it, and as they write it back.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "om_config.h"
#include "qztest.h"

namespace {

// Runs configuration texts through FeederConfigFile twice, by getsource for the feeder and by
// getsourcex for the server, and compares results, values, trace and error output. In readBoth
// both passes share one file and one trace, and go in the order myfilename, openconfig, the read,
// closeconfig. It returns a Read, in which cfg and level come from the feeder's pass while trace
// and err hold the output of both. The write tests call writeconfig on values set by hand and look
// at the bytes, the mode and the files beside the target, once on a small mounted disk filled up
// beforehand.
struct Read {
    int feeder;
    int server;
    FeederConfig cfg;
    int level;
    std::string trace;
    std::string err;
};

// Each pass fills its own FeederConfig, so nothing the feeder read can help the server. The trace
// object is shared, so a level raised by the first pass still holds in the second.
Read readBoth(const std::string& content, int startLevel = 0) {
    std::string dir = qztest::makeTempDir("omcfg");
    std::string path = dir + "/lan1";
    qztest::writeFile(path, content, 0600);
    Read out;
    // The error stream is pointed at a temporary file so that its text can be read back at the end
    // and compared.
    FILE* err = tmpfile();
    OmTrace trace("OMlan1", dir + "/OMlan1.atrace");
    trace.setErrorStream(err);
    trace.level = startLevel;
    FeederConfig cfg;
    FeederConfigFile file(cfg, trace);
    file.myfilename = path;
    // openconfig answers 9 for a file it opened and 0 for one that is missing.
    EXPECT_EQ(file.openconfig(path), 9);
    out.feeder = file.getsource();
    file.closeconfig();
    // Taken before the server's pass, so this is the level the feeder's reading left.
    out.level = trace.level;
    FeederConfig cfgx;
    FeederConfigFile filex(cfgx, trace);
    filex.myfilename = path;
    EXPECT_EQ(filex.openconfig(path), 9);
    out.server = filex.getsourcex();
    filex.closeconfig();
    out.cfg = cfg;
    out.trace = qztest::readFile(dir + "/OMlan1.atrace");
    // The text must be flushed and the position set back to the start before fread, or reading
    // would begin behind the last byte written. At most 4096 bytes are kept.
    fflush(err);
    rewind(err);
    char buf[4096];
    size_t n = fread(buf, 1, sizeof buf, err);
    out.err.assign(buf, n);
    fclose(err);
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FeederConfigRead, LinesAcceptedAndRefused) {
    // Complete by itself, so a case that adds one line to it is refused for that line alone, and
    // by both readers.
    const std::string base = "host agent1\nport 8080\n";
    // A result of 1 is accepted, -1 refused. The readers differ in the first two cases only:
    // without host or port the feeder gives up while the server takes the file. The length limit
    // counts the newline: "host " with 244 letters is 5 + 244 + 1 = 250 and gets as far as the
    // host name check, while "# " with 248 letters is 251 and is refused although it is a comment.
    struct Case {
        const char* name;
        std::string content;
        int feeder;
        int server;
        const char* traceLine;  // "" when none is looked for
        // An empty text here demands that nothing at all was written to the error stream, while an
        // empty traceLine checks nothing. The autostart and trace file size errors rely on this:
        // they reach the trace only.
        const char* errLine;
    } cases[] = {
        {"comments only", "# nothing\n#  more\n", -1, 1, "doesn't contain host name", "doesn't contain host name"},
        {"host without port", "host a\n", -1, 1, "doesn't contain port number", "doesn't contain port number"},
        {"empty line", base + "\ntrace y\n", -1, -1, "contains invalid data", "contains invalid data"},
        {"blank line", base + "   \n", -1, -1, "contains invalid data", "contains invalid data"},
        {"unknown keyword", base + "Host b\n", -1, -1, "contains invalid data\n(Host b)", "contains invalid data"},
        {"port with a letter", "host a\nport 8080x\n", -1, -1, "invalid port number\n(port 8080x)", "invalid port number"},
        {"port without value", "host a\nport\n", -1, -1, "invalid port number", "invalid port number"},
        {"port of 11 digits", "host a\nport 12345678901\n", -1, -1, "invalid port number", "invalid port number"},
        {"autostart Y", base + "autostart Y\n", -1, -1, "invalid autostart option", ""},
        {"autostart yes", base + "autostart yes\n", -1, -1, "invalid autostart option", ""},
        {"trace of two letters", base + "trace yy\n", -1, -1, "invalid trace option", "invalid trace option"},
        {"trace file size of 8 digits", base + "tracefilesize 12345678\n", -1, -1, "invalid trace file size", ""},
        {"sequence of 31", base + "updatesequence " + std::string(31, 's') + "\n", -1, -1,
         "invalid update sequence number", "invalid update sequence number"},
        {"host of 81", "host " + std::string(81, 'h') + "\nport 1\n", -1, -1, "invalid host name", "invalid host name"},
        {"interval not a number", base + "updateinterval 1.5\n", -1, -1, "invalid update interval number",
         "invalid update interval number"},
        {"words after the second ignored", base + "trace y extra words\n", 1, 1, "", ""},
        {"tabs separate words", "host\tagent1\nport\t8080\n", 1, 1, "", ""},
        {"last line without newline", "host a\nport 12", 1, 1, "", ""},
        {"250 characters with the newline", base + "host " + std::string(244, 'h') + "\n", -1, -1,
         "invalid host name", "invalid host name"},
        {"251 characters with the newline", base + "# " + std::string(248, 'c') + "\n", -1, -1,
         "contains data record > 250 characters", "contains data record > 250 characters"},
        {"a comment of 250 with the newline", base + "# " + std::string(247, 'c') + "\n", 1, 1, "", ""},
    };
    for (const Case& c : cases) {
        Read r = readBoth(c.content);
        EXPECT_EQ(r.feeder, c.feeder) << c.name;
        EXPECT_EQ(r.server, c.server) << c.name;
        if (*c.traceLine) {
            EXPECT_TRUE(has(r.trace, c.traceLine)) << c.name << "\n" << r.trace;
        }
        if (*c.errLine) {
            EXPECT_TRUE(has(r.err, "><OMlan1: ") && has(r.err, c.errLine)) << c.name << "\n" << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.name;
        }
    }
}

TEST(FeederConfigRead, ValuesDefaultsAndDerivedSettings) {
    // The interval of 5 becomes a sleeptime of 5 * 60 = 300, and trace x takes the level from 0 to
    // 99. Two port lines show that a repeated keyword is no error.
    Read r = readBoth("host agent1\nport 08080\ncommunity public\nupdateinterval 5\nupdatesequence s-1\n"
                      "autostart n\ntrace x\ntracefilesize 20\nport 09090\n");
    ASSERT_EQ(r.feeder, 1);
    EXPECT_EQ(r.cfg.peerhost, "agent1");
    EXPECT_EQ(r.cfg.peerport, "09090");  // the later line wins, leading zero kept
    EXPECT_EQ(r.cfg.mcommunity, "public");
    EXPECT_EQ(r.cfg.updsequence, "s-1");
    EXPECT_EQ(r.cfg.mautostart, "n");
    EXPECT_EQ(r.cfg.tracefilesize, 20);
    EXPECT_EQ(r.cfg.sleeptime, 300);
    EXPECT_EQ(r.level, 99);
    EXPECT_TRUE(has(r.trace, "OMlan1: host = (agent1)\nOMlan1: port = (09090)\n"));
    // Host and port are written out in this same trace, but the community must not be, even with
    // the level at 99.
    EXPECT_FALSE(has(r.trace, "public")) << "the community reached the trace";

    // updatesequence without a value is accepted and stays empty, whereas port without a value is
    // refused. The settings not named in this file show their defaults.
    Read d = readBoth("host a\nport 1\nupdatesequence\n");
    ASSERT_EQ(d.feeder, 1);
    EXPECT_EQ(d.cfg.mcommunity, "marble");
    EXPECT_EQ(d.cfg.updinterval, "15");
    EXPECT_EQ(d.cfg.updsequence, "");
    EXPECT_EQ(d.cfg.mtrace, "n");
    EXPECT_EQ(d.cfg.tracefilesize, 500);
}

// A higher level set before the read survives it: n at 1 stays 1 and q at 99 stays 99, while y at
// 0 becomes 1.
TEST(FeederConfigRead, TraceOptionNeverLowersTheLevel) {
    EXPECT_EQ(readBoth("host a\nport 1\ntrace n\n", 1).level, 1);
    EXPECT_EQ(readBoth("host a\nport 1\ntrace y\n", 0).level, 1);
    EXPECT_EQ(readBoth("host a\nport 1\ntrace q\n", 99).level, 99);
}

TEST(FeederConfigRead, RefusedCommunityLineStaysOutOfTheTrace) {
    // Other refused lines are quoted in the trace, such as (port 8080x). This one is reported by
    // its message alone, since the quoted line would give the community away.
    Read r = readBoth("host a\nport 1\ncommunity " + std::string(81, 'k') + "\n");
    EXPECT_EQ(r.feeder, -1);
    EXPECT_TRUE(has(r.trace, "invalid community name"));
    // Four letters are enough to find a shortened copy of the value too.
    EXPECT_FALSE(has(r.trace, "kkkk"));
}

TEST(FeederConfigWrite, WrittenWholeAsideAndReadBackTheSame) {
    std::string dir = qztest::makeTempDir("omcfg");
    std::string path = dir + "/lan1";
    // The old file has a comment, other values and mode 0644, so anything carried over from it
    // would show in the checks below.
    qztest::writeFile(path, "# an operator's comment\nhost old\nport 1\n", 0644);
    OmTrace trace("OMlan1", dir + "/t.atrace");
    FeederConfig cfg;
    cfg.peerhost = "agent1";
    cfg.peerport = "08080";
    cfg.mcommunity = "s3cret";
    cfg.updinterval = "30";
    cfg.updsequence = "seq-30";
    cfg.mautostart = "y";
    cfg.mtrace = "y";
    cfg.tracefilesize = 64;
    FeederConfigFile file(cfg, trace);
    file.myfilename = path;
    ASSERT_EQ(file.writeconfig(), 0);
    // The lines come in a fixed order with two blanks after the keyword. The port is held as text,
    // which is why its leading zero survives.
    EXPECT_EQ(qztest::readFile(path), "host  agent1\nport  08080\ncommunity  s3cret\nupdateinterval  30\n"
                                      "updatesequence  seq-30\nautostart  y\ntrace  y\ntracefilesize  64\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mode is 0600 even though the replaced file had 0644, because the file holds the
    // community.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The new content is prepared under this name beside the target; after a successful write it
    // must be gone.
    EXPECT_NE(access((dir + "/.lan1.new").c_str(), F_OK), 0);

    FeederConfig back;
    FeederConfigFile reader(back, trace);
    reader.myfilename = path;
    ASSERT_EQ(reader.openconfig(path), 9);
    ASSERT_EQ(reader.getsourcex(), 1);
    EXPECT_EQ(back.peerhost, cfg.peerhost);
    EXPECT_EQ(back.peerport, cfg.peerport);
    EXPECT_EQ(back.mcommunity, cfg.mcommunity);
    EXPECT_EQ(back.updinterval, cfg.updinterval);
    EXPECT_EQ(back.updsequence, cfg.updsequence);
    EXPECT_EQ(back.mautostart, cfg.mautostart);
    EXPECT_EQ(back.mtrace, cfg.mtrace);
    EXPECT_EQ(back.tracefilesize, cfg.tracefilesize);

    // Empty sequence and autostart leave their lines out.
    cfg.updsequence.clear();
    cfg.mautostart.clear();
    // The same object writes again and follows the changes made to cfg since, so it works on the
    // caller's cfg and not on a copy taken at construction.
    ASSERT_EQ(file.writeconfig(), 0);
    EXPECT_EQ(qztest::readFile(path), "host  agent1\nport  08080\ncommunity  s3cret\nupdateinterval  30\n"
                                      "trace  y\ntracefilesize  64\n");
}

TEST(FeederConfigWrite, LinkAtTheAsidePlaceIsNotFollowed) {
    std::string dir = qztest::makeTempDir("omcfg");
    std::string path = dir + "/lan1";
    std::string victim = dir + "/victim";
    qztest::writeFile(victim, "keep\n", 0644);
    // The link stands where writeconfig prepares its new content. A write that followed it would
    // overwrite victim; instead the write must succeed and put the content in lan1.
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/.lan1.new").c_str()), 0);
    OmTrace trace("OMlan1", dir + "/t.atrace");
    FeederConfig cfg;
    cfg.peerhost = "a";
    cfg.peerport = "1";
    FeederConfigFile file(cfg, trace);
    file.myfilename = path;
    ASSERT_EQ(file.writeconfig(), 0);
    EXPECT_EQ(qztest::readFile(victim), "keep\n");
    EXPECT_TRUE(has(qztest::readFile(path), "host  a\n"));
}

// A file that cannot be made is traced as an open error, one whose bytes
// the disk cannot take as a write error; either way the old file stays.
TEST(FeederConfigWrite, WhatFailsIsTracedAsTheOpenOrTheWriteItWas) {
    struct Case {
        const char* what;
        bool fullDisk;  // else the file's directory is missing
        const char* traced;
    };
    for (const Case& c : {Case{"a missing directory", false, "Open error on file ("},
                          Case{"a full disk", true, "*** Write error on file ("}}) {
        SCOPED_TRACE(c.what);
        const std::string dir = qztest::makeTempDir("omcfg");
        std::string path = dir + "/none/lan1";
        if (c.fullDisk) {
            const std::string disk = dir + "/disk";
            ASSERT_EQ(0, mkdir(disk.c_str(), 0755));
            // Mounting needs the privilege for it; without that the assertion stops the test here
            // and shows the system's reason. A disk of 16k fills quickly and leaves the real one
            // alone.
            ASSERT_EQ(0, mount("qz-omcfg", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0755"))
                << strerror(errno);
            path = disk + "/lan1";
            // Written before the filler, while there is still room for it.
            qztest::writeFile(path, "host old\nport 1\n", 0600);
            FILE* f = fopen((disk + "/filler").c_str(), "w");
            ASSERT_NE(nullptr, f);
            // Flushing after each character makes the full disk show at once; otherwise fputc
            // would go on succeeding until its buffer had to be written.
            while (fputc('x', f) != EOF && fflush(f) == 0) {
            }
            fclose(f);
        }
        // The trace lies in dir, outside the full disk, or the error line itself could not be
        // stored.
        OmTrace trace("OMlan1", dir + "/t.atrace");
        FeederConfig cfg;
        cfg.peerhost = std::string(200, 'h');
        cfg.peerport = "1";
        FeederConfigFile file(cfg, trace);
        file.myfilename = path;
        EXPECT_EQ(-1, file.writeconfig());
        const std::string traced = qztest::readFile(dir + "/t.atrace");
        // The message names the configuration file, not the name used while preparing it.
        EXPECT_TRUE(has(traced, c.traced + path + ") : ")) << traced;
        // Checked in both directions: the missing directory must not be reported as a write error.
        EXPECT_EQ(c.fullDisk, has(traced, "Write error")) << traced;
        if (c.fullDisk) {
            EXPECT_EQ("host old\nport 1\n", qztest::readFile(path));
            // MNT_DETACH takes the mount out of the tree at once, even if something on it were
            // still in use.
            umount2((dir + "/disk").c_str(), MNT_DETACH);
        }
    }
}

TEST(FeederConfigRead, MissingFileIsTraced) {
    std::string dir = qztest::makeTempDir("omcfg");
    OmTrace trace("OMlan1", dir + "/t.atrace");
    FeederConfig cfg;
    FeederConfigFile file(cfg, trace);
    EXPECT_EQ(file.openconfig(dir + "/none"), 0);
    EXPECT_TRUE(has(qztest::readFile(dir + "/t.atrace"), "OMlan1: open file(" + dir + "/none) error: "));
    // Closing must be possible when the open failed, and a second time after that.
    file.closeconfig();
    file.closeconfig();
}

}  // namespace
