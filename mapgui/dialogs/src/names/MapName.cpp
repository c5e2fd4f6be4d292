// The checks of a proposed map or snapshot name. Every rejection is a text
// formatted into the one shared buffer; the dialog shows it and stays open.
#include "dialogs/MapNames.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "qzcat.h"

char MapName::nameErrorMsg[8192];

namespace {

const char kEmptyMap[] = "\nPlease enter a name for the map.";
const char kInvalid[] =
    "\n%s is not a valid name.\nPlease enter a new name.\n\nPress the Help button for more information on naming.";
const char kMapExists[] =
    "\nThere is already a map named %s.\nPlease enter a new name.\n\nSee menu item File: Open Map for the names "
    "of existing maps.";
const char kSnapExists[] =
    "\nThere is already a snapshot named %s.  Please enter a new name.\n\nSee menu item File: Map Snapshot -> Open "
    "for the names of existing snapshots.";
const char kEmptySnap[] = "\nPlease enter a name for the snapshot.";

// A map's name is the name of its directory, and the dialogs' fields take no
// more: a longer name (pasted, or set by a program) would pass the character
// rules and fail half-way through the creation.
const size_t kMaxNameLength = 255;

// snprintf cuts what does not fit the buffer, whatever the name's length.
const char* formatName(int number, const char* builtIn, const char* name) {
    snprintf(MapName::nameErrorMsg, sizeof MapName::nameErrorMsg, _qzwMsg(5, number, builtIn),
             name != nullptr ? name : "");
    return MapName::nameErrorMsg;
}

const char* plainText(int number, const char* builtIn) {
    snprintf(MapName::nameErrorMsg, sizeof MapName::nameErrorMsg, "%s", _qzwMsg(5, number, builtIn));
    return MapName::nameErrorMsg;
}

char* exactCopy(const char* text, size_t length) {
    auto* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

MapName::MapName(const char* text) {
    if (text != nullptr) name_ = exactCopy(text, strlen(text));
}

MapName::~MapName() {
    free(name_);
}

bool MapName::isSame(const char* other) const {
    if (name_ == nullptr || other == nullptr) return name_ == other;
    return strcmp(name_, other) == 0;
}

bool MapName::differs(const char* other) const {
    return !isSame(other);
}

bool MapName::isEmpty() const {
    return name_ == nullptr || name_[0] == '\0';
}

bool MapName::isNameChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool MapName::isInvalid() {
    if (name_ == nullptr) return true;
    if (strcmp(name_, ".") == 0 || strcmp(name_, "..") == 0 || strchr(name_, '/') != nullptr) return true;
    bool fault = false;
    const char* blankRun = nullptr;
    for (const char* p = name_; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            if (blankRun == nullptr) blankRun = p;
            continue;
        }
        if (blankRun != nullptr || !(isNameChar(c) || c == '.' || c == '_')) {
            fault = true;
            break;
        }
    }
    if (!fault && blankRun != nullptr) reallocate(static_cast<size_t>(blankRun - name_));
    return fault || isEmpty() || strlen(name_) > kMaxNameLength;
}

void MapName::reallocate(size_t length) {
    if (name_ == nullptr) return;
    if (length > strlen(name_)) length = strlen(name_);
    char* copy = exactCopy(name_, length);
    if (copy == nullptr) {
        // Cut in place: the same text, in storage a little too large.
        name_[length] = '\0';
        return;
    }
    free(name_);
    name_ = copy;
}

bool MapName::mapExists() const {
    return atlas != nullptr && name_ != nullptr && atlas->mapExists(name_) != 0;
}

const char* MapName::emptyText() {
    return plainText(285, kEmptyMap);
}

const char* MapName::invalidText() {
    return formatName(286, kInvalid, name_);
}

const char* MapName::existsText() {
    return formatName(287, kMapExists, name_);
}

const char* MapName::checkNew() {
    if (isEmpty()) return emptyText();
    // The untrimmed name: only a valid name is trimmed.
    if (isInvalid()) return invalidText();
    if (mapExists()) return existsText();
    return nullptr;
}

const char* MapName::checkRename(const char* currentName) {
    if (isEmpty()) return emptyText();
    if (isInvalid()) return invalidText();
    if (differs(currentName) && mapExists()) return existsText();
    return nullptr;
}

SnapName::SnapName(const char* text) : MapName(text) {}

SnapName::~SnapName() {}

bool SnapName::snapshotExists(ActiveMap* map) const {
    return map != nullptr && name_ != nullptr && map->snapshotExists(name_) != 0;
}

const char* SnapName::existsText() {
    return formatName(288, kSnapExists, name_);
}

const char* SnapName::emptyText() {
    return plainText(289, kEmptySnap);
}

const char* SnapName::check(ActiveMap* map) {
    if (isEmpty()) return emptyText();
    if (isInvalid()) return invalidText();
    if (snapshotExists(map)) return existsText();
    return nullptr;
}
