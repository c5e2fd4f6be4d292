#include "trapdel_options.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "trapdef_common.h"

// The enterprise found and the one before it in the list.
enterprise_info* previous_enterprise_info = nullptr;

namespace {

const char* program = "";

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "Usage: %s -n enterprise-name\n"
                 "          [-g gen-trap]\n"
                 "          [-s specific-trap]\n"
                 "or:    %s -i ent-object-id\n"
                 "          [-g gen-trap]\n"
                 "          [-s specific-trap]\n"
                 "or:    %s -l trap_label\n",
                 program, program, program);
    std::exit(1);
}

[[noreturn]] void conflict(const char* text)
{
    std::fputs(text, stderr);
    usage();
}

}  // namespace

TrapDelRequest readTrapDelOptions(int argc, char** argv, bool labelWithNumbers)
{
    program = argv[0];
    TrapDelRequest r;
    bool haveId = false;
    int c;
    while ((c = getopt(argc, argv, "n:i:g:s:l:")) != -1) {
        switch (c) {
        case 'n':
        case 'i':
            if (r.name || haveId || r.label)
                conflict("Can not enter both enterprise-object-id and entrepise name\n");
            if (c == 'n') {
                r.name = optarg;
            } else {
                if (!readEnterpriseId(optarg, r.oid, &r.oidLen)) {
                    std::fprintf(stderr, "Bad oid char '%c'\n", optarg[0]);
                    usage();
                }
                haveId = true;
            }
            break;
        case 'l':
            if (r.name || haveId)
                conflict("Can not enter both enterprise-object-id and trap label\n");
            if (!labelWithNumbers && (r.haveGeneric || r.haveSpecific))
                conflict("Can not enter both trap label and specific/generic trap numbers\n");
            r.label = optarg;
            break;
        case 'g':
            if (!labelWithNumbers && r.label)
                conflict("Can not enter both trap label and specific/generic trap numbers\n");
            r.generic = std::atoi(optarg);
            r.haveGeneric = true;
            if (!r.haveSpecific)
                r.specific = 0;
            break;
        case 's':
            if (!labelWithNumbers && r.label)
                conflict("Can not enter both trap label and specific/generic trap numbers\n");
            r.specific = specificOrExit(optarg, false);
            r.haveSpecific = true;
            break;
        default:
            usage();
        }
    }
    if ((!r.name && !haveId && !r.label) || optind < argc)
        usage();
    if (!r.label && r.haveGeneric &&
        (r.generic < 0 || r.generic > 6 || (r.generic == 6 && !r.haveSpecific)))
        usage();
    return r;
}

enterprise_info* findRequestedEnterprise(const TrapDelRequest& r)
{
    previous_enterprise_info = nullptr;
    enterprise_info* found = nullptr;
    if (r.name) {
        size_t n = std::strlen(r.name);
        for (enterprise_info* e = enterprise_list_head; e; e = e->next) {
            if (e->name && std::strncmp(e->name, r.name, n) == 0) {
                found = e;
                break;
            }
        }
    } else if (r.label) {
        trap_info* t = nullptr;
        if (nameToTrapAndEnterprise(r.label, &t, &found) != 0)
            found = nullptr;
    } else {
        found = find_enterprise(r.oid, r.oidLen, nullptr);
    }
    for (enterprise_info* e = enterprise_list_head; found && e && e != found; e = e->next)
        previous_enterprise_info = e;
    return found;
}

void removeEnterprise(enterprise_info* e)
{
    if (previous_enterprise_info)
        previous_enterprise_info->next = e->next;
    else
        enterprise_list_head = e->next;
    free_enterprise_info(e);
}

void writeAlertsOrExit()
{
    switch (write_tralertspec_file(nullptr)) {
    case 0:
        return;
    case -2:
        std::fputs("tralertd.conf lock error.\n", stderr);
        std::exit(1);
    default:
        std::fputs("tralertd.conf access error.\n", stderr);
        std::exit(1);
    }
}
