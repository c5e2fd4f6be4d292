// The agent stream cut into records and each record parsed, as the feeder
// and the server read them: whatever the size of the reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "om_record.h"
#include "om_stream.h"
#include "om_text.h"
#include "qztest.h"

namespace {

// Follows the way from bytes to parameters: RecordStream cuts records from %S to %E out of a
// stream, procrec splits one at %P into the inparm of a ParsedRecord, and unescparm turns escaped
// delimiters back into plain ones. A delimiter behind a backslash is data in both earlier stages
// and keeps its backslash there. cutRecords collects the records of one text for a chosen read
// size, so that different splits of the same bytes can be compared.
struct Cut {
    std::vector<std::string> records;
    std::string trace;
};

// Every record of the bytes, read in pieces of at most chunk bytes. dry: a
// reader of a daemon's loop, that has nothing yet before every piece.
Cut cutRecords(const std::string& bytes, size_t chunk, int level = 0, bool dry = false) {
    std::string dir = qztest::makeTempDir("omstream");
    OmTrace trace("OMtest", dir + "/t.atrace");
    trace.level = level;
    size_t at = 0;
    bool nothingNow = true;
    RecordStream stream(
        [&](char* buf, int max) {
            // nothingNow flips on every dry call, so the first call reports nothing yet, the
            // second delivers bytes, and so on in turn.
            if (dry && (nothingNow = !nothingNow) == false) return RecordStream::kNothingYet;
            // Once the bytes are used up n is 0, which the stream takes as the end.
            size_t n = std::min({chunk, static_cast<size_t>(max), bytes.size() - at});
            memcpy(buf, bytes.data() + at, n);
            at += n;
            return static_cast<int>(n);
        },
        trace);
    Cut out;
    // 0 ends the loop. A negative result only means that no record is complete yet, so the call is
    // repeated, and the part read so far must survive in the stream meanwhile.
    for (int rc; (rc = stream.getnextrec()) != 0;)
        if (rc > 0) out.records.push_back(stream.recline);
    out.trace = qztest::readFile(dir + "/t.atrace");
    return out;
}

TEST(RecordStream, RecordsComeOutTheSameWhateverTheReadSize) {
    // Only the character directly before a delimiter decides whether it is escaped. In the last
    // case two backslashes stand before %E; they do not cancel out, so the record never ends and
    // nothing is returned.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> records;
    } cases[] = {
        {"two records", "%S01%P0%P1%P1%E%S02%E", {"%S01%P0%P1%P1%E", "%S02%E"}},
        {"text before and between skipped", "hello%Sa%Pb%E\r\n junk %Sc%E tail", {"%Sa%Pb%E", "%Sc%E"}},
        {"escaped end is data", "%Sx\\%Ey%E", {"%Sx\\%Ey%E"}},
        {"escaped start is no record", "\\%Sx%E%Sy%E", {"%Sy%E"}},
        {"percent signs inside", "%S50%P%%P1%E%S%%E", {"%S50%P%%P1%E", "%S%%E"}},
        {"unterminated last record dropped", "%Sa%E%Sb%Pc", {"%Sa%E"}},
        {"lone percent at the end", "%Sa%E%", {"%Sa%E"}},
        {"a backslash before the end always escapes it", "%Sa\\\\%E", {}},
    };
    for (const Case& c : cases) {
        // From single bytes to one more than the whole text, so that each delimiter and escape is
        // at some point split between two reads.
        for (size_t chunk = 1; chunk <= c.bytes.size() + 1; ++chunk) {
            for (bool dry : {false, true}) {
                Cut got = cutRecords(c.bytes, chunk, 0, dry);
                EXPECT_EQ(got.records, c.records) << c.name << ", reads of " << chunk << (dry ? ", dry between" : "");
            }
        }
    }
}

