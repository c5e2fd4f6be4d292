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
 *   silent C               a connection that never sends a byte
 *   silentclosed C MS      "C closed" when the server closed the silent
 *                          connection within MS, else "C open"
 *   send C CODE ARGS       a request, nothing read
 *   int C                  one integer reply:    "C int N"
 *   text C                 one text reply:       "C text <text>"
 *   bytes C N              N bytes as they came: "C bytes [<bytes>]"
 *   call C CODE ARGS       send, then one integer
 *   raw C HEX              bytes as they are (hex), nothing read
 *   quiet C MS             "C quiet" when nothing came within MS, else "C spoke"
 *   closed C MS            "C closed" when the server closed it within MS
 *   listen C               a new listening port for events:  "C port N"
 *   subscribe C FLAGS...   request 4242 on the port "listen" made (else on a
 *                          new one), FLAGS as sent; its secret is read
 *   secret C               the answer of a 4242 sent by "send": "C secret
 *                          N digits" (the secret's length)
 *   accept C MS            "C accepted" or "C no back-connection"
 *   stall C FLAGS...       as subscribe, on a port that takes little unread
 *   spoofed C FLAGS...     as subscribe, a connection from this program to
 *                          the new port made first, with an event line of
 *                          its own ("17,17,spoofed") waiting on it
 *   line C MS              "C line <line>" or "C no line"
 *   until C PREFIX MS      lines until one begins with PREFIX, each as "line"
 *                          prints it; "C no line" when none came in time
 *   backclosed C MS        what came on the back-connection thrown away:
 *                          "C back closed" when the server closed it within
 *                          MS, else "C back open"
 *   oldclosed C MS         after a second subscribe: "C old closed" when the
 *                          first back-connection ended within MS, else "C old open"
 *   fieldlist C FLAGS      request 2030, its chunks read until the count is
 *                          reached: "C fieldlist COUNT in N chunks" and then
 *                          "C fields NAME,NAME,..." in the order they came
 *   waitfor PATH MS        until the file is there: "PATH there", or
 *                          "PATH missing" after MS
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
        Map<String, java.net.Socket> silent = new HashMap<>();
        Map<String, JQZwEvents> listening = new HashMap<>();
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
                case "silent":
                    silent.put(c, new java.net.Socket(java.net.InetAddress.getByName(host), port));
                    break;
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
                case "closed":
                case "silentclosed":
                    System.out.println(c + (closedWithin(op.equals("closed") ? conns.get(c).socket() : silent.get(c),
                                                         Integer.parseInt(w[2])) ? " closed" : " open"));
                    break;
                case "listen": {
                    JQZwEvents ev = new JQZwEvents(conns.get(c));
                    listening.put(c, ev);
                    System.out.println(c + " port " + ev.port());
                    break;
                }
                case "secret": {
                    String secret = conns.get(c).readText();
                    System.out.println(c + " secret " + secret.length() + " digits"
                                       + (secret.matches("[0-9a-f]*") ? "" : " and more"));
                    break;
                }
                case "subscribe":
                case "stall":
                case "spoofed": {
                    JQZwEvents ev = listening.remove(c);
                    if (ev == null) ev = new JQZwEvents(conns.get(c), op.equals("stall") ? 4096 : 0);
                    JQZwEvents old = events.put(c, ev);
                    if (old != null) replaced.put(c, old);
                    if (op.equals("spoofed")) {
                        java.net.Socket so = new java.net.Socket(conns.get(c).socket().getLocalAddress(), ev.port());
                        so.getOutputStream().write("17,17,spoofed\n".getBytes(StandardCharsets.UTF_8));
                        so.getOutputStream().flush();
                        silent.put(c + "-spoofer", so);
                    }
                    String flags = step.substring((op + " " + c + " ").length());
                    ev.subscribe(conns.get(c), flags);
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
                case "until": {
                    String[] u = step.split(" ");
                    final String prefix = u[2];
                    final int ms = Integer.parseInt(u[3]);
                    for (;;) {
                        String line = events.get(c).nextLine(ms);
                        System.out.println(c + (line == null ? " no line" : " line " + line));
                        if (line == null || line.startsWith(prefix)) break;
                    }
                    break;
                }
                case "backclosed": {
                    JQZwEvents ev = events.get(c);
                    try {
                        while (ev.nextLine(Integer.parseInt(w[2])) != null) {
                        }
                    } catch (IOException e) {
                        // a reset: closed as well
                    }
                    System.out.println(c + (ev.timedOut() ? " back open" : " back closed"));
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
                case "fieldlist":
                    fieldList(c, conns.get(c), w.length > 2 ? w[2] : "0");
                    break;
                case "close":
                    conns.remove(c).close();
                    break;
                case "waitfor": {
                    final long until = System.currentTimeMillis() + Integer.parseInt(w[2]);
                    java.io.File f = new java.io.File(c);
                    while (!f.exists() && System.currentTimeMillis() < until) Thread.sleep(20);
                    System.out.println(c + (f.exists() ? " there" : " missing"));
                    break;
                }
                default:
                    System.out.println("unknown step " + op);
                }
            } catch (IOException e) {
                System.out.println(c + " failed " + e.getMessage());
            }
            System.out.flush();
        }
        for (JQZwClient cl : conns.values()) cl.close();
        for (java.net.Socket so : silent.values()) so.close();
        for (JQZwEvents ev : events.values()) ev.close();
    }

    // Whether the server closed the connection within the time (what came
    // is thrown away).
    private static boolean closedWithin(java.net.Socket so, int ms) throws IOException {
        so.setSoTimeout(ms);
        try {
            while (so.getInputStream().read() >= 0) {
            }
            return true;
        } catch (java.net.SocketTimeoutException e) {
            return false;
        } catch (IOException e) {
            return true;
        }
    }

    // Each field is "| id| type| flags| name"; only the first chunk begins
    // with the count.
    private static void fieldList(String c, JQZwClient cl, String flags) throws IOException {
        cl.send(2030, flags);
        int count = -1, chunks = 0;
        StringBuilder names = new StringBuilder();
        for (int got = 0; count < 0 || got < count; chunks++) {
            String chunk = cl.readText();
            String[] t = chunk.split("\\|", -1);
            if (chunks == 0) count = Integer.parseInt(t[0].trim());
            else if (!t[0].isEmpty()) throw new IOException("a later chunk begins with " + t[0]);
            for (int i = 4; i < t.length; i += 4, got++) {
                if (names.length() > 0) names.append(',');
                names.append(t[i].startsWith(" ") ? t[i].substring(1) : t[i]);
            }
        }
        System.out.println(c + " fieldlist " + count + " in " + chunks + " chunks");
        System.out.println(c + " fields " + names);
    }

    private static String args(String[] w) {
        return w.length > 3 ? w[3].replace("\\n", "\n") : "";
    }
}
