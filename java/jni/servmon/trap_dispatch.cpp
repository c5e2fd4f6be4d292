#include "trap_dispatch.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdint>
#include <cstring>

namespace servmon {

const CallbackEntry kCallbacks[static_cast<int>(Callback::Count)] = {
    {Target::Servmon, "processServicePollingFileChangedTrap", "()V", Shape::None},
    {Target::Servmon, "processServmonActionTrap", "(I)V", Shape::Int},
    {Target::NodeManager, "nodeAddressChanged", "(ILjava/lang/String;)V", Shape::IntString},
    {Target::NodeManager, "nodeUp", "(I)V", Shape::Int},
    {Target::NodeManager, "nodeMarginal", "(I)V", Shape::Int},
    {Target::NodeManager, "nodeDown", "(I)V", Shape::Int},
    {Target::NodeManager, "addNode", "(I)V", Shape::Int},
    {Target::NodeManager, "deleteNode", "(I)V", Shape::Int},
    {Target::NodeManager, "manageNode", "(I)V", Shape::Int},
    {Target::NodeManager, "unmanageNode", "(I)V", Shape::Int},
    {Target::NodeManager, "forcedPoll", "(Ljava/lang/String;)V", Shape::String},
    {Target::NodeManager, "interfaceAdded", "(ILjava/lang/String;)V", Shape::IntString},
    {Target::NodeManager, "interfaceDeleted", "(ILjava/lang/String;)V", Shape::IntString},
    {Target::KohortManager, "serviceObjectManaged", "(II)V", Shape::IntInt},
    {Target::KohortManager, "serviceObjectUnmanaged", "(II)V", Shape::IntInt},
    {Target::KohortManager, "serviceObjectDeleted", "(II)V", Shape::IntInt},
    {Target::KohortManager, "objectAdded", "(ILjava/lang/String;)V", Shape::IntString},
    {Target::KohortManager, "objectRemoved", "(ILjava/lang/String;)V", Shape::IntString},
    {Target::KohortManager, "manageNodeInMemberKohorts", "(I)V", Shape::Int},
    {Target::KohortManager, "unmanageNodeInMemberKohorts", "(I)V", Shape::Int},
    {Target::KohortManager, "deleteNodeFromMemberKohorts", "(I)V", Shape::Int},
    {Target::KohortManager, "kohortDeleted", "(Ljava/lang/String;)V", Shape::String},
    {Target::KohortManager, "kohortAdded", "(Ljava/lang/String;)V", Shape::String},
    {Target::KohortManager, "forcedPollInMemberKohorts", "(Ljava/lang/String;)V", Shape::String},
};

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

bool field(const std::string& data, int n, std::string& out) {
    if (n < 1) return false;
    size_t pos = 0;
    for (int i = 1;; ++i) {
        while (pos < data.size() && isSeparator(data[pos])) ++pos;
        if (pos >= data.size()) return false;
        size_t end = pos;
        while (end < data.size() && !isSeparator(data[end])) ++end;
        if (i == n) {
            out = data.substr(pos, end - pos);
            return true;
        }
        pos = end;
    }
}

// atoi's reading (leading blanks, a sign, digits) with the value wrapped to
// 32 bits, so that an address given as an unsigned number keeps its bytes.
int leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = v * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative) v = 0u - v;
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

}  // namespace

bool extractStringFromData(const std::string& data, int n, std::string& value) { return field(data, n, value); }

bool extractIntFromData(const std::string& data, int n, int& value) {
    std::string text;
    if (!field(data, n, text)) return false;
    value = leadingInteger(text);
    return true;
}

std::string addressFromInteger(int value) {
    // The integer's bytes in memory order, read as an address in network order.
    struct in_addr a;
    std::memcpy(&a.s_addr, &value, sizeof a.s_addr);
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, text, sizeof text) ? text : "";
}

PlanResult planTrap(int specific, const std::string& nodeName, const std::string& data,
                    std::vector<PlannedCall>& calls) {
    calls.clear();
    int a = 0, b = 0;
    std::string s;
    auto call = [&](Callback c, int x = 0, int y = 0, std::string t = std::string()) {
        calls.emplace_back(c, x, y, std::move(t));
    };
    switch (specific) {
    case 50790400:
    case 50790418:
    case 50790419:
    case 58785794:
    case 58785795:
    case 58916864:
    case 58916865:
        if (!extractIntFromData(data, 2, a)) return PlanResult::BadData;
        break;
    case 50790467:
        if (!extractIntFromData(data, 1, a)) return PlanResult::BadData;
        break;
    case 58785792:
    case 58785793:
        if (!extractIntFromData(data, 3, a) || !extractStringFromData(data, 1, s)) return PlanResult::BadData;
        break;
    case 58916980:
    case 58916981:
    case 58982418:
        if (!extractIntFromData(data, 1, a) || !extractIntFromData(data, 2, b)) return PlanResult::BadData;
        break;
    case 58982419:
        if (!extractIntFromData(data, 2, a) || !extractIntFromData(data, 3, b)) return PlanResult::BadData;
        break;
    case 50790412:
    case 50790466:
        break;
    default:
        return PlanResult::Ignored;
    }
    switch (specific) {
    case 50790400: call(Callback::NodeMarginal, a); break;
    case 50790412:
        call(Callback::ForcedPoll, 0, 0, nodeName);
        call(Callback::ForcedPollInMemberKohorts, 0, 0, nodeName);
        break;
    case 50790418:
        call(Callback::ManageNode, a);
        call(Callback::ManageNodeInMemberKohorts, a);
        break;
    case 50790419:
        call(Callback::UnmanageNode, a);
        call(Callback::UnmanageNodeInMemberKohorts, a);
        break;
    case 50790466: call(Callback::ProcessServicePollingFileChangedTrap); break;
    case 50790467: call(Callback::ProcessServmonActionTrap, a); break;
    case 58785792: call(Callback::InterfaceAdded, a, 0, s); break;
    case 58785793: call(Callback::InterfaceDeleted, a, 0, s); break;
    case 58785794: call(Callback::AddNode, a); break;
    case 58785795:
        call(Callback::DeleteNodeFromMemberKohorts, a);
        call(Callback::DeleteNode, a);
        break;
    case 58916864: call(Callback::NodeUp, a); break;
    case 58916865: call(Callback::NodeDown, a); break;
    case 58916980: call(Callback::ServiceObjectManaged, a, b); break;
    case 58916981: call(Callback::ServiceObjectUnmanaged, a, b); break;
    case 58982418: call(Callback::ServiceObjectDeleted, a, b); break;
    case 58982419: call(Callback::NodeAddressChanged, a, 0, addressFromInteger(b)); break;
    }
    return PlanResult::Calls;
}

std::string variableText(const snmp_trap_infoEMS& trap, const SnmpVarBindEMS* vars, int index) {
    if (vars == nullptr || index < 0 || index >= trap.vars) return std::string();
    const SnmpVarBindEMS& v = vars[index];
    if (v.type != QZASN_OCTET_STR) return std::string();
    int len = v.val_len;
    if (len < 0) len = 0;
    if (len > QZE_MAX_VALUE) len = QZE_MAX_VALUE;
    return std::string(reinterpret_cast<const char*>(v.val.string), static_cast<size_t>(len));
}

}  // namespace servmon
