// The vertex table's trap methods.
#include <cstdio>

#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

using namespace trapmethod;

namespace {

// The four state bits 0x200, 0x400, 0x800 and 0x1000 add up to V_STATES, and the seven bits from
// V_TYPE to V_ICON add up to V_ATTRIBUTES. A new column has to join its group too, or the checks
// for misplaced and extra columns overlook it.
enum : attributeBitmap {
    V_TYPE = 0x4, V_LABEL = 0x8, V_MINE = 0x10, V_LOCATION = 0x20, V_EXTENSION = 0x40, V_ADDR = 0x80,
    V_ICON = 0x100, V_STATES = 0x1E00, V_ATTRIBUTES = 0x1FC,
};

// Applies the columns whose bits are set in mask, the states apart. The last argument is the code
// passed on for columns left out: NewVertex gives TRAP_CREATE_INCOMPLETE, while a value change,
// which may carry just a few columns, gives TRAP_SILENT. When v is no Vertex7603 the common
// attributes are still applied, but mine and location have nowhere to go.
void SetVertexAttributes(vertexEntryType& row, attributeBitmap mask, Common7603* v, const char* place,
                         operationType op, uint32_t missing) {
    int type = Vertex7603TypeToObjectStatusType(static_cast<vertex7603Type>(row.type));
    auto* vertex = modelCast<Vertex7603>(v);
    // The graphs that hold the vertex show its new label and icon first. A
    // vertex this trap has just made (INITIALIZE) is in no graph yet: a load
    // of the whole model would otherwise look each one up in vain.
    if (vertex != nullptr && op != INITIALIZE && !(mask & TRAP_NO_PROPAGATION)) {
        Top* t = static_cast<Top*>(vertex);
        if ((mask & V_LABEL) && row.label != nullptr && Trap_Method::ChangeMemberLabel(VERTEX_NAME_BINDING, t, *row.label) != 0)
            GtmForwardError(place);
        if ((mask & V_ICON) && row.icon != nullptr && Trap_Method::ChangeMemberIcon(VERTEX_NAME_BINDING, t, *row.icon) != 0)
            GtmForwardError(place);
    }
    applyCommon(v, mask, {V_TYPE, V_LABEL, V_EXTENSION, V_ADDR, V_ICON, type, row.label, row.managementExtension,
                          row.managementAddr, row.icon},
                place, op, missing);
    if (mask & V_MINE) {
        int mine = static_cast<int>(row.vertexMine);
        if (vertex != nullptr) checkPlain(vertex->handleVertexMine(op, mine), place);
    } else {
        noteMissing(missing, place);
    }
    // A set bit with a string is applied, a set bit with a null string changes nothing and is not
    // counted as missing, and a clear bit is noted as missing.
    if ((mask & V_LOCATION) && row.vertexLocation != nullptr) {
        if (vertex != nullptr) checkString(vertex->handleVertexLocation(op, *row.vertexLocation), row.vertexLocation, place);
    } else if (!(mask & V_LOCATION)) {
        noteMissing(missing, place);
    }
}

void SetVertexStates(vertexEntryType& row, attributeBitmap mask, Common7603* v, const char* place, operationType op,
                     uint32_t missing) {
    auto* f = modelCast<Function7603>(v);
    // An object that is no Function7603 has its states passed over, without a note.
    if (f == nullptr) return;
    applyStates(f, mask, {0x200, 0x400, 0x800, 0x1000, row.operationalState, row.unknownStatus,
                          row.availabilityStatus, row.alarmStatus},
                place, op, missing);
}

// The vertex of the row, found or made; 5 after a failure forwarded.
int findOrCreate(vertexEntryType& row, Common7603*& v, const char* place) {
    v = nullptr;
    if (row.vertexName == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 5;
    }
    Top* t = nullptr;
    // The callers read the result differently: NewVertex takes 2 as a vertex just made,
    // VertexStateChange takes 0 as one that was there already. Both take 5 as failure, so an
    // object that is no Common7603 is turned into 5 below.
    int rc = _rootName.createOrGetInstance(row.vertexProtocol, row.vertexName, t);
    if (rc == 5 || t == nullptr || (v = modelCast<Common7603>(t)) == nullptr) {
        GtmForwardError(place);
        return 5;
    }
    return rc;
}

}  // namespace

