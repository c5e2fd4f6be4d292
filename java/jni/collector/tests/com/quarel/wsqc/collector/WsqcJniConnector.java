package com.quarel.wsqc.collector;

import java.util.Vector;

// The connector as the collector declares it, recording its callbacks.
public class WsqcJniConnector {
    public native void jniInitCTracing(Object traceObject, int level);
    public native void jniQzwInitialize(String hostName);
    public native void jniTrapInitialize();
    public native void jniShutdownInitialize();
    public native String jniGetFqdnHostName(String ipAddress);
    public native int jniGetObjectIdForCollection(String collectionName);
    public native int jniGetObjectIdForIPHostname(String host);
    public native int jniGetObjectIdForIPAddress(String addr, String host, int objType);
    public native int jniGetObjectIdForSelectionName(String selectionName);
    public native int[] jniGetNodeObjects();
    public native int[] jniGetInterfaceObjects();
    public native int[] jniGetNetworkObjects();
    public native int[] jniGetGroupObjects();
    public native Object jniGetNode(int objId);
    public native Object jniGetInterface(int objId);
    public native Object jniGetNetwork(int objId);
    public native Object jniGetGroup(int objId);
    public native Object jniGetDefaultSnmpConfig();

    // What the getters hand over (null: a null vector).
    public Vector<String> services = new Vector<String>();
    public Vector<String> qmvServices = new Vector<String>();
    // enqueueElement refuses texts that hold this.
    public volatile String refuse = null;

    public void threadIsRunning() {
        Record.line("threadIsRunning " + Thread.currentThread().getName());
    }

    public boolean enqueueElement(String text) {
        boolean taken = refuse == null || !text.contains(refuse);
        Record.line((taken ? "enqueue " : "refused ") + Record.text(text));
        return taken;
    }

    public Vector getSupportedServices() {
        Record.line("getSupportedServices");
        return services;
    }

    public Vector getSupportedQMVServices() {
        Record.line("getSupportedQMVServices");
        return qmvServices;
    }
}
