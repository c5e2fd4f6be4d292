/*
 * Supplies the editor's wording by number, asking the message catalogue first and falling back on
 * the built-in table. editorText serves plain texts; editorFormat builds on it and compares
 * conversions with the built-in text before the result reaches snprintf. API error codes take a
 * separate path through a switch over literals that does not consult the catalogue.
 */
#include "EditorTexts.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "zrcollection.h"

namespace {

// The index is the message number in the catalogue, so the order is fixed: an entry inserted in
// the middle would shift the later texts away from their catalogue numbers and from the numbers
// callers pass. The empty entry at 0 makes numbering start at 1.
const char* const kTexts[] = {
    "",
    "Yes",
    "No",
    "OK",
    "Cancel",
    "Help",
    "Information",
    "Warning",
    "Question",
    "Error",
    "You have entered an invalid IP address.\nAn IP address must be 4 numbers from 0 to 255\nseparated by periods, "
    "e.g. 10.67.11.54 .\n",
    "You have entered an invalid Subnet Mask.\nA subnet mask must be 4 numbers from 0 to 255\nseparated by periods, "
    "e.g. 255.255.240.0 .\n",
    "No nodes found for this Kohort",
    "Kohort cannot be correctly expressed\nin dialog. Text editor used instead.\n",
    "Add",
    "API could not get info about selected Kohort",
    "Modify",
    "Select a Kohort from the list first",
    "Copy",
    "Are you sure you want to delete Kohort \"%s\" ?",
    "This action may take several minutes.\nDo you want to continue?\n",
    "Continuing will delete the entire list of nodes.\n\nTo delete only certain nodes, press\nNo, and then "
    "Modify\n\nTo delete the entire list, press Yes\n\nDo you want to delete the entire list?\n",
    "This may be due to:\n1)  You did not use the full selection name\nOR\n2)  This node has not yet been "
    "discovered or\n     added to the database.\n\nThis node can be added at this time\nfor future "
    "purposes.\n\nContinue with add operation?\n",
    "Are you sure you want to delete\nthe entire list of nodes?\n",
    "\"%s\" was not found in the database.\n\n",
    "You have entered an invalid subnet address.\nA valid subnet address is comprised of four numeric\nvalues "
    "between 0 and 255, separated by periods.\n",
    "Please enter a subnet for this definition\n",
    "Please enter an IP address\n",
    "Please enter a subnet mask\n",
    "Close",
    "Add...",
    "Modify...",
    "Copy...",
    "Resolve...",
    "Delete",
    "Kohort:        Description:",
    "Editor Format:",
    "Dialog",
    "Text Editor",
    "Nodes in Kohort \"%s\"",
    "Search",
    "Search for String (or substring):",
    "Test",
    "%s Kohort",
    "Name:",
    "Description:",
    "KOHORT RULE",
    "And",
    "Or",
    "Not",
    "Definition 1:",
    "Definition 2:",
    "Definition 3:",
    "Definition 4:",
    "Modify %s",
    "Definition Type:",
    "Object List",
    "Attribute",
    "Kohort Rule",
    "Subnet",
    "Add From Map",
    "Delete All",
    "List of Objects:",
    "Object Selection Name:",
    "List of Kohort Rules:",
    "Selected Kohort Rule:",
    "Subnet:",
    "Calculate...",
    "Enter an IP Address and a subnet mask",
    "and press 'Calculate'.",
    "IP Address:",
    "Subnet Mask:",
    "Calculate",
    "Calculated Subnet:",
    "Object Attributes:",
    "ATTRIBUTE VALUES",
    "Boolean value:",
    "True",
    "False",
    "Condition:   String Value:",
    "Condition:   Integer Value:",
    "Value:",
    "Rule:",
    "Kohort names cannot contain spaces.\n",
    "Please enter a rule for the Kohort.\n",
    "Please enter a name for the Kohort.\n",
    "'%s' was not found in the list",
    "Kohort Editor",
    "Calculate Subnet",
    "Modify Kohort",
    "Copy Kohort",
    "Compound Rule Editor",
};
const int kCount = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
// 92 entries are the unused slot 0 plus texts 1 to 91. A new text must raise this number too.
static_assert(sizeof kTexts / sizeof kTexts[0] == 92, "texts 1 to 91 of set 3");

// The conversion letters of a format, "%%" left out.
std::vector<char> conversions(const char* f) {
    // Flags, width, precision and length letters are skipped, so "%-10s of %d%%" gives s and d. A
    // null format gives an empty list.
    std::vector<char> out;
    for (const char* p = f; p && *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0123456789.*lhzjt", *p)) ++p;
        // A format that ends inside a conversion stops here; otherwise the loop's ++p would step
        // past the terminator. The *p test in the loop above is needed as well, because strchr
        // also finds the terminating zero.
        if (!*p) break;
        out.push_back(*p);
    }
    return out;
}

}  // namespace

