/*
 * Builds the message table in one pass over the mailbox and answers the list's questions from it.
 * load chooses a full or resumed read, and readRecords takes pieces from PieceReader, opening a
 * record at each "From " line and filling it from the header. Later lines can still announce an
 * image or turn the record into a packet. Records keep offsets instead of text, so messageText
 * opens the folder again and depends on those offsets still being right. The list functions share
 * scrIdx, which numbers the undeleted text messages from 1 without gaps.
 */
#include "MailFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

const char kMailFooter[] = "--- End of Text ---\n";

namespace {

// Lines are taken in pieces of at most 149 bytes, so a long header line counts
// as several lines, as the list's line counts have always shown it. Only a
// piece that starts a real line can start a message or a header.
struct Piece {
    std::string text;
    bool lineStart = true;
};

// Counts its position itself, so the stream must already stand at start when the reader is made.
// Nothing at or past end is read, which leaves mail appended during the pass for a later load. A
// line of 300 bytes with its newline comes as pieces of 149, 149 and 2 bytes and counts as three
// lines.
class PieceReader {
public:
    PieceReader(FILE* in, long start, long end) : in_(in), pos_(start), end_(end) {}

    bool next(Piece* p) {
        if (held_) {
            // lineStart_ needs no change here: the held piece was the last one read, so the flag
            // already describes what follows it.
            held_ = false;
            *p = heldPiece_;
            pos_ += static_cast<long>(p->text.size());
            ++lines_;
            return true;
        }
        p->text.clear();
        p->lineStart = lineStart_;
        while (pos_ + static_cast<long>(p->text.size()) < end_ && p->text.size() < 149) {
            int c = getc(in_);
            if (c == EOF) break;
            p->text += static_cast<char>(c);
            if (c == '\n') break;
        }
        if (p->text.empty()) return false;
        lineStart_ = p->text.back() == '\n';
        pos_ += static_cast<long>(p->text.size());
        ++lines_;
        return true;
    }
    // Gives the piece back to be read again (the next message's first line).
    void unread(const Piece& p) {
        // There is one slot, so a piece must be read again before another is given back. Position
        // and line count go back with it, as if it had never been read.
        held_ = true;
        heldPiece_ = p;
        pos_ -= static_cast<long>(p.text.size());
        --lines_;
    }
    long pos() const { return pos_; }
    int lines() const { return lines_; }
    void setLines(int n) { lines_ = n; }

private:
    FILE* in_;
    long pos_;
    long end_;
    int lines_ = 0;
    bool lineStart_ = true;
    bool held_ = false;
    Piece heldPiece_;
};

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

bool opensMessage(const Piece& p) { return p.lineStart && startsWith(p.text, "From "); }
bool isHeader(const Piece& p, const char* name) { return p.lineStart && startsWith(p.text, name); }

std::string chomp(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Cut to the field's width with one byte kept for the terminator, and at an
// embedded zero byte as the field's C form would be.
std::string field(const std::string& s, size_t width) {
    std::string out = s.substr(0, s.find('\0'));
    if (out.size() > width - 1) out.resize(width - 1);
    return out;
}

// Moves p past the digits. The limit is tested after each digit, so a long run of digits is
// refused before v can overflow: 100000 passes, 100001 does not. On failure the value is not
// written, and p may stand inside the number.
bool parseInt(const char*& p, long* value) {
    if (*p < '0' || *p > '9') return false;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > kMaxPackets) return false;
        ++p;
    }
    *value = v;
    return true;
}

// The identifier word: the rest of the text up to blanks.
std::string word(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* e = p;
    while (*e && *e != ' ' && *e != '\t' && *e != '\n' && *e != '\r') ++e;
    return std::string(p, e);
}

}  // namespace

