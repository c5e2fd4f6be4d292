#include "replies_one.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "scratch_db.h"
#include "slave_replies.h"

// The first byte picks the database: the copy (recent updates) or a fresh
// download; the rest is the reply's value.
int repliesOne(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<unsigned char> dec(1 << 16);
    int n = QZcDecode(data + 1, static_cast<int>(size - 1), dec.data(), static_cast<int>(dec.size()));
    if (n < 0) return 0;
    ScratchDb scratch("replies_one");
    {
        ORSfrw db(scratch.path());
        if (!db.IsOpen()) return 0;
        const bool fresh = (data[0] & 1) != 0;
        const auto* v = reinterpret_cast<const QZcValue*>(dec.data());
        // Twice: the second time the line is there already (or gone).
        OrsReply first = applyUpdateReply(v, db, fresh, nullptr);
        OrsReply second = applyUpdateReply(v, db, fresh, nullptr);
        if (first == OrsReply::kMalformed && second != OrsReply::kMalformed) std::abort();
        if (second == OrsReply::kAdded) std::abort();
        if (fresh && (first == OrsReply::kDeleted || second == OrsReply::kDeleted)) std::abort();
        // Whatever the reply held, the header still agrees with the lines.
        std::string sum;
        if (db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr) != 0 || db.CsumFile().str() != sum) std::abort();
    }
    return 0;
}
