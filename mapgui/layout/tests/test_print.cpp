// The record printouts, verbose and listing, against their exact text
// (LANG=C, TZ=UTC, no catalogue: the built-in texts).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "layout/MapDbPrint.h"

namespace {

// Fixes language, time zone and message catalogue before each test, as the expected texts hold
// English words and UTC times. The settings stay in the process afterwards.
class Print : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("TZ", "UTC", 1);
        // No catalogue can be found under this path, which leaves the texts built into the
        // program.
        setenv("NLSPATH", "/nonexistent/%N", 1);
        // Makes the C library take up the new TZ now; localtime_r, for one, need not look at it
        // again by itself.
        tzset();
    }
    template <class F>
    std::string output(F print) {
        // Text still buffered from before would otherwise be flushed into the capture and spoil
        // the exact comparison.
        fflush(stdout);
        testing::internal::CaptureStdout();
        print();
        // Pushes what print() left in stdio's buffer out to the captured descriptor before it is
        // read back.
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Print, MapRecordVerboseAndListing) {
    mapinfo* m = newMapInfo("campus", "current", nullptr, "main site", 86400);
    // 0x70000 is the three flags 0x10000, 0x20000 and 0x40000, which give the three words of the
    // state line. The low bit 0x2 prints nothing.
    m->state = 0x70000 | 0x2;
    m->creationTime = 1000000000;
    // 3600 seconds after the creation time, so the two printed times are one hour apart.
    m->lastClosedTime = 1000003600;
    m->rootSubmapId = 1;
    m->homeSubmapId = 2;
    m->compoundScheme = 3;
    m->marginalThreshold = 20;
    m->criticalThreshold = 80;
    m->lastSymbolId = 300;
    m->lastSubmapId = 40;
    m->accessLevel = 3;
    addMapAppInfo(m, "IP Map", 17);
    // A null name must print as an empty value. The expected text has this entry first, although
    // it was added last.
    addMapAppInfo(m, nullptr, 18);
    EXPECT_EQ(
        "Map Name: campus\n"
        "Map Snapshot Directory: current\n"
        "Map Snapshot Name: \n"
        "Map User Access Permissions: R/W \n"
        "Map Comments: main site\n"
        "Map State: Snapshot  LayoutOn  ShowUserPlane  \n"
        "Map Creation Time: 2001-09-09 01:46:40\n"
        "Map Mapdb object time: 86400, (1970-01-02 00:00:00)\n"
        "Map Last Closed Time: 2001-09-09 02:46:40\n"
        "Map Root Submap ID: 1\n"
        "Map Home Submap ID: 2\n"
        "Map Compound Status Scheme: Thresholds\n"
        "Map Compound Status Marginal Threshold: 20\n"
        "Map Compound Status Critical Threshold: 80\n"
        "Map Last Symbol ID: 300\n"
        "Map Last Submap ID: 40\n"
        "Map Application List:\n"
        "\tApplication: \n"
        "\tApplication Object Id: 18\n"
        "\tApplication: IP Map\n"
        "\tApplication Object Id: 17\n"
        "\n",
        output([&] { printMapInfo(m, 1); }));
    // The name column is 33 wide: "campus" and 11 blanks make 17, and the string of 16 completes
    // it.
    EXPECT_EQ("Snapshot campus           " + std::string(16, ' ') + " Read/Write  2001-09-09 01:46:40\n",
              output([&] { printMapInfo(m, 0); }));
    // Without the 0x10000 flag the same record is listed as "Map" instead of "Snapshot".
    m->state = 0;
    m->lastClosedTime = 0;
    m->accessLevel = 2;
    // Longer than the name column, so the listing must cut it after 33 characters, at
    // "thirty-thr", and keep the later columns in place.
    replaceString(&m->name, "a-map-name-longer-than-thirty-three-characters");
    EXPECT_EQ("Map      a-map-name-longer-than-thirty-thr Read Only   2001-09-09 01:46:40\n",
              output([&] { printMapInfo(m, 0); }));
    std::string verbose = output([&] { printMapInfo(m, 1); });
    EXPECT_EQ(std::string::npos, verbose.find("Last Closed")) << "never closed: no line";
    EXPECT_NE(std::string::npos, verbose.find("Map User Access Permissions: R/O \n"));
    EXPECT_NE(std::string::npos, verbose.find("Map State: \n"));
    freeMapInfo(m);
}

