/*
 * Collects the packets of one picture from the folder's table and turns them into GIF bytes.
 * imageBytes asks packetsPresent whether the orders 1 to nPkt are there, lets joinPackets read the
 * packets' texts from the folder, and hands the joined text to uudecode. Deleted packets are
 * passed over in both steps.
 */
#include "ImagePackets.h"

#include "MessageFiles.h"
#include "UuCode.h"

int packetsPresent(const MailFolder& folder, size_t i) {
    const MessageRecord& m = folder.records()[i];
    if (m.nPkt <= 0) return 0;
    // One packet of each order counts, so a packet mailed twice does not
    // stand in for a missing one.
    std::vector<bool> seen(static_cast<size_t>(m.nPkt) + 1, false);
    int present = 0;
    for (const MessageRecord& p : folder.records())
        if (p.type == 'i' && p.ID == m.ID && p.status != 'D' && p.order >= 1 && p.order <= m.nPkt &&
            !seen[static_cast<size_t>(p.order)]) {
            seen[static_cast<size_t>(p.order)] = true;
            ++present;
        }
    return present;
}

bool joinPackets(const MailFolder& folder, size_t i, std::string* joined) {
    const MessageRecord& m = folder.records()[i];
    joined->clear();
    for (int k = 1; k <= m.nPkt; ++k) {
        for (size_t r = 0; r < folder.records().size(); ++r) {
            const MessageRecord& p = folder.records()[r];
            if (p.type != 'i' || p.ID != m.ID || p.order != k || p.status == 'D') continue;
            std::string text;
            // An unreadable packet ends the join at once, and joined then still holds the packets
            // taken before it.
            if (!folder.messageText(r, &text)) return false;
            text = cutAtFooter(text);
            size_t subject = text.find("Subject: ZRI");
            size_t body = subject == std::string::npos ? subject : text.find("\n\n", subject);
            if (body != std::string::npos) {
                // The blank line after the subject ends the header; further newlines before the
                // encoded text are dropped too.
                body = text.find_first_not_of('\n', body);
                if (body != std::string::npos) *joined += text.substr(body);
            }
            // The first match is enough, so a packet mailed twice is joined once.
            break;
        }
    }
    return true;
}

int imageBytes(const MailFolder& folder, size_t i, std::vector<uint8_t>* gif) {
    if (packetsPresent(folder, i) < folder.records()[i].nPkt) return imageIncomplete;
    std::string joined;
    if (!joinPackets(folder, i, &joined) || !uudecode(joined, gif)) return imageUndecodable;
    return imageBuilt;
}
