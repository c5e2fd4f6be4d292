package com.quarel.zorvane.zrsniffer;

public class Kohort {
    String name, desc, rule;
    int isService = -1;
    public Kohort(String name) { this.name = name; }
    public void setDesc(String d) { desc = d; }
    public void setRule(String r) { rule = r; }
    public void setIsService(int s) { isService = s; }
    public String toString() { return "Kohort(" + name + "|" + desc + "|" + rule + "|" + isService + ")"; }
}
