package com.quarel.zorvane.util;

public class UtilInterface {
    public static native int getParentPid();
    public static native boolean hostnameExists(String hostname);
}
