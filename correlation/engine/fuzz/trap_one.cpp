/*
 * Turns one input into a PDU, an event and its first instance, then reads that instance by name,
 * by number and as text. A copy is then changed while the original lives, and printed once the
 * original's event is released, so both directions of the sharing are exercised.
 */
#include "trap_one.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "qzsnmp_pdu.h"
#include "zrevent.h"

int zrcorrTrapOne(const uint8_t* data, size_t size) {
    // Zeroed, so that freeing after a parse that stopped partway finds null pointers.
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(std::calloc(1, sizeof(QZsnmpPdu)));
    if (pdu == nullptr) return 0;
    if (snmp_parse(nullptr, pdu, data, int(size)) != 0) {
        QZsnmpFreePdu(pdu);
        return 1;
    }
    EventData* event = new EventData(new EventInst(pdu));
    ZR_REF(event, "fuzz");
    EventInst* inst = event->eventInst(0);
    for (const char* name : {EventInst::enterpriseIndex, EventInst::genericIndex, EventInst::specificIndex,
                             EventInst::agentIndex, EventInst::timestampIndex, EventInst::communityIndex,
                             EventInst::eventCategory, EventInst::eventSource, EventInst::eventSeverity})
        (void)inst->getAttribute(name).asString();
    int bindings = 0;
    for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable) ++bindings;
    // Numbers start at 1 and run one past the last binding: with two bindings, "1", "2" and "3"
    // are asked for, the last having no binding behind it.
    for (int i = 1; i <= bindings + 1; ++i) (void)inst->getAttribute(std::to_string(i).c_str());
    std::ostringstream out;
    out << *inst;
    (void)inst->attributeValuesText();

    // A copy shares the PDU and the records; its change is its own.
    EventInst* copy = new EventInst(*inst);
    ZR_REF(copy, "fuzz");
    // Must be read before the copy changes, as the comparison below relies on it.
    AttrValue before = inst->getAttribute(EventInst::genericIndex);
    copy->setAttribute(EventInst::genericIndex, -77);
    if (!(inst->getAttribute(EventInst::genericIndex) == before) ||
        copy->getAttribute(EventInst::genericIndex).asLong() != -77)
        std::abort();
    ZR_UNREF(event, "fuzz");
    std::ostringstream again;
    again << *copy;  // the original's release left the copy whole
    ZR_UNREF(copy, "fuzz");
    return 0;
}
