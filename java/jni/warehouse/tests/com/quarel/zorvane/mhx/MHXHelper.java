package com.quarel.zorvane.mhx;

import java.io.BufferedReader;
import java.io.InputStreamReader;

// The data warehouse's natives; main runs one command per input line.
public class MHXHelper {
    static {
        System.loadLibrary("jniwarehouse");
    }

    public static native int jniQzwDbInit();
    public static native void jniQzwDbDone();
    public static native int jniZrCollectionOpen();
    public static native int jniZrCollectionResolve(Object nodeList, String nodeSelectionCriteria);
    public static native void jniZrCollectionDone();

    public static class NodeList {
        public void createList(int count) { System.out.println("createList " + count); }
        public void addNode(String host) { System.out.println("addNode [" + host + "]"); }
    }

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.trim().split(" ");
            String out = "done";
            switch (w[0]) {
            case "init": out = "" + jniQzwDbInit(); break;
            case "open": out = "" + jniZrCollectionOpen(); break;
            case "resolve": out = "" + jniZrCollectionResolve(new NodeList(), w[1]); break;
            case "resolveNull": out = "" + jniZrCollectionResolve(null, w[1]); break;
            case "done": jniZrCollectionDone(); break;
            case "dbDone": jniQzwDbDone(); break;
            default: out = "unknown command"; break;
            }
            System.out.println(w[0] + " -> " + out);
        }
    }
}
