// The MIB compare node.
#include "comparemibdnode.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "aotlog.h"
#include "nodehost.h"
#include "nodework.h"
#include "qzmib.h"
#include "qzsnmp_api.h"
#include "qzsnmp_errors.h"
#include "qzsnmp_session.h"
#include "zrevent.h"
#include "zrtoken.h"

using nodehost::textOf;

namespace {
// Beyond this no host name or address reaches: refused, not cut.
constexpr size_t kTargetMax = 255;
constexpr int kOidMax = 512;
// Error numbers below this have a text of the library's own.
constexpr int kErrorTexts = 57;

std::string dotted(const ObjectID* oid, uint32_t length) {
    std::string out;
    for (uint32_t i = 0; i < length; ++i) {
        if (i) out += ".";
        out += std::to_string(oid[i]);
    }
    return out;
}

bool numericTag(uint8_t tag) {
    return tag == QZASN_INTEGER || tag == QZASN_UINTEGER || tag == QZASN_COUNTER || tag == QZASN_GAUGE ||
           tag == QZASN_TIMETICKS;
}

template <typename T>
bool ordered(int code, T left, T right) {
    switch (code) {
    case 0: return left == right;
    case 1: return left != right;
    case 2: return left > right;
    case 3: return left < right;
    case 4: return left >= right;
    case 5: return left <= right;
    default: return false;
    }
}

int gDeadlineMs = 5000;
// Past the Get's own deadline, the time its process is given to say so.
constexpr int kGraceMs = 2000;

// How long a request of the session waits in all before it is given up, in
// tenths of a second: the library waits one interval per transmission and
// backs off as it retransmits (doubling, then growing by the interval it had
// when it first passed 5 s).
long totalWait(long interval, int retries) {
    long total = 0;
    unsigned long i = static_cast<unsigned long>(interval), ceiling = 0;
    for (int n = 1; n <= retries + 1; ++n) {
        total += long(i);
        i = ceiling ? i + ceiling : i * 2;
        if (i > 50 && ceiling == 0) ceiling = i;
    }
    return total;
}

// Cuts the session's retries, then its time-out, until one Get ends within
// the deadline.
void boundWait(QZsnmpSession* session) {
    QZsnmpInternalSession* isp = QZsnmpFindInternal(session);
    if (isp == nullptr) return;
    const long limit = gDeadlineMs / 100 > 0 ? gDeadlineMs / 100 : 1;
    // No interval and no retries: the blocking send waits 5 s once.
    if (isp->interval == 0 && isp->retries == 0) isp->interval = 50;
    while (isp->retries > 0 && totalWait(isp->interval, isp->retries) > limit) --isp->retries;
    if (totalWait(isp->interval, isp->retries) > limit) isp->interval = limit;
}
}  // namespace

void CompareMIBDnode::setDeadlineMs(int ms) { gDeadlineMs = ms > 0 ? ms : 1; }
int CompareMIBDnode::deadlineMs() { return gDeadlineMs; }

std::string CompareMIBDnode::targetHost(EventInst* inst) {
    const std::string text = nodehost::attributeText(inst, targetAttr_);
    if (text.empty()) {
        AOT_ERROR << "CompareMIBDnode::Resolve " << *this << "Failed" << std::endl;
        AOT_ERROR << "No target node for MIB query identified" << std::endl;
        return "";
    }
    if (text.size() > kTargetMax) {
        AOT_ERROR << "CompareMIBDnode::Resolve " << *this << " target of " << text.size()
                  << " characters refused" << std::endl;
        return "";
    }
    std::string host = nodehost::hostOfText(text);
    if (host.empty())
        AOT_ERROR << "CompareMIBDnode::Resolve " << *this << " host '" << text << "' is not known" << std::endl;
    return host;
}

