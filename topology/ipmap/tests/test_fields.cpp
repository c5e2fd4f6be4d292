// The field layer over the real object database: the installed fields, ids
// cached and created after a reference field, the pending bind list at its
// capacity, list edits by value and by position, and search by values.
#include <cstdlib>
#include <cstring>

#include "ipmap_fixture.h"

namespace {

using ipmaptest::Db;
using F = Fields;

// Checks two things: that an id exists behind every index, and that a sample of the fields has the
// type the layer reads and writes it with. A field installed under the right name but with the
// wrong type passes the first check and fails the second.
TEST_F(Db, TheInstalledFieldsGiveEveryIndexAnIdOfTheKindItIsUsedAs) {
    struct Kind {
        F::findex i;
        int type;
        bool list;
    } kinds[] = {{F::isSimpleConnection_index, qzwBooleanField, false},
                 {F::Protocol_List_index, qzwStringField, true},
                 {F::Status_index, qzwEnumField, false},
                 {F::Operational_State_index, qzwEnumField, false},
                 {F::Availability_Status_index, qzwIntField, false},
                 {F::SNMP_ifType_index, qzwEnumField, false},
                 {F::Location_index, qzwStringField, false},
                 {F::SAP_List_index, qzwIntField, true},
                 {F::TopM_Node_ID_index, qzwIntField, false},
                 {F::SNMP_ifPhysAddr_index, qzwStringField, false},
                 {F::Protocol_Members_index, qzwIntField, true},
                 {F::XXMAP_Layout_Algorithm_index, qzwEnumField, false},
                 {F::XXMAP_Merged_index, qzwIntField, true},
                 {F::QZW_Maps_Exist_index, qzwIntField, false},
                 {F::Gen_SAP_List_index, qzwIntField, true}};
    // The walk starts at 1 because null_index stands for no field: its id has to stay 0, which the
    // line after the loop checks.
    for (int i = 1; i < F::LAST_INDEX; ++i)
        EXPECT_NE(0u, F::lookupId(static_cast<F::findex>(i))) << F::lookupName(static_cast<F::findex>(i));
    EXPECT_EQ(0u, F::lookupId(F::null_index));
    for (const Kind& k : kinds) {
        QZwFieldInfo* info = QZwDbGetFieldInfo(F::lookupId(k.i));
        ASSERT_NE(nullptr, info) << F::lookupName(k.i);
        EXPECT_EQ(k.type, info->field_type) << F::lookupName(k.i);
        // A list field keeps its element type in field_type and is marked as a list by a flag
        // alone, so SAP_List counts as an int field until QZW_LIST_FIELD is looked at. Both halves
        // have to match.
        EXPECT_EQ(k.list, (info->field_flags & QZW_LIST_FIELD) != 0) << F::lookupName(k.i);
        QZwDbFreeFieldInfo(info);
    }
    // These three are looked up in the database by name rather than through an index, so the loop
    // over the indexes says nothing about them.
    struct Config {
        const char* name;
        int type;
    } config[] = {{"XXMAP Protocol Status", qzwBooleanField},
                  {"XXMAP Flush Trigger", qzwIntField},
                  {"XXMAP Flush TimeOut", qzwIntField}};
    for (const Config& c : config) {
        QZwFieldInfo* info = QZwDbGetFieldInfo(field(c.name));
        ASSERT_NE(nullptr, info) << c.name;
        EXPECT_EQ(c.type, info->field_type) << c.name;
        QZwDbFreeFieldInfo(info);
    }
}

// Without "SNMP ifType" nothing can tell interfaces apart: the process ends
// in failure after its message, not with the success status it once had.
TEST_F(Db, AMissingInterfaceTypeFieldEndsTheProcessInFailure) {
    // SetUp has already run initStatics once with the field in place, so the field is deleted here
    // and initStatics runs a second time. EXPECT_EXIT runs that call in a child process, which
    // lets the exit happen without ending the test. The empty pattern accepts whatever the child
    // prints to stderr; the message itself is looked for in the log, which the parent can still
    // read.
    ASSERT_EQ(0, QZwDbDeleteField(field("SNMP ifType")));
    EXPECT_EXIT(Fields::initStatics(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(std::string::npos, ipmaptest::takeLog().find("Field not defined.  Try running qzw -fields."));
}

TEST_F(Db, ResolutionByNameIsNeverCachedAndAnIndexIgnoresTheName) {
    QZwFieldId made = QZwDbCreateField("Scratch One", qzwStringField, 0);
    ASSERT_NE(0u, made);
    EXPECT_EQ(made, F::GetFid("Scratch One"));
    // Gone behind the layer's back: a name resolves afresh on every call.
    ASSERT_EQ(0, QZwDbDeleteField(made));
    // A remembered id would still come back here as the old nonzero value; 0 shows that the
    // database was asked again. The null_index slot must stay 0 as well, so a lookup by name
    // leaves no trace in the id table.
    EXPECT_EQ(0u, F::GetFid("Scratch One"));
    EXPECT_EQ(0u, F::field_id[F::null_index]);
    // With a real index the name argument carries no weight: "Selection Name" is an existing
    // field, yet the id that comes back is the one of isBox. The form with a reference index
    // behaves the same way.
    EXPECT_EQ(field("isBox"), F::GetFid(F::isBox_index, "Selection Name"));
    EXPECT_EQ(field("isBox"), F::GetFid(F::isBox_index, "Selection Name", F::Selection_Name_index));
}

TEST_F(Db, CreationCopiesTheReferenceFieldAndCachesAnIndexsId) {
    // The references cover a string, a boolean, an enumeration and an int list, so a creation that
    // copied just the type, or just the flags, would fail in at least one row.
    struct Case {
        const char* name;
        F::findex ref;
    } cases[] = {{"proto7 Name", F::Selection_Name_index},
                 {"proto7 Bogus Name", F::IP_Segment_Name_index},
                 {"isproto7", F::isSNMPSupported_index},
                 {"proto7 Interface Type", F::SNMP_ifType_index},
                 {"map proto7 Symbol List", F::Gen_SAP_List_index}};
    for (const Case& c : cases) {
        // The first call creates the field because the name is unknown. The second gets the same
        // arguments and has to return the same id instead of trying to create a duplicate.
        QZwFieldId id = F::GetFid(c.name, c.ref);
        ASSERT_NE(0u, id) << c.name;
        EXPECT_EQ(id, F::GetFid(c.name, c.ref)) << "a second call finds the field made by the first";
        QZwFieldInfo* mine = QZwDbGetFieldInfo(id);
        QZwFieldInfo* ref = QZwDbGetFieldInfo(F::lookupId(c.ref));
        ASSERT_NE(nullptr, mine);
        ASSERT_NE(nullptr, ref);
        EXPECT_EQ(ref->field_type, mine->field_type) << c.name;
        // The flags carry the list bit: "map proto7 Symbol List" becomes a list of ints because
        // Gen_SAP_List is one, not because of its name.
        EXPECT_EQ(ref->field_flags, mine->field_flags) << c.name;
        QZwDbFreeFieldInfo(mine);
        QZwDbFreeFieldInfo(ref);
    }
    // An enumeration's constants come with it.
    QZwEnumConstants* names = QZwDbGetEnumConstants(field("proto7 Interface Type"));
    QZwEnumConstants* refNames = QZwDbGetEnumConstants(field("SNMP ifType"));
    ASSERT_NE(nullptr, names);
    ASSERT_NE(nullptr, refNames);
    ASSERT_EQ(refNames->count, names->count);
    EXPECT_STREQ(refNames->names[6], names->names[6]);
    QZwDbFreeEnumConstants(names);
    QZwDbFreeEnumConstants(refNames);

    // A known index whose field is missing is made under its own name and
    // remembered: the second call neither creates nor looks up.
    ASSERT_EQ(0, QZwDbDeleteField(field("XXMAP Merged By IP")));
    // Deleting the field in the database does not touch the cached id, so the slot is zeroed by
    // hand. Without this GetFid would return the stale id and create nothing.
    F::field_id[F::XXMAP_Merged_By_IP_index] = 0;
    QZwFieldId made = F::GetFid(F::XXMAP_Merged_By_IP_index, F::XXMAP_isMerged_index);
    ASSERT_NE(0u, made);
    EXPECT_EQ(made, field("XXMAP Merged By IP"));
    ASSERT_EQ(0, QZwDbDeleteField(made));
    // The field is gone from the database again, so a lookup would give 0 and a creation would
    // make the field anew. Getting the same id back without either shows that it came from the
    // slot.
    EXPECT_EQ(made, F::GetFid(F::XXMAP_Merged_By_IP_index, F::XXMAP_isMerged_index));
    // The slot now holds the id of a deleted field. The ids are static and outlive this test, so
    // they are loaded again from the database.
    F::initStatics();
}

TEST_F(Db, CreationWithoutAUsableReferenceOrNameIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        F::findex ref;
        const char* text;
    } cases[] = {{"Without Ref", F::null_index, "Reference index needed to create field."},
                 {"Null Ref", F::null_index, "Reference index has a null field id."},
                 {nullptr, F::Selection_Name_index, "Field name needed to create a field."},
                 {nullptr, F::null_index, "Reference index and field id needed."}};
    // The second row's null_index is a placeholder: the loop swaps in Location_index with its
    // cached id zeroed. That separates a missing reference from a reference whose id is 0, and the
    // two have different messages. The real id is kept here and put back right after the call, so
    // the later rows and tests find it intact.
    QZwFieldId saved = F::field_id[F::Location_index];
    for (const Case& c : cases) {
        F::findex ref = c.ref;
        if (std::strcmp(c.text, "Reference index has a null field id.") == 0) {
            F::field_id[F::Location_index] = 0;
            ref = F::Location_index;
        }
        EXPECT_EQ(0u, F::getFieldId(c.name, ref)) << c.text;
        F::field_id[F::Location_index] = saved;
        EXPECT_NE(std::string::npos, ipmaptest::takeLog().find(c.text)) << c.text;
        // A refused creation must not leave a field behind. The rows with a null name have nothing
        // to look up, so they are skipped.
        if (c.name != nullptr) {
            EXPECT_EQ(0u, field(c.name));
        }
    }
}

// The list has room for one value of each known field; a 47th is refused
// and logged, and what was pending is written as it was.
TEST_F(Db, ThePendingListTakesFortySixValuesAndRefusesTheNext) {
    // Every value gets a field of its own, so the list fills up by distinct fields and not by
    // repeated values for one.
    QZwObjectId obj = object("pending");
    std::vector<QZwFieldId> ids;
    for (int i = 0; i < F::FBL_CAPACITY; ++i) {
        std::string name = "Pending " + std::to_string(i);
        ids.push_back(QZwDbCreateField(name.c_str(), qzwIntField, 0));
        ASSERT_NE(0u, ids.back());
    }
    // The extra field really exists, so the refusal further down can come from the full list and
    // not from an unknown id.
    QZwFieldId extra = QZwDbCreateField("Pending extra", qzwIntField, 0);
    F::InitFBL();
    // Slot i holds 1000 + i. With 46 slots the values run from 1000 to 1045, and reading back the
    // first and the last shows that the refused value overwrote neither end.
    for (int i = 0; i < F::FBL_CAPACITY; ++i) ASSERT_EQ(0, F::SetIntField(1000 + i, ids[i])) << i;
    EXPECT_EQ(-1, F::SetIntField(7, extra));
    EXPECT_EQ(F::FBL_CAPACITY, F::aFBL()->count);
    EXPECT_NE(std::string::npos, ipmaptest::takeLog().find("Field bind list full"));
    EXPECT_EQ(0, F::oUpdateFields(obj));
    F::FreeFBL();
    EXPECT_EQ(1000, QZwDbGetFieldIntegerValue(obj, ids[0]));
    EXPECT_EQ(1000 + F::FBL_CAPACITY - 1, QZwDbGetFieldIntegerValue(obj, ids.back()));
    // An int field without a value reads as -1, so the refused 7 did not reach the object.
    EXPECT_EQ(-1, QZwDbGetFieldIntegerValue(obj, extra));
}

TEST_F(Db, ThePendingListWritesEachKindAndFreesOnlyItsStrings) {
    QZwObjectId obj = object("kinds");
    F::InitFBL();
    EXPECT_EQ(0, F::SetBoolField(1, F::isBox_index));
    EXPECT_EQ(0, F::SetIntField(42, F::TopM_Node_ID_index));
    EXPECT_EQ(0, F::SetEnumField(4, F::Status_index));
    // The string has to come from strdup because FreeFBLDynamicStrings hands it to free; a literal
    // here would be an invalid free. The bool, int and enum entries pending beside it hold plain
    // numbers, and the cleanup must not take those for pointers.
    EXPECT_EQ(0, F::SetStringField(strdup("Building 4"), F::Location_index));
    // No field of this name exists yet: it is made here in the likeness of Location and then set
    // like the others.
    EXPECT_EQ(0, F::SetStringField(strdup("rack"), "proto7 Location", F::Location_index));
    EXPECT_EQ(0, F::oUpdateFields(obj));
    // The strings are released after oUpdateFields has written them. Doing it earlier would leave
    // the update reading freed memory.
    F::FreeFBLDynamicStrings();
    EXPECT_EQ(0, F::aFBL()->count);
    EXPECT_EQ(1, F::oGetBoolField(obj, F::isBox_index));
    EXPECT_EQ(42, F::oGetIntField(obj, F::TopM_Node_ID_index));
    EXPECT_EQ(4, F::oGetEnumField(obj, F::Status_index));
    char* loc = F::oGetStringField(obj, F::Location_index);
    EXPECT_STREQ("Building 4", loc);
    free(loc);
    loc = F::oGetStringField(obj, "proto7 Location");
    EXPECT_STREQ("rack", loc);
    free(loc);
    // Unset values read as absent.
    F::oUnsetField(obj, F::TopM_Node_ID_index);
    EXPECT_EQ(-1, F::oGetIntField(obj, F::TopM_Node_ID_index));
    // What absent looks like depends on the kind: -1 for an int, 0 for a boolean and a null
    // pointer for a string. An unset boolean therefore cannot be told from one set to false.
    EXPECT_EQ(0, F::oGetBoolField(obj, F::isVertex_index));
    EXPECT_EQ(nullptr, F::oGetStringField(obj, F::XXMAP_Protocol_index));
}

TEST_F(Db, CopyAndTransferMoveOneValueBetweenObjects) {
    QZwObjectId a = object("from"), b = object("to"), c = object("third");
    F::oSetStringFieldI(a, "Hall", F::Location_index);
    Fields f;
    f.CopyField(F::Location_index, a, b);
    // CopyField leaves its source alone, while TransferField empties it. "Hall" goes from a to b
    // and on to c, so at the end a and c hold it and b has nothing. Since c can get the value only
    // through b, the check on c proves the copy too.
    f.TransferField("XXMAP Location", b, c);
    f.CopyField("No Such Field", a, b);  // does nothing
    EXPECT_EQ(nullptr, F::oGetStringField(b, F::Location_index));
    char* s = F::oGetStringField(c, F::Location_index);
    EXPECT_STREQ("Hall", s);
    free(s);
    s = F::oGetStringField(a, F::Location_index);
    EXPECT_STREQ("Hall", s);
    free(s);
}

// ---- list fields --------------------------------------------------------------------

TEST_F(Db, ListEditsByValue) {
    QZwObjectId obj = object("lists");
    // The result of both edits is the length of the list afterwards. Appending a value that is
    // already there, or removing one that is not, returns the unchanged length and is no error.
    // The value -1 is in the steps because it is an ordinary element, although other calls use -1
    // to say that nothing was found.
    struct Step {
        const char* op;  // "a" append, "r" remove
        int value;
        int result;
        const char* after;
    } steps[] = {{"r", 5, 0, ""},        {"a", 5, 1, "5"},       {"a", 7, 2, "5,7"}, {"a", 5, 2, "5,7"},
                 {"a", -1, 3, "5,7,-1"}, {"r", 9, 3, "5,7,-1"}, {"r", 7, 2, "5,-1"}, {"r", 5, 1, "-1"},
                 {"r", -1, 0, ""}};
    for (const Step& s : steps) {
        int got = s.op[0] == 'a' ? F::AppendValToList(obj, s.value, F::SAP_List_index)
                                 : F::RemoveValFromList(obj, s.value, F::SAP_List_index);
        EXPECT_EQ(s.result, got) << s.op << " " << s.value;
        EXPECT_EQ(s.after, listOf(obj, "XXMAP SAPs Used List")) << s.op << " " << s.value;
    }
    // The last removal unset the field: it has no value at all.
    EXPECT_EQ(nullptr, QZwDbGetFieldValue(obj, field("XXMAP SAPs Used List")));
    EXPECT_EQ(0, F::GetListLength(obj, F::SAP_List_index));

    // Strings compare by content, not by address.
    char a[] = "IP", b[] = "IP";
    // The two arrays hold the same text at different addresses. If pointers were compared, the
    // second append would return 2 instead of 1.
    EXPECT_EQ(1, F::AppendValToList(obj, a, F::Protocol_List_index));
    EXPECT_EQ(1, F::AppendValToList(obj, b, F::Protocol_List_index));
    EXPECT_EQ(2, F::AppendValToList(obj, "ethernet", F::Protocol_List_index));
    // IsInList gives the position, counted from 0, or -1 when the value is missing. A result of 0
    // therefore means found in first place, as in the check that closes this test, and must not be
    // read as false.
    EXPECT_EQ(1, F::IsInList(obj, "ethernet", F::Protocol_List_index));
    EXPECT_EQ(-1, F::IsInList(obj, "token", F::Protocol_List_index));
    EXPECT_EQ(1, F::RemoveValFromList(obj, "IP", F::Protocol_List_index, F::null_index));
    EXPECT_EQ("ethernet", listOf(obj, "XXMAP Protocol List"));
    EXPECT_EQ(-1, F::IsInList(static_cast<const QZwFieldValue*>(nullptr), 1));
    // A field made on the first append, like its reference.
    EXPECT_EQ(1, F::AppendValToList(obj, 3, "map IP Symbol List", F::Gen_SAP_List_index));
    EXPECT_EQ(0, F::IsInList(obj, 3, "map IP Symbol List"));
}

TEST_F(Db, ListEditsByPosition) {
    QZwObjectId obj = object("positions");
    F::findex m = F::Protocol_Members_index;
    // An insert returns the new length and moves the later elements up: 10, then 10,20, then
    // 5,10,20 once 5 goes in at position 0.
    EXPECT_EQ(1, F::InsertNthVal(obj, 10, 0, m));
    EXPECT_EQ(2, F::InsertNthVal(obj, 20, 1, m));
    EXPECT_EQ(3, F::InsertNthVal(obj, 5, 0, m));
    EXPECT_EQ("5,10,20", listOf(obj, "XXMAP Protocol Members"));
    EXPECT_EQ(4, F::InsertNthVal(obj, 30, 3, m));   // at the length: appended
    EXPECT_EQ(5, F::InsertNthVal(obj, 40, 99, m));  // past the end: appended too
    EXPECT_EQ("5,10,20,30,40", listOf(obj, "XXMAP Protocol Members"));
    // A delete returns the value it took out. Going from the back, position 4 and then 3, keeps
    // the positions of the remaining elements unchanged.
    EXPECT_EQ(40, F::DeleteNthVal(obj, 4, m));
    EXPECT_EQ(30, F::DeleteNthVal(obj, 3, m));

    // For a change or a delete the valid positions end at length - 1. With three elements position
    // 3 is refused, although an insert at 3 would append.
    struct Pos {
        int pos;
        bool ok;
    } positions[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, false}};
    for (const Pos& p : positions) {
        std::string before = listOf(obj, "XXMAP Protocol Members");
        // ChangeNthVal returns the value it replaced, which is what allows the list to be
        // restored. At position 1 the list goes from 5,10,20 to 5,77,20, the delete takes 77 out,
        // and inserting the returned 10 at 1 gives 5,10,20 again.
        int got = F::ChangeNthVal(obj, p.pos, 77, m);
        if (p.ok) {
            EXPECT_NE(-1, got) << p.pos;
            EXPECT_EQ(77, F::DeleteNthVal(obj, p.pos, m)) << p.pos;
            F::InsertNthVal(obj, got, p.pos, m);
        } else {
            EXPECT_EQ(-1, got) << p.pos;
            EXPECT_EQ(-1, F::DeleteNthVal(obj, p.pos, m)) << p.pos;
        }
        EXPECT_EQ(before, listOf(obj, "XXMAP Protocol Members")) << p.pos;
    }
    // Each delete moves the rest down, so position 0 yields 5, 10 and 20 in turn.
    EXPECT_EQ(5, F::DeleteNthVal(obj, 0, m));
    EXPECT_EQ(10, F::DeleteNthVal(obj, 0, m));
    EXPECT_EQ(20, F::DeleteNthVal(obj, 0, m));  // the only one: the field is unset
    EXPECT_EQ(nullptr, QZwDbGetFieldValue(obj, field("XXMAP Protocol Members")));
    EXPECT_EQ(-1, F::DeleteNthVal(obj, 0, m));
    EXPECT_EQ(-1, F::ChangeNthVal(obj, 0, 1, m));
    // New elements are written unselected.
    F::InsertNthVal(obj, 1, 0, m);
    QZwFieldValue* v = QZwDbGetFieldValue(obj, field("XXMAP Protocol Members"));
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0, v->un.list_val->list[0].selected);
    QZwDbFreeFieldValue(v);
}

