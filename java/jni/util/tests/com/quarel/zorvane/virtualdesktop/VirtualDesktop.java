package com.quarel.zorvane.virtualdesktop;

public class VirtualDesktop {
    public static native void init(Object listener);
}
