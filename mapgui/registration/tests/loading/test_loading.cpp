// The registry loaders over real registration directories: the order the
// files are read in, which definition of an application wins, applications
// and parents that no file defines, an empty directory, the built-in
// applications, and symbol classes and types in the model.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoadingFixture.h"
#include "model/Containers.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "registration/Enrollment.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "src/loading/RegFileList.h"
#include "widgets/Qzmap.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Writes small registration files under a temporary root, runs the AppManager loaders on them and
// checks the resulting registry, field database, symbol model and error output. A test usually
// writes its files with file(), calls start(), captures stderr around the load and then looks
// records up by name. Files, fields, ownName and environment settings are put in place before the
// load that is to see them. The helpers here build file text and flatten the loaders' lists into
// vectors; this one copies the collected paths, so the result survives clearRegFiles().
std::vector<std::string> collected() {
    std::vector<std::string> out;
    for (int i = 0; i < regFileCount(); ++i)
        out.push_back(regFiles()[i]);
    return out;
}

// For example app("Child", "", "Ghost") gives Application "Child" : "Ghost" with a block that
// holds a lone semicolon, so the block is not empty even without a body. The name goes in as it
// is: quotes inside it must already be escaped for the file's syntax.
std::string app(const char* name, const char* body = "", const char* parent = nullptr) {
    std::string text = std::string("Application \"") + name + "\"";
    if (parent != nullptr)
        text += std::string(" : \"") + parent + "\"";
    return text + " {\n" + body + "\n    ;\n}\n";
}

// Keeps the order of the manager's list, which the tests compare as well as the names.
std::vector<std::string> registeredNames(AppManager* manager) {
    std::vector<std::string> names;
    AppListIter it(manager->appList());
    for (App* a = it++; a != nullptr; a = it++)
        names.push_back(a->name());
    return names;
}

class Loading : public LoadingFixture {};

TEST_F(Loading, FilesAreCollectedInCollationOrderOfTheirFullPathsThroughSubdirectoriesAndLinks) {
    start();
    std::string dir = root + "/registration";
    file("registration/b/alpha", "");
    file("registration/a/zulu", "");
    file("registration/a0", "");
    file("registration/c/d/e/deep", "");
    file("elsewhere/linked", "");
    // A link to a directory outside the tree is followed, and its file is reported under the
    // link's path, linkdir/linked, not under the target's.
    ASSERT_EQ(symlink((root + "/elsewhere").c_str(), (dir + "/linkdir").c_str()), 0);
    // A pipe without a writer would block a plain open for reading, so it must be left out of the
    // list and not merely fail later.
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);  // not a plain file
    manager->collectRegFiles(dir.c_str(), "Application");
    // "a/zulu" comes before "a0" because the full paths are compared and '/' sorts ahead of '0'.
    // Depth plays no part: the deep file takes its place between "b" and "linkdir".
    EXPECT_EQ(collected(), (std::vector<std::string>{dir + "/a/zulu", dir + "/a0", dir + "/b/alpha",
                                                    dir + "/c/d/e/deep", dir + "/linkdir/linked"}));
    manager->clearRegFiles();
    EXPECT_EQ(regFileCount(), 0);
    EXPECT_EQ(regFiles(), nullptr);
}

TEST_F(Loading, AMissingDirectoryIsReportedWithTheSystemsReasonAndCollectsNothing) {
    start();
    std::string missing = root + "/nowhere";
    CaptureStderr();
    EXPECT_EQ(manager->collectRegFiles(missing.c_str(), "Symbol"), -1);
    // "Symbol" is the second argument of the call, used just for the message; the reason is the
    // system's text for a path that does not exist.
    EXPECT_EQ(GetCapturedStderr(), "qzw: Symbol directory " + missing + ": No such file or directory\n");
    EXPECT_EQ(regFileCount(), 0);
}

// The file names run against the paths on purpose: "first" lies in b and is written first,
// "second" lies in a and wins. Neither the base name nor the order of creation decides.
TEST_F(Loading, TheFileWhosePathSortsFirstWinsAnApplicationDefinedTwiceWithoutAMessage) {
    file("registration/b/first", app("Twin", "    Version \"from b\";"));
    file("registration/a/second", app("Twin", "    Version \"from a\";"));
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(registered("Twin"), nullptr);
    EXPECT_STREQ(registered("Twin")->version(), "from a");
    EXPECT_EQ(std::string(registered("Twin")->regFile()), root + "/registration/a/second");
}

