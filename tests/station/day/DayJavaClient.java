import com.quarel.zorvane.jqzw.JQZwClient;
import com.quarel.zorvane.jqzw.JQZwEvents;

import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * A Java client of the station's map, as an operator's or a developer's
 * program on a client station would be one: it lists what the open map
 * shows, notes a remark in the object database on one device, and then
 * follows the statuses the symbols it listed show, coming back by itself
 * when the server it speaks to goes. Its events come back to it on its own
 * end of its connection to the server.
 *
 *   java DayJavaClient HOST PORT APP PATH NOTE
 *
 * HOST is the station's address, where its JQZwServer listens on PORT.
 * PATH names the device the note is for ("/LAN 1/host7"); APP is the
 * client's registered application. What it prints, one line each:
 *   symbol PATH type=TYPE status=S   each symbol of the root submap and of
 *                                    the submaps below its symbols
 *   listed N                         the symbols listed
 *   noted R                          the server's answer to the note
 *   subscribed                       its status events come from now on
 *   change PATH FROM TO              the status a listed symbol shows changed
 *   gone                             the server's events ended
 *   reconnected                      admitted again after the server came back
 *   relisted N                       the statuses read again
 *   note TEXT                        the note read back
 * A failure it cannot get past is "failed WHY", and the program ends with 1.
 */
public final class DayJavaClient {
    // Symbols of the three planes, of every application.
    private static final int ALL_PLANES = 7;
    private static final String NOTE_FIELD = "dayJavaNote";
    private static final int STRING_FIELD = 3;
    // The map's event of the statuses its symbols show.
    private static final int SYMBOL_STATUS = 25;
    // How long the client keeps trying to get back to a server that went.
    private static final long COMEBACK_MS = 180000;

    private final String host;
    private final int port;
    private final String app;
    private JQZwClient client;
    private JQZwEvents events;
    private String map;
    // The symbols listed: their paths, objects and last statuses.
    private final Map<Long, String> paths = new HashMap<>();
    private final Map<Long, Long> objects = new HashMap<>();
    private final Map<Long, Integer> statuses = new HashMap<>();

    private DayJavaClient(String host, int port, String app) {
        this.host = host;
        this.port = port;
        this.app = app;
    }

    public static void main(String[] argv) {
        if (argv.length != 5) {
            System.err.println("usage: DayJavaClient HOST PORT APP PATH NOTE");
            System.exit(2);
        }
        DayJavaClient c = new DayJavaClient(argv[0], Integer.parseInt(argv[1]), argv[2]);
        try {
            c.run(argv[3], argv[4]);
        } catch (IOException e) {
            // A server that closed at once gives no message of its own.
            say("failed " + (e.getMessage() != null ? e.getMessage() : e.toString()));
            System.exit(1);
        }
    }

    private static void say(String line) {
        System.out.println(line);
        System.out.flush();
    }

    private void run(String path, String note) throws IOException {
        connect();
        say("listed " + walk(true));
        final long object = objectOf(path);
        final int field = noteField();
        say("noted " + client.callInt(2240, object + " " + field + " " + note));
        subscribe();
        for (;;) {
            String line;
            try {
                line = events.nextLine(1000);
            } catch (IOException e) {
                line = null;
            }
            if (line != null) {
                changes(line);
                continue;
            }
            if (events.timedOut()) continue;
            say("gone");
            comeBack();
            say("reconnected");
            say("relisted " + walk(false));
            client.send(2080, object + " " + field);
            say("note " + (client.readInt() == 1 ? client.readText() : ""));
            subscribe();
        }
    }

    private void connect() throws IOException {
        client = new JQZwClient(host, port, app);
        if (client.admission() != 0) throw new IOException("the server did not admit " + app);
        client.send(230, "");
        if (client.readInt() != 0) throw new IOException("no open map");
        map = client.readText();
    }

    // Tries again until the server admits the client, as long as the
    // server's owner (the map program) takes to start it again.
    private void comeBack() throws IOException {
        close();
        final long end = System.currentTimeMillis() + COMEBACK_MS;
        for (;;) {
            try {
                connect();
                return;
            } catch (IOException e) {
                close();
                if (System.currentTimeMillis() > end)
                    throw new IOException("the server did not come back: " + e.getMessage());
            }
            try {
                Thread.sleep(250);
            } catch (InterruptedException e) {
                throw new IOException("interrupted");
            }
        }
    }

