// The domain profile: its reader and writer, the element edits of the
// administration, and the permission tree built from a group's copy.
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

enum tokenWaited { RW_DOMAINID = 0, DOMAINID = 1, RW_DESCRIPTION = 2, DESCRIPTION = 3,
                   RW_SEPARATOR = 4, SEPARATOR = 5, RW_VALIDPERMS = 6, VALIDPERMS = 7,
                   RW_ELEMENTS = 8, ELEMENTS = 9, NOTES = 10, END_OF_FILE = 11 };

const size_t kMaxToken = 1024;
const size_t kMaxPath = 255;

char* dupOrNull(const char* s) { return s ? strdup(s) : nullptr; }

void replace(char*& field, const char* s) {
    char* copy = dupOrNull(s);
    free(field);
    field = copy;
}

// The profile in memory; every read stays within it.
struct Reader {
    std::string text;
    size_t pos = 0;
    bool eof() const { return pos >= text.size(); }
    char peek() const { return text[pos]; }
    void skip() {
        while (!eof()) {
            const char c = peek();
            if (c == '\0' || c == '\t' || c == '\n' || c == ' ') {
                ++pos;
            } else if (c == '#') {
                // A comment ends with its line end but is at most 1024 long.
                for (size_t n = 0; !eof() && n < 1024; ++n)
                    if (text[pos++] == '\n') break;
            } else {
                break;
            }
        }
    }
    // false when the token is longer than the bound.
    bool token(std::string& out) {
        out.clear();
        while (!eof()) {
            const char c = peek();
            if (c == ' ' || c == '\t') {
                ++pos;
                break;
            }
            if (c == '\n' || c == '\0' || c == '=' || c == '#') break;
            if (out.size() == kMaxToken) return false;
            out += c;
            ++pos;
        }
        return true;
    }
    // The first character is the quote; the value runs to the next one.
    std::string quoted() {
        std::string out;
        if (eof()) return out;
        const char q = text[pos++];
        const size_t end = text.find(q, pos);
        out = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        return out;
    }
    // Where the notes of the element section begin (just after their "="),
    // or npos: NOTES bare or quoted like a label, then blanks, then "=".
    size_t notesStart() const {
        size_t p = pos;
        const bool quotedKey = p < text.size() && text.compare(p, 5, "NOTES") != 0;
        if (quotedKey) ++p;
        if (text.compare(p, 5, "NOTES") != 0) return std::string::npos;
        p += 5;
        if (quotedKey) {
            if (p >= text.size() || text[p] != text[pos]) return std::string::npos;
            ++p;
        }
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        return p < text.size() && text[p] == '=' ? p + 1 : std::string::npos;
    }
};

bool fits(char* dst, size_t width, const std::string& s) {
    if (s.size() >= width) return false;
    memcpy(dst, s.c_str(), s.size() + 1);
    return true;
}

}  // namespace

ZRADomain::ZRADomain(const char* groupid, const char* domain, int checkRegFile)
    : FileName(nullptr), c_label(nullptr), c_description(nullptr), c_separator(strdup("")),
      c_validPerms(nullptr), c_element(new GList<zrelement>),
      c_trueElements(new GList<zrelement>), c_noteBuffer(nullptr), newDomain(0),
      parserError(0) {
    if (!c_separator) exit(50);
    // Group and domain become path components: both follow the name rule.
    if (!zrs_validProfileName(groupid, ZRS_NAME_GROUP) ||
        !zrs_validProfileName(domain, ZRS_NAME_DOMAIN)) {
        parserError = 1;
        secLogMsg(4, 1, 0, "Error parsing domain profile: %s.  File: %s, Line: %d",
                  domain ? domain : "", __FILE__, __LINE__);
        return;
    }
    const std::string root = zrs_getNlsPath(ZRS_DOMAINS_ROOT);
    const std::string own = root + "/" + groupid + "/" + domain;
    const std::string reg = root + "/registration/" + domain;
    if (own.size() > kMaxPath || reg.size() > kMaxPath) {
        parserError = 1;
        secLogMsg(4, 1, 0, "Error parsing domain profile: %s.  File: %s, Line: %d", own.c_str(),
                  __FILE__, __LINE__);
        return;
    }
    struct stat st;
    const std::string& path = checkRegFile || stat(own.c_str(), &st) != 0 ? reg : own;
    const int r = DomainParser(path.c_str());
    if (r < 0) {
        newDomain = 1;
    } else if (r == 0) {
        parserError = 1;
        secLogMsg(4, 1, 0, "Error parsing domain profile: %s.  File: %s, Line: %d", path.c_str(),
                  __FILE__, __LINE__);
    }
    FileName = strdup(own.c_str());
}

