// The object-database objects of topology records: their ids, unique
// selection names, and the retirement of a removed record's object.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwcat.h"
#include "topm_mirror.h"
#include "topo_log.h"

namespace {

// Field ids looked up once by name and then kept.
QZwFieldId selectionNameId = 0;
// These ids belong to the process and not to a handle. Zero means not looked up yet.
QZwFieldId ipAddressId = 0;
QZwFieldId isNetworkId = 0;
QZwFieldId hostnameId = 0;
QZwFieldId networkNameId = 0;

// Size of the fixed id array in removeQZwDbObject, and so the most fields one removal can clear.
constexpr int kMaxUnset = 50;
constexpr size_t kMaxLoggedName = 400;
constexpr size_t kMaxIfSelectionName = 279;

// Text for log lines only: it accepts null and cuts long names, so a name of 5000 characters is
// logged as its first 400.
std::string logged(const char* text) {
    if (!text) return "NULL NAME";
    return std::string(text, strnlen(text, kMaxLoggedName));
}

// Returns the cached id or fetches it. A failed lookup leaves the cache at 0, so the next call
// tries again. A nonzero number sends the name through the message catalog first, while 0 uses it
// literally. The what text is a format with one %s for the name.
QZwFieldId lookupField(TopoHandle th, QZwFieldId& cache, int number, const char* name, const char* what) {
    if (cache) return cache;
    const char* n = number ? _qzwstringMsg(1, number, name) : name;
    cache = QZwDbFieldNameToFieldId(n);
    if (!cache) {
        dblogPrint(th, DBLOG_ERROR, what, n);
        topoSetError(th, TOPO_E_QZWDB, QZwError());
    }
    return cache;
}

QZwFieldId selectionField(TopoHandle th) {
    if (!selectionNameId) dblogPrint(th, DBLOG_DEBUG, "Get selection name ID");
    return lookupField(th, selectionNameId, 106, "Selection Name", "Could not look up field id for field %s");
}

QZwFieldId nameField(TopoHandle th, QZwFieldId& cache, int number, const char* name) {
    return lookupField(th, cache, number, name, "Could not look up field id for name field %s");
}

std::string dotted(ipAddr_t addr) {
    // Sixteen bytes hold the longest dotted form, four groups of three digits with three dots, and
    // its terminating zero. The address must be in network byte order.
    char buf[16];
    in_addr a;
    a.s_addr = addr;
    return inet_ntop(AF_INET, &a, buf, sizeof buf) ? buf : "";
}

// Create-or-find with a name field given by id (0: the selection name).
TopoObjectId byName(TopoHandle th, QZwFieldId field, const char* name) {
    return static_cast<TopoObjectId>(allocObjectId(th, field, name));
}

}  // namespace

// The caller owns the returned string and must free it. Null means that the field id or the name
// could not be had, with the error recorded in the handle.
char* getUniqueSelectionName(TopoHandle th, const char* text) {
    QZwFieldId sel = selectionField(th);
    if (!sel) return nullptr;
    dblogPrint(th, DBLOG_DEBUG, "Get Unique Name For: %s", logged(text).c_str());
    char* name = QZwDbGetUniqObjectName(sel, text);
    if (!name) {
        // The error code is saved first, so that the log call in between cannot change what the
        // handle records.
        int err = QZwError();
        dblogPrint(th, DBLOG_ERROR, "Could not get uniq object name for %s, qzw_error = %s", logged(text).c_str(),
                   QZwErrorMsg(err));
        topoSetError(th, TOPO_E_QZWDB, err);
    }
    return name;
}

// Creates the object and, if that fails for whatever reason, looks the name up, so a name already
// in use yields its existing object. Zero is returned only when both fail, and the handle then
// gets the error of the creation rather than that of the lookup.
QZwObjectId allocObjectId(TopoHandle th, QZwFieldId field, const char* name) {
    if (field == 0) field = selectionField(th);
    if (field == 0) return 0;
    dblogPrint(th, DBLOG_DEBUG, "Create Object: %s", logged(name).c_str());
    QZwFieldValue value{};
    value.field_type = qzwStringField;
    value.un.string_val = const_cast<char*>(name);
    QZwFieldBinding binding{field, &value};
    QZwObjectId id = QZwDbCreateObject(&binding);
    if (id) return id;
    int createErr = QZwError();
    id = QZwDbNameToObjectId(field, name);
    if (id) return id;
    int lookupErr = QZwError();
    dblogPrint(th, DBLOG_ERROR, "Error on   QZwDbCreateObject(%s). Error=%s", logged(name).c_str(),
               QZwErrorMsg(createErr));
    dblogPrint(th, DBLOG_ERROR, "Error on  QZwDbNameToObjectId(%s). Error=%s", logged(name).c_str(),
               QZwErrorMsg(lookupErr));
    dblogPrint(th, DBLOG_ERROR, "Could not allocate nor lookup object ID for %s", logged(name).c_str());
    topoSetError(th, TOPO_E_QZWDB, createErr);
    return 0;
}

