// What the X toolkit leaves of a command line.
#include "ToolkitOptions.h"

#include <X11/Xlib.h>

namespace qzx {

namespace {

// The Intrinsics' own table of standard options, as XtOpenDisplay parses
// them (the display name is taken by the same table).
const XrmOptionDescRec kStandard[] = {
    {const_cast<char*>("+rv"), const_cast<char*>("*reverseVideo"), XrmoptionNoArg, const_cast<char*>("off")},
    {const_cast<char*>("+synchronous"), const_cast<char*>("*synchronous"), XrmoptionNoArg, const_cast<char*>("off")},
    {const_cast<char*>("-background"), const_cast<char*>("*background"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-bd"), const_cast<char*>("*borderColor"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-bg"), const_cast<char*>("*background"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-bordercolor"), const_cast<char*>("*borderColor"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-borderwidth"), const_cast<char*>(".borderWidth"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-bw"), const_cast<char*>(".borderWidth"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-display"), const_cast<char*>(".display"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-fg"), const_cast<char*>("*foreground"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-fn"), const_cast<char*>("*font"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-font"), const_cast<char*>("*font"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-foreground"), const_cast<char*>("*foreground"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-geometry"), const_cast<char*>(".geometry"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-iconic"), const_cast<char*>(".iconic"), XrmoptionNoArg, const_cast<char*>("on")},
    {const_cast<char*>("-name"), const_cast<char*>(".name"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-reverse"), const_cast<char*>("*reverseVideo"), XrmoptionNoArg, const_cast<char*>("on")},
    {const_cast<char*>("-rv"), const_cast<char*>("*reverseVideo"), XrmoptionNoArg, const_cast<char*>("on")},
    {const_cast<char*>("-selectionTimeout"), const_cast<char*>(".selectionTimeout"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-synchronous"), const_cast<char*>("*synchronous"), XrmoptionNoArg, const_cast<char*>("on")},
    {const_cast<char*>("-title"), const_cast<char*>(".title"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-xnllanguage"), const_cast<char*>(".xnlLanguage"), XrmoptionSepArg, nullptr},
    {const_cast<char*>("-xrm"), nullptr, XrmoptionResArg, nullptr},
    {const_cast<char*>("-xtsessionID"), const_cast<char*>(".sessionID"), XrmoptionSepArg, nullptr},
};

// Runs one option table over the words and returns those it did not take, in their order.
// XrmParseCommand does the work: it removes each recognised option, with its value if it has one,
// from argv and lowers argc to match. With an entry for -bg that wants a value, {"qz", "-bg",
// "red", "file"} comes back as {"qz", "file"}, argc going from 4 to 2.
std::vector<std::string> leftBy(const XrmOptionDescRec* table, int count, const std::vector<std::string>& words) {
    // The parser wants writable char pointers, so argv points into these copies; they must not be
    // resized or go away until the result is built.
    std::vector<std::string> copies(words);
    std::vector<char*> argv;
    for (std::string& w : copies) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // Counts the words only, not the null pointer that ends argv.
    int argc = static_cast<int>(copies.size());
    XrmDatabase db = nullptr;
    XrmParseCommand(&db, const_cast<XrmOptionDescRec*>(table), count, "qz", &argc, argv.data());
    // The resources parsed are of no interest here, only what stays in argv, so the database goes
    // at once.
    if (db) XrmDestroyDatabase(db);
    // Only the first argc pointers are still valid words after the parse.
    return std::vector<std::string>(argv.begin(), argv.begin() + argc);
}

}  // namespace

std::vector<std::string> argumentsLeftByToolkit(int argc, char** argv, const XrmOptionDescRec* own, int ownCount) {
    XrmInitialize();
    // The parser passes over the first word as the program's name, so there must be one even when
    // argc is 0 or argv[0] is null; otherwise the first real argument would be skipped.
    std::vector<std::string> words{argc > 0 && argv[0] ? argv[0] : "qz"};
    for (int i = 1; i < argc && argv[i]; ++i) words.push_back(argv[i]);
    // The program's table first, then the standard one, as the Intrinsics
    // merge them (the program's entries win over a standard one).
    if (own && ownCount > 0) words = leftBy(own, ownCount, words);
    // Sees only what the first pass left, so an option the program's table took, and its value,
    // cannot be taken again.
    words = leftBy(kStandard, static_cast<int>(sizeof kStandard / sizeof kStandard[0]), words);
    // The name was needed only for parsing; both passes keep it, so there is a first element to
    // erase.
    words.erase(words.begin());
    return words;
}

// The length is tested first, so an empty word is false and a lone "-" is an ordinary argument. A
// negative number such as "-5" counts as an option.
bool looksLikeOption(const std::string& word) { return word.size() > 1 && (word[0] == '-' || word[0] == '+'); }

}  // namespace qzx
