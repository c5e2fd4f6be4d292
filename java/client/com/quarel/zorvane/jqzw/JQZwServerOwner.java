package com.quarel.zorvane.jqzw;

import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.Inet4Address;
import java.net.InetAddress;
import java.net.NetworkInterface;
import java.net.Socket;
import java.net.SocketException;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * Who holds the server's end of a client's connection to a server on this
 * station, as the kernel's socket tables say.
 *
 * Any local user can listen on the server's port while no server holds it,
 * and a client that sent its application name and requests there would hand
 * them to that user. So before anything is sent, the client finds the socket
 * at the other end of its own connection and takes it for the server only
 * when root or the client's own user holds it: the users the server itself
 * admits on this station. A socket waiting in a listener's queue has no
 * holder yet (the listener's process has not accepted it), nor has one that
 * was closed: only a live socket with an inode is some process's. While the
 * connection waits there, the listener's own socket says whose queue it is
 * in: another user's listener is refused at once (it may never accept), and
 * a listener of root's or the client's own user is the station's (a server,
 * or the map program holding the port between two of its servers), so the
 * client waits until the server accepts, as long as the map program's
 * restart of its server can take.
 *
 * A server on another station is not looked up: its sockets are not in
 * this station's tables.
 */
final class JQZwServerOwner {
    // How long a server may leave the connection in its queue: the map
    // program starts its server again after a back-off that lasts, for a
    // server that ended again within a minute of its start, twice the
    // restart interval (ZRRESTARTINTERVAL, 150 s unless set) and a few
    // seconds; the server's start (the map daemon's may take two minutes)
    // comes on top. Then it accepts what waited for it.
    static final long ACCEPT_WITHIN_MS = acceptWithinMs(System.getenv("ZRRESTARTINTERVAL"));
    // A connection not taken within this is told once to be waiting.
    private static final long SAY_WAITING_MS = 1_000;

    static long acceptWithinMs(String interval) {
        long seconds = 150;
        try {
            if (interval != null && Long.parseLong(interval.trim()) > 0) seconds = Long.parseLong(interval.trim());
        } catch (NumberFormatException e) {
            // the map program takes its default for what it cannot read
        }
        return (2 * Math.min(seconds, 86_400) + 5 + 120) * 1000;
    }

    private static final String TCP = "/proc/net/tcp", TCP6 = "/proc/net/tcp6";
    private static final int ESTABLISHED = 1, SYN_RECV = 3, LISTEN = 10;

    private JQZwServerOwner() {}

    /**
     * Returns when the server's end of the connection is held by root or by
     * this process's user, or the server is on another station; throws
     * otherwise, before anything was sent.
     */
    static void check(Socket socket) throws IOException {
        final InetAddress server = socket.getInetAddress();
        if (!onThisStation(server)) return;
        final List<String[]> where = whereToLook(server, socket.getPort(), socket.getLocalAddress(),
                                                 socket.getLocalPort());
        final long start = System.nanoTime();
        final long deadline = start + ACCEPT_WITHIN_MS * 1_000_000L;
        long pause = 1;
        boolean said = false;
        for (;;) {
            for (String[] w : where) {
                final long[] found = find(w[0], w[1], w[2]);
                if (found == null) continue;
                final int state = (int) found[0];
                final long uid = found[1], inode = found[2];
                if (held(state, inode)) {
                    if (uid == 0 || uid == selfUid()) return;
                    throw new IOException("the map API server's port " + socket.getPort() + " is held by uid " + uid +
                                          ", not the station's server");
                }
                // Established, or still half-open in the listener's queue:
                // not accepted yet. Any other state: ended.
                if (state != ESTABLISHED && state != SYN_RECV)
                    throw new IOException("the map API server on port " + socket.getPort() +
                                          " closed the connection at once");
            }
            // In the listener's queue (or passed over while the table
            // changed): the listener's holder decides.
            final long listener = listenerOwner(server, socket.getPort());
            if (listener >= 0 && listener != 0 && listener != selfUid())
                throw new IOException("the map API server's port " + socket.getPort() + " is held by uid " + listener +
                                      ", not the station's server");
            if (!said && System.nanoTime() - start > SAY_WAITING_MS * 1_000_000L) {
                said = true;
                System.err.println("JQZwClient: waiting for the map program's next server on port " +
                                   socket.getPort() + " (at most " + ACCEPT_WITHIN_MS / 1000 + " s)");
            }
            if (System.nanoTime() - deadline > 0)
                throw new IOException("no process took the connection to port " + socket.getPort() + " within " +
                                      ACCEPT_WITHIN_MS / 1000 + " s: no map API server runs there");
            try {
                Thread.sleep(pause);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                throw new IOException("interrupted while waiting for the map API server to take the connection");
            }
            pause = Math.min(pause * 2, 50);
        }
    }