TEST_F(Print, ObjectRecordVerboseAndListing) {
    objinfo* o = newObjInfo(123456, nullptr);
    o->status = 3;
    o->compoundStatus = 4;
    // Every flag of the upper half is set, and the state line must still be empty: object states
    // have no captions.
    o->state = 0xffff0000u;
    EXPECT_EQ(
        "Object ID: 123456\n"
        "Object State: \n"
        "Object Comments: \n"
        "Object Status: Marginal\n"
        "Object Compound Status: Critical\n"
        "\n",
        output([&] { printObjInfo(o, 1); }));
    // The status columns are padded to 20 and followed by a blank, also the last one, so the line
    // ends in spaces.
    EXPECT_EQ("Object   123456       Marginal             Critical             \n",
              output([&] { printObjInfo(o, 0); }));
    freeObjInfo(o);
}

TEST_F(Print, SubmapRecordVerboseAndListing) {
    submapinfo* s = newSubmapInfo(7, "Internet", "IP Map", 99, 1, 1, 0, 1);
    // Five bits, 0x10000 to 0x100000, for the five words of the state line.
    s->state = 0x1f0000;
    s->comments = strdup("top");
    s->width = 600;
    s->height = 500;
    // 1.25 is exact in binary, so the six printed decimals are certain to be 1.250000.
    s->zoomFactor = 1.25f;
    s->baseZoomWidth = 640;
    s->baseZoomHeight = 480;
    s->busUpperX = 1;
    s->busUpperY = 2;
    s->busRowWidth = 3;
    s->busRowHeight = 4;
    s->busNumRows = 5;
    s->busLastX = 6;
    s->circleRadius = 7;
    s->circleCenterX = 8;
    s->circleCenterY = 9;
    // The window fields are not set above; -1 is what a record fresh from newSubmapInfo must print
    // for them.
    EXPECT_EQ(
        "Submap ID: 7\n"
        "Submap State: LayoutOn ShowUserPlane ScalingOn Hidden NewConns \n"
        "Submap Name: Internet\n"
        "Submap Comments: top\n"
        "Submap Background Graphics file: \n"
        "Submap Creating Application: IP Map\n"
        "Submap Parent Object ID: 99\n"
        "Submap Parent Submap ID: 1\n"
        "Submap Policy: Shared\n"
        "Submap Type: 0\n"
        "Submap Layout Style: Point To Point\n"
        "Submap Width: 600\n"
        "Submap Height: 500\n"
        "Submap Zoom Factor: 1.250000\n"
        "Submap Base Zoom Width: 640\n"
        "Submap Base Zoom Height: 480\n"
        "Submap Window Width: -1\n"
        "Submap Window Height: -1\n"
        "Submap Window X Coordinate: -1\n"
        "Submap Window Y Coordinate: -1\n"
        "Submap Bus Upper X: 1\n"
        "Submap Bus Upper Y: 2\n"
        "Submap Bus Row Width: 3\n"
        "Submap Bus Row Height: 4\n"
        "Submap Bus Num Rows: 5\n"
        "Submap Bus Last X: 6\n"
        "Submap Circle Radius: 7\n"
        "Submap Circle Center X: 8\n"
        "Submap Circle Center Y: 9\n"
        "\n",
        output([&] { printSubmapInfo(s, 1); }));
    EXPECT_EQ("Submap   7            Internet             Shared     99         Point To Point\n",
              output([&] { printSubmapInfo(s, 0); }));
    // A null name must still fill its 20 columns with blanks, or the policy and what follows would
    // move left.
    replaceString(&s->name, nullptr);
    // A style without a caption prints its number, padded to the same 14 columns as "Point To
    // Point".
    s->layoutStyle = 9;
    EXPECT_EQ("Submap   7                                 Shared     99         Unknown (9)   \n",
              output([&] { printSubmapInfo(s, 0); }));
    freeSubmapInfo(s);
}

