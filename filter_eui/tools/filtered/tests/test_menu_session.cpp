// The filter editor as the operator first meets it: the station installed
// and started by make run's scripts on a 1024x768 screen under make run's
// window manager, the editor started from the map program's Events menu
// (its shipped registration), and then by the operator's hands alone a new
// filter file, a simple rule written through its form and the trap
// selection, a compound rule whose faulty text the check refuses and which
// is mended with a reference from the get-filter dialog, the rule shown, the
// editor closed. Every window's Help is pressed and every window's place
// checked on the way; the file written is read back by the filter library's
// check and its access layer.
#include "station/make_run_desk.h"

#include <sys/stat.h>

#include "filter_lang.h"
#include "filterfile_check.h"
#include "stored_rules.h"
#include "zrfilterapi.h"

namespace {

using qzwstation::centreOf;
using qzwstation::FoundWidget;

const std::string kMain = "Filter Editor";
const std::string kSimple = "Simple Filter Editor";
const std::string kCompound = "Compound Filter Editor";
const std::string kTraps = "Enterprise Specific Trap Selection";
const std::string kGet = "Get Filter Dialog";
const std::string kFiles = "File Selection";
const std::string kShown = "Filter Display";
const std::string kFile = "/usr/QZ/filters/menu.filters";

class FilterEditorFromTheMap : public qzwstation::MakeRunDesk {
protected:
    FilterEditorFromTheMap() : MakeRunDesk("filtered-menu-session") {}

    void SetUp() override {
        MakeRunDesk::SetUp();
        if (HasFatalFailure()) return;
        // The traps the trap selection offers: two enterprises, as the
        // operator's trap configuration names them.
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf",
                          "VERSION 1\nCATEGORY 1 \"Status Events\"\nENTERPRISE \"acme\" {1.3.6.1.4.1.32473}\n"
                          "ENTERPRISE \"globex\" {1.3.6.1.4.1.99}\n"
                          "acmeTwelve {1.3.6.1.4.1.32473} 6 12 1 a 1 0\nFORMAT twelve\n"
                          "acmeDown {1.3.6.1.4.1.32473} 2 0 1 a 1 0\nFORMAT down\n"
                          "globexUp {1.3.6.1.4.1.99} 6 1 1 a 1 0\nFORMAT up\n",
                          0644);
    }

    void click(const std::string& title, const std::string& name) {
        ASSERT_TRUE(op().clickWidget(title, {}, name)) << title << " " << name;
    }
    void type(const std::string& title, const std::string& name, const std::string& text) {
        ASSERT_TRUE(op().typeInto(title, {}, name, text)) << title << " " << name;
    }
    std::string read(const std::string& title, const std::string& name) {
        FoundWidget w;
        std::string text;
        EXPECT_TRUE(op().find(title, {}, name, &w)) << name;
        EXPECT_TRUE(op().readText(w, &text)) << name;
        return text;
    }
    // A line of a list (from 0), clicked: the lines of the lists' font are
    // 16 pixels apart. The toolkit may keep its keyboard focus on the
    // window's first button after the window manager's focus came, so the
    // arrow keys are not used; a hand rests between clicks, which would
    // otherwise be a double click (the list's default action).
    void pick(const std::string& title, const std::string& listName, int index) {
        FoundWidget list;
        ASSERT_TRUE(op().find(title, {}, listName, &list)) << listName;
        op().click({list.widget.x + 30, list.widget.y + 8 + 16 * index});
        ASSERT_TRUE(op().caughtUp(list.shell.window)) << title << " does not answer after the pick";
        op().pastDoubleClick();
    }
    // The window's place checked and its Help button pressed, the page
    // shown and closed; the window stays.
    void checkWindow(const std::string& title, const std::string& step) {
        FoundWidget button;
        ASSERT_TRUE(op().find(title, {}, "helpButton", &button)) << title << ": no Help";
        checkWindow(title, step, centreOf(button.widget));
    }
    void checkWindow(const std::string& title, const std::string& step, qzwstation::Point help) {
        EXPECT_TRUE(placed(step, {title}));
        EXPECT_TRUE(helpShown(title, help));
        EXPECT_TRUE(shown(title)) << title << " went with its help";
        ASSERT_TRUE(focus(title));
    }
};