ZRADomain::~ZRADomain() {
    ClearAllLists();
    delete c_element;
    delete c_trueElements;
    free(FileName);
    free(c_label);
    free(c_description);
    free(c_separator);
    free(c_validPerms);
}

int ZRADomain::DomainParser(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        secLogMsg(4, 1, 0, "Domain profile not found: %s. File: %s, Line: %d", path, __FILE__,
                  __LINE__);
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        secLogMsg(4, 1, 0, "Permission denied on domain profile: %s.  File: %s, Line: %d", path,
                  __FILE__, __LINE__);
        return 0;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return ParseText(all.str());
}

ZRADomain::ZRADomain(const char* groupid, const char* domain, const std::string& text)
    : FileName(nullptr), c_label(nullptr), c_description(nullptr), c_separator(strdup("")),
      c_validPerms(nullptr), c_element(new GList<zrelement>),
      c_trueElements(new GList<zrelement>), c_noteBuffer(nullptr), newDomain(0),
      parserError(0) {
    if (!c_separator) exit(50);
    if (!SetFileName(groupid, domain)) return;
    if (ParseText(text) != 1) parserError = 1;
}

bool ZRADomain::SetFileName(const char* groupid, const char* domain) {
    if (!zrs_validProfileName(groupid, ZRS_NAME_GROUP) || !zrs_validProfileName(domain, ZRS_NAME_DOMAIN)) {
        parserError = 1;
        return false;
    }
    const std::string own = std::string(zrs_getNlsPath(ZRS_DOMAINS_ROOT)) + "/" + groupid + "/" + domain;
    if (own.size() > kMaxPath) {
        parserError = 1;
        return false;
    }
    free(FileName);
    FileName = strdup(own.c_str());
    return FileName != nullptr;
}

int ZRADomain::ParseText(const std::string& text) {
    Reader r;
    r.text = text;

    static const char* const kKeys[] = {"DOMAIN_ID", "DESCRIPTION", "SEPARATORS",
                                        "VALID_PERMISSIONS", "ELEMENTS"};
    int state = RW_DOMAINID;
    bool fault = false;
    std::string tok;
    auto startNotes = [&](size_t at) {
        InsertNote("");
        InsertNote(r.text.c_str() + at);
        r.pos = r.text.size();
        state = END_OF_FILE;
    };
    while (!r.eof() && !fault && state != END_OF_FILE) {
        switch (state) {
            case RW_DOMAINID:
            case RW_DESCRIPTION:
            case RW_SEPARATOR:
            case RW_VALIDPERMS:
            case RW_ELEMENTS:
                r.skip();
                if (!r.token(tok) || tok != kKeys[state / 2]) { fault = true; break; }
                r.skip();
                if (r.eof() || r.peek() != '=') { fault = true; break; }
                ++r.pos;
                ++state;
                break;
            case DOMAINID:
            case SEPARATOR:
            case VALIDPERMS:
                r.skip();
                if (!r.token(tok)) { fault = true; break; }
                replace(state == DOMAINID ? c_label : state == SEPARATOR ? c_separator
                                                                         : c_validPerms,
                        tok.c_str());
                ++state;
                break;
            case DESCRIPTION:
                r.skip();
                replace(c_description, r.quoted().c_str());
                ++state;
                break;
            case ELEMENTS: {
                r.skip();
                if (r.eof()) { state = END_OF_FILE; break; }
                const size_t notes = r.notesStart();
                if (notes != std::string::npos) { startNotes(notes); break; }
                zrelement e;
                memset(&e, 0, sizeof e);
                const std::string label = r.quoted();
                if (label.empty()) {
                    // An empty label closes the elements; what follows is notes.
                    while (!r.eof() && (r.peek() == ' ' || r.peek() == '\t' || r.peek() == '\n'))
                        ++r.pos;
                    if (r.eof()) state = END_OF_FILE;
                    else startNotes(r.pos);
                    break;
                }
                r.skip();
                std::string perms, flag, tag;
                if (!r.token(perms)) { fault = true; break; }
                r.skip();
                if (!r.token(flag) || (flag != "TRUE" && flag != "FALSE")) { fault = true; break; }
                while (!r.eof() && (r.peek() == ' ' || r.peek() == '\t')) ++r.pos;
                if (!r.token(tag)) { fault = true; break; }
                if (perms == ".") perms.clear();
                if (!fits(e.label, sizeof e.label, label) || !fits(e.perms, sizeof e.perms, perms) ||
                    !fits(e.pflag, sizeof e.pflag, flag) || !fits(e.tag, sizeof e.tag, tag)) {
                    fault = true;
                    break;
                }
                InsertElement(e);
                r.skip();
                if (r.eof()) state = END_OF_FILE;
                break;
            }
            default:
                fault = true;
                break;
        }
    }
    // A file that ends right after "ELEMENTS =" holds a domain without elements.
    if (!fault && state == ELEMENTS) state = END_OF_FILE;
    return !fault && state == END_OF_FILE ? 1 : 0;
}

