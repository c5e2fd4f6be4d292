// The communication-information file: reading it into counted arrays with a
// list of error texts, writing it back in tagged form, and releasing it. See
// zelta_comminfo.h for the layout.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zrgss/zelta_comminfo.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_trace.h"
#include "qzwholefile.h"
#include "write_all.h"

namespace {

using zelta_internal::writeAll;

const char* kModule = "mcf";

// A line of at most this many characters (its newline counted) is ignored.
enum { kShortLine = 3 };
// Line and path are cut to these lengths before they go into an error text,
// so that the expanded message still fits the message buffer.
enum { kShownLine = 180, kShownPath = 150 };

static_assert(sizeof(MCF_STRINGS_STRUCTURE_T) == 445, "strings structure layout");

#define MCF_TRACE(code, ...) TraceUtil(5, __LINE__, kModule, 0, (code), __VA_ARGS__)

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

void upperInPlace(char* s) {
    for (; *s; ++s) *s = static_cast<char>(toupper(static_cast<unsigned char>(*s)));
}

std::vector<std::string> splitWords(const char* line) {
    std::vector<std::string> words;
    const char* p = line;
    while (*p) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        const char* start = p;
        while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
        if (p > start) words.emplace_back(start, static_cast<size_t>(p - start));
    }
    return words;
}

bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

std::string shortened(const std::string& s, size_t max) {
    return s.size() > max ? s.substr(0, max) + "..." : s;
}

// Where the fields of an entry line of each section are (-1: absent), and how
// many words the line may have.
struct Layout {
    int min, max, server, realm, network, protocol, information;
};

const Layout* layoutOf(COMMUNICATION_FUNCTION_T section) {
    static const Layout oldFormat = {2, 2, -1, -1, 0, 1, -1};
    static const Layout clientServer = {2, 3, -1, -1, 0, 1, 2};
    static const Layout multiRealm = {3, 4, -1, 0, 1, 2, 3};
    static const Layout pdbSynch = {3, 4, 0, -1, 1, 2, 3};
    static const Layout remoteAdmin = {1, 3, -1, -1, 0, 1, 2};
    switch (section) {
        case GET_OLD_HOSTS_AS: return &oldFormat;
        case GET_C_S_TO_AS: return &clientServer;
        case GET_MULTI_REALM: return &multiRealm;
        case GET_PDB_SYNCH: return &pdbSynch;
        case GET_REMOTE_ADMIN: return &remoteAdmin;
        default: return nullptr;
    }
}

const char* tagOf(COMMUNICATION_FUNCTION_T which, const MCF_STRINGS_STRUCTURE_T* s) {
    switch (which) {
        case GET_C_S_TO_AS: return s->acC_S_ToASString;
        case GET_MULTI_REALM: return s->acMultiRealmString;
        case GET_PDB_SYNCH: return s->acPDBSynchString;
        case GET_REMOTE_ADMIN: return s->acRemoteAdminString;
        default: return nullptr;
    }
}

// Fills buffer (size bytes) with the upper-cased message text; false when the
// message is missing, empty or does not fit.
bool loadUpper(uint32_t number, char* buffer, size_t size) {
    buffer[0] = '\0';
    const char* t = gxqmsgstr(number);
    if (!t || !*t || strlen(t) >= size) return false;
    STRCPY(buffer, t);
    upperInPlace(buffer);
    return true;
}

// A new heap copy of text into *out (null stays null): 0, 601 or 820, with
// the given trace text.
zelta_error_code copyField(const char* text, char** out, const char* noMemory,
                           const char* copyFailure) {
    *out = nullptr;
    if (!text) return 0;
    char* p = static_cast<char*>(malloc(strlen(text) + 1));
    if (!p) {
        MCF_TRACE(GXQ_E_MCF_NOMEM, "%s", noMemory);
        return GXQ_E_MCF_NOMEM;
    }
    if (!STRCPY(p, text)) {
        free(p);
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "%s", copyFailure);
        return GXQ_E_MCF_INTERNAL;
    }
    *out = p;
    return 0;
}

const char* kFieldMemory = "MCF: Getting memory for EACH comm. field failed.\n";

void releaseFields(COMMUNICATION_FIELDS_T* f) {
    free(f->pcNetworkName);
    free(f->pcSekvoASName);
    free(f->pcCommunicationProtocol);
    free(f->pcProtocolInformation);
    memset(f, 0, sizeof *f);
}

void releaseRealmFields(REALM_COMMUNICATION_FIELDS_T* f) {
    free(f->pcNetworkName);
    free(f->pcCommunicationProtocol);
    free(f->pcProtocolInformation);
    free(f->pcRealmName);
    memset(f, 0, sizeof *f);
}