    // The user holding the socket that listens on the server's port at its
    // address or at every address, or -1 when the tables show none.
    private static long listenerOwner(InetAddress server, int port) throws IOException {
        final byte[] any4 = new byte[4], any6 = new byte[16];
        List<String[]> where = new ArrayList<>();
        if (server instanceof Inet4Address) {
            where.add(new String[] {TCP, tableText(server.getAddress(), port), tableText(any4, port)});
            where.add(new String[] {TCP6, tableText(mapped(server.getAddress()), port), tableText(any6, port)});
        } else {
            where.add(new String[] {TCP6, tableText(server.getAddress(), port), tableText(any6, port)});
        }
        for (String[] w : where)
            for (int i = 1; i < w.length; i++) {
                final long[] found = find(w[0], w[i], null);
                if (found != null && found[0] == LISTEN) return found[1];
            }
        return -1;
    }

    private static boolean onThisStation(InetAddress a) {
        if (a.isLoopbackAddress() || a.isAnyLocalAddress()) return true;
        try {
            return NetworkInterface.getByInetAddress(a) != null;
        } catch (SocketException e) {
            return false;
        }
    }

    // The tables and the lines' addresses (the server's end first) that may
    // hold the server's socket: an IPv4 server's in the IPv4 table, or in
    // the IPv6 one under the mapped addresses when it listens on IPv6.
    private static List<String[]> whereToLook(InetAddress server, int serverPort, InetAddress local, int localPort) {
        List<String[]> where = new ArrayList<>();
        if (server instanceof Inet4Address && local instanceof Inet4Address) {
            where.add(new String[] {TCP, tableText(server.getAddress(), serverPort),
                                    tableText(local.getAddress(), localPort)});
            where.add(new String[] {TCP6, tableText(mapped(server.getAddress()), serverPort),
                                    tableText(mapped(local.getAddress()), localPort)});
        } else {
            where.add(new String[] {TCP6, tableText(server.getAddress(), serverPort),
                                    tableText(local.getAddress(), localPort)});
        }
        return where;
    }

    private static byte[] mapped(byte[] v4) {
        byte[] m = new byte[16];
        m[10] = (byte) 0xff;
        m[11] = (byte) 0xff;
        System.arraycopy(v4, 0, m, 12, 4);
        return m;
    }

    // An address and port as the kernel's tables write them: each 32-bit
    // word of the address as the host holds it in memory, in hexadecimal.
    static String tableText(byte[] address, int port) {
        final boolean little = ByteOrder.nativeOrder() == ByteOrder.LITTLE_ENDIAN;
        StringBuilder s = new StringBuilder();
        for (int word = 0; word < address.length; word += 4)
            for (int i = 0; i < 4; i++)
                s.append(String.format("%02X", address[word + (little ? 3 - i : i)] & 0xff));
        return s.append(String.format(":%04X", port)).toString();
    }

    // The state, owner and inode of the line local -> remote, or null; a
    // null remote takes the first listening line of the local address.
    private static long[] find(String table, String local, String remote) throws IOException {
        final String needle = " " + local + " " + (remote != null ? remote + " " : "");
        try (BufferedReader in = new BufferedReader(
                 new InputStreamReader(new FileInputStream(table), StandardCharsets.US_ASCII))) {
            in.readLine();  // the column titles
            for (String line; (line = in.readLine()) != null;) {
                if (!line.contains(needle)) continue;
                // sl local remote st queues timer retransmits uid timeout inode
                String[] w = line.trim().split("\\s+");
                if (w.length < 10) continue;
                if (remote == null && !(w[1].equals(local) && w[3].equals("0A"))) continue;
                try {
                    return new long[] {Long.parseLong(w[3], 16), Long.parseLong(w[7]), Long.parseLong(w[9])};
                } catch (NumberFormatException e) {
                    continue;
                }
            }
        } catch (java.io.FileNotFoundException e) {
            // A host without IPv6 has no IPv6 table.
            if (table.equals(TCP6)) return null;
            throw new IOException("cannot tell who holds the map API server's port: " + e.getMessage());
        }
        return null;
    }

    // A socket a process holds: it has an inode and the state of a
    // connection that has not ended.
    private static boolean held(int state, long inode) {
        final int live = 1 << 1 /* ESTABLISHED */ | 1 << 4 /* FIN-WAIT-1 */ | 1 << 5 /* FIN-WAIT-2 */ |
                         1 << 8 /* CLOSE-WAIT */ | 1 << 9 /* LAST-ACK */ | 1 << 11 /* CLOSING */;
        return inode != 0 && state >= 0 && state < 32 && (live >> state & 1) != 0;
    }

    private static long self = -1;

    // This process's effective user, as the kernel says it.
    private static synchronized long selfUid() throws IOException {
        if (self >= 0) return self;
        try (BufferedReader in = new BufferedReader(
                 new InputStreamReader(new FileInputStream("/proc/self/status"), StandardCharsets.US_ASCII))) {
            for (String line; (line = in.readLine()) != null;) {
                if (!line.startsWith("Uid:")) continue;
                String[] w = line.substring(4).trim().split("\\s+");
                if (w.length >= 2) return self = Long.parseLong(w[1]);
            }
        } catch (NumberFormatException e) {
            // told below
        }
        throw new IOException("cannot tell this process's user from /proc/self/status");
    }
}
