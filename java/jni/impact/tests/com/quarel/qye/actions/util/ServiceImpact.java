package com.quarel.qye.actions.util;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.util.Arrays;

// The service-impact natives; main runs one command per input line.
public class ServiceImpact {
    static {
        System.loadLibrary("jniimpact");
    }

    public native boolean jniInitialize();
    public native void jniAddMonitoredField(String fieldName);
    public native String jniObjectIdToHostname(int nodeObjectId);
    public native int[] jniGetConstituentNodeObjectIdsForNetwork(String networkAddress);
    public native String[] jniGetImpactedServicesForNodeByNodeObjectId(int nodeObjectId);
    public native String[] jniGetImpactedServicesForNodeByNodeIpHostname(String nodeIpHostname);

    public static void main(String[] args) throws Exception {
        ServiceImpact s = new ServiceImpact();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.trim().split(" ");
            String out = "done";
            switch (w[0]) {
            case "init": out = "" + s.jniInitialize(); break;
            case "add": s.jniAddMonitoredField(w[1]); break;
            case "addFromThread": {
                // Another Java thread than the one that initialised.
                Thread t = new Thread(() -> s.jniAddMonitoredField(w[1]));
                t.start();
                t.join();
                break;
            }
            case "host": out = "" + s.jniObjectIdToHostname(Integer.parseInt(w[1])); break;
            case "network": out = Arrays.toString(s.jniGetConstituentNodeObjectIdsForNetwork(w[1])); break;
            case "byId":
                out = Arrays.toString(s.jniGetImpactedServicesForNodeByNodeObjectId(Integer.parseInt(w[1])));
                break;
            case "byHost": out = Arrays.toString(s.jniGetImpactedServicesForNodeByNodeIpHostname(w[1])); break;
            default: out = "unknown command"; break;
            }
            System.out.println(w[0] + " -> " + out);
        }
    }
}