bool isSafeImageId(const std::string& id) {
    // "." and ".." consist of permitted characters, so they have to be refused by name; '/' is not
    // permitted, so an identifier cannot lead into another directory.
    if (id.empty() || id.size() >= kIdWidth || id == "." || id == "..") return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// "2 of 5, pic7" gives order 2, total 5 and identifier "pic7"; "6 of 5, pic7" is refused. The
// results are written after the last test, so a refused subject leaves the caller's variables
// alone. Text after the identifier is ignored.
bool parseImageSubject(const std::string& afterZri, int* order, int* total, std::string* id) {
    const char* p = afterZri.c_str();
    long k = 0, n = 0;
    while (*p == ' ') ++p;
    if (!parseInt(p, &k) || strncmp(p, " of ", 4) != 0) return false;
    p += 4;
    while (*p == ' ') ++p;
    if (!parseInt(p, &n) || *p != ',') return false;
    std::string w = word(p + 1);
    if (k < 1 || k > n || !isSafeImageId(w)) return false;
    *order = static_cast<int>(k);
    *total = static_cast<int>(n);
    *id = w;
    return true;
}

bool parseFooterLine(const std::string& line, int* total, std::string* id) {
    const char* p = line.c_str();
    while (*p == ' ') ++p;
    long n = 0;
    // A blank must follow the count, so "3 pic7" is taken and "3pic7" is not.
    if (!parseInt(p, &n) || (*p != ' ' && *p != '\t')) return false;
    std::string w = word(p);
    if (n < 1 || !isSafeImageId(w)) return false;
    *total = static_cast<int>(n);
    *id = w;
    return true;
}

// footerError_ and missing_ are left alone, since they describe the last load and not the table.
void MailFolder::clear() {
    records_.clear();
    textCount_ = 0;
    truncated_ = false;
}

int MailFolder::load(bool incremental) {
    FILE* in = fopen(path_.c_str(), "r");
    // errno has to be read before another call can overwrite it.
    missing_ = !in && errno == ENOENT;
    if (!in) return cannotOpen;
    struct stat st;
    if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(in);
        return cannotOpen;
    }
    // The size is taken once and bounds the whole pass, even if a delivery appends meanwhile.
    long size = static_cast<long>(st.st_size);
    int result = loaded;
    if (!incremental || records_.empty()) {
        clear();
        result = readRecords(in, 0, size, false);
    } else {
        const MessageRecord& last = records_.back();
        char head[5];
        // The folder must reach at least the end of the last known record, and that record must
        // still begin with "From ". With a last record at 900 of 100 bytes, a size of 999 means
        // changed, while 1000 means nothing new. The changed result leaves the table as it was.
        if (last.seekNumber + last.nChar > size || fseek(in, last.seekNumber, SEEK_SET) != 0 ||
            fread(head, 1, 5, in) != 5 || memcmp(head, "From ", 5) != 0) {
            result = changed;
        } else if (fseek(in, last.seekNumber + last.nChar, SEEK_SET) != 0) {
            result = changed;
        } else {
            result = readRecords(in, last.seekNumber + last.nChar, size, true);
        }
    }
    fclose(in);
    return result;
}

int MailFolder::loadStream(FILE* in, long size) {
    clear();
    return readRecords(in, 0, size, false);
}

