import com.quarel.zorvane.jqzw.JQZwClient;

import java.io.IOException;

/**
 * The smallest Java program on the map: it names its registered
 * application, reads the open map and prints the symbols of its root
 * submap, one line each.
 *
 *   javac -cp /usr/QZ/lib/java/jqzw_client.jar MapSymbols.java
 *   java -cp /usr/QZ/lib/java/jqzw_client.jar:. MapSymbols [HOST [PORT]]
 *
 * HOST is the station (127.0.0.1 unless given), PORT its JQZwServer's port
 * (7000, the service "zrlibqzw", unless given). It prints
 *   map NAME                         the open map
 *   symbol LABEL type=TYPE status=S  each symbol of the root submap
 * and ends with 0; with 1 and "failed WHY" when it cannot.
 */
public final class MapSymbols {
    // The name of its registration, /usr/QZ/registration/C/MapSymbols.reg.
    private static final String APP = "MapSymbols";
    // The three planes, every application's symbols.
    private static final int ALL_PLANES = 7;

    public static void main(String[] args) {
        final String host = args.length > 0 ? args[0] : "127.0.0.1";
        final int port = args.length > 1 ? Integer.parseInt(args[1]) : 7000;
        try (JQZwClient client = new JQZwClient(host, port, APP)) {
            if (client.admission() != 0) throw new IOException("the server knows no application " + APP);
            // 230: the open map's text, "name permission created closed root".
            client.send(230, "");
            if (client.readInt() != 0) throw new IOException("no open map");
            final String map = client.readText().trim();
            final String[] m = map.split(" +");
            System.out.println("map " + m[0]);
            // 340: the symbols of a submap, as a count and a list of fields.
            client.send(340, m[m.length - 1] + " " + ALL_PLANES + " null " + map);
            if (client.readInt() != 1) throw new IOException("the root submap cannot be read");
            final int count = client.readInt();
            final String[] f = client.readText().split("\\|", -1);
            int at = 0;
            for (int i = 0; i < count; ++i) {
                // Its label is the 9th field, its type the 13th, then come
                // its applications by their count and the status it shows.
                final int apps = Integer.parseInt(f[at + 23]);
                System.out.println("symbol " + f[at + 8] + " type=" + f[at + 12] + " status=" + f[at + 24 + apps]);
                at += 25 + apps;
            }
        } catch (IOException | RuntimeException e) {
            System.out.println("failed " + e.getMessage());
            System.exit(1);
        }
    }
}