// One undefined parent gives two messages, one for the missing application and one for the child
// that needs it. "Standalone" names a parent that another file defines and shows that a parent in
// a different file is found. The load as a whole still returns 0.
TEST_F(Loading, AnApplicationOnlyNamedAsParentIsUndefinedAndItsChildIsNotRegistered) {
    file("registration/child", app("Child", "", "Ghost"));
    file("registration/standalone", app("Standalone", "", "Present"));
    file("registration/present", app("Present"));
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Application \"Ghost\" undefined\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Application \"Child\": parent \"Ghost\" undefined\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("File: "), std::string::npos) << "these messages carry no file: " << err;
    EXPECT_EQ(registered("Ghost"), nullptr);
    EXPECT_EQ(registered("Child"), nullptr);
    EXPECT_NE(registered("Standalone"), nullptr);
    EXPECT_NE(registered("Present"), nullptr);
}

TEST_F(Loading, AnApplicationWithAnErrorIsLeftOutWhileTheOtherFilesApplicationsAreRegistered) {
    // The unknown built-in after "f." is what makes this block invalid; the application's own
    // syntax around it is sound.
    file("registration/bad", app("Broken", "    MenuBar \"File\" { \"x\" f.nosuchthing; }"));
    file("registration/good", app("Sound"));
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    std::string err = GetCapturedStderr();
    // Unlike a missing parent, an error inside a block is reported with the file it was found in.
    EXPECT_NE(err.find("File: " + root + "/registration/bad"), std::string::npos) << err;
    EXPECT_EQ(registered("Broken"), nullptr);
    EXPECT_NE(registered("Sound"), nullptr);
}

