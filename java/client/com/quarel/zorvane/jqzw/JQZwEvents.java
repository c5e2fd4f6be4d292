package com.quarel.zorvane.jqzw;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.SocketTimeoutException;
import java.nio.charset.StandardCharsets;

/**
 * The listening port that JQZwServer connects back to for a client's events,
 * and the event lines read from that connection.
 */
public final class JQZwEvents implements AutoCloseable {
    private final ServerSocket listener;
    private Socket back;
    private BufferedReader lines;
    private boolean timedOut;

    public JQZwEvents() throws IOException {
        listener = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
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

    /** Waits for the server's back-connection; false when none came in time. */
    public boolean accept(int timeoutMs) throws IOException {
        listener.setSoTimeout(timeoutMs);
        try {
            back = listener.accept();
        } catch (SocketTimeoutException e) {
            return false;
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
