package com.quarel.zorvane.util;

public class FilePermission {
    public static final int FP_USER = 1, FP_GROUP = 2, FP_OTHER = 4;
    public static native int nSetRead(String file, int options);
    public static native int nClearRead(String file, int options);
    public static native int nSetWrite(String file, int options);
    public static native int nClearWrite(String file, int options);
    public static native int nSetExec(String file, int options);
    public static native int nClearExec(String file, int options);
}