int ZRADomain::SaveDomainProfile() {
    if (!FileName) return 0;
    const std::string out = ProfileText();
    std::string dir = FileName;
    dir.resize(dir.rfind('/'));
    if (!zrs_makeProfileDir(dir.c_str()) || !zrs_rewriteFile(FileName, out, 0600)) {
        secLogMsg(4, 1, 0, "Cannot save domain profile: %s.  File: %s, Line: %d", FileName,
                  __FILE__, __LINE__);
        return 0;
    }
    return 1;
}

std::string ZRADomain::ProfileText() {
    std::string out = zrs_profileBanner("Domain Profile file created by SaveDomainProfile method");
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    out += "DOMAIN_ID = " + text(c_label) + "\n";
    out += "DESCRIPTION = \"" + text(c_description) + "\"\n";
    out += "SEPARATORS = " + text(c_separator) + "\n";
    out += "VALID_PERMISSIONS = " + text(c_validPerms) + "\n";
    out += "ELEMENTS =\n";
    for (zrelement* e = GetFirstElement(); e; e = GetCurElement())
        out += std::string("    \"") + e->label + "\" " + (*e->perms ? e->perms : ".") + " " +
               e->pflag + " " + e->tag + "\n";
    if (c_noteBuffer) out += std::string("NOTES =") + c_noteBuffer;
    return out;
}

int ZRADomain::DeleteDomain() { return FileName ? unlink(FileName) : -1; }

void ZRADomain::InsertElement(const zrelement& e) {
    zrelement* copy = static_cast<zrelement*>(malloc(sizeof(zrelement)));
    if (!copy) exit(50);
    *copy = e;
    // The fixed fields are texts: keep each terminated whatever was given.
    copy->label[sizeof copy->label - 1] = copy->perms[sizeof copy->perms - 1] =
        copy->pflag[sizeof copy->pflag - 1] = copy->tag[sizeof copy->tag - 1] = '\0';
    c_element->insert(copy);
}

static zrelement* findElement(GList<zrelement>* list, const char* label) {
    list->reset();
    for (zrelement* e; (e = (*list)++) != nullptr;)
        if (!strncmp(e->label, label, sizeof e->label)) return e;
    return nullptr;
}

void ZRADomain::ChangeElement(const zrelement& e) {
    zrelement given = e;
    given.label[sizeof given.label - 1] = given.perms[sizeof given.perms - 1] =
        given.pflag[sizeof given.pflag - 1] = '\0';
    zrelement* target = findElement(c_element, given.label);
    if (!strcmp(given.pflag, "TRUE")) {
        zrelement* t = static_cast<zrelement*>(calloc(1, sizeof(zrelement)));
        if (!t) exit(50);
        strcpy(t->label, given.label);
        strcpy(t->perms, given.perms);
        strcpy(t->pflag, given.pflag);
        c_trueElements->insert(t);
        if (target) {
            strcpy(target->perms, given.perms);
            strcpy(target->pflag, given.pflag);
        }
        return;
    }
    if (!target) return;
    const char* letters = given.perms;
    c_trueElements->reset();
    for (zrelement* t; (t = (*c_trueElements)++) != nullptr;)
        if (strstr(given.label, t->label)) letters = t->perms;  // the last match wins
    // letters may be the target's own text: copy through a buffer.
    char perms[sizeof target->perms];
    strcpy(perms, letters);
    strcpy(target->perms, perms);
    strcpy(target->pflag, given.pflag);
}

