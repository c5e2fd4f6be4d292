// An object's indexed references to other model objects. Every name that
// joins or leaves the list is told to the list's owner first, which keeps
// the other side of the link; a refusal leaves the list as it was.
#include "gtmlists.h"
#include "gtmnotif.h"
#include "modelutil.h"

namespace {

IndexElement* firstOf(const ObjectLstSet& list) { return static_cast<IndexElement*>(list.getFirst()); }

// The caller's new element goes: its list forgets it and it is destroyed.
void destroyNew(ObjectLstSet& list, IndexElement* element) {
    list.remove(element);
    delete element;
}

bool refersToSap(const IndexElement* e) {
    return (e->flags & INDEX_DN) && e->dn != nullptr && e->dn->getNameBinding() == SAP_NAME_BINDING;
}

bool isConnectionBinding(nameBinding7603Type b) {
    return b >= SIMPLE_CONN_GRAPH_NAME_BINDING && b <= ARC_VERTEX_VERTEX_NAME_BINDING;
}

void invalid(const char* label) { GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label); }

}  // namespace

void ObjectLstIndex::setOwner(void* owner, IndexOwnerCallback callback) {
    owner_ = owner;
    callback_ = callback;
    keepLookup(false);
}

int ObjectLstIndex::typeOf(int indexId) const {
    IndexElement* e = findByIndex(indexId);
    return e != nullptr ? e->type : 2;
}

handlerReturnCode ObjectLstIndex::tell(operationType op, const IndexElement* element) const {
    // An element without a name has nothing the owner could link.
    if (callback_ == nullptr || !(element->flags & INDEX_DN) || element->dn == nullptr) return HANDLER_DONE;
    ObjectLstSet names;
    // Without the cell the owner would not hear of a name the index keeps.
    if (names.append(element->dn) != ObjectLstOk) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "ObjectLstIndex: tell");
        return HANDLER_CANNOT;
    }
    _choiceService = element->serviceType;
    return callback_(owner_, op, names);
}

void ObjectLstIndex::displaced(IndexElement* element, ObjectLstIndex* removed, uint32_t* mask, uint32_t bit,
                               Dn** link) {
    if (removed == nullptr || removed->append(element) != ObjectLstOk) {
        // No builder takes it, and the list no longer holds it.
        delete element;
        return;
    }
    if (mask != nullptr) *mask |= bit;
    // The removal goes out before the new value is recorded; the flush
    // empties the builder, which still belongs to the object.
    Dn* saved = link != nullptr ? *link : nullptr;
    SendNotif();
    if (link != nullptr) *link = saved;
}

void ObjectLstIndex::appendNew(ObjectLstSet& list, IndexElement* element, ObjectLstIndex* changed, uint32_t* mask,
                               uint32_t bit, int report, bool held) {
    checkAttributes(element);
    if (!held) append(element);
    list.remove(element);
    if (report == 0) GtmMsg(gtmCode(GTM_MSG_CREATED_BY_GTM), "ObjectLstIndex: add");
    if (changed != nullptr && changed->append(element) == ObjectLstOk) {
        element->recorded++;
        if (mask != nullptr) *mask |= bit;
    }
}

void sendRecordsOf(const IndexElement* e) {
    if (e->recorded > 0) SendNotif();
}

void sendRecordsOf(const AddInfoElement* e) {
    if (e->recorded > 0) SendNotif();
}

void ObjectLstIndex::merge(ObjectLstSet& list, IndexElement* stored, IndexElement* element, ObjectLstIndex* removed,
                           ObjectLstIndex* changed, uint32_t* mask, uint32_t bit, bool alwaysCallersList) {
    // A SAP's old value is a copy: the vertex's builder needs the service
    // type it had to move the SAP between its lists.
    IndexElement* before = !alwaysCallersList && refersToSap(stored) ? new IndexElement(*stored) : nullptr;
    if (replaceIndex(stored, element) && changed != nullptr && removed != nullptr) {
        // The change element stands in both lists for a changed row; without
        // the cells for both the change goes unrecorded.
        if (changed->append(element) == ObjectLstOk) {
            if (removed->append(before != nullptr ? before : element) == ObjectLstOk) {
                list.remove(element);
                if (mask != nullptr) *mask |= bit;
                return;
            }
            changed->remove(element);
        }
    }
    destroyNew(list, element);
    delete before;
}

