package com.quarel.wsqc.collector;

// Every callback the natives make becomes one line on standard output; texts
// show their line ends as "|" and other characters outside printable ASCII as
// a backslash, "u" and four hexadecimal digits.
public final class Record {
    private Record() {}

    public static String text(String s) {
        if (s == null) return "null";
        StringBuilder b = new StringBuilder();
        for (char ch : s.toCharArray()) {
            if (ch == '\n') b.append('|');
            else if (ch < 32 || ch > 126) b.append(String.format("\\u%04X", (int) ch));
            else b.append(ch);
        }
        return b.toString();
    }

    public static synchronized void line(String s) {
        System.out.println(s);
        System.out.flush();
    }
}
