package com.quarel.wsqc.collector;

public class ZrNode {
    public ZrNode(String hostName, String station, int objId, int status, String snmpAddress, String sysObjectId) {
        Record.line("ZrNode " + Record.text(hostName) + " " + Record.text(station) + " " + objId + " " + status + " "
                    + Record.text(snmpAddress) + " " + Record.text(sysObjectId));
    }
    public void setSNMPOptions(String name, String community, String setCommunity, String proxy, int timeout,
                               int retry, int pollInterval, int port) {
        Record.line("ZrNode.setSNMPOptions " + name + " " + community + " " + setCommunity + " " + proxy + " "
                    + timeout + " " + retry + " " + pollInterval + " " + port);
    }
    public void addService(String s) { Record.line("ZrNode.addService " + s); }
    public void addQMV_ManagedItem(String s) { Record.line("ZrNode.addQMV_ManagedItem " + s); }
    public void setPeloClustRel(String s) { Record.line("ZrNode.setPeloClustRel " + s); }
    public void setPeloImageName(String s) { Record.line("ZrNode.setPeloImageName " + s); }
    public void setPXRServer(boolean b) { Record.line("ZrNode.setPXRServer " + b); }
    public void setPeloCS_Job(String s) { Record.line("ZrNode.setPeloCS_Job " + s); }
    public void setDhcp(boolean b) { Record.line("ZrNode.setDhcp " + b); }
    public String toString() { return "a ZrNode"; }
}
