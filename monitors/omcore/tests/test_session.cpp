// The request a feeder sends, the update-sequence records it takes, and the
// bulk load file it keeps bulk data in.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <vector>

#include "om_record.h"
#include "om_session.h"
#include "om_text.h"
#include "qztest.h"

namespace {

// An empty sequence gives the load form, and a non-empty one gives the update form with the
// sequence after the community. Without a server four zeros follow; with one, TCPSOCKET, address,
// port and a single zero. The verodur case sets a sequence and a server as well, to show that
// neither reaches the request.
TEST(FeederRequest, ExactBytesOfEachForm) {
    FeederConfig cfg;
    cfg.mcommunity = "public";
    struct Case {
        const char* what;
        std::string sequence;
        bool verodur;
        std::string address;
        int port;
        std::string bytes;
    } cases[] = {
        {"load, no server", "", false, "", 0, "%Stopology load%Ppublic%P0%P0%P0%P0%E"},
        {"update, no server", "s-7", false, "", 0, "%Stopology update%Ppublic%Ps-7%P0%P0%P0%P0%E"},
        {"load with the server's address", "", false, "10.0.0.5", 17700,
         "%Stopology load%Ppublic%PTCPSOCKET%P10.0.0.5%P17700%P0%E"},
        {"update with the server's address", "s-7", false, "10.0.0.5", 17700,
         "%Stopology update%Ppublic%Ps-7%PTCPSOCKET%P10.0.0.5%P17700%P0%E"},
        {"verodur", "s-7", true, "10.0.0.5", 17700, "%Stopology load%Ppublic%E"},
    };
    for (const Case& c : cases) {
        cfg.updsequence = c.sequence;
        EXPECT_EQ(omRequest(cfg, c.verodur, c.address, c.port), c.bytes) << c.what;
    }
    // The last case left "s-7" behind, which would turn this request into an update. The trace
    // form differs from the sent one in that stars stand in for the community.
    cfg.updsequence.clear();
    EXPECT_EQ(omRequestForTrace(cfg, false, "", 0), "%Stopology load%P********%P0%P0%P0%P0%E");
}

TEST(FeederRequest, CommunityWithDelimitersStaysOneParameter) {
    FeederConfig cfg;
    cfg.mcommunity = "a%Pb%Ec";
    std::string r = omRequest(cfg, false, "", 0);
    // The C++ literal "\\%" is one backslash and a percent sign, so each delimiter inside the
    // community gains one character.
    EXPECT_EQ(r, "%Stopology load%Pa\\%Pb\\%Ec%P0%P0%P0%P0%E");
    OmTrace trace("OMlan1", "");
    ParsedRecord rec;
    // Five matches the community and the four zeros. An unescaped %P would split the community,
    // and an unescaped %E would end the record early.
    ASSERT_EQ(procrec(r, rec, trace, true, nullptr), 5);
    EXPECT_EQ(unescparm(rec.inparm[1]), "a%Pb%Ec");
}

// The result is 1 with an id, 0 for a well-formed record with an empty id, and -1 for a refused
// one, which leaves the id empty. An id of 30 characters is taken and one of 31 refused, as are
// blanks, tabs, newlines and a missing %E. An escaped %E does not end the record, and the id keeps
// its backslash.
TEST(FeederSequence, RecordsTakenAndRefused) {
    struct Case {
        std::string record;
        int result;
        std::string id;
    } cases[] = {
        {"%SSEQ=abc%E", 1, "abc"},
        {"%SSEQ=%E", 0, ""},
        {"%SSEQ=" + std::string(30, 'q') + "%E", 1, std::string(30, 'q')},
        {"%SSEQ=" + std::string(31, 'q') + "%E", -1, ""},
        {"%SSEQ=abc", -1, ""},
        {"%SSEQ=a b%E", -1, ""},
        {"%SSEQ=a\nhost evil%E", -1, ""},
        {"%SSEQ=a\tb%E", -1, ""},
        {"%SSEQ=x\\%Ey%E", 1, "x\\%Ey"},
    };
    for (const Case& c : cases) {
        std::string id;
        EXPECT_EQ(omSequenceOf(c.record, &id), c.result) << c.record;
        EXPECT_EQ(id, c.id) << c.record;
    }
}

TEST(FeederLoadFile, RecordsLineByLineAndCommentsSkipped) {
    std::string dir = qztest::makeTempDir("omload");
    std::string path = dir + "/OMlan1.load";
    OmTrace trace("OMlan1", dir + "/t.atrace");
    // The old content must be gone after create, or it would show up in the exact comparison
    // below.
    qztest::writeFile(path, "old content\n");
    OmLoadFile f(trace);
    ASSERT_EQ(f.create(path), 0);
    for (const char* r : {"%S16%Pa%E", "%S02%E"}) ASSERT_EQ(f.writeloadrec(r), 0);
    ASSERT_EQ(f.rewindForReading(), 0);
    // The file is read by its name while f is still open, so this also shows that rewinding has
    // brought the buffered lines to disk.
    EXPECT_EQ(qztest::readFile(path), "%S16%Pa%E\n%S02%E\n");
    std::vector<std::string> got;
    std::string line;
    while (f.getloadrec(&line) > 0) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"%S16%Pa%E", "%S02%E"}));
    f.close();

    // A comment, an empty line and a commented-out record are passed over, and the last record
    // counts although no newline ends it.
    qztest::writeFile(path, "# comment\n\n%Sa%E\n#%Sb%E\n%Sc%E");
    OmLoadFile r(trace);
    r.adopt(fopen(path.c_str(), "r"));
    got.clear();
    while (r.getloadrec(&line) > 0) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"%Sa%E", "%Sc%E"}));
}

