package com.quarel.wsqc.collector;

import java.util.Arrays;
import java.util.Vector;

// Runs the connector's natives in the order its arguments give, one step an
// argument ("verb a b ..."), and records what comes back.
public class CollectorDriver {
    static Vector<String> list(String text) {
        if (text.equals("null")) return null;
        Vector<String> v = new Vector<String>();
        if (!text.equals("-")) v.addAll(Arrays.asList(text.split(",")));
        return v;
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary("jnicollector");
        final WsqcJniConnector c = new WsqcJniConnector();
        Thread loop = null;
        for (String step : args) {
            String[] w = step.split(" ", -1);
            String arg = w.length > 1 ? w[1] : null;
            switch (w[0]) {
            case "trace": c.jniInitCTracing(new WsqcJniCppTrace(), Integer.parseInt(arg)); break;
            case "services": c.services = list(arg); break;
            case "qmv": c.qmvServices = list(arg); break;
            case "refuse": c.refuse = arg; break;
            case "init": c.jniQzwInitialize(arg); break;
            case "shutdown": c.jniShutdownInitialize(); break;
            case "fqdn": Record.line("fqdn " + Record.text(c.jniGetFqdnHostName(arg))); break;
            case "collection": Record.line("id " + c.jniGetObjectIdForCollection(arg)); break;
            case "hostname": Record.line("id " + c.jniGetObjectIdForIPHostname(arg)); break;
            case "selection": Record.line("id " + c.jniGetObjectIdForSelectionName(arg)); break;
            case "address": Record.line("id " + c.jniGetObjectIdForIPAddress(arg, w[2], Integer.parseInt(w[3]))); break;
            case "nodes": Record.line("ids " + Arrays.toString(c.jniGetNodeObjects())); break;
            case "interfaces": Record.line("ids " + Arrays.toString(c.jniGetInterfaceObjects())); break;
            case "networks": Record.line("ids " + Arrays.toString(c.jniGetNetworkObjects())); break;
            case "groups": Record.line("ids " + Arrays.toString(c.jniGetGroupObjects())); break;
            case "node": Record.line("= " + c.jniGetNode(Integer.parseInt(arg))); break;
            case "interface": Record.line("= " + c.jniGetInterface(Integer.parseInt(arg))); break;
            case "network": Record.line("= " + c.jniGetNetwork(Integer.parseInt(arg))); break;
            case "group": Record.line("= " + c.jniGetGroup(Integer.parseInt(arg))); break;
            case "default": Record.line("= " + c.jniGetDefaultSnmpConfig()); break;
            case "loop": {
                Thread t = new Thread(new Runnable() {
                    public void run() {
                        c.jniTrapInitialize();
                        Record.line("loop returned");
                    }
                }, "events");
                t.setDaemon(true);
                t.start();
                loop = t;
                break;
            }
            case "join": loop.join(); break;
            case "hammer": {
                // Queries a collection again and again on a thread of its own
                // while the loop serves notifications.
                final int id = Integer.parseInt(arg);
                final int times = Integer.parseInt(w[2]);
                Thread t = new Thread(new Runnable() {
                    public void run() {
                        for (int i = 0; i < times; ++i) c.jniGetGroup(id);
                        Record.line("hammered " + times);
                    }
                }, "queries");
                t.setDaemon(true);
                t.start();
                break;
            }
            case "stay": Thread.sleep(Long.MAX_VALUE); break;
            default: throw new IllegalArgumentException(step);
            }
        }
        Record.line("done");
    }
}
