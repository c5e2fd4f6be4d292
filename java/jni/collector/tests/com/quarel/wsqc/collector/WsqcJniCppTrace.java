package com.quarel.wsqc.collector;

public class WsqcJniCppTrace {
    public void doTrace(int level, String line) {
        Record.line("trace " + level + " " + Record.text(line));
    }
}