// Fills ids in the order of names and returns 0, or -1 if at least one is missing, whose entry is
// then 0. The other entries remain usable even when -1 is returned because of a single bad name.
int allocObjectIds(TopoHandle th, QZwFieldId field, const char* const* names, int n, QZwObjectId* ids) {
    if (n <= 0) return 0;
    if (field == 0) field = selectionField(th);
    // Cleared before the field check, so the caller reads zeros on that early return as well.
    for (int i = 0; i < n; ++i) ids[i] = 0;
    if (field == 0) return -1;
    // Found first (the database answers repeated look-ups from memory), then
    // the missing ones made in one transaction.
    std::vector<QZwFieldValue> values(static_cast<size_t>(n));
    // Both vectors get their full size at once because missing points into bindings, and bindings
    // into values. Growing them inside the loop could move the elements and leave those pointers
    // dangling.
    std::vector<QZwFieldBinding> bindings(static_cast<size_t>(n));
    std::vector<QZwDbNewObject> missing;
    std::vector<int> missingAt;
    for (int i = 0; i < n; ++i) {
        ids[i] = QZwDbNameToObjectId(field, names[i]);
        if (ids[i]) continue;
        dblogPrint(th, DBLOG_DEBUG, "Create Object: %s", logged(names[i]).c_str());
        values[i].field_type = qzwStringField;
        values[i].un.string_val = const_cast<char*>(names[i]);
        bindings[i] = {field, &values[i]};
        missing.push_back({&bindings[i], nullptr});
        // Remembers which name each new object belongs to. With neta, netb and netc where netb
        // exists, missingAt is 0 and 2, so made[1] ends up in ids[2].
        missingAt.push_back(i);
    }
    if (missing.empty()) return 0;
    std::vector<QZwObjectId> made(missing.size());
    if (QZwDbCreateObjects(missing.data(), static_cast<int>(missing.size()), made.data(), nullptr) == 0) {
        for (size_t k = 0; k < made.size(); ++k) ids[missingAt[k]] = made[k];
        return 0;
    }
    // A name another process took meanwhile, or one asked for twice: each
    // found or made on its own.
    dblogPrint(th, DBLOG_DEBUG, "Error on QZwDbCreateObjects of %d objects. Error=%s", static_cast<int>(missing.size()),
               QZwErrorMsg(QZwError()));
    int result = 0;
    // The loop goes on after a failure so that the remaining names still get their objects. For a
    // name given twice, the first pass creates the object, and the second fails to create and
    // finds it by lookup.
    for (int i : missingAt)
        if (!(ids[i] = allocObjectId(th, field, names[i]))) result = -1;
    return result;
}

// Builds names such as "hostb:eth0", or "Interface:ser0" for an interface without a node, and
// makes them unique. The caller frees the result.
char* ifSelectionName(TopoHandle th, IfInfo ifp) {
    std::string base;
    if (ifp->if_node) {
        base = ifp->if_node->node_obj.obj_name ? ifp->if_node->node_obj.obj_name : "";
        base += ":";
    } else {
        base = "Interface:";
    }
    base += interfaceLabel(ifp);
    // The unique form may add "#<n>"; the base is cut so the whole fits.
    if (base.size() > kMaxIfSelectionName) base.resize(kMaxIfSelectionName);
    return getUniqueSelectionName(th, base.c_str());
}

// An interface with an address is identified by the "IP Address" field, so a later call finds the
// same object. One without an address is identified by its selection name, which is new on each
// call, and so gets a new object each time.
TopoObjectId allocIfObjectId(TopoHandle th, IfInfo ifp, int adminDown) {
    if (!ifp) return 0;
    // The name is made unique before the object is looked up. An object found again already holds
    // "hostb:eth0" itself, so it is renamed to "hostb:eth0#1".
    char* sel = ifSelectionName(th, ifp);
    if (!sel) return 0;
    TopoObjectId id = 0;
    if (ifp->if_obj.obj_addr != 0) {
        QZwFieldId ipField = nameField(th, ipAddressId, 145, "IP Address");
        QZwFieldId isNet = ipField ? nameField(th, isNetworkId, 0, "isNetwork") : 0;
        if (ipField && isNet) {
            // The suffix keeps an interface that is administratively down apart from one that is
            // up at the same address, as the two texts differ.
            std::string name = dotted(ifp->if_obj.obj_addr) + (adminDown == 1 ? "AD" : "");
            QZwObjectId found = QZwDbNameToObjectId(ipField, name.c_str());
            if (found && QZwDbGetFieldBooleanValue(found, isNet) == 1) {
                // The network's own address: the network keeps its object and
                // the interface gets one of its own.
                QZwDbUnsetFieldValue(found, ipField);
                found = 0;
            }
            id = found ? static_cast<TopoObjectId>(found) : byName(th, ipField, name.c_str());
            if (id) QZwDbSetSelectionName(id, sel);
        }
    } else {
        id = byName(th, 0, sel);
    }
    free(sel);
    return id;
}

