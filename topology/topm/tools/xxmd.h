// xxmd: the conversion tool started under the name "xxmd" is the proxy
// daemon of the graph-topology manager (see xxmd.cpp).
#pragma once

// The daemon's whole run; its exit status.
int xxmdMain(int argc, char** argv);
