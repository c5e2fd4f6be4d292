// Requests on applications: creation in the update, changes counted against
// what the update shows, reading, deletion; and the registration file a
// request names, which must stay inside the registration directory.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "RegWorld.h"
#include "appmgr/PathManager.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"

namespace {

class AppRequests : public RegWorld {
protected:
    void SetUp() override {
        RegWorld::SetUp();
        char pattern[] = "/tmp/regreqXXXXXX";
        top = mkdtemp(pattern);
        regDir = top + "/registration";
        mkdir(regDir.c_str(), 0755);
        mkdir((regDir + "/sub").c_str(), 0755);
        mkdir((top + "/elsewhere").c_str(), 0755);
        setenv("QZwRegDir", regDir.c_str(), 1);
        pathmgr = new PathManager;
        own = addApp("Owner", nullptr, "owner -d");
        base = addApp("Base", nullptr, "base -s", commandShared);
        holder = connect(own);
        other = connect(own);
        lock(holder);
    }
    void TearDown() override {
        delete pathmgr;
        pathmgr = nullptr;
        unsetenv("QZwRegDir");
        std::string cmd = "rm -rf '" + top + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
        RegWorld::TearDown();
    }
    QZwAppRegInfo regInfo() {
        QZwAppRegInfo r{};
        return r;
    }

