package com.quarel.zorvane.zrsniffer;

public class NodeList {
    StringBuilder calls = new StringBuilder();
    public void setCountAndAllocateArray(int n) { calls.append(" count ").append(n); }
    public void setObjectIdValues(int i, int id, int status, String address, String host) {
        calls.append(" [").append(i).append(" ").append(id).append(" ").append(status).append(" ").append(address)
             .append(" ").append(host).append("]");
    }
    public String toString() { return "calls" + calls; }
}
