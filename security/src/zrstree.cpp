// Permission trees of the domains of a group.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "zrsec.h"

SimpleNode::SimpleNode(SimpleNode* p)
    : parent(p), leftSibling(nullptr), rightSibling(nullptr), first_child(nullptr),
      last_child(nullptr) {
    if (!p) return;
    leftSibling = p->last_child;
    if (p->last_child) p->last_child->rightSibling = this;
    else p->first_child = this;
    p->last_child = this;
}

SimpleNode::~SimpleNode() {
    while (first_child) delete first_child;  // each child unlinks itself
    if (parent) {
        if (parent->first_child == this) parent->first_child = rightSibling;
        if (parent->last_child == this) parent->last_child = leftSibling;
    }
    if (leftSibling) leftSibling->rightSibling = rightSibling;
    if (rightSibling) rightSibling->leftSibling = leftSibling;
}

std::string zrs_domainAlphabet(const char* validPerms) {
    std::string rest = validPerms ? validPerms : "";
    for (char c : std::string("rwxcidt")) {
        const size_t at = rest.find(c);
        if (at != std::string::npos) rest.erase(at, 1);
    }
    std::string alphabet = "rwxcidt" + rest;
    if (alphabet.size() > 32) alphabet.resize(32);  // no bits beyond the 32nd letter
    return alphabet;
}

zrAccess PermsToMask(const char* letters, const char* alphabet) {
    if (!letters || !alphabet || !strcmp(letters, ".")) return 0;
    zrAccess mask = 0;
    for (const char* p = letters; *p; ++p) {
        const char* at = strchr(alphabet, *p);
        if (!at) return 0;
        mask |= zrAccess(1) << (at - alphabet);
    }
    return mask;
}

int PermIsInArray(zrAccess bits, const char* letters, const char* alphabet) {
    const zrAccess wanted = PermsToMask(letters, alphabet);
    return wanted != 0 && (bits & wanted) == wanted ? 1 : 0;
}

static char* dup(const char* s) { return s ? strdup(s) : nullptr; }

ZRDomain::ZRDomain(const char* domain, const char* separator, const char* validPerms)
    : SimpleNode(nullptr), c_propF(0), c_label(dup(domain)), c_separator(nullptr),
      c_validPerms(nullptr), c_perms(0) {
    // Label walks need a separator of 1 to 3 characters; others leave the
    // tree without separator, and it then grants nothing.
    if (separator && *separator && strlen(separator) <= 3) c_separator = dup(separator);
    c_validPerms = dup(zrs_domainAlphabet(validPerms).c_str());
}

ZRDomain::ZRDomain(const char* label, SimpleNode* p)
    : SimpleNode(p), c_propF(0), c_label(dup(label)), c_separator(nullptr),
      c_validPerms(nullptr), c_perms(0) {}

ZRDomain::~ZRDomain() {
    free(c_label);
    free(c_separator);
    free(c_validPerms);
}

static std::vector<std::string> split(const char* label, const char* sep) {
    std::vector<std::string> parts;
    const std::string s = label ? label : "";
    if (s.empty() || !sep || !*sep) return parts;
    const size_t n = strlen(sep);
    size_t from = 0;
    for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + n)
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

static ZRDomain* findChild(SimpleNode* first, const std::string& label) {
    for (SimpleNode* n = first; n; n = n->GetRightSibling()) {
        ZRDomain* d = static_cast<ZRDomain*>(n);
        if (d->GetLabel() && label == d->GetLabel()) return d;
    }
    return nullptr;
}

void ZRDomain::AddElement(const char* label, const char* letters, const char* flag) {
    if (!c_separator) return;
    const std::vector<std::string> parts = split(label, c_separator);
    if (parts.empty()) return;
    SimpleNode* at = this;
    for (const std::string& part : parts) {
        ZRDomain* next = findChild(at->FirstChild(), part);
        at = next ? next : new ZRDomain(part.c_str(), at);
    }
    ZRDomain* node = static_cast<ZRDomain*>(at);
    node->c_perms |= PermsToMask(letters, c_validPerms);
    node->c_propF = node->c_propF || !(flag && !strcmp(flag, "FALSE"));
}

zrAccess ZRDomain::GetPerms(const char* function, const char* separator) {
    const std::vector<std::string> parts = split(function, separator);
    ZRDomain* deepest = nullptr;
    SimpleNode* chain = this;
    for (const std::string& part : parts) {
        ZRDomain* found = chain ? findChild(chain, part) : nullptr;
        if (!found) return deepest && deepest->c_propF ? deepest->c_perms : 0;
        deepest = found;
        chain = found->FirstChild();
    }
    return deepest ? deepest->c_perms : 0;
}

Boolean ZRDomain::IsFunctionAuthorized(const char* function, const char* letters) {
    if (!c_separator) return 0;
    const zrAccess granted = FirstChild() ? static_cast<ZRDomain*>(FirstChild())->GetPerms(
                                                function, c_separator)
                                          : 0;
    return PermIsInArray(granted, letters, c_validPerms) ? 1 : 0;
}

static void append(ListPerm& list, const std::string& path) {
    StringList* e = static_cast<StringList*>(calloc(1, sizeof(StringList)));
    if (!e) return;
    e->element = strdup(path.c_str());
    if (list.TailList) list.TailList->next = e;
    else list.ElmList = e;
    list.TailList = e;
}

void ZRDomain::BuildList(const char* sep, const char* alphabet, const char* const* perms,
                         int count, ListPerm* lists, std::string& str) {
    const size_t mark = str.size();
    str += c_label ? c_label : "";
    for (int i = 0; i < count; ++i)
        if (!PermIsInArray(c_perms, perms[i], alphabet)) append(lists[i], str);
    str += sep;
    for (SimpleNode* c = FirstChild(); c; c = c->GetRightSibling())
        static_cast<ZRDomain*>(c)->BuildList(sep, alphabet, perms, count, lists, str);
    str.resize(mark);
}

void ZRDomain::GetUnauthElements(const char* const* permissions, int count, ListPerm* lists) {
    if (!c_separator) return;
    for (SimpleNode* c = FirstChild(); c; c = c->GetRightSibling()) {
        std::string str;
        static_cast<ZRDomain*>(c)->BuildList(c_separator, c_validPerms, permissions, count,
                                             lists, str);
    }
}

void zrs_freeListPerm(ListPerm* lists, int n) {
    for (int i = 0; i < n; ++i) {
        for (StringList* e = lists[i].ElmList; e;) {
            StringList* next = e->next;
            free(e->element);
            free(e);
            e = next;
        }
        free(lists[i].permission);
        lists[i] = ListPerm{nullptr, nullptr, nullptr};
    }
}