TEST_F(Print, SymbolRecordVerboseAndListing) {
    QZwObjectId targets[] = {5, 6};
    ExecInfo exec;
    // The field is a plain char*, hence the cast. The literal must not be written to or freed
    // through exec.
    exec.application = const_cast<char*>("xterm");
    exec.action = nullptr;
    exec.targetPolicy = 1;
    exec.targets = targets;
    exec.numTargets = 2;
    syminfo* y = newIconSymInfo(31, "gateway", 44, 7, 6, 2, 1, "Net:Router", 2, &exec, 150, -20, 3);
    // Eight bits, four from 0x10000 and four from 0x1000000, for the eight words of the state
    // line.
    y->state = 0xf0f0000u;
    y->predecessorId = 30;
    y->numAppNames = 2;
    // Only the first of the two slots is filled. The second stays null and must print as an empty
    // line below the count of 2.
    y->appNames = static_cast<char**>(calloc(2, sizeof(char*)));
    y->appNames[0] = strdup("IP Map");
    EXPECT_EQ(
        "Symbol ID: 31\n"
        "Symbol State: Placed Hidden NoLabelDisplay Executable StarCenter MetaConn End1Shadow End2Shadow \n"
        "Symbol Label: gateway\n"
        "Symbol Object ID: 44\n"
        "Symbol Submap ID: 7\n"
        "Symbol Variety: Icon\n"
        "Symbol Symbol Type: Net:Router\n"
        "Symbol Plane: Application+User\n"
        "Symbol Status: Normal\n"
        "Symbol Status Source: Object\n"
        "Symbol Placement Type: Star Center\n"
        "Symbol X Coord: 150\n"
        "Symbol Y Coord: -20\n"
        "Symbol Predecessor Symbol ID: 30\n"
        "Symbol Connection Endpoint 1 Symbol ID: 0\n"
        "Symbol Connection Endpoint 2 Symbol ID: 0\n"
        "Symbol Applications: 2\n"
        "\tIP Map\n"
        "\t\n"
        "Symbol Behavior: Execute\n"
        "Symbol Executable Application: xterm\n"
        "Symbol Executable Action: \n"
        "Symbol Executable Target Policy: 1\n"
        "Symbol Executable Targets:\n"
        "\t5\n"
        "\t6\n"
        "\n",
        output([&] { printSymInfo(y, 1); }));
    EXPECT_EQ("Symbol   31           gateway              44         7          Icon          \n",
              output([&] { printSymInfo(y, 0); }));
    freeSymInfo(y);
}

TEST_F(Print, Captions) {
    // The low 16 bits have no captions, so a word with only those set gives an empty text.
    EXPECT_STREQ("", mapStateText(0xffff));
    // Map captions end in two blanks, submap and symbol captions in one.
    EXPECT_STREQ("LayoutOn  ", mapStateText(0x20000));
    EXPECT_STREQ("Hidden NewConns ", submapStateText(0x180000));
    EXPECT_STREQ("Placed End2Shadow ", symStateText(0x8010000));
    EXPECT_STREQ("", objStateText(0xffffffffu));
    struct {
        int scheme;
        // 0 and 4 lie just outside the known schemes 1 to 3, one on each side.
        const char* text;
    } schemes[] = {{1, "Default"}, {2, "Most Critical"}, {3, "Thresholds"}, {0, "ERROR"}, {4, "ERROR"}};
    for (auto& c : schemes) EXPECT_STREQ(c.text, compoundSchemeText(c.scheme)) << c.scheme;
    struct {
        int level;
        const char* longText;
        // Long texts are padded to 10 characters and short ones to 4, which keeps the columns
        // after them aligned.
        const char* shortText;
    } levels[] = {{3, "Read/Write", "R/W "}, {2, "Read Only ", "R/O "}, {1, "No Access ", "None"}, {0, "Unknown   ", "Unk "}};
    for (auto& c : levels) {
        EXPECT_STREQ(c.longText, mapPermissionText(c.level, 1)) << c.level;
        EXPECT_STREQ(c.shortText, mapPermissionText(c.level, 0)) << c.level;
    }
}

}  // namespace
