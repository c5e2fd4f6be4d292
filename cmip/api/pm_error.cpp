// The printed form of an error report that pmd attached to a read message.
#include <cstdio>

#include "qzc_pmclient.h"

void p_error(const P_OP_RSP* p_cntl) {
  if (!p_cntl || !p_cntl->error_supplied) return;
  std::fputs("Have a LOCAL ERROR RESPONSE\n", stdout);
  static const char* sources[] = {nullptr,
                                  "Source is STACK INTERFACE\n",
                                  "Source is CMOT\n",
                                  "Source is ROSE\n",
                                  "Source is ACSE\n",
                                  "Source is LPP\n",
                                  "Source is SNMP\n"};
  int src = p_cntl->error.source;
  if (src != 0) {
    std::fputs(src >= 1 && src <= 6 ? sources[src] : "Source is UNKNOWN\n", stdout);
    std::fflush(stdout);
    return;
  }
  std::fflush(stdout);
  std::fputs("Source is POSTMASTER\n", stderr);
  static const char* reasons[] = {"Error: Object Manager Not Responding\n",
                                  "Error: Local Destination Not Found\n",
                                  "Error: Too many managed nodes \n",
                                  "Error: Nodename not found\n",
                                  "Error: Unknown address type\n",
                                  "Error: Object Manager not found\n",
                                  "Error: Illegal Event Manager name\n",
                                  "Error: Too many requests\n",
                                  "Error: Can't determine stack\n"};
  int r = p_cntl->error.reason;
  if (r <= -1 && r >= -9)
    std::fputs(reasons[-r - 1], stderr);
  else if (r == -16)
    std::fputs("Error: No terminator of linked replies", stderr);
  else
    std::fprintf(stderr, "Error: Unknown reason code %d\n", r);
}
