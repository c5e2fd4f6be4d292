// Simple-connection and arc rows.
#include <cstdio>

#include "NotifySemaphore.h"
#include "Sconn.h"
#include "vadodebug.h"

namespace {


// A protocol without a configured name may read as null or as empty text; both count as unnamed.
bool named(const char* n) { return n != nullptr && *n != '\0'; }
bool nonEmpty(OctetString* s) { return s != nullptr && s->getLen() > 0; }
// An absent string reads as empty text. The text of a present one lies in storage that the next
// conversion reuses, so a caller that needs it longer copies it into an SString.
const char* textOf(OctetString* s) { return s != nullptr ? static_cast<char*>(*s) : ""; }

// The local end is looked up under a graph protocol or a vertex protocol; every binding but the
// graph one counts as a vertex end.
nameBinding7603Type localBinding(Entry* e) {
    return e->getNameBinding() == _SIMPLE_CONN_GRAPH_NAME_BINDING ? _GRAPH_NAME_BINDING : _VERTEX_NAME_BINDING;
}

// Bits of the entry's valid-attributes mask: a value in the row counts only when its bit is set.
// The positions belong to this table; 64 is the partner protocol here but the label of an arc.
enum : attributeBitmap {
    SC_LABEL = 16, SC_PARTNER_PROTOCOL = 64, SC_PARTNER_NAME = 128, SC_EXT = 256, SC_ADDR = 512, SC_OP = 2048,
    SC_UNKNOWN = 4096, SC_AVAIL = 8192, SC_ALARM = 16384
};
enum : attributeBitmap {
    ARC_LABEL = 64, ARC_A_DETAILS = 128, ARC_Z_DETAILS = 256, ARC_EXT = 512, ARC_ADDR = 1024, ARC_OP = 4096,
    ARC_UNKNOWN = 8192, ARC_AVAIL = 16384, ARC_ALARM = 32768
};

// The management texts given (null: not given) added to the pending list,
// which is then written to the row's object; the texts live in ext and addr
// until then.
void writeManagement(TableRow& r, SString& ext, OctetString* extText, SString& addr, OctetString* addrText) {
    // An empty text is treated like one not given, so it queues nothing here.
    if (nonEmpty(extText)) {
        ext = textOf(extText);
        Fields::SetStringField(ext, Fields::Management_Extension_index);
    }
    if (nonEmpty(addrText)) {
        addr = textOf(addrText);
        Fields::SetStringField(addr, Fields::Management_Address_index);
    }
    // Runs even when neither text was given: on a creation the identifying fields set by
    // createOrChange wait on the same static list and are written by this call.
    r.updateFields();
    Fields::FreeFBL();
}

}  // namespace

// The index keeps several connections of one endpoint apart: local "r1" with index 3 gives "r1",
// the separator, then "3". The closing null ends the argument list.
void Sconn::makeName(SString& out, const char* local, long index) {
    // A 64-bit long takes at most 20 characters with its sign, so 32 leave room for the
    // terminator.
    char n[32];
    snprintf(n, sizeof n, "%ld", index);
    out.Equals(local, static_cast<char*>(Protocol::spaceString), n, nullptr);
}

// The order of the ends matters: the same two ends exchanged give another name, and so another
// arc.
void xArc::makeName(SString& out, const char* a, const char* z, long index) {
    char n[32];
    snprintf(n, sizeof n, "%ld", index);
    out.Equals(a, static_cast<char*>(Protocol::spaceString), z, static_cast<char*>(Protocol::spaceString), n,
               nullptr);
}

