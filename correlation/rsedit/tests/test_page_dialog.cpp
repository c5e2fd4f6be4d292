// The pager dialog over the engine's page node: the command line it stores
// (one user id word, the message with line breaks and "~" as blanks, no
// longer than the action server takes), the paging profile completed only
// where one exists, and the carriers file it offers.
#include "node_dialog_fixture.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "CarriersFile.h"
#include "PagingProfile.h"
#include "pagednode.h"

namespace {

using rseditdoc::NodeDialogTest;

// One profile file per user id lies under this directory. The trailing slash matters, because user
// ids are appended straight to it.
const std::string kUsers = "/usr/QZ/security/C/Users/";

// Builds a whole profile, so that a test can also see whether entries the pager dialog has no
// field for survive a rewrite. "NONE" in a pager entry marks it as not set: the profile made with
// three of them is the one the tests expect to be asked about.
std::string profileText(const std::string& user, const std::string& numeric, const std::string& alpha,
                        const std::string& carrier) {
    return "# " + user + ": Profile updated on Thu Jan  1 00:00:00 1970\n"
           "LOGIN_ID = " + user + "\n"
           "GROUP_LIST = Oper\nCLIENT_LIST = *\nMANAGER_LIST = *\nTIME_SET = 0\nPASSKEY =xxxxxxxx\n"
           "PASSKEY_TIME_CHANGED = 0\nLOGIN_START_TIME = 00:00\nLOGIN_END_TIME = 24:00\n"
           "LOGIN_DAYS_OF_WEEK = NONE\n"
           "PAGER_NUMERIC_NUMBER = " + numeric + "\nPAGER_ALPHANUM_NUMBER = " + alpha +
           "\nPAGER_CARRIER_NAME = " + carrier + "\n";
}

// Gives each test two page nodes and three kinds of user: "oper1" has a profile without pager
// entries, "ready" has a complete one, and "nobody" has none. Pressing OK for a user like oper1
// blocks in a nested event loop, so such a test must hand its answer to whenAsked() before it
// presses OK.
class Page : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        ASSERT_EQ(0, system(("mkdir -p " + kUsers).c_str()));
        // Written afresh for each test, since one of them completes this very profile and the
        // others need it incomplete.
        qztest::writeFile(kUsers + "oper1", profileText("oper1", "NONE", "NONE", "NONE"), 0600);
        // An alphanumeric id and a carrier are enough to count as complete; the numeric id may
        // stay NONE.
        qztest::writeFile(kUsers + "ready", profileText("ready", "NONE", "A12", "skytel"), 0600);
        unlink((kUsers + "nobody").c_str());
        load([](RuleSet* rs) {
            auto* fresh = new PageDnode();
            fresh->setActionText(" ");
            fresh->setLabel(zrcString("fresh page"));
            rs->Append_dnode(fresh);
            auto* set = new PageDnode();
            // The two blanks before "twice" show whether the message is taken as it stands or
            // split into words and joined again.
            set->setActionText("/usr/QZ/bin/pageAction ready Router down  twice");
            set->setLabel(zrcString("pages ready"));
            rs->Append_dnode(set);
        });
    }
    // While the OK below waits in the paging information sub-dialog.
    void whenAsked(std::function<void(Widget)> answer) {
        // Must be called before OK is pressed: that press does not return until the sub-dialog is
        // answered, so only a timer can reach it.
        answer_ = std::move(answer);
        asked_ = false;
        XtAppAddTimeOut(app(), 20, ask, this);
    }
    // Polls for the sub-dialog. An Xt timeout fires once, so it arms itself again every 20 ms
    // until the dialog is there, then runs the answer once and stops.
    static void ask(XtPointer client, XtIntervalId*) {
        auto* self = static_cast<Page*>(client);
        Widget info = nullptr;
        // Xt destroys widgets in two phases, so a popup already dismissed can still be listed;
        // being_destroyed keeps it from being taken for the new one.
        for (Widget w : popupsOf(self->topLevel()))
            if (std::string(XtName(w)) == "userinfo_dialog" && !w->core.being_destroyed) info = w;
        if (info == nullptr) {
            XtAppAddTimeOut(self->app(), 20, ask, self);
            return;
        }
        self->asked_ = true;
        self->answer_(info);
    }
    // Inside the sub-dialog's own event loop: the callbacks as its buttons
    // call them.
    static void pressIn(Widget shell, int i) { XtCallCallbacks(button(shell, i), XmNactivateCallback, nullptr); }
    // For buttons outside the OK row. The name is an Xt resource path, so a leading "*" finds the
    // button at any depth below the shell.
    static void pressIn(Widget shell, const char* name) {
        XtCallCallbacks(XtNameToWidget(shell, name), XmNactivateCallback, nullptr);
    }
    std::function<void(Widget)> answer_;
    bool asked_ = false;
};

