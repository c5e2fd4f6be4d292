package com.quarel.zorvane.servmon;

// The service monitor's receiving natives.
public class EventHandler {
    static {
        System.loadLibrary("jniservmon");
    }

    public static native int jniPrepareForReceivingEvents(int zrcoldFd);
    public static native int jniWaitForNextEvent(Object servmonObject, Object nodeManagerObject,
                                                 Object kohortManagerObject);
}
