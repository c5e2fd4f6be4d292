package com.quarel.zorvane.objectproperties.server;

public class ObjPropGeneral {
    public native void getObjPropGeneralData(String nodeName, int symbolId, int objectId);

    public void setObjPropGeneralData(String objectName, String label, String vendor, String snmpAgent,
                                      boolean snmpSupported, boolean snmpProxied) {
        System.out.println("setObjPropGeneralData [" + objectName + "] [" + label + "] [" + vendor + "] [" + snmpAgent
                           + "] " + snmpSupported + " " + snmpProxied);
    }
}
