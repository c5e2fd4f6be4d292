// A graph's additional-graph information, one element per row.
#include <tuple>
#include <utility>

#include "gtmlists.h"
#include "modelutil.h"

namespace {

void invalid(const char* label) { GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label); }

AddInfoElement* firstOf(const ObjectLstSet& list) { return static_cast<AddInfoElement*>(list.getFirst()); }

}  // namespace

// Rows are matched by indexId alone, without asking whether a flag marks it as set; the first
// match wins.
AddInfoElement* ObjectLstAddInfo::find(const AddInfoElement* element) const {
    if (element == nullptr) return nullptr;
    for (ObjectListElement* c = head; c != nullptr; c = c->next) {
        auto* e = static_cast<AddInfoElement*>(c->elementPtr);
        if (e->indexId == element->indexId) return e;
    }
    return nullptr;
}

// Works in two passes: pending records of all rows are sent while every element still exists, and
// only then are the elements deleted. A single pass could flush a builder that still refers to an
// element already freed.
void ObjectLstAddInfo::clear() {
    for (ObjectListElement* c = head; c != nullptr; c = c->next) sendRecordsOf(static_cast<AddInfoElement*>(c->elementPtr));
    for (ObjectListElement* c = head; c != nullptr; c = c->next) delete static_cast<AddInfoElement*>(c->elementPtr);
    clearList();
}

// Takes only the first element of the caller's list. For an index already present, the stored row
// is updated and the result tells changed from unchanged; the caller's element then stays in its
// own list.
int ObjectLstAddInfo::add(ObjectLstSet& list) {
    AddInfoElement* element = firstOf(list);
    if (element == nullptr) return LIST_ELEMENT_ABSENT;
    if (AddInfoElement* stored = find(element)) {
        GtmMsg(gtmCode(GTM_MSG_CREATE_EXISTENT), "ObjectLstAddInfo: add");
        return replaceElement(stored, element);
    }
    checkAttrs(element);
    append(element);
    // The element itself was stored, not a copy, so the caller's list must let go of it; remove
    // and clear delete it later.
    list.remove(element);
    return LIST_DONE;
}

// The request serves only as a key: its indexId finds the row, and the request itself stays with
// the caller.
int ObjectLstAddInfo::remove(ObjectLstSet& list) {
    AddInfoElement* stored = find(firstOf(list));
    if (stored == nullptr) {
        GtmMsg(gtmCode(GTM_MSG_DELETE_INEXISTENT), "ObjectLstAddInfo : remove");
        return LIST_ELEMENT_ABSENT;
    }
    // Must come before the delete, since a builder may still hold this element.
    sendRecordsOf(stored);
    if (ObjectLst::remove(stored) != ObjectLstOk) return LIST_ELEMENT_ABSENT;
    delete stored;
    return LIST_DONE;
}

// An existing row gives LIST_DONE when changed and LIST_ELEMENT_UNCHANGED when not.
// LIST_ELEMENT_ABSENT comes back both for an empty list and after a missing row has been created
// here.
int ObjectLstAddInfo::replace(ObjectLstSet& list) {
    AddInfoElement* element = firstOf(list);
    if (element == nullptr) return LIST_ELEMENT_ABSENT;
    if (AddInfoElement* stored = find(element)) {
        int rc = replaceElement(stored, element);
        return rc == LIST_ELEMENT_CHANGED ? LIST_DONE : rc;
    }
    checkAttrs(element);
    append(element);
    list.remove(element);
    GtmMsg(gtmCode(GTM_MSG_CREATED_BY_GTM), "ObjectLstAddInfo: replace");
    return LIST_ELEMENT_ABSENT;
}

