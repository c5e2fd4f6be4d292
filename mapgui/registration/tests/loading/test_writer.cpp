// The registration writer: the exact text of each statement against golden
// files, the escaping of quoted texts, and the safe replacement of the file
// (a full file system, a failed rename or an unwritable directory leave the
// old file and no temporary file; the old file's mode and group carry over;
// a name that has come to lead out of the registration directory since the
// request checked it is refused and nothing is written).
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordBuilder.h"
#include "appmgr/PathManager.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "registration/AppInfo.h"
#include "registration/RegFiles.h"
#include "registration/RegWork.h"
#include "src/loading/RegWriterParts.h"

#ifndef LOADING_TEST_DIR
#error LOADING_TEST_DIR names the directory of the golden files
#endif

namespace {

// Builds applications in memory with the record builder, then either renders them to a string or
// saves them into a fresh temporary directory. Rendered text is compared with golden files or with
// expected fragments; saved files are judged by content, mode, group and the directory's listing.
// The fixtures stack up: the base scripts the faked calls, one descendant adds an object database
// with fields, the other a registration directory and a path manager. Locale, umask, current
// directory, lock holder and path manager belong to the whole process, so a test that changes one
// must put it back for the next.
std::string written(App* app) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    writeRegistration(app, out);
    // The stream sets buffer and size when it is flushed or closed, so the close has to come
    // before the string is built. The buffer is then the caller's to free.
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

// The date line is the one part of the text that changes from run to run.
std::string withoutDate(const std::string& text) {
    // The match stops at the line end, so just the date's own text is replaced. The golden files
    // must hold the same "<date>" placeholder, since the rest is compared byte for byte.
    return std::regex_replace(text, std::regex("\t    Date: [^\n]*\n"), "\t    Date: <date>\n");
}

std::string golden(const char* name) { return qztest::readFile(std::string(LOADING_TEST_DIR) + "/golden/" + name); }

// Lists a directory for comparison with an expected set. Names starting with a dot are dropped,
// "." and ".." among them, and a directory that can't be opened gives the same empty list as an
// empty one.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order; sorting lets the results be compared as whole vectors.
    std::sort(names.begin(), names.end());
    return names;
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing drops the scripted calls, so a derived fixture must run this SetUp before it
        // scripts its own.
        qzfake::clear();
        qzfake::onCall<const char*>("getAppName", [](const void*) { return "TestProgram"; });
    }
    void TearDown() override { qzfake::clear(); }
    RecordBuilder b;
};

