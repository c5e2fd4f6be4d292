package com.quarel.zorvane.qzwdb2.server;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Properties;
import java.util.TreeSet;

// The natives of libjniobjdb as the consoles declare them, with callbacks
// that print each call. main runs one command per input line and prints
// what each native gives.
public class QZwdbInterface {
    static {
        System.loadLibrary("jniobjdb");
    }

    public native int open();
    public native void close();
    public native void openFieldInfoCache();
    public native int[] getNodeInterfaceObjectIds(int node);
    public native int[] getNetworkInterfaceObjectIds(int network);
    public native int[] getIntFieldValuesByObjects(int[] ids, int field);
    public native boolean[] getBooleanFieldValuesByObjects(int[] ids, int field, boolean defaultValue);
    public native int[] getObjectsByCapability(int field);
    public native Properties getObjectFieldValues(int object);
    public native int selectionNameToObjectId(String name);
    public native String objectIdToSelectionName(int object);
    public native int hostNameToObjectId(String name);
    public native int ipAddressToObjectId(String address);
    public native String getIPAddressFieldValue(int object);
    public native int macAddressToObjectId(String address);
    public native int getNodeServiceInfoInternal(int node);
    public native String resolveTarget(String hostName, String ipAddress);

    public void addIntFieldInfo(String name, int id, int flags) {
        System.out.println("addIntFieldInfo " + name + " " + id + " " + flags);
    }
    public void addBooleanFieldInfo(String name, int id, int flags) {
        System.out.println("addBooleanFieldInfo " + name + " " + id + " " + flags);
    }
    public void addStringFieldInfo(String name, int id, int flags) {
        System.out.println("addStringFieldInfo " + name + " " + id + " " + flags);
    }
    public void addEnumFieldInfo(String name, int id, int flags, String[] names) {
        System.out.println("addEnumFieldInfo " + name + " " + id + " " + flags + " " + Arrays.toString(names));
    }
    public void addNodeService(String name, int status, int downTime) {
        System.out.println("addNodeService " + name + " " + status + " " + downTime);
    }
    public void printError(String text) {
        System.out.println("printError " + text);
    }

    static String arg(String[] w, int i) {
        return w[i].equals("-") ? null : w[i].replace('_', ' ');
    }

    static int[] ints(String[] w, int from) {
        int[] out = new int[w.length - from];
        for (int i = from; i < w.length; ++i) out[i - from] = Integer.parseInt(w[i]);
        return out;
    }

    public static void main(String[] args) throws Exception {
        QZwdbInterface db = new QZwdbInterface();
        // Commands from the file named first, else from standard input.
        BufferedReader in = new BufferedReader(args.length > 0 ? new java.io.FileReader(args[0])
                                                               : new InputStreamReader(System.in));
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.trim().split(" ");
            String c = w[0];
            String out;
            switch (c) {
            case "await": {
                // Until the test has changed the database behind the natives.
                java.io.File f = new java.io.File(w[1]);
                while (!f.exists()) Thread.sleep(10);
                out = "done";
                break;
            }
            case "open": out = "" + db.open(); break;
            case "close": db.close(); out = "done"; break;
            case "openFieldInfoCache": db.openFieldInfoCache(); out = "done"; break;
            case "nodeInterfaces": out = Arrays.toString(db.getNodeInterfaceObjectIds(Integer.parseInt(w[1]))); break;
            case "networkInterfaces":
                out = Arrays.toString(db.getNetworkInterfaceObjectIds(Integer.parseInt(w[1])));
                break;
            case "ints":
                out = Arrays.toString(db.getIntFieldValuesByObjects(ints(w, 2), Integer.parseInt(w[1])));
                break;
            case "bools":
                out = Arrays.toString(db.getBooleanFieldValuesByObjects(ints(w, 3), Integer.parseInt(w[1]),
                                                                         Boolean.parseBoolean(w[2])));
                break;
            case "capability": out = Arrays.toString(db.getObjectsByCapability(Integer.parseInt(w[1]))); break;
            case "values": {
                Properties p = db.getObjectFieldValues(Integer.parseInt(w[1]));
                if (p == null) {
                    out = "null";
                } else {
                    List<String> pairs = new ArrayList<>();
                    for (String k : new TreeSet<>(p.stringPropertyNames())) pairs.add(k + "=" + p.getProperty(k));
                    out = String.join("|", pairs);
                }
                break;
            }
            case "selectionNameToObjectId": out = "" + db.selectionNameToObjectId(arg(w, 1)); break;
            case "objectIdToSelectionName": out = "" + db.objectIdToSelectionName(Integer.parseInt(w[1])); break;
            case "hostNameToObjectId": out = "" + db.hostNameToObjectId(arg(w, 1)); break;
            case "ipAddressToObjectId": out = "" + db.ipAddressToObjectId(arg(w, 1)); break;
            case "getIPAddressFieldValue": out = "" + db.getIPAddressFieldValue(Integer.parseInt(w[1])); break;
            case "macAddressToObjectId": out = "" + db.macAddressToObjectId(arg(w, 1)); break;
            case "services": out = "" + db.getNodeServiceInfoInternal(Integer.parseInt(w[1])); break;
            case "resolveTarget": out = "" + db.resolveTarget(arg(w, 1), arg(w, 2)); break;
            default: out = "unknown command"; break;
            }
            System.out.println(c + " -> " + out);
            System.out.flush();
        }
    }
}