template <class T>
zelta_error_code appendEntry(T** array, uint16_t* count, const T& entry, const char* noMemory) {
    // The counts are 16 bits wide; one more entry would wrap them.
    if (*count == UINT16_MAX) {
        MCF_TRACE(GXQ_E_MCF_NOMEM, "%s", noMemory);
        return GXQ_E_MCF_NOMEM;
    }
    T* grown = static_cast<T*>(realloc(*array, (static_cast<size_t>(*count) + 1) * sizeof(T)));
    if (!grown) {
        MCF_TRACE(GXQ_E_MCF_NOMEM, "%s", noMemory);
        return GXQ_E_MCF_NOMEM;
    }
    grown[*count] = entry;
    *array = grown;
    ++*count;
    return 0;
}

// Moves the new entry into the section's array (and frees its holder); on
// failure the entry is released.
zelta_error_code storeEntry(COMMUNICATION_INFORMATION_T* info, COMMUNICATION_FUNCTION_T section,
                            COMMUNICATION_FIELDS_UNION_T entry) {
    zelta_error_code rc;
    if (section == GET_MULTI_REALM) {
        REALM_COMMUNICATION_FIELDS_T* e = entry.prcfRealmCommunicationFields;
        rc = appendEntry(&info->prcfMultiRealmEntries, &info->usNumberOfMultiRealmEntries, *e,
                         "MCF: No memory during realloc or malloc of MRMU ptrs.\n");
        if (rc) releaseRealmFields(e);
        free(e);
        return rc;
    }
    COMMUNICATION_FIELDS_T* e = entry.pcfCommunicationFields;
    if (section == GET_PDB_SYNCH)
        rc = appendEntry(&info->pcfPDBSynchEntries, &info->usNumberOfPDBSynchEntries, *e,
                         "MCF: No memory during realloc or malloc of PDB Synch ptrs.\n");
    else if (section == GET_REMOTE_ADMIN)
        rc = appendEntry(&info->pcfRemoteAdminEntries, &info->usNumberOfRemoteAdminEntries, *e,
                         "MCF: No memory during realloc or malloc of Remote Admin ptrs.\n");
    else
        rc = appendEntry(&info->pcfC_SToASEntries, &info->usNumberOfC_SToASEntries, *e,
                         "MCF: No memory during realloc or malloc of C/S To AS ptrs.\n");
    if (rc) releaseFields(e);
    free(e);
    return rc;
}

// A text the reader can take back as one field in the same place: not empty,
// no white space, and, for the first field of a line, neither a comment nor a tag.
bool writableField(const char* text, bool first, const MCF_STRINGS_STRUCTURE_T* strings) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p)
        if (isspace(static_cast<unsigned char>(*p))) return false;
    if (first && (text[0] == ';' || what_function_is_the_tag(text, strings) != NO_COMMUNICATION_FUNCTION))
        return false;
    return true;
}

// Writes one entry line: "\t" fields joined by blanks, "\n". False when a
// field cannot be read back, the line would be too long, or the write fails.
bool writeEntryLine(FILE* file, const std::vector<const char*>& fields,
                    const MCF_STRINGS_STRUCTURE_T* strings) {
    std::string line = "\t";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!writableField(fields[i], i == 0, strings)) return false;
        if (i) line += ' ';
        line += fields[i];
    }
    if (line.size() > GXQ_MCF_LINE_MAX) return false;
    line += '\n';
    return fwrite(line.data(), 1, line.size(), file) == line.size();
}

}  // namespace

char* STRCPY(char* destination, const char* source) {
    if (!destination || !source) return nullptr;
    return strcpy(destination, source);
}

COMMUNICATION_PROTOCOL_T check_communication_protocols(const char* text,
                                                       const MCF_STRINGS_STRUCTURE_T* strings) {
    if (!text || !*text || !strings) return MCF_NO_COMMUNICATION_PROTOCOL;
    const std::string u = upper(text);
    const struct {
        const char* name;
        COMMUNICATION_PROTOCOL_T protocol;
    } names[] = {
        {strings->acTCPIPLongString, MCF_TCP_IP},   {strings->acTCPIPShortString, MCF_TCP_IP},
        {strings->acIPXSPXLongString, MCF_IPX_SPX}, {strings->acIPXSPXShortString, MCF_IPX_SPX},
        {strings->acNetBIOSString, MCF_NETBIOS},    {strings->acAPPCString, MCF_APPC},
    };
    for (const auto& n : names)
        if (n.name[0] && u == n.name) return n.protocol;
    MCF_TRACE(GXQ_E_MCF_PROTOCOL, "MCF: String (%s) was NOT a supported communication protocol.\n",
              text);
    return MCF_NO_COMMUNICATION_PROTOCOL;
}