handlerReturnCode ObjectLstIndex::add(ObjectLstSet& list, ObjectLstIndex* removed, ObjectLstIndex* changed,
                                      uint32_t* mask, uint32_t bit, Dn** link, int report) {
    const char* label = "ObjectLstIndex: add";
    IndexElement* element = firstOf(list);
    if (element == nullptr) return HANDLER_DONE;
    IndexElement* byIndex = (element->flags & INDEX_ID) ? findByIndex(element->indexId) : nullptr;
    IndexElement* byDn = (element->flags & INDEX_DN) ? findByDn(element->dn) : nullptr;
    handlerReturnCode rc;
    auto refused = [&](bool forward) {
        if (forward) GtmForwardError(label);
        destroyNew(list, element);
        return rc;
    };

    if (byIndex == nullptr && byDn == nullptr) {
        // The index holds the element before the owner links its name, so
        // that a link is never made for an element the index lost.
        if (append(element) != ObjectLstOk) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            rc = HANDLER_CANNOT;
            return refused(true);
        }
        if ((rc = tell(LOCAL_ADD, element)) != 0) {
            unlink(element);
            return refused(true);
        }
        appendNew(list, element, changed, mask, bit, report, true);
        return HANDLER_DONE;
    }
    if (byDn == nullptr) {
        // The index id now names another object.
        if ((rc = tell(LOCAL_REMOVE, byIndex)) != 0) return refused(true);
        if ((rc = tell(LOCAL_ADD, element)) != 0) return refused(false);
        merge(list, byIndex, element, removed, changed, mask, bit, false);
        return HANDLER_DONE;
    }
    if (byIndex == nullptr) {
        if (!(byDn->flags & INDEX_ID) || !(element->flags & INDEX_ID)) {
            // A change that names the row by its object alone changes that
            // row, which keeps its index: the change carries it too.
            bool indexed = (byDn->flags & INDEX_ID) != 0;
            if (indexed) {
                element->indexId = byDn->indexId;
                element->flags |= INDEX_ID;
            }
            propagateChangeOfServiceType(element, byDn);
            merge(list, byDn, element, removed, changed, mask, bit, !indexed);
            return HANDLER_DONE;
        }
        // The object moves to a new index id.
        unlink(byDn);
        GtmMsg(gtmCode(GTM_MSG_DN_AMBIGUOUS), label);
        propagateChangeOfServiceType(element, byDn);
        displaced(byDn, removed, mask, bit, link);
        appendNew(list, element, changed, mask, bit, report);
        return HANDLER_DONE;
    }
    if (byIndex == byDn) {
        if (report == 1) GtmMsg(gtmCode(GTM_MSG_CREATE_EXISTENT), label);
        propagateChangeOfServiceType(element, byDn);
        merge(list, byIndex, element, removed, changed, mask, bit, false);
        return HANDLER_DONE;
    }
    // The name sits under another index id: that element goes, and the
    // index id takes the name.
    if ((rc = tell(LOCAL_REMOVE, byIndex)) != 0) return refused(true);
    unlink(byDn);
    GtmMsg(gtmCode(GTM_MSG_DN_AMBIGUOUS), label);
    propagateChangeOfServiceType(element, byDn);
    displaced(byDn, removed, mask, bit, link);
    merge(list, byIndex, element, removed, changed, mask, bit, false);
    return HANDLER_DONE;
}

handlerReturnCode ObjectLstIndex::replace(ObjectLstSet& list, ObjectLstIndex* removed, ObjectLstIndex* changed,
                                          uint32_t* mask, uint32_t bit, Dn** link) {
    handlerReturnCode rc = add(list, removed, changed, mask, bit, link, 0);
    if (rc != 0) GtmForwardError("ObjectLstIndex: replace");
    return rc;
}