// The lines go out in blocks: a write the file refuses is still told, by
// the line whose block it was or, for the last block, when the file is
// read back; never a load taken for whole that is not.
TEST(FeederLoadFile, AWriteTheFileRefusesIsTold) {
    struct Case {
        const char* what;
        size_t lines;
        bool toldByALine;
    } cases[] = {
        {"a full block", 2000, true},
        {"the last block", 20, false},
    };
    // A line is 6 + 60 + 2 = 68 bytes, 69 with its newline. Twenty lines make 1380 bytes, over the
    // limit of 1000 yet still held in the buffer until the rewind; 2000 lines make 138000 and
    // force blocks out while writing.
    const std::string line = "%S16%P" + std::string(60, 'x') + "%E";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = qztest::makeTempDir("omload");
        OmTrace trace("OMlan1", dir + "/t.atrace");
        OmLoadFile f(trace);
        ASSERT_EQ(f.create(dir + "/OMlan1.load"), 0);
        // Files of this process may hold 1000 bytes, the trace included.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard one stays, so the old value can be set again
        // without privileges.
        rlimit small = old;
        small.rlim_cur = 1000;
        // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
        // error that the code can report.
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool lineTold = false;
        for (size_t i = 0; i < c.lines && !lineTold; ++i) lineTold = f.writeloadrec(line) != 0;
        const int rewound = f.rewindForReading();
        // Limit and handler are put back before the checks, so that a failing check cannot leave
        // them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(lineTold, c.toldByALine);
        if (!c.toldByALine) {
            EXPECT_EQ(rewound, -1);
        }
        EXPECT_NE(qztest::readFile(dir + "/t.atrace").find("Write error on file (" + dir + "/OMlan1.load) : "),
                  std::string::npos);
    }
}

// The link's target exists and is writable, so following the link would truncate "keep". The
// create has to fail, leave the target as it was and name the failure in the trace.
TEST(FeederLoadFile, ALinkIsNotFollowed) {
    std::string dir = qztest::makeTempDir("omload");
    std::string victim = dir + "/victim";
    qztest::writeFile(victim, "keep\n");
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/OMlan1.load").c_str()), 0);
    OmTrace trace("OMlan1", dir + "/t.atrace");
    OmLoadFile f(trace);
    EXPECT_EQ(f.create(dir + "/OMlan1.load"), -1);
    EXPECT_EQ(qztest::readFile(victim), "keep\n");
    EXPECT_NE(qztest::readFile(dir + "/t.atrace").find("Open error on file ("), std::string::npos);
}

}  // namespace
