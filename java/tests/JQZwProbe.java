import com.quarel.zorvane.jqzw.JQZwClient;
import com.quarel.zorvane.jqzw.JQZwEvents;

import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;

/**
 * A Java client of JQZwServer that the tests drive: it runs the steps of a
 * script file, one a line, and prints what it got, one line a step, so that
 * the test compares what a real JVM saw.
 *
 *   java JQZwProbe [HOST:]PORT SCRIPT      (HOST 127.0.0.1 unless given)
 *
 * Steps (C names a connection, made by "connect"):
 *   connect C NAME         admission reply:      "C admission N"
 *   send C CODE ARGS       a request, nothing read
 *   int C                  one integer reply:    "C int N"
 *   text C                 one text reply:       "C text <text>"
 *   bytes C N              N bytes as they came: "C bytes [<bytes>]"
 *   call C CODE ARGS       send, then one integer
 *   raw C HEX              bytes as they are (hex), nothing read
 *   quiet C MS             "C quiet" when nothing came within MS, else "C spoke"
 *   closed C MS            "C closed" when the server closed it within MS
 *   subscribe C FLAGS...   request 4242 on a new listening port (FLAGS as sent)
 *   accept C MS            "C accepted" or "C no back-connection"
 *   line C MS              "C line <line>" or "C no line"
 *   oldclosed C MS         after a second subscribe: "C old closed" when the
 *                          first back-connection ended within MS, else "C old open"
 *   close C
 * A "\n" in ARGS stands for a newline.
 */
public final class JQZwProbe {
    public static void main(String[] argv) throws Exception {
        final int colon = argv[0].lastIndexOf(':');
        final String host = colon < 0 ? "127.0.0.1" : argv[0].substring(0, colon);
        final int port = Integer.parseInt(argv[0].substring(colon + 1));
        Map<String, JQZwClient> conns = new HashMap<>();
        Map<String, JQZwEvents> events = new HashMap<>();
        Map<String, JQZwEvents> replaced = new HashMap<>();
        BufferedReader script = new BufferedReader(
                new InputStreamReader(new FileInputStream(argv[1]), StandardCharsets.UTF_8));
        for (String step; (step = script.readLine()) != null;) {
            if (step.isEmpty()) continue;
            String[] w = step.split(" ", 4);
            String op = w[0];
            String c = w.length > 1 ? w[1] : "";
            try {
                switch (op) {
                case "connect": {
                    JQZwClient cl = new JQZwClient(host, port, w.length > 2 ? w[2] : "");
                    conns.put(c, cl);
                    System.out.println(c + " admission " + cl.admission());
                    break;
                }
                case "send":
                    conns.get(c).send(Integer.parseInt(w[2]), args(w));
                    break;
                case "call":
                    conns.get(c).send(Integer.parseInt(w[2]), args(w));
                    System.out.println(c + " int " + conns.get(c).readInt());
                    break;
                case "int":
                    System.out.println(c + " int " + conns.get(c).readInt());
                    break;
                case "text":
                    System.out.println(c + " text " + conns.get(c).readText());
                    break;
                case "bytes":
                    System.out.println(c + " bytes [" + new String(conns.get(c).readBytes(Integer.parseInt(w[2])),
                                                                   StandardCharsets.UTF_8) + "]");
                    break;
                case "raw": {
                    String hex = w[2];
                    byte[] b = new byte[hex.length() / 2];
                    for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
                    conns.get(c).sendRaw(b);
                    break;
                }
                case "quiet": {
                    JQZwClient cl = conns.get(c);
                    cl.socket().setSoTimeout(Integer.parseInt(w[2]));
                    try {
                        int b = cl.socket().getInputStream().read();
                        System.out.println(c + (b < 0 ? " closed" : " spoke"));
                    } catch (java.net.SocketTimeoutException e) {
                        System.out.println(c + " quiet");
                    }
                    break;
                }
                case "closed": {
                    JQZwClient cl = conns.get(c);
                    cl.socket().setSoTimeout(Integer.parseInt(w[2]));
                    try {
                        int b;
                        while ((b = cl.socket().getInputStream().read()) >= 0) {
                        }
                        System.out.println(c + " closed");
                    } catch (java.net.SocketTimeoutException e) {
                        System.out.println(c + " open");
                    } catch (IOException e) {
                        System.out.println(c + " closed");
                    }
                    break;
                }
                case "subscribe": {
                    JQZwEvents ev = new JQZwEvents();
                    JQZwEvents old = events.put(c, ev);
                    if (old != null) replaced.put(c, old);
                    String flags = step.substring(("subscribe " + c + " ").length());
                    conns.get(c).send(4242, ev.port() + " " + flags);
                    break;
                }
                case "accept":
                    System.out.println(c + (events.get(c).accept(Integer.parseInt(w[2])) ? " accepted"
                                                                                          : " no back-connection"));
                    break;
                case "line": {
                    String line = events.get(c).nextLine(Integer.parseInt(w[2]));
                    System.out.println(c + (line == null ? " no line" : " line " + line));
                    break;
                }
                case "oldclosed": {
                    String line = "";
                    try {
                        line = replaced.get(c).nextLine(Integer.parseInt(w[2]));
                    } catch (IOException e) {
                        line = null;
                    }
                    System.out.println(c + (line == null && !replaced.get(c).timedOut() ? " old closed" : " old open"));
                    break;
                }
                case "close":
                    conns.remove(c).close();
                    break;
                default:
                    System.out.println("unknown step " + op);
                }
            } catch (IOException e) {
                System.out.println(c + " failed " + e.getMessage());
            }
            System.out.flush();
        }
        for (JQZwClient cl : conns.values()) cl.close();
        for (JQZwEvents ev : events.values()) ev.close();
    }

    private static String args(String[] w) {
        return w.length > 3 ? w[3].replace("\\n", "\n") : "";
    }
}
