/*
 * Holds the part of group registration that needs no widgets: it checks names, reads profiles from
 * the security daemon into rows, and writes the edited rows back. A Registration passes through
 * checkRegistrationNames, buildElementRows and saveElementRows in that order, each relying on what
 * the one before left in it. The profile texts are kept in the order file by file and, within a
 * file, group by group; saving walks the same order to find each text again. Each step stops at
 * its first error and returns it already logged; an empty SaveError means success.
 */
#include "RegistrationEdit.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "ProfileLines.h"
#include "zrsec.h"

namespace zrsadmin {

namespace {

// fmt must hold exactly one %s. The buffer is sized as if the two characters of %s stayed, so it
// always suffices: the 24 characters of "Group %s does not exist." and "ops" give 27, of which 25
// are used and the rest is cut off.
std::string filled(const char* fmt, const std::string& value) {
    std::string buf(strlen(fmt) + value.size(), '\0');
    snprintf(&buf[0], buf.size() + 1, fmt, value.c_str());
    buf.resize(strlen(buf.c_str()));
    return buf;
}

SaveError error(const std::string& title, const std::string& message) {
    logError(title + " " + message, __FILE__, __LINE__);
    return SaveError{title, message};
}

// Serves only to name the copy in error messages; reads and writes address it by kind, group and
// file.
std::string domainPath(const std::string& group, const std::string& file) {
    return std::string("/usr/QZ/security/C/Domains/") + group + "/" + file;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Trims spaces around each name and drops empty pieces, but keeps duplicates: "a, b,,a " gives a,
// b, a. Spaces inside a name stay.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    // The bound includes text.size(), so that a trailing comma or an empty text yields one last
    // empty piece, which is dropped, and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(at, end - at);
        const size_t first = piece.find_first_not_of(' ');
        if (first != std::string::npos) out.push_back(piece.substr(first, piece.find_last_not_of(' ') - first + 1));
        at = end + 1;
    }
    return out;
}

// Blanks in the list are only separators and are skipped; letters after the 32nd are left out,
// which bounds the toggles a row can have.
std::string permissionLetters(const std::string& validPerms) {
    std::string letters;
    for (char c : validPerms)
        if (c != ' ' && letters.size() < 32) letters += c;
    return letters;
}

// Shows the granted letters in the order of letters and pads them to its length, an odd space
// going to the right: "ABCDE" with "DA" granted gives " AD  ". With nothing granted it is "...",
// which may be longer than letters and is then returned unpadded.
std::string permissionCaption(const std::string& letters, const std::string& granted) {
    std::string shown;
    for (char c : letters)
        if (granted.find(c) != std::string::npos) shown += c;
    if (shown.empty()) shown = "...";
    if (shown.size() >= letters.size()) return shown;
    const size_t spare = letters.size() - shown.size();
    return std::string(spare / 2, ' ') + shown + std::string(spare - spare / 2, ' ');
}

// A slash or one of the dot names would point to another directory when used as a part of a path.
bool isProfileName(const std::string& name) {
    return isValidName(name) && name.find('/') == std::string::npos && name != "." && name != "..";
}

SaveError checkRegistrationNames(const std::string& groups, const std::string& files, Registration& reg) {
    // Starts from an empty registration, so nothing of an earlier call remains.
    reg = Registration();
    if (splitNames(groups).empty() || splitNames(files).empty())
        return error(adminText(43, "ERROR"), adminText(192, "Both fields can not have\nempty entries."));
    std::vector<std::string> known;
    if (const int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_GROUP, nullptr, known))
        return error(adminText(43, "ERROR"), statusText(status));
    for (const std::string& g : splitNames(groups)) {
        if (!isProfileName(g)) return error(adminText(43, "ERROR"), filled(adminText(193, "Group %s has invalid characters."), g));
        if (!contains(known, g)) return error(adminText(43, "ERROR"), filled(adminText(194, "Group %s does not exist."), g));
        // A name given twice is taken once; otherwise its copy would be read, shown and written
        // twice.
        if (!contains(reg.groups, g)) reg.groups.push_back(g);
    }
    if (const int status = zrs_adminListProfiles(ZRS_PROFILE_KIND_REGISTRATION, nullptr, known))
        return error(adminText(43, "ERROR"), statusText(status));
    for (const std::string& f : splitNames(files)) {
        if (!isProfileName(f)) return error(adminText(43, "ERROR"), filled(adminText(195, "SRF %s has invalid characters."), f));
        if (!contains(known, f)) return error(adminText(43, "ERROR"), filled(adminText(196, "SRF %s does not exist."), f));
        if (!contains(reg.files, f)) reg.files.push_back(f);
    }
    return SaveError();
}