    std::string top, regDir;
    App* own = nullptr;
    App* base = nullptr;
    AppInfo* holder = nullptr;
    AppInfo* other = nullptr;
};

TEST_F(AppRequests, CreateRefusesInTheOrderOfItsChecks) {
    QZwAppRegInfo r = regInfo();
    AppInfo* stranger = connect(nullptr);
    struct Case {
        const char* what;
        AppInfo* info;
        const char* name;
        QZwAppRegInfo* reg;
        const char* parent;
        int error;
    } cases[] = {
        {"connection without application", stranger, "New", &r, nullptr, 1},
        {"no information", holder, "New", nullptr, nullptr, 55},
        {"not the lock holder", other, "New", &r, nullptr, 17},
        {"name of a registered application", holder, "Base", &r, nullptr, 56},
        {"unknown parent", holder, "New", &r, "Nobody", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.parent_name = const_cast<char*>(c.parent);
        EXPECT_EQ(-1, qzwCreateApp(c.info, c.name, c.reg));
        EXPECT_EQ(c.error, _QZwError);
        EXPECT_EQ(nullptr, work->findApp("New"));
    }
}

TEST_F(AppRequests, CreatedApplicationWaitsInTheWorkAreaAsItsOwnWorkingCopy) {
    QZwAppRegInfo r = regInfo();
    r.parent_name = keep("Base");
    r.command = keep("base -s");
    r.process_flags = commandShared;
    r.reg_file = keep("child.reg");
    r.version = keep("2.1");
    r.description = keepVector({"line one", "line two"});
    r.name_fields = bindings({7, 9});
    ASSERT_EQ(0, qzwCreateApp(holder, "Child", &r));
    EXPECT_EQ(0, _QZwError);
    App* child = work->findApp("Child");
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(nullptr, registry->find("Child")) << "the registry sees it only after the save";
    EXPECT_EQ(child, child->pendingCopy());
    EXPECT_TRUE(child->isChanged());
    EXPECT_STREQ("Base", child->parentName());
    EXPECT_EQ(base->commandTable(), child->commandTable());
    EXPECT_EQ(base->command(), child->command()) << "the equal command of the parent's table is taken";
    EXPECT_EQ(regDir + "/child.reg", child->regFile());
    EXPECT_STREQ("2.1", child->version());
    ASSERT_NE(nullptr, child->description());
    EXPECT_STREQ("line two", child->description()[1]);
    EXPECT_NE(r.description, child->description()) << "a copy";
    ASSERT_NE(nullptr, child->nameField());
    EXPECT_NE(r.name_fields, child->nameField());
    EXPECT_EQ(9u, child->nameField()->fields[1].field_id);

    EXPECT_EQ(-1, qzwCreateApp(holder, "Child", &r)) << "a name taken in this update";
    EXPECT_EQ(56, _QZwError);
}

// A registration file may be named relative to the registration directory
// or by an absolute path; either way the save will write or remove that
// file, so it has to lie inside the directory.
TEST_F(AppRequests, RegistrationFileStaysInsideTheRegistrationDirectory) {
    ASSERT_EQ(0, symlink((top + "/elsewhere").c_str(), (regDir + "/out").c_str()));
    ASSERT_EQ(0, symlink("/etc/passwd", (regDir + "/passwd.reg").c_str()));
    ASSERT_EQ(0, symlink((regDir + "/sub").c_str(), (regDir + "/inner").c_str()));
    ASSERT_EQ(0, symlink((top + "/elsewhere/not-yet.reg").c_str(), (regDir + "/dangling.reg").c_str()));
    std::string absoluteInside = regDir + "/sub/abs.reg";
    std::string absoluteOutside = top + "/elsewhere/x.reg";
    struct Case {
        std::string name;
        bool accepted;
        std::string stored;
    } cases[] = {
        {"plain.reg", true, regDir + "/plain.reg"},
        {"sub/deeper.reg", true, regDir + "/sub/deeper.reg"},
        {"new/dir/file.reg", true, regDir + "/new/dir/file.reg"},
        {"inner/linked.reg", true, regDir + "/inner/linked.reg"},
        {absoluteInside, true, absoluteInside},
        {"../escape.reg", false, ""},
        {"sub/../../escape.reg", false, ""},
        {"sub/..", false, ""},
        {"out/x.reg", false, ""},
        {"passwd.reg", false, ""},
        {"dangling.reg", false, ""},
        {"dangling.reg/x", false, ""},
        {absoluteOutside, false, ""},
        {"/etc/passwd", false, ""},
        {regDir, false, ""},
        {"", false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string appName = "App" + std::to_string(n++);
        QZwAppRegInfo r = regInfo();
        r.reg_file = keep(c.name.c_str());
        int result = qzwCreateApp(holder, appName.c_str(), &r);
        if (c.accepted) {
            ASSERT_EQ(0, result);
            EXPECT_EQ(c.stored, work->findApp(appName.c_str())->regFile());
        } else {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(57, _QZwError);
            EXPECT_EQ(nullptr, work->findApp(appName.c_str())) << "nothing is made";
        }
    }
    // A change to a file outside is refused the same way, and the
    // application keeps its file and gets no working copy.
    QZwAppRegInfo r = regInfo();
    r.reg_file = keep("../../outside.reg");
    EXPECT_EQ(-1, qzwSetApp(holder, &r));
    EXPECT_EQ(57, _QZwError);
    EXPECT_EQ(nullptr, own->pendingCopy());
}

TEST_F(AppRequests, WithoutPathManagerNoFileIsAccepted) {
    delete pathmgr;
    pathmgr = nullptr;
    QZwAppRegInfo r = regInfo();
    r.reg_file = keep("plain.reg");
    EXPECT_EQ(-1, qzwCreateApp(holder, "New", &r));
    EXPECT_EQ(57, _QZwError);
}

// Only a real change makes a working copy; a given list always counts as
// one, an equal command line never does, whatever its flags say.
TEST_F(AppRequests, SetCountsChangesAgainstWhatTheUpdateShows) {
    own->setVersion("1.0");
    QZwAppRegInfo same = regInfo();
    same.command = keep("owner -d");
    same.process_flags = commandShared | commandRestart;
    same.version = keep("1.0");
    ASSERT_EQ(0, qzwSetApp(holder, &same));
    EXPECT_EQ(nullptr, own->pendingCopy()) << "nothing changed: no working copy";

    QZwAppRegInfo list = same;
    list.copyright = keepVector({"(c) us"});
    ASSERT_EQ(0, qzwSetApp(holder, &list));
    App* w = own->pendingCopy();
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(w->isChanged());
    EXPECT_STREQ("(c) us", w->copyright()[0]);
    EXPECT_EQ(nullptr, own->copyright()) << "the registered record is untouched";

    QZwAppRegInfo cleared = regInfo();
    ASSERT_EQ(0, qzwSetApp(holder, &cleared));
    EXPECT_EQ(w, own->pendingCopy()) << "an earlier working copy stays";
    EXPECT_EQ(nullptr, w->command());
    EXPECT_EQ(nullptr, w->version());
    EXPECT_EQ(nullptr, w->copyright());
    EXPECT_STREQ("1.0", own->version());
}

TEST_F(AppRequests, MovingToAnotherParentEntersTheCommandsInItsTable) {
    Action* tool = addAction(own, "Tool", "owner -t");
    QZwAppRegInfo r = regInfo();
    r.parent_name = keep("Base");
    r.command = keep("owner -d");
    ASSERT_EQ(0, qzwSetApp(holder, &r));
    App* w = own->pendingCopy();
    ASSERT_NE(nullptr, w);
    EXPECT_STREQ("Base", w->parentName());
    EXPECT_EQ(base->commandTable(), w->commandTable());
    EXPECT_NE(base->commandTable(), own->commandTable());
    std::vector<std::string> lines;
    for (Command* c : tables[base->commandTable()])
        lines.push_back(c->commandLine);
    EXPECT_EQ((std::vector<std::string>{"base -s", "owner -d", "owner -t"}), lines);
    ASSERT_NE(nullptr, tool->pendingCopy()) << "the action gets its command through a working copy";
    EXPECT_STREQ("owner -t", tool->pendingCopy()->command->commandLine);
    EXPECT_EQ(tables[base->commandTable()][2], tool->pendingCopy()->command);
    EXPECT_TRUE(tool->pendingCopy()->isChanged());

    QZwAppRegInfo unknown = r;
    unknown.parent_name = keep("Nobody");
    EXPECT_EQ(-1, qzwSetApp(holder, &unknown));
    EXPECT_EQ(1, _QZwError);
    EXPECT_STREQ("Base", w->parentName());
}

TEST_F(AppRequests, SetAndDeleteNeedTheLock) {
    QZwAppRegInfo r = regInfo();
    r.version = keep("9");
    EXPECT_EQ(-1, qzwSetApp(other, &r));
    EXPECT_EQ(17, _QZwError);
    EXPECT_EQ(-1, qzwSetApp(holder, nullptr));
    EXPECT_EQ(55, _QZwError);
    EXPECT_EQ(-1, qzwDeleteApp(other, "Base"));
    EXPECT_EQ(17, _QZwError);
    EXPECT_EQ(nullptr, own->pendingCopy());
    EXPECT_EQ(nullptr, base->pendingCopy());
}

TEST_F(AppRequests, GetReadsTheWorkingCopyIntoOneRecord) {
    QZwAppRegInfo* record = qzwGetApp(holder);
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("owner -d", record->command);
    EXPECT_EQ(0u, record->process_flags);
    QZwAppRegInfo r = regInfo();
    r.command = keep("owner -x");
    r.process_flags = commandInitial | commandRestart;
    r.help_directory = keep("/help");
    ASSERT_EQ(0, qzwSetApp(holder, &r));
    QZwAppRegInfo* again = qzwGetApp(other);
    EXPECT_EQ(record, again) << "one record, refilled";
    EXPECT_STREQ("owner -x", again->command) << "any connection reads the running update";
    EXPECT_EQ(static_cast<unsigned long>(commandInitial | commandRestart), again->process_flags);
    EXPECT_STREQ("/help", again->help_directory);
    EXPECT_EQ(nullptr, qzwGetApp(connect(nullptr)));
    EXPECT_EQ(1, _QZwError);
}

TEST_F(AppRequests, DeleteMarksTheWorkingCopyAndLeavesTheWorkArea) {
    EXPECT_EQ(-1, qzwDeleteApp(holder, "Nobody"));
    EXPECT_EQ(1, _QZwError);
    ASSERT_EQ(0, qzwDeleteApp(holder, "Base"));
    EXPECT_EQ(nullptr, work->findApp("Base"));
    EXPECT_EQ(base, registry->find("Base")) << "the registry loses it only at the save";
    ASSERT_NE(nullptr, base->pendingCopy());
    EXPECT_TRUE(base->pendingCopy()->isDeleted());
    EXPECT_FALSE(base->isDeleted());
}

}  // namespace