// The registration of an application that uses every statement the writer
// knows, with the field names it needs in the object database.
class RichWriterTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        ASSERT_TRUE(qztest::openObjectDatabase());
        // The fields must exist before richApp() runs: it binds them by id, and its rules name
        // isRouter and vendor as text.
        hostname = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
        isRouter = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        vendor = QZwDbCreateField("vendor", qzwEnumField, QZW_CAPABILITY_FIELD);
        ASSERT_NE(hostname, 0u);
        ASSERT_NE(isRouter, 0u);
        ASSERT_TRUE(qztest::nameEnumValues(vendor, {"Unset", "Acme", "Zenith"}));
    }
    void TearDown() override {
        QZwDone();
        WriterTest::TearDown();
    }

    // Fills one application for the comparison with rich.reg. A change to a value or to the order
    // of the calls here can change the written text, and the golden file then has to change with
    // it.
    App* richApp() {
        App* a = b.app("Golden Monitor", "Golden Suite");
        a->version_ = b.text("2.1");
        // Quotes and a backslash in the lines bring the escaping into the golden comparison as
        // well.
        a->description_ = b.lines({"Watches the \"golden\" hosts", "C:\\path stays"});
        a->copyright_ = b.lines({"(c) Test"});
        a->helpDirectory_ = b.text("help/golden");
        a->verificationKey_ = b.text("opaque text");
        b.command(a, "golden -x", 0x1 | 0x2);
        a->nameField_ = b.bindings({hostname});

        Action* ping = b.action(a, "Ping");
        ping->selectionRule = b.rule("isRouter");
        ping->minSelected = 1;
        ping->maxSelected = 5;
        ping->security = 1;
        ping->callbackArgs = b.text("-a ${HOME}");
        ping->command = b.command(nullptr, "ping -c 1", 0x4);
        ping->nameField_ = b.bindings({hostname});
        ping->helpFile = b.text("ping.hlp");
        Action* trace = b.action(a, "Trace");

        Menu* file = b.menu(a, "File");
        Menu* sub = b.menu(a, "Sub");
        // No item cascades to this menu, unlike Sub, which is reached from both "Open Sub" and
        // "More". The writer thus meets a menu that nothing leads to and one that two items share.
        Menu* orphan = b.menu(a, "Orphan");
        b.cascade(b.item(a, nullptr, "File", 100, "F"), file);
        b.builtin(b.item(a, file, "Exit", 0, "E", "Ctrl<Key>E"), "exit");
        b.cascade(b.item(a, file, "Open Sub"), sub);
        MenuItem* run = b.item(a, sub, "Run");
        b.shell(run, "xterm -e top");
        // A second command on the same item, with quotes inside it, covers both repetition and
        // escaping.
        b.shell(run, "xterm -e \"vi\"");
        b.runs(b.item(a, sub, "Act"), ping);
        MenuItem* pic = b.item(a, orphan, "/bitmaps/lonely.xbm", 5);
        pic->setBitmapLabel();
        b.builtin(pic, "redolayout");
        b.runs(b.item(a, nullptr, "Ping it", precedenceUnset, "P", nullptr, true), ping);
        b.cascade(b.item(a, nullptr, "More", precedenceUnset, nullptr, nullptr, true), sub);

        ToolItem* pinger = b.tool(a, "Pinger", 20);
        pinger->labelColor_ = b.text("black");
        pinger->iconKind_ = toolIconSolid;
        pinger->iconColor_ = b.text("red");
        pinger->dragBitmap_ = b.text("drag.xbm");
        pinger->flags_ = toolDoubleClick | toolSingleClick;
        b.function(pinger->functions_, funcAction, funcTypeAction, ping);
        // Two functions on one tool, so the writer has to handle a list and not just a single
        // action.
        b.function(pinger->functions_, funcAction, funcTypeAction, trace);
        ToolItem* dropper = b.tool(a, "Dropper");
        dropper->labelColor_ = b.text("blue");
        dropper->iconKind_ = toolIconGif;
        dropper->iconFile_ = b.text("drop.gif");
        dropper->flags_ = toolDragDrop | toolSingleClick;

        Enrollment* describe = b.enrollment(a, EnrollAddDescribe);
        describe->rule = b.rule("isRouter && vendor == \"Acme\"");
        describe->scale = 2;
        describe->initialVerify_ = 1;
        describe->helpFile_ = b.text("Dialogs/golden.dbx");
        EnrolledField* host = b.field(describe, hostname);
        host->label_ = b.text("Host name");
        host->setEditPolicy(fieldNoEdit);
        host->setGeometry(10, 20, 300, 25);
        host->setIntegerDisplayPolicy(fieldShowIPAddr);
        Enrollment* connect = b.enrollment(a, EnrollConnect);
        connect->rule = b.rule("isRouter");
        connect->secondRule = b.rule("!isRouter");
        b.field(connect, isRouter)->setNoDisplay(1);
        Enrollment* config = b.enrollment(a, EnrollConfiguration);
        b.field(config, hostname);
        b.field(config, vendor)->setListSelectionPolicy(fieldSelectMultiple);
        QZwFieldBindList* defaults = b.bindings({hostname, vendor});
        // The indexes follow the list given to b.bindings: 0 is hostname and takes a string, 1 is
        // vendor and takes an enum number. calloc leaves the members not set here at zero.
        defaults->fields[0].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        defaults->fields[0].field_val->field_type = qzwStringField;
        defaults->fields[0].field_val->un.string_val = strdup("localhost");
        defaults->fields[1].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        defaults->fields[1].field_val->field_type = qzwEnumField;
        defaults->fields[1].field_val->un.enum_val = 2;
        a->defaultConfigValues_ = defaults;
        return a;
    }

    QZwFieldId hostname = 0, isRouter = 0, vendor = 0;
};

TEST_F(RichWriterTest, EveryStatementIsWrittenAsTheGoldenFileShows) {
    EXPECT_EQ(withoutDate(written(richApp())), golden("rich.reg"));
}

TEST_F(WriterTest, AnApplicationWithoutMenusStillWritesTheEmptyObjectMenu) {
    App* a = b.app("Bare");
    EXPECT_EQ(withoutDate(written(a)), golden("bare.reg"));
}

