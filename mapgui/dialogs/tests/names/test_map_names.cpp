// The checks of proposed map and snapshot names, as tables of names, against
// the real atlas, map database and read-write maps with their snapshots: the
// character rules, the trimmed trailing blanks, the length limit, names that
// exist, and texts that must stay within their buffer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "dialogs/MapNames.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/ModelTypes.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"

namespace {

// Drives MapName and SnapName with tables of names and compares the result, the error text and the
// name left behind with what each row expects. The fixture opens the object database, creates an
// atlas and stores two maps, "existing" and "other", which the duplicate checks run into. The
// new-map, rename and snapshot tests each take the shared character rows, add rows of their own
// and hand every result to one helper. Error texts come back in the static buffer
// MapName::nameErrorMsg, so a text has to be compared before another check writes there.
enum Outcome { accepted, empty, invalid, exists };

const char kEmptyMap[] = "\nPlease enter a name for the map.";
const char kEmptySnap[] = "\nPlease enter a name for the snapshot.";

// The expected wording is spelled out in full here, so a change to a message fails these tests.
// This text names neither maps nor snapshots and serves both.
std::string invalidText(const std::string& name) {
    return "\n" + name +
           " is not a valid name.\nPlease enter a new name.\n\nPress the Help button for more information on naming.";
}
std::string mapExistsText(const std::string& name) {
    return "\nThere is already a map named " + name +
           ".\nPlease enter a new name.\n\nSee menu item File: Open Map for the names of existing maps.";
}
// Unlike the map's text, this one goes on after the period with two blanks instead of a line
// break.
std::string snapExistsText(const std::string& name) {
    return "\nThere is already a snapshot named " + name +
           ".  Please enter a new name.\n\nSee menu item File: Map Snapshot -> Open for the names of existing "
           "snapshots.";
}

// One row of a table. For "existing  " the text keeps its blanks, while name and shown are both
// "existing".
struct Case {
    const char* label;
    std::string text;
    bool isNull;        // the check gets no text at all
    Outcome outcome;
    std::string name;   // the name afterwards
    std::string shown;  // the name in the error text
};

// Builds a row whose text is not null. An accepted or empty outcome needs no shown, because the
// expected text for those does not use it.
Case named(const char* label, std::string text, Outcome outcome, std::string after, std::string shown = "") {
    return Case{label, std::move(text), false, outcome, std::move(after), std::move(shown)};
}

class Names : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 1 replaces a LANG that is already set, so the value in the runner's
        // environment does not carry over into the tests.
        setenv("LANG", "C", 1);
        ASSERT_TRUE(qztest::openObjectDatabase());
        qzfake::clear();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        for (const char* n : {"existing", "other"}) {
            // The maps need only be on record: each is closed and then freed at once, so a test
            // starts with the names taken and opens a map itself if it needs one.
            mapinfo* m = createMap(n, nullptr);
            ASSERT_NE(m, nullptr) << mapDbErrorText();
            closeMapInfo(m);
            freeMapInfo(m);
        }
    }
    // The map is closed while its atlas still exists, and the pointer is cleared so that nothing
    // later finds the deleted atlas.
    void TearDown() override {
        atlas->closeMap();
        delete atlas;
        atlas = nullptr;
        qzfake::clear();
    }

    // The character rules and the length limit, the same for maps and
    // snapshots.
    static std::vector<Case> characterCases() {
        // The longest name allowed. 255 characters followed by two blanks pass, since the limit
        // applies after trimming, while a 256th character makes the name invalid.
        const std::string longest(255, 'n');
        return {
            named("letters and digits", "backbone2", accepted, "backbone2"),
            named("dots and underscores", "Net_2.old", accepted, "Net_2.old"),
            named("three dots", "...", accepted, "..."),
            named("dot", ".", invalid, ".", "."),
            named("dot dot", "..", invalid, "..", ".."),
            named("hyphen", "core-net", invalid, "core-net", "core-net"),
            named("inner blank", "core net", invalid, "core net", "core net"),
            named("slash", "core/net", invalid, "core/net", "core/net"),
            named("leading blank", " core", invalid, " core", " core"),
            named("tab", "core\tnet", invalid, "core\tnet", "core\tnet"),
            named("byte above 127", "caf\xc3\xa9", invalid, "caf\xc3\xa9", "caf\xc3\xa9"),
            named("punctuation", "core!", invalid, "core!", "core!"),
            named("blank then a fault", "core -", invalid, "core -", "core -"),
            named("trailing blanks", "core   ", accepted, "core"),
            named("blanks only", "   ", invalid, "", ""),
            named("255 characters", longest, accepted, longest),
            named("255 characters and blanks", longest + "  ", accepted, longest),
            named("256 characters", longest + "n", invalid, longest + "n", longest + "n"),
        };
    }

    static std::string expectedText(const Case& c, bool snapshot) {
        switch (c.outcome) {
            case accepted: return "";
            case empty: return snapshot ? kEmptySnap : kEmptyMap;
            case invalid: return invalidText(c.shown);
            case exists: return snapshot ? snapExistsText(c.shown) : mapExistsText(c.shown);
        }
        // Reached only by a value outside the enumerators, as every case above returns.
        return "";
    }

    // An ASSERT here leaves just this helper, so the caller's loop still goes on to its next row.
    // The name is looked at after the check has run, which is when trimming shows.
    static void expectOutcome(const Case& c, const char* text, const MapName& name, bool snapshot) {
        SCOPED_TRACE(c.label);
        if (c.outcome == accepted) {
            EXPECT_EQ(text, nullptr) << text;
        } else {
            ASSERT_NE(text, nullptr);
            // Compares addresses, not characters: the check must hand out the shared buffer
            // itself.
            EXPECT_EQ(text, MapName::nameErrorMsg);
            EXPECT_EQ(std::string(text), expectedText(c, snapshot));
        }
        // A row without text makes no claim about the name afterwards.
        if (!c.isNull) {
            ASSERT_NE(name.name(), nullptr);
            EXPECT_EQ(std::string(name.name()), c.name);
            // Trimmed storage is an exact copy, not the old block cut short.
            EXPECT_EQ(strlen(name.name()), c.name.size());
        }
    }
};

