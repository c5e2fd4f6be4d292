/*
 * Writes a message and the image packets that belong to it to a mailbox file, and builds the
 * argument vector for printing. Moving goes through writeSelectedMessage to writeMessage, whose
 * result code passes up unchanged unless closing the file fails. Packets are tied to their message
 * by ID, not by their place in the table. The footer cut and the print command work on strings
 * alone.
 */
#include "MessageFiles.h"

int writeMessage(const MailFolder& folder, int pos, FILE* out) {
    int i = folder.recordAt(pos);
    std::string text;
    if (i < 0 || !folder.messageText(static_cast<size_t>(i), &text)) return writeTextUnreadable;
    if (fwrite(text.data(), 1, text.size(), out) != text.size() || fputc('\n', out) == EOF) return writeTextFailed;
    const MessageRecord& m = folder.records()[static_cast<size_t>(i)];
    if (m.nPkt == 0) return writeOk;
    for (size_t k = 0; k < folder.records().size(); ++k) {
        const MessageRecord& p = folder.records()[k];
        // Packets already marked deleted stay out of the copy.
        if (p.type != 'i' || p.ID != m.ID || p.status == 'D') continue;
        if (!folder.messageText(k, &text)) return writePacketUnreadable;
        if (fwrite(text.data(), 1, text.size(), out) != text.size() || fputc('\n', out) == EOF)
            return writePacketFailed;
    }
    return writeOk;
}

int writeSelectedMessage(const MailFolder& folder, int pos, const std::string& path, const char* mode) {
    FILE* out = fopen(path.c_str(), mode);
    if (!out) return writeCannotOpen;
    int rc = writeMessage(folder, pos, out);
    // A full disk shows only when the buffered bytes go out.
    if (fclose(out) != 0 && rc == writeOk) rc = writeTextFailed;
    return rc;
}

int moveMessage(MailFolder& folder, int pos, const std::string& path) {
    int rc = writeSelectedMessage(folder, pos, path, "a");
    // The file is closed by now, so a write error that came late has already turned rc away from
    // writeOk.
    if (rc == writeOk) folder.markDeleted(pos);
    return rc;
}

std::string cutAtFooter(const std::string& text) {
    size_t at = text.find(kMailFooter);
    return at == std::string::npos ? text : text.substr(0, at);
}

// With the line "lp -d printername -ofilename", printer "p1" and file "/x/a b", the result is
// "lp", "-d", "p1", "-o/x/a b". Without "filename" argv is left as it was.
bool printCommand(const std::string& line, const std::string& printer, const std::string& file,
                  std::vector<std::string>* argv) {
    std::string cmd = line;
    size_t at = cmd.find("printername");
    if (at != std::string::npos) cmd.replace(at, 11, printer);
    at = cmd.find("filename");
    if (at == std::string::npos) return false;
    argv->clear();
    // The file's path is one argument whatever it holds.
    std::string before = cmd.substr(0, at), after = cmd.substr(at + 8);
    auto split = [](const std::string& s, std::vector<std::string>* out) {
        size_t p = 0;
        while ((p = s.find_first_not_of(" \t", p)) != std::string::npos) {
            size_t e = s.find_first_of(" \t", p);
            out->push_back(s.substr(p, e == std::string::npos ? std::string::npos : e - p));
            p = e;
        }
    };
    bool joinedBefore = !before.empty() && before.back() != ' ' && before.back() != '\t';
    bool joinedAfter = !after.empty() && after[0] != ' ' && after[0] != '\t';
    std::vector<std::string> head, tail;
    split(before, &head);
    split(after, &tail);
    std::string word = file;
    // Text that touches the placeholder belongs to the same argument, so the last word before it
    // is taken off head and put in front of the path.
    if (joinedBefore && !head.empty()) {
        word = head.back() + word;
        head.pop_back();
    }
    if (joinedAfter && !tail.empty()) {
        word += tail.front();
        tail.erase(tail.begin());
    }
    *argv = head;
    argv->push_back(word);
    argv->insert(argv->end(), tail.begin(), tail.end());
    return !argv->empty();
}