Dn* ObjectLstIndex::remove(ObjectLstSet& list) {
    IndexElement* request = firstOf(list);
    IndexElement* stored = nullptr;
    if (request != nullptr) {
        if (request->flags & INDEX_DN) stored = findByDn(request->dn);
        else if (request->flags & INDEX_ID) stored = findByIndex(request->indexId);
    }
    if (stored == nullptr) {
        GtmMsg(gtmCode(GTM_MSG_DELETE_INEXISTENT), "ObjectLstIndex: remove");
        return nullptr;
    }
    // The request becomes the old value the caller reports.
    if ((stored->flags & INDEX_DN) && stored->dn != nullptr) {
        nameBinding7603Type b = stored->dn->getNameBinding();
        if (b >= GRAPH_NAME_BINDING && b <= SAP_NAME_BINDING) {
            request->dn = stored->dn;
            request->flags |= INDEX_DN;
            if (isConnectionBinding(b)) {
                request->kind = stored->kind;
                request->nextSerialIndexId = stored->nextSerialIndexId;
                request->flags |= INDEX_KIND | INDEX_NEXT_SERIAL;
            } else if (b == SAP_NAME_BINDING) {
                request->serviceType = stored->serviceType;
                request->flags |= INDEX_SERVICE_TYPE;
            }
        }
    }
    request->type = stored->type;
    request->flags |= INDEX_TYPE;
    if (stored->flags & INDEX_ID) {
        request->indexId = stored->indexId;
        request->flags |= INDEX_ID;
    }
    sendRecordsOf(stored);
    // The owner's one-name set is had before anything goes: an element
    // gone without the owner told would leave the owner linked to it.
    ObjectLstSet names;
    bool named = callback_ != nullptr && (stored->flags & INDEX_DN) && stored->dn != nullptr;
    if (named && names.append(stored->dn) != ObjectLstOk) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "ObjectLstIndex: remove");
        return nullptr;
    }
    unlink(stored);
    if (named) {
        _choiceService = stored->serviceType;
        callback_(owner_, LOCAL_REMOVE, names);
    }
    Dn* dn = stored->dn;
    delete stored;
    return dn;
}

bool ObjectLstIndex::forget(const Dn* dn) {
    IndexElement* stored = findByDn(dn);
    if (stored == nullptr) return false;
    drop(stored);
    return true;
}

void ObjectLstIndex::drop(IndexElement* element) {
    sendRecordsOf(element);
    unlink(element);
    delete element;
}

bool ObjectLstIndex::replaceIndex(IndexElement* stored, IndexElement* e) {
    const char* label = "ObjectLstIndex: replaceIndex";
    bool changed = false;
    // The stored row's index id and name may change: the look-up follows.
    bool keyed = stored->holder == this && inStep();
    if (keyed) keyOut(stored, false);
    struct Rekey {
        const ObjectLstIndex* list;
        IndexElement* stored;
        bool keyed;
        ~Rekey() {
            if (keyed) list->keyIn(stored, nullptr);
        }
    } rekey{this, stored, keyed};
    if (e->flags & INDEX_ID) stored->indexId = e->indexId;
    stored->flags |= e->flags;
    if ((e->flags & INDEX_DN) && stored->dn != e->dn) {
        stored->dn = e->dn;
        changed = true;
    }
    auto scalar = [&](uint32_t flag, int& to, int from, bool valid) {
        if (!(e->flags & flag)) return;
        if (to == from) {
            e->flags &= ~flag;
        } else if (!valid) {
            invalid(label);
            e->flags &= ~flag;
        } else {
            to = from;
            changed = true;
        }
    };
    auto oneOrTwo = [](int v) { return v == 1 || v == 2; };
    scalar(INDEX_TYPE, stored->type, e->type, oneOrTwo(e->type));
    scalar(INDEX_KIND, stored->kind, e->kind, oneOrTwo(e->kind));
    scalar(INDEX_SERVICE_TYPE, stored->serviceType, e->serviceType, oneOrTwo(e->serviceType));
    scalar(INDEX_NEXT_SERIAL, stored->nextSerialIndexId, e->nextSerialIndexId, e->nextSerialIndexId >= -1);
    scalar(INDEX_X, stored->xCoordinate, e->xCoordinate, true);
    scalar(INDEX_Y, stored->yCoordinate, e->yCoordinate, true);
    scalar(INDEX_X_GRID, stored->xGrid, e->xGrid, true);
    scalar(INDEX_Y_GRID, stored->yGrid, e->yGrid, true);
    for (uint32_t flag : {INDEX_LABEL, INDEX_ICON}) {
        if (!(e->flags & flag)) continue;
        OctetString& to = flag == INDEX_LABEL ? stored->label : stored->icon;
        const OctetString& from = flag == INDEX_LABEL ? e->label : e->icon;
        if (to != from) {
            if (!gtmmodel::copyTextKeeping(to, from)) {
                e->flags &= ~flag;
                continue;
            }
            changed = true;
        } else {
            e->flags &= ~flag;
        }
    }
    return changed;
}