SaveError buildElementRows(Registration& reg) {
    reg.texts.clear();
    reg.rows.clear();
    for (const std::string& file : reg.files) {
        // Each group's elements of this file, in the file's order.
        std::vector<std::vector<ElementRow>> copies;
        for (const std::string& group : reg.groups) {
            std::string text;
            int status = zrs_adminReadProfile(ZRS_PROFILE_KIND_DOMAIN, group.c_str(), file.c_str(), text);
            // A group without a readable copy of its own starts from the registration file itself,
            // so its rows show that file's defaults. Only if this read fails too is there an
            // error.
            if (status) status = zrs_adminReadProfile(ZRS_PROFILE_KIND_REGISTRATION, file.c_str(), nullptr, text);
            if (status) return error(adminText(188, "Domain Error"), file + ":" + statusText(status));
            ZRADomain domain(group.c_str(), file.c_str(), text);
            if (domain.ParserError())
                return error(adminText(188, "Domain Error"), file + ":" + adminText(189, "Parser error or Wrong File"));
            // With two files and three groups, the second file's third group lands at position 1 *
            // 3 + 2 = 5.
            reg.texts.push_back(text);
            std::vector<ElementRow> elements;
            for (zrelement* e = domain.GetFirstElement(); e; e = domain.GetCurElement()) {
                ElementRow row;
                row.group = group;
                row.file = file;
                row.label = e->label;
                row.tag = e->tag;
                row.perms = e->perms;
                row.validPerms = domain.GetValidPermission() ? domain.GetValidPermission() : "";
                // Any flag other than exactly "FALSE" counts as on; saving writes it back as
                // "TRUE".
                row.propagate = strcmp(e->pflag, "FALSE") != 0;
                elements.push_back(row);
            }
            copies.push_back(elements);
        }
        // A copy that lists other elements than the first group's would
        // have its rows granted under the wrong labels: it is refused whole.
        for (size_t g = 1; g < copies.size(); ++g) {
            bool same = copies[g].size() == copies[0].size();
            for (size_t i = 0; same && i < copies[g].size(); ++i) same = copies[g][i].label == copies[0][i].label;
            if (!same) return error(adminText(197, "Corrupted File"), domainPath(reg.groups[g], file));
        }
        // Puts the groups of one element next to each other: elements x and y with groups A and B
        // give x/A, x/B, y/A, y/B. Index i is valid in every copy because the check above found
        // them equally long.
        for (size_t i = 0; !copies.empty() && i < copies[0].size(); ++i)
            for (const std::vector<ElementRow>& copy : copies) reg.rows.push_back(copy[i]);
    }
    return SaveError();
}

SaveError saveElementRows(const Registration& reg) {
    size_t at = 0;
    for (const std::string& file : reg.files) {
        for (const std::string& group : reg.groups) {
            // Has to advance exactly as buildElementRows filled texts. The conditional yields a
            // temporary copy that the reference keeps alive, and it is empty if no text stands at
            // that position.
            const std::string& text = at < reg.texts.size() ? reg.texts[at] : std::string();
            ++at;
            ZRADomain domain(group.c_str(), file.c_str(), text);
            if (domain.ParserError())
                return error(adminText(188, "Domain Error"),
                             domainPath(group, file) + ":" + adminText(189, "Parser error or Wrong File"));
            // Rows are matched by group and file name, so their order in reg.rows does not matter.
            // The changes go into the text read earlier, which keeps the rest of the profile as
            // the parser holds it.
            for (const ElementRow& row : reg.rows) {
                if (row.group != group || row.file != file) continue;
                zrelement e;
                memset(&e, 0, sizeof e);
                snprintf(e.label, sizeof e.label, "%s", row.label.c_str());
                snprintf(e.perms, sizeof e.perms, "%s", row.perms.c_str());
                snprintf(e.pflag, sizeof e.pflag, "%s", row.propagate ? "TRUE" : "FALSE");
                domain.ChangeElement(e);
            }
            // Each copy is written once, after all its rows are applied. A failure ends the loop,
            // and the copies written before it stay written.
            if (const int status = zrs_adminWriteProfile(ZRS_PROFILE_KIND_DOMAIN, group.c_str(), file.c_str(),
                                                         domain.ProfileText()))
                return error(adminText(43, "ERROR"), domainPath(group, file) + ": " + statusText(status));
        }
    }
    return SaveError();
}

}  // namespace zrsadmin