void ZRADomain::DeleteElement(const zrelement& e) {
    char label[sizeof e.label];
    memcpy(label, e.label, sizeof label);
    label[sizeof label - 1] = '\0';
    if (zrelement* found = findElement(c_element, label)) {
        c_element->remove(found);
        free(found);
    }
}

zrelement* ZRADomain::GetFirstElement() {
    c_element->reset();
    return (*c_element)++;
}

static void clearElements(GList<zrelement>* list) {
    while (!list->isEmpty()) {
        zrelement* e = (*list)[0];
        list->remove(e);
        free(e);
    }
}

void ZRADomain::ClearTrueList() { clearElements(c_trueElements); }

void ZRADomain::ClearAllLists() {
    clearElements(c_element);
    clearElements(c_trueElements);
    free(c_noteBuffer);
    c_noteBuffer = nullptr;
}

void ZRADomain::InsertNote(const char* text) {
    if (!c_noteBuffer) {
        c_noteBuffer = static_cast<char*>(calloc(2048, 1));
        if (!c_noteBuffer) exit(50);
    }
    if (!text || !*text) return;
    const size_t have = strlen(c_noteBuffer);
    const size_t n = strnlen(text, 2047 - have);
    memcpy(c_noteBuffer + have, text, n);
    c_noteBuffer[have + n] = '\0';
}

void ZRADomain::SetLabel(const char* s) { replace(c_label, s); }
void ZRADomain::SetDescription(const char* s) { replace(c_description, s); }
void ZRADomain::SetSeparators(const char* s) { replace(c_separator, s ? s : ""); }
void ZRADomain::SetValidPermissions(const char* s) { replace(c_validPerms, s); }

// ---- the permission tree of a group's domain ----------------------------------------

ZRDomain::ZRDomain(const char* groupid, const char* domain)
    : SimpleNode(nullptr), c_propF(0), c_label(nullptr), c_separator(nullptr),
      c_validPerms(nullptr), c_perms(0) {
    ZRADomain profile(groupid, domain, 0);
    // The group cache leaves out a tree without label: an unreadable
    // profile must grant nothing rather than part of what it lists.
    if (profile.ParserError()) return;
    c_label = strdup(domain);
    const char* sep = profile.GetSeparator();
    // Label walks need a separator of 1 to 3 characters; others grant nothing.
    if (sep && *sep && strlen(sep) <= 3) c_separator = strdup(sep);
    c_validPerms = strdup(zrs_domainAlphabet(profile.GetValidPermission()).c_str());
    for (zrelement* e = profile.GetFirstElement(); e; e = profile.GetCurElement())
        AddElement(e->label, e->perms, e->pflag);
}

void ZRDomain::SetLabel(const char* label) {
    char* copy = label ? strdup(label) : nullptr;
    free(c_label);
    c_label = copy;
}

void ZRDomain::Merge(ZRDomain* other) {
    if (!other) return;
    if (!c_separator && other->c_separator) c_separator = strdup(other->c_separator);
    if (auto* oc = static_cast<ZRDomain*>(other->FirstChild())) {
        ZRDomain* child = nullptr;
        for (SimpleNode* n = FirstChild(); n && !child; n = n->GetRightSibling()) {
            auto* d = static_cast<ZRDomain*>(n);
            if (d->c_label && oc->c_label && !strcmp(d->c_label, oc->c_label)) child = d;
        }
        if (!child) child = new ZRDomain(oc->c_label, this);
        child->SetPerms(oc->c_perms, oc->c_propF);
        free(child->c_separator);
        child->c_separator = dupOrNull(oc->c_separator);
        child->Merge(oc);
    }
    // A sibling goes beside this node; a root has no place for one, and a
    // detached node would be lost.
    auto* sib = static_cast<ZRDomain*>(other->GetRightSibling());
    if (sib && parent) {
        auto* node = new ZRDomain(sib->c_label, parent);
        node->SetPerms(sib->c_perms, sib->c_propF);
        free(node->c_separator);
        node->c_separator = dupOrNull(sib->c_separator);
        node->Merge(sib);
    }
}

void ZRDomain::draw(int level) {
    for (ZRDomain* n = this; n; n = static_cast<ZRDomain*>(n->GetRightSibling())) {
        printf("%*s%s %d %s\n", 2 * level, "", n->c_label ? n->c_label : "",
               static_cast<int>(n->c_perms), n->c_propF ? "TRUE" : "FALSE");
        if (n->FirstChild()) static_cast<ZRDomain*>(n->FirstChild())->draw(level + 1);
    }
}
