// The object-database field nodes and the settings they share.
#include "zrfielddnodes.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "aotlog.h"
#include "eventattrdnode.h"
#include "nodehost.h"
#include "qznamecache.h"
#include "qzwdb.h"
#include "zrevent.h"
#include "zrtoken.h"

using nodehost::textOf;

namespace {
std::string cut(const std::string& s) { return s.substr(0, ZRFieldSettings::kNameMax); }

std::string agentHostName(EventInst* inst) {
    return nodehost::nameOfAddress(inst ? inst->getAttribute(EventInst::agentIndex).asUnsigned() : 0);
}

// A host's official name from the name cache, never waiting for the
// resolver: empty when it has none, or none yet (*notYet then says so).
std::string officialName(const std::string& name, bool* notYet = nullptr) {
    std::string official;
    const QZnameCache::Host h = QZnameCacheShared().findHost(name, &official);
    if (notYet) *notYet = h == QZnameCache::Host::notYet;
    return h == QZnameCache::Host::known ? official : "";
}

// The library's texts are the caller's to free.
struct Owned {
    char* p;
    ~Owned() { std::free(p); }
};

struct FieldInfo {
    QZwFieldInfo* info;
    ~FieldInfo() {
        if (info) QZwDbFreeFieldInfo(info);
    }
};

void errorLine() { AOT_TRACE(AOT_RESOLVE) << QZwErrorMsg(QZwError()) << std::endl; }

}  // namespace

// ---- the shared settings --------------------------------------------------

ZRFieldSettings::ZRFieldSettings(bool isCompare)
    : reservedFlag1(isCompare), reservedFlag2(isCompare), compare(isCompare) {}

ZRFieldSettings::Target ZRFieldSettings::resolveTargetObject(EventData* event) const {
    Target t;
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    if (oidFromAgentAddr) {
        t.name = agentHostName(inst);
    } else {
        if (oidAttr.length() == 0) {
            t.failure = NoSource;
            return t;
        }
        const std::string T = cut(nodehost::attributeText(inst, oidAttr));
        if (T.empty()) {
            if (!compare) {
                t.failure = Undetermined;
                return t;
            }
            const std::string own = textOf(oidAttr);
            t.name = officialName(own);
            if (t.name.empty()) t.name = own;
        } else if (T.find('.') != std::string::npos) {
            in_addr a{};
            if (inet_pton(AF_INET, T.c_str(), &a) == 1) {
                t.name = nodehost::nameOfAddress(a.s_addr);
            } else {
                bool notYet = false;
                t.name = officialName(T, &notYet);
                if (t.name.empty()) {
                    if (compare) {
                        if (notYet)
                            AOT_ERROR << "ZRFldCmpDnode::Resolve no answer yet for '" << T << "'" << std::endl;
                        else
                            AOT_ERROR << "ZRFldCmpDnode::Resolve gethostbyname failed for '" << T << "'" << std::endl;
                        AOT_ERROR << "defaulting agent address to " << T << std::endl;
                    }
                    t.name = T;
                }
            }
        } else {
            t.name = nodehost::nameOfAddress(inst ? inst->getAttribute(oidAttr).asUnsigned() : 0);
        }
        if (t.name.empty() || t.name == "0.0.0.0") t.name = T;
    }
    t.name = cut(t.name);
    if (compare) AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve   target host: " << t.name << std::endl;
    t.id = QZwDbSelectionNameToObjectId(t.name.c_str());
    if (t.id == 0) t.id = QZwDbHostnameToObjectId(t.name.c_str());
    if (t.id == 0) t.failure = NoObject;
    return t;
}

ZRFieldSettings::Value ZRFieldSettings::sourceValueText(EventData* event, const Target& target) const {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    Value v;
    if (value.length()) {
        v.text = textOf(value);
        v.source = Literal;
    } else if (wordIndex != 0) {
        v.text = textOf(nthWord(zrcString(nodehost::attributeText(inst, attrName).c_str()), wordIndex));
        v.source = Word;
    } else if (attrName == EventInst::agentIndex) {
        v.source = Origin;
        if (oidFromAgentAddr) {
            v.text = target.name;
        } else {
            v.text = cut(agentHostName(inst));
            v.lookedUp = true;
        }
    } else if (attrName.length()) {
        v.text = nodehost::attributeText(inst, attrName);
        v.source = Attribute;
    } else if (fromEnterprise) {
        v.text = nodehost::attributeText(inst, zrString(EventInst::enterpriseIndex));
        v.source = Enterprise;
    } else {
        v.text = compare ? nodehost::attributeText(inst, zrString(EventInst::genericIndex)) : " ";
        v.source = Default;
    }
    return v;
}

