#include "SubnetMath.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>

int check_ip_address(const char* text) {
    if (!text) return -1;
    int a[5];
    if (std::sscanf(text, "%d.%d.%d.%d.%d", &a[0], &a[1], &a[2], &a[3], &a[4]) != 4) return -1;
    for (int i = 0; i < 4; ++i)
        if (a[i] < 0 || a[i] > 255) return -1;
    return 1;
}

bool subnetOf(const char* address, const char* mask, std::string& subnet) {
    if (check_ip_address(address) < 0 || check_ip_address(mask) < 0) return false;
    in_addr net;
    net.s_addr = inet_addr(address) & inet_addr(mask);
    subnet = inet_ntoa(net);
    return true;
}
