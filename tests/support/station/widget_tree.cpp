#include "station/widget_tree.h"

#include <algorithm>

namespace qzwstation {

namespace {

// Reads the protocol's big-endian fields; any overrun makes it bad for good.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool good() const { return good_; }
    bool atEnd() const { return at_ == size_; }
    uint32_t get(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            if (at_ >= size_) {
                good_ = false;
                return 0;
            }
            v = (v << 8) | data_[at_++];
        }
        return v;
    }
    std::string text() {
        const uint32_t n = get(2);
        if (!good_ || n > size_ - at_) {
            good_ = false;
            return "";
        }
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    std::vector<uint32_t> ids() {
        const uint32_t n = get(2);
        std::vector<uint32_t> v;
        // Each id takes four bytes: a count beyond what is left is a cut reply.
        if (!good_ || n > (size_ - at_) / 4) {
            good_ = false;
            return v;
        }
        for (uint32_t i = 0; i < n; ++i) v.push_back(get(4));
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool good_ = true;
};

bool refuse(std::vector<RemoteWidget>* out, std::string* why, const std::string& reason) {
    out->clear();
    if (why) *why = reason;
    return false;
}

}  // namespace

bool decodeWidgetTree(const uint8_t* data, size_t size, std::vector<RemoteWidget>* out, std::string* why) {
    out->clear();
    Reader tree(data, size);
    const uint32_t n = tree.get(2);
    if (!tree.good()) return refuse(out, why, "no widget count");
    if (n == 0) return refuse(out, why, "no widget");
    // The root's path says how many words one id takes (one in every
    // program seen so far); every deeper path is a whole number of ids.
    size_t words = 0;
    // The nearest widget at each depth so far: the parents of what follows.
    std::vector<int> open;
    for (uint32_t i = 0; i < n; ++i) {
        RemoteWidget w;
        w.path = tree.ids();
        w.name = tree.text();
        w.widgetClass = tree.text();
        w.window = tree.get(4);
        if (!tree.good()) return refuse(out, why, "cut short in widget " + std::to_string(i));
        if (i == 0) {
            if (w.path.empty()) return refuse(out, why, "the root has no id");
            words = w.path.size();
        } else if (w.path.size() % words != 0) {
            return refuse(out, why, "widget " + std::to_string(i) + " has a broken id path");
        }
        const size_t depth = w.path.size() / words - 1;
        if (i > 0 && depth == 0) return refuse(out, why, "a second root at widget " + std::to_string(i));
        if (depth > open.size() || depth > static_cast<size_t>(kWidgetTreeMaxDepth))
            return refuse(out, why, "widget " + std::to_string(i) + " is too deep");
        w.depth = static_cast<int>(depth);
        if (depth > 0) {
            const RemoteWidget& p = (*out)[static_cast<size_t>(open[depth - 1])];
            if (!std::equal(p.path.begin(), p.path.end(), w.path.begin()))
                return refuse(out, why, "widget " + std::to_string(i) + "'s ids do not continue its parent's");
            w.parent = open[depth - 1];
        }
        open.resize(depth);
        open.push_back(static_cast<int>(out->size()));
        out->push_back(std::move(w));
    }
    // The toolkit's name may close the reply; anything else is left over.
    if (!tree.atEnd()) {
        tree.text();
        if (!tree.good() || !tree.atEnd()) return refuse(out, why, "bytes left over after the tree");
    }
    return true;
}

}  // namespace qzwstation