void ZRFieldSettings::setAttrNameAndWord(const char* typed) {
    const std::string t = typed ? typed : "";
    const size_t dot = t.find('.');
    if (dot == std::string::npos) {
        attrName = t.c_str();
        wordIndex = 0;
        return;
    }
    attrName = t.substr(0, dot).c_str();
    wordIndex = int32_t(std::strtol(t.c_str() + dot + 1, nullptr, 10));
}

void ZRFieldSettings::clear() {
    value = "";
    attrName = "";
    if (!compare) oidAttr = "";
    fromEnterprise = false;
    wordIndex = 0;
    reservedFlag1 = reservedFlag2 = compare;
    if (!compare) oidFromAgentAddr = false;
}

void ZRFieldSettings::store(zrTokenString& out, const char* label, bool withCompare) const {
    out.addToken(fieldName);
    out.addToken(value);
    out.addToken(attrName);
    out.addToken(int(fromEnterprise));
    out.addToken(int(reservedFlag1));
    out.addToken(int(reservedFlag2));
    out.addToken(int(oidFromAgentAddr));
    out.addToken(oidAttr);
    if (withCompare) out.addToken(int(compareType));
    out.addToken(label ? label : "");
    out.addToken(int(wordIndex));
}

zrcString ZRFieldSettings::load(const zrString& data, bool withCompare) {
    zrTokenReader r(data);
    fieldName = r.text();
    value = r.text();
    attrName = r.text();
    fromEnterprise = r.number() != 0;
    reservedFlag1 = r.number() != 0;
    reservedFlag2 = r.number() != 0;
    oidFromAgentAddr = r.number() != 0;
    oidAttr = r.text();
    if (withCompare) compareType = r.number();
    zrcString label = r.text();
    wordIndex = r.number();
    return label;
}

// ---- the set node ---------------------------------------------------------

SetZRFieldDnode::SetZRFieldDnode(const char* fieldName, const char* value) : s_(false) {
    s_.fieldName = fieldName ? fieldName : "";
    s_.value = value ? value : "";
}

bool SetZRFieldDnode::resolve(EventData* event) {
    AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::resolve " << *this;
    if (QZwDbInit() != 0) {
        AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::resolve " << *this << "QZwDbInit Failed" << std::endl;
        errorLine();
        return false;
    }
    const std::string field = textOf(s_.fieldName);
    const QZwFieldId fid = QZwDbFieldNameToFieldId(field.c_str());
    FieldInfo info{fid ? QZwDbGetFieldInfo(fid) : nullptr};
    // The database must define "IsCorrelate", whichever field is written.
    if (fid == 0 || info.info == nullptr || QZwDbFieldNameToFieldId("IsCorrelate") == 0) {
        AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::resolve " << *this << "Failed" << std::endl;
        errorLine();
        return false;
    }
    const ZRFieldSettings::Target target = s_.resolveTargetObject(event);
    switch (target.failure) {
    case ZRFieldSettings::NoSource:
        AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::Resolve " << *this << "Failed" << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "No Oid Source identified" << std::endl;
        return false;
    case ZRFieldSettings::Undetermined:
        AOT_TRACE(AOT_RESOLVE) << "SetZRFDnode::Resolve Oid source could not be determined " << std::endl;
        errorLine();
        return false;
    case ZRFieldSettings::NoObject:
        AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::Resolve " << *this << "Failed" << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "Could not determine object id for " << target.name << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "QZwErrorMessage returned = " << QZwErrorMsg(QZwError()) << std::endl;
        return false;
    case ZRFieldSettings::None:
        break;
    }
    const ZRFieldSettings::Value v = s_.sourceValueText(event, target);
    static const char* const endings[] = {"' (from literal value)", "' (from attrName.wordlist)", "' (from Origin)",
                                          "' (from attrName)",      "' (from enterprise)",         "' (default)"};
    if (v.lookedUp) AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::Resolve Origin name is " << v.text << std::endl;
    AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::Resolve field_data='" << v.text << endings[v.source] << std::endl;
    int rc = -1;
    const char* call = nullptr;
    std::string shown = v.text;
    switch (info.info->field_type) {
    case qzwStringField:
        rc = QZwDbSetFieldStringValue(target.id, fid, v.text.c_str());
        call = "QZwDbSetFieldStringValue(OID=";
        break;
    case qzwEnumField:
        rc = QZwDbSetFieldEnumByName(target.id, fid, v.text.c_str());
        call = "QZwDbSetFieldEnumByName(OID=";
        break;
    case qzwBooleanField: {
        const int b = v.text == "true" || v.text == "TRUE" || v.text == "True" || v.text == "1";
        rc = QZwDbSetFieldBooleanValue(target.id, fid, b);
        call = "QZwDbSetFieldBooleanValue(OID=";
        shown = std::to_string(b);
        break;
    }
    default:
        break;  // integer fields are not written
    }
    if (call)
        AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::resolve " << call << target.id << ", FID=" << fid
                               << ", value= " << shown << " )" << std::endl;
    if (rc != 0) {
        AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::resolve " << *this << "QZwDbSetField Failed" << std::endl;
        errorLine();
        return false;
    }
    AOT_TRACE(AOT_RESOLVE) << "SetZRFieldDnode::resolve " << *this << " = TRUE" << std::endl;
    resolveChildren(event);
    return true;
}

