package com.quarel.zorvane.util;

import com.quarel.zorvane.pollingparameters.server.QZsnmpconf;
import com.quarel.zorvane.virtualdesktop.VirtualDesktop;
import java.util.Arrays;

// Runs the utility natives in the order its arguments give ("verb a b", with
// "-" for a null string) and prints each result on a line of its own.
public class UtilDriver {
    static String arg(String[] w, int i) { return w.length > i && !w[i].equals("-") ? w[i] : null; }

    // The listener of the virtual desktop: records each action, to the file
    // VD_OUT names when the map program started the VM.
    public static class Listener {
        public void actionCallback(String action, String[] selection, String[] args) {
            String line = "action " + action + " " + Arrays.toString(selection) + " " + Arrays.toString(args);
            String out = System.getenv("VD_OUT");
            if (out == null) {
                System.out.println(line);
                System.out.flush();
                return;
            }
            try (java.io.FileWriter w = new java.io.FileWriter(out, true)) {
                w.write(line + "\n");
            } catch (java.io.IOException e) {
                System.err.println("cannot record: " + e);
            }
        }
    }

    public static void main(String[] argv) {
        System.loadLibrary("jniutil");
        QZsnmpconf conf = new QZsnmpconf();
        for (String step : argv) {
            String[] w = step.split(" ", -1);
            String out;
            switch (w[0]) {
            case "nSetRead": out = "" + FilePermission.nSetRead(arg(w, 1), Integer.parseInt(w[2])); break;
            case "nClearRead": out = "" + FilePermission.nClearRead(arg(w, 1), Integer.parseInt(w[2])); break;
            case "nSetWrite": out = "" + FilePermission.nSetWrite(arg(w, 1), Integer.parseInt(w[2])); break;
            case "nClearWrite": out = "" + FilePermission.nClearWrite(arg(w, 1), Integer.parseInt(w[2])); break;
            case "nSetExec": out = "" + FilePermission.nSetExec(arg(w, 1), Integer.parseInt(w[2])); break;
            case "nClearExec": out = "" + FilePermission.nClearExec(arg(w, 1), Integer.parseInt(w[2])); break;
            case "port": out = "" + InetService.getServicePort(arg(w, 1), arg(w, 2)); break;
            case "ppid": out = "" + UtilInterface.getParentPid(); break;
            case "exists": out = "" + UtilInterface.hostnameExists(arg(w, 1)); break;
            case "init": out = "" + conf.init(); break;
            case "lookup": out = "" + conf.commlookupName(arg(w, 1), arg(w, 2)); break;
            case "write": out = "" + conf.getWriteCommName(); break;
            case "numbers": out = conf.getTimeout() + " " + conf.getRetry() + " " + conf.getPollInterval(); break;
            case "done": conf.doneWithObject(); out = "done"; break;
            case "close": out = "" + conf.close(); break;
            case "desktop": VirtualDesktop.init(new Listener()); out = "desktop returned"; break;
            default: throw new IllegalArgumentException(step);
            }
            System.out.println(step + " = " + out);
            System.out.flush();
        }
    }
}
