// The help menu's entries: each reaches the applications that show help,
// over their connections, as a request of the program's own application for
// its topic; without a help handler, or without the program's own
// registration, the operator is told why.
#include "CommandStage.h"
#include "qzwdb.h"
#include "registration/MapCommands.h"

namespace {

using cmdstage::CommandStage;
using cmdstage::Received;

struct Entry {
    const char* name;
    void (*handler)(Widget, int, XtPointer);
    unsigned long kind;
    const char* topic;
};

const Entry entries[] = {
    {"function index", FunctionIndex, 4, "Functions/INDEX"},
    {"task index", TaskIndex, 4, "Tasks/INDEX"},
    {"glossary", Glossary, 4, "Glossary/INDEX"},
    {"product help", ProductHelp, 2, "Dialogs/prodhelp.dbx"},
    {"help on help", HelpOnHelp, 2, "Dialogs/hlponhelp.dbx"},
    {"help on keys", HelpOnKeys, 2, "Dialogs/hlponkeys.dbx"},
};

class HelpMenu : public CommandStage {};

TEST_F(HelpMenu, EachEntryAsksEveryHelpHandlerForItsTopic) {
    App* own = registeredApp(cmdstage::ownAppName());
    own->setHelpDirectory("own/help");
    App* viewer = connectedApp("Help viewer", {}, true);
    App* second = connectedApp("Second viewer", {}, true);
    App* bystander = connectedApp("Bystander", {qzwSelectListChange});
    const std::string path = pathmgr->path(1, "own/help");
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        errors.clear();
        // Handlers ignore what the menu hands them.
        e.handler(nullptr, 77, nullptr);
        for (App* handler : {viewer, second}) {
            std::vector<Received> got = receivedBy(handler);
            ASSERT_EQ(got.size(), 1u) << handler->name();
            EXPECT_EQ(got[0].kind, 10003);
            EXPECT_EQ(got[0].helpType, e.kind);
            EXPECT_EQ(got[0].topic, e.topic);
            EXPECT_EQ(got[0].from, cmdstage::ownAppName());
            EXPECT_EQ(got[0].path, path);
        }
        EXPECT_TRUE(receivedBy(bystander).empty());
        EXPECT_TRUE(errors.empty()) << "served: no message";
    }
}

TEST_F(HelpMenu, NobodyToServeItTellsTheOperatorWhy) {
    // Without the program's own registration there is no path to ask for.
    connectedApp("Help viewer", {}, true);
    ShowHelp(helpKindFile, "Dialogs/prodhelp.dbx");
    EXPECT_EQ(errors, std::vector<std::string>{std::string("Unable to display help information:\n") +
                                               QZwErrorMsg(15)});

    // Registered, but no application shows help.
    registeredApp(cmdstage::ownAppName());
    App* former = connectedApp("Former viewer", {}, true);
    former->dropHelpRequestInterest();
    connectedApp("Bystander", {qzwSelectListChange});
    // The first viewer leaves the help handlers too.
    for (const char* name : {"Help viewer"}) manager->findApp(name)->dropHelpRequestInterest();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        errors.clear();
        e.handler(nullptr, 0, nullptr);
        EXPECT_EQ(errors, std::vector<std::string>{"The help system is currently unavailable."});
        EXPECT_TRUE(receivedBy(former).empty());
    }
}

}  // namespace
