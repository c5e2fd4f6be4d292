/*
 * Prints class records in the form of OBJECT CLASS definitions. Clauses without values are left
 * out, except REGISTERED AS, which is printed in every case. Commas join the values of a clause
 * and a semicolon ends it, and the empty line after each class is what the parser takes as the end
 * of a definition.
 */
#include "oc_listing.h"

namespace {

void listOid(FILE* out, const oid_value& o) {
    fputs(" {", out);
    // The blank goes before every number but the first: 1, 3 and 6 come out as {1 3 6}.
    for (int i = 0; i < o.count; ++i) fprintf(out, i ? " %u" : "%u", static_cast<unsigned>(o.ids[i]));
    fputs("} ", out);
}

// OCTETSTRING and OBJECTID have no listed name: such a listing is not taken
// back by the parser.
const char* listedSyntax(int code) {
    switch (code) {
    case 2:
        return "  INTEGER";
    case 40:
        return " IPADDRESS";
    case 100:
        return "  PRINTSTRING";
    case 140:
        return "  NETADDRESS";
    default:
        return " Unknown syntax ";
    }
}

}  // namespace

void oc_list_class(FILE* out, const oc_template* rec) {
    fprintf(out, "%s OBJECT CLASS \n", rec->name);
    // The flag decides first, because the parser resets it for each definition but leaves the list
    // pointer alone; a clause that failed before its first value has an empty list.
    if (rec->has_dist_attrs && rec->dist_attrs && rec->dist_attrs->first) {
        fputs("  DISTINGUISHING ATTRIBUTES   ", out);
        for (const oc_attr* a = rec->dist_attrs->first; a; a = a->next) {
            if (a != rec->dist_attrs->first) fprintf(out, "%15s", "");
            listOid(out, a->oid);
            fputs(listedSyntax(a->syntax), out);
            fputs(a->next ? " ,\n" : " ;\n", out);
        }
    }
    if (rec->attr_count != 0) {
        fputs("  ATTRIBUTES   ", out);
        for (const oc_attr* a = rec->attrs; a; a = a->next) {
            if (a != rec->attrs) fprintf(out, "%15s", "");
            listOid(out, a->oid);
            fputs(a->next ? " ,\n" : ";\n", out);
        }
    }
    if (rec->snmp_da_count != 0) {
        fputs("  SNMP DISTINGUISHING ATTRIBUTES ", out);
        for (int i = 0; i < rec->snmp_da_count; ++i) {
            if (i) fprintf(out, "%17s", "");
            // The blank before the closing brace is accepted on reading, since parse_value passes
            // over the empty word it causes.
            fprintf(out, " {%u }", static_cast<unsigned>(rec->snmp_das[i].id));
            fputs(listedSyntax(rec->snmp_das[i].syntax), out);
            fputs(i + 1 < rec->snmp_da_count ? ",\n" : ";\n", out);
        }
    }
    if (rec->table_entry.count > 0) {
        fputs("  TABLE ENTRY  ", out);
        listOid(out, rec->table_entry);
        fputs(";\n", out);
    }
    fputs("  REGISTERED AS", out);
    listOid(out, rec->registered_as);
    fputs(" ;\n\n", out);
}

void oc_list_all(FILE* out, const oc_template* head) {
    for (const oc_template* c = head; c; c = c->next) oc_list_class(out, c);
}