zelta_error_code load_communication_protocol_strings(MCF_STRINGS_STRUCTURE_T* s) {
    if (!s) return GXQ_E_MCF_INTERNAL;
    bool ok = loadUpper(851, s->acTCPIPLongString, sizeof s->acTCPIPLongString);
    ok = loadUpper(854, s->acTCPIPShortString, sizeof s->acTCPIPShortString) && ok;
    ok = loadUpper(855, s->acIPXSPXLongString, sizeof s->acIPXSPXLongString) && ok;
    ok = loadUpper(856, s->acIPXSPXShortString, sizeof s->acIPXSPXShortString) && ok;
    ok = loadUpper(852, s->acNetBIOSString, sizeof s->acNetBIOSString) && ok;
    ok = loadUpper(853, s->acAPPCString, sizeof s->acAPPCString) && ok;
    if (ok) return 0;
    MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: Cant get Communication strings from message file.\n");
    return GXQ_E_MCF_INTERNAL;
}

zelta_error_code load_tag_strings(MCF_STRINGS_STRUCTURE_T* s) {
    if (!s) return GXQ_E_MCF_INTERNAL;
    if (!loadUpper(GXQ_M_MCF_TAG_C_S_TO_AS, s->acC_S_ToASString, sizeof s->acC_S_ToASString)) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: String copy of C/S TO AS token from message file failed.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    if (!loadUpper(GXQ_M_MCF_TAG_MULTI_REALM, s->acMultiRealmString, sizeof s->acMultiRealmString)) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: String copy of MULTIREALM token from message file failed.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    if (!loadUpper(GXQ_M_MCF_TAG_PDB_SYNCH, s->acPDBSynchString, sizeof s->acPDBSynchString)) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: String copy of PDB SYNCH token from message file failed.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    if (!loadUpper(GXQ_M_MCF_TAG_REMOTE_ADMIN, s->acRemoteAdminString, sizeof s->acRemoteAdminString)) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL,
                  "MCF: String copy of REMOTE_ADMIN token from message file failed.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    return 0;
}

COMMUNICATION_FUNCTION_T what_function_is_the_tag(const char* word,
                                                  const MCF_STRINGS_STRUCTURE_T* strings) {
    if (!word || !*word || !strings) return NO_COMMUNICATION_FUNCTION;
    const std::string u = upper(word);
    for (COMMUNICATION_FUNCTION_T f : {GET_C_S_TO_AS, GET_MULTI_REALM, GET_PDB_SYNCH, GET_REMOTE_ADMIN}) {
        const char* tag = tagOf(f, strings);
        if (tag[0] && u == tag) return f;
    }
    return NO_COMMUNICATION_FUNCTION;
}

int check_parsing_comm_line(COMMUNICATION_FUNCTION_T selection, COMMUNICATION_FUNCTION_T section) {
    if (selection == GET_ALL_FUNCTIONS) return 1;
    if (selection == GET_C_S_TO_AS) return section == GET_C_S_TO_AS || section == GET_OLD_HOSTS_AS;
    return selection != NO_COMMUNICATION_FUNCTION && section == selection;
}

zelta_error_code parse_communication_line(const char* line, COMMUNICATION_FUNCTION_T* section,
                                          const MCF_STRINGS_STRUCTURE_T* strings, int* is_entry) {
    *is_entry = 0;
    const std::vector<std::string> words = splitWords(line);
    if (words.empty()) {
        MCF_TRACE(GXQ_E_MCF_FEW_FIELDS, "MCF: Cant get Function tag from communication file.\n");
        return GXQ_E_MCF_FEW_FIELDS;
    }
    if (words[0][0] == ';') return 0;
    COMMUNICATION_FUNCTION_T tag = what_function_is_the_tag(words[0].c_str(), strings);
    if (tag != NO_COMMUNICATION_FUNCTION) {
        *section = tag;
        return 0;
    }
    *is_entry = 1;
    // Only a hint in the trace here; the entry's own check decides.
    const size_t protocol = (*section == GET_MULTI_REALM || *section == GET_PDB_SYNCH) ? 2 : 1;
    if (protocol < words.size() &&
        check_communication_protocols(words[protocol].c_str(), strings) == MCF_NO_COMMUNICATION_PROTOCOL)
        MCF_TRACE(0, "MCF: Field (%s) was not a communication parameter.\n", words[protocol].c_str());
    return 0;
}