int MailFolder::readRecords(FILE* in, long start, long size, bool resume) {
    footerError_ = false;
    PieceReader r(in, start, size);
    // On a resumed read the last record stays open, because text up to the next "From " line still
    // belongs to it; its earlier line count is added to the new one.
    MessageRecord* cur = resume ? &records_.back() : nullptr;
    int curLines = resume ? cur->nLines : 0;
    long curStart = resume ? cur->seekNumber : 0;
    // Ends the current record before the line just read (extra = 1) or at
    // the reading position (extra = 0).
    auto close = [&](long end, int extra) {
        if (cur) {
            // A record starting at 100 whose successor starts at 400 gets 300 bytes, its blank
            // separator line included.
            cur->nChar = end - curStart;
            cur->nLines = curLines + r.lines() - extra;
        }
    };
    // Serves a record whose ZRI subject turns up after the header scan, when it has already been
    // numbered as a text message. A record that is already a packet just takes the new values,
    // without touching the numbering again.
    auto becomePacket = [&](int order, int total, const std::string& id) {
        if (cur->type == 't' && cur->scrIdx > 0) {
            // The lines after it keep their numbers only if this was the last.
            for (MessageRecord& m : records_)
                if (m.type == 't' && m.scrIdx > cur->scrIdx) --m.scrIdx;
            --textCount_;
        }
        cur->type = 'i';
        cur->index = 0;
        cur->order = order;
        cur->nPkt = total;
        cur->scrIdx = 0;
        cur->ID = id;
    };
    Piece p;
    while (true) {
        // Taken before the read, because next() moves the position past the line and a new record
        // needs the offset of its first byte.
        long position = r.pos();
        if (!r.next(&p)) break;
        if (opensMessage(p)) {
            if (records_.size() >= maxRecords_) {
                // The table is full: the rest stays in the folder unlisted,
                // and the last record ends where the next message begins.
                r.unread(p);
                truncated_ = true;
                break;
            }
            close(position, 1);
            r.setLines(1);
            curLines = 0;
            curStart = position;
            records_.emplace_back();
            // Adding a record can move the vector's storage, so the pointer is taken afresh.
            cur = &records_.back();
            cur->seekNumber = position;
            // The envelope sender stands in until a "From: " header replaces it.
            cur->From = field(word(p.text.c_str() + 5), kFromWidth);
            // The header scan: it stops at the next message's "From " line.
            bool sawFrom = false, sawTo = false, haveLine = false, sawDate = false;
            std::string subject;
            Piece h;
            // False means the data ended or the next message began; that line is given back for
            // the main loop to open. Once more is false, the later phases are skipped.
            auto take = [&](Piece* into) {
                if (!r.next(into)) return false;
                if (opensMessage(*into)) {
                    r.unread(*into);
                    return false;
                }
                return true;
            };
            auto note = [&](const Piece& x) {
                if (isHeader(x, "To: ")) {
                    cur->To = field(chomp(x.text.substr(4)), kToWidth);
                    sawTo = true;
                } else if (isHeader(x, "From: ")) {
                    cur->From = field(chomp(x.text.substr(6)), kFromWidth);
                    sawFrom = true;
                } else if (isHeader(x, "Subject: ")) {
                    subject = chomp(x.text.substr(9));
                }
            };
            bool more = true;
            // The header is read in phases: up to "Date: ", on to "From: " and then to a recipient
            // if those are still wanted, and finally one line more, or two if the first is the
            // subject. The line left in h decides the status. With Date, From, To, Subject and
            // "Status: U" in that order, h ends as the status line and the message is unread.
            while ((more = take(&h))) {
                haveLine = true;
                if (isHeader(h, "Date: ")) {
                    sawDate = true;
                    break;
                }
                note(h);
            }
            if (sawDate) {
                std::string d = chomp(h.text);
                // Cutting at the last colon drops the seconds and the zone: "Date: Tue, 4 Mar 1997
                // 10:15:30 -0500" leaves "Tue, 4 Mar 1997 10:15". Without a time the colon found
                // is the header's own, and the field becomes empty.
                size_t colon = d.rfind(':');
                if (colon != std::string::npos) d.resize(colon);
                cur->Date = field(d.size() > 6 ? d.substr(6) : "", kDateWidth);
            }
            if (more && !sawFrom) {
                while ((more = take(&h))) {
                    if (isHeader(h, "From: ")) {
                        cur->From = field(chomp(h.text.substr(6)), kFromWidth);
                        break;
                    }
                    if (isHeader(h, "Subject: ")) subject = chomp(h.text.substr(9));
                }
            }
            if (more && !sawTo) {
                while ((more = take(&h))) {
                    if (isHeader(h, "To: ") || isHeader(h, "Apparently-To: ")) {
                        size_t colon = h.text.find(": ");
                        cur->To = field(chomp(h.text.substr(colon + 2)), kToWidth);
                        break;
                    }
                    if (isHeader(h, "Subject: ")) subject = chomp(h.text.substr(9));
                }
            }
            if (more && (more = take(&h))) {
                if (isHeader(h, "Subject: ") && subject.empty()) {
                    subject = chomp(h.text.substr(9));
                    more = take(&h);
                }
            }
            // If the message ended before the deciding line was read, h holds nothing to judge by
            // and the message counts as read.
            haveLine = haveLine && more;
            cur->Subject = field(subject, kSubjectWidth);
            if (!haveLine)
                cur->status = 'R';
            else if (isHeader(h, "Status: U") || isHeader(h, "Status: O") || isHeader(h, "Status: N"))
                cur->status = 'U';
            else if (h.lineStart && h.text == "\n")
                cur->status = 'N';
            else
                cur->status = 'R';
            int order = 0, total = 0;
            std::string id;
            // The subject is parsed as read, since the stored field is cut to 89 bytes and could
            // lose part of the identifier.
            if (startsWith(subject, "ZRI ") && parseImageSubject(subject.substr(4), &order, &total, &id)) {
                cur->type = 'i';
                cur->order = order;
                cur->nPkt = total;
                cur->ID = id;
            } else {
                cur->type = 't';
                // index counts packets too, scrIdx does not: for a text, a packet and a text, the
                // third record has index 3 and, with nothing deleted, scrIdx 2.
                cur->index = static_cast<int>(records_.size());
                cur->scrIdx = ++textCount_;
            }
            continue;
        }
        if (!cur) continue;  // lines before the first message belong to none
        if (p.lineStart && p.text == kMailFooter) {
            Piece t;
            if (!r.next(&t)) break;
            int total = 0;
            std::string id;
            if (cur->type == 't' && parseFooterLine(chomp(t.text), &total, &id)) {
                cur->nPkt = total;
                cur->ID = id;
            } else {
                footerError_ = true;
                if (cur->type == 't') {
                    // Without a usable trailer the message announces no image, so a count and
                    // identifier from an earlier marker are dropped as well.
                    cur->nPkt = 0;
                    cur->ID.clear();
                }
                // The line after the marker may already open the next message, which would
                // otherwise be swallowed as a trailer.
                if (opensMessage(t)) r.unread(t);
            }
        } else if (isHeader(p, "Subject: ")) {
            std::string s = chomp(p.text.substr(9));
            int order = 0, total = 0;
            std::string id;
            if (startsWith(s, "ZRI ") && parseImageSubject(s.substr(4), &order, &total, &id))
                becomePacket(order, total, id);
        }
    }
    // After a full table this position is the start of the unread message, otherwise the point
    // where reading stopped.
    close(r.pos(), 0);
    return loaded;
}

