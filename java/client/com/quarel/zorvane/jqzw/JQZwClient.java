package com.quarel.zorvane.jqzw;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.net.InetAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;

/**
 * A connection to JQZwServer: the application name first, then requests as
 * a length word and the text "0 CODE ARGS", and replies as ten-character
 * integers and length-prefixed texts.
 *
 * On this station the client sends nothing until it has seen that root or
 * its own user holds the other end of the connection (see JQZwServerOwner):
 * another user's listener on the port is refused with an IOException that
 * names its uid.
 */
public final class JQZwClient implements AutoCloseable {
    private final Socket socket;
    private final DataInputStream in;
    private final DataOutputStream out;
    private final int admission;

    public JQZwClient(String host, int port, String appName) throws IOException {
        socket = new Socket(InetAddress.getByName(host), port);
        try {
            JQZwServerOwner.check(socket);
        } catch (IOException e) {
            socket.close();
            throw e;
        }
        socket.setTcpNoDelay(true);
        // Buffered both ways: a request leaves in one send, and a reply's
        // parts come out of as few reads as the server's sends.
        in = new DataInputStream(new BufferedInputStream(socket.getInputStream()));
        out = new DataOutputStream(new BufferedOutputStream(socket.getOutputStream(), 1 << 16));
        out.write(appName.getBytes(StandardCharsets.UTF_8));
        out.write(0);
        out.flush();
        admission = readInt();
    }

    /** 0 when the server took the application name, -1 when it did not. */
    public int admission() {
        return admission;
    }

    public void send(int code, String args) throws IOException {
        byte[] text = ("0 " + code + " " + args).getBytes(StandardCharsets.UTF_8);
        out.writeInt(text.length);
        out.write(text);
        out.flush();
    }

    /** Bytes as they are, for clients that frame requests themselves. */
    public void sendRaw(byte[] bytes) throws IOException {
        out.write(bytes);
        out.flush();
    }

    public int readInt() throws IOException {
        byte[] field = new byte[10];
        in.readFully(field);
        return Integer.parseInt(new String(field, StandardCharsets.US_ASCII).trim());
    }

    public String readText() throws IOException {
        int n = readInt();
        byte[] text = new byte[n];
        in.readFully(text);
        return new String(text, StandardCharsets.UTF_8);
    }

    /** Exactly n bytes of the reply stream, as they came. */
    public byte[] readBytes(int n) throws IOException {
        byte[] b = new byte[n];
        in.readFully(b);
        return b;
    }

    /** One request answered by one integer. */
    public int callInt(int code, String args) throws IOException {
        send(code, args);
        return readInt();
    }

    public Socket socket() {
        return socket;
    }

    @Override
    public void close() throws IOException {
        socket.close();
    }
}
