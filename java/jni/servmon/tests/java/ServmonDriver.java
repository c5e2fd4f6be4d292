import com.quarel.zorvane.servmon.EventHandler;
import com.quarel.zorvane.servmon.Qzwdb;
import com.quarel.zorvane.servmon.Recorders;
import com.quarel.zorvane.zrsniffer.NodeWorkList;
import com.quarel.zorvane.zrsniffer.QZwDb;
import java.io.BufferedReader;
import java.io.File;
import java.io.FileReader;

// Runs the commands of the file named first against the service monitor's
// and the sniffer's natives and prints what each gives; callbacks print
// themselves. In a word "_" stands for a blank and "-" for null.
public class ServmonDriver {
    static String a(String[] w, int i) {
        return w[i].equals("-") ? null : w[i].replace('_', ' ');
    }

    // A word taken as it is ("-" still null): event names hold "_".
    static String raw(String[] w, int i) {
        return w[i].equals("-") ? null : w[i];
    }

    static int n(String[] w, int i) {
        return Integer.parseInt(w[i]);
    }

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new FileReader(args[0]));
        Recorders.Servmon servmon = new Recorders.Servmon();
        Recorders.NodeManager nodes = new Recorders.NodeManager();
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.trim().split(" ");
            String out;
            switch (w[0]) {
            case "await": {
                File f = new File(w[1]);
                while (!f.exists()) Thread.sleep(10);
                out = "done";
                break;
            }
            case "sniffer.init": out = "" + QZwDb.jniQZwDbInit(); break;
            case "sniffer.fieldId": out = "" + QZwDb.jniQZwDbFieldNameToFieldId(a(w, 1)); break;
            case "sniffer.selectionName": out = "" + QZwDb.jniQZwDbObjectIdToSelectionName(n(w, 1)); break;
            case "sniffer.objectId": out = "" + QZwDb.jniQZwDbSelectionNameToObjectId(a(w, 1)); break;
            case "sniffer.create": out = "" + QZwDb.jniQZwDbCreateObjectBySelectionName(a(w, 1)); break;
            case "sniffer.setInt": out = "" + QZwDb.jniQZwDbSetFieldIntegerValue(n(w, 1), n(w, 2), n(w, 3)); break;
            case "sniffer.getInt": out = "" + QZwDb.jniQZwDbGetFieldIntegerValue(n(w, 1), n(w, 2)); break;
            case "sniffer.setBool":
                out = "" + QZwDb.jniQZwDbSetFieldBooleanValue(n(w, 1), n(w, 2), Boolean.parseBoolean(w[3]));
                break;
            case "sniffer.getBool": out = "" + QZwDb.jniQZwDbGetFieldBooleanValue(n(w, 1), n(w, 2)); break;
            case "sniffer.unset": out = "" + QZwDb.jniQZwDbUnsetFieldValue(n(w, 1), n(w, 2)); break;
            case "sniffer.error": out = "" + QZwDb.jniQZwError(); break;
            case "sniffer.listAll": out = "" + QZwDb.jniQZwDbListObjectsByFieldValues(new NodeWorkList()); break;
            case "sniffer.listByName":
                out = "" + QZwDb.jniQZwDbListObjectsByFieldValue(new NodeWorkList(), a(w, 1));
                break;
            case "sniffer.schedule": out = "" + QZwDb.jniScheduleNewInstance(n(w, 1), a(w, 2)); break;
            case "sniffer.done": QZwDb.jniQZwDone(); out = "done"; break;
            case "sniffer.openEvent": out = "" + (com.quarel.zorvane.zrsniffer.Trapd.jniOpenEvent() > 0); break;
            case "sniffer.send":
                out = "" + com.quarel.zorvane.zrsniffer.Trapd.jniSendEvent(raw(w, 1), a(w, 2), a(w, 3), a(w, 4));
                break;
            case "sniffer.closeEvent": com.quarel.zorvane.zrsniffer.Trapd.jniCloseEvent(); out = "done"; break;
            case "servmon.init": out = "" + Qzwdb.jniQzwdbInit(); break;
            case "servmon.listIpNodes": out = "" + Qzwdb.jniQzwdbListIpNodes(new Recorders.NodeList()); break;
            case "servmon.node":
                out = "" + Qzwdb.jniQzwdbGetNodeObjectValues(new Recorders.NodeObject(), n(w, 1), w[2].equals("1"));
                break;
            case "servmon.delete": out = "" + Qzwdb.jniQzwdbDeleteObject(n(w, 1)); break;
            case "servmon.openEvent": out = "" + (com.quarel.zorvane.servmon.Trapd.jniOpenEvent() > 0); break;
            case "servmon.send":
                out = "" + com.quarel.zorvane.servmon.Trapd.jniSendEvent(raw(w, 1), a(w, 2), a(w, 3), a(w, 4));
                break;
            case "servmon.closeEvent": com.quarel.zorvane.servmon.Trapd.jniCloseEvent(); out = "done"; break;
            case "prepare": out = "" + EventHandler.jniPrepareForReceivingEvents(n(w, 1)); break;
            case "waitOnce":
                out = "" + EventHandler.jniWaitForNextEvent(servmon, nodes, new Recorders.KohortManager("once"));
                break;
            case "loop": {
                // Waits until the file appears, printing every wait that did not just time out.
                File stop = new File(w[1]);
                int calls = 0;
                while (!stop.exists()) {
                    int r = EventHandler.jniWaitForNextEvent(servmon, nodes,
                                                             new Recorders.KohortManager("call " + ++calls));
                    if (r != 0) System.out.println("wait -> " + r);
                    System.out.flush();
                }
                out = "done";
                break;
            }
            default: out = "unknown command"; break;
            }
            System.out.println(w[0] + " -> " + out);
            System.out.flush();
        }
    }
}
