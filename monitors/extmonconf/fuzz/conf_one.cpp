#include "conf_one.h"

#include <cstdio>
#include <string>

#include "conf_form.h"

int extmonconfConfOne(const uint8_t* data, size_t size) {
    // Names of letters alone resolve: both answers are reached.
    confHostResolves = [](const std::string& host) { return host.find_first_not_of("abcdefghij.") == std::string::npos; };
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) return 0;
    ConfValues v = defaultConfValues();
    std::string msgs;
    readConfValues(f, "/usr/QZ/conf/extmon/fuzz", &v, &msgs);
    std::fclose(f);
    // What the reader took is what a save checks again.
    std::string again;
    for (const auto& [k, value] : {std::make_pair("host", v.host), std::make_pair("port", v.port),
                                   std::make_pair("tracefilesize", v.tracefilesize)})
        if (!value.empty()) checkConfPair(k, value, &again);
    return 0;
}