zelta_error_code check_communication_fields(COMMUNICATION_FUNCTION_T section, char** words,
                                            int count, const MCF_STRINGS_STRUCTURE_T* strings,
                                            COMMUNICATION_PROTOCOL_T* protocol) {
    *protocol = MCF_NO_COMMUNICATION_PROTOCOL;
    const Layout* l = layoutOf(section);
    if (!l) return GXQ_E_MCF_SECTION;
    if (count < l->min) {
        MCF_TRACE(GXQ_E_MCF_FEW_FIELDS, "MCF: Not enough fields in the communication file.\n");
        return GXQ_E_MCF_FEW_FIELDS;
    }
    if (count > l->max) return GXQ_E_MCF_MANY_FIELDS;
    const bool hasProtocol = l->protocol < count;
    if (hasProtocol) upperInPlace(words[l->protocol]);
    if (l->server >= 0) {
        char* s = words[l->server];
        upperInPlace(s);
        if (strlen(s) != 2 || !isalpha(static_cast<unsigned char>(s[0])) ||
            !isalpha(static_cast<unsigned char>(s[1])))
            return GXQ_E_MCF_SERVER_NAME;
    }
    const size_t network = strlen(words[l->network]);
    if (network < 1 || network > GXQ_MCF_NETWORK_NAME_MAX) return GXQ_E_MCF_NETWORK_NAME;
    if (l->realm >= 0) {
        const size_t realm = strlen(words[l->realm]);
        if (realm < 1 || realm > GXQ_MCF_REALM_NAME_MAX) return GXQ_E_MCF_REALM_NAME;
    }
    if (!hasProtocol) return 0;  // only a remote-administration line may stop here
    *protocol = check_communication_protocols(words[l->protocol], strings);
    if (*protocol == MCF_NO_COMMUNICATION_PROTOCOL) {
        MCF_TRACE(GXQ_E_MCF_PROTOCOL, "MCF: Failure due to bad communication protocol field.\n");
        return GXQ_E_MCF_PROTOCOL;
    }
    if (*protocol == MCF_TCP_IP && section != GET_OLD_HOSTS_AS) {
        const bool hasInformation = l->information >= 0 && l->information < count;
        if (!hasInformation && section != GET_REMOTE_ADMIN) return GXQ_E_MCF_TCPIP_INFO;
        if (hasInformation && !allDigits(words[l->information])) return GXQ_E_MCF_TCPIP_INFO;
    }
    if (section == GET_REMOTE_ADMIN && *protocol != MCF_TCP_IP) return GXQ_E_MCF_PROTOCOL;
    return 0;
}