TEST_F(Db, SearchByFieldValues) {
    QZwObjectId a = object("if-a"), b = object("if-b"), c = object("if-c");
    struct Iface {
        QZwObjectId id;
        int type;
        // Each value is shared by two objects, type 6 by a and b and the address ending in AA by a
        // and c, so a search that ignored one of its two criteria would find too many.
        const char* phys;
    } ifs[] = {{a, 6, "0x0000AA"}, {b, 6, "0x0000BB"}, {c, 9, "0x0000AA"}};
    for (const Iface& i : ifs) {
        F::oSetEnumFieldI(i.id, i.type, F::SNMP_ifType_index);
        F::oSetStringFieldI(i.id, i.phys, F::SNMP_ifPhysAddr_index);
    }
    struct Case {
        int type;
        const char* phys;
        std::vector<QZwObjectId> found;
    } cases[] = {{6, "0x0000AA", {a}}, {9, "0x0000AA", {c}}, {6, "0x0000CC", {}}};
    for (const Case& k : cases) {
        // The first argument is the number of index and value pairs that follow. The arguments are
        // variadic, so the compiler does not check that this count or the value types fit.
        QZwObjectIdList* l = F::SearchForObjects(2, F::SNMP_ifType_index, k.type, F::SNMP_ifPhysAddr_index, k.phys);
        std::vector<QZwObjectId> got;
        for (int i = 0; l != nullptr && i < l->count; ++i) got.push_back(l->object_ids[i]);
        EXPECT_EQ(k.found, got) << k.type << " " << k.phys;
        QZwDbFreeObjectIdList(l);
        // The search must leave nothing in the shared pending list, where a leftover criterion
        // could end up in the next object update.
        EXPECT_EQ(0, F::aFBL()->count);
    }
    QZwObjectIdList* l = F::SearchForObjects(1, F::SNMP_ifPhysAddr_index, "0x0000AA");
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(2, l->count);
    QZwDbFreeObjectIdList(l);
    // An index without a cached id searches nothing.
    QZwFieldId saved = F::field_id[F::SNMP_ifType_index];
    // Zeroing the slot makes the index look like one whose field was not found. The id is restored
    // afterwards because the table is static and shared with later tests.
    F::field_id[F::SNMP_ifType_index] = 0;
    EXPECT_EQ(nullptr, F::SearchForObjects(1, F::SNMP_ifType_index, 6));
    F::field_id[F::SNMP_ifType_index] = saved;
}

}  // namespace
