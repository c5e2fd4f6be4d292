// The map-API session of a program: whether it runs as an application of a
// map program. Until the map-API client is built, every program answers that
// it has no session.
#pragma once

extern "C" {

// 0 when the program holds a map-API session; otherwise -1 with the reason
// in QZwError() (1: no application session).
int QZwInit(void);

}