zelta_error_code strip_the_line_of_values(const char* line, COMMUNICATION_FUNCTION_T section,
                                          const MCF_STRINGS_STRUCTURE_T* strings,
                                          COMMUNICATION_FIELDS_UNION_T* entry) {
    entry->pcfCommunicationFields = nullptr;
    std::vector<std::string> words = splitWords(line);
    std::vector<char*> w;
    for (std::string& s : words) w.push_back(&s[0]);
    COMMUNICATION_PROTOCOL_T protocol = MCF_NO_COMMUNICATION_PROTOCOL;
    zelta_error_code rc =
        check_communication_fields(section, w.data(), static_cast<int>(w.size()), strings, &protocol);
    const Layout* l = layoutOf(section);
    auto word = [&](int index) -> const char* {
        return index >= 0 && index < static_cast<int>(w.size()) ? w[index] : nullptr;
    };
    if (!rc) {
        // An older-format line names no port: TCP/IP uses the configured one.
        char port[24];
        const char* information = word(l->information);
        if (section == GET_OLD_HOSTS_AS && protocol == MCF_TCP_IP) {
            snprintf(port, sizeof port, "%ld", scan_long(GXQ_CFG_TCPPORT));
            information = port;
        }
        if (section == GET_MULTI_REALM) {
            auto* r = static_cast<REALM_COMMUNICATION_FIELDS_T*>(calloc(1, sizeof(REALM_COMMUNICATION_FIELDS_T)));
            if (!r) {
                MCF_TRACE(GXQ_E_MCF_NOMEM, "MCF: Getting memory for realm fields failed.\n");
                rc = GXQ_E_MCF_NOMEM;
            } else {
                r->cpCommunicationProtocol = protocol;
                if (!(rc = copyField(word(l->network), &r->pcNetworkName, kFieldMemory,
                                     "MCF: String copy of system name failed.\n")) &&
                    !(rc = copyField(word(l->protocol), &r->pcCommunicationProtocol, kFieldMemory,
                                     "MCF: String copy of communication protocol failed.\n")) &&
                    !(rc = copyField(information, &r->pcProtocolInformation, kFieldMemory,
                                     "MCF: String copy of TCP/IP Information failed.\n")) &&
                    !(rc = copyField(word(l->realm), &r->pcRealmName,
                                     "MCF: Getting memory for realm comm. field failed.\n",
                                     "MCF: String copy of acRealmName failed.\n"))) {
                    entry->prcfRealmCommunicationFields = r;
                } else {
                    releaseRealmFields(r);
                    free(r);
                }
            }
        } else {
            auto* f = static_cast<COMMUNICATION_FIELDS_T*>(calloc(1, sizeof(COMMUNICATION_FIELDS_T)));
            if (!f) {
                MCF_TRACE(GXQ_E_MCF_NOMEM, "MCF: Getting memory for normal fields failed.\n");
                rc = GXQ_E_MCF_NOMEM;
            } else {
                f->cpCommunicationProtocol = protocol;
                if (!(rc = copyField(word(l->network), &f->pcNetworkName, kFieldMemory,
                                     "MCF: String copy of system name failed.\n")) &&
                    !(rc = copyField(word(l->protocol), &f->pcCommunicationProtocol, kFieldMemory,
                                     "MCF: String copy of communication protocol failed.\n")) &&
                    !(rc = copyField(information, &f->pcProtocolInformation, kFieldMemory,
                                     "MCF: String copy of TCP/IP Information failed.\n")) &&
                    !(rc = copyField(word(l->server), &f->pcSekvoASName,
                                     "MCF: Getting memory for SekvoASName field failed.\n",
                                     "MCF: String copy of SekvoASName failed.\n"))) {
                    entry->pcfCommunicationFields = f;
                } else {
                    releaseFields(f);
                    free(f);
                }
            }
        }
    }
    if (rc) {
        switch (section) {
            case GET_OLD_HOSTS_AS: MCF_TRACE(rc, "MCF: Getting HOSTS.AS format failed.\n"); break;
            case GET_C_S_TO_AS: MCF_TRACE(rc, "MCF: Getting NEW HOSTS.AS format failed.\n"); break;
            case GET_MULTI_REALM: MCF_TRACE(rc, "MCF: Getting MULTIREALM format failed.\n"); break;
            case GET_PDB_SYNCH: MCF_TRACE(rc, "MCF: Getting PDB_SYNCH format failed.\n"); break;
            case GET_REMOTE_ADMIN: MCF_TRACE(rc, "MCF: Getting REMOTE_ADMIN format failed.\n"); break;
            default: break;
        }
        MCF_TRACE(rc, "MCF: Stripping the line of communication values failed.\n");
    }
    return rc;
}

zelta_error_code create_error_messages(MESSAGE_STRUCTURE_T* errors, zelta_error_code code,
                                       int line_number, const char* path, const char* line) {
    if (!errors) return 0;
    // The count is 16 bits wide: a list that cannot take three more stays as it is.
    if (errors->usNumberOfMessages > UINT16_MAX - 3) {
        MCF_TRACE(GXQ_E_MCF_NOMEM, "MCF: realloc of memory for error messages failed.\n");
        return GXQ_E_MCF_NOMEM;
    }
    const std::string number = std::to_string(line_number);
    const std::string shownPath = shortened(path ? path : "", kShownPath);
    const std::string shownLine = shortened(line ? line : "", kShownLine);
    std::string texts[3];
    // Each text is taken from the message file's shared buffer at once; a
    // message that cannot be had is replaced by its bare parameters, so that
    // every faulty line still has its three texts.
    const char* t = gxqmsgstr(static_cast<uint32_t>(code));
    if (t) {
        texts[0] = t;
    } else {
        char fallback[16];
        snprintf(fallback, sizeof fallback, "QXS%04d", code);
        texts[0] = fallback;
    }
    const char* place[2] = {number.c_str(), shownPath.c_str()};
    t = gxqmsgstn(GXQ_M_MCF_ERROR_PLACE, 2, place);
    texts[1] = t ? std::string(t) : shownPath + ":" + number;
    t = gxqmsgst1(GXQ_M_MCF_ERROR_LINE, shownLine.c_str());
    texts[2] = t ? std::string(t) : shownLine;

    const size_t have = errors->usNumberOfMessages;
    char** grown = static_cast<char**>(realloc(errors->ppcMessages, (have + 3) * sizeof(char*)));
    if (!grown) {
        if (errors->ppcMessages)
            MCF_TRACE(GXQ_E_MCF_NOMEM, "MCF: realloc of memory for error messages failed.\n");
        else
            MCF_TRACE(GXQ_E_MCF_NOMEM, "MCF: malloc of memory for error messages failed.\n");
        return GXQ_E_MCF_NOMEM;
    }
    errors->ppcMessages = grown;
    static const char* const noMemory[3] = {"MCF: malloc of memory for error message 1 failed.\n",
                                            "MCF: malloc of memory for error message 2 failed.\n",
                                            "MCF: malloc of memory for error message 3 failed.\n"};
    static const char* const noCopy[3] = {"MCF: Copy of error message 1 failed.\n",
                                          "MCF: Copy of error message 2 failed.\n",
                                          "MCF: Copy of error message 3 failed.\n"};
    for (int i = 0; i < 3; ++i) {
        char* p = static_cast<char*>(malloc(texts[i].size() + 1));
        zelta_error_code rc = 0;
        if (!p) {
            MCF_TRACE(GXQ_E_MCF_NOMEM, "%s", noMemory[i]);
            rc = GXQ_E_MCF_NOMEM;
        } else if (!STRCPY(p, texts[i].c_str())) {
            MCF_TRACE(GXQ_E_MCF_INTERNAL, "%s", noCopy[i]);
            free(p);
            rc = GXQ_E_MCF_INTERNAL;
        }
        if (rc) {
            for (int j = 0; j < i; ++j) free(grown[have + j]);
            return rc;
        }
        grown[have + i] = p;
    }
    errors->usNumberOfMessages = static_cast<uint16_t>(have + 3);
    return 0;
}