TEST_F(Loading, AnEmptyDirectoryGivesTheDefaultOwnApplicationAndTheTwoBuiltInOnes) {
    // The fields have to exist before the load, since the built-in applications enroll fields the
    // database holds at that time. The integer field carries the general flag too, yet is expected
    // to be missing from the general application.
    QZwFieldId general = QZwDbCreateField("Vendor Name", qzwStringField, QZW_GENERAL_FIELD);
    QZwFieldId symbolList = QZwDbCreateField("Symbol List Count", qzwIntField, QZW_GENERAL_FIELD);
    QZwFieldId router = boolCapability("isRouter");
    ASSERT_TRUE(general && symbolList && router);
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    // With no files there are exactly three applications, listed in collation order and not in the
    // order they were made.
    EXPECT_EQ(registeredNames(manager), (std::vector<std::string>{"Capabilities", "General Attributes", "TestProgram"}));

    App* own = registered("TestProgram");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwnApp());
    EXPECT_EQ(own->regFile(), nullptr) << "an application read from a text has no file";
    ASSERT_NE(own->menuItems(), nullptr);
    MenuItem* fileEntry = own->menuItems()->find("File");
    MenuItem* exitItem = own->menuItems()->find("File->Exit");
    ASSERT_NE(fileEntry, nullptr);
    ASSERT_NE(exitItem, nullptr);
    EXPECT_TRUE(fileEntry->isMenuBarItem());
    EXPECT_EQ(fileEntry->precedence(), 100);
    EXPECT_STREQ(fileEntry->mnemonic(), "F");
    EXPECT_EQ(exitItem->precedence(), 0);
    EXPECT_STREQ(exitItem->mnemonic(), "E");
    EXPECT_STREQ(exitItem->accelerator(), "Ctrl<Key>E");
    ASSERT_NE(exitItem->firstFunction(), nullptr);
    ASSERT_NE(exitItem->firstFunction()->builtin(), nullptr);
    EXPECT_STREQ(exitItem->firstFunction()->builtin()->name, "exit");
    // Just "File" and "File->Exit": the default application brings no other items.
    EXPECT_EQ(own->menuItems()->size(), 2);

    struct Case {
        const char* name;
        const char* help;
        unsigned int flag;                // every enrolled field has it
        std::vector<QZwFieldId> present;  // among them
        std::vector<QZwFieldId> absent;
        int editPolicy;
    } cases[] = {
        // "Selection Name" is a general field of every object database.
        {"General Attributes", "Dialogs/genattr.dbx", QZW_GENERAL_FIELD, {QZW_SELECTION_NAME_FIELD_ID, general},
         {symbolList, router}, fieldEdit},
        {"Capabilities", "Dialogs/capattr.dbx", QZW_CAPABILITY_FIELD, {router}, {general}, fieldNoEdit},
    };
    // Each built-in application is checked field by field, in every enrollment it has. The present
    // and absent lists are only samples; the flag test is what covers all enrolled fields.
    for (const Case& c : cases) {
        App* builtin = registered(c.name);
        ASSERT_NE(builtin, nullptr) << c.name;
        EXPECT_TRUE(builtin->isHiddenFromIndex()) << c.name;
        std::vector<int> kinds;
        EnrollmentListIter it(builtin->enrollments());
        for (Enrollment* e = it++; e != nullptr; e = it++) {
            kinds.push_back(e->kind());
            EXPECT_STREQ(e->helpFile(), c.help);
            EXPECT_EQ(e->application(), builtin);
            ASSERT_NE(e->rule, nullptr);
            // Compared by pointer: each enrollment refers to the manager's one rule and so must
            // not free it as its own.
            EXPECT_EQ(e->rule, manager->trueRule()) << "one shared rule";
            std::vector<QZwFieldId> ids;
            EnrolledFieldListIter fit(e->enrolledFields());
            for (EnrolledField* f = fit++; f != nullptr; f = fit++) {
                ids.push_back(f->fieldId());
                EXPECT_EQ(f->editPolicy(), c.editPolicy) << c.name;
                // A copy from the field database that the caller must free, which is done at the
                // end of each round.
                QZwFieldInfo* info = QZwDbGetFieldInfo(f->fieldId());
                ASSERT_NE(info, nullptr);
                EXPECT_NE(info->field_flags & c.flag, 0u) << c.name << ": " << info->field_name;
                QZwDbFreeFieldInfo(info);
            }
            for (QZwFieldId id : c.present)
                EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << c.name << " lacks " << id;
            for (QZwFieldId id : c.absent)
                EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << c.name << " has " << id;
        }
        // Two enrollments in this order, one for adding and describing and one for connecting,
        // both with the same fields, help file and rule.
        EXPECT_EQ(kinds, (std::vector<int>{EnrollAddDescribe, EnrollConnect})) << c.name;
    }
}

// The two built-ins are handled separately. The variable renames the general one, so it appears as
// "House Attributes" and not under its usual name; the capability one is not made because a file
// already defines an application of that name.
TEST_F(Loading, ARenamedBuiltInIsStillMadeOnlyWhenNoApplicationHasTheCatalogueName) {
    setenv("QZwGeneralApp", "House Attributes", 1);
    file("registration/caps", app("Capabilities", "    Version \"mine\";"));
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    // Ends the capture begun above. The text is dropped, as messages are not what this test is
    // about.
    GetCapturedStderr();
    EXPECT_NE(registered("House Attributes"), nullptr);
    EXPECT_EQ(registered("General Attributes"), nullptr);
    ASSERT_NE(registered("Capabilities"), nullptr);
    EXPECT_STREQ(registered("Capabilities")->version(), "mine") << "the file's application stays";
    // The environment belongs to the whole process, and later tests expect the usual name.
    unsetenv("QZwGeneralApp");
}

TEST_F(Loading, TheOwnApplicationFromAFileIsMarkedAndKeptAsTheFileGivesIt) {
    // The own name holds plain quotes, while the file spells them with a backslash. The two match
    // only once the parser has removed the escapes.
    ownName = "Station \"Main\"";
    file("registration/own", app("Station \\\"Main\\\"", "    Version \"9\";"));
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    App* own = registered("Station \"Main\"");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwnApp());
    EXPECT_STREQ(own->version(), "9");
}

