// Reading an application registration file: the application's name, its
// description, its menu bar, object menus, submenus and tools.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "reg2sec.h"

namespace reg2sec {

namespace {

// Turns the text of a registration file into a Registration in two stages. readArf() loads the
// lines, refusing one that is too long or holds a NUL, then Reader goes through them with one
// cursor, at_, which its handlers share: a handler that reads a block moves the cursor past it, so
// run() goes on behind the block. Submenus are joined by name to the item that opens them, so that
// item must come before the Menu line. The first error kept in error_ ends the reading.
const char* const kQuotes = "\"'";
const char* const kBlanks = " \t\r\n";

// The number travels with the text because blank and comment lines are dropped only later, while
// messages must count lines as the file does, from 1.
struct Line {
    std::string text;
    int number;
};

// A line of blanks alone does not count as skippable here; run() and description() catch it by the
// empty result of words().
bool skippable(const std::string& line) { return line.empty() || line[0] == '#' || line[0] == '\n'; }

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    // When the last word reaches the end of the line, at becomes npos, and the next search from
    // there finds nothing and ends the loop.
    while ((at = line.find_first_not_of(kBlanks, at)) != std::string::npos) {
        const size_t end = line.find_first_of(kBlanks, at);
        out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return out;
}

bool contains(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

// Good for one pass only: the cursor, the description count and the first error are not reset.
// Records go straight into reg, which must outlive the Reader.
class Reader {
public:
    Reader(std::vector<Line> lines, Registration& reg) : lines_(std::move(lines)), reg_(reg) {}

    bool run(std::string& error) {
        while (at_ < lines_.size() && error_.empty()) {
            // lines_ is not changed after construction, so this reference, and the pointers that
            // block() collects, stay valid while at_ moves on.
            const Line& line = lines_[at_++];
            if (skippable(line.text)) continue;
            const std::vector<std::string> w = words(line.text);
            if (w.empty()) continue;
            // The first word must match exactly. Lines with another first word are passed over,
            // which is how the "{" and "}" lines left behind by a Tool line or an unopened Menu do
            // no harm.
            if (w[0] == "Application") application(line);
            else if (w[0] == "Description") description(line);
            else if (w[0] == "MenuBar") menuBar(line);
            else if (w[0] == "ObjectMenu") objectMenu(line);
            else if (w[0] == "Menu") menu(line);
            else if (w[0] == "Tool") tool(line);
        }
        error = error_;
        return error_.empty();
    }

private:
    // Keeps the first reason only. Callers may therefore add a general message after a helper
    // failed: the helper's more precise one, such as a missing closing quote, stays.
    void fail(const Line& line, const std::string& why) {
        if (error_.empty()) error_ = "line " + std::to_string(line.number) + ": " + why;
    }

    // The text between the first quote character of the line and the next
    // one of the same kind; false when the line has no quote.
    bool quoted(const Line& line, size_t from, std::string& out) {
        const size_t open = line.text.find_first_of(kQuotes, from);
        if (open == std::string::npos) return false;
        // Searching for the character found at open lets one kind of quote stand inside the other:
        // 'say "hi"' gives say "hi", which checkName() then refuses.
        const size_t close = line.text.find(line.text[open], open + 1);
        if (close == std::string::npos) {
            // This false comes with an error set, unlike the one for a line without quotes;
            // callers tell the two apart by error_.
            fail(line, "a quoted text has no closing quote");
            return false;
        }
        out = line.text.substr(open + 1, close - open - 1);
        return true;
    }

    // A name goes into a quoted element label of the SRF: it must fit the
    // field and must not end the label early.
    bool checkName(const Line& line, const std::string& name, size_t width, const char* what) {
        // The width counts a terminator, so 199 characters pass for a width of 200 and 200 are
        // refused.
        if (name.size() >= width) {
            fail(line, std::string(what) + " \"" + name.substr(0, 40) + "...\" is longer than " +
                           std::to_string(width - 1) + " characters");
            return false;
        }
        if (name.find('"') != std::string::npos) {
            fail(line, std::string(what) + " " + name + " holds a double quote");
            return false;
        }
        return true;
    }

    // The name of an entry line: its quoted text, else its second word; a
    // precedence such as <100> gives way to the word after it.
    bool entryName(const Line& line, std::string& name) {
        name.clear();
        // A quote anywhere in the line decides for the quoted text, so a precedence before it
        // needs no handling.
        if (line.text.find_first_of(kQuotes) != std::string::npos) {
            if (!quoted(line, 0, name)) return false;
        } else {
            const std::vector<std::string> w = words(line.text);
            size_t i = 1;
            // For "MenuBar <100> Edit" the words are MenuBar, <100> and Edit, so i goes from 1 to
            // 2 and the name is Edit.
            if (i < w.size() && w[i][0] == '<') ++i;
            if (i >= w.size()) return false;
            name = w[i];
        }
        // A missing or empty name gives false without an error; an unfit one records its own.
        // objectMenu() relies on this to pass over lines that name nothing.
        return !name.empty() && checkName(line, name, kNameWidth, "the name");
    }

    // The submenu that an item opens: after f.menu, the next quoted text, or
    // the word after f.menu when no quote follows.
    bool target(const Line& line, std::string& out) {
        out.clear();
        const size_t at = line.text.find("f.menu");
        // An item that opens no submenu is a success with an empty target. Every false from this
        // method has an error recorded.
        if (at == std::string::npos) return true;
        // Starting behind f.menu keeps the item's own quoted label from being taken for the
        // submenu.
        const size_t from = at + strlen("f.menu");
        if (line.text.find_first_of(kQuotes, from) != std::string::npos) {
            if (!quoted(line, from, out)) return false;
        } else {
            const std::vector<std::string> w = words(line.text.substr(from));
            // In "f.menu DetailMenu;" the word is "DetailMenu;", and the loop below strips the end
            // so that it equals the name on the Menu line.
            if (!w.empty()) out = w[0];
            while (!out.empty() && (out.back() == ';' || out.back() == ')')) out.pop_back();
        }
        return checkName(line, out, kNameWidth, "the submenu name");
    }

    // The lines of the block that the header opens, up to the line holding
    // "}"; lines holding "{" are not part of it. False at the end of the file.
    bool block(const Line& header, std::vector<const Line*>& body) {
        body.clear();
        if (contains(header.text, "}")) return true;  // opened and closed on one line
        while (at_ < lines_.size()) {
            // The closing line is consumed too, so the cursor stands on the first line after the
            // block.
            const Line& line = lines_[at_++];
            if (contains(line.text, "}")) return true;
            if (contains(line.text, "{") || skippable(line.text)) continue;
            body.push_back(&line);
        }
        fail(header, "the block that begins here has no closing \"}\"");
        return false;
    }

    // One item line of a menu: its quoted name and the submenu it opens.
    std::unique_ptr<MenuRecord> item(const Line& line) {
        std::string name;
        // A null result has two meanings: nothing to register here, or a failure. Callers must
        // look at error_ before they go on to the next line.
        if (line.text.find_first_of(kQuotes) == std::string::npos) return nullptr;  // nothing named
        if (!quoted(line, 0, name) || name.empty() || !checkName(line, name, kNameWidth, "the item")) return nullptr;
        std::unique_ptr<MenuRecord> r(new MenuRecord);
        r->name = name;
        if (!target(line, r->target)) return nullptr;
        return r;
    }

    void application(const Line& line) {
        std::string name;
        if (!quoted(line, 0, name)) {
            fail(line, "the Application line names no application in quotes");
            return;
        }
        if (checkName(line, name, kApplWidth, "the application's name")) reg_.appl = name;
    }

    // Reads its block itself instead of through block(), joining the quoted texts into one string
    // with a blank after each.
    void description(const Line& header) {
        if (contains(header.text, "}")) return;
        while (at_ < lines_.size()) {
            const Line& line = lines_[at_++];
            if (skippable(line.text) || words(line.text).empty()) continue;
            if (contains(line.text, "}")) return;
            std::string text;
            if (!quoted(line, 0, text)) {
                // An error here means an unclosed quote; without one the line simply has no quoted
                // text, as with a "{" on its own line.
                if (!error_.empty()) return;
                continue;
            }
            // The count belongs to the Reader, so a second Description block adds nothing once two
            // texts are kept. Later lines still pass through quoted(), so an unclosed quote in
            // them is refused.
            if (descripLines_ >= 2) continue;  // two lines say enough
            ++descripLines_;
            const std::string more = text + " ";
            // The blank at the end counts as well: at most 499 characters are kept in all.
            if (reg_.descrip.size() + more.size() >= kDescripWidth) {
                fail(line, "the description is longer than " + std::to_string(kDescripWidth - 1) +
                               " characters");
                return;
            }
            if (text.find('"') != std::string::npos) {
                fail(line, "the description holds a double quote");
                return;
            }
            reg_.descrip += more;
        }
        fail(header, "the Description block has no closing \"}\"");
    }

    // The entry is built apart and joins reg_ only after its whole block was read, so an error
    // leaves no half-filled menu behind.
    void menuBar(const Line& header) {
        std::unique_ptr<MenuRecord> entry(new MenuRecord);
        entry->isMenuBar = true;
        if (!entryName(header, entry->name)) {
            fail(header, "the MenuBar line names no menu");
            return;
        }
        std::vector<const Line*> body;
        if (!block(header, body)) return;
        for (const Line* l : body) {
            std::unique_ptr<MenuRecord> it = item(*l);
            if (!error_.empty()) return;
            if (!it) continue;
            entry->items.push_back(std::move(it));
            // Set only for items from the entry's own block, not for those that menu() adds later;
            // the SRF writer uses it to decide whether a repeated entry is written out again.
            entry->hasItems = true;
        }
        reg_.menuBar.push_back(std::move(entry));
    }

    // Each named line becomes a top-level record in the same list as the menu bar entries, but
    // with isMenuBar left false. Sharing the list lets findTarget() reach these entries too.
    void objectMenu(const Line& header) {
        std::vector<const Line*> body;
        if (!block(header, body)) return;
        for (const Line* l : body) {
            std::unique_ptr<MenuRecord> r(new MenuRecord);
            if (!entryName(*l, r->name)) {
                if (!error_.empty()) return;
                continue;
            }
            if (!target(*l, r->target)) return;
            reg_.menuBar.push_back(std::move(r));
        }
    }

    // Searches depth first, each record before its items, and returns the first match. Callers
    // pass a name that is not empty, since records that open nothing have an empty target and
    // would match it.
    static MenuRecord* findTarget(const std::vector<std::unique_ptr<MenuRecord>>& list,
                                  const std::string& name) {
        for (const auto& r : list) {
            if (r->target == name) return r.get();
            if (MenuRecord* found = findTarget(r->items, name)) return found;
        }
        return nullptr;
    }

    void menu(const Line& header) {
        std::string name;
        if (!entryName(header, name)) {
            fail(header, "the Menu line names no menu");
            return;
        }
        // The records sit behind unique_ptr, so owner stays valid while its list of items grows.
        MenuRecord* owner = findTarget(reg_.menuBar, name);
        if (!owner) return;  // no item opens it: its lines are read as any others
        std::vector<const Line*> body;
        if (!block(header, body)) return;
        for (const Line* l : body) {
            std::unique_ptr<MenuRecord> it = item(*l);
            if (!error_.empty()) return;
            if (it) owner->items.push_back(std::move(it));
        }
    }

    // Takes one line and leaves a block after it to run(). An unquoted name is the second word as
    // it stands, without the precedence rule of entryName().
    void tool(const Line& line) {
        std::string name;
        if (line.text.find_first_of(kQuotes) != std::string::npos) {
            if (!quoted(line, 0, name)) return;
        } else {
            const std::vector<std::string> w = words(line.text);
            if (w.size() > 1) name = w[1];
        }
        if (name.empty()) {
            fail(line, "the Tool line names no tool");
            return;
        }
        if (checkName(line, name, kNameWidth, "the tool")) reg_.tools.push_back(name);
    }

    std::vector<Line> lines_;
    Registration& reg_;
    // Index of the next unread line, shared by run(), block() and description().
    size_t at_ = 0;
    int descripLines_ = 0;
    std::string error_;
};

}  // namespace

// Checks each line's raw form before any parsing, so these limits hold for comment lines as well.
bool readArf(FILE* in, Registration& reg, std::string& error) {
    std::vector<Line> lines;
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    int number = 0;
    while ((n = getline(&buf, &cap, in)) >= 0) {
        ++number;
        // n includes the line end, so a line of 1023 bytes with its newline passes and one of 1024
        // is refused.
        if (static_cast<size_t>(n) >= kLineWidth) {
            free(buf);
            error = "line " + std::to_string(number) + " is longer than " +
                    std::to_string(kLineWidth - 1) + " characters";
            return false;
        }
        // strlen() stops at the first NUL while n counts every byte, so a difference shows a NUL
        // inside the line.
        if (strlen(buf) != static_cast<size_t>(n)) {
            free(buf);
            error = "line " + std::to_string(number) + " holds a NUL character";
            return false;
        }
        std::string text(buf, static_cast<size_t>(n));
        // The last line of a file may come without a newline, hence the test before removing it.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(Line{text, number});
    }
    free(buf);
    // getline() returns -1 both at the end of the file and on a read error; only ferror() tells
    // them apart.
    if (ferror(in)) {
        error = "the file could not be read";
        return false;
    }
    return Reader(std::move(lines), reg).run(error);
}

}  // namespace reg2sec
