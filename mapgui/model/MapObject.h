// An object of the object database as one map shows it: its map database
// record, the symbols that show it, its child submap, the cached field values
// and its status, management and acknowledgement.
#pragma once

#include "layout/MapDbRecords.h"
#include "model/Containers.h"
#include "model/ModelTypes.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class ZrInterface;
struct QZwObjectInfo;
struct QZwObjectList;

// Wraps one objinfo record for one map. The inline readers and setters work straight on record_,
// so the status and all the marks (selected, highlighted, visited, modified and so on) live in the
// record itself and share its lifetime. Links to the map, the child submap and the symbols, and
// the field value caches, are plain members beside it. Changing a mark or a field in memory and
// writing the record are separate steps.
class MapObject {
public:
    // Loaded from the map database.
    MapObject(Map* map, objinfo* record);
    // A new object of the object database.
    MapObject(Map* map, const char* selectionName, QZwFieldBindList* fieldValues, const char* comments);
    // An object the object database already holds.
    MapObject(Map* map, QZwObjectId objectId, QZwFieldBindList* fieldValues, const char* comments);
    // The map-API path.
    MapObject(Map* map, QZwObjectId objectId);
    // Not virtual, unlike the destructor of MapSymbol: deleting a derived object through a
    // MapObject pointer would be undefined behaviour, so this class is no base for others.
    ~MapObject();
    // A member-wise copy would share record_ and symbols_, which this object owns, and both
    // destructors would then release them.
    MapObject(const MapObject&) = delete;
    MapObject& operator=(const MapObject&) = delete;

    int baseInit();
    int init(QZwObjectId objectId, const char* comments);
    void write();
    void writeIfModified();
    void deleteRecord();
    unsigned int childSubmapId();
    void childSubmap(Submap* submap);
    // The parameter `write` hides the method write() inside the body, so the record can only be
    // written there through this->write().
    int comments(const char* text, bool write);
    void addSymbol(MapSymbol* symbol);
    void removeSymbol(MapSymbol* symbol);
    void deleteSymbols();
    int numSymbols();
    int numAttachedSymbols();
    int numDetachedSymbols();
    // A new list of the object's symbols on the submap.
    MapSymbolList* symbolsOnSubmap(Submap* submap);
    // The targeting list holds plain pointers to symbols it does not own. A symbol has to be taken
    // out with removeTargetingSymbol() before it is destroyed, or the list keeps a dangling
    // pointer.
    void addTargetingSymbol(MapSymbol* symbol);
    void removeTargetingSymbol(MapSymbol* symbol);
    void updateChildSubmapHidden();
    void select();
    void deselect();
    void toggleSelect();
    void highlight();
    void unhighlight();
    void setTranslated();
    void clearTranslated();
    // Shows the child submap in `view`, or where the framework puts it when
    // null.
    int openChildSubmap(int arg, ZrInterface* view = nullptr);
    void sendObjectOpenedEvent();
    int remove();
    QZwObjectInfo* createObjectInfo();
    int fillObjectInfo(QZwObjectInfo* info, int opScope);
    void print(int verbose);

    // Field value caches: `cached` answers from the cache when it can.
    void flushFieldCache();
    int loadAllFields();
    int reloadAllFields(bool markModified);
    const char* selectionName(bool cached);
    const char* hostname(bool cached);
    QZwFieldValue* fieldValue(QZwFieldId fieldId, bool cached);
    QZwFieldBindList* fieldValues(bool cached);
    QZwFieldBindList* nameFieldValues(bool cached);
    QZwFieldBindList* capabilityFieldValues(bool cached);
    // The value held in the cache of all fields, not a copy.
    QZwFieldValue* cachedFieldValue(QZwFieldId fieldId);
    QZwFieldBindList* getCachedFieldList(unsigned int flagMask);
    int setSelectionName(const char* name);
    int setFieldValue(QZwFieldId fieldId, QZwFieldValue* value);
    int setFieldValues(QZwFieldBindList* values);
    int setCapabilityFieldValues(QZwFieldBindList* values);
    void updateCachedField(QZwFieldId fieldId, QZwFieldValue* value);
    void sendCapabilityChangedEvent();

    // Status, management and acknowledgement.
    void changeStatus(int newStatus);
    void propagateCompoundStatus();
    // The map-API status request: 0, or -1 with the library's error.
    int setStatus(int newStatus);
    void manage(MapObject* rootObject, SubmapParentObjectsHashtable* table);
    void unmanage(MapObject* rootObject, SubmapParentObjectsHashtable* table);
    void acknowledge();
    void unacknowledge();
    void sendEventToServer(int eventId, const char* text);
    // Takes printf-style variable arguments without compile-time checking by this declaration:
    // each argument must match its conversion, and text that may contain a percent sign belongs in
    // an argument, not in the format.
    void unmanageTrace(const char* format, ...);
    Submap* applicationSubmap(Submap* submap);
    SubmapParentObjectsSet* getSubmapParentObjectsSet(SubmapParentObjectsHashtable* table, Submap* submap);
    int isSiblingSymbolFoundInParentSubmaps(SubmapParentObjectsHashtable* table, MapSymbol* symbol,
                                            MapObject* rootObject);
    void createSubmapParentObjectsHashtable(SubmapParentObjectsHashtable** table);
    void deleteSubmapParentObjectsHashtable(SubmapParentObjectsHashtable** table);

