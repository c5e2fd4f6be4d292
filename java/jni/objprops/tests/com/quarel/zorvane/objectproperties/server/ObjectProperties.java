package com.quarel.zorvane.objectproperties.server;

import java.io.BufferedReader;
import java.io.InputStreamReader;

// The object-properties natives; main runs one command per input line and
// prints what the natives give and every callback.
public class ObjectProperties {
    static {
        System.loadLibrary("jniobjprops");
    }

    public native boolean openObjectProperties();
    public native void closeObjectProperties();
    public native int selectionNameToObjectId(String name);

    public static void main(String[] args) throws Exception {
        ObjectProperties props = new ObjectProperties();
        ObjPropGeneral general = new ObjPropGeneral();
        ObjPropEvents events = new ObjPropEvents();
        ObjPropOther other = new ObjPropOther();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.trim().split(" ");
            String out = "done";
            switch (w[0]) {
            case "open": out = "" + props.openObjectProperties(); break;
            case "close": props.closeObjectProperties(); break;
            case "select": out = "" + props.selectionNameToObjectId(w[1].equals("-") ? null : w[1]); break;
            case "general": general.getObjPropGeneralData("ignored", 7, Integer.parseInt(w[1])); break;
            case "events": events.getObjPropEventsData("ignored", 7, Integer.parseInt(w[1])); break;
            case "other": other.getObjPropOtherData("ignored", 7, Integer.parseInt(w[1])); break;
            default: out = "unknown command"; break;
            }
            System.out.println(w[0] + " -> " + out);
        }
    }
}