int NewVertex(Entry& trap) {
    const char* place = "NewVertex";
    vertexEntryType& row = trap.getRow().vertexEntry;
    Common7603* v = nullptr;
    int rc = findOrCreate(row, v, place);
    if (rc == 5) return currentFailure();
    operationType op = INITIALIZE;
    // A create for a vertex that exists is not refused: it is noted and goes on as a replacement
    // of the attributes it carries.
    if (rc != 2) {
        note(TRAP_CREATE_EXISTENT, place);
        op = LOCAL_REPLACE;
    }
    dropString(row.vertexName);
    attributeBitmap mask = trap.getValidAttributes();
    SetVertexAttributes(row, mask, v, place, op, TRAP_CREATE_INCOMPLETE);
    SetVertexStates(row, mask, v, place, op, TRAP_CREATE_INCOMPLETE);
    return 0;
}

int VertexVariableValueChange(Entry& trap) {
    const char* place = "VertexVariableValueChange";
    vertexEntryType& row = trap.getRow().vertexEntry;
    if (row.vertexName == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return gtmCode(TRAP_INVALID);
    }
    // A change names a vertex that is there: made from a label or a
    // location alone, it would be a vertex of no type that nothing created
    // and every map would show.
    Top* t = _rootName.getInstance(VERTEX_NAME_BINDING, static_cast<long>(row.vertexProtocol), row.vertexName);
    Common7603* v = t != nullptr ? modelCast<Common7603>(t) : nullptr;
    // Dropped before the result is checked, so the path that found the vertex and the one that did
    // not have both done it.
    dropString(row.vertexName);
    if (v == nullptr) {
        // A null result has two causes: the lookup failed and left an error to forward, or there
        // is simply no such vertex and the error has to be set here.
        if (GtmGetError() != 0) GtmForwardError(place);
        else GtmError(gtmCode(TRAP_INDEX_NOT_FOUND), place);
        return currentFailure();
    }
    attributeBitmap mask = trap.getValidAttributes();
    SetVertexAttributes(row, mask, v, place, LOCAL_REPLACE, TRAP_SILENT);
    // State columns in a value change are noted but not applied; VertexStateChange treats
    // attribute columns the same way.
    if (mask & V_STATES) note(TRAP_STATE_IN_AVC, place);
    return 0;
}

int VertexStateChange(Entry& trap) {
    const char* place = "VertexStateChange";
    vertexEntryType& row = trap.getRow().vertexEntry;
    Common7603* v = nullptr;
    int rc = findOrCreate(row, v, place);
    // The trace reads the name, so it must come before dropString, and it runs before the failure
    // return so that failed traps are traced too. The precision bounds the copy by the string's
    // own length, and the buffer cuts the text at 211 characters. Inside this block the buffer
    // hides the function note().
    if (GtmTraceFlag && row.vertexName != nullptr) {
        char note[212];
        snprintf(note, sizeof note, "VertexStateChange vertexName=%.*s", static_cast<int>(row.vertexName->getLen()),
                 row.vertexName->getStrPtr() != nullptr ? row.vertexName->getStrPtr() : "");
        GtmMsg(0, note);
    }
    if (rc == 5) return currentFailure();
    operationType op = LOCAL_REPLACE;
    if (rc != 0) {
        note(TRAP_NEW_ELEMENT, place);
        op = INITIALIZE;
    }
    dropString(row.vertexName);
    attributeBitmap mask = trap.getValidAttributes();
    if (mask & V_ATTRIBUTES) note(TRAP_AVC_IN_STATE, place);
    SetVertexStates(row, mask, v, place, op, TRAP_SILENT);
    return 0;
}

int DeleteVertex(Entry& trap) {
    const char* place = "DeleteVertex";
    vertexEntryType& row = trap.getRow().vertexEntry;
    if (row.vertexName == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return gtmCode(TRAP_INVALID);
    }
    // Here 5 is failure and 3 is a vertex deleted. Other results are noted as a vertex that was
    // not there, and the trap still succeeds.
    int rc = _rootName.deleteInstance(VERTEX_NAME_BINDING, row.vertexProtocol, row.vertexName);
    if (rc == 5) {
        GtmForwardError(place);
        return currentFailure();
    }
    if (rc != 3) note(TRAP_DELETE_INEXISTENT, place);
    dropString(row.vertexName);
    if (trap.getValidAttributes() & (V_ATTRIBUTES | V_STATES)) note(TRAP_DELETE_EXTRA, place);
    return 0;
}
