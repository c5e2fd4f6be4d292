package com.quarel.zorvane.zrsniffer;

import java.util.Vector;

// Runs the collection natives of both classes in the order its arguments
// give ("family verb a b ...", "-" for a null string, "_" for a blank) and
// prints each result with what the natives called.
public class SetsDriver {
    static String arg(String[] w, int i) { return w[i].equals("-") ? null : w[i].replace('_', ' '); }

    public static void main(String[] argv) {
        System.loadLibrary("jnisets");
        for (String step : argv) {
            String[] w = step.split(" ", -1);
            boolean sniffer = w[0].equals("sniffer");
            String out;
            switch (w[1]) {
            case "open":
                out = "" + (sniffer ? Zrcold.jniZrCollectionOpen() : com.quarel.zorvane.servmon.Zrcold.jniZrCollectionOpen());
                break;
            case "done":
                if (sniffer) Zrcold.jniZrCollectionDone(); else com.quarel.zorvane.servmon.Zrcold.jniZrCollectionDone();
                out = "done";
                break;
            case "info": {
                Object k = sniffer ? new Kohort("?") : new com.quarel.zorvane.servmon.ServiceKohort();
                int r = sniffer ? Zrcold.jniZrCollectionGetInfo(k, arg(w, 2))
                                : com.quarel.zorvane.servmon.Zrcold.jniZrCollectionGetInfo(k, arg(w, 2));
                out = r + " " + k;
                break;
            }
            case "add":
                out = "" + (sniffer ? Zrcold.jniZrCollectionAdd(arg(w, 2), arg(w, 3), arg(w, 4), 0, "field", "label")
                                    : com.quarel.zorvane.servmon.Zrcold.jniZrCollectionAdd(arg(w, 2), arg(w, 3), arg(w, 4), 0, null, null));
                break;
            case "delete":
                out = "" + (sniffer ? Zrcold.jniZrCollectionDelete(arg(w, 2), 0)
                                    : com.quarel.zorvane.servmon.Zrcold.jniZrCollectionDelete(arg(w, 2), 0));
                break;
            case "resolve": {
                Object l = sniffer ? new NodeList() : new com.quarel.zorvane.servmon.NodeList();
                int r = sniffer ? Zrcold.jniZrCollectionResolve(l, arg(w, 2))
                                : com.quarel.zorvane.servmon.Zrcold.jniZrCollectionResolve(l, arg(w, 2));
                out = r + " " + l;
                break;
            }
            case "of": {
                Vector v = new Vector();
                v.addElement("before");
                int r = Zrcold.jniZrCollectionGetAllForObject(v, Integer.parseInt(w[2]));
                out = r + " " + v;
                break;
            }
            default: throw new IllegalArgumentException(step);
            }
            System.out.println(step + " = " + out);
            System.out.flush();
        }
    }
}
