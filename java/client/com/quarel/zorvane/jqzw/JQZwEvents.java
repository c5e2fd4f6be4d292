package com.quarel.zorvane.jqzw;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.net.StandardSocketOptions;
import java.nio.ByteBuffer;
import java.nio.channels.SelectionKey;
import java.nio.channels.Selector;
import java.nio.channels.ServerSocketChannel;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.util.ArrayDeque;
import java.util.Iterator;

/**
 * The listening port that JQZwServer connects back to for a client's events,
 * and the event lines read from that connection.
 *
 * The server connects back to the address the client's requests came from:
 * a client on another station listens on its own end of its connection to
 * the server (JQZwEvents(client)), and takes a back-connection from the
 * server's address alone.
 *
 * Whoever shares the client's station can connect to its port as well, and
 * before the server does. So the server answers each subscription with a
 * secret of its own and sends it first on the back-connection: accept takes
 * the connection that shows that secret and closes every other one.
 */
public final class JQZwEvents implements AutoCloseable {
    // Connections at once that have not yet shown the secret; beyond, the
    // oldest goes, so that none can hold the server's up.
    private static final int MAX_CANDIDATES = 64;

    private final ServerSocketChannel listener;
    // The server's address; null: whoever connects on loopback.
    private final InetAddress server;
    // The secret of the last subscription and its newline; null before one.
    private byte[] expected;
    private Socket back;
    private BufferedReader lines;
    private boolean timedOut;

    /** A listening port on loopback, for a client on the server's own station. */
    public JQZwEvents() throws IOException {
        this(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0, null);
    }

    /** A listening port on loopback whose connections take at most about that many unread bytes. */
    public JQZwEvents(int receiveBuffer) throws IOException {
        this(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), receiveBuffer, null);
    }

    /** A listening port where the client's server reaches it, on this station or another. */
    public JQZwEvents(JQZwClient client) throws IOException {
        this(client, 0);
    }

    /**
     * As JQZwEvents(client), its connections taking at most about that many
     * unread bytes (0: as the system has it).
     */
    public JQZwEvents(JQZwClient client, int receiveBuffer) throws IOException {
        this(new InetSocketAddress(client.socket().getLocalAddress(), 0), receiveBuffer,
             client.socket().getInetAddress());
    }

    private JQZwEvents(InetSocketAddress at, int receiveBuffer, InetAddress server) throws IOException {
        listener = ServerSocketChannel.open();
        if (receiveBuffer > 0) listener.setOption(StandardSocketOptions.SO_RCVBUF, receiveBuffer);
        listener.bind(at, 16);
        this.server = server;
    }

    public int port() {
        return ((InetSocketAddress) listener.socket().getLocalSocketAddress()).getPort();
    }

    /** Sends request 4242 with the flags of kinds 0 to flags.length - 1, and reads its answer. */
    public void subscribe(JQZwClient client, int[] flags) throws IOException {
        StringBuilder args = new StringBuilder();
        for (int f : flags) args.append(f).append(' ');
        subscribe(client, args.toString());
    }

    /**
     * Sends request 4242 with the flags as they are written (numbers, or
     * true and false, each followed by a blank), and reads its answer: the
     * secret that the back-connection will begin with.
     */
    public void subscribe(JQZwClient client, String flags) throws IOException {
        client.send(4242, port() + " " + flags);
        String secret = client.readText();
        if (secret.isEmpty()) throw new IOException("the server refused the subscription");
        expected = (secret + "\n").getBytes(StandardCharsets.US_ASCII);
    }

    /**
     * Waits for the server's back-connection; false when none came in time.
     * A connection from another address than the server's, or one that does
     * not begin with the subscription's secret, is closed.
     */
    public boolean accept(int timeoutMs) throws IOException {
        if (expected == null) throw new IOException("no subscription answered yet");
        final long end = System.currentTimeMillis() + timeoutMs;
        ArrayDeque<SocketChannel> candidates = new ArrayDeque<>();
        SocketChannel chosen = null;
        try (Selector sel = Selector.open()) {
            listener.configureBlocking(false);
            listener.register(sel, SelectionKey.OP_ACCEPT);
            while (chosen == null) {
                final long left = end - System.currentTimeMillis();
                if (left <= 0) break;
                sel.select(left);
                Iterator<SelectionKey> it = sel.selectedKeys().iterator();
                while (chosen == null && it.hasNext()) {
                    SelectionKey k = it.next();
                    it.remove();
                    if (!k.isValid()) continue;
                    if (k.isAcceptable()) {
                        for (SocketChannel ch; (ch = listener.accept()) != null;) {
                            InetAddress from = ((InetSocketAddress) ch.getRemoteAddress()).getAddress();
                            if (server != null && !server.equals(from)) {
                                ch.close();
                                continue;
                            }
                            if (candidates.size() >= MAX_CANDIDATES) candidates.poll().close();
                            ch.configureBlocking(false);
                            ch.register(sel, SelectionKey.OP_READ, ByteBuffer.allocate(expected.length));
                            candidates.add(ch);
                        }
                    } else if (k.isReadable()) {
                        SocketChannel ch = (SocketChannel) k.channel();
                        ByteBuffer got = (ByteBuffer) k.attachment();
                        // No more than the secret is read: the lines after it
                        // stay for nextLine.
                        int n;
                        try {
                            n = ch.read(got);
                        } catch (IOException e) {
                            n = -1;
                        }
                        if (got.hasRemaining() && n >= 0) continue;
                        k.cancel();
                        candidates.remove(ch);
                        if (!got.hasRemaining() && MessageDigest.isEqual(got.array(), expected)) chosen = ch;
                        else ch.close();
                    }
                }
            }
        } finally {
            for (SocketChannel ch : candidates) ch.close();
            // The selector's close has let the channels go; blocking again.
            if (listener.isOpen()) listener.configureBlocking(true);
        }
        if (chosen == null) return false;
        chosen.configureBlocking(true);
        if (back != null) back.close();
        back = chosen.socket();
        lines = new BufferedReader(new InputStreamReader(back.getInputStream(), StandardCharsets.UTF_8));
        return true;
    }

    /** The next event line, or null when none came in time or the line ended. */
    public String nextLine(int timeoutMs) throws IOException {
        if (back == null) return null;
        back.setSoTimeout(timeoutMs);
        timedOut = false;
        try {
            return lines.readLine();
        } catch (SocketTimeoutException e) {
            timedOut = true;
            return null;
        }
    }

    /** Whether the last nextLine ended for want of a line in time (not at the end). */
    public boolean timedOut() {
        return timedOut;
    }

    @Override
    public void close() throws IOException {
        if (back != null) back.close();
        listener.close();
    }
}
