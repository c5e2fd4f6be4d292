package com.quarel.zorvane.pollingparameters.server;

public class QZsnmpconf {
    public native int init();
    public native String commlookupName(String nodename, String ipaddr);
    public native String getWriteCommName();
    public native int getTimeout();
    public native int getRetry();
    public native int getPollInterval();
    public native void doneWithObject();
    public native int close();
}
