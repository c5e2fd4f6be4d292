// A fresh default object database per test case (each case runs in its own
// private /usr/QZ), and owners for the records the library hands out.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qzwdb.h"

namespace objdb {

// The release function is a template argument, so the deleter holds no state and each alias below
// is tied to the call that frees its own record type.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Value = std::unique_ptr<QZwFieldValue, Freer<QZwFieldValue, QZwDbFreeFieldValue>>;
using Ids = std::unique_ptr<QZwObjectIdList, Freer<QZwObjectIdList, QZwDbFreeObjectIdList>>;
using Binds = std::unique_ptr<QZwFieldBindList, Freer<QZwFieldBindList, QZwDbFreeFieldBindList>>;
using ByObjects = std::unique_ptr<QZwObjectFieldList, Freer<QZwObjectFieldList, QZwDbFreeObjectFieldList>>;
using Names = std::unique_ptr<QZwEnumConstants, Freer<QZwEnumConstants, QZwDbFreeEnumConstants>>;

struct FreeText {
    void operator()(char* p) const { free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// Copies the ids out, so the result outlives the list. Null and a count of 0 both give an empty
// vector; a caller that must tell them apart checks first, as allObjects does.
inline std::vector<QZwObjectId> idsOf(const QZwObjectIdList* l) {
    if (!l) return {};
    return std::vector<QZwObjectId>(l->object_ids, l->object_ids + l->count);
}

inline std::string str(const char* s) { return s ? s : "<null>"; }

// Runs body in a child process (which opens the database afresh) and gives
// its result, the child's exit status.
inline int inChildProcess(const std::function<int()>& body) {
    pid_t pid = fork();
    // _exit keeps the child from running the parent's exit handlers or returning into the test
    // runner. Only the low 8 bits of the result get through, so a body that may give -1 has to
    // shift it: seenOutside sends -1 as 0 and 5 as 6.
    if (pid == 0) _exit(body());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by signal 11 gives 139, the same as a body returning 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A caller-side list of ids (not the library's).
struct IdList {
    std::vector<QZwObjectId> ids;
    QZwObjectIdList list;
    explicit IdList(std::vector<QZwObjectId> v) : ids(std::move(v)) {
        list.count = static_cast<int>(ids.size());
        // Points into ids, which must not grow or be reassigned while list is in use.
        list.object_ids = ids.data();
    }
    const QZwObjectIdList* get() { return &list; }
};

inline QZwFieldValue scalarValue(int type, int v) {
    QZwFieldValue fv{};
    fv.field_type = type;
    fv.un.int_val = v;
    return fv;
}

inline QZwFieldValue stringValue(const char* s) {
    QZwFieldValue fv{};
    fv.field_type = qzwStringField;
    // Borrows s, which must outlive the value; never hand the result to Value, which would free
    // it.
    fv.un.string_val = const_cast<char*>(s);
    return fv;
}

class ObjDb : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT leaves only this function, so a derived SetUp must test HasFatalFailure
        // before going on.
        ASSERT_EQ(QZwDbMakeDbDir(nullptr), 0) << QZwErrorMsg(QZwError());
        ASSERT_EQ(QZwDbInit(), 0) << QZwErrorMsg(QZwError());
        sel = QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                     QZW_NAME_FIELD | QZW_LOCATE_FIELD);
        ASSERT_EQ(sel, static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID));
    }
    void TearDown() override { QZwDone(); }

    QZwFieldId field(const char* name, int type, unsigned flags = 0) {
        QZwFieldId id = QZwDbCreateField(name, type, flags);
        // EXPECT records the failure but still returns 0 to the case.
        EXPECT_NE(id, 0u) << name << ": " << QZwErrorMsg(QZwError());
        return id;
    }
    QZwObjectId object(const char* name) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        EXPECT_NE(id, 0u) << name << ": " << QZwErrorMsg(QZwError());
        return id;
    }
    std::vector<QZwObjectId> allObjects() {
        Ids all(QZwDbListObjectsByFieldValues(nullptr));
        EXPECT_TRUE(all) << QZwErrorMsg(QZwError());
        return idsOf(all.get());
    }

    QZwFieldId sel = 0;
};

}  // namespace objdb