TEST_F(WriterTest, TheHeaderNamesTheLockHoldersApplicationWhenThereIsOne) {
    App* holderApp = b.app("Editor App");
    AppInfo holder;
    holder.application = holderApp;
    RegWork* work = b.own(new RegWork);
    // The holder is a local variable while the work record stays with the builder, so the pointer
    // is cleared again before the test returns. The static regwork is reset too, or later tests
    // would write this holder's name.
    work->lockHolder_ = &holder;
    RegWork::regwork = work;
    std::string text = written(b.app("Edited"));
    RegWork::regwork = nullptr;
    work->lockHolder_ = nullptr;
    // The 26 characters end just after the tab that opens the next line, which shows that the name
    // is followed directly by a line break.
    EXPECT_EQ(text.substr(0, 26), "/*\n\tSaved by: Editor App\n\t");
}

// The double-click and drag-drop words carry a trailing space and single-click does not, hence
// "double-click ,single-click;" but "drag-drop ;". With flags 0 the whole statement is left out
// instead of being written with an empty list.
TEST_F(WriterTest, ToolMechanismsAreWrittenInTheirFixedOrderAndNeverEmpty) {
    struct Case {
        unsigned int flags;
        const char* line;  // null: no mechanism line at all
    } cases[] = {
        {toolDoubleClick | toolSingleClick, "        SelectionMechanism  double-click ,single-click;\n"},
        {toolDragDrop, "        SelectionMechanism  drag-drop ;\n"},
        {toolSingleClick, "        SelectionMechanism  single-click;\n"},
        {toolDoubleClick | toolDragDrop | toolSingleClick,
         "        SelectionMechanism  double-click ,drag-drop ,single-click;\n"},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        App* a = b.app("Tools");
        ToolItem* t = b.tool(a, "T");
        t->labelColor_ = b.text("black");
        t->iconKind_ = toolIconBitmap;
        t->iconFile_ = b.text("t.xbm");
        t->flags_ = c.flags;
        std::string text = written(a);
        if (c.line != nullptr)
            EXPECT_NE(text.find(c.line), std::string::npos) << c.flags << "\n" << text;
        else
            EXPECT_EQ(text.find("SelectionMechanism"), std::string::npos) << text;
        // Checked in every case, so leaving out the mechanism line must not take the icon
        // statement with it.
        EXPECT_NE(text.find("        Icon Bitmap  \"t.xbm\" ;\n"), std::string::npos) << text;
    }
}

TEST(EscapeRegString, QuotesAndBackslashesAreEscapedAndLongTextIsCutAtAWholeCharacter) {
    // The two-byte characters below are valid only in a UTF-8 locale; in the plain C locale they
    // could not be expected to survive as whole characters.
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_STREQ(escapeRegString("say \"hi\" \\ there"), "say \\\"hi\\\" \\\\ there");
    EXPECT_STREQ(escapeRegString(nullptr), "");
    EXPECT_STREQ(escapeRegString("caf\xc3\xa9 ok"), "caf\xc3\xa9 ok");
    // An invalid byte ends the copy.
    EXPECT_STREQ(escapeRegString("ab\xff" "cd"), "ab");
    // 8190 bytes plus two characters of two bytes make 8194. The result holds 8192: the first
    // character fits exactly and the second is dropped whole.
    std::string longText(8190, 'x');
    longText += "\xc3\xa9\xc3\xa9";  // two-byte characters across the limit
    std::string escaped = escapeRegString(longText.c_str());
    EXPECT_EQ(escaped.size(), 8192u);
    EXPECT_EQ(escaped.substr(8190), "\xc3\xa9");
    // Each quote becomes two bytes, so the limit counts escaped output: 8192 bytes hold 4096 of
    // the 8192 quotes.
    std::string quotes(8192, '"');
    EXPECT_EQ(std::string(escapeRegString(quotes.c_str())).size(), 8192u);
    setlocale(LC_CTYPE, "C");
}

// Gives each test its own registration directory and an application whose file, golden.reg, does
// not exist yet. A test that needs an old file writes it first.
class SaveTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        dir = qztest::makeTempDir("regsave");
        path = dir + "/golden.reg";
        app = b.app("Saved App");
        app->regFile_ = b.text(path.c_str());
        b.builtin(b.item(app, b.menu(app, "File"), "Exit", 0), "exit");
        // The save holds the file to the registration directory: here the
        // test's own directory.
        pathmgr = new PathManager;
        // The handler reads dir when it is called, so a test that assigns dir moves the
        // registration directory with it. Other kinds of path get null.
        qzfake::onCall<const char*, int>("PathManager::directory", [this](const void*, int kind) {
            return kind == registrationPath ? dir.c_str() : nullptr;
        });
    }
    void TearDown() override {
        // A test may already have deleted the manager and set the pointer to null; deleting null
        // does nothing.
        delete pathmgr;
        pathmgr = nullptr;
        WriterTest::TearDown();
    }
    std::string dir, path;
    App* app = nullptr;
};