bool MailFolder::messageText(size_t i, std::string* out) const {
    if (i >= records_.size()) return false;
    const MessageRecord& m = records_[i];
    FILE* in = fopen(path_.c_str(), "r");
    if (!in) return false;
    // The last byte is the newline of the blank separator line, so a record of 300 bytes yields
    // 299.
    long len = m.nChar > 0 ? m.nChar - 1 : 0;
    out->assign(static_cast<size_t>(len), '\0');
    bool ok = fseek(in, m.seekNumber, SEEK_SET) == 0 &&
              (len == 0 || fread(&(*out)[0], 1, static_cast<size_t>(len), in) == static_cast<size_t>(len));
    fclose(in);
    // A short read leaves no partial text behind.
    if (!ok) out->clear();
    return ok;
}

// The lines come in table order, which is also the order of scrIdx, so the first line belongs to
// list position 1.
std::vector<std::string> MailFolder::listLines() const {
    std::vector<std::string> lines;
    for (const MessageRecord& m : records_) {
        if (m.type != 't' || m.status == 'D') continue;
        char num[16];
        snprintf(num, sizeof num, "%3d", m.scrIdx);
        lines.push_back(std::string(1, m.status) + " " + num + " " + m.From + " " + m.Date + " " +
                        std::to_string(m.nLines) + "/" + std::to_string(m.nChar) + " " + m.Subject);
    }
    return lines;
}

int MailFolder::recordAt(int pos) const {
    // Packets and deleted messages carry scrIdx 0, so positions start at 1.
    if (pos <= 0) return -1;
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].type == 't' && records_[i].status != 'D' && records_[i].scrIdx == pos)
            return static_cast<int>(i);
    return -1;
}

// The records stay in the table with status 'D', because rewrite needs them to know which bytes to
// leave out. Deleting position 2 of 4 turns positions 3 and 4 into 2 and 3.
bool MailFolder::markDeleted(int pos) {
    int i = recordAt(pos);
    if (i < 0) return false;
    MessageRecord& m = records_[static_cast<size_t>(i)];
    m.status = 'D';
    m.scrIdx = 0;
    m.timedOut = false;
    for (MessageRecord& o : records_)
        if (o.type == 't' && o.scrIdx > pos) --o.scrIdx;
    // A message that announces no image has no packets to take along.
    if (m.nPkt != 0)
        for (MessageRecord& o : records_)
            if (o.type == 'i' && o.ID == m.ID) {
                o.status = 'D';
                o.timedOut = false;
            }
    // The count drops with the numbering, so the next text message loaded gets the number right
    // after the last line.
    --textCount_;
    return true;
}
