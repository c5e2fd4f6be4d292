// A field definition of the object database, read from the database version
// it belongs to.
#include "model/Field.h"

#include <cstdio>

#include "model/Exit.h"
#include "qztl.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"

namespace {

// Wraps one field definition and owns the info record behind it. The constructors fill info_ by
// id, by name, from a record handed over or by creating a field, and callers test hasInfo() to
// learn whether that worked. The accessors turn a null info_ into neutral values. Enumeration
// constants are read on first use and dropped after a successful change.
constexpr int kFieldEnumeration = 4;
constexpr int kFieldInteger = 1;
constexpr int kFieldBoolean = 2;
constexpr int kFieldString = 3;
constexpr unsigned int kFlagList = 0x1;
constexpr unsigned int kFlagName = 0x2;
constexpr unsigned int kFlagCapability = 0x4;
constexpr unsigned int kFlagLocate = 0x8;
// The map library's code for an object database that cannot be reached.
constexpr int kObjectDbUnreachable = 24;

}  // namespace

Field::Field(long snapshotTime, QZwFieldId fieldId)
    : snapshotTime_(snapshotTime), info_(_QZwDbGetFieldInfo(snapshotTime, fieldId)) {}

Field::Field(long snapshotTime, const char* fieldName) : snapshotTime_(snapshotTime) {
    // Id 0 stands for an unknown name; a null name gives the same result without a lookup.
    QZwFieldId id = fieldName != nullptr ? _QZwDbFieldNameToFieldId(snapshotTime, fieldName) : 0;
    if (id != 0) info_ = _QZwDbGetFieldInfo(snapshotTime, id);
}

// Takes info over: the destructor frees it, so the caller must not.
Field::Field(long snapshotTime, QZwFieldInfo* info) : snapshotTime_(snapshotTime), info_(info) {}

Field::Field(const char* name, int type, unsigned int flags) {
    QZwFieldId id = QZwDbCreateField(name, type, flags);
    if (id != 0) {
        info_ = QZwDbGetFieldInfo(id);
        return;
    }
    // Other errors only leave the field without info; an unreachable database ends the program.
    if (QZwError() == kObjectDbUnreachable) {
        QZuLogS(80, 8, "qzw", 4, 0, "Object database open failed.");
        fputs("qzw: Object database cannot be opened.\n", stderr);
        exitMapGui(1);
    }
}

Field::~Field() {
    if (info_ != nullptr) QZwDbFreeFieldInfo(info_);
    if (enumConstants_ != nullptr) QZwDbFreeEnumConstants(enumConstants_);
}

long Field::snapshotTime() const { return snapshotTime_; }
QZwFieldInfo* Field::info() const { return info_; }
bool Field::hasInfo() const { return info_ != nullptr; }
QZwFieldId Field::fieldId() const { return info_ != nullptr ? info_->field_id : 0; }
const char* Field::name() const { return info_ != nullptr ? info_->field_name : nullptr; }
// Type 0 and flags 0 match none of the constants above, so without info each is...() test below
// answers false.
int Field::type() const { return info_ != nullptr ? info_->field_type : 0; }
unsigned int Field::flags() const { return info_ != nullptr ? info_->field_flags : 0; }
bool Field::isInteger() const { return type() == kFieldInteger; }
bool Field::isBoolean() const { return type() == kFieldBoolean; }
bool Field::isString() const { return type() == kFieldString; }
bool Field::isEnumeration() const { return type() == kFieldEnumeration; }
bool Field::isList() const { return (flags() & kFlagList) != 0; }
bool Field::isName() const { return (flags() & kFlagName) != 0; }
bool Field::isCapability() const { return (flags() & kFlagCapability) != 0; }
bool Field::isLocate() const { return (flags() & kFlagLocate) != 0; }

QZwEnumConstants* Field::enumConstants() {
    if (!isEnumeration()) return nullptr;
    // Read for the field's own snapshot time and kept by the field, so the caller must not free
    // the result. A null result is not remembered and is asked for again.
    if (enumConstants_ == nullptr) enumConstants_ = _QZwDbGetEnumConstants(snapshotTime_, fieldId());
    return enumConstants_;
}

// A refused store leaves the database's values as they were, so the cached
// ones stay right and the caller learns of the failure.
int Field::setEnumConstants(QZwEnumConstants* values) {
    if (!isEnumeration()) {
        debugMessage("Field::setEnumConstants: Not enum field.");
        return -1;
    }
    // Only the current database, snapshot time 0, can be changed.
    if (snapshotTime_ != 0) {
        debugMessage("Field::setEnumConstants: Not current database.");
        return -1;
    }
    if (QZwDbSetEnumConstants(fieldId(), values) != 0) return -1;
    // Pointers returned earlier by enumConstants() end here; its next call reads the new values.
    if (enumConstants_ != nullptr) QZwDbFreeEnumConstants(enumConstants_);
    enumConstants_ = nullptr;
    return 0;
}

void Field::print(int verbose) { QZwPrintFieldInfo(info_, verbose); }