// Checks the entry and resolves the connection and its two ends. Each refusal returns at once, so
// the first reason found is the one that stands, and createOrChange, remove and changeStatus can
// rely on the ids set here.
Sconn::Sconn(Entry* e)
    : TableRow(e),
      protocol(e->getNameBinding(), e->getRow().simpleConnectionEntry.localEndpointProtocol),
      localProtocol(localBinding(e), e->getRow().simpleConnectionEntry.localEndpointProtocol) {
    static const char* const fn = "Sconn::Sconn";
    attributeBitmap mask = e->getValidAttributes();
    if (!named(protocol) || !named(localProtocol)) {
        refuse(fn, notConfigured);
        return;
    }
    // An attribute change that carries either partner attribute is refused whole, along with a
    // label or status in the same entry. Only a real value gets a text: mask 64 with vertex 0 is
    // refused with null, mask 128 with a non-empty name is reported.
    if (e->getNotifId() == gtmAVC && (mask & (SC_PARTNER_PROTOCOL | SC_PARTNER_NAME))) {
        bool change = ((mask & SC_PARTNER_PROTOCOL) && row().connectionPartnerProtocol.vertex != 0) ||
                      ((mask & SC_PARTNER_NAME) && nonEmpty(row().connectionPartnerName));
        refuse(fn, change ? "Changing connectionPartnerProtocol and connectionPartnerName not supported." : nullptr);
        return;
    }
    if (!nonEmpty(row().localEndpointName)) {
        refuse(fn, "The name of the object is blank.");
        return;
    }
    // The name field and the name must both be set before resolveObjectId, which finds the object
    // by them.
    nameFieldId = GetFid(protocol.ProtocolFieldName(), Selection_Name_index);
    makeName(name, textOf(row().localEndpointName), row().simpleConnIndexId);
    resolveObjectId();
    statusFieldId = lookupId(Status_index);
    localNameFieldId = GetFid(localProtocol.ProtocolFieldName());
    localName = textOf(row().localEndpointName);
    localObjectId = QZwDbNameToObjectId(localNameFieldId, localName);
    // A deletion may arrive after its endpoint has gone, so a missing end is noted only for the
    // other kinds.
    if (localObjectId == 0 && !isDelete()) QZwDebug(__FILE__, __LINE__);
    if (mask & SC_PARTNER_PROTOCOL)
        partnerProtocol.Equals(static_cast<nameBinding7603Type>(row().connectionNameBinding),
                               row().connectionPartnerProtocol);
    // The partner is optional. One that is named but not found is noted and leaves partnerObjectId
    // 0, whereas a missing local end refuses the row below.
    if (named(partnerProtocol) && (mask & SC_PARTNER_NAME) && nonEmpty(row().connectionPartnerName)) {
        partnerNameFieldId = GetFid(partnerProtocol.ProtocolFieldName());
        partnerName = textOf(row().connectionPartnerName);
        partnerObjectId = QZwDbNameToObjectId(partnerNameFieldId, partnerName);
        if (partnerObjectId == 0 && !isDelete()) QZwDebug(__FILE__, __LINE__);
    }
    if (!isDelete() && localObjectId == 0) {
        refuse(fn, "Local Endpoint of a Simple Connection object not found.");
        return;
    }
    // A creation passes with objectId 0, and createOrChange then makes the object. A deletion of
    // an unknown connection has nothing to remove and is refused without a text.
    if (!isCreate() && objectId == 0) refuse(fn, isDelete() ? nullptr : "Simple Connection object not found.");
}

const char* Sconn::labelText() {
    // Falls back to the built name when the label bit is clear or the label is empty.
    return octetStringText(row().label, name, (entry->getValidAttributes() & SC_LABEL) != 0);
}

// Serves creations and changes alike: objectId, not the notification kind, decides whether an
// object is made. A creation for a known connection therefore leaves its identifying fields as
// they are and only applies what the mask carries.
QZwObjectId Sconn::createOrChange() {
    attributeBitmap mask = entry->getValidAttributes();
    InitFBL();
    if (objectId == 0) {
        objectId = createObject();
        if (objectId == 0) return static_cast<QZwObjectId>(-1);
        SetBoolField(1, isXXMAP_index);
        SetBoolField(1, protocol.IsProtocolFieldName(), isSNMPSupported_index);
        SetBoolField(1, isSimpleConnection_index);
        SetStringField(static_cast<char*>(protocol), XXMAP_Protocol_index);
        SetIntField(static_cast<int>(row().simpleConnIndexId), XXMAP_Index_Id_index);
        SetIntField(static_cast<int>(entry->getNameBinding()), XXMAP_Name_Binding_index);
        SetStringField(static_cast<char*>(localName), XXMAP_Name_a_index);
    }
    // An object found again may still carry the deleted mark from an earlier removal.
    oUnsetField(objectId, XXMAP_isDeleted_index);
    if (mask & SC_LABEL) setSelectionName(labelText());
    SString ext, addr;
    writeManagement(*this, ext, (mask & SC_EXT) ? row().managementExtension : nullptr, addr,
                    (mask & SC_ADDR) ? row().managementAddr : nullptr);
    return changeStatus();
}

QZwObjectId Sconn::remove() {
    // The constructor refuses a deletion whose object is unknown, so objectId is not 0 here. The
    // id is still returned afterwards to tell the caller which object was worked on.
    oKillObject(objectId);
    return objectId;
}

// All four values are passed whatever the entry carries; the mask and the four bits tell
// setStatusFields which of them are valid.
QZwObjectId Sconn::changeStatus() {
    simpleConnectionEntryType& r = row();
    return setStatusFields(static_cast<int>(r.operationalState), static_cast<int>(r.unknownStatus),
                           static_cast<int>(r.availabilityStatus), static_cast<int>(r.alarmStatus),
                           entry->getValidAttributes(), SC_OP, SC_UNKNOWN, SC_AVAIL, SC_ALARM);
}

