// Writes the seed corpus of evlogreport's reply handling: get results that
// carry logged events (a report with a text argument, one with an encoded
// argument, an SNMP trap), the postmaster's sample get result and an error.
//
// usage: cmip_tools_make_replies_corpus DIR
#include <fstream>
#include <string>
#include <vector>

#include "qzevlog.h"
#include "svc_messages.h"

namespace {

// Builds get results in memory and writes each as one seed file, with a flag byte in front of the
// message octets. The flag byte is the one qzeRepliesOne takes off again: bit 0 asks for the
// logged times, bit 1 announces linked replies. main varies the event type and argument,
// eventResult wraps them in a six-attribute list and encodes it, and put stores the octets. The
// target directory must exist, as opening a file does not create it.
void put(const std::string& dir, const std::string& name, char flags, const svctest::Octets& b) {
    std::ofstream(dir + "/" + name, std::ios::binary) << flags << std::string(b.begin(), b.end());
}

// Has to equal EVENT_ARGUMENT_ATTRIBUTE_ID in replies.cpp; otherwise the argument is not
// recognised there and the seeds miss the argument branches.
QZcOIdType kArgument[] = {1, 2, 124, 360501, 1, 141};
QZcOIdType kSystem[] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};

// The count is passed by hand because the pointer no longer carries it; n must be the array's
// length. The arcs are not copied, so they must outlive the id.
QZcAttributeId id(const QZcOIdType* arcs, uint16_t n) {
    QZcAttributeId a{};
    a.t = QZC_GLOBAL_FORM;
    a.u.globalForm = {n, const_cast<QZcOIdType*>(arcs)};
    return a;
}

// A get result whose attribute list is one logged event.
svctest::Octets eventResult(const QZcEventType& type, const QZcValue& argument) {
    // Each buffer is 512 words, the 4096 bytes given to the encoders. They are reused by the next
    // call, which is fine because the message is already encoded into octets by then.
    static std::vector<uint64_t> bufs[3] = {std::vector<uint64_t>(512), std::vector<uint64_t>(512),
                                            std::vector<uint64_t>(512)};
    static QZcGenTime when{46, 24, 18, 7, 3, 1992, 0, 0, 0, 1};
    QZcAttribute attrs[6]{};
    QZcValue* v = nullptr;
    encode_event_type(&type, bufs[0].data(), 4096, &v);
    attrs[0] = {id(EVENT_TYPE_ATTRIBUTE_ID, 6), *v};
    QZcValue t{};
    t.t = QZC_VAL_UNIV;
    t.u.univ.t = QZC_UNIV_GENTIME;
    t.u.univ.u.timeVal = &when;
    attrs[1] = {id(EVENT_TIME_ATTRIBUTE_ID, 6), t};
    attrs[2] = {id(LOGGED_TIME_ATTRIBUTE_ID, 11), t};
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {8, kSystem};
    encode_object_class(&oc, bufs[1].data(), 4096, &v);
    attrs[3] = {id(SOURCE_OBJECT_CLASS_ATTRIBUTE_ID, 6), *v};
    static char name[] = "router1";
    QZcObjectInstance oi{};
    oi.t = QZC_OI_NONSPECIFIC;
    oi.u.nonSpecificForm = {7, reinterpret_cast<uint8_t*>(name)};
    encode_object_instance(&oi, bufs[2].data(), 4096, &v);
    attrs[4] = {id(SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID, 6), *v};
    attrs[5] = {id(kArgument, 6), argument};

    if (QZc_init_encode_buff() != 0) std::abort();
    PEIMSG m{};
    m.t = 0x4004;
    PEIGetResult* r = svctest::fresh<PEIGetResult>();
    svctest::fillResultHead(r);
    r->attributeList.n = 6;
    // The list gets allocated copies of the attributes, not pointers to the local array.
    for (int i = 0; i < 6; i++)
        if (QZc_cp_attrmalloc(&attrs[i], &r->attributeList.v[i])) std::abort();
    r->m |= 0x08;
    m.v.cmisGetResult = r;
    return svctest::encodeMessage(&m);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    QZcEventType local{}, status{}, trap{};
    local.t = QZC_LOCAL_FORM;
    local.u.localForm = 3;
    status.t = QZC_GLOBAL_FORM;
    status.u.globalForm = {11, kStatusChange};
    trap.t = QZC_SNMP_TRAP_FORM;
    static char text[] = "disk full", community[] = "public";
    QZcValue arg{};
    arg.t = QZC_VAL_OS;
    arg.u.os.t = QZC_OS_STRING;
    arg.u.os.u.string = {9, reinterpret_cast<uint8_t*>(text)};
    put(dir, "text_event", 1, eventResult(local, arg));
    // The same value becomes a number, so report_event can no longer pass it as text and has to
    // encode it.
    arg.u.os.t = QZC_OS_NUMBER;
    arg.u.os.u.number = 7;
    put(dir, "encoded_event", 2, eventResult(status, arg));
    // Five fields make up the trap argument: the numbers 2, 0 and 4242, the text "public" and an
    // empty record. The 0 and the empty record come from the zero initialisation.
    QZcValue fields[5]{};
    for (QZcValue& f : fields) f.t = QZC_VAL_OS;
    fields[0].u.os.t = fields[1].u.os.t = fields[2].u.os.t = QZC_OS_NUMBER;
    fields[0].u.os.u.number = 2;
    fields[2].u.os.u.number = 4242;
    fields[3].u.os.t = QZC_OS_STRING;
    fields[3].u.os.u.string = {6, reinterpret_cast<uint8_t*>(community)};
    fields[4].t = QZC_VAL_REC;
    QZcValue trapArg{};
    trapArg.t = QZC_VAL_REC;
    trapArg.u.rec = {0, 5, fields};
    put(dir, "trap_event", 3, eventResult(trap, trapArg));
    for (const auto& [name, octets] : svctest::sampleMessages())
        if (name == "get-result" || name == "error") put(dir, name, 0, octets);
    return 0;
}
