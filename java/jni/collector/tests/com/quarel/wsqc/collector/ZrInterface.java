package com.quarel.wsqc.collector;

public class ZrInterface {
    public ZrInterface(String station, int objId, String selectionName, String address, int status, int nodeId,
                       int networkId) {
        Record.line("ZrInterface " + Record.text(station) + " " + objId + " " + Record.text(selectionName) + " "
                    + Record.text(address) + " " + status + " " + nodeId + " " + networkId);
    }
    public void setSNMPOptions(String name, String community, String setCommunity, String proxy, int timeout,
                               int retry, int pollInterval, int port) {
        Record.line("ZrInterface.setSNMPOptions " + name + " " + community + " " + setCommunity + " " + proxy + " "
                    + timeout + " " + retry + " " + pollInterval + " " + port);
    }
    public String toString() { return "a ZrInterface"; }
}