// Merges e into the stored row and trims e's flags to the attributes that really changed, so e
// afterwards describes just the change. One changed attribute is enough for LIST_ELEMENT_CHANGED.
int ObjectLstAddInfo::replaceElement(AddInfoElement* stored, AddInfoElement* e) {
    const char* label = "ObjectLstAddInfo: replaceElement";
    int rc = LIST_ELEMENT_UNCHANGED;
    auto drop = [e](uint32_t flag) { e->flags &= ~flag; };
    // Equality is tested before validity. With type 1 stored, an incoming 2 is copied and keeps
    // its flag; an incoming 3 is reported, loses its flag and leaves 1 in place. Invalid values
    // alone therefore end as unchanged.
    auto scalar = [&](uint32_t flag, int& to, int from, bool valid) {
        if (!(e->flags & flag)) return;
        if (to == from) return drop(flag);
        if (!valid) {
            invalid(label);
            return drop(flag);
        }
        to = from;
        rc = LIST_ELEMENT_CHANGED;
    };
    scalar(ADDINFO_TYPE, stored->type, e->type, e->type == 1 || e->type == 2);
    scalar(ADDINFO_DESCR_X, stored->descrX, e->descrX, true);
    scalar(ADDINFO_DESCR_Y, stored->descrY, e->descrY, true);
    scalar(ADDINFO_ROOT_INDEX, stored->rootIndexId, e->rootIndexId, e->rootIndexId >= -1);
    if (e->flags & ADDINFO_ROOT_DN) {
        if (stored->rootDn == e->rootDn) {
            drop(ADDINFO_ROOT_DN);
        } else {
            stored->rootDn = e->rootDn;
            rc = LIST_ELEMENT_CHANGED;
        }
    }
    if (e->flags & ADDINFO_DESCRIPTION) {
        if (stored->description != e->description && gtmmodel::copyTextKeeping(stored->description, e->description)) {
            // A copy, not the bytes themselves: the change element then goes
            // to a builder that frees it on its own.
            rc = LIST_ELEMENT_CHANGED;
        } else {
            // Reached for equal text and also when the copy did not succeed; either way the
            // description is not reported as changed.
            drop(ADDINFO_DESCRIPTION);
            e->description.clear();
        }
    }
    for (auto [flag, to, from] : {std::make_tuple(ADDINFO_ROOT_LABEL, &stored->rootLabel, &e->rootLabel),
                                  std::make_tuple(ADDINFO_ROOT_ICON, &stored->rootIcon, &e->rootIcon)}) {
        if (!(e->flags & flag)) continue;
        if (*to != *from && gtmmodel::copyTextKeeping(*to, *from)) {
            rc = LIST_ELEMENT_CHANGED;
        } else {
            drop(flag);
        }
    }
    // Runs last, so flags dropped above never reach the stored row.
    stored->flags |= e->flags;
    return rc;
}

// Prepares an element that becomes a new row: missing attributes get defaults and their flags, and
// bad values are reported and replaced by the default, where replaceElement would ignore them.
void ObjectLstAddInfo::checkAttrs(AddInfoElement* e) {
    const char* label = "ObjectLstAddInfo: checkAttrs";
    if (!(e->flags & ADDINFO_TYPE)) {
        e->type = 1;
        e->flags |= ADDINFO_TYPE;
    } else if (e->type != 1 && e->type != 2) {
        invalid(label);
        e->type = 1;
    }
    for (auto [flag, field] : {std::make_pair(ADDINFO_DESCR_X, &e->descrX), std::make_pair(ADDINFO_DESCR_Y, &e->descrY)})
        if (!(e->flags & flag)) {
            *field = 0;
            e->flags |= flag;
        }
    // A root given by name alone leaves the index unflagged. With neither given, the index becomes
    // -1, which is also the lowest value accepted: -5 is reported and turned into -1.
    if (!(e->flags & ADDINFO_ROOT_INDEX)) {
        if (!(e->flags & ADDINFO_ROOT_DN)) {
            e->rootIndexId = -1;
            e->flags |= ADDINFO_ROOT_INDEX;
        }
    } else if (e->rootIndexId < -1) {
        invalid(label);
        e->rootIndexId = -1;
    }
    for (auto [flag, text] : {std::make_pair(ADDINFO_DESCRIPTION, &e->description),
                              std::make_pair(ADDINFO_ROOT_LABEL, &e->rootLabel),
                              std::make_pair(ADDINFO_ROOT_ICON, &e->rootIcon)})
        if (!(e->flags & flag)) {
            // Unflagged text is emptied before being flagged, so leftover content does not count
            // as a value.
            text->clear();
            e->flags |= flag;
        }
}
