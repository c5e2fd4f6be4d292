// alertdefadd: attaches an alert definition to a trap format that trapd's
// configuration holds, writes tralertd's file and tells trapd.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "trapdef_common.h"
#include "trapdel_options.h"

namespace {

const char* program = "alertdefadd";

// buildParts copies these values unchanged into the list handed to the library, so a new number
// here changes what the library receives.
enum Kind { kTypeAndDescription = 146, kProblem = 147, kUser = 148, kInstall = 149,
            kFailure = 150, kAction = 129, kQualifier = 152 };

[[noreturn]] void usage()
{
    std::fprintf(stderr, "Usage: %s -l alert-label\n", program);
    std::fputs("          -o enterprise-object-id\n"
               "          -g generic-trap\n"
               "          -s specific-trap\n"
               "          -t alert-type\n"
               "          -d alert-description\n"
               "          -p problem-causes\n"
               "          -u user-causes\n"
               "    {If required [-D detail-data] [-m message] ... }\n"
               "         -i install-causes\n"
               "   {If required [-D detail-data] [-m message] ... }\n"
               "         -f failure-causes\n"
               "    {If required [-D detail-data] [-m message] ... }\n"
               "         -a actions\n"
               "    {If required [-D detail-data] [-m message] ... }\n"
               "         {[-q quilifier] [-m message] ...}\n"
               "         You must enter at least one cause and one action.\n"
               "         You must enter at least one problem cause.\n",
               stderr);
    std::exit(1);
}

[[noreturn]] void refuse(const char* text)
{
    std::fputs(text, stderr);
    usage();
}

bool readHexWord(const std::string& w, int* v)
{
    // A prefix is skipped only when something follows it: "0x" alone keeps start at 0 and fails on
    // the 'x'. Checking each character first keeps out the signs and blanks strtoul would accept,
    // and eight digits fit 32 bits. *v is written only on success.
    size_t start = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X') ? 2 : 0;
    if (w.size() == start || w.size() - start > 8)
        return false;
    for (size_t i = start; i < w.size(); ++i) {
        if (!isxdigit(static_cast<unsigned char>(w[i])))
            return false;
    }
    *v = static_cast<int>(std::strtoul(w.c_str() + start, nullptr, 16));
    return true;
}

// A list of hexadecimal codes separated by blanks; more than the part holds
// gives the usage. False when a word is no code.
bool readCodes(const char* text, std::vector<int>& codes)
{
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        int v;
        if (!readHexWord(w, &v))
            return false;
        // Tested before the push, so no more than QZTC_ALERT_CODES codes reach buildParts, which
        // copies them without a check of its own.
        if (codes.size() == QZTC_ALERT_CODES)
            usage();
        codes.push_back(v);
    }
    return true;
}

// The detail entries a code asks for, by bits 4 to 7.
int detailsWanted(int code)
{
    // Code 0x12c4 shifted right by four is 0x12c, whose low four bits are 0xc, so it asks for two
    // entries.
    switch ((code >> 4) & 0xf) {
    case 0xa:
    case 0xb:
        return 1;
    case 0xc:
        return 2;
    case 0xd:
        return 3;
    default:
        return 0;
    }
}

// One group of the command line as it is collected. alertType is set only in the first part; a
// qualifier part keeps its codes in details, each with its message, and leaves codes empty.
struct Part {
    int kind = 0;
    int alertType = 0;
    std::vector<int> codes;
    std::vector<alert_detail> details;
};

// The part list in the library's form; null when memory runs out.
alert_part* buildParts(const std::vector<Part>& parts)
{
    alert_part* head = nullptr;
    // tail points at the pointer to fill next, first head and then the last part's next, so the
    // list keeps command line order without a special case for the first part.
    alert_part** tail = &head;
    for (const Part& p : parts) {
        // calloc's zeros leave next null, which ends the list at whichever part was linked last.
        auto* a = static_cast<alert_part*>(std::calloc(1, sizeof(alert_part)));
        auto* d = p.details.empty() ? nullptr
                                    : static_cast<alert_detail*>(std::calloc(
                                          p.details.size(), sizeof(alert_detail)));
        // Neither block is linked yet at this point, so both are freed by hand (free accepts null)
        // and free_alert_parts takes the parts already in the list.
        if (!a || (!p.details.empty() && !d)) {
            std::free(a);
            std::free(d);
            free_alert_parts(head);
            return nullptr;
        }
        a->kind = p.kind;
        a->alert_type = p.alertType;
        a->code_count = static_cast<int>(p.codes.size());
        for (size_t i = 0; i < p.codes.size(); ++i)
            a->codes[i] = p.codes[i];
        for (size_t i = 0; i < p.details.size(); ++i)
            d[i] = p.details[i];
        a->details = d;
        a->detail_count = static_cast<int>(p.details.size());
        *tail = a;
        tail = &a->next;
    }
    return head;
}

