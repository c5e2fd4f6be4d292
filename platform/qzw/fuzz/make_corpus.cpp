// Writes the seed corpus of the decoder: one file per message shape, each the
// wire bytes of a sound message. Run again when the wire form changes:
//   qzw_make_corpus platform/qzw/fuzz/corpus
#include <cstdio>
#include <string>
#include <vector>

#include "qzwmsgchannel.h"

namespace {

void save(const std::string& dir, const char* name, _BaseMsg& m) {
    std::vector<char> w;
    m.encodeWire(w);
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(w.data(), 1, w.size(), f);
    fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    QZwObjectId ids[] = {1, 2, 0xffffffffu, 7};
    QZwObjectIdList list{4, ids};
    char name1[] = "routers", desc1[] = "all routers", rule1[] = "isRouter";
    zrCollectionDefn defns[] = {{name1, desc1, rule1}, {name1, nullptr, rule1}};
    zrCollectionList coll{2, defns};
    zrCollectionChangeList change{name1, &list};
    char* names[] = {name1, nullptr, desc1};
    zrCollectionNameList nameList{3, names};
    unsigned char token[] = {0, 1, 2, 3, 0xff, 's', 'e', 'c'};
    char pidText[] = "4242";

    { _APiMsg m(2400); m.setParameter(0); save(dir, "open", m); }
    { _APiMsg m(0); save(dir, "empty", m); }
    { _QZwMsg m(25); m.setParameter(7u); m.setParameter(-5L); m.setParameter(9UL); save(dir, "event_scalars", m); }
    {
        _APiMsg m(2402);
        m.setParameter("name");
        m.setParameter(static_cast<const char*>(nullptr));
        m.setParameter("");
        m.setParameter(1);
        save(dir, "texts", m);
    }
    {
        const char* v[] = {"a", "", "ccc", nullptr};
        _APiMsg m(1);
        m.setParameter(v);
        m.setParameter(static_cast<const char* const*>(nullptr));
        save(dir, "text_vectors", m);
    }
    {
        ZRSNetMsg t{};
        t.type = token_kind;
        t.sec_data.token.token_length = sizeof token;
        t.sec_data.token.token_value = token;
        _APiMsg m(2307);
        m.setParameter(t);
        save(dir, "netmsg_token", m);
        ZRSNetMsg k{};
        k.type = message_kind;
        k.sec_data.message.token_length = 3;
        k.sec_data.message.token_value = token;
        k.sec_data.message.message_length = sizeof pidText;
        k.sec_data.message.message_value = pidText;
        _APiMsg m2(2310);
        m2.setParameter(k);
        save(dir, "netmsg_message", m2);
    }
    {
        _APiMsg m(2405);
        m.setParameter(0);
        m.setParameter(&list);
        m.setParameter(static_cast<const QZwObjectIdList*>(nullptr));
        save(dir, "id_lists", m);
    }
    {
        _APiMsg m(2407);
        m.setParameter(0);
        m.setParameter(&coll);
        m.setParameter(&defns[1]);
        save(dir, "collections", m);
    }
    {
        _APiMsg m(2416);
        m.setParameter(0);
        m.setParameter(16);
        m.setParameter(&change);
        m.setParameter(&nameList);
        save(dir, "change_and_names", m);
    }
    return 0;
}
