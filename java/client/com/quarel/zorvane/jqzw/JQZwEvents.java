package com.quarel.zorvane.jqzw;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.nio.charset.StandardCharsets;

/**
 * The listening port that JQZwServer connects back to for a client's events,
 * and the event lines read from that connection.
 *
 * The server connects back to the address the client's requests came from:
 * a client on another station listens on its own end of its connection to
 * the server (JQZwEvents(client)), and takes a back-connection from the
 * server's address alone, so that nobody else on the network can pose as
 * the server and feed it events.
 */
public final class JQZwEvents implements AutoCloseable {
    private final ServerSocket listener;
    // The server's address; null: whoever connects on loopback.
    private final InetAddress server;
    private Socket back;
    private BufferedReader lines;
    private boolean timedOut;

    /** A listening port on loopback, for a client on the server's own station. */
    public JQZwEvents() throws IOException {
        listener = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
        server = null;
    }

    /** A listening port on loopback whose connections take at most about that many unread bytes. */
    public JQZwEvents(int receiveBuffer) throws IOException {
        listener = new ServerSocket();
        listener.setReceiveBufferSize(receiveBuffer);
        listener.bind(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 1);
        server = null;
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
        listener = new ServerSocket();
        if (receiveBuffer > 0) listener.setReceiveBufferSize(receiveBuffer);
        listener.bind(new InetSocketAddress(client.socket().getLocalAddress(), 0), 1);
        server = client.socket().getInetAddress();
    }

    public int port() {
        return listener.getLocalPort();
    }

    /** Sends request 4242 with the flags of kinds 0 to flags.length - 1. */
    public void subscribe(JQZwClient client, int[] flags) throws IOException {
        StringBuilder args = new StringBuilder().append(port()).append(' ');
        for (int f : flags) args.append(f).append(' ');
        client.send(4242, args.toString());
    }

    /**
     * Waits for the server's back-connection; false when none came in time.
     * A connection from another address than the server's is closed unread.
     */
    public boolean accept(int timeoutMs) throws IOException {
        final long end = System.currentTimeMillis() + timeoutMs;
        for (;;) {
            final long left = end - System.currentTimeMillis();
            if (left <= 0) return false;
            listener.setSoTimeout((int) left);
            Socket s;
            try {
                s = listener.accept();
            } catch (SocketTimeoutException e) {
                return false;
            }
            if (server == null || server.equals(s.getInetAddress())) {
                back = s;
                break;
            }
            s.close();
        }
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