// The host name is used as it is and not made unique, so an object that exists for this host is
// taken over instead of duplicated.
TopoObjectId allocNodeObjectId(TopoHandle th, NodeInfo node) {
    if (!node) return 0;
    QZwFieldId f = nameField(th, hostnameId, 107, "IP Hostname");
    return f ? byName(th, f, node->node_obj.obj_name) : 0;
}

TopoObjectId allocNetObjectId(TopoHandle th, Network net) {
    if (!net) return 0;
    QZwFieldId f = nameField(th, networkNameId, 148, "IP Network Name");
    return f ? byName(th, f, net->net_obj.obj_name) : 0;
}

int allocNetObjectIds(TopoHandle th, Network* nets, int n, TopoObjectId* ids) {
    QZwFieldId f = nameField(th, networkNameId, 148, "IP Network Name");
    std::vector<const char*> names;
    for (int i = 0; i < n; ++i) names.push_back(nets[i]->net_obj.obj_name);
    // The ids are collected in a vector of the database's own type and converted one by one, and a
    // negative n is treated as an empty array.
    std::vector<QZwObjectId> found(static_cast<size_t>(n > 0 ? n : 0));
    int rc = f ? allocObjectIds(th, f, names.data(), n, found.data()) : -1;
    for (int i = 0; i < n; ++i) ids[i] = f ? static_cast<TopoObjectId>(found[i]) : 0;
    return rc;
}

// The name is made unique first, so two calls for the same segment give two objects, for example
// "seg1" and "seg1#1". Call it once per segment and keep the id.
TopoObjectId allocSegObjectId(TopoHandle th, Segment seg) {
    if (!seg) return 0;
    char* sel = getUniqueSelectionName(th, seg->seg_obj.obj_name);
    if (!sel) return 0;
    TopoObjectId id = byName(th, 0, sel);
    free(sel);
    return id;
}

// The summary record is not consulted, as the name is fixed. It is made unique as well, so a
// second call while the first object exists gives another object.
TopoObjectId allocTopoObjectId(TopoHandle th, TopoInfo) {
    char* sel = getUniqueSelectionName(th, "IP Internet");
    if (!sel) return 0;
    TopoObjectId id = byName(th, 0, sel);
    free(sel);
    return id;
}

// Frees the plain name of an object that could not be deleted, so that a later record can use it.
// Returns -1 if no new name could be made.
int renameRemovedObject(TopoHandle th, Obj record) {
    char* name;
    if (record->obj_ttype == TOPO_IF) {
        // The cast relies on the object part standing at the very start of the interface record.
        name = ifSelectionName(th, reinterpret_cast<IfInfo>(record));
    } else {
        std::string base = std::string("REMOVED:") + (record->obj_name ? record->obj_name : "");
        name = getUniqueSelectionName(th, base.c_str());
    }
    int r = name ? QZwDbSetSelectionName(record->obj_id, name) : -1;
    free(name);
    return r;
}

// Clears the marked fields, then deletes the object. It returns 0 in every case: the outcome shows
// in TOPO_IF_MAPOBJ_GONE, which is set once the object no longer exists.
int removeQZwDbObject(TopoHandle th, Obj record, TopoDbField* table, int n) {
    QZwFieldId ids[kMaxUnset];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (table[i].unset != 1) continue;
        // Tested before the store, so a table with more than 50 marked fields loses the excess but
        // never writes past the array.
        if (count == kMaxUnset) {
            dblogPrint(th, DBLOG_WARNING, "Internal error: Too many fields to unset, skipping extra");
            break;
        }
        ids[count++] = table[i].id;
    }
    QZwFieldIdList list{count, ids};
    dblogPrint(th, DBLOG_DEBUG, "Unset field value");
    if (QZwDbUnsetFieldValues(record->obj_id, &list) != 1) {
        int err = QZwError();
        // An object that is already gone needs no deletion. After other errors the function logs a
        // warning and still tries to delete.
        if (err == QZW_ERR_NO_SUCH_OBJECT) {
            record->obj_flags |= TOPO_IF_MAPOBJ_GONE;
            return 0;
        }
        dblogPrint(th, DBLOG_WARNING, "Unset field values with object id %d failed: QZwError = %s",
                   static_cast<int>(record->obj_id), QZwErrorMsg(err));
    }
    // An object missing at this point counts as deleted. If the deletion is refused the object
    // lives on, and it is renamed to release its name.
    if (QZwDbDeleteObject(record->obj_id) == 0 || QZwError() == QZW_ERR_NO_SUCH_OBJECT)
        record->obj_flags |= TOPO_IF_MAPOBJ_GONE;
    else
        renameRemovedObject(th, record);
    return 0;
}