TEST(RecordStream, RecordOverTheLimitIsDroppedAndTheNextRead) {
    // 14999 bytes with the delimiters is the largest record; one more drops it.
    std::string fits = "%S" + std::string(14999 - 4, 'a') + "%E";
    // This is 2 + 14996 + 2 = 15000 bytes, against 2 + 14995 + 2 = 14999 for the one that fits.
    std::string over = "%S" + std::string(14999 - 3, 'b') + "%E";
    // Up to reads that hold the whole stream, the record over the limit with it.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{300}, static_cast<size_t>(RecordStream::kReadSize)}) {
        Cut got = cutRecords(fits + over + "%S02%E", chunk);
        ASSERT_EQ(got.records.size(), 2u) << chunk;
        EXPECT_EQ(got.records[0], fits);
        EXPECT_EQ(got.records[1], "%S02%E");
        EXPECT_NE(got.trace.find("current topo record exceeds max length (15000) (%Sbbbb"), std::string::npos)
            << got.trace;
    }
}

TEST(RecordStream, ResetForgetsWhatAConnectionLeft) {
    std::string dir = qztest::makeTempDir("omstream");
    OmTrace trace("OMtest", dir + "/t.atrace");
    std::string bytes = "%Sa%E%Sleft";
    size_t at = 0;
    RecordStream stream(
        [&](char* buf, int max) {
            size_t n = std::min(static_cast<size_t>(max), bytes.size() - at);
            memcpy(buf, bytes.data() + at, n);
            at += n;
            return static_cast<int>(n);
        },
        trace);
    ASSERT_GT(stream.getnextrec(), 0);
    EXPECT_EQ(stream.recline, "%Sa%E");
    // Without this, a %Sleft already read would join the next bytes to %Sleftover%E, a record
    // nobody sent. After it, over%E is skipped as text outside a record.
    stream.reset();
    // The reader holds bytes and at by reference, so changing both plays a second connection into
    // the same stream.
    bytes = "over%E%Snew%E";
    at = 0;
    ASSERT_GT(stream.getnextrec(), 0);
    EXPECT_EQ(stream.recline, "%Snew%E");
    EXPECT_EQ(stream.getnextrec(), 0);
}

TEST(RecordParser, ParametersOfARecord) {
    // The result is the index of the last parameter, not their number: %Sa%Pb%P%E gives 2 for a, b
    // and an empty one. Input without a proper start or end gives -999.
    struct Case {
        std::string record;
        int result;
        std::vector<std::string> parms;
    } cases[] = {
        {"%Sa%Pb%E", 1, {"a", "b"}},
        {"%Sa%Pb%P%E", 2, {"a", "b", ""}},
        {"%Sa%P", -999, {}},
        {"%S", -999, {}},
        {"no start", -999, {}},
        {"%Sa%Pbc", -999, {}},
        {"%S02%E", 0, {"02"}},
        {"%Sx\\%Py%E", 0, {"x\\%Py"}},
        {"%Sa%P\\%E%E", 1, {"a", "\\%E"}},
        {"%Sa%PE", 0, {"a"}},
    };
    OmTrace trace("OMtest", "");
    for (const Case& c : cases) {
        ParsedRecord rec;
        int rc = procrec(c.record, rec, trace, true, nullptr);
        EXPECT_EQ(rc, c.result) << c.record;
        if (rc < 0) continue;
        // pi is the last index in use, hence the + 1 for the end of the range.
        std::vector<std::string> got(rec.inparm, rec.inparm + rec.pi + 1);
        EXPECT_EQ(got, c.parms) << c.record;
    }
}

TEST(RecordParser, LimitsCutAndTrace) {
    std::string dir = qztest::makeTempDir("omparse");
    OmTrace trace("OMtest", dir + "/t.atrace");
    ParsedRecord rec;

    // One letter over the limit: the value is cut to 254 and traced, but the record is still
    // accepted.
    std::string longParm(255, 'p');
    EXPECT_EQ(procrec("%S16%P" + longParm + "%E", rec, trace, true, nullptr), 1);
    EXPECT_EQ(rec.inparm[1], std::string(254, 'p'));
    EXPECT_NE(qztest::readFile(dir + "/t.atrace").find("Max parm size exceeded(254)\n"), std::string::npos);

    // %S0 with %P1 to %P66 makes 67 parameters. Indexes 0 to 65 are kept and the value 66 is
    // dropped, which is traced but does not fail the record.
    std::string many = "%S0";
    for (int i = 1; i < 67; ++i) many += "%P" + std::to_string(i);
    many += "%E";
    EXPECT_EQ(procrec(many, rec, trace, true, nullptr), 65);
    EXPECT_EQ(rec.inparm[65], "65");
    EXPECT_NE(qztest::readFile(dir + "/t.atrace").find("*** Number of parameters exceeds maximum allowed (65)\n"),
              std::string::npos);

    // Exactly 66 parameters is no overflow.
    std::string exact = "%S0";
    for (int i = 1; i < 66; ++i) exact += "%P" + std::to_string(i);
    exact += "%E";
    EXPECT_EQ(procrec(exact, rec, trace, true, nullptr), 65);
}

