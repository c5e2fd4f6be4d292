// Domain profiles: the file as written and read back, the copy that is read,
// malformed files, the administration's element edits, and the permission
// tree built from a group's copy.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "zrsec.h"

namespace {

const std::string kDomains = "/usr/QZ/security/C/Domains";

// Returns nothing because ASSERT_TRUE needs a void function; its failure leaves put, not the
// calling test. Binary mode keeps the bytes as given, which the byte-for-byte comparison relies
// on.
void put(const std::string& dir, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(zrs_makeProfileDir(dir.c_str()));
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

const std::string kBanner =
    "###########################################################\n"
    "#                                                         #\n"
    "#       File for Network Management Security System       #\n"
    "#                                                         #\n"
    "# Domain Profile file created by SaveDomainProfile method #\n"
    "#                                                         #\n"
    "###########################################################\n"
    "\n";

// Three elements, each a quoted label, letters, a flag and an optional tag. The spacing is the
// writer's own, down to the blank after a flag without a tag, since the saved file is compared
// with this text exactly.
const std::string kBody =
    "DOMAIN_ID = editor\n"
    "DESCRIPTION = \"The text editor, all menus\"\n"
    "SEPARATORS = ->\n"
    "VALID_PERMISSIONS = rxq\n"
    "ELEMENTS =\n"
    "    \"Editor\" . FALSE \n"
    "    \"Editor->File Menu\" rx TRUE menustring\n"
    "    \"Editor->File Menu->Save\" q FALSE toolitem\n";

struct Elem { std::string label, perms, flag, tag; };

// GetFirstElement starts the walk and GetCurElement moves it on until it gives null. The position
// is kept in the domain, so a nested walk over the same domain would disturb this one. The texts
// are copied, so the result does not change with later edits.
std::vector<Elem> elementsOf(ZRADomain& d) {
    std::vector<Elem> v;
    for (zrelement* e = d.GetFirstElement(); e; e = d.GetCurElement())
        v.push_back({e->label, e->perms, e->pflag, e->tag});
    return v;
}

// Everything is zeroed first, so no field holds stray bytes. The strcpy calls check no length; the
// callers' texts must fit the arrays.
zrelement elem(const char* label, const char* perms, const char* flag, const char* tag = "") {
    zrelement e;
    memset(&e, 0, sizeof e);
    strcpy(e.label, label);
    strcpy(e.perms, perms);
    strcpy(e.pflag, flag);
    strcpy(e.tag, tag);
    return e;
}

TEST(DomainProfile, FixtureReadsAndIsWrittenBackByteForByte) {
    // Without notes GetNotes gives null. Otherwise the notes start right after "NOTES =", 7
    // characters, so the third case keeps its leading blank: " trailing\n".
    const std::string notesCases[] = {"", "NOTES =line one\nline two", "NOTES = trailing\n"};
    for (const std::string& notes : notesCases) {
        SCOPED_TRACE(notes);
        const std::string fixture = kBanner + kBody + notes;
        put(kDomains + "/ops", "editor", fixture);
        ZRADomain d("ops", "editor", 0);
        ASSERT_EQ(d.ParserError(), 0);
        EXPECT_EQ(d.IsNewDomain(), 0);
        EXPECT_STREQ(d.GetLabel(), "editor");
        EXPECT_STREQ(d.GetDescription(), "The text editor, all menus");
        EXPECT_STREQ(d.GetSeparator(), "->");
        EXPECT_STREQ(d.GetValidPermission(), "rxq");
        const std::vector<Elem> e = elementsOf(d);
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e[0].perms, "");  // "." stands for no letters
        EXPECT_EQ(e[1].label, "Editor->File Menu");
        EXPECT_EQ(e[1].flag, "TRUE");
        EXPECT_EQ(e[2].tag, "toolitem");
        if (notes.empty()) EXPECT_EQ(d.GetNotes(), nullptr);
        else EXPECT_EQ(std::string(d.GetNotes()), notes.substr(7));
        ASSERT_EQ(d.SaveDomainProfile(), 1);
        EXPECT_EQ(qztest::readFile(kDomains + "/ops/editor"), fixture);
    }
}

TEST(DomainProfile, RegistrationCopyIsReadAndTheGroupCopyWritten) {
    const std::string reg = kBanner + kBody;
    put(kDomains + "/registration", "editor", reg);
    {
        ZRADomain d("ops", "editor", 0);  // the group has no copy yet
        ASSERT_EQ(d.ParserError(), 0);
        EXPECT_EQ(d.IsNewDomain(), 0);
        // The registration copy was read, yet the file name is already that of the group's copy,
        // which is where saving goes.
        EXPECT_EQ(std::string(d.GetFileName()), kDomains + "/ops/editor");
        // Only the element "Editor" goes; the two whose labels begin with "Editor->" stay, which
        // leaves the 2 counted below.
        d.DeleteElement(elem("Editor", "", "FALSE"));
        ASSERT_EQ(d.SaveDomainProfile(), 1);
    }
    EXPECT_EQ(qztest::readFile(kDomains + "/registration/editor"), reg);
    ZRADomain own("ops", "editor", 0);
    EXPECT_EQ(elementsOf(own).size(), 2u);
    ZRADomain asked("ops", "editor", 1);  // the registration copy on request
    EXPECT_EQ(elementsOf(asked).size(), 3u);

    // With neither a group copy nor a registration copy the domain is new, and that is not a
    // fault.
    ZRADomain none("ops", "nothing", 0);
    EXPECT_EQ(none.IsNewDomain(), 1);
    EXPECT_EQ(none.ParserError(), 0);
    // A group or domain name that would lead out of its directory, or name the directory itself,
    // is a fault, and saving is refused.
    for (auto names : {std::make_pair("..", "editor"), std::make_pair("ops", "../Groups"),
                       std::make_pair("ops", ".")}) {
        ZRADomain bad(names.first, names.second, 0);
        EXPECT_EQ(bad.ParserError(), 1) << names.first << " " << names.second;
        EXPECT_EQ(bad.SaveDomainProfile(), 0);
    }
}

TEST(DomainProfile, LayoutVariantsThatStillRead) {
    // An empty label ends the elements, and what follows it is taken as notes even without the
    // keyword. If only blank lines follow there are no notes, and GetNotes gives null.
    const struct { const char* why; std::string text; size_t elements; const char* notes; } cases[] = {
        {"ends right after ELEMENTS", "DOMAIN_ID = d\nDESCRIPTION = \"\"\nSEPARATORS = ->\n"
                                      "VALID_PERMISSIONS = rx\nELEMENTS =", 0, nullptr},
        {"single quotes", "DOMAIN_ID=d\nDESCRIPTION = 'a \"b\"'\nSEPARATORS = .\n"
                          "VALID_PERMISSIONS = r\nELEMENTS =\n  'A' r TRUE\n", 1, nullptr},
        {"quoted notes keyword", kBody + "\"NOTES\"  =x", 3, "x"},
        {"empty label then notes", kBody + "\"\"\nrest\n", 3, "rest\n"},
        {"empty label at the end", kBody + "\"\"\n\n", 3, nullptr},
        {"comments between", "# c\nDOMAIN_ID # c\n= d\nDESCRIPTION = \"\"\nSEPARATORS = ->\n"
                             "VALID_PERMISSIONS = rx\nELEMENTS =\n# c\n \"A\" r FALSE\n# end\n",
         1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        put(kDomains + "/ops", "d", c.text);
        ZRADomain d("ops", "d", 0);
        EXPECT_EQ(d.ParserError(), 0);
        EXPECT_EQ(elementsOf(d).size(), c.elements);
        if (c.notes) EXPECT_STREQ(d.GetNotes(), c.notes);
        else EXPECT_EQ(d.GetNotes(), nullptr);
    }
}

TEST(DomainProfile, MalformedFilesAreFaultsAndKeepWhatWasRead) {
    // The count is of elements read before the fault: the three of kBody survive a broken fourth,
    // while a fault in the lines before ELEMENTS leaves none.
    const struct { const char* why; std::string text; size_t elements; } cases[] = {
        {"flag neither TRUE nor FALSE", kBody + "    \"X\" r MAYBE \n", 3},
        {"description holding its quote",
         "DOMAIN_ID = d\nDESCRIPTION = \"say \"hi\"\"\nSEPARATORS = ->\n", 0},
        {"ends before ELEMENTS", "DOMAIN_ID = d\nDESCRIPTION = \"\"\nSEPARATORS = ->\n"
                                 "VALID_PERMISSIONS = rx\n", 0},
        {"keywords out of order", "DESCRIPTION = \"\"\nDOMAIN_ID = d\n", 0},
        {"missing =", "DOMAIN_ID d\n", 0},
        {"empty file", "", 0},
        {"label too long", kBody + "    \"" + std::string(255, 'L') + "\" r TRUE \n", 3},
        {"too many letters", kBody + "    \"X\" " + std::string(33, 'r') + " TRUE \n", 3},
        {"token beyond the bound", "DOMAIN_ID = " + std::string(1100, 'd') + "\n", 0},
        {"element without flag", kBody + "    \"X\" r", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        put(kDomains + "/ops", "d", c.text);
        ZRADomain d("ops", "d", 0);
        EXPECT_EQ(d.ParserError(), 1);
        EXPECT_EQ(elementsOf(d).size(), c.elements);
    }
}

TEST(DomainProfile, NotesAreBounded) {
    // One length below the bound and one above it. Notes that are too long are cut to 2047
    // characters and are not a fault: 1500 stay 1500, 3000 become 2047.
    for (size_t n : {1500u, 3000u}) {
        put(kDomains + "/ops", "d", kBody + "NOTES =" + std::string(n, 'n'));
        ZRADomain d("ops", "d", 0);
        ASSERT_EQ(d.ParserError(), 0);
        EXPECT_EQ(strlen(d.GetNotes()), std::min<size_t>(n, 2047));
    }
}

TEST(DomainProfile, ChangedElementsInheritFromTheTrueList) {
    put(kDomains + "/ops", "d", kBody);
    ZRADomain d("ops", "d", 0);
    // Applied in order. "Editor" with TRUE goes on the true list, so the elements below it get its
    // "rx" in place of the "r" and the empty letters they were given. "Missing" matches no element
    // and adds none, so the count stays 3.
    const struct { const char* label; const char* perms; const char* flag; } steps[] = {
        {"Editor", "rx", "TRUE"},
        {"Editor->File Menu", "r", "FALSE"},
        {"Missing", "q", "TRUE"},  // not an element, still on the true list
        {"Editor->File Menu->Save", "", "FALSE"},
    };
    d.ClearTrueList();
    for (const auto& s : steps) d.ChangeElement(elem(s.label, s.perms, s.flag));
    const std::vector<Elem> e = elementsOf(d);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].perms + " " + e[0].flag, "rx TRUE");
    EXPECT_EQ(e[1].perms + " " + e[1].flag, "rx FALSE");
    EXPECT_EQ(e[2].perms + " " + e[2].flag, "rx FALSE");
    // Without a true list the element keeps what it was given.
    d.ClearTrueList();
    // The same label took "rx" above; with the list empty, its own "q" is kept.
    d.ChangeElement(elem("Editor->File Menu", "q", "FALSE"));
    EXPECT_EQ(elementsOf(d)[1].perms, "q");
}

TEST(DomainTree, BuiltFromTheGroupsCopy) {
    put(kDomains + "/ops", "app",
        "DOMAIN_ID = app\nDESCRIPTION = \"\"\nSEPARATORS = ->\nVALID_PERMISSIONS = rq\n"
        "ELEMENTS =\n    \"App->Edit\" r FALSE \n    \"App\" . TRUE \n    \"Tool\" rz FALSE \n");
    // "App->Edit" comes before "App" in the file, so the tree must cope with a child read ahead of
    // its parent.
    ZRDomain root("ops", "app");
    ASSERT_STREQ(root.GetLabel(), "app");
    // This is the tree's own alphabet, not the "rq" that the file lists as valid.
    EXPECT_STREQ(root.GetAlphabet(), "rwxcidtq");
    // The flag FALSE keeps the "r" of "App->Edit" from reaching "Copy" below it. "App" has TRUE
    // but no letters, so "View" gets nothing from it.
    const struct { const char* fn; const char* letters; Boolean ok; } cases[] = {
        {"App->Edit", "r", 1}, {"App->Edit->Copy", "r", 0}, {"App->View", "r", 0},
        {"Tool", "r", 0},  // a letter outside the alphabet voids the element
    };
    for (const auto& c : cases)
        EXPECT_EQ(root.IsFunctionAuthorized(c.fn, c.letters), c.ok) << c.fn;

    put(kDomains + "/ops", "broken", "DOMAIN_ID = b\nDESCRIPTION = \"\"\n");
    // A file with a fault gives a tree without a label, which tells it from a domain that merely
    // has no file.
    EXPECT_EQ(ZRDomain("ops", "broken").GetLabel(), nullptr);
    ZRDomain fresh("ops", "fresh");  // no copy at all: named, grants nothing
    EXPECT_STREQ(fresh.GetLabel(), "fresh");
    EXPECT_EQ(fresh.FirstChild(), nullptr);
}

TEST(DomainTree, MergeAndDraw) {
    ZRDomain a("a", "->", "r");
    a.AddElement("App->Edit", "r", "FALSE");
    ZRDomain b("b", "->", "r");
    b.AddElement("App->View", "r", "TRUE");
    b.AddElement("Tool", "r", "FALSE");
    // Both trees have an "App": the merged one keeps a single node with "Edit" and "View" under
    // it, and "Tool", found only in b, is added beside it.
    a.Merge(&b);
    testing::internal::CaptureStdout();
    // Two blanks for each level, then the label, its letters as a number and its flag. "App" was
    // never added itself, only as part of longer labels, so it shows 0 and FALSE.
    a.draw(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "a 0 FALSE\n"
              "  App 0 FALSE\n"
              "    Edit 1 FALSE\n"
              "    View 1 TRUE\n"
              "  Tool 1 FALSE\n");
    // "Zoom" is not in the tree; it is allowed because "View" above it came in with the flag TRUE,
    // which the merge must keep.
    EXPECT_EQ(a.IsFunctionAuthorized("App->View->Zoom", "r"), 1);
}

}  // namespace
