package com.quarel.wsqc.collector;

public class ZrKohort {
    public ZrKohort(String station, int objId, String selectionName, String name) {
        Record.line("ZrKohort " + Record.text(station) + " " + objId + " " + Record.text(selectionName) + " "
                    + Record.text(name));
    }
    public void addMembers(int[] ids) { Record.line("ZrKohort.addMembers " + java.util.Arrays.toString(ids)); }
    public String toString() { return "a ZrKohort"; }
}
