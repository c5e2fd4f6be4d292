import com.quarel.zorvane.jqzw.JQZwClient;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * The Java side of the JQZwServer benchmark: a client that times its own
 * requests, driven by the native client over its standard input, one
 * command a line, each answered by one line:
 *
 *   java JQZwBench PORT
 *   icons SUBMAP OBJECT...   the icons' submap and objects        "ok"
 *   map N                    N requests 230                       "MICROSECONDS OUT IN"
 *   symbol ID N              N requests 310 of that symbol        "MICROSECONDS OUT IN"
 *   create                   the icons by requests 70, as few as
 *                            the request limit lets them be       "MICROSECONDS REQUESTS OUT IN"
 *
 * MICROSECONDS: a request's (of map and symbol) or all of them (of create);
 * OUT and IN: the bytes the last request sent and its reply took (of map
 * and symbol), or those of all of them (of create), on the connection to
 * the server.
 *
 * A reply that is not what the request should give answers "failed WHY".
 */
public final class JQZwBench {
    // The server takes request texts of at most this many bytes.
    private static final int MAX_REQUEST = 25000;

    public static void main(String[] argv) throws Exception {
        final int port = Integer.parseInt(argv[0]);
        JQZwClient client = connect(port);
        client.send(230, "");
        if (client.readInt() != 0) throw new IOException("no map information");
        final String map = client.readText();
        System.out.println("ready");
        System.out.flush();

        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        List<String> creates = new ArrayList<>();
        for (String line; (line = in.readLine()) != null;) {
            String[] w = line.split(" ");
            String answer;
            try {
                switch (w[0]) {
                case "icons":
                    creates = createRequests(map, w);
                    answer = "ok";
                    break;
                case "map": {
                    final int n = Integer.parseInt(w[1]);
                    final long t0 = System.nanoTime();
                    String got = "";
                    for (int i = 0; i < n; i++) {
                        client.send(230, "");
                        if (client.readInt() != 0) throw new IOException("230 failed");
                        if ((got = client.readText()).isEmpty()) throw new IOException("230 gave no map");
                    }
                    answer = ((System.nanoTime() - t0) / 1000.0 / n) + " " + out(230, "") + " " + in(got);
                    break;
                }
                case "symbol": {
                    final String args = w[1] + " " + map;
                    final int n = Integer.parseInt(w[2]);
                    final long t0 = System.nanoTime();
                    String got = "";
                    for (int i = 0; i < n; i++) {
                        client.send(310, args);
                        if (client.readInt() != 1) throw new IOException("310 failed");
                        if (!(got = client.readText()).startsWith(w[1] + "|"))
                            throw new IOException("310 gave another symbol");
                    }
                    answer = ((System.nanoTime() - t0) / 1000.0 / n) + " " + out(310, args) + " " + in(got);
                    break;
                }
                case "create": {
                    final long t0 = System.nanoTime();
                    for (String request : creates) {
                        client.send(70, request);
                        final int rc = client.readInt();
                        if (rc != 0) throw new IOException("70 answered " + rc);
                    }
                    answer = ((System.nanoTime() - t0) / 1000.0) + " " + creates.size();
                    long sent = 0;
                    for (String request : creates) sent += out(70, request);
                    answer += " " + sent + " " + FIELD * creates.size();
                    break;
                }
                default:
                    answer = "failed unknown command " + w[0];
                }
            } catch (IOException e) {
                answer = "failed " + e.getMessage();
            }
            System.out.println(answer);
            System.out.flush();
        }
        client.close();
    }

    // A reply's integer fields are this wide.
    private static final int FIELD = 10;

    // The bytes of a request on the connection: its length, then its text.
    private static long out(int code, String args) {
        return 4 + ("0 " + code + " " + args).getBytes(StandardCharsets.UTF_8).length;
    }

    // The bytes of a reply of a status and a text.
    private static long in(String text) {
        return 2 * FIELD + text.getBytes(StandardCharsets.UTF_8).length;
    }

    // The server is started beside this program: it is tried until it listens.
    private static JQZwClient connect(int port) throws Exception {
        final long end = System.nanoTime() + 60_000_000_000L;
        for (;;) {
            try {
                JQZwClient c = new JQZwClient("127.0.0.1", port, "JQZwBench");
                if (c.admission() != 0) throw new IOException("admission refused");
                return c;
            } catch (java.net.ConnectException e) {
                if (System.nanoTime() > end) throw e;
                Thread.sleep(50);
            }
        }
    }

    // One icon record a description, as the native client describes them
    // (by submap and object id, label "nodeI", status normal from the
    // object, no position); the records packed into as few requests as fit.
    private static List<String> createRequests(String map, String[] w) {
        final String submap = w[1];
        List<String> records = new ArrayList<>();
        for (int i = 2; i < w.length; i++)
            records.add("1|" + submap + "|" + submap + "|1|" + w[i] + "|0|1|0|0|node" + (i - 2)
                        + "|2|1|Computer:Router|1|0|0|0|0|0|0|0|0|0|0|0||0|0|");
        List<String> requests = new ArrayList<>();
        int from = 0;
        while (from < records.size()) {
            int to = from;
            int bytes = 0;
            while (to < records.size()) {
                final int more = records.get(to).length();
                // "0 70 " MAP ":" LENGTH ":" COUNT "|" and the records
                if ("0 70 ".length() + map.length() + 16 + bytes + more > MAX_REQUEST) break;
                bytes += more;
                to++;
            }
            StringBuilder body = new StringBuilder().append(to - from).append('|');
            for (int i = from; i < to; i++) body.append(records.get(i));
            requests.add(map + ":" + body.length() + ":" + body);
            from = to;
        }
        return requests;
    }
}