zelta_error_code start_parsing_communication_file(FILE* file, const char* path,
                                                  COMMUNICATION_FUNCTION_T selection,
                                                  const MCF_STRINGS_STRUCTURE_T* strings,
                                                  COMMUNICATION_INFORMATION_T* information,
                                                  MESSAGE_STRUCTURE_T* errors, int* good_lines) {
    *good_lines = 0;
    COMMUNICATION_FUNCTION_T section = GET_OLD_HOSTS_AS;
    bool matched = false;
    zelta_error_code last = 0;
    int number = 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&buffer, &capacity, file)) != -1) {
        ++number;
        std::string line(buffer, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        zelta_error_code rc = 0;
        if (line.size() > GXQ_MCF_LINE_MAX) {
            // Taking only a part of it would read something its writer did not mean.
            rc = GXQ_E_MCF_LONG_LINE;
            MCF_TRACE(rc, "MCF: Parsing of the Communication file failed.\n");
        } else {
            // A last line without its newline is measured as if it had one.
            if (line.size() + 1 <= kShortLine) {
                ++*good_lines;
                continue;
            }
            line.resize(strlen(line.c_str()));  // nothing after a NUL byte is text
            int isEntry = 0;
            rc = parse_communication_line(line.c_str(), &section, strings, &isEntry);
            if (!rc && isEntry && check_parsing_comm_line(selection, section)) {
                matched = true;
                COMMUNICATION_FIELDS_UNION_T entry;
                rc = strip_the_line_of_values(line.c_str(), section, strings, &entry);
                if (!rc) rc = storeEntry(information, section, entry);
                if (rc) MCF_TRACE(rc, "MCF: Getting Communication values from file.\n");
            }
        }
        if (!rc) {
            ++*good_lines;
            continue;
        }
        last = rc;
        if (create_error_messages(errors, rc, number, path, line.c_str()))
            MCF_TRACE(rc, "MCF: Getting ERROR messages failed.\n");
    }
    free(buffer);
    if (!matched) return GXQ_E_MCF_NO_ENTRY;
    return last;
}

