package com.quarel.zorvane.zrsniffer;

// Records what the sniffer's list natives hand over.
public class NodeWorkList {
    public void setCountAndAllocateArray(int count) {
        System.out.println("cb setCountAndAllocateArray " + count);
    }

    public void setObjectIdValues(int index, int objectId, int status, String address, String host) {
        System.out.println("cb setObjectIdValues " + index + " " + objectId + " " + status + " [" + address + "] ["
                           + host + "]");
    }
}