TEST_F(Names, ANewMapNameFollowsTheCharacterRulesAndMustNotExist) {
    std::vector<Case> cases = characterCases();
    cases.push_back(named("empty", "", empty, ""));
    // A std::string cannot hold a null pointer, so the flag tells the loop to pass nullptr. The
    // outcome is the same as for "".
    cases.push_back(Case{"null", "", true, empty, "", ""});
    cases.push_back(named("existing map", "existing", exists, "existing", "existing"));
    // The existence check asks with the trimmed name.
    cases.push_back(named("existing map and blanks", "existing  ", exists, "existing", "existing"));
    // Case counts: "Existing" is free although "existing" is stored.
    cases.push_back(named("other case", "Existing", accepted, "Existing"));
    for (const Case& c : cases) {
        MapName name(c.isNull ? nullptr : c.text.c_str());
        expectOutcome(c, name.checkNew(), name, false);
    }
}

TEST_F(Names, ARenameMayKeepTheCurrentNameButNotTakeAnotherMaps) {
    std::vector<Case> cases = characterCases();
    cases.push_back(named("empty", "", empty, ""));
    // This name is in the database and would be refused as a new map, but it equals the one passed
    // to checkRename.
    cases.push_back(named("the current name", "existing", accepted, "existing"));
    cases.push_back(named("the current name and blanks", "existing  ", accepted, "existing"));
    cases.push_back(named("another map's name", "other", exists, "other", "other"));
    cases.push_back(named("a new name", "fresh", accepted, "fresh"));
    for (const Case& c : cases) {
        MapName name(c.text.c_str());
        expectOutcome(c, name.checkRename("existing"), name, false);
    }
}