const char* editorText(int n) {
    // Slot 0 counts as out of range, so a bad number gives the empty text and never indexes the
    // table.
    if (n < 1 || n >= kCount) return "";
    return _zrcoldMsg(3, n, kTexts[n]);
}

// Vector equality compares both the number and the order of the letters, so a translation that
// drops or swaps a conversion does not match.
bool sameConversions(const char* a, const char* b) { return conversions(a) == conversions(b); }

std::string editorFormat(int n, const char* arg) {
    if (n < 1 || n >= kCount) return "";
    const char* format = editorText(n);
    // The comparison is with the table entry of the same number, which is what the single string
    // argument was written for.
    if (!sameConversions(format, kTexts[n])) format = kTexts[n];
    // The first call only measures. The length leaves out the terminator, hence one more byte for
    // the second call and the resize after it: "Modify %s" with abc measures 10, writes into 11
    // and ends as 10. A null argument is replaced by the empty text, since %s must not get a null
    // pointer.
    int len = std::snprintf(nullptr, 0, format, arg ? arg : "");
    // When formatting fails, the caller gets the unformatted text rather than nothing.
    if (len < 0) return format;
    std::string out(static_cast<size_t>(len) + 1, '\0');
    std::snprintf(&out[0], out.size(), format, arg ? arg : "");
    out.resize(static_cast<size_t>(len));
    return out;
}

// Each branch returns a string literal, so the result stays valid for the life of the program and
// must not be freed. Codes without a case of their own get the general text.
const char* apiErrorText(int code) {
    switch (code) {
    case ZRCOL_NO_MEMORY:
        return "An api function call returned an\nOut Of Memory error.\n\nThe Kohort Editor will now close\n.";
    case ZRCOL_DEP_MISSING: return "A Kohort referenced in this\nrule cannot be found\n";
    case ZRCOL_NO_SUCH: return "No Kohort by this name exists\n";
    case ZRCOL_EXISTS: return "A Kohort with this name already exists.\n";
    case ZRCOL_DEP_EXISTS: return "Another Kohort depends on this Kohort.\n";
    case ZRCOL_CIRCULAR:
        return "A circular dependency exists between this rule\nand one of the Kohorts included in this rule.\nFor "
               "example, one part of rule A is 'include rule B' and\none part of rule B is 'include rule A'.\nA "
               "dependency of this nature cannot exist between two\nrules.\nPlease modify one of the rules to "
               "remove this dependency\n";
    case ZRCOL_BAD_RULE:
        return "The rule for this Kohort is not valid. Please\nexamine the rule for errors.\n\nThe Kohort was not "
               "modified.\n";
    case ZRCOL_RULE_TOO_LONG:
        return "The rule for this Kohort exceeds the\nmaximum length.  Please respecify the rule.\n";
    case ZRCOL_BAD_FIELD:
        return "One of the fields in this rule is not valid.Please\nexamine the fields for errors.\n\nThe Kohort was "
               "not modified.\n";
    case ZRCOL_BAD_NAME:
        return "The specified Kohort name is invalid.\nValid characters are all alphanumeric characters,\n'_', '-' "
               "and '.'";
    case ZRCOL_QZW_ERROR:
        // A refusal of the daemon, not a fault of the editor: the editor can
        // go on, so it does not tell the user to leave.
        return "The Kohort daemon refused the change.\nThe Kohorts were not changed.\n";
    default: return "An unknown error has occured\nPlease exit the Kohort editor\n";
    }
}