TEST_F(SaveTest, ASaveReplacesTheFileAndKeepsItsModeAndGroup) {
    qztest::writeFile(path, "old\n", 0640);
    // An owner of -1 leaves the owner unchanged. Group 4242 differs from what a new file would
    // normally get, so finding it afterwards shows it was carried over; the process must be
    // allowed to assign that group.
    ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), 4242), 0);
    ASSERT_EQ(saveAppRegistration(app), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 4242u);
    EXPECT_EQ(withoutDate(qztest::readFile(path)), withoutDate(written(app)));
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"golden.reg"});
}

TEST_F(SaveTest, ANewFileGetsThePlainCreationModeNotAPrivateOne) {
    // Fixes the expected mode whatever the caller's umask is: 0666 without 022 is 0644.
    mode_t old = umask(022);
    ASSERT_EQ(saveAppRegistration(app), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(SaveTest, AFullFileSystemLeavesTheOldFileAndNoTemporary) {
    const std::string before = "the old registration\n";
    qztest::writeFile(path, before, 0644);
    // The file size limit and the ignored signal would stay with the process, so they are set in a
    // child. Its status tells the outcomes apart: 0 the save failed as expected, 1 it did not, 2
    // the limit could not be set.
    int status = qztest::inChild([&] {
        // Ignored, the signal no longer kills the child at the limit; the write fails with an
        // error that the save can report. The limit of 64 bytes stands in for the full file
        // system.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return saveAppRegistration(app) == -1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(qztest::readFile(path), before);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"golden.reg"});
}

TEST_F(SaveTest, AFailedRenameRemovesTheTemporaryAndReportsFailure) {
    // A directory in the file's place cannot be replaced by a file.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    // The file inside keeps the directory from being empty and shows afterwards that its contents
    // were left alone.
    qztest::writeFile(path + "/inside", "kept\n");
    EXPECT_EQ(saveAppRegistration(app), -1);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"golden.reg"});
    EXPECT_EQ(qztest::readFile(path + "/inside"), "kept\n");
}

TEST_F(SaveTest, NoFileCanBeMadeInAMissingDirectoryAndNothingElseIsTouched) {
    app->regFile_ = b.text((dir + "/missing/app.reg").c_str());
    EXPECT_EQ(saveAppRegistration(app), -1);
    app->regFile_ = nullptr;
    EXPECT_EQ(saveAppRegistration(app), -1);
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST_F(SaveTest, APathWithoutDirectoryIsSavedBesideItInTheCurrentDirectory) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    app->regFile_ = b.text("here.reg");
    // EXPECT, not ASSERT, so that a failure still reaches the chdir back and later tests start in
    // the usual directory.
    EXPECT_EQ(saveAppRegistration(app), 0);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"here.reg"});
    ASSERT_EQ(chdir(cwd), 0);
}