TEST_F(Loading, AnOwnApplicationFileWithAnErrorIsReportedAndTheDefaultApplicationTakesItsPlace) {
    // The version is valid and comes before the error, so finding no version below shows that the
    // whole block is dropped and not just the part after the mistake.
    file("registration/own", app("TestProgram", "    Version \"9\";\n    MenuBar \"Tools\" { \"x\" f.nosuchthing; }"));
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0) << "a typing error never ends the program";
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("File: " + root + "/registration/own"), std::string::npos) << err;
    App* own = registered("TestProgram");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwnApp());
    EXPECT_EQ(own->version(), nullptr) << "nothing of the broken block";
    ASSERT_NE(own->menuItems(), nullptr);
    // The exit item is in the default application and not in the file, so it proves that the
    // default was used.
    EXPECT_NE(own->menuItems()->find("File->Exit"), nullptr);
    EXPECT_EQ(own->menuItems()->find("Tools"), nullptr);
    // The loader must go on after such an error; the fake would have recorded an attempt to end
    // the program.
    EXPECT_EQ(qzfake::callsTo("fatalError").size(), 0u);
}

TEST_F(Loading, AnOwnNameWithQuotesStillGetsTheDefaultApplication) {
    // An unpaired quote would end the name early if it went unescaped into the text the default
    // application is read from. The lookup with the same name shows that it comes through whole.
    ownName = "Odd \" name";
    start();
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(registered("Odd \" name"), nullptr);
    EXPECT_TRUE(registered("Odd \" name")->isOwnApp());
}

