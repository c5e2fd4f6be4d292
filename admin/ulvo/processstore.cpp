// Process mode: applying the master store to the IP interfaces of the object
// database, marking the normalized ones and their nodes, and announcing each
// change.
#include <ctime>
#include <cstring>

#include "masterstore.h"
#include "ulvolog.h"

namespace {

// Sent for interfaces and nodes, and for both directions of change; the event text tells them
// apart.
const int NormalizeEvent = 58982416;
// The order must match the enum that indexes fields_, since loadFieldIds pairs name and slot by
// position alone.
const char* const FieldNames[] = {"isInterface", "isIP", "isNormalized", "isULVO", "TrueIpAddr", "IP Address",
                                  "TopM Node ID"};

// A null message becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string errorText() {
    const char* t = QZwErrorMsg(QZwError());
    return t ? t : "";
}

// Two conditions, both on values that are not lists.
QZwObjectIdList* listBy(QZwFieldId f1, QZwFieldValue v1, QZwFieldId f2, QZwFieldValue v2) {
    // The bindings point at this function's own parameters, which live until the query returns.
    // The caller frees the resulting list with QZwDbFreeObjectIdList.
    QZwFieldBinding b[2] = {{f1, &v1}, {f2, &v2}};
    QZwFieldBindList list{2, b};
    return QZwDbListObjectsByFieldValues(&list);
}

QZwFieldValue value(int type, int v) {
    // The braces clear the members that are not set below.
    QZwFieldValue fv{};
    fv.field_type = type;
    fv.un.int_val = v;
    return fv;
}

}  // namespace

ZrUlvoProcessMasterStore::ZrUlvoProcessMasterStore(bool tracing, bool refresh, bool unnormalize)
    : ZrUlvoMasterStore(tracing), refresh_(refresh), unnormalize_(unnormalize) {
    // The result is not examined here; loadStore finds out through file() whether the store could
    // be opened.
    open("r");
    const char* mode = refresh_ ? "refresh" : unnormalize_ ? "UNnormalization" : "update";
    std::string when = ulvo::now();
    if (tracing) ulvo::tracef("Starting %s of qzwdb objects, version %d.%d, at %s:\n", mode, 1, 0, when.c_str());
    ulvo::logf("Starting %s of qzwdb objects, version %d.%d, at %s:\n", mode, 1, 0, when.c_str());
}

ZrUlvoProcessMasterStore::~ZrUlvoProcessMasterStore() {
    close();
    // Still set only if execute left early after loading the list, for instance because it was
    // empty; a full run frees it and clears the pointer.
    if (interfaces_) QZwDbFreeObjectIdList(interfaces_);
    std::string when = ulvo::now();
    if (tracing()) ulvo::tracef("Completed update of qzwdb objects at %s.\n\n", when.c_str());
    ulvo::logf("Completed update of qzwdb objects at %s.\n\n", when.c_str());
}