int SetZRFieldDnode::SetSig(ObjectSig& sig) {
    sig.add("SetZRFieldDnode ");
    sig.add(s_.fieldName);
    return 1;
}

void SetZRFieldDnode::printAddress() {
    AotLog.current() << "SetZRFieldDnode(" << getId() << ") Action=" << s_.fieldName << " " << std::endl;
}

int SetZRFieldDnode::store(zrTokenString& out) {
    s_.store(out, getLabel(), false);
    return 0;
}

int SetZRFieldDnode::load(const zrString& data) {
    setLabel(s_.load(data, false));
    return 0;
}

std::ostream& operator<<(std::ostream& os, const SetZRFieldDnode& node) {
    const ZRFieldSettings& s = node.settings();
    os << "SetZRFieldDnode(fieldname=" << s.fieldName;
    if (s.oidFromAgentAddr)
        os << ", oidfromagentaddr";
    else if (s.oidAttr.length())
        os << ", oidfromAttr=" << s.oidAttr;
    else
        os << ", no source";
    if (s.value.length())
        os << ", value=" << s.value;
    else if (s.attrName.length())
        os << ", attrName=" << s.attrName;
    else if (s.fromEnterprise)
        os << ", enterprose";
    else
        os << ", no value ";
    return os << ")" << std::endl;
}

// ---- the compare node -----------------------------------------------------

ZRFldCmpDnode::ZRFldCmpDnode(const char* fieldName, const char* value, int32_t compareType) : s_(true) {
    if (fieldName == nullptr) AOT_TRACE(AOT_NAMES) << "field name is null" << std::endl;
    if (value == nullptr) AOT_TRACE(AOT_NAMES) << "field value is null" << std::endl;
    s_.fieldName = fieldName ? fieldName : "";
    s_.value = value ? value : "";
    s_.compareType = compareType;
}

