package com.quarel.wsqc.collector;

public class ZrSnmpConfig {
    public ZrSnmpConfig(String name, String community, String setCommunity, String proxy, int pollInterval,
                        int retry, int timeout, int port) {
        Record.line("ZrSnmpConfig " + name + " " + community + " " + setCommunity + " " + proxy + " poll "
                    + pollInterval + " retry " + retry + " timeout " + timeout + " port " + port);
    }
    public String toString() { return "a ZrSnmpConfig"; }
}