// Between the request that checked the name and the save, the name or a
// directory on its way is replaced by a link (or something else): the save
// refuses, writes nothing anywhere and leaves the link and what it points at
// as they were.
TEST_F(SaveTest, ANameThatNoLongerLeadsToAPlainFileInTheDirectoryIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        const char* regFile;  // below the registration directory; "@" names the outside one
        // Returns void because the ASSERT macros inside the lambdas need a function without a
        // result.
        std::function<void(const std::string& dir, const std::string& outside)> arrange;
    };
    const Case cases[] = {
        {"the file became a link to a file outside", "golden.reg",
         [](const std::string& d, const std::string& o) {
             ASSERT_EQ(symlink((o + "/victim").c_str(), (d + "/golden.reg").c_str()), 0);
         }},
        {"the file became a link to a file inside", "golden.reg",
         [](const std::string& d, const std::string&) {
             qztest::writeFile(d + "/other.reg", "other\n");
             ASSERT_EQ(symlink((d + "/other.reg").c_str(), (d + "/golden.reg").c_str()), 0);
         }},
        {"the file became a link to nothing outside", "golden.reg",
         [](const std::string& d, const std::string& o) {
             // Opening the name for creation through this link would make "made" outside; the
             // listing of the outside directory would then show it.
             ASSERT_EQ(symlink((o + "/made").c_str(), (d + "/golden.reg").c_str()), 0);
         }},
        {"its directory became a link leading out", "sub/app.reg",
         [](const std::string& d, const std::string& o) {
             ASSERT_EQ(symlink(o.c_str(), (d + "/sub").c_str()), 0);
         }},
        {"a pipe stands at the name", "golden.reg",
         [](const std::string& d, const std::string&) { ASSERT_EQ(mkfifo((d + "/golden.reg").c_str(), 0644), 0); }},
        {"the name climbs out with a .. step", "sub/../../@/victim",
         [](const std::string& d, const std::string&) { ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0); }},
        {"the name holds a .. step even one that stays inside", "sub/../golden.reg",
         [](const std::string& d, const std::string&) { ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reg = qztest::makeTempDir("regsave");
        const std::string outside = qztest::makeTempDir("outside");
        qztest::writeFile(outside + "/victim", "not a registration\n");
        // Points the scripted path manager at this case's directory.
        dir = reg;
        c.arrange(reg, outside);
        struct stat before;
        std::string name = reg + "/" + c.regFile;
        // Puts the outside directory's last name in place of "@". From reg, "sub/.." leads back to
        // reg and the next ".." to its parent, where the outside directory lies beside it, so the
        // path reaches the real victim file.
        if (size_t at = name.find('@'); at != std::string::npos)
            name.replace(at, 1, outside.substr(outside.find_last_of('/') + 1));
        // lstat looks at a link itself, not at its target. Some cases have no entry at the name,
        // such as sub/app.reg, and skip the comparison at the end.
        const bool hadEntry = lstat(name.c_str(), &before) == 0;
        // Taken after the arrangement, so the links, pipes and directories it made count as
        // expected and anything added by the save stands out.
        std::vector<std::string> entries = filesIn(reg);
        app->regFile_ = b.text(name.c_str());

        EXPECT_EQ(saveAppRegistration(app), -1);

        EXPECT_EQ(filesIn(reg), entries);
        EXPECT_EQ(filesIn(outside), std::vector<std::string>{"victim"});
        EXPECT_EQ(qztest::readFile(outside + "/victim"), "not a registration\n");
        struct stat after;
        if (hadEntry) {
            ASSERT_EQ(lstat(name.c_str(), &after), 0);
            // A rename over the name would leave another inode there, even if the new entry looked
            // alike. The mode includes the file type, so it also tells a link or pipe from a plain
            // file.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
    }
}

// The check resolves links rather than refusing every one: a directory link
// that stays inside the registration directory is no way out.
TEST_F(SaveTest, ADirectoryLinkThatStaysInsideIsSavedThrough) {
    ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir + "/real").c_str(), (dir + "/alias").c_str()), 0);
    app->regFile_ = b.text((dir + "/alias/app.reg").c_str());
    ASSERT_EQ(saveAppRegistration(app), 0);
    // Reading through the real directory shows where the file landed, and the listing that no
    // temporary stayed beside it.
    EXPECT_EQ(withoutDate(qztest::readFile(dir + "/real/app.reg")), withoutDate(written(app)));
    EXPECT_EQ(filesIn(dir + "/real"), std::vector<std::string>{"app.reg"});
}

TEST_F(SaveTest, NothingIsSavedWithoutARegistrationDirectoryOrOutsideIt) {
    const std::string elsewhere = qztest::makeTempDir("elsewhere");
    app->regFile_ = b.text((elsewhere + "/app.reg").c_str());
    EXPECT_EQ(saveAppRegistration(app), -1);
    EXPECT_TRUE(filesIn(elsewhere).empty());
    // The path is a good one again, so the missing path manager is the one reason left for the
    // refusal.
    app->regFile_ = b.text(path.c_str());
    delete pathmgr;
    pathmgr = nullptr;
    EXPECT_EQ(saveAppRegistration(app), -1);
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST_F(SaveTest, WritabilityIsThatOfTheRegistrationFileItself) {
    // The directory can be written to here, yet the answer is -1: a file that could be created
    // does not count as writable.
    EXPECT_EQ(isRegFileWritable(app), -1);  // not there yet
    qztest::writeFile(path, "x\n", 0644);
    EXPECT_EQ(isRegFileWritable(app), 0);
    app->regFile_ = nullptr;
    EXPECT_EQ(isRegFileWritable(app), -1);
}

}  // namespace
