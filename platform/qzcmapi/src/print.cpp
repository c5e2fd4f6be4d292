// QZcPrintParms and QZcPrintFree: a failed call's parameters as text lines
// for the API's error trace.
//
// The parameters are those of a call that failed, possibly because one of
// them is bad, so the lines follow as few pointers as they can: a record's
// own fields and at most one level below (an object's class and instance);
// octet strings are given by length only, since community names and access
// data are among them.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qzcmapi.h"

namespace {

// Formats a call's parameters as text lines and gives the caller a vector of buffer descriptors
// over them. QZcPrintParms writes a line for each field of the print data that is set, with small
// helpers making the text. Lines, descriptors and the room for the caller's header live in one
// heap object held by the file-wide pointer current, so only one result exists at a time, and the
// next QZcPrintParms or QZcPrintFree ends it. The pointer has no lock, so calls and use of the
// vector must not overlap between threads.
struct Formatted {
    // Entry 0 of vec points here and starts with length 0.
    char first[QZC_PRINT_FIRST_ROOM];
    // Must not change once vec is filled: vec holds the c_str() pointers, and a short string keeps
    // its text inside the string object, which moves when the vector grows.
    std::vector<std::string> lines;
    std::vector<vector_buf_type> vec;
};

// Owns the result last handed out, or is null when there is none.
Formatted* current = nullptr;

std::string num(long v) { return std::to_string(v); }

std::string oidText(const QZcObjectId& id) {
    // Without arcs, a nonzero length is a contradiction in the caller's data and is shown apart
    // from a plainly empty identifier.
    if (!id.id) return id.length ? "(null arcs)" : "(empty)";
    std::string s;
    // The length may itself be the bad parameter, so at most 64 arcs are read. An identifier of 70
    // arcs shows the first 64 and then "...(70 arcs)".
    for (unsigned i = 0; i < id.length && i < 64; i++) s += (i ? "." : "") + std::to_string(id.id[i]);
    if (id.length > 64) s += "...(" + num(id.length) + " arcs)";
    return s;
}

std::string formText(const QZcObjectClass* c) {
    if (!c) return "(null)";
    if (c->t == QZC_GLOBAL_FORM) return "global " + oidText(c->u.globalForm);
    if (c->t == QZC_LOCAL_FORM) return "local " + num(c->u.localForm);
    if (c->t == QZC_SNMP_TRAP_FORM) return "snmp trap";
    // With an unknown form there is no telling which union member is set, so only the form's
    // number is shown.
    return "form " + num(c->t);
}

std::string instanceText(const QZcObjectInstance* oi) {
    if (!oi) return "(null)";
    // Both name forms are read through u.dn, and only the count is used; the pointers to the RDNs
    // are not followed.
    if (oi->t == QZC_OI_DN || oi->t == QZC_OI_LOCALDN)
        return std::string(oi->t == QZC_OI_DN ? "dn" : "local dn") + " of " + num(oi->u.dn.n) + " rdns";
    if (oi->t == QZC_OI_NONSPECIFIC) return "non-specific of " + num(oi->u.nonSpecificForm.length) + " octets";
    return "form " + num(oi->t);
}

std::string objectText(const QZcObject* o) {
    if (!o) return "(null)";
    return "class " + formText(o->oc) + ", instance " + instanceText(o->oi);
}

// Describes the outermost value only. Members of a record, the content of a tag and the octets of
// an encoded value are not visited, so a broken tree below does no harm here.
std::string valueText(const QZcValue* v) {
    if (!v) return "(null)";
    switch (v->t) {
        case QZC_VAL_OS: {
            const QZcObjectSyntax& os = v->u.os;
            switch (os.t) {
                case QZC_OS_NUMBER: return "integer " + num(os.u.number);
                case QZC_OS_COUNTER: return "counter " + num(os.u.counter);
                case QZC_OS_GAUGE: return "gauge " + num(os.u.gauge);
                case QZC_OS_TICKS: return "ticks " + num(os.u.ticks);
                case QZC_OS_STRING: return "octet string of " + num(os.u.string.length) + " octets";
                case QZC_OS_ARBITRARY: return "opaque of " + num(os.u.arbitrary.length) + " octets";
                case QZC_OS_OBJECT: return "object identifier " + oidText(os.u.object);
                case QZC_OS_ADDRESS: return "address form " + num(os.u.address.t);
                case QZC_OS_EMPTY: return "null";
                default: return "object syntax form " + num(os.t);
            }
        }
        case QZC_VAL_SYSID: return "system id form " + num(v->u.sysid.t);
        case QZC_VAL_ANY: return "encoded value of " + num(v->u.any.len) + " octets";
        case QZC_VAL_REC: return std::string(v->u.rec.t == 0 ? "sequence" : "set") + " of " + num(v->u.rec.n);
        case QZC_VAL_TAG:
            return "tag class " + num(v->u.tag.asn1Class) + " number " + num(v->u.tag.asn1ClassNumber) +
                   (v->u.tag.implicitFlag ? " implicit" : " explicit");
        case QZC_VAL_UNIV: return "universal form " + num(v->u.univ.t);
        default: return "form " + num(v->t);
    }
}

std::string cntlText(const QZcPDUCntl* c) {
    if (!c) return "(null)";
    const auto& m = c->u.msg;
    return "len_read " + num(m.len_read) + ", fu_type " + num(m.fu_type) + ", primitive " + num(m.primitive) +
           ", cnfmode " + num(m.cnfmode) + ", stack " + num(m.stack) + ", req_id " + num(m.req_id) + ", linked " +
           num(m.linked) + ", source form " + num(m.addr.t) + ", subsysid " + num(m.subsysid) + ", error " +
           num(m.error) + ", log_instance " + num(m.log_instance);
}

std::string vvText(QZcOpParmsPair* const* vv) {
    if (!vv) return "(null)";
    // The parameter is a pointer to the caller's vector pointer, so either level can be null, and
    // the two texts tell them apart.
    if (!*vv) return "(null vector)";
    std::string s = "keywords";
    // A vector without its end mark is among the faults traced; stop early.
    for (int i = 0; i < 64; i++) {
        int kw = (*vv)[i].keyword;
        // Keyword 0 ends the vector. Keywords 5 and 9, the second without a variable, give
        // "keywords 5 9(null)"; a 0 in first place gives "keywords (none)".
        if (kw == 0) return s + (i ? "" : " (none)");
        s += " " + num(kw) + ((*vv)[i].variable ? "" : "(null)");
    }
    return s + " ...";
}

template <class T>
std::string intText(const T* p) {
    // Widening to long lets one function serve the different integer types the print data points
    // to.
    return p ? num(static_cast<long>(*p)) : "(null)";
}

// Shows the address itself and never reads what is there.
std::string addrText(const void* p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

}  // namespace

extern "C" int QZcPrintParms(const QZcPrintData* pd, vector_buf_type** vector) {
    // Comes before the argument check, so the previous result is gone even when this call returns
    // -1.
    QZcPrintFree();
    if (!vector) return -1;
    try {
        Formatted* f = new Formatted();
        // Registered before any line is built, so that the handler below can free a half-built
        // result when memory runs out.
        current = f;
        std::memset(f->first, 0, sizeof f->first);
        auto line = [&](const char* name, const std::string& text) {
            f->lines.push_back(std::string("         ") + name + ": " + text + "\n");
        };
        if (pd) {
            if (pd->fu) line("function", intText(pd->fu));
            if (pd->primitive) line("primitive", intText(pd->primitive));
            // Follows one pointer to get the buffer's address; the message octets are not touched.
            if (pd->msgbuff) line("message buffer", addrText(*pd->msgbuff));
            if (pd->msgbuff_len) line("message length", intText(pd->msgbuff_len));
            if (pd->cntl) line("control", cntlText(pd->cntl));
            if (pd->decode_buff) line("decode buffer", addrText(*pd->decode_buff));
            if (pd->decode_buff_len) line("decode buffer length", intText(pd->decode_buff_len));
            if (pd->base_object) line("base object", objectText(pd->base_object));
            if (pd->mngd_obj) line("managed object", objectText(pd->mngd_obj));
            if (pd->create_obj)
                line("create object", "class " + formText(pd->create_obj->oc) + ", form " + num(pd->create_obj->t) +
                                          ", instance " + instanceText(pd->create_obj->oi));
            if (pd->mod_list) line("modification list", addrText(pd->mod_list));
            if (pd->mode) line("mode", intText(pd->mode));
            if (pd->event_type) line("event type", formText(pd->event_type));
            if (pd->action_type) line("action type", formText(pd->action_type));
            if (pd->vvector) line("vector", vvText(pd->vvector));
            if (pd->varbindlist) line("variable bindings", num(pd->varbindlist->n));
            if (pd->community) line("community", "of " + num(pd->community->length) + " octets");
            if (pd->error_status) line("error status", intText(pd->error_status));
            if (pd->error_index) line("error index", intText(pd->error_index));
            if (pd->value) line("value", valueText(pd->value));
            if (pd->attribute)
                line("attribute", "id " + formText(&pd->attribute->attributeId) + ", value " +
                                      valueText(&pd->attribute->attributeValue));
        }
        // Entry 0 for the caller's header, the lines, then room for the
        // caller's text line and the end mark.
        f->vec.assign(1 + f->lines.size() + 2, vector_buf_type{nullptr, 0});
        f->vec[0].bufptr = f->first;
        // Runs only after the last line has been added, as the pointers taken here would not
        // survive further growth of lines.
        for (size_t i = 0; i < f->lines.size(); i++) {
            f->vec[1 + i].bufptr = f->lines[i].c_str();
            f->vec[1 + i].buflen = static_cast<int>(f->lines[i].size());
        }
        *vector = f->vec.data();
        // The count covers the header entry and the lines, and is also the index of the first free
        // entry. Two lines make a vector of five entries and a result of 3, with entries 3 and 4
        // still null.
        return static_cast<int>(1 + f->lines.size());
    } catch (const std::bad_alloc&) {
        QZcPrintFree();
        return -1;
    }
}

extern "C" void QZcPrintFree(void) {
    // Deleting null does nothing, so a call without a result is harmless. Clearing the pointer
    // afterwards keeps a second call from deleting the same object again; any vector handed out
    // earlier is invalid from here on.
    delete current;
    current = nullptr;
}
