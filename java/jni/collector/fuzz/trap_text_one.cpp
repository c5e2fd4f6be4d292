#include "trap_text_one.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "collector_texts.h"
#include "qzsnmp_pdu.h"

int collectorTrapTextOne(const uint8_t* data, size_t size) {
    if (size > INT_MAX) return -1;
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (!pdu) return -1;
    const int rc = snmp_parse(nullptr, pdu, data, static_cast<int>(size));
    if (rc == 0) {
        // Whatever the enterprise and number, the text is composed from what
        // was decoded: it starts with the number and holds no more than the
        // bindings' values (each at most twice, as the name and in the list)
        // with their line ends and numbers.
        (void)jnicollector::ofStationEnterprise(*pdu);
        (void)jnicollector::classifyTrap(pdu->specific_type);
        const std::string text = jnicollector::trapText(*pdu);
        size_t bound = 32;
        for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable) bound += 2 * (v->val_len + 16);
        if (text.rfind(std::to_string(pdu->specific_type) + "\n", 0) != 0 || text.size() > bound) abort();
    }
    QZsnmpFreePdu(pdu);
    return rc;
}
