package com.quarel.zorvane.zrsniffer;

import java.util.Vector;

public class Zrcold {
    public static native int jniZrCollectionOpen();
    public static native void jniZrCollectionDone();
    public static native int jniZrCollectionGetInfo(Object kohortToFillIn, String kohortName);
    public static native int jniZrCollectionAdd(String kohortName, String desc, String rule, int forceFlag,
                                                String fieldName, String labelName);
    public static native int jniZrCollectionDelete(String kohortName, int killFlag);
    public static native int jniZrCollectionResolve(Object nodeList, String nodeSelectionCriteria);
    public static native int jniZrCollectionGetAllForObject(Vector nodeKohortVector, int nodeId);
}
