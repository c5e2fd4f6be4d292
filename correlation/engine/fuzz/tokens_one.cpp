#include "tokens_one.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dnode.h"
#include "eventattrdnode.h"
#include "trapdnodes.h"
#include "zrtoken.h"

namespace {

std::vector<std::string> tokensOf(const zrString& line) {
    std::vector<std::string> out;
    zrTokenizer t(line);
    // Every skip moves on while a token is left; the bound only guards the
    // harness against a reader that would not.
    for (int guard = 0; guard <= line.length() + 1; ++guard) {
        int before = t.position();
        zrcString s;
        t.nextToken(s);
        t.skipToken();
        if (t.position() == before) break;
        out.emplace_back(s.text());
    }
    return out;
}

void check(bool ok) {
    if (!ok) std::abort();
}

template <typename Node>
void roundTrip(const zrString& line) {
    Node* first = new Node();
    Resource::ref(first);
    first->load(line);
    zrTokenString stored;
    check(first->store(stored) == 0);
    Node* second = new Node();
    Resource::ref(second);
    check(second->load(stored) == 0);
    zrTokenString again;
    second->store(again);
    check(stored == again);
    check(first->sameSignature(second));
    Resource::unref(first);
    Resource::unref(second);
}

}  // namespace

int zrcorrTokensOne(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // An unterminated view: the reader must stay within its length.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    for (size_t i = 0; i < size; ++i) bytes[i] = char(data[i]);
    zrString view(bytes.get(), int(size));
    std::vector<std::string> tokens = tokensOf(view);
    zrTokenString fromView(view);  // a copy of the view, no further than its length
    check(fromView.length() <= int(size));
    (void)isDottedPrefix(view, zrcString("1.3.6"));
    (void)isDottedPrefix(zrcString("1.3"), view);
    // As a trap node holds its pattern: a copy, which has no text when empty.
    (void)isDottedPrefix(zrcString(view), zrcString("1.3.6"));

    zrTokenString written;
    for (const std::string& t : tokens) written.addToken(zrString(t.c_str(), int(t.size())));
    std::vector<std::string> back = tokensOf(written);
    // A NUL ends a token when it is copied, so compare what the tokens hold
    // up to their first NUL.
    check(back.size() == tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) check(back[i] == std::string(tokens[i].c_str()));

    zrcString line(bytes.get(), int(size));
    roundTrip<EnterpriseDnode>(line);
    roundTrip<AgentAddrDnode>(line);
    roundTrip<GenericIDDnode>(line);
    roundTrip<SpecificIDDnode>(line);
    roundTrip<TrapIDDnode>(line);
    roundTrip<EventAttrDnode>(line);
    return 0;
}