void ObjectLstIndex::checkAttributes(IndexElement* e) {
    const char* label = "ObjectLstIndex: checkAttributes";
    auto oneOrTwo = [&](uint32_t flag, int& field, int fallback) {
        if (!(e->flags & flag)) {
            field = fallback;
            e->flags |= flag;
        } else if (field != 1 && field != 2) {
            invalid(label);
            field = fallback;
        }
    };
    oneOrTwo(INDEX_TYPE, e->type, 1);
    oneOrTwo(INDEX_KIND, e->kind, 2);
    if (!(e->flags & INDEX_NEXT_SERIAL)) {
        e->nextSerialIndexId = -1;
    } else if (e->nextSerialIndexId < -1) {
        invalid(label);
        e->nextSerialIndexId = -1;
    }
    auto fallback = [e](uint32_t flag, int& field, int value) {
        if (e->flags & flag) return;
        field = value;
        e->flags |= flag;
    };
    fallback(INDEX_X, e->xCoordinate, 0);
    fallback(INDEX_Y, e->yCoordinate, 0);
    fallback(INDEX_X_GRID, e->xGrid, 1000);
    fallback(INDEX_Y_GRID, e->yGrid, 1000);
    for (uint32_t flag : {INDEX_LABEL, INDEX_ICON}) {
        if (e->flags & flag) continue;
        (flag == INDEX_LABEL ? e->label : e->icon).clear();
        e->flags |= flag;
    }
}

void ObjectLstIndex::propagateChangeOfServiceType(IndexElement* e, IndexElement* stored) {
    const char* label = "ObjectLstIndex: propagateChangeOfServiceType";
    if (!(e->flags & INDEX_SERVICE_TYPE) || (e->serviceType != 1 && e->serviceType != 2) ||
        e->serviceType == stored->serviceType || callback_ == nullptr)
        return;
    if (tell(LOCAL_REMOVE, stored) != 0) GtmForwardError(label);
    if (tell(LOCAL_ADD, e) != 0) GtmForwardError(label);
}

void ObjectLstIndex::clear() {
    for (ObjectListElement* c = head; c != nullptr; c = c->next) sendRecordsOf(static_cast<IndexElement*>(c->elementPtr));
    for (ObjectListElement* c = head; c != nullptr; c = c->next) delete static_cast<IndexElement*>(c->elementPtr);
    clearList();
}

void ObjectLstIndex::releaseElements() {
    for (ObjectListElement* c = head; c != nullptr; c = c->next) {
        auto* e = static_cast<IndexElement*>(c->elementPtr);
        e->label.restart();
        e->icon.restart();
        delete e;
    }
    clearList();
}

void ObjectLstIndex::releaseChange(ObjectLstIndex& removed, ObjectLstIndex& changed) const {
    // Pointers are only compared after a delete, never followed.
    for (ObjectListElement* c = changed.head; c != nullptr; c = c->next)
        if (seek(c->elementPtr) < 0) delete static_cast<IndexElement*>(c->elementPtr);
    for (ObjectListElement* c = removed.head; c != nullptr; c = c->next)
        if (seek(c->elementPtr) < 0 && changed.seek(c->elementPtr) < 0)
            delete static_cast<IndexElement*>(c->elementPtr);
    changed.clearList();
    removed.clearList();
}
