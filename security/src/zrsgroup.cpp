// The group profile, its reader and writer, and the daemon's cache of loaded
// groups with their permission trees.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zrsec.h"

namespace {

// States of the ParseText loop. A good profile moves from RW_GROUPID (the keyword and its equals
// sign) to GROUPID (the value) to END_OF_FILE; P_ERROR ends the loop at once.
enum tokenWaited { RW_GROUPID = 0, GROUPID = 1, RW_DOMAINS = 2, DOMAIN = 3, END_OF_FILE = 4,
                   P_ERROR = 5 };

std::string groupPath(const char* id) {
    return std::string(zrs_getNlsPath(ZRS_GROUPS_ROOT)) + "/" + id;
}
std::string domainDir(const char* id) {
    return std::string(zrs_getNlsPath(ZRS_DOMAINS_ROOT)) + "/" + id;
}

// dst must have room for max + 1 bytes, since the terminator is written after up to max
// characters. A null src gives an empty string, and a longer one is cut without notice.
void copyCut(char* dst, const char* src, size_t max) {
    const size_t n = src ? strnlen(src, max) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

// The group profile in memory; every read stays within it.
struct Reader {
    std::string text;
    size_t pos = 0;
    bool eof() const { return pos >= text.size(); }
    // The '#' counts as the first of the 80 characters, so whatever follows the 80th on the same
    // line is read as profile text again.
    void skip() {
        while (!eof()) {
            const char c = text[pos];
            if (c == '\0' || c == '\t' || c == '\n' || c == ' ') {
                ++pos;
            } else if (c == '#') {
                // A comment ends with its line end but is at most 80 long.
                for (size_t n = 0; !eof() && n < 80; ++n)
                    if (text[pos++] == '\n') break;
            } else {
                break;
            }
        }
    }
    // Up to max characters, not crossing a line end.
    std::string upTo(size_t max) {
        // The newline itself stays unread, and blanks are taken like other characters, so a caller
        // has to trim the result.
        std::string out;
        while (!eof() && out.size() < max && text[pos] != '\n') out += text[pos++];
        return out;
    }
};

}  // namespace

// Null until the first groupFind creates it; cacheEntry treats null as an empty cache.
GList<theGroupsStr>* _theGroupsList = nullptr;

// Loads a group from its profile and takes its domain names from the entries of its domain
// directory. A missing profile sets newGroup and creates that directory; an unreadable or
// malformed one sets parserError.
ZRGroup::ZRGroup(const char* groupid)
    : domainList(new GList<char>), bufNotes(nullptr), newGroup(0), parserError(0) {
    // Must come before GroupParser, which builds the path from zrgroupid and compares the stored
    // id with it.
    SetGroupId(groupid);
    const int r = GroupParser();
    if (r < 0) {
        newGroup = 1;
    } else if (r == 0) {
        parserError = 1;
        secLogMsg(4, 1, 0, "Error parsing group profile: %s.  File: %s, Line: %d", zrgroupid,
                  __FILE__, __LINE__);
    }
    // A name that cannot be a file name has no directory to list or make.
    if (!zrs_validProfileName(zrgroupid, ZRS_NAME_GROUP)) return;
    const std::string dir = domainDir(zrgroupid);
    if (newGroup) zrs_makeProfileDir(dir.c_str());
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    for (struct dirent* e; (e = readdir(d)) != nullptr;) {
        // "." and ".." and names no profile may have are not domains.
        if (!zrs_validProfileName(e->d_name, ZRS_NAME_DOMAIN)) continue;
        InsertDomain(strdup(e->d_name));
    }
    closedir(d);
}

// The names are freed through domainList, so they have to go before the list itself.
ZRGroup::~ZRGroup() {
    ClearAllLists();
    delete domainList;
    free(bufNotes);
    // The trees belong to the group cache, which destroys them first.
    while (!theDomains.isEmpty()) theDomains.remove(theDomains[0]);
}

// Returns -1 if stat fails on the profile, 0 if the name is invalid or the file cannot be opened
// or parsed, and 1 on success. The constructor depends on this difference: only -1 makes the group
// a new one.
int ZRGroup::GroupParser() {
    if (!zrs_validProfileName(zrgroupid, ZRS_NAME_GROUP)) return 0;
    const std::string path = groupPath(zrgroupid);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        secLogMsg(4, 1, 0, "Group profile does not exist: %s.  File: %s, Line: %d", path.c_str(),
                  __FILE__, __LINE__);
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        secLogMsg(4, 1, 0, "Access denied on group profile: %s.  File: %s, Line: %d",
                  path.c_str(), __FILE__, __LINE__);
        return 0;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return ParseText(all.str());
}

// Checks a profile text without reading or creating files. Comparing with groupid catches an id
// that SetGroupId has cut: "ABCDEFGHI" is stored as "ABCDEFGH" and so sets parserError.
ZRGroup::ZRGroup(const char* groupid, const std::string& text)
    : domainList(new GList<char>), bufNotes(nullptr), newGroup(0), parserError(0) {
    SetGroupId(groupid);
    if (!groupid || !zrs_validProfileName(zrgroupid, ZRS_NAME_GROUP) || strcmp(zrgroupid, groupid) != 0 ||
        ParseText(text) != 1)
        parserError = 1;
}

// Returns 1 only if the text is one GROUP_ID assignment for this group. "GROUP_ID = ABC" yields
// the keyword from upTo(8), then the equals sign is consumed, and the next round reads "ABC" and
// reaches the end. Empty text never enters the loop and returns 0.
int ZRGroup::ParseText(const std::string& text) {
    Reader r;
    r.text = text;
    int state = RW_GROUPID;
    while (!r.eof() && state != P_ERROR && state != END_OF_FILE) {
        r.skip();
        switch (state) {
            case RW_GROUPID: {
                const std::string key = r.upTo(8);
                r.skip();
                state = !r.eof() && r.text[r.pos] == '=' && key == "GROUP_ID" ? GROUPID : P_ERROR;
                if (state == GROUPID) ++r.pos;
                break;
            }
            case GROUPID: {
                std::string id = r.upTo(8);
                // Blanks after the id are layout; the id names files, so one
                // that breaks the name rule (a blank inside) is a fault.
                while (!id.empty() && id.back() == ' ') id.pop_back();
                // The stored id must be the file's own name: a group known by
                // two names would read another group's domains and miss its
                // cache entry on every lookup.
                if (!zrs_validProfileName(id.c_str(), ZRS_NAME_GROUP) || id != zrgroupid) {
                    state = P_ERROR;
                    break;
                }
                while (!r.eof() && (r.text[r.pos] == ' ' || r.text[r.pos] == '\n')) ++r.pos;
                // Only blanks and newlines may follow the id. A ninth id character or a comment
                // after the assignment is still unread here and makes the profile invalid.
                state = r.eof() ? END_OF_FILE : P_ERROR;
                break;
            }
            default:
                state = P_ERROR;
                break;
        }
    }
    return state == END_OF_FILE ? 1 : 0;
}

// ParseText must be able to read this back, so the banner may hold only what Reader::skip passes
// over. Domains are not written, as they come from the directory.
std::string ZRGroup::ProfileText() const {
    return zrs_profileBanner("Group Profile file created by SaveGroupProfile method") + "GROUP_ID = " + zrgroupid +
           "\n";
}

int ZRGroup::SaveGroupProfile() {
    const std::string out = ProfileText();
    if (!zrs_validProfileName(zrgroupid, ZRS_NAME_GROUP) ||
        !zrs_makeProfileDir(zrs_getNlsPath(ZRS_GROUPS_ROOT)) ||
        !zrs_rewriteFile(groupPath(zrgroupid).c_str(), out, 0600)) {
        fprintf(stderr, "Cannot open output file %s\n", zrgroupid);
        return 0;
    }
    return 1;
}

// Removes the profile file only; the domain directory and a cached entry stay. Returns 0, or -1 on
// failure.
int ZRGroup::DeleteGroup() {
    if (!zrs_validProfileName(zrgroupid, ZRS_NAME_GROUP)) return -1;
    return unlink(groupPath(zrgroupid).c_str());
}

void ZRGroup::SetGroupId(const char* id) { copyCut(zrgroupid, id, 8); }

// Takes ownership of name, which must come from malloc or strdup, and stores its own copy cut to
// 255 characters.
void ZRGroup::InsertDomain(char* name) {
    if (!name) return;
    char* copy = static_cast<char*>(malloc(256));
    if (!copy) exit(50);
    copyCut(copy, name, 255);
    free(name);
    domainList->insert(copy);
}

// Restarts the list's single cursor, so a walk must not call anything else that moves it, such as
// DeleteDomain.
char* ZRGroup::GetFirstDomain() {
    domainList->reset();
    return (*domainList)++;
}

void ZRGroup::DeleteDomain(const char* name) {
    domainList->reset();
    for (char* n; (n = (*domainList)++) != nullptr;) {
        if (name && !strcmp(n, name)) {
            // Unlinked before it is freed. A caller's pointer to this list entry is invalid
            // afterwards.
            domainList->remove(n);
            free(n);
            return;
        }
    }
}

// Frees the strings first, then empties the list of the stale pointers. A second call finds
// nothing to free, which matters because groupDiscard calls this and the destructor calls it
// again.
void ZRGroup::ClearAllLists() {
    domainList->reset();
    for (char* n; (n = (*domainList)++) != nullptr;) free(n);
    while (!domainList->isEmpty()) domainList->remove((*domainList)[0]);
}

// Appends to a 4096-byte buffer and drops what does not fit: with 4090 characters held, a text of
// 10 adds 5.
void ZRGroup::InsertNote(const char* text) {
    if (!bufNotes) {
        bufNotes = static_cast<char*>(calloc(4096, 1));
        if (!bufNotes) return;
    }
    if (!text || !*text) return;
    const size_t have = strlen(bufNotes);
    const size_t n = strnlen(text, 4095 - have);
    memcpy(bufNotes + have, text, n);
    bufNotes[have + n] = '\0';
}

void ZRGroup::DisplayInfo() {
    printf("GROUP_ID......: %s\n", zrgroupid);
    printf("DOMAINS_LIST..: ");
    for (char* d = GetFirstDomain(); d; d = GetCurDomain()) printf("%s ", d);
    printf("\nNOTES.........: %s\n", bufNotes ? bufNotes : "");
}

// One domain tree that grants the function is enough.
Boolean ZRGroup::IsClientAuthorized(const char* function, const char* letters) {
    theDomains.reset();
    for (ZRDomain* t; (t = theDomains++) != nullptr;)
        if (t->IsFunctionAuthorized(function, letters)) return 1;
    return 0;
}

// Joins the permission bits of all domain trees; a tree without a child or separator adds nothing.
zrAccess ZRGroup::GetClientPerms(const char* function) {
    zrAccess mask = 0;
    theDomains.reset();
    for (ZRDomain* t; (t = theDomains++) != nullptr;) {
        auto* first = static_cast<ZRDomain*>(t->FirstChild());
        if (first && t->GetSeparator()) mask |= first->GetPerms(function, t->GetSeparator());
    }
    return mask;
}

// lists must have count elements. Each permission is a fresh copy that is not freed here, and the
// element lists start empty before the trees receive them.
void ZRGroup::GetUnauthElements(const char* const* permissions, int count, ListPerm* lists) {
    for (int i = 0; i < count; ++i) {
        lists[i].permission = strdup(permissions[i] ? permissions[i] : "");
        if (!lists[i].permission) exit(50);
        lists[i].ElmList = lists[i].TailList = nullptr;
    }
    theDomains.reset();
    for (ZRDomain* t; (t = theDomains++) != nullptr;)
        t->GetUnauthElements(permissions, count, lists);
}

// ---- the group cache --------------------------------------------------------

static theGroupsStr* cacheEntry(const char* id) {
    if (!_theGroupsList) return nullptr;
    _theGroupsList->reset();
    for (theGroupsStr* e; (e = (*_theGroupsList)++) != nullptr;)
        if (!strcmp(e->name, id)) return e;
    return nullptr;
}

// Returns the cached group or loads it, and null for an invalid or unknown name. A load starts
// with a use of 1; with count 0 that use is provisional until a login claims it.
ZRGroup* groupFind(const char* groupid, int count) {
    if (!zrs_validProfileName(groupid, ZRS_NAME_GROUP)) return nullptr;
    if (!_theGroupsList) _theGroupsList = new GList<theGroupsStr>;
    if (theGroupsStr* e = cacheEntry(groupid)) {
        e->use += count;
        if (count > 0) e->provisional = 0;
        return e->theGroup;
    }
    // Constructing a group without a profile would make its directory: a
    // lookup of an unknown group must leave no trace.
    struct stat st;
    if (stat(groupPath(groupid).c_str(), &st) != 0) return nullptr;
    ZRGroup* g = new ZRGroup(groupid);
    // The profile may have vanished between the stat and the constructor's own look.
    if (g->IsNewGroup()) {
        delete g;
        return nullptr;
    }
    for (char* d = g->GetFirstDomain(); d; d = g->GetCurDomain()) {
        ZRDomain* tree = new ZRDomain(g->GetGroupId(), d);
        if (tree->GetLabel()) g->Domains().insert(tree);
        else delete tree;
    }
    auto* e = new theGroupsStr{strdup(g->GetGroupId()), 1, g, count > 0 ? 0 : 1};
    _theGroupsList->insert(e);
    return g;
}

// After a load by groupFind with count 0, the first login leaves use at 1 and the second raises it
// to 2. Returns 0 if the group is not cached.
int groupLoginSucceeded(const char* groupid) {
    theGroupsStr* e = groupid ? cacheEntry(groupid) : nullptr;
    if (!e) return 0;
    // The use a query's load counted is this login's; later logins add one.
    if (e->provisional) e->provisional = 0;
    else ++e->use;
    return 1;
}

// Gives up one use: from 2 it drops to 1 and the group stays; from 1 the group is destroyed, and
// pointers obtained from groupFind become invalid.
void groupDiscard(const char* groupid) {
    theGroupsStr* e = groupid ? cacheEntry(groupid) : nullptr;
    if (!e) {
        secLogMsg(4, 1, 0, "Attempt to discard a group that has not been loaded : %s. File: %s, Line %d",
                  groupid ? groupid : "", __FILE__, __LINE__);
        return;
    }
    if (e->use-- > 1) return;
    ZRGroup* g = e->theGroup;
    g->ClearAllLists();
    GList<ZRDomain>& trees = g->Domains();
    // The trees are deleted here because the ZRGroup destructor only unlinks them; deleting the
    // group first would leak them.
    while (!trees.isEmpty()) {
        ZRDomain* t = trees[0];
        trees.remove(t);
        delete t;
    }
    _theGroupsList->remove(e);
    free(e->name);
    delete g;
    delete e;
}