TEST_F(Page, TheDialogShowsTheUserAndTheMessageOfTheCommandLine) {
    Widget shell = openDialog("fresh page");
    ASSERT_NE(nullptr, shell);
    EXPECT_STREQ("page_dialog", XtName(shell));
    EXPECT_EQ("", text(shell, "*userid_text"));
    EXPECT_EQ("", text(shell, "*message_text"));
    press(shell, 1);
    shell = openDialog("pages ready");
    EXPECT_EQ("ready", text(shell, "*userid_text"));
    EXPECT_EQ("Router down  twice", text(shell, "*message_text"));
    press(shell, 1);
}

// Each "\r" and each "\n" becomes a blank of its own, so "lines\r\nhere" is stored with two
// blanks. Of the other signs only "~" is replaced; ";", "$(" and quotes are stored as typed. An
// empty message still leaves the blank after the user id.
TEST_F(Page, OkStoresTheCommandLineWithLineBreaksAndTildesAsBlanks) {
    const struct {
        const char* message;
        const char* stored;
    } cases[] = {
        {"Router down", "/usr/QZ/bin/pageAction ready Router down"},
        {"two\nlines\r\nhere", "/usr/QZ/bin/pageAction ready two lines  here"},
        {"cut~here; $(id) 'q'", "/usr/QZ/bin/pageAction ready cut here; $(id) 'q'"},
        {"", "/usr/QZ/bin/pageAction ready "},
    };
    rsGuiNode* n = labelled("pages ready");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Widget shell = openDialog(n);
        type(shell, "*message_text", c.message);
        // Cleared after the typing, so that the flag found set below comes from OK alone.
        doc_->setModified(0);
        press(shell, 0);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(nullptr, n->Dialog());
        EXPECT_EQ(1, doc_->isModified());
        EXPECT_STREQ(c.stored, n->GetDnode()->asPageDnode()->actionText().c_str());
    }
}

TEST_F(Page, UserIdsThatWouldBecomeOtherArgumentsAndOverlongLinesAreRefused) {
    // The command line may have 1023 characters in all. The part before the message, with "ready"
    // as the user, takes 29, which leaves 994 for the message; one more makes 1024 and is refused.
    const std::string longest(1023 - std::string("/usr/QZ/bin/pageAction ready ").size(), 'm');
    const struct {
        const char* user;
        std::string message;
        const char* refusal;  // null: stored
    } cases[] = {
        {"", "m", "You must enter a userid or Cancel"},
        {"-x", "m", "not beginning with"},
        {"a b", "m", "one word"},
        {"a;b", "m", "one word"},
        {"ready", longest + "m", "longer than 1023"},
        {"ready", longest, nullptr},
        {"op.er_1-", "m", "not authorized"},  // valid, but no profile
    };
    rsGuiNode* n = labelled("pages ready");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + std::to_string(c.message.size()));
        // The node is shared by all the cases, so a refusal is checked against what it held just
        // before, not against its first text.
        const std::string before = stored(n->GetDnode());
        Widget shell = openDialog(n);
        type(shell, "*userid_text", c.user);
        type(shell, "*message_text", c.message);
        // Takes away whatever boxes are there already, so that the count below is that of this OK.
        boxes();
        doc_->setModified(0);
        press(shell, 0);
        const std::vector<rseditdoc::Box> shown = boxes();
        // "not authorized" is a message but no refusal: the user id is well formed, so the node is
        // stored and the dialog closes although a box is shown.
        if (c.refusal && std::string(c.refusal) != "not authorized") {
            ASSERT_EQ(1u, shown.size());
            EXPECT_NE(std::string::npos, shown[0].text.find(c.refusal)) << shown[0].text;
            EXPECT_NE(nullptr, n->Dialog());
            EXPECT_EQ(before, stored(n->GetDnode()));
            EXPECT_EQ(0, doc_->isModified());
            // A refused dialog is still up and must be cancelled before the next case opens it on
            // the same node.
            press(shell, 1);
        } else {
            EXPECT_EQ(nullptr, n->Dialog());
            EXPECT_EQ(1, doc_->isModified());
            EXPECT_EQ(c.refusal ? 1u : 0u, shown.size());
            if (c.refusal) {
                EXPECT_NE(std::string::npos, shown[0].text.find(c.refusal));
            }
            EXPECT_EQ(PageCfm::commandLine(c.user, c.message), n->GetDnode()->asPageDnode()->actionText().c_str());
        }
    }
    // The user id takes eight characters from the keyboard.
    Widget shell = openDialog(n);
    // Starts at 0, so a resource that could not be read fails the comparison with 8.
    int longestId = 0;
    XtVaGetValues(field(shell, "*userid_text"), XmNmaxLength, &longestId, nullptr);
    EXPECT_EQ(8, longestId);
    press(shell, 1);
}