bool CompareMIBDnode::compareResponse(SNMPPdu* response) {
    QZsnmpVarBind* vb = response ? response->variables : nullptr;
    if (vb == nullptr) return false;
    const char* named = QZmib_get_objid_name(vb->oid, int(vb->oid_length));
    const std::string name = named ? named : "";
    const std::string numbers = dotted(vb->oid, vb->oid_length);
    AOT_TRACE(AOT_RESOLVE) << "response MIB oid:" << numbers << " textual name:" << name << std::endl;
    const std::string queried = textOf(varName_);
    const bool answers = !queried.empty() && (name.find(queried) != std::string::npos ||
                                              numbers.find(queried) != std::string::npos ||
                                              (queried[0] == '.' && queried.substr(1) == numbers));
    AOT_TRACE(AOT_RESOLVE) << "CompareMIBDnode::Resolve returnedName(" << name << (answers ? ") == " : ") != ")
                           << "queriedName(" << queried << ")" << std::endl;
    if (!answers) return false;

    const std::string configured = textOf(compareValue_);
    const bool numeric = numericTag(vb->type) && vb->val.integer != nullptr;
    std::string returned;
    int32_t returnedNumber = 0;
    if (numeric) {
        returnedNumber = *vb->val.integer;
        returned = std::to_string(returnedNumber);
    } else if ((vb->type == QZASN_OCTET_STR || vb->type == QZASN_OPAQUE) && vb->val.string) {
        returned.assign(reinterpret_cast<const char*>(vb->val.string), vb->val_len);
    } else if (vb->type == QZASN_OBJECT_ID && vb->val.objid) {
        returned = dotted(vb->val.objid, vb->val_len);
    } else if (vb->type == QZASN_IPADDRESS && vb->val.string && vb->val_len >= 4) {
        int32_t v = 0;
        std::memcpy(&v, vb->val.string, 4);
        returned = std::to_string(v);
    }
    AOT_TRACE(AOT_RESOLVE) << configured << " compare: " << compareType_ << " " << returned << std::endl;
    if (compareType_ < 0 || compareType_ > 5) {
        AOT_ERROR << "Invalid compare type in " << *this << std::endl;
        return false;
    }
    bool result;
    if (numeric) {
        result = ordered<int32_t>(compareType_, int32_t(std::strtol(configured.c_str(), nullptr, 0)), returnedNumber);
    } else if (compareType_ == 0) {
        result = configured == returned;
    } else {
        // Over the rule value's characters only, the returned text padded
        // with NULs where it is shorter.
        int c = 0;
        for (size_t i = 0; i < configured.size() && c == 0; ++i) {
            const unsigned char l = static_cast<unsigned char>(configured[i]);
            const unsigned char r = i < returned.size() ? static_cast<unsigned char>(returned[i]) : 0;
            c = l < r ? -1 : l > r ? 1 : 0;
        }
        result = ordered<int>(compareType_, c, 0);
    }
    AOT_TRACE(AOT_RESOLVE) << "value(" << configured << ") " << nodehost::compareShortForm(compareType_) << " retValue(" << returned
                           << ") evaluated to " << (result ? 1 : 0) << std::endl;
    return result;
}

bool CompareMIBDnode::resolve(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    const std::string target = targetHost(inst);
    // The Get runs beside the loop: the next event does not wait for the
    // agent, and this one goes on when the answer compares.
    const nodework::Taken t = nodework::offLoop(
        this, event, "the MIB compare of " + textOf(varName_) + " on '" + target + "'", gDeadlineMs + kGraceMs,
        [this, target] { return query(target) ? 1 : 0; },
        [this](int matched, offloop::End how) {
            const bool passed = how == offloop::End::finished && matched == 1;
            if (passed) AOT_TRACE(AOT_RESOLVE) << "CompareMIBDnode::Resolve " << *this << " = TRUE " << std::endl;
            return passed;
        });
    if (t != nodework::Taken::inPlace) return false;
    if (!query(target)) return false;
    AOT_TRACE(AOT_RESOLVE) << "CompareMIBDnode::Resolve " << *this << " = TRUE " << std::endl;
    resolveChildren(event);
    return true;
}

