package com.quarel.zorvane.objectproperties.server;

public class ObjPropEvents {
    public native void getObjPropEventsData(String nodeName, int symbolId, int objectId);
}
