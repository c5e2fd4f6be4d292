package com.quarel.zorvane.objectproperties.server;

public class ObjPropOther {
    public native void getObjPropOtherData(String nodeName, int symbolId, int objectId);

    public void setObjPropOtherData(String hostname, String ipStatus, String description, String location, String oid,
                                    String contact) {
        System.out.println("setObjPropOtherData [" + hostname + "] [" + ipStatus + "] [" + description + "] ["
                           + location + "] [" + oid + "] [" + contact + "]");
    }

    public void addInterfaceInfo(String description, String status, String ipAddress, String subnetMask,
                                 String linkAddress, String interfaceType) {
        System.out.println("addInterfaceInfo [" + description + "] [" + status + "] [" + ipAddress + "] ["
                           + subnetMask + "] [" + linkAddress + "] [" + interfaceType + "]");
    }
}