// No answer is set up with whenAsked(), because a missing profile must lead to the message box and
// not to the paging information sub-dialog.
TEST_F(Page, AUserWithoutAProfileIsToldAndNoProfileIsMade) {
    rsGuiNode* n = labelled("fresh page");
    Widget shell = openDialog(n);
    type(shell, "*userid_text", "nobody");
    type(shell, "*message_text", "hello");
    press(shell, 0);
    const std::vector<rseditdoc::Box> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("You are not authorized to access paging profiles", shown[0].text);
    struct stat st {};
    EXPECT_NE(0, stat((kUsers + "nobody").c_str(), &st));
    // The node is stored all the same.
    EXPECT_STREQ("/usr/QZ/bin/pageAction nobody hello", n->GetDnode()->asPageDnode()->actionText().c_str());
}

// The refused entries come first and the accepted one last, because accepting ends the sub-dialog
// and its widgets must not be used after that. The 15 digits are one more than the 14 allowed.
TEST_F(Page, AnExistingProfileWithoutPagerFieldsIsCompleted) {
    rsGuiNode* n = labelled("fresh page");
    const struct {
        const char* pin;
        bool numeric;
        const char* carrier;
        const char* refusal;
    } tries[] = {
        {"", false, "skytel", "You must provide PIN and CARRIER information or Cancel"},
        {"12 34", true, "skytel", "Change PIN to be numeric"},
        {"ab-1", false, "skytel", "Remove special characters or blanks from PIN"},
        {"123456789012345", true, "skytel", "at most 14"},
        {"5551234", true, "skytel", nullptr},
    };
    Widget shell = openDialog(n);
    type(shell, "*userid_text", "oper1");
    type(shell, "*message_text", "Router down");
    size_t next = 0;
    bool seenAlpha = false;
    whenAsked([&](Widget info) {
        // Read before the tries set the toggles, so it shows the sub-dialog's own default, the
        // alphanumeric pager.
        seenAlpha = XmToggleButtonGetState(XtNameToWidget(info, "*pagertype_box.button_0"));
        EXPECT_EQ("oper1", text(info, "*user_text"));
        // Each try in turn; the refused ones leave the sub-dialog up.
        for (; next < sizeof tries / sizeof *tries; ++next) {
            const auto& t = tries[next];
            type(info, "*pin_text", t.pin);
            type(info, "*userinfo_carrier_text", t.carrier);
            // Both toggles are set explicitly, with notification on, so that the pair is
            // consistent and the dialog's callbacks hear of the change.
            XmToggleButtonSetState(XtNameToWidget(info, "*pagertype_box.button_1"), t.numeric, True);
            XmToggleButtonSetState(XtNameToWidget(info, "*pagertype_box.button_0"), !t.numeric, True);
            boxes();
            pressIn(info, 0);
            const std::vector<rseditdoc::Box> shown = boxes();
            if (t.refusal) {
                EXPECT_EQ(1u, shown.size()) << t.pin;
                if (!shown.empty()) {
                    EXPECT_NE(std::string::npos, shown[0].text.find(t.refusal)) << t.pin;
                }
            }
        }
    });
    press(shell, 0);
    EXPECT_TRUE(asked_);
    EXPECT_TRUE(seenAlpha);
    EXPECT_EQ(nullptr, n->Dialog());
    // Opened anew from the file, so these checks see what was really written. The alphanumeric id,
    // NONE at the start, reads back as empty.
    std::unique_ptr<PagingProfile> p = PagingProfile::open("oper1");
    ASSERT_TRUE(p);
    EXPECT_EQ("5551234", p->numericId());
    EXPECT_EQ("", p->alphaId());
    EXPECT_EQ("skytel", p->carrier());
    const std::string text = qztest::readFile(kUsers + "oper1");
    EXPECT_NE(std::string::npos, text.find("GROUP_LIST = Oper")) << text;

    // Complete now: not asked again.
    shell = openDialog(n);
    type(shell, "*userid_text", "oper1");
    // If the sub-dialog does come up, it is cancelled as well as reported; otherwise the press
    // below would wait in its loop and the test would hang.
    whenAsked([&](Widget info) {
        ADD_FAILURE() << "asked again";
        pressIn(info, 1);
    });
    press(shell, 0);
    EXPECT_FALSE(asked_);
    EXPECT_EQ(nullptr, n->Dialog());
}