TEST_F(FilterEditorFromTheMap, AFilterWrittenCheckedAndSaved) {
    ASSERT_TRUE(chooseOnMap({"Events", "Event Filters..."}));
    ASSERT_TRUE(windowShows(kMain, 60000)) << runLog();
    checkWindow(kMain, "editor");

    // A file that does not exist yet becomes the current one, empty.
    type(kMain, "filetext", kFile + "\n");
    ASSERT_TRUE(answer("API Error"));
    ASSERT_TRUE(focus(kMain));
    keep("new-file");

    // A simple rule: a name, a description, one trap of each enterprise,
    // an object typed.
    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(windowShows(kSimple));
    checkWindow(kSimple, "simple");
    type(kSimple, "filternametext", "ops_rule");
    type(kSimple, "descriptiontext", "from the menu");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    ASSERT_TRUE(windowShows(kTraps));
    checkWindow(kTraps, "traps");
    pick(kTraps, "entlist", 1);
    pick(kTraps, "availlist", 1);
    click(kTraps, "selectButton");
    click(kTraps, "ApplyButton");
    pick(kTraps, "entlist", 2);
    keep("traps-picked");
    click(kTraps, "okButton");
    ASSERT_TRUE(windowGoes(kTraps));
    ASSERT_TRUE(focus(kSimple));
    click(kSimple, "includeobjectsButton");
    type(kSimple, "enterobjecttext", "router_a-1");
    click(kSimple, "addobjectButton");
    keep("simple-filled");
    click(kSimple, "okButton");
    ASSERT_TRUE(windowGoes(kSimple));
    ASSERT_TRUE(focus(kMain));

    // A compound rule: its text checked on OK and refused while it ends in
    // an open "&&", then mended with a reference to the simple rule taken
    // from the get-filter dialog.
    click(kMain, "AddCompoundButton");
    ASSERT_TRUE(windowShows(kCompound));
    checkWindow(kCompound, "compound");
    type(kCompound, "compoundname", "joined");
    type(kCompound, "scrolledtext", "(SNMP_TRAP=1)\n&& ");
    click(kCompound, "okButton");
    ASSERT_TRUE(windowShows("Invalid filter contents"));
    keep("refused");
    ASSERT_TRUE(answer("Invalid filter contents"));
    ASSERT_TRUE(focus(kCompound));
    click(kCompound, "getButton");
    ASSERT_TRUE(windowShows(kGet));
    checkWindow(kGet, "get-filter");
    // Its File List opens the file selection over it, with its own Help.
    click(kGet, "getfilelistButton");
    ASSERT_TRUE(windowShows(kFiles));
    // Its buttons are gadgets, which the probe sees as parts of the box:
    // OK, Filter, Cancel and Help share its bottom row in equal parts.
    FoundWidget box;
    ASSERT_TRUE(op().find(kFiles, {}, kFiles, &box));
    const auto row = [&](int part) {
        return qzwstation::Point{box.widget.x + box.widget.width * (2 * part + 1) / 8,
                                 box.widget.y + box.widget.height - 24};
    };
    checkWindow(kFiles, "file-list", row(3));
    op().click(row(2));
    ASSERT_TRUE(windowGoes(kFiles));
    ASSERT_TRUE(focus(kGet));
    ASSERT_TRUE(op().clickWidget(kGet, {"getForm"}, "okButton"));
    ASSERT_TRUE(windowGoes(kGet));
    EXPECT_EQ("(SNMP_TRAP=1)\n&& (FilterName=ops_rule && FilterFile=" + kFile + ")", read(kCompound, "scrolledtext"));
    click(kCompound, "okButton");
    ASSERT_TRUE(windowGoes(kCompound));
    ASSERT_TRUE(focus(kMain));

    // The compound rule (the list's second line) shown as stored.
    pick(kMain, "Filter List", 1);
    click(kMain, "displayButton");
    ASSERT_TRUE(windowShows(kShown));
    EXPECT_TRUE(placed("display", {kShown}));
    EXPECT_EQ("joined", read(kShown, "filtertext"));
    click(kShown, "okButton");
    ASSERT_TRUE(windowGoes(kShown));
    keep("listed");
    click(kMain, "closeButton");
    ASSERT_TRUE(windowGoes(kMain));

    // What the file holds, as the filter library reads it: no fault by its
    // check, both rules listed by the access layer in their order, each
    // content passing the filter language's check.
    const FilterFileCheck check = checkFilterFile(kFile);
    EXPECT_TRUE(check.problems.empty()) << describeProblems(check) << qztest::readFile(kFile);
    std::vector<filteredtest::StoredRule> rules;
    ASSERT_TRUE(filteredtest::readStoredRules(kFile, &rules)) << qztest::readFile(kFile);
    for (const filteredtest::StoredRule& r : rules) {
        EXPECT_TRUE(filter_check_text(r.name.c_str(), r.descriptionOrNull(), r.content.c_str(), nullptr)) << r.content;
        if (r.name == "ops_rule") {
            EXPECT_STREQ("from the menu", r.descriptionOrNull());
            ParsedFilter parsed{};
            ASSERT_EQ(1, filter_from_text(r.name.c_str(), r.descriptionOrNull(), r.content.c_str(), &parsed))
                << r.content;
            EXPECT_EQ(2, parsed.class_count);
            EXPECT_EQ(1, parsed.address_count);
            filter_free_fields(&parsed);
        } else {
            EXPECT_EQ("(SNMP_TRAP=1)\n&& (FilterName=ops_rule && FilterFile=" + kFile + ")", r.content);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"ops_rule", "joined"}), filteredtest::namesOf(rules));
    EXPECT_TRUE(runLogClean());
}

}  // namespace
