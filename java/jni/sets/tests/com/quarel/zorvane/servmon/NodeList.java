package com.quarel.zorvane.servmon;

public class NodeList {
    StringBuilder calls = new StringBuilder();
    public void setCountAndAllocateArray(int n) { calls.append(" count ").append(n); }
    public void setObjectIdValue(int i, int id) { calls.append(" [").append(i).append(" ").append(id).append("]"); }
    public String toString() { return "calls" + calls; }
}