// Resolves the arc and both ends, then decides on refusal. The checks on protocols and names come
// before the semaphore is taken, so their returns have nothing to release.
xArc::xArc(Entry* e)
    : TableRow(e),
      protocol(e->getNameBinding(), e->getRow().arcEntry.aEndpointProtocol, e->getRow().arcEntry.zEndpointProtocol) {
    static const char* const fn = "xArc::xArc";
    attributeBitmap mask = e->getValidAttributes();
    if (!named(protocol.getaProtocol()) || !named(protocol.getzProtocol())) {
        refuse(fn, notConfigured);
        return;
    }
    if (!nonEmpty(row().aEndpointName) || !nonEmpty(row().zEndpointName)) {
        refuse(fn, "The name of the object is blank.");
        return;
    }
    nameFieldId = GetFid(protocol.ProtocolFieldName(), Selection_Name_index);
    // The printable form of an octet string lives in storage the class
    // shares: each end is copied before the next is printed.
    aName = textOf(row().aEndpointName);
    zName = textOf(row().zEndpointName);
    makeName(name, aName, zName, row().arcIndexId);
    // One hold covers the lookups of the arc and both ends. No path returns between here and the
    // release; a return added there would leave the semaphore held.
    if (_isGTM && !holdNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    resolveObjectId();
    statusFieldId = lookupId(Status_index);
    aNameFieldId = GetFid(protocol.getaProtocol().ProtocolFieldName());
    aEndpointObjectId = find(aNameFieldId, aName);
    zNameFieldId = GetFid(protocol.getzProtocol().ProtocolFieldName());
    zEndpointObjectId = find(zNameFieldId, zName);
    // A creation that meets an existing arc revives it here, still under the semaphore and before
    // the endpoints are checked.
    if (objectId != 0 && isCreate()) oUnsetField(objectId, XXMAP_isDeleted_index);
    if (_isGTM && !releaseNotifySemaphore()) {
        refuse(fn, "Error in semaphore handling");
        return;
    }
    // An attribute change that only cuts the details of an end needs no
    // endpoint, and its refusal is not worth a line.
    bool detailsCut = e->getNotifId() == gtmAVC && (((mask & ARC_A_DETAILS) && row().aDetailsIndexId == -1) ||
                                                    ((mask & ARC_Z_DETAILS) && row().zDetailsIndexId == -1));
    if (!isCreate() && objectId == 0) {
        refuse(fn, isDelete() || detailsCut ? nullptr : "Arc object not found.");
        return;
    }
    // A deletion goes on without its endpoints, since remove needs only the arc's own object.
    if (!isDelete() && (aEndpointObjectId == 0 || zEndpointObjectId == 0))
        refuse(fn, detailsCut ? nullptr : "An endpoint of an Arc object not found.");
}

// Works as Sconn::createOrChange does, but records a protocol and a name for each end.
QZwObjectId xArc::createOrChange() {
    attributeBitmap mask = entry->getValidAttributes();
    InitFBL();
    if (objectId == 0) {
        objectId = createObject();
        if (objectId == 0) return static_cast<QZwObjectId>(-1);
        SetBoolField(1, isXXMAP_index);
        SetBoolField(1, protocol.IsaProtocolFieldName(), isSNMPSupported_index);
        SetBoolField(1, protocol.IszProtocolFieldName(), isSNMPSupported_index);
        SetBoolField(1, isArc_index);
        SetStringField(static_cast<char*>(protocol.getaProtocol()), XXMAP_Protocol_index);
        SetStringField(static_cast<char*>(protocol.getzProtocol()), XXMAP_Protocol_z_index);
        SetIntField(static_cast<int>(row().arcIndexId), XXMAP_Index_Id_index);
        SetIntField(static_cast<int>(entry->getNameBinding()), XXMAP_Name_Binding_index);
        // The ends are stored separately because the arc's name joins them with the index into one
        // text.
        SetStringField(static_cast<char*>(aName), XXMAP_Name_a_index);
        SetStringField(static_cast<char*>(zName), XXMAP_Name_z_index);
    }
    oUnsetField(objectId, XXMAP_isDeleted_index);
    // The flag is simply 1 as the label bit was just tested; an empty label still falls back to
    // the arc's name.
    if (mask & ARC_LABEL) setSelectionName(octetStringText(row().label, name, 1));
    SString ext, addr;
    writeManagement(*this, ext, (mask & ARC_EXT) ? row().managementExtension : nullptr, addr,
                    (mask & ARC_ADDR) ? row().managementAddr : nullptr);
    return changeStatus();
}

QZwObjectId xArc::remove() {
    oKillObject(objectId);
    return objectId;
}

QZwObjectId xArc::changeStatus() {
    arcEntryType& r = row();
    return setStatusFields(static_cast<int>(r.operationalState), static_cast<int>(r.unknownStatus),
                           static_cast<int>(r.availabilityStatus), static_cast<int>(r.alarmStatus),
                           entry->getValidAttributes(), ARC_OP, ARC_UNKNOWN, ARC_AVAIL, ARC_ALARM);
}
