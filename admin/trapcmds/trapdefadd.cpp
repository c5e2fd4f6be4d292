// trapdefadd: adds a trap format to trapd's configuration, or replaces the
// format that already carries the label, and tells trapd.
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "qzsnmp_hostaddr.h"
#include "trapdef_common.h"

namespace {

const size_t kMaxSlots = 50;
const size_t kMaxCommand = 1023;
const char* program = "trapdefadd";

[[noreturn]] void usage()
{
    std::fprintf(stderr, "Usage: %s -n enterprise-name\n", program);
    std::fputs("          -l trap-label\n"
               "          -i ent-object-id\n"
               "          -g gen-trap\n"
               "          -s specific-trap\n"
               "          -o source-ID\n"
               "          -S severity-flag\n"
               "          -t status-type\n"
               "          -c category\n"
               "          -F format-specification\n"
               "         [-C command]\n"
               "         [-d display]\n"
               "         [-D description]\n"
               "         [-N node list]\n"
               "         [-e ZAK Class Name]\n"
               "         [-E ZAK Slot Name]\n"
               "         [-V ZAK Slot Value]\n"
               "         [-T do not send FMTCHG event to trapd]\n"
               " If arguments contain space, use the double quotation mark.\n",
               stderr);
    std::exit(1);
}

[[noreturn]] void fail(int status, const char* text)
{
    std::fputs(text, stderr);
    std::exit(status);
}

// A category by its name in the table, "LOGONLY", or the number trapd.conf
// stores for it; -2 when it is none of them.
int categoryPosition(const char* name)
{
    if (std::strcmp(name, "LOGONLY") == 0)
        return QZTC_LOGONLY;
    for (int i = 0; i < QZTC_MAX_CATEGORIES; ++i) {
        if (EMScategories[i][0] && std::strncmp(EMScategories[i], name, QZTC_CATEGORY_NAME) == 0)
            return i;
    }
    int n = 0;
    if (readNumber(name, &n) && n >= -1 && n < QZTC_MAX_CATEGORIES)
        return n;
    return -2;
}

// A decimal value of -g, -S or -t, or the end of the program naming it.
int numberOrExit(const char* text, const char* what)
{
    int v = 0;
    if (!readNumber(text, &v)) {
        std::fprintf(stderr, "ERROR: %s must be a number.\n", what);
        std::exit(1);
    }
    return v;
}

std::vector<char*> cStrings(std::vector<std::string>& v)
{
    std::vector<char*> out;
    for (auto& s : v)
        out.push_back(&s[0]);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    program = argv[0];
    TrapdConfLock* lock = trapdefStart(true);

    std::string label, enterpriseName, format, command, args, display, description, nodes,
        eventClass;
    bool haveLabel = false, haveId = false, haveGeneric = false, haveSpecific = false,
         haveSource = false, haveSeverity = false, haveStatus = false, haveName = false,
         haveCommand = false, haveArgs = false, haveCategory = false, notify = true;
    ObjectID oid[QZE_MAX_OID];
    int oidLen = 0, generic = 0, severity = 0, statusType = 0, category = -1;
    uint32_t specific = 0;
    char source = ' ';
    std::vector<std::string> slotNames, slotValues;
    int c;
    while ((c = getopt(argc, argv, "Tn:l:i:g:s:o:S:t:c:F:f:C:d:D:N:A:e:E:V:")) != -1) {
        switch (c) {
        case 'T':
            notify = false;
            break;
        case 'n':
            enterpriseName = optarg;
            haveName = true;
            break;
        case 'l':
            label = optarg;
            haveLabel = true;
            if (label.size() > 40) {
                std::fprintf(stderr, "WARNING: trap name %s too long;\n", optarg);
                label.resize(39);
                std::fprintf(stderr, "\t truncating to %s.\n", label.c_str());
            }
            break;
        case 'i':
            if (!readEnterpriseId(optarg, oid, &oidLen)) {
                std::fprintf(stderr, "Bad oid char '%c'\n", optarg[0]);
                usage();
            }
            haveId = true;
            break;
        case 'g':
            generic = numberOrExit(optarg, "Generic Trap");
            haveGeneric = true;
            if (generic >= 0 && generic <= 5) {
                specific = 0;
                haveSpecific = true;
            }
            break;
        case 's':
            specific = specificOrExit(optarg, true);
            haveSpecific = true;
            break;
        case 'o':
            source = optarg[0];
            haveSource = true;
            break;
        case 'S':
            severity = numberOrExit(optarg, "Severity");
            haveSeverity = true;
            break;
        case 't':
            statusType = numberOrExit(optarg, "Status Type");
            haveStatus = true;
            break;
        case 'c':
            category = categoryPosition(optarg);
            haveCategory = category >= -1;
            if (!haveCategory) {
                std::fprintf(stderr, "%s is not valid category.\n", optarg);
                return 1;
            }
            break;
        case 'F':
            format = optarg;
            break;
        case 'f':
            break;
        case 'C':
            command = optarg;
            haveCommand = true;
            break;
        case 'A':
            args = optarg;
            haveArgs = true;
            break;
        case 'd':
            display = optarg;
            break;
        case 'D':
            description = optarg;
            break;
        case 'N':
            nodes = optarg;
            break;
        case 'e':
            eventClass = optarg;
            break;
        case 'E':
            if (slotNames.size() == kMaxSlots)
                fail(1, "ERROR: Too many slot names.\n");
            slotNames.push_back(optarg);
            break;
        case 'V':
            if (slotValues.size() == kMaxSlots)
                fail(1, "ERROR: Too many slot values.\n");
            slotValues.push_back(optarg);
            break;
        default:
            usage();
        }
    }
    // Each required option that is missing is named before the usage.
    const struct {
        bool given;
        const char* option;
    } required[] = {{haveLabel, "-l trap-label"},      {haveId, "-i ent-object-id"},
                    {haveGeneric, "-g gen-trap"},      {haveSpecific, "-s specific-trap"},
                    {haveSource, "-o source-ID"},      {haveSeverity, "-S severity-flag"},
                    {haveStatus, "-t status-type"},    {haveCategory, "-c category"},
                    {!format.empty(), "-F format-specification"}};
    bool missing = false;
    for (const auto& r : required)
        if (!r.given) {
            std::fprintf(stderr, "%s: %s is missing\n", program, r.option);
            missing = true;
        }
    if (optind < argc) std::fprintf(stderr, "%s: %s is not an option\n", program, argv[optind]);
    if (missing || optind < argc) usage();
    // Every value is held against what trapd's reader takes before anything
    // changes: a format it refused would leave trapd and the trap tools
    // without a configuration.
    std::vector<char*> namePtrs = cStrings(slotNames);
    QZtrapFormatFields fields;
    fields.label = label.c_str();
    fields.oid = oid;
    fields.oidLen = oidLen;
    fields.enterpriseName = haveName ? enterpriseName.c_str() : nullptr;
    fields.generic = generic;
    fields.category = category;
    fields.source = source;
    fields.severity = severity;
    fields.statusType = statusType;
    fields.slotNames = namePtrs.data();
    fields.slotCount = static_cast<int>(namePtrs.size());
    if (const char* why = QZtrapconfRefusal(fields)) {
        std::fprintf(stderr, "ERROR: Not loading trap format: %s.\n", why);
        return 1;
    }
    if (haveCommand && haveArgs)
        command += " " + args;
    if (command.size() > kMaxCommand)
        fail(1, "ERROR: Command is too long.\n");

    std::vector<std::string> nodeList;
    std::istringstream words(nodes);
    for (std::string node; words >> node;) {
        hostent* he = nullptr;
        QZsnmpHostAddress(node.c_str(), &he);
        nodeList.push_back(he && he->h_name ? he->h_name : node);
    }

    if (haveName && !insert_enterprise(oid, oidLen, enterpriseName.c_str()))
        fail(1, "ERROR: Could not allocate memory.\n");
    enterprise_info* enterprise = find_enterprise(oid, oidLen, nullptr);
    if (!enterprise) {
        std::fprintf(stderr, "Unable to find enterprise ID %s\n", oid_to_string(oid, oidLen));
        return 4;
    }
    trap_info* known = nullptr;
    enterprise_info* knownEnterprise = nullptr;
    bool replacing = nameToExactTrap(label.c_str()) &&
                     nameToTrapAndEnterprise(label.c_str(), &known, &knownEnterprise) == 0;
    if (replacing &&
        (known->generic != generic || known->specific != specific || knownEnterprise != enterprise)) {
        std::fprintf(stderr,
                     "Not loading trap format.  Trap name %s is already in use. Rename the event "
                     "to avoid the conflict\n",
                     label.c_str());
        return 4;
    }
    if (slotNames.size() > slotValues.size())
        fail(4, "Exiting, insufficient number of slot values.\n");
    if (!slotNames.empty() && eventClass.empty())
        fail(4, "Exiting, ZAK Class Name must be specified when slot map supplied.\n");

    if (replacing)
        delete_trap_record(enterprise, generic, specific);
    std::vector<char*> nodePtrs = cStrings(nodeList), valuePtrs = cStrings(slotValues);
    if (!insertMallocTrapRecord(enterprise, label.c_str(), generic, specific, nodePtrs.data(),
                                static_cast<int>(nodePtrs.size()), category, source,
                                format.c_str(), command.c_str(), display.c_str(),
                                description.c_str(), severity, statusType, 0, eventClass.c_str(),
                                static_cast<int>(namePtrs.size()), namePtrs.data(),
                                valuePtrs.data()))
        fail(1, "ERROR: Could not allocate memory.\n");
    // Said only once the file holds it.
    writeTrapdConfOrExit(lock);
    std::printf(replacing ? "Trap %s has been replaced.\n" : "Trap %s has been added.\n",
                label.c_str());
    std::fflush(stdout);
    if (notify)
        notifyTrapd("trapdefadd changed format file /usr/QZ/conf/C/trapd.conf",
                    "Warning: Format updated, but cannot connect to trapd.\nChanges won't take "
                    "effect until trapd and tralertd are restarted.",
                    "Warning: Format updated, but cannot send  to trapd.\nChanges won't take "
                    "effect until trapd and tralertd are restarted.");
    return 0;
}