bool ZRFldCmpDnode::resolve(EventData* event) {
    if (QZwDbInit() != 0) {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve " << *this << "QZwDbInit Failed" << std::endl;
        errorLine();
        return false;
    }
    const ZRFieldSettings::Target target = s_.resolveTargetObject(event);
    if (target.failure == ZRFieldSettings::NoSource) {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve " << *this << "Failed" << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "No Oid Source identified" << std::endl;
        return false;
    }
    if (target.failure != ZRFieldSettings::None) {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve " << *this << " Failed" << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "Could not determine object id for " << target.name << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "QZwErrorMessage returned = " << QZwErrorMsg(QZwError()) << std::endl;
        return false;
    }
    const std::string field = textOf(s_.fieldName);
    const QZwFieldId fid = QZwDbFieldNameToFieldId(field.c_str());
    if (fid == 0) {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve" << *this << "= FALSE, Field does not exist " << std::endl;
        return false;
    }
    FieldInfo info{QZwDbGetFieldInfo(fid)};
    auto readFailed = [this] {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve " << *this << "Failed" << std::endl;
        errorLine();
        return false;
    };
    if (info.info == nullptr) return readFailed();
    std::string X;
    switch (info.info->field_type) {
    case qzwIntField: {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve  field type= qzwIntField" << std::endl;
        const int n = QZwDbGetFieldIntegerValue(target.id, fid);
        if (n == -1) return readFailed();
        X = std::to_string(n);
        break;
    }
    case qzwBooleanField: {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve  field type= qzwBooleanField" << std::endl;
        int b = QZwDbGetFieldBooleanValue(target.id, fid);
        const int err = QZwError();
        if (err != 0 && err != QZW_ERR_NO_SUCH_FIELD && err != QZW_ERR_NO_VALUE) return readFailed();
        if (err != 0) {
            AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve boolean field not on object. Defaulting to FALSE."
                                   << std::endl;
            b = 0;
        }
        X = b ? "TRUE" : "FALSE";
        break;
    }
    case qzwStringField: {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve  field type= qzwStringField" << std::endl;
        Owned text{QZwDbGetFieldStringValue(target.id, fid)};
        if (text.p == nullptr) {
            const int err = QZwError();
            if (err != QZW_ERR_NO_SUCH_FIELD && err != QZW_ERR_NO_VALUE) return readFailed();
            AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve string field not on object. Defaulting to empty string."
                                   << std::endl;
        } else {
            X = text.p;
        }
        break;
    }
    case qzwEnumField: {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve  field type= qzwEnumField" << std::endl;
        Owned name{QZwDbGetFieldEnumByName(target.id, fid)};
        if (name.p == nullptr) return readFailed();
        X = name.p;
        break;
    }
    default:
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve " << *this << "Failed" << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "Unknown fieldtype: " << info.info->field_type << std::endl;
        return false;
    }
    const ZRFieldSettings::Value v = s_.sourceValueText(event, target);
    const char* S = nodehost::compareShortForm(s_.compareType);
    switch (v.source) {
    case ZRFieldSettings::Literal:
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve  field value= '" << X << "'  Literal Value='" << v.text
                               << "' compareType=" << S << std::endl;
        break;
    case ZRFieldSettings::Word:
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve field value= '" << X << "' Event Attr(" << s_.attrName
                               << "." << s_.wordIndex << ") = '" << v.text << "' compareType=" << S << std::endl;
        break;
    case ZRFieldSettings::Origin:
        if (v.lookedUp) AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve Origin name is " << v.text << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve field value ='" << X << "' (from Origin)  compareType=" << S
                               << std::endl;
        break;
    case ZRFieldSettings::Attribute:
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve field value= '" << X << "' Event Attr(" << s_.attrName
                               << ") = '" << v.text << "' compareType=" << S << std::endl;
        break;
    default:
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve field value= '" << X << "'  Event Attr("
                               << (v.source == ZRFieldSettings::Enterprise ? EventInst::enterpriseIndex
                                                                           : EventInst::genericIndex)
                               << ") = '" << v.text << "' compareType=" << S << std::endl;
        break;
    }
    // Bytes as unsigned values, in order: every value compares as text.
    const int R = std::strcmp(X.c_str(), v.text.c_str());
    const int c = s_.compareType;
    const bool holds = (R == 0 && (c == 0 || c == 4 || c == 5)) || (R > 0 && (c == 1 || c == 2 || c == 4)) ||
                       (R < 0 && (c == 1 || c == 3 || c == 5));
    if (holds) {
        AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve" << *this << "= TRUE " << std::endl;
        return resolveChildren(event);
    }
    AOT_TRACE(AOT_RESOLVE) << "ZRFldCmpDnode::Resolve" << *this << "= FALSE " << std::endl;
    return false;
}

int ZRFldCmpDnode::SetSig(ObjectSig& sig) {
    sig.add("ZRFDnode");
    sig.add(s_.fieldName);
    sig.add(s_.value);
    return 1;
}

void ZRFldCmpDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "ZRFldCmpDnode(" << getId() << ") global=" << s_.fieldName << " Compare=" << s_.compareType;
    if (s_.attrName.length())
        os << " EventAttr=" << s_.attrName;
    else
        os << " Value=" << s_.value;
    os << std::endl;
}

int ZRFldCmpDnode::store(zrTokenString& out) {
    s_.store(out, getLabel(), true);
    return 0;
}

int ZRFldCmpDnode::load(const zrString& data) {
    setLabel(s_.load(data, true));
    return 0;
}

std::ostream& operator<<(std::ostream& os, const ZRFldCmpDnode& node) {
    return os << "ZRFldCmpDnode(Attr:" << node.settings().fieldName << EventAttrDnode::compareWord(node.compareType())
              << node.settings().value << ")";
}
