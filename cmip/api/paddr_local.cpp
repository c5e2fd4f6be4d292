// Whether an address is one of the local postmaster's own. The postmaster's
// addresses come from the OSI directory, which this system replaces by
// stubs: there is no local host, so the answer is always "unknown".
#include "qzcaddr.h"
#include "qzcstubs.h"

namespace {

// 2 when one of the postmaster's network addresses is fully the given one
// and the selectors agree, 1 when only the network address does, else 0.
int matchPostmaster(const PSAPaddr& given, const PSAPaddr& pmd) {
    int n = pmd.pa_addr.sa_addr.ta_naddr;
    if (n < 0 || n > 16) return 0;
    for (int i = 0; i < n; ++i) {
        PSAPaddr one = pmd;
        one.pa_addr.sa_addr.ta_addrs[0] = pmd.pa_addr.sa_addr.ta_addrs[i];
        one.pa_addr.sa_addr.ta_naddr = 1;
        if (paddrmatch(&one, &given, 0, 1) == 2) return paddrmatch(&one, &given, 1, 0) == 2 ? 2 : 1;
    }
    return 0;
}

}  // namespace

int islocalpaddr(const char* str) {
    const char* host = getlocalhost();
    if (!host) return -1;
    PSAPaddr given;
    if (string2paddr(str, &given) != 0) return -1;
    isodetailor("pmd", 1);
    void* aei = _str2aei(host, "PMD", 0, 0, 0, 0);
    if (!aei) return -1;
    const PSAPaddr* pmd = static_cast<const PSAPaddr*>(aei2addr(aei));
    if (!pmd) return -1;
    return matchPostmaster(given, *pmd);
}
