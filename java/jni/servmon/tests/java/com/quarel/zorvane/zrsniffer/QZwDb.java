package com.quarel.zorvane.zrsniffer;

// The sniffer's object-database natives.
public class QZwDb {
    static {
        System.loadLibrary("jniservmon");
    }

    public static native int jniQZwDbInit();
    public static native int jniQZwError();
    public static native void jniQZwDone();
    public static native int jniQZwDbFieldNameToFieldId(String fieldName);
    public static native int jniQZwDbCreateField(String fieldName, int fieldType, int flags);
    public static native String jniQZwDbObjectIdToSelectionName(int objectId);
    public static native int jniQZwDbSelectionNameToObjectId(String selectionName);
    public static native boolean jniQZwDbGetFieldBooleanValue(int objectId, int fieldId);
    public static native int jniQZwDbSetFieldBooleanValue(int objectId, int fieldId, boolean value);
    public static native int jniQZwDbGetFieldIntegerValue(int objectId, int fieldId);
    public static native int jniQZwDbSetFieldIntegerValue(int objectId, int fieldId, int value);
    public static native int jniQZwDbGetFieldEnumByValue(int objectId, int fieldId);
    public static native int jniQZwDbSetFieldEnumByValue(int objectId, int fieldId, int value);
    public static native int jniQZwDbCreateObjectBySelectionName(String selName);
    public static native int jniQZwDbUnsetFieldValue(int objectId, int fieldId);
    public static native int jniQZwDbListObjectsByFieldValue(Object nodeList, String nodeName);
    public static native int jniQZwDbListObjectsByFieldValues(Object nodeList);
    public static native int jniScheduleNewInstance(int minutesToDoThisAgain, String commandToSchedule);
}
