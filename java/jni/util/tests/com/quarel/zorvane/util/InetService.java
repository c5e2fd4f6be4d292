package com.quarel.zorvane.util;

public class InetService {
    public static native int getServicePort(String serviceName, String protocol);
}
