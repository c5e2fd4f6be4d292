package com.quarel.wsqc.collector;

public class ZrSubnet {
    public ZrSubnet(String station, int objId, String selectionName, String address, String mask, int status) {
        Record.line("ZrSubnet " + Record.text(station) + " " + objId + " " + Record.text(selectionName) + " "
                    + Record.text(address) + " " + Record.text(mask) + " " + status);
    }
    public String toString() { return "a ZrSubnet"; }
}