bool CompareMIBDnode::query(const std::string& target) {
    auto falseLine = [this] { AOT_ERROR << "CompareMIBDnode::Resolve " << *this << " = FALSE " << std::endl; };
    const std::string community = textOf(community_);
    QZsnmpSession* session =
        target.empty() ? nullptr
                       : QZsnmpOpen(community.empty() ? nullptr : community.c_str(), target.c_str(), -1, -1, 0xFFFF,
                                    0xFFFF, nullptr, nullptr);
    if (session == nullptr) {
        AOT_ERROR << "Unable to open snmp communication with " << target << std::endl;
        AOT_ERROR << QZsnmpErrno << ": QZsnmpOpen " << QZsnmpErrString(QZsnmpErrno) << std::endl;
        falseLine();
        return false;
    }
    QZsnmpPdu* request = QZsnmpCreatePdu(QZSNMP_GET_REQ);
    if (request == nullptr) {
        if (QZsnmpErrno < kErrorTexts)
            AOT_ERROR << "Unable to create PDU. " << QZsnmpErrString(QZsnmpErrno) << std::endl;
        else
            AOT_ERROR << "QZsnmpCreatePdu: Unable to create PDU" << std::endl;
        QZsnmpClose(session);
        falseLine();
        return false;
    }
    std::vector<ObjectID> oid(kOidMax);
    int count = kOidMax;
    const std::string name = textOf(varName_);
    if (QZmib_read_objid(name.c_str(), oid.data(), &count) != 0) {
        AOT_ERROR << "Error from QZmib_read_objid: " << name << " not resolved" << std::endl;
        QZsnmpFreePdu(request);
        QZsnmpClose(session);
        falseLine();
        return false;
    }
    AOT_TRACE(AOT_RESOLVE) << "MIB variable:" << name << " object ID:" << dotted(oid.data(), uint32_t(count))
                           << std::endl;
    if (QZsnmpAddNullVarBind(request, oid.data(), count) == nullptr) {
        AOT_ERROR << " QZsnmpvarbind failure: " << QZsnmpErrno << std::endl;
        QZsnmpFreePdu(request);
        QZsnmpClose(session);
        falseLine();
        return false;
    }
    boundWait(session);
    bool sent = false;
    QZsnmpPdu* response = _QZsnmpBlockingSendEx(session, request, &sent);
    if (response == nullptr) {
        if (QZsnmpErrno < kErrorTexts)
            AOT_ERROR << "Error sending request to '" << target << "': " << QZsnmpErrString(QZsnmpErrno) << std::endl;
        else
            AOT_ERROR << "Error sending request" << std::endl;
        if (!sent) QZsnmpFreePdu(request);
        QZsnmpClose(session);
        falseLine();
        return false;
    }
    bool result = false;
    if (response->error_status == 0 && compareResponse(response)) {
        result = true;
    } else {
        AOT_TRACE(AOT_RESOLVE) << "CompareMIBDnode::Resolve " << *this << " = FALSE " << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "SNMP GET operation for this MIB object failed. " << std::endl;
    }
    QZsnmpFreePdu(response);
    QZsnmpClose(session);
    return result;
}

int CompareMIBDnode::SetSig(ObjectSig& sig) {
    sig.add("CompareMIBDnode ");
    sig.add(varName_);
    return 1;
}

void CompareMIBDnode::printAddress() {
    AotLog.current() << "CompareMIBDnode Action=" << varName_ << " " << static_cast<const LabeledObject&>(*this)
                     << " compare type = " << compareType_ << " compare value = " << compareValue_ << std::endl;
}

int CompareMIBDnode::store(zrTokenString& out) {
    out.addToken(varName_);
    out.addToken(targetAttr_);
    out.addToken(int(targetFlag_));
    out.addToken(compareValue_);
    out.addToken(community_);
    out.addToken(altCompareValue_);
    out.addToken(auxTextA_);
    out.addToken(int(compareType_));
    out.addToken(auxTextB_);
    out.addToken(int(auxFlag_));
    out.addToken(getLabel());
    return 0;
}

int CompareMIBDnode::load(const zrString& data) {
    zrTokenReader r(data);
    varName_ = r.text();
    targetAttr_ = r.text();
    targetFlag_ = r.number() != 0;
    compareValue_ = r.text();
    community_ = r.text();
    altCompareValue_ = r.text();
    auxTextA_ = r.text();
    compareType_ = r.number();
    auxTextB_ = r.text();
    auxFlag_ = r.number() != 0;
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const CompareMIBDnode& node) {
    return os << "CompareMIBDnode(" << node.varName() << ")" << std::endl;
}