TEST(RecordParser, SequenceRecordGoesToItsHandler) {
    OmTrace trace("OMtest", "");
    ParsedRecord rec;
    int calls = 0;
    // A record beginning with SEQ= goes to the handler and is answered with 999 instead of an
    // index. Without the equals sign it is an ordinary record of one parameter.
    EXPECT_EQ(procrec("%SSEQ=abc%E", rec, trace, true, [&] { ++calls; }), 999);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(procrec("%SSEQ%E", rec, trace, true, [&] { ++calls; }), 0);
    EXPECT_EQ(calls, 1);
}

TEST(RecordText, EscapesAndDelimiters) {
    // A backslash is removed only directly before %S, %E or %P; elsewhere it stays. Of two before
    // %P one is left.
    struct Case {
        std::string in;
        std::string unescaped;
    } cases[] = {
        {"x\\%Py", "x%Py"},
        {"\\%S\\%E\\%P", "%S%E%P"},
        {"a\\%qb", "a\\%qb"},
        {"a\\b", "a\\b"},
        {"end\\", "end\\"},
        {"end\\%", "end\\%"},
        {"\\\\%P", "\\%P"},
    };
    for (const Case& c : cases) {
        std::string t = c.in;
        EXPECT_EQ(unescparm(t), c.unescaped) << c.in;
    }
    EXPECT_EQ(finddelim("%Pa", "%P"), 0u);
    // The escaped %P at index 2 is passed over and the next one, at 5, is found.
    EXPECT_EQ(finddelim("a\\%Pb%Pc", "%P"), 5u);
    EXPECT_EQ(finddelim("a\\%P", "%P"), std::string::npos);
    // An empty text passes as numeric, so a caller that needs a digit has to test for empty as
    // well.
    EXPECT_EQ(chknumeric(""), 0);
    EXPECT_EQ(chknumeric("0123"), 0);
    EXPECT_EQ(chknumeric("12a"), -1);
    EXPECT_EQ(chknumeric("-1"), -1);
}

TEST(RecordText, RequestValuesCannotAddParameters) {
    // A community holding delimiters stays one parameter of the request.
    std::string community = "pub%Plic%E%S";
    // Unescaped, the %P in the community would begin another parameter and shift the zeros behind
    // it. Escaped, the request has six parameters, so the last index is 5.
    std::string request = "%Stopology load%P" + omEscapeValue(community) + "%P0%P0%P0%P0%E";
    OmTrace trace("OMtest", "");
    ParsedRecord rec;
    ASSERT_EQ(procrec(request, rec, trace, true, nullptr), 5);
    EXPECT_EQ(unescparm(rec.inparm[1]), community);
    // A lone percent sign is no delimiter and gets no backslash.
    EXPECT_EQ(omEscapeValue("50%"), "50%");
}

TEST(RecordDump, SlicesOf200) {
    std::string dir = qztest::makeTempDir("omdump");
    OmTrace trace("OMtest", dir + "/t.atrace");
    // The 450 characters come out as lines of 200, 200 and 50. The whole trace file is compared,
    // so neither dump may add anything else, such as the program name.
    dumpbadrec(trace, std::string(450, 'r'));
    dumpinrec(trace, "%S02%E");
    EXPECT_EQ(qztest::readFile(dir + "/t.atrace"),
              "*** start of invalid topo record ***\n" + std::string(200, 'r') + "\n" + std::string(200, 'r') + "\n" +
                  std::string(50, 'r') + "\n*** end of invalid topo record ***\n*** input record =\n%S02%E\n");
}

}  // namespace