// Reads the stream opened by the constructor in two steps: first the version line, then the
// entries below it. A damaged entry ends the reading but not the run, so true can mean a partly
// loaded or empty list; execute checks the count.
bool ZrUlvoProcessMasterStore::loadStore() {
    const char* p = path().c_str();
    if (!file()) {
        ulvo::logf("Unable to load file '%s'; file not opened successfully.\n", p);
        return false;
    }
    std::string line;
    bool found = false;
    while (ulvo::readLine(file(), &line)) {
        // The build writes a row of '#' above this line, so lines are passed over until the
        // 10-character prefix matches. A shorter line simply compares unequal.
        if (line.compare(0, 10, "# Version ") == 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        ulvo::logf("WARNING: File '%s' is missing the version information; exiting.\n", p);
        if (tracing()) ulvo::tracef("File '%s' is missing the version information; exiting.\n", p);
        return false;
    }
    int major = 0, minor = 0;
    // The prefix matched, so the line has at least 10 characters and the offset stays inside it.
    // "1.0 Master" yields both numbers; "1" yields one and is refused.
    if (sscanf(line.c_str() + 10, "%d.%d", &major, &minor) < 2) {
        ulvo::logf("ERROR: File '%s' is corrupt; missing or invalid ULVO version information.\n", p);
        if (tracing()) ulvo::tracef("File '%s' is corrupt; missing or invalid ULVO version information.\n", p);
        return false;
    }
    setVersion(major, minor);
    if (!isVersionSupported()) {
        ulvo::logf("WARNING: File '%s' has unsupported version '%d.%d'\n", p, major, minor);
        if (tracing()) ulvo::tracef("File '%s' has unsupported version '%d.%d'\n", p, major, minor);
        return false;
    }
    while (ulvo::readLine(file(), &line)) {
        // Skips the column titles and owner headings. On an empty line, line[0] is the terminating
        // NUL, so the test is still valid.
        if (line[0] == '#') continue;
        std::vector<std::string> w = ulvo::tokens(line);
        // A line without words ends the table; entries after it are not read.
        if (w.empty()) break;
        if (w.size() < 4) {
            ulvo::logf("WARNING: Detected (possibly) corrupt entry in file '%s'; skipping remaining entries.\n", p);
            if (tracing())
                ulvo::tracef("Detected (possibly) corrupt entry in file '%s'; skipping remaining entries.\n", p);
            break;
        }
        // The words are taken in the order writeStore prints them: normalized, real, mask, owner.
        // Words after the fourth are ignored.
        ZrUlvoEntry* e = new ZrUlvoEntry;
        e->normalized = ulvo::parseAddress(w[0]);
        e->real = ulvo::parseAddress(w[1]);
        e->mask = ulvo::parseAddress(w[2]);
        e->owner = ulvo::parseAddress(w[3]);
        append(e);
        if (tracing()) ulvo::tracef("Loaded entry '%s' from Master Store\n", line.c_str());
    }
    return true;
}

bool ZrUlvoProcessMasterStore::loadFieldIds() {
    for (int i = 0; i < FieldCount; ++i) {
        fields_[i] = QZwDbFieldNameToFieldId(FieldNames[i]);
        // An ID of 0 means the lookup failed. One missing field stops the run, since the later
        // steps rely on the whole set.
        if (fields_[i] == 0) {
            ulvo::logf("Unable to get '%s' field from object database.\n", FieldNames[i]);
            ulvo::logf("%s", errorText().c_str());
            return false;
        }
    }
    return true;
}

void ZrUlvoProcessMasterStore::loadInterfaces() {
    // Asks for objects that are both interfaces and IP. execute treats a failed query and an empty
    // list alike.
    interfaces_ = listBy(fields_[IsInterface], value(qzwBooleanField, 1), fields_[IsIP], value(qzwBooleanField, 1));
    if (!interfaces_) ulvo::logf("ERROR: Failed to load IP interface objects; Got: %s.\n", errorText().c_str());
}

const ZrUlvoEntry* ZrUlvoProcessMasterStore::findEntry(uint32_t address) const {
    for (const ZrUlvoEntry* m = first(); m; m = m->next)
        if ((address & m->mask) == (m->mask & m->normalized)) return m;
    return nullptr;
}

// Looks for objects that carry this node's ID and are still marked normalized. unnormalize calls
// it after clearing the current interface's mark, so that interface no longer counts.
bool ZrUlvoProcessMasterStore::nodeHasNoNormalizedInterfaces(QZwObjectId node) {
    QZwObjectIdList* list = listBy(fields_[TopMNodeID], value(qzwIntField, static_cast<int>(node)),
                                   fields_[IsNormalized], value(qzwBooleanField, 1));
    if (!list) {
        ulvo::logf("WARNING: Unable to query interface list of node object %d.\n", static_cast<int>(node));
        return true;
    }
    // The count is copied because the list is freed before it is used.
    int count = list->count;
    QZwDbFreeObjectIdList(list);
    if (count > 0) {
        if (tracing()) ulvo::tracef("Found %d Normalized interfaces attached to node %d.\n", count, static_cast<int>(node));
        return false;
    }
    if (tracing()) ulvo::tracef("Found zero Normalized interfaces attached to node %d.\n", static_cast<int>(node));
    return true;
}

void ZrUlvoProcessMasterStore::sendEvent(const std::string& name, const std::string& text, const std::string& data) {
    send_event(ulvo::events(), NormalizeEvent, name.c_str(), text.c_str(), data.c_str(), "qzentrix");
}

// The store, the field IDs and the interface list are loaded in that order, and a failure in any
// of them returns before the database is changed. After that, trouble with a single interface is
// logged and the rest go on, so the result is still true.
bool ZrUlvoProcessMasterStore::execute() {
    if (!loadStore()) {
        ulvo::logf("WARNING: Errors occurred while processing file '%s'.\n", path().c_str());
        return false;
    }
    // An empty store is acceptable for refresh and unnormalize, because both can still clear old
    // marks: with no entries, no interface finds a match.
    if (count() == 0 && !refresh_ && !unnormalize_) {
        ulvo::logf("WARNING: File '%s' has no usable entries.\n", path().c_str());
        return false;
    }
    if (!loadFieldIds()) {
        ulvo::logf("ERROR: Unable to initialize fields for accessing object database. Exiting.\n");
        return false;
    }
    loadInterfaces();
    if (!interfaces_ || interfaces_->count == 0) {
        ulvo::logf("ERROR: Unable to find any IP interface objects.\n");
        return false;
    }
    if (tracing()) ulvo::tracef("Loaded %d interface objects from qzwdb object database...\n", interfaces_->count);
    // Taken once, so the events of one run carry the same time.
    runTime_ = static_cast<long>(time(nullptr));
    for (int i = 0; i < interfaces_->count; ++i) processInterface(interfaces_->object_ids[i]);
    QZwDbFreeObjectIdList(interfaces_);
    // Cleared so that the destructor does not free the list again.
    interfaces_ = nullptr;
    close();
    return true;
}

// Chooses the action for one interface. A match is normalized unless unnormalize was asked for,
// which clears marks whether or not there is a match. Without a match, refresh clears the mark
// while a plain update leaves the interface as it is.
void ZrUlvoProcessMasterStore::processInterface(QZwObjectId obj) {
    int o = static_cast<int>(obj);
    char* s = QZwDbGetFieldStringValue(obj, fields_[IPAddress]);
    if (!s) {
        ulvo::logf("Unable to load IP Address for interface object %d. Skipping it.\n", o);
        if (tracing()) ulvo::tracef("Unable to load IP Address for interface object %d. Skipping it.\n", o);
        return;
    }
    // Copied so that the database's string can be freed here, ahead of the different paths below.
    std::string seen = s;
    free(s);
    if (tracing()) ulvo::tracef("Processing interface object %d ('%s')...\n", o, seen.c_str());
    uint32_t a = ulvo::parseAddress(seen);
    const ZrUlvoEntry* m = findEntry(a);
    if (m && !unnormalize_) {
        normalize(obj, seen, a, *m);
    } else if (refresh_ || unnormalize_) {
        unnormalize(obj, seen);
    }
}

// Brings one matched interface up to date. A marked one only has its TrueIpAddr checked and
// replaced if it differs; an unmarked one gets the mark and the address. An event follows only a
// change, but the node is looked at either way.
void ZrUlvoProcessMasterStore::normalize(QZwObjectId obj, const std::string& seen, uint32_t a, const ZrUlvoEntry& m) {
    int o = static_cast<int>(obj);
    // The real network with the seen address's host bits, added as the
    // addresses are held.
    uint32_t t = ulvo::fromHeld(ulvo::held(m.real) + ulvo::held(a & ~m.mask));
    std::string truth = ulvo::dotted(t);

    bool announce = false;
    int marked = QZwDbGetFieldBooleanValue(obj, fields_[IsNormalized]);
    // Both -1 and 0 count as not marked, so a field that could not be read takes the path that
    // sets it.
    if (marked != -1 && marked != 0) {
        char* old = QZwDbGetFieldStringValue(obj, fields_[TrueIpAddr]);
        std::string oldText = old ? old : "";
        // A missing value counts as different and is written; free accepts the null pointer.
        bool same = old && oldText == truth;
        free(old);
        if (!same) {
            if (QZwDbSetFieldStringValue(obj, fields_[TrueIpAddr], truth.c_str()) == -1) goto trueFailed;
            ulvo::logf("WARNING: Replacing TrueIpAddr value '%s' in interface object %d with '%s'\n", oldText.c_str(),
                       o, truth.c_str());
            if (tracing())
                ulvo::tracef("Replacing TrueIpAddr value '%s' in interface object %d with '%s'\n", oldText.c_str(), o,
                             truth.c_str());
            announce = true;
        }
    } else {
        // The mark is set before the address. If the address then fails, the code at trueFailed
        // takes the mark back.
        if (QZwDbSetFieldBooleanValue(obj, fields_[IsNormalized], 1) == -1) {
            ulvo::logf("ERROR: Unable to set isNormalized on interface object %d; got [%s]\n", o, errorText().c_str());
            if (tracing()) ulvo::tracef("Unable to set isNormalized on interface object %d\n", o);
            return;
        }
        if (QZwDbSetFieldStringValue(obj, fields_[TrueIpAddr], truth.c_str()) == -1) goto trueFailed;
        announce = true;
    }
    // Stays false when the interface was already marked with the right address, so repeating a run
    // sends no second event.
    if (announce) {
        char text[64];
        snprintf(text, sizeof text, "%ld %d ", runTime_, o);
        sendEvent(seen, "Normalized interface '" + seen + "' detected", text + truth);
        if (tracing()) ulvo::tracef("\tIssued ULVO Normalize trap for interface object %d (%s)\n", o, seen.c_str());
    }
    // Done even without a change, so a node whose mark failed in an earlier run gets another try.
    markNode(obj, seen);
    return;

trueFailed:
    // Reached from both branches. The mark is withdrawn because it should not stand beside a
    // missing or outdated TrueIpAddr; no event is sent and the node is left alone.
    ulvo::logf("ERROR: Unable to set TrueIpAddr on interface object %d; got [%s]\n", o, errorText().c_str());
    ulvo::logf("\tAttempting to UNset isNormalized field...\n");
    QZwDbUnsetFieldValue(obj, fields_[IsNormalized]);
    if (tracing()) ulvo::tracef("Unable to set TrueIpAddr on interface object %d\n", o);
}

bool ZrUlvoProcessMasterStore::nodeOf(QZwObjectId obj, const std::string& seen, int* node) {
    int o = static_cast<int>(obj);
    *node = QZwDbGetFieldIntegerValue(obj, fields_[TopMNodeID]);
    // -1 is the failure value, and *node holds it when false is returned, so callers must test the
    // result before using the ID.
    if (*node == -1) {
        ulvo::logf("WARNING: Unable to load node object %d for interface object %d. Skipping it.\n", *node, o);
        if (tracing()) ulvo::tracef("Unable to load node object %d for interface object %d. Skipping it.\n", *node, o);
        return false;
    }
    if (tracing()) ulvo::tracef("Processing node object %d for interface '%s'...\n", *node, seen.c_str());
    return true;
}

void ZrUlvoProcessMasterStore::markNode(QZwObjectId obj, const std::string& seen) {
    int n;
    if (!nodeOf(obj, seen, &n)) return;
    QZwObjectId node = static_cast<QZwObjectId>(n);
    int marked = QZwDbGetFieldBooleanValue(node, fields_[IsNormalized]);
    // Called for each normalized interface, but the first one marks the node. A second interface
    // of the same node stops here, so the node is announced once.
    if (marked != -1 && marked != 0) return;
    if (QZwDbSetFieldBooleanValue(node, fields_[IsNormalized], 1) == -1) {
        ulvo::logf("ERROR: Unable to set isNormalized on node object %d; got [%s]\n", n, errorText().c_str());
        if (tracing()) ulvo::tracef("Unable to set isNormalized on node object %d\n", n);
        return;
    }
    announceNode(node, "' detected");
}

// change has to begin with the quote that closes the name: node "abc" with "' detected" gives
// "Normalized node 'abc' detected". An object without a selection name is announced with an empty
// one.
void ZrUlvoProcessMasterStore::announceNode(QZwObjectId node, const char* change) {
    int n = static_cast<int>(node);
    char* name = QZwDbObjectIdToSelectionName(node);
    std::string nm = name ? name : "";
    free(name);
    sendEvent(nm, "Normalized node '" + nm + change, std::to_string(runTime_) + " " + std::to_string(n));
    if (tracing()) ulvo::tracef("\tIssued ULVO Normalize trap for node object %d (%s)\n", n, nm.c_str());
}

// Undoes normalize for one interface: clears the mark, removes the real address, sends the event,
// then looks at the node. An interface whose mark does not read exactly 1 is passed over without
// an event.
void ZrUlvoProcessMasterStore::unnormalize(QZwObjectId obj, const std::string& seen) {
    int o = static_cast<int>(obj);
    if (QZwDbGetFieldBooleanValue(obj, fields_[IsNormalized]) != 1) return;
    if (QZwDbSetFieldBooleanValue(obj, fields_[IsNormalized], 0) == -1) {
        ulvo::logf("ERROR: Unable to clear isNormalized on interface object %d; got [%s]\n", o, errorText().c_str());
        if (tracing()) ulvo::tracef("Unable to clear isNormalized on interface object %d\n", o);
        return;
    }
    if (QZwDbUnsetFieldValue(obj, fields_[TrueIpAddr]) == -1) {
        ulvo::logf("ERROR: Unable to UNset TrueIpAddr on interface object %d; got [%s]\n", o, errorText().c_str());
        if (tracing()) ulvo::tracef("Unable to UNset TrueIpAddr on interface object %d\n", o);
        return;
    }
    sendEvent(seen, "Normalized interface '" + seen + "' is no longer normalized",
              std::to_string(runTime_) + " " + std::to_string(o));
    if (tracing()) ulvo::tracef("\tIssued ULVO Normalize trap for interface object %d (%s)\n", o, seen.c_str());

    int n;
    // The interface is already changed and announced by now; an unknown node ends only the node's
    // part.
    if (!nodeOf(obj, seen, &n)) return;
    QZwObjectId node = static_cast<QZwObjectId>(n);
    // The node keeps its mark while another of its interfaces has one. With two normalized
    // interfaces, clearing the first stops here and clearing the second goes on to unmark the
    // node.
    if (!nodeHasNoNormalizedInterfaces(node)) return;
    if (QZwDbSetFieldBooleanValue(node, fields_[IsNormalized], 0) == -1) {
        ulvo::logf("ERROR: Unable to clear isNormalized on node object %d; got [%s]\n", n, errorText().c_str());
        if (tracing()) ulvo::tracef("Unable to clear isNormalized on node object %d\n", n);
        return;
    }
    announceNode(node, "' is no longer normalized");
}
