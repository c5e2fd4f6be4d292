/*
 * Feeds arbitrary bytes through an in-memory stream to the mail-folder reader and aborts when the
 * resulting table breaks an invariant, which a fuzzer sees as a crash. Input that is empty or
 * cannot be opened as a stream returns 1 unchecked.
 */
#include "folder_one.h"

#include <cstdio>
#include <cstdlib>

#include "MailFolder.h"

int folderOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in) return 1;
    MailFolder folder(50);
    folder.loadStream(in, static_cast<long>(size));
    fclose(in);
    // The records tile the folder from the first message on, their fields fit
    // their widths, and the list numbers run 1, 2, 3 ... without a gap.
    long end = -1;
    int next = 1;
    for (const MessageRecord& m : folder.records()) {
        if (end >= 0 && m.seekNumber != end) abort();
        end = m.seekNumber + m.nChar;
        if (m.nChar <= 0 || end > static_cast<long>(size) || m.nLines <= 0) abort();
        if (m.ID.size() >= kIdWidth || m.From.size() >= kFromWidth || m.Date.size() >= kDateWidth ||
            m.To.size() >= kToWidth || m.Subject.size() >= kSubjectWidth)
            abort();
        if (!m.ID.empty() && !isSafeImageId(m.ID)) abort();
        // The short circuit advances next for 't' records only: types t, i, t must carry the list
        // numbers 1, 0, 2.
        if (m.type == 't' && m.scrIdx != next++) abort();
        if (m.type == 'i' && (m.scrIdx != 0 || m.order < 1 || m.order > m.nPkt)) abort();
    }
    if (folder.textCount() != next - 1) abort();
    if (static_cast<int>(folder.listLines().size()) != folder.textCount()) abort();
    return 0;
}
