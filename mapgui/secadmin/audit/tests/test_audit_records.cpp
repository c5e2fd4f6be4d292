// The audit record reader on fixture files: what counts as an audit file,
// records as the daemon writes them and as Save As copies them, the text the
// viewer shows, the criteria, and files whose records are cut short or
// whose lengths lie, which end the reading without a read past a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AuditRecords.h"

namespace {

const char* const kStamp = "Tue Dec 29 10:00:00 2026";

// A record as the security daemon writes it: lengths padded with blanks.
std::string record(const std::string& type, const std::string& system, const std::string& userAtHost,
                   const std::vector<std::string>& fields, int count = -1) {
    char n[32];
    std::string body;
    auto add = [&](const std::string& t, int width) {
        std::snprintf(n, sizeof n, width == 3 ? "%3d" : "%4d", static_cast<int>(t.size()));
        body += n + t;
    };
    add(kStamp, 3);
    add(system, 3);
    add(userAtHost, 3);
    for (const std::string& f : fields) add(f, 4);
    std::snprintf(n, sizeof n, "%5d%3d", static_cast<int>(5 + 3 + 2 + body.size() + 1),
                  count < 0 ? static_cast<int>(fields.size()) + 1 : count);
    return n + type + body + "\n";
}

// The records read until the reader stops, how it stopped, and the record
// the reader was given each time as it was left by the last call.
struct Read {
    std::vector<AuditRecord> records;
    AuditRecords::Next last;
    size_t offset;
    AuditRecord left;
};
Read readAll(const std::string& bytes, size_t from = 0) {
    Read out;
    AuditRecords reader(bytes, from);
    while ((out.last = reader.next(&out.left)) == AuditRecords::Record) out.records.push_back(out.left);
    out.offset = reader.offset();
    return out;
}

std::vector<std::string> types(const std::vector<AuditRecord>& rs) {
    std::vector<std::string> out;
    for (const AuditRecord& r : rs) out.push_back(r.type);
    return out;
}

TEST(AuditFiles, WhatCountsAsAnAuditFile) {
    struct Case {
        const char* what;
        std::string head;
        bool audit;
    } cases[] = {
        {"a login record", record("LI", "alice", "root@st1", {}), true},
        {"a change record", record("CH", "alice", "root@st1", {"x"}), true},
        {"a log-off first", record("SO", "alice", "root@st1", {}), false},
        {"prose", "This is the administrator's note about the audit.\n", false},
        {"five zeros", "00000  1LI\n", false},
        {"a count of zero", "   12  0LI\n", false},
        {"a type of no category", record("XX", "alice", "root@st1", {}), false},
        {"empty", "", false},
        {"cut in its type", "   40  1L", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.audit, isAuditFile(c.head)) << c.what;
}

TEST(AuditFiles, RecordsAndTheirText) {
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back("field " + std::to_string(i));
    const std::string file = record("LI", "alice", "root@st1", {"Login successful"}) +
                             record("CH", "alice", "root@st1", ten) + record("FA", "bob", "bob@st2", {"map.open", "x"});
    const Read r = readAll(file);
    ASSERT_EQ(AuditRecords::End, r.last);
    EXPECT_EQ(file.size(), r.offset);
    ASSERT_EQ((std::vector<std::string>{"LI", "CH", "FA"}), types(r.records));
    EXPECT_EQ(10u, r.records[1].fields.size());
    EXPECT_EQ("root@st1", r.records[1].userAtHost);
    EXPECT_EQ(std::string("LI  ") + kStamp + "  alice  root@st1  Login successful  \n",
              auditRecordText(r.records[0]));
    // The first free field on the header line, each further one on its own.
    std::string ch = std::string("CH  ") + kStamp + "  alice  root@st1  field 0\n";
    for (int i = 1; i < 10; ++i) ch += "    field " + std::to_string(i) + (i < 9 ? "\n" : "");
    EXPECT_EQ(ch + "  \n", auditRecordText(r.records[1]));
    // Save As writes the length with zeros; the copy reads back the same.
    const std::string saved = auditRecordBytes(r.records[2]);
    EXPECT_EQ('0', saved[0]);
    const Read back = readAll(saved);
    ASSERT_EQ(1u, back.records.size());
    EXPECT_EQ(r.records[2].body, back.records[0].body);
    EXPECT_EQ(r.records[2].fields, back.records[0].fields);
}

TEST(AuditFiles, CriteriaAsTheViewerAppliesThem) {
    const AuditRecord li = readAll(record("LI", "alice", "root@st1", {"Login successful"})).records.at(0);
    const AuditRecord ch = readAll(record("CH", "bob", "bob@st2", {"Setting AUDITLOG_SIZE = 20."})).records.at(0);
    const AuditRecord fa = readAll(record("FA", "alice", "root@st1", {"map.open"})).records.at(0);
    const AuditRecord other = readAll(record("ZZ", "alice", "root@st1", {})).records.at(0);
    struct Case {
        const char* what;
        AuditCriteria c;
        std::vector<bool> passes;   // li, ch, fa, other
    } cases[] = {
        {"off", {false, 0, "", "", ""}, {true, true, true, true}},
        {"on, mask 0", {true, 0, "", "", ""}, {false, false, false, false}},
        {"login", {true, 1, "", "", ""}, {true, false, false, false}},
        {"changes and function access", {true, 12, "", "", ""}, {false, true, true, false}},
        {"a search string", {true, 13, "AUDITLOG", "", ""}, {false, true, false, false}},
        {"a system id", {true, 13, "", "alice", ""}, {true, false, true, false}},
        {"a user at a host", {true, 13, "", "", "bob@st2"}, {false, true, false, false}},
        {"all three", {true, 13, "map", "alice", "root@st1"}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.passes[0], c.c.matches(li));
        EXPECT_EQ(c.passes[1], c.c.matches(ch));
        EXPECT_EQ(c.passes[2], c.c.matches(fa));
        EXPECT_EQ(c.passes[3], c.c.matches(other));
    }
}

// A file cut short ends before the unfinished record, which a later read
// from the offset takes once it is whole; lengths that lie end the reading
// with the records before them kept.
TEST(AuditFiles, TruncatedRecordsAndLengthsThatLie) {
    const std::string a = record("LI", "alice", "root@st1", {"Login successful"});
    const std::string b = record("CH", "alice", "root@st1", {"one", "two"});
    std::string longer = b;
    longer.replace(0, 5, "  999");
    std::string shorter = b;
    shorter.replace(0, 5, "   20");
    std::string fieldPast = b;
    fieldPast.replace(fieldPast.find("   3one"), 7, "9999one");
    std::string stampPast = b;
    stampPast.replace(10, 3, "900");
    std::string noNumber = b;
    noNumber.replace(0, 5, "abcde");
    std::string noNewline = b;
    noNewline.back() = 'x';
    struct Case {
        const char* what;
        std::string file;
        AuditRecords::Next last;
        size_t kept;
    } cases[] = {
        {"whole", a + b, AuditRecords::End, 2},
        {"cut in the second record", a + b.substr(0, b.size() - 4), AuditRecords::End, 1},
        {"cut in a length", a + b.substr(0, 3), AuditRecords::End, 1},
        {"a length past the end of the file", a + longer, AuditRecords::End, 1},
        {"a length shorter than its fields", a + shorter + a, AuditRecords::Damaged, 1},
        {"a field's length past its record", a + fieldPast + a, AuditRecords::Damaged, 1},
        {"a stamp's length past its record", a + stampPast, AuditRecords::Damaged, 1},
        {"a length of no digits", a + noNumber, AuditRecords::Damaged, 1},
        {"no closing newline", a + noNewline + a, AuditRecords::Damaged, 1},
        {"a length too short for any record", a + "    6  1LI\n", AuditRecords::Damaged, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readAll(c.file);
        EXPECT_EQ(c.last, r.last);
        EXPECT_EQ(c.kept, r.records.size());
        EXPECT_EQ(a.size(), c.kept == 1 ? r.offset : a.size());
        // The record that did not fit took nothing from it.
        ASSERT_FALSE(r.records.empty());
        EXPECT_EQ(r.records.back().body, r.left.body);
        EXPECT_EQ(r.records.back().fields, r.left.fields);
        EXPECT_EQ(r.records.back().stamp, r.left.stamp);
    }
    // Once the writer has finished the record, reading on from the offset
    // takes it and nothing before it again.
    const Read first = readAll(a + b.substr(0, b.size() - 4));
    const Read rest = readAll(a + b, first.offset);
    ASSERT_EQ(1u, rest.records.size());
    EXPECT_EQ("CH", rest.records[0].type);
}

}  // namespace
