// What the work area hands out without an update: item ids, function
// entries resolved against an application, and the name lists of the
// records and the writer.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Registrations.h"
#include "WorkFixture.h"
#include "registration/MenuFunctions.h"

namespace {

// Calls the work area's helpers directly, on registrations that each test loads for itself. They
// make item ids, turn a type and name into a function entry, and convert between field ids and
// names through the atlas. What they return belongs to the caller, so the tests release each
// result in the way its kind requires.
class WorkLists : public WorkFixture {};

TEST_F(WorkLists, ItemIdsFollowOneRunningNumberThatAnUnlockDoesNotReset) {
    load({{"alpha", app("Alpha", worktest::alphaBody())}});
    // The counter is static and may have moved already, so the test counts from its present value:
    // from 4, the ids end in 5, 6 and 7.
    int before = RegWork::itemNumber;
    char* first = work->newItemId(NEW_MENU_ITEM_PREFIX);
    char* second = work->newItemId(NEW_MENU_ITEM_PREFIX);
    lock();
    unlock();
    char* third = work->newItemId(NEW_MENU_ITEM_PREFIX);
    EXPECT_EQ(std::string(first), "NewMenuItem*" + std::to_string(before + 1));
    EXPECT_EQ(std::string(second), "NewMenuItem*" + std::to_string(before + 2));
    EXPECT_EQ(std::string(third), "NewMenuItem*" + std::to_string(before + 3));
    free(first);
    free(second);
    free(third);
}

TEST_F(WorkLists, AFunctionIsResolvedAgainstTheApplicationByType) {
    load({{"alpha", app("Alpha", worktest::alphaBody())}, {"beta", app("Beta", worktest::betaBody())}});
    App* alpha = manager->findApp("Alpha");
    ASSERT_NE(alpha, nullptr);
    // Types 1 to 4 name a menu, a built-in, an action and a shell command. The type picks the
    // lookup and the error: an unknown menu gives 50, an unknown action 30, and an unknown
    // built-in, an empty command or a type outside the range 11. So Tools resolves as type 1 but
    // is refused as 0 or 7.
    struct Case {
        int type;
        const char* name;
        int kind;   // 0: refused
        int error;  // when refused
    } cases[] = {
        {1, "Tools", funcCascade, 0},       {1, "Nowhere", 0, 50},        {1, nullptr, 0, 50},
        {2, "DISP_Legend", funcBuiltin, 0}, {2, "no_such_function", 0, 11}, {3, "Trace", funcAction, 0},
        {3, "Run", 0, 30},                   // Beta's action, not Alpha's
        {4, "xterm -e top", funcAction, 0}, {4, "", 0, 11},                 {0, "Tools", 0, 11},
        {7, "Tools", 0, 11},
    };
    for (const Case& c : cases) {
        _QZwError = 0;
        ItemFunction* f = RegWork::makeFunction(alpha, nullptr, c.type, c.name);
        std::string row = std::to_string(c.type) + " " + (c.name != nullptr ? c.name : "(null)");
        if (c.kind == 0) {
            EXPECT_EQ(f, nullptr) << row;
            EXPECT_EQ(_QZwError, c.error) << row;
            continue;
        }
        ASSERT_NE(f, nullptr) << row;
        EXPECT_EQ(f->kind, c.kind) << row;
        switch (c.type) {
        case 1:
            // The entry points at the application's own menu, not at a copy, and the same holds
            // for an action.
            EXPECT_EQ(f->menu(), alpha->menus()->find("Tools")) << row;
            break;
        case 2:
            ASSERT_NE(f->builtin(), nullptr) << row;
            // Asked for as DISP_Legend: the lookup ignores case and the entry carries the table's
            // spelling.
            EXPECT_STREQ(f->builtin()->name, "disp_legend") << row;
            break;
        case 3:
            EXPECT_EQ(f->action(), alpha->findAction("Trace")) << row;
            break;
        case 4:
            ASSERT_NE(f->command(), nullptr) << row;
            EXPECT_STREQ(f->command(), c.name) << row;
            EXPECT_NE(f->command(), c.name) << "the entry owns a copy: " << row;
            // The command text is the entry's own copy and is freed by hand before the entry is
            // deleted. Menus and actions belong to the application and must not be freed here.
            free(f->value);
            break;
        }
        delete f;
    }
}

TEST_F(WorkLists, FieldNamesAndIdsGoBothWaysAndAnUnknownOneIsNamedAsSuch) {
    QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
    ASSERT_NE(host, 0u);
    load({});
    // The second id lies well away from the field just created, to stand for one the atlas does
    // not know.
    QZwFieldBinding fields[2] = {{host, nullptr}, {host + 977, nullptr}};
    QZwFieldBindList bindings = {2, fields};
    char** names = RegWork::fieldNames(&bindings);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "IP Hostname");
    EXPECT_STREQ(names[1], "<<unknown field>>");
    // The list ends with a null pointer, which is how its length is known later.
    EXPECT_EQ(names[2], nullptr);

    char* asked[] = {const_cast<char*>("IP Hostname"), const_cast<char*>("No Such Field"), nullptr};
    QZwFieldBindList* ids = RegWork::fieldIdList(asked);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->count, 2);
    EXPECT_EQ(ids->fields[0].field_id, host);
    // An unknown name keeps its place with id 0, so the result still lines up with the names asked
    // for.
    EXPECT_EQ(ids->fields[1].field_id, 0u);
    EXPECT_EQ(ids->fields[0].field_val, nullptr);
    QZwDbFreeFieldBindList(ids);

    QZwFieldBindList none = {0, nullptr};
    char* empty[] = {nullptr};
    // Null input and an empty list both give null, not a list of no entries.
    EXPECT_EQ(RegWork::fieldNames(nullptr), nullptr);
    EXPECT_EQ(RegWork::fieldNames(&none), nullptr);
    EXPECT_EQ(RegWork::fieldIdList(nullptr), nullptr);
    EXPECT_EQ(RegWork::fieldIdList(empty), nullptr);

    char** copy = RegWork::copyStrings(names);
    ASSERT_NE(copy, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(copy[i], names[i]);
        // Each string is duplicated as well as the array, so the two lists are freed
        // independently.
        EXPECT_NE(copy[i], names[i]);
    }
    EXPECT_EQ(copy[2], nullptr);
    EXPECT_EQ(RegWork::copyStrings(nullptr), nullptr);
    RegWork::freeStrings(copy);
    RegWork::freeStrings(names);
    RegWork::freeStrings(nullptr);
}

TEST_F(WorkLists, WithoutAnAtlasNoNameListIsMade) {
    load({});
    // The atlas is a global, so it is put back at the end. The checks between are EXPECT, which
    // lets a failing test still reach that line.
    Atlas* kept = atlas;
    atlas = nullptr;
    QZwFieldBinding field = {1, nullptr};
    QZwFieldBindList bindings = {1, &field};
    char* asked[] = {const_cast<char*>("IP Hostname"), nullptr};
    EXPECT_EQ(RegWork::fieldNames(&bindings), nullptr);
    EXPECT_EQ(RegWork::fieldIdList(asked), nullptr);
    atlas = kept;
}

}  // namespace