TEST_F(Names, ASnapshotNameMustBeNewToItsMapOnly) {
    Map* opened = atlas->openMap("existing", 0);
    ASSERT_NE(opened, nullptr);
    auto* map = static_cast<ActiveMap*>(opened);
    // The snapshot is stored through the open map's own record, so it belongs to "existing" and
    // not to "other".
    mapinfo* s = ::createSnapshot(map->record_, "Before_upgrade", nullptr);
    ASSERT_NE(s, nullptr) << mapDbErrorText();
    freeMapInfo(s);
    // Called for its effect on the map, its result being dropped, after the snapshot is stored and
    // before any name is checked.
    map->snapshotList();

    std::vector<Case> cases = characterCases();
    cases.push_back(named("empty", "", empty, ""));
    cases.push_back(named("existing snapshot", "Before_upgrade", exists, "Before_upgrade", "Before_upgrade"));
    cases.push_back(named("existing snapshot and blanks", "Before_upgrade ", exists, "Before_upgrade",
                          "Before_upgrade"));
    cases.push_back(named("other case", "before_upgrade", accepted, "before_upgrade"));
    // A map's name is no snapshot's.
    cases.push_back(named("a map's name", "other", accepted, "other"));
    for (const Case& c : cases) {
        SnapName name(c.text.c_str());
        expectOutcome(c, name.check(map), name, true);
    }

    // The same name on another map is free.
    opened = atlas->openMap("other", 0);
    ASSERT_NE(opened, nullptr);
    // The loop above refused this very name for "existing"; "other" has no such snapshot.
    SnapName again("Before_upgrade");
    EXPECT_EQ(again.check(static_cast<ActiveMap*>(opened)), nullptr);
}

TEST_F(Names, ErrorTextsOfHugeNamesStayWithinTheirBuffer) {
    struct Huge {
        const char* label;
        std::string text;
    };
    // The first name breaks only the length limit; the others also hold a hyphen, last or first.
    const Huge cases[] = {
        {"valid characters", std::string(20000, 'a')},
        {"a fault at the end", std::string(20000, 'a') + "-"},
        {"a fault at the start", "-" + std::string(9000, 'b')},
    };
    for (const Huge& h : cases) {
        SCOPED_TRACE(h.label);
        // Filling every byte leaves no terminator behind, so the length measured below is right
        // only if the check wrote its own.
        memset(MapName::nameErrorMsg, 'x', sizeof MapName::nameErrorMsg);
        MapName name(h.text.c_str());
        const char* text = name.checkNew();
        ASSERT_NE(text, nullptr);
        // Cut to the buffer, beginning as the full text would.
        EXPECT_EQ(strlen(text), sizeof MapName::nameErrorMsg - 1);
        // 33 characters are compared: the leading line break and the first 32 of the name.
        EXPECT_EQ(std::string(text, 1 + 32), invalidText(h.text).substr(0, 1 + 32));
        // And the name itself is kept whole.
        EXPECT_EQ(std::string(name.name()), h.text);
    }
}

// No check runs here, so the names are compared as given: "core " differs from "core", and null
// equals null.
TEST_F(Names, SameMeansByteForByte) {
    struct Same {
        const char* name;
        const char* other;
        bool same;
    };
    const Same cases[] = {
        {"core", "core", true}, {"core", "Core", false}, {"core", "core ", false},
        {"core", "cor", false}, {"core", nullptr, false}, {nullptr, nullptr, true},
    };
    for (const Same& s : cases) {
        MapName name(s.name);
        EXPECT_EQ(name.isSame(s.other), s.same) << (s.name ? s.name : "null") << " / " << (s.other ? s.other : "null");
        // differs must be the exact opposite of isSame in every row, the null ones included.
        EXPECT_EQ(name.differs(s.other), !s.same);
    }
}

}  // namespace