    // Members and record fields.
    objinfo* record() const { return record_; }
    Map* map() const { return map_; }
    Submap* childSubmap() const { return childSubmap_; }
    // Hands out the object's own list, which may still be null, and not a copy. symbolsOnSubmap()
    // by contrast builds a new list.
    MapSymbolList* symbols() { return symbols_; }
    int preAckStatus() const { return preAckStatus_; }
    void setPreAckStatus(int status) { preAckStatus_ = status; }
    bool hasAllFields() const { return allFields != nullptr; }
    // This reader and the others that go through record_ do not test it, so they need a record.
    // isLoaded() is the one that accepts a null record_ and answers false.
    QZwObjectId objectId() const { return record_->objectId; }
    const char* comments() const { return record_->comments; }
    unsigned int status() const { return record_->status; }
    unsigned int compoundStatus() const { return record_->compoundStatus; }
    bool isUnmanaged() const { return record_->status == statusUnmanaged; }
    bool isManaged() const { return record_->status != statusUnmanaged; }
    bool isAcknowledged() const { return record_->status == statusAcknowledged; }
    // One status field carries both management and acknowledgement, so an unmanaged object also
    // counts as not acknowledged, and an acknowledged one counts as managed. Code that wants
    // managed but unacknowledged objects must ask both questions.
    bool isNotAcknowledged() const { return record_->status != statusAcknowledged; }

    // State word.
    bool isLoaded() const { return record_ != nullptr && (record_->state & objectPlaceholder) == 0; }
    // From here on isLoaded() answers false although the record exists; the class offers no call
    // that takes the mark back.
    void setPlaceholder() { record_->state |= objectPlaceholder; }
    // Answers the masked bit, not 0 or 1: test it for non-zero and do not compare it with 1 or
    // true. The other setters here touch only their own bit, so code that changes a field through
    // record() must also call setModified() for the change to be reported.
    unsigned int isModified() const { return record_->state & objectModified; }
    void setModified() { record_->state |= objectModified; }
    void clearModified() { record_->state &= ~static_cast<unsigned int>(objectModified); }
    unsigned int isRemoved() const { return record_->state & objectRemoved; }
    void setRemoved() { record_->state |= objectRemoved; }
    unsigned int isVisited() const { return record_->state & objectVisited; }
    void setVisited() { record_->state |= objectVisited; }
    // Any non-zero value sets the mark, so the masked result of isVisited() can be passed back in
    // to restore an earlier state.
    void setVisited(int on) {
        if (on)
            setVisited();
        else
            clearVisited();
    }
    void clearVisited() { record_->state &= ~static_cast<unsigned int>(objectVisited); }
    unsigned int isSelected() const { return record_->state & objectSelected; }
    void setSelected() { record_->state |= objectSelected; }
    void clearSelected() { record_->state &= ~static_cast<unsigned int>(objectSelected); }
    unsigned int isHighlighted() const { return record_->state & objectHighlighted; }
    void setHighlighted() { record_->state |= objectHighlighted; }
    void clearHighlighted() { record_->state &= ~static_cast<unsigned int>(objectHighlighted); }
    unsigned int isCapabilityChanged() const { return record_->state & objectCapabilityChanged; }
    void setCapabilityChanged() { record_->state |= objectCapabilityChanged; }
    void clearCapabilityChanged() { record_->state &= ~static_cast<unsigned int>(objectCapabilityChanged); }
    unsigned int hasScopeMark() const { return record_->state & objectScopeMark; }
    void setScopeMark() { record_->state |= objectScopeMark; }
    void setScopeMark(int on) {
        if (on)
            setScopeMark();
        else
            clearScopeMark();
    }
    void clearScopeMark() { record_->state &= ~static_cast<unsigned int>(objectScopeMark); }
    unsigned int isTranslated() const { return record_->state & objectTranslated; }
    // Changes the bit in the record and nothing else; setTranslated() is a separate method, and
    // calling one in place of the other is easy to do by mistake.
    void setTranslatedBit() { record_->state |= objectTranslated; }
    void clearTranslatedBit() { record_->state &= ~static_cast<unsigned int>(objectTranslated); }

    objinfo* record_ = nullptr;  // owned
    int preAckStatus_ = 1;
    Map* map_ = nullptr;
    Submap* childSubmap_ = nullptr;
    MapSymbolList* symbols_ = nullptr;  // owned, with its symbols
    char* selectionNameCache = nullptr;
    char* hostnameCache = nullptr;
    // One slot with no field id kept beside it, so the slot alone cannot tell which field its
    // value belongs to.
    QZwFieldValue* fieldValueCache = nullptr;
    // The only cache that hasAllFields() looks at: filled name or capability lists do not make it
    // answer true.
    QZwFieldBindList* allFields = nullptr;
    QZwFieldBindList* nameFields = nullptr;
    QZwFieldBindList* capabilityFields = nullptr;
    MapSymbolList* targetingSymbols = nullptr;  // owned; the symbols are not
};

// New lists for applications, or null.
QZwObjectList* createObjectInfoList(MapObjectList* objects, int opScope, int withAllFields,
                                    int withCapabilityFields);
QZwObjectIdList* createObjectIdList(MapObjectList* objects);