// The -m that must follow at once; its message, formatted.
bool nextMessage(int argc, char** argv, alert_detail& d)
{
    // getopt keeps its position between calls, so this takes the option right after the one main
    // is handling. A different option is used up as well, which is harmless because the callers
    // then refuse and exit. The option string has to stay the same as in main's loop.
    if (getopt(argc, argv, "Tl:o:g:s:t:d:p:u:i:f:a:D:m:q:") != 'm')
        return false;
    makeFormatString(optarg, d.message);
    return true;
}

}  // namespace

// The order of options matters: -t and -d fill the first part, every cause, action or qualifier
// appends one, and -D belongs to the last part appended. The lookups and the insertion wait until
// the whole command line has passed its checks, so a refused command changes nothing.
int main(int argc, char** argv)
{
    program = argv[0];
    trapdefStart(false);

    std::vector<Part> parts;
    std::string label;
    ObjectID oid[QZE_MAX_OID];
    // owed counts the detail entries that the latest cause or action codes still need; each -D
    // takes one off.
    int oidLen = 0, generic = 0, owed = 0;
    uint32_t specific = 0;
    // causeOpen is true from a -u, -i or -f until the next -a.
    bool haveOid = false, haveGeneric = false, haveSpecific = false, haveType = false,
         haveDescription = false, haveCause = false, causeOpen = false, notify = true;
    int c;
    while ((c = getopt(argc, argv, "Tl:o:g:s:t:d:p:u:i:f:a:D:m:q:")) != -1) {
        // With only -D let through while entries are owed, parts.back() in the -D case is still
        // the part whose codes asked for them.
        if (owed > 0 && c != 'D')
            refuse("The entered cause (or  action) codes require more detail data.\n");
        switch (c) {
        case 't':
        case 'd': {
            // Either option may come first: it creates the part, and the other one finds it and
            // fills in its own half. A repeated option replaces the earlier value.
            if (parts.empty())
                parts.push_back(Part{kTypeAndDescription, 0, {}, {}});
            else if (parts.front().kind != kTypeAndDescription)
                usage();
            int v;
            if (!readHexWord(optarg, &v))
                usage();
            if (c == 't') {
                parts.front().alertType = v;
                haveType = true;
            } else {
                parts.front().codes = {v};
                haveDescription = true;
            }
            break;
        }
        case 'p':
        case 'u':
        case 'i':
        case 'f':
        case 'a': {
            // The type and description part comes first.
            if (parts.empty() || parts.front().kind != kTypeAndDescription)
                usage();
            Part p;
            p.kind = c == 'p' ? kProblem : c == 'u' ? kUser : c == 'i' ? kInstall
                   : c == 'f' ? kFailure : kAction;
            if (!readCodes(optarg, p.codes) || p.codes.empty())
                usage();
            // "-u 1 -a 2 -i 3 -a 4" passes, while "-u 1 -i 3" is refused at -i because no action
            // has closed the first cause. A -p neither opens nor closes a cause.
            if (c == 'u' || c == 'i' || c == 'f') {
                if (causeOpen)
                    refuse("The previous causes require at least one action.\n");
                causeOpen = true;
                haveCause = true;
            } else if (c == 'a') {
                causeOpen = false;
            }
            // Problem codes ask for no details, so a -D straight after -p is refused as too many.
            // For the other kinds the codes add up: "00a1 00c2" owes 1 + 2 = 3 entries.
            if (c != 'p') {
                for (int code : p.codes)
                    owed += detailsWanted(code);
            }
            parts.push_back(p);
            break;
        }
        case 'D': {
            // Passing this test also proves that parts is not empty, since owed grows only in the
            // step that appends a part.
            if (owed == 0)
                refuse("Too many detail data.\n");
            alert_detail d{};
            if (!readHexWord(optarg, &d.code))
                usage();
            if (!nextMessage(argc, argv, d))
                refuse("The entered detail data requires a message.\n");
            parts.back().details.push_back(d);
            --owed;
            break;
        }
        case 'q': {
            if (parts.empty() || parts.front().kind != kTypeAndDescription)
                usage();
            Part p;
            p.kind = kQualifier;
            std::vector<int> codes;
            if (!readCodes(optarg, codes) || codes.empty())
                refuse("Qualifer code must be hex code.\n");
            // Each code takes one -m of its own, in order: -q "1 2" -m x -m y pairs 1 with x and 2
            // with y.
            for (int code : codes) {
                alert_detail d{};
                d.code = code;
                if (!nextMessage(argc, argv, d))
                    refuse("The entered qualifer codes requires more message.\n");
                p.details.push_back(d);
            }
            parts.push_back(p);
            break;
        }
        case 'g':
            generic = std::atoi(optarg);
            haveGeneric = true;
            // Generic values 0 to 5 need no -s: the specific number becomes 0 and counts as given.
            // For other values haveSpecific stays as it was, so -s is required.
            if (generic >= 0 && generic <= 5) {
                specific = 0;
                haveSpecific = true;
            }
            break;
        case 's':
            specific = specificOrExit(optarg, false);
            haveSpecific = true;
            break;
        case 'o':
            if (!readEnterpriseId(optarg, oid, &oidLen)) {
                std::fprintf(stderr, "Bad oid char '%c'\n", optarg[0]);
                usage();
            }
            haveOid = true;
            break;
        case 'l':
            label = optarg;
            break;
        case 'T':
            notify = false;
            break;
        // A -m lands here unless nextMessage has taken it, so a message that follows neither -D
        // nor a qualifier's codes ends in the usage.
        default:
            usage();
        }
    }
    if (owed > 0)
        refuse("The entered cause (or  action) codes require more detail data.\n");
    // causeOpen at this point means the last cause has no action after it; optind < argc catches
    // words left over after the options.
    if (label.empty() || !haveOid || !haveGeneric || !haveSpecific || !haveType ||
        !haveDescription || !haveCause || causeOpen || optind < argc)
        usage();

    enterprise_info* enterprise = find_enterprise(oid, oidLen, nullptr);
    if (!enterprise) {
        std::fputs("The entered enterprise object is not in trapd.conf.\n", stderr);
        return 1;
    }
    const char* noFormat = "The trap number for this enterprise is not in trapd.conf.\n";
    // An unknown label ends with status 0, as does a refused insertion below, while an unknown
    // enterprise gives 1.
    if (!nameToExactTrap(label.c_str())) {
        std::fputs(noFormat, stderr);
        return 0;
    }
    alert_part* list = buildParts(parts);
    if (!list) {
        std::fputs("ERROR: Could not allocate memory.\n", stderr);
        return 1;
    }
    int added = insert_malloc_alert_record(enterprise, label.c_str(), generic, specific, list);
    // The list still belongs to main after the insertion, so it is freed before the result is
    // looked at, whichever way it went.
    free_alert_parts(list);
    // A positive result means a duplicate and a negative one that no format fits; only 0 goes on
    // to write the file.
    if (added != 0) {
        // The label names a format of other numbers or another enterprise.
        std::fputs(added > 0 ? "The entered alert is duplicated.\n" : noFormat, stderr);
        return 0;
    }
    std::fputs("Alert has been added.\n", stderr);
    writeAlertsOrExit();
    // -T suppresses just the message to trapd; the file has been written by now either way.
    if (notify)
        notifyTrapd("alertdefadd changed format file \"/usr/QZ/conf/tralertd.conf\"",
                    "Warning: Format updated, but cannot connect to trapd.\nChanges won't take "
                    "effect until trapd and tralertd are restarted.",
                    "Warning: Format updated, but cannot send to trapd.\nChanges won't take "
                    "effect until trapd and tralertd are restarted.");
    return 0;
}
