// The collection membership node.
#include "zrcollcmpdnode.h"

#include <arpa/inet.h>

#include <ostream>
#include <string>

#include "aotlog.h"
#include "nodehost.h"
#include "qzwdb.h"
#include "zrcollection.h"
#include "zrevent.h"
#include "zrtoken.h"

using nodehost::textOf;

namespace {
// Longer names are refused: no object of the database has one.
constexpr size_t kNameMax = 255;

}  // namespace

ZRCollCmpDnode::ZRCollCmpDnode(const char* objectAttribute, const char* collectionName, int32_t contains)
    : contains_(contains) {
    if (objectAttribute == nullptr) AOT_TRACE(AOT_NAMES) << "Object ID is null" << std::endl;
    if (collectionName == nullptr) AOT_TRACE(AOT_NAMES) << "Collection Name is null" << std::endl;
    attribute_ = objectAttribute ? objectAttribute : "";
    collection_ = collectionName ? collectionName : "";
}

bool ZRCollCmpDnode::resolve(EventData* event) {
    if (QZwDbInit() != 0) {
        AOT_ERROR << "ZRCollCmpDnode::resolve " << *this << "QZwDbInit Failed" << std::endl;
        AOT_ERROR << QZwErrorMsg(QZwError()) << std::endl;
        return false;
    }
    if (zrCollectionOpen() < 0) {
        AOT_ERROR << "ZRCollCmpDnode::Resolve zrCollectionOpen failed: " << zrCollectionErrorMsg(zrCollectionError())
                  << std::endl;
        zrCollectionDone();
        return false;
    }
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    const std::string attribute = textOf(attribute_);
    std::string name = nodehost::attributeText(inst, attribute_);
    AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve: Event attribute " << attribute << " value is " << name
                           << std::endl;
    QZwObjectId id = 0;
    if (name.size() > kNameMax) {
        AOT_ERROR << "ZRCollCmpDnode::Resolve " << *this << " object name of " << name.size()
                  << " characters refused" << std::endl;
    } else {
        id = QZwDbSelectionNameToObjectId(name.c_str());
        if (id == 0) {
            AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve: QZwDbSelectionNameToObjectId() failed; trying as "
                                      "hostname = "
                                   << name << std::endl;
            id = QZwDbHostnameToObjectId(name.c_str());
        }
        if (id == 0) {
            AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve: QZwDbHostnameToObjectId() failed; trying as origin = "
                                   << name << std::endl;
            if (attribute == EventInst::agentIndex) {
                name = nodehost::nameOfAddress(inst ? inst->getAttribute(EventInst::agentIndex).asUnsigned() : 0)
                           .substr(0, kNameMax);
                id = QZwDbHostnameToObjectId(name.c_str());
            }
        }
        if (id == 0) {
            AOT_ERROR << "ZRCollCmpDnode::Resolve " << *this << " Failed, no objid for attr " << attribute
                      << ", requested object = " << name << ", returned obj id = " << id << std::endl;
            AOT_ERROR << QZwErrorMsg(QZwError()) << std::endl;
        }
    }
    bool found = false;
    if (id != 0) {
        zrCollectionList* list = zrCollectionGetAllForObject(id);
        if (list) {
            for (int i = 0; i < list->count && !found; ++i) {
                const char* cname = list->collections[i].name ? list->collections[i].name : "";
                AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve Object " << id << " found in kohort " << cname
                                       << std::endl;
                found = collection_ == cname;
            }
        } else {
            AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve No collections contain " << id << " in attribute "
                                   << attribute << std::endl;
            AOT_ERROR << "ZRCollCmpDnode::Resolve: zrCollectionGetAllForObject failed with error: "
                      << zrCollectionErrorMsg(zrCollectionError()) << std::endl;
        }
        zrCollectionFreeList(list);
    }
    const bool holds = contains_ != 0 ? found : !found;
    const int rc = zrCollectionDone();
    if (id != 0 && rc < 0)
        AOT_ERROR << "ZRCollCmpDnode::Resolve zrCollectionDone failed: " << "(rc=" << rc << ") "
                  << zrCollectionErrorMsg(zrCollectionError()) << std::endl;
    if (holds) {
        AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve" << *this << "= TRUE " << std::endl;
        return resolveChildren(event);
    }
    AOT_TRACE(AOT_RESOLVE) << "ZRCollCmpDnode::Resolve" << *this << "= FALSE " << std::endl;
    return false;
}

int ZRCollCmpDnode::SetSig(ObjectSig& sig) {
    sig.add("COLLnode");
    sig.add(attribute_);
    sig.add(collection_);
    sig.add(int(contains_));
    return 1;
}

void ZRCollCmpDnode::printAddress() {
    AotLog.stream("ZRCollCmpDnode(") << getId() << ") attr=" << attribute_ << " Contains=" << contains_
                                     << " EventAttr=" << collection_ << std::endl;
}

int ZRCollCmpDnode::store(zrTokenString& out) {
    out.addToken(attribute_);
    out.addToken(collection_);
    out.addToken(int(contains_));
    out.addToken(getLabel());
    return 0;
}

int ZRCollCmpDnode::load(const zrString& data) {
    zrTokenReader r(data);
    attribute_ = r.text();
    collection_ = r.text();
    contains_ = r.number();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const ZRCollCmpDnode& node) {
    return os << "ZRCollCmpDnode(Attr: " << node.objectAttribute()
              << (node.contains() ? " contained in " : " not contained in ") << node.collectionName() << ")";
}
