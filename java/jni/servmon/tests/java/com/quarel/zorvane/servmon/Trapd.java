package com.quarel.zorvane.servmon;

// The service monitor's events to trapd.
public class Trapd {
    static {
        System.loadLibrary("jniservmon");
    }

    public static native int jniOpenEvent();
    public static native void jniCloseEvent();
    public static native int jniSendEvent(String eventId, String nodeName, String descr, String data);
}
