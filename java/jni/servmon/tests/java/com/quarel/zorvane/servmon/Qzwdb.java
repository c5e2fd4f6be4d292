package com.quarel.zorvane.servmon;

// The service monitor's object-database natives.
public class Qzwdb {
    static {
        System.loadLibrary("jniservmon");
    }

    public static native int jniQzwdbInit();
    public static native int jniQzwError();
    public static native void jniQzwDone();
    public static native int jniQzwdbFieldNameToFieldId(String fieldName);
    public static native int jniQzwdbCreateField(String fieldName, int fieldType, int flags);
    public static native String jniQzwdbObjectIdToSelectionName(int objectId);
    public static native int jniQzwdbSelectionNameToObjectId(String selectionName);
    public static native boolean jniQzwdbGetFieldBooleanValue(int objectId, int fieldId);
    public static native int jniQzwdbSetFieldBooleanValue(int objectId, int fieldId, boolean value);
    public static native int jniQzwdbGetFieldIntegerValue(int objectId, int fieldId);
    public static native int jniQzwdbSetFieldIntegerValue(int objectId, int fieldId, int value);
    public static native int jniQzwdbGetFieldEnumByValue(int objectId, int fieldId);
    public static native int jniQzwdbSetFieldEnumByValue(int objectId, int fieldId, int value);
    public static native int jniQzwdbCreateObjectBySelectionName(String selName);
    public static native int jniQzwdbUnsetFieldValue(int objectId, int fieldId);
    public static native int jniQzwdbDeleteObject(int objectId);
    public static native int jniQzwdbGetNodeObjectValues(Object nodeObject, int nodeOid,
                                                         boolean retrieveSecondaryIpAddrs);
    public static native int jniQzwdbListIpNodes(Object nodeList);
}
