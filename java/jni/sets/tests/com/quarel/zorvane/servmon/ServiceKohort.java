package com.quarel.zorvane.servmon;

public class ServiceKohort {
    String desc, rule;
    public void setDesc(String d) { desc = d; }
    public void setRule(String r) { rule = r; }
    public String toString() { return "ServiceKohort(" + desc + "|" + rule + ")"; }
}
