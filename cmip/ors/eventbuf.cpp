/*
 * Builds the three update events and sends each to the slaves on a target list. A send method
 * arranges its texts as a nested value and passes it to blastEvent, which encodes it once and then
 * addresses one action request per target. The value's texts stay alive in a local Texts until
 * blastEvent returns. Nothing is queued, so a slave added later does not get earlier events from
 * here.
 */
#include "eventbuf.h"

#include <cstring>

#include "master_requests.h"
#include "peers.h"
#include "orslog.h"
#include "pmlink.h"
#include "regsvcd.h"

ORSeventbuf* G_eb = nullptr;

namespace {

QZcOIdType kSlaveClassArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 18};
QZcOIdType kSlaveNameArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 35};

// Texts for one event's value; they live until it is encoded.
struct Texts {
    // A list keeps its strings in place as more are added, so a value made earlier can go on
    // pointing to its text; a vector could move them.
    std::list<std::string> keep;
    QZcValue text(const std::string& s) {
        keep.emplace_back();
        return textValue(s, &keep.back());
    }
};

}  // namespace

ORSeventbuf::ORSeventbuf(int timeout, int chunk) : timeout_(timeout), chunk_(chunk) {}

void ORSeventbuf::addNewTarget(const std::string& name) { targets_.push_front(name); }

// Removes the first match only, so a name added twice stays a target once. A name not on the list
// is merely traced.
void ORSeventbuf::delOldTarget(const std::string& name) {
    for (auto it = targets_.begin(); it != targets_.end(); ++it)
        if (*it == name) {
            targets_.erase(it);
            return;
        }
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 0);
}

void ORSeventbuf::sendNEevent(const std::string& checksum, const std::string& line) {
    Texts t;
    // The line sits in a sequence of its own, so the value reads {checksum, {line}}.
    QZcValue lines[1] = {t.text(line)};
    QZcValue top[2] = {t.text(checksum), sequenceValue(lines, 1)};
    QZcValue v = sequenceValue(top, 2);
    blastEvent(&v, ORS_ACT_NE_EVENT);
}

void ORSeventbuf::sendDEevent(const std::string& checksum, const std::string& time, const std::string& line) {
    Texts t;
    // One level deeper than a new entry: {checksum, {{line, time}}}, the line before its time.
    QZcValue pair[2] = {t.text(line), t.text(time)};
    QZcValue pairs[1] = {sequenceValue(pair, 2)};
    QZcValue top[2] = {t.text(checksum), sequenceValue(pairs, 1)};
    QZcValue v = sequenceValue(top, 2);
    blastEvent(&v, ORS_ACT_DE_EVENT);
}

void ORSeventbuf::sendNMevent(const std::string& master) {
    Texts t;
    QZcValue v = t.text(master);
    blastEvent(&v, ORS_ACT_NEW_MASTER);
}

void ORSeventbuf::blastEvent(const QZcValue* value, int actionType) {
    QZcAnyType info{};
    // A value that cannot be encoded is logged and dropped for all targets; the callers are not
    // told.
    if (encode_any(&info, value) != 0) {
        ORS_LOG(WARNING, 20, "ORSeventbuf::blastEvent");
        return;
    }
    std::string identity = std::string("MASTER") + G_MyHostName;
    QZcExternal ac = accessControl(identity);
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {11, kSlaveClassArcs};
    for (const std::string& name : targets_) {
        // Copied because the attribute value takes a pointer to writable octets. The length given
        // leaves out the terminating null.
        std::string node = name;
        QZcRelativeDistinguishedName rdn{};
        rdn.n = 1;
        rdn.ava[0].attributeType = {11, kSlaveNameArcs};
        rdn.ava[0].attributeValue.t = QZC_VAL_UNIV;
        rdn.ava[0].attributeValue.u.univ.t = QZC_UNIV_IA5;
        rdn.ava[0].attributeValue.u.univ.u.string.length = static_cast<int32_t>(node.size());
        rdn.ava[0].attributeValue.u.univ.u.string.value = reinterpret_cast<uint8_t*>(&node[0]);
        QZcObjectInstance oi{};
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &rdn;
        QZcObject object{&oc, &oi};
        OrsDestination dest(node);
        // The list holds pointers to locals of this function and this turn of the loop, so they
        // must outlive the call below. The zero keyword ends it.
        QZcOpParmsPair vv[4] = {{QZC_KW_ACCESS_CONTROL, reinterpret_cast<QZcOpVarType>(&ac)},
                                {QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                                {QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(&dest.to)},
                                {0, nullptr}};
        send_nc_action_request(&object, actionType, vv);
    }
}