// One file lies directly in the directory and one in a subdirectory; both must be read. An id of 0
// means that the database does not know the name.
TEST_F(Loading, FieldRegistrationsComeFromTheFieldDirectory) {
    file("fields/b/more", "Field \"Rack Slot\" { Type Integer32; Flags Locate; }\n");
    file("fields/a", "Field \"Rack Name\" { Type StringType; Flags Name, Locate; }\n");
    start();
    CaptureStderr();
    EXPECT_EQ(manager->loadFields(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_NE(QZwDbFieldNameToFieldId("Rack Slot"), 0u);
    EXPECT_NE(QZwDbFieldNameToFieldId("Rack Name"), 0u);
}

// The second argument asks for checking only. The file is valid and the call returns 0, yet the
// name still has no id afterwards.
TEST_F(Loading, CheckOnlyComparesFieldRegistrationsWithoutCreatingAnything) {
    file("fields/one", "Field \"Rack Slot\" { Type Integer32; }\n");
    start();
    EXPECT_EQ(manager->loadFields(0, 1), 0);
    EXPECT_EQ(QZwDbFieldNameToFieldId("Rack Slot"), 0u);
}

class SymbolLoading : public LoadingFixture {
protected:
    // What one call to register an icon type passed, copied out during the call so that the checks
    // do not depend on how long the descriptor lives. A size count of -1 marks a call without a
    // descriptor.
    struct Registered {
        std::string type;
        int sizes = 0;
        std::vector<int> sizeList;
        int cursor = -1;
    };
    // What the types hand the map drawing widget.
    void recordIconTypes() {
        qzfake::onCall<int, Display*, const char*, const QzmapIconTypeDesc*>(
            "QzmapRegisterIconType", [this](const void*, Display*, const char* name, const QzmapIconTypeDesc* d) {
                Registered r;
                r.type = name != nullptr ? name : "";
                r.sizes = d != nullptr ? d->numSizes : -1;
                for (int i = 0; d != nullptr && i < d->numSizes; ++i)
                    r.sizeList.push_back(d->sizes[i]);
                r.cursor = d != nullptr ? d->cursorSize : -1;
                icons.push_back(r);
                // Hands out the numbers 1, 2, 3 and so on, so each registered type gets a
                // different result and none gets 0.
                return static_cast<int>(icons.size());
            });
    }
    // Walks the global class list, so callers first make sure that there is one. Returns null for
    // an unknown name, as typeNamed() does.
    SymbolClass* classNamed(const char* name) {
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++)
            if (strcmp(c->name(), name) == 0)
                return c;
        return nullptr;
    }
    SymbolType* typeNamed(SymbolClass* c, const char* name) {
        SymbolListIter it(c->typeList());
        for (SymbolType* t = it++; t != nullptr; t = it++)
            if (strcmp(t->name(), name) == 0)
                return t;
        return nullptr;
    }
    std::vector<Registered> icons;
};

// A type takes its status source and layout from its own entry, else from its class, else from the
// default. "Router" gets Compound (2) from "Net" and the default layout 2; "Ring" overrides both
// with 3 and 5; "Dashed" inherits Star (4) from "Line".
TEST_F(SymbolLoading, ClassesAndTypesEnterTheModelWithTheirDefaultsBitmapSizesAndCursor) {
    ASSERT_NE(boolCapability("isNetwork"), 0u);
    file("symbols/net", "SymbolClass \"Net\" { DefaultStatusSource Compound; }\n"
                        "SymbolType \"Net\" : \"Router\" { FileBase \"router\"; CursorSize 32; }\n"
                        "SymbolType \"Net\" : \"Ring\" { DefaultLayout Ring; DefaultStatusSource Symbol; }\n");
    file("symbols/lines", "SymbolClass \"Line\" { Variety Connection; DefaultLayout Star; }\n"
                          "SymbolType \"Line\" : \"Dashed\" { LineStyle Dash; }\n");
    // No file defines this class. Two types name it to show that each gets its own message and
    // that neither brings the class into being.
    file("symbols/ghost", "SymbolType \"Ghost\" : \"A\" { }\nSymbolType \"Ghost\" : \"B\" { }\n");
    // The sizes come from the file names. For the base "router" they are 20, 32 and 44: 20 counts
    // once although it has two files, the one in the subdirectory counts too, and "routerX" is a
    // different base, so 16 must not appear.
    for (const char* f : {"router.32.p", "router.20.p", "router.20.m", "routerX.16.p", "sub/router.44.p"})
        file(std::string("bitmaps/") + f, "");
    start();
    // Has to be in place before the symbols are loaded, or the registrations would not be
    // recorded.
    recordIconTypes();
    CaptureStderr();
    ASSERT_EQ(manager->loadSymbols(0, 0, 1), 0);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Undefined Symbol Class \"Ghost\". Symbol \"A\" ignored\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Undefined Symbol Class \"Ghost\". Symbol \"B\" ignored\n"), std::string::npos) << err;
    ASSERT_NE(symbolClasses, nullptr);
    EXPECT_EQ(classNamed("Ghost"), nullptr);

    SymbolClass* net = classNamed("Net");
    ASSERT_NE(net, nullptr);
    EXPECT_NE(net->variety(), 1);
    // No file mentions "Generic"; the loader adds it to the class, and it shows the class's
    // settings with nothing of its own on top.
    SymbolType* generic = typeNamed(net, "Generic");
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->defaultStatusSource(), 2);
    EXPECT_EQ(generic->defaultLayout(), 2) << "RowColumn when neither the class nor a type gives one";
    SymbolType* router = typeNamed(net, "Router");
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->defaultStatusSource(), 2) << "the class's";
    EXPECT_EQ(router->defaultLayout(), 2);
    SymbolType* ring = typeNamed(net, "Ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->defaultStatusSource(), 3);
    EXPECT_EQ(ring->defaultLayout(), 5);

    auto routerIcon = std::find_if(icons.begin(), icons.end(), [](const Registered& r) {
        // Matches part of the name, so the test does not depend on how the class and type are
        // joined in it.
        return r.type.find("Router") != std::string::npos;
    });
    ASSERT_NE(routerIcon, icons.end());
    EXPECT_EQ(routerIcon->sizeList, (std::vector<int>{20, 32, 44}));
    // The cursor is a position in the size list and not a size: CursorSize 32 is entry 1 of 20,
    // 32, 44.
    EXPECT_EQ(routerIcon->cursor, 1);

    SymbolClass* line = classNamed("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->variety(), 1);
    SymbolType* dashed = typeNamed(line, "Dashed");
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->defaultLayout(), 4) << "the class's Star";
    EXPECT_EQ(typeNamed(line, "Generic")->defaultLayout(), 4);
}

TEST_F(SymbolLoading, CheckOnlyParsesButMakesNoClass) {
    file("symbols/one", "SymbolClass \"Solo\" { }\n");
    start();
    ASSERT_EQ(manager->loadSymbols(0, 1, 1), 0);
    // Either outcome is accepted, no class list or one without "Solo". The null test comes first
    // because classNamed() walks the list.
    EXPECT_TRUE(symbolClasses == nullptr || classNamed("Solo") == nullptr);
}

}  // namespace