zelta_error_code read_communication_information(COMMUNICATION_FUNCTION_T selection,
                                                COMMUNICATION_INFORMATION_T* information,
                                                MESSAGE_STRUCTURE_T* errors) {
    if (errors) memset(errors, 0, sizeof *errors);
    if (!information) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: Parameter given to READ was NULL.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    memset(information, 0, sizeof *information);
    const char* configured = scan_parm(GXQ_CFG_HOSTAS);
    if (!configured || !*configured) {
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: READ Cant get hosts.as name from GXQCFG.\n");
        return GXQ_E_MCF_FILE;
    }
    const std::string path = configured;
    FILE* file = fopen(path.c_str(), "re");
    if (!file) {
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: READ Cant OPEN hosts.as file.\n");
        return GXQ_E_MCF_FILE;
    }
    MCF_STRINGS_STRUCTURE_T strings;
    memset(&strings, 0, sizeof strings);
    // A protocol name missing from the message file only means that name is
    // not supported; without the tags the sections cannot be told apart.
    load_communication_protocol_strings(&strings);
    if (load_tag_strings(&strings)) {
        fclose(file);
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: Cant get Communication strings from message file.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    COMMUNICATION_INFORMATION_T read;
    memset(&read, 0, sizeof read);
    MESSAGE_STRUCTURE_T list = {0, nullptr};
    int good = 0;
    zelta_error_code rc =
        start_parsing_communication_file(file, path.c_str(), selection, &strings, &read, &list, &good);
    fclose(file);
    if (rc) MCF_TRACE(rc, "MCF: Parsing of the Communication file failed.\n");
    if (good > 0)
        *information = read;
    else
        free_communication_information(&read, nullptr);
    if (errors)
        *errors = list;
    else
        free_communication_information(nullptr, &list);
    return rc;
}

zelta_error_code backup_communication_file(const char* path) {
    const char* t = gxqmsgstr(GXQ_M_MCF_BACKUP_NAME);
    // The backup belongs beside the file: a name with a directory in it is not one.
    if (!path || !t || !*t || strchr(t, '/')) {
        MCF_TRACE(GXQ_E_MCF_BACKUP, "MCF: WRITE Cant backup hosts.as file.\n");
        return GXQ_E_MCF_BACKUP;
    }
    const std::string name = t;
    const std::string file = path;
    const size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    const std::string backup = dir + name;
    if (backup == file) return 0;
    // Neither the file nor the backup name is followed through a link: the
    // copy goes to a new temporary file that then replaces the old backup.
    int in = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return 0;
    struct stat st;
    QZwholeFile temp;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && temp.begin(backup, st.st_mode & 07777);
    char chunk[8192];
    while (ok) {
        ssize_t r = read(in, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = writeAll(temp.fd(), chunk, static_cast<size_t>(r));
    }
    close(in);
    if (ok) temp.commit();
    return 0;
}

zelta_error_code write_pair_to_file(FILE* file, COMMUNICATION_FUNCTION_T which, uint16_t count,
                                    COMMUNICATION_FIELDS_UNION_T entries,
                                    const MCF_STRINGS_STRUCTURE_T* strings) {
    if (!file) {
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: WRITE_PAIR's file pointer is NULL!!!\n");
        return GXQ_E_MCF_FILE;
    }
    if (which == NO_COMMUNICATION_FUNCTION || !strings || !tagOf(which, strings)) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's cfWhichPairToWrite parameter is 0.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    if (which == GET_MULTI_REALM && !entries.prcfRealmCommunicationFields) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's REALM parameters are wrong.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    if (which != GET_MULTI_REALM && !entries.pcfCommunicationFields) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's NORMAL parameters are wrong.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    if (count == 0) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's usNumberOfEntries parameter is 0.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    const char* tag = tagOf(which, strings);
    if (!tag[0] || fprintf(file, "%s\n", tag) < 0) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's failed writting tag.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    zelta_error_code rc = 0;
    for (uint16_t i = 0; i < count; ++i) {
        std::vector<const char*> fields;
        if (which == GET_MULTI_REALM) {
            const REALM_COMMUNICATION_FIELDS_T& e = entries.prcfRealmCommunicationFields[i];
            fields = {e.pcRealmName, e.pcNetworkName, e.pcCommunicationProtocol};
            if (e.pcProtocolInformation) fields.push_back(e.pcProtocolInformation);
            if (!writeEntryLine(file, fields, strings)) {
                MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's failed writting Realm line..\n");
                rc = GXQ_E_MCF_INTERNAL;
            }
            continue;
        }
        const COMMUNICATION_FIELDS_T& e = entries.pcfCommunicationFields[i];
        if (which == GET_PDB_SYNCH) fields.push_back(e.pcSekvoASName);
        fields.push_back(e.pcNetworkName);
        // A remote-administration entry without a protocol is the name alone.
        if (which != GET_REMOTE_ADMIN || e.pcCommunicationProtocol) {
            fields.push_back(e.pcCommunicationProtocol);
            if (e.pcProtocolInformation) fields.push_back(e.pcProtocolInformation);
        }
        if (!writeEntryLine(file, fields, strings)) {
            if (which == GET_PDB_SYNCH)
                MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's failed writting PDB Synch line..\n");
            else
                MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITE_PAIR's failed writting Normal line..\n");
            rc = GXQ_E_MCF_INTERNAL;
        }
    }
    return rc;
}

zelta_error_code write_communication_information(const COMMUNICATION_INFORMATION_T* information,
                                                 MESSAGE_STRUCTURE_T* errors) {
    if (errors) memset(errors, 0, sizeof *errors);
    if (!information) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: Parameter given to WRITE was NULL.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    MCF_STRINGS_STRUCTURE_T strings;
    memset(&strings, 0, sizeof strings);
    if (load_tag_strings(&strings)) {
        MCF_TRACE(GXQ_E_MCF_INTERNAL, "MCF: WRITES failed to load tag strings.\n");
        return GXQ_E_MCF_INTERNAL;
    }
    const char* configured = scan_parm(GXQ_CFG_HOSTAS);
    if (!configured || !*configured) {
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: WRITE Cant get hosts.as name from GXQCFG.\n");
        return GXQ_E_MCF_FILE;
    }
    const std::string path = configured;
    if (backup_communication_file(path.c_str())) {
        MCF_TRACE(GXQ_E_MCF_BACKUP, "MCF: WRITE call to backup failed.\n");
        return GXQ_E_MCF_BACKUP;
    }
    // The new contents are complete in a file beside the old one before they
    // replace it: a reader sees the old or the new file, and a failure leaves
    // the old one. The replacement keeps the old file's mode and owner.
    QZwholeFile temp;
    struct stat st;
    const bool had = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const int fd = temp.begin(path, had ? st.st_mode & 07777 : 0644) ? dup(temp.fd()) : -1;
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        if (fd >= 0) close(fd);
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: WRITE Cant OPEN hosts.as file.\n");
        return GXQ_E_MCF_FILE;
    }
    if (had) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner may be kept; another user's file becomes the writer's.
        }
        // A change of owner drops the set-id bits.
        fchmod(fd, st.st_mode & 07777);
    }

    zelta_error_code rc = 0;
    auto section = [&](COMMUNICATION_FUNCTION_T which, uint16_t count,
                       COMMUNICATION_FIELDS_UNION_T entries, const void* array, const char* failure) {
        if (!count || !array) return;
        zelta_error_code r = write_pair_to_file(file, which, count, entries, &strings);
        if (r) {
            // A failure is not hidden by a later section that went well.
            MCF_TRACE(r, "%s", failure);
            rc = r;
        }
    };
    COMMUNICATION_FIELDS_UNION_T u;
    u.pcfCommunicationFields = information->pcfC_SToASEntries;
    section(GET_C_S_TO_AS, information->usNumberOfC_SToASEntries, u, information->pcfC_SToASEntries,
            "MCF: Could not NEW write C/S To AS info to file.\n");
    u.prcfRealmCommunicationFields = information->prcfMultiRealmEntries;
    section(GET_MULTI_REALM, information->usNumberOfMultiRealmEntries, u,
            information->prcfMultiRealmEntries, "MCF: Could not NEW write MultiRealm info to file.\n");
    u.pcfCommunicationFields = information->pcfPDBSynchEntries;
    section(GET_PDB_SYNCH, information->usNumberOfPDBSynchEntries, u, information->pcfPDBSynchEntries,
            "MCF: Could not NEW write PDB Synch. info to file.\n");
    u.pcfCommunicationFields = information->pcfRemoteAdminEntries;
    section(GET_REMOTE_ADMIN, information->usNumberOfRemoteAdminEntries, u,
            information->pcfRemoteAdminEntries, "MCF: Could not NEW write Remote Admin info to file.\n");
    const bool flushed = fflush(file) == 0;
    if (fclose(file) != 0 || !flushed) {
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: WRITE Cant write hosts.as file.\n");
        if (!rc) rc = GXQ_E_MCF_FILE;
    }
    if (rc) return rc;
    if (!temp.commit()) {
        MCF_TRACE(GXQ_E_MCF_FILE, "MCF: WRITE Cant replace hosts.as file.\n");
        return GXQ_E_MCF_FILE;
    }
    return 0;
}