    private void close() {
        try {
            if (client != null) client.close();
            if (events != null) events.close();
        } catch (IOException e) {
            // gone already
        }
        client = null;
        events = null;
    }

    private void subscribe() throws IOException {
        events = new JQZwEvents(client);
        int[] flags = new int[41];
        flags[SYMBOL_STATUS] = 1;
        events.subscribe(client, flags);
        if (!events.accept(60000)) throw new IOException("the server never connected back");
        say("subscribed");
    }

    // The root submap and the submaps below its symbols; the symbols'
    // count. Printed the first time, the statuses taken each time.
    private int walk(boolean print) throws IOException {
        final String[] m = map.trim().split(" +");
        final long root = Long.parseLong(m[m.length - 1]);
        Set<Long> seen = new HashSet<>();
        seen.add(root);
        List<Symbol> top = symbolsOf(root);
        int n = 0;
        for (Symbol s : top) n += take(s, "", print);
        for (Symbol s : top)
            if (s.childSubmap != 0 && seen.add(s.childSubmap))
                for (Symbol below : symbolsOf(s.childSubmap)) n += take(below, "/" + s.label, print);
        return n;
    }

    private int take(Symbol s, String under, boolean print) {
        final String path = under + "/" + s.label;
        paths.put(s.id, path);
        objects.put(s.id, s.object);
        statuses.put(s.id, s.status);
        if (print) say("symbol " + path + " type=" + s.type + " status=" + s.status);
        return 1;
    }

    private long objectOf(String path) throws IOException {
        for (Map.Entry<Long, String> e : paths.entrySet())
            if (e.getValue().equals(path)) return objects.get(e.getKey());
        throw new IOException("no symbol " + path + " on the map");
    }

    private int noteField() throws IOException {
        int id = client.callInt(2035, NOTE_FIELD);
        if (id <= 0) id = client.callInt(2205, STRING_FIELD + " 0 " + NOTE_FIELD);
        if (id <= 0) throw new IOException("no field " + NOTE_FIELD);
        return id;
    }

    // "25,25,MAP,COUNT|symbol|...": the symbols whose status changed.
    private void changes(String line) {
        final String[] f = line.split(",", 4);
        if (f.length < 4 || !f[0].equals(String.valueOf(SYMBOL_STATUS))) return;
        final String[] list = f[3].split("\\|", -1);
        for (Symbol s : symbolsIn(list, 1, Integer.parseInt(list[0]))) {
            final String path = paths.get(s.id);
            if (path == null) continue;
            final Integer was = statuses.put(s.id, s.status);
            if (was == null || was != s.status) say("change " + path + " " + was + " " + s.status);
        }
    }

    private List<Symbol> symbolsOf(long submap) throws IOException {
        client.send(340, submap + " " + ALL_PLANES + " null " + map);
        if (client.readInt() != 1) return new ArrayList<>();
        final int count = client.readInt();
        return symbolsIn(client.readText().split("\\|", -1), 0, count);
    }

    // Each symbol: its id, submap, object (six fields: id, child submap,
    // symbols, status, compound status, scope), label, status source,
    // plane, hidden, type, position (six), ends (three), behaviour, the
    // applications by their count, and the status it shows.
    private static List<Symbol> symbolsIn(String[] f, int at, int count) {
        List<Symbol> out = new ArrayList<>();
        for (int i = 0; i < count; ++i) {
            Symbol s = new Symbol();
            s.id = Long.parseLong(f[at]);
            s.object = Long.parseLong(f[at + 2]);
            s.childSubmap = Long.parseLong(f[at + 3]);
            s.label = f[at + 8];
            s.type = f[at + 12];
            final int apps = Integer.parseInt(f[at + 23]);
            s.status = Integer.parseInt(f[at + 24 + apps]);
            at += 25 + apps;
            out.add(s);
        }
        return out;
    }

    private static final class Symbol {
        long id, object, childSubmap;
        int status;
        String label, type;
    }
}