TEST_F(Page, AProfileThatCannotBeWrittenIsSaid) {
    // The profiles read-only, as for a process that may not write them.
    ASSERT_EQ(0, mount(kUsers.c_str(), kUsers.c_str(), nullptr, MS_BIND, nullptr)) << strerror(errno);
    // Linux ignores the read-only flag when a bind mount is first made, so it takes this second
    // call. A read-only mount also stops a privileged process, which file modes would not.
    ASSERT_EQ(0, mount(nullptr, kUsers.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)) << strerror(errno);
    // Unmounts on every way out of the test, including a failed ASSERT, so that the next SetUp()
    // can write the profiles again.
    struct Unmount {
        ~Unmount() { umount(kUsers.c_str()); }
    } unmount;
    const std::string profile = qztest::readFile(kUsers + "oper1");
    rsGuiNode* n = labelled("fresh page");
    Widget shell = openDialog(n);
    type(shell, "*userid_text", "oper1");
    whenAsked([&](Widget info) {
        type(info, "*pin_text", "A1");
        type(info, "*userinfo_carrier_text", "skytel");
        pressIn(info, 0);
    });
    // The profile fails to be written but the node is stored all the same: the two are
    // independent, and the box reports only the profile.
    press(shell, 0);
    EXPECT_TRUE(asked_);
    const std::vector<rseditdoc::Box> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("You are not authorized to access paging profiles", shown[0].text);
    EXPECT_EQ(profile, qztest::readFile(kUsers + "oper1"));
    EXPECT_STREQ("/usr/QZ/bin/pageAction oper1 ", n->GetDnode()->asPageDnode()->actionText().c_str());
}

// Cancel here skips only the profile. Unlike a failed write it shows no box, and the command line,
// with its empty message, is stored.
TEST_F(Page, CancelInThePagingInformationStoresTheNodeWithoutTheProfile) {
    rsGuiNode* n = labelled("fresh page");
    const std::string profile = qztest::readFile(kUsers + "oper1");
    Widget shell = openDialog(n);
    type(shell, "*userid_text", "oper1");
    whenAsked([&](Widget info) { pressIn(info, 1); });
    press(shell, 0);
    EXPECT_TRUE(asked_);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(profile, qztest::readFile(kUsers + "oper1"));
    EXPECT_STREQ("/usr/QZ/bin/pageAction oper1 ", n->GetDnode()->asPageDnode()->actionText().c_str());
}

// The user id is changed first, so that a dismissal which stored the fields would show.
TEST_F(Page, CancelAndTheWindowManagersCloseStoreNothing) {
    expectDismissStoresNothing({"pages ready"}, [&](Widget shell) { type(shell, "*userid_text", "other"); });
}

// "Carrier:" must start the line in just this case, but needs no blank after it. Lines without a
// word offer nothing, repeated carriers are kept in file order, and a last line without a newline
// counts.
TEST_F(Page, TheCarriersFileOffersTheFirstWordOfEachCarrierLine) {
    const struct {
        const char* text;
        std::vector<std::string> carriers;
    } cases[] = {
        {"Carrier: skytel paging inc\n# Carrier: commented\n", {"skytel"}},
        {"Carrier:\nCarrier:   \n", {}},
        {"Carrier:pagenet\nCarrier: a\nCarrier: a\n", {"pagenet", "a", "a"}},
        {" Carrier: indented\ncarrier: lower\n", {}},
        {"Carrier: last", {"last"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        EXPECT_EQ(c.carriers, carriers::parse(in));
    }
    // A line longer than any buffer is one line.
    std::istringstream in("Carrier: " + std::string(500, 'x') + " more\nCarrier: next\n");
    EXPECT_EQ((std::vector<std::string>{std::string(500, 'x'), "next"}), carriers::parse(in));

    // And the sub-dialog lists them.
    qztest::writeFile(carriers::kPath, "Carrier: skytel words\n#Carrier: no\nCarrier: pagenet\n", 0644);
    Widget shell = openDialog("fresh page");
    type(shell, "*userid_text", "oper1");
    std::vector<std::string> offered;
    whenAsked([&](Widget info) {
        pressIn(info, "*userinfo_carrier_select_pb");
        Widget sub = nullptr;
        // The carrier list is a popup of the sub-dialog, not of the editor's top level, and is
        // looked for as soon as the button's callbacks return.
        for (Widget w : popupsOf(info))
            if (std::string(XtName(w)) == "userinfo_carrier_dialog" && !w->core.being_destroyed) sub = w;
        if (sub) {
            offered = listItems(field(sub, "*userinfo_carrier_selection_list_w"));
            pick(field(sub, "*userinfo_carrier_selection_list_w"), "pagenet");
            pressIn(sub, 0);
        }
        // Stands outside the branch, so it also fails when no carrier list came up.
        EXPECT_EQ("pagenet", text(info, "*userinfo_carrier_text"));
        pressIn(info, 1);
    });
    press(shell, 0);
    // Compared out here from the copy, as the list widget belongs to a dialog that has been
    // answered by now.
    EXPECT_EQ((std::vector<std::string>{"skytel", "pagenet"}), offered);
}

}  // namespace