zelta_error_code free_communication_information(COMMUNICATION_INFORMATION_T* information,
                                                MESSAGE_STRUCTURE_T* errors) {
    if (information) {
        for (uint16_t i = 0; i < information->usNumberOfC_SToASEntries; ++i)
            releaseFields(&information->pcfC_SToASEntries[i]);
        for (uint16_t i = 0; i < information->usNumberOfMultiRealmEntries; ++i)
            releaseRealmFields(&information->prcfMultiRealmEntries[i]);
        for (uint16_t i = 0; i < information->usNumberOfPDBSynchEntries; ++i)
            releaseFields(&information->pcfPDBSynchEntries[i]);
        for (uint16_t i = 0; i < information->usNumberOfRemoteAdminEntries; ++i)
            releaseFields(&information->pcfRemoteAdminEntries[i]);
        free(information->pcfC_SToASEntries);
        free(information->prcfMultiRealmEntries);
        free(information->pcfPDBSynchEntries);
        free(information->pcfRemoteAdminEntries);
        memset(information, 0, sizeof *information);
    }
    if (errors) {
        for (uint16_t i = 0; i < errors->usNumberOfMessages; ++i) free(errors->ppcMessages[i]);
        free(errors->ppcMessages);
        errors->ppcMessages = nullptr;
        errors->usNumberOfMessages = 0;
    }
    return 0;
}
