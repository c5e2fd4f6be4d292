package com.quarel.zorvane.servmon;

// The objects the service monitor's natives call back, each printing the call.
public class Recorders {
    static void say(String text) {
        System.out.println("cb " + text);
        System.out.flush();
    }

    public static class NodeList {
        public void setCountAndAllocateArray(int count) { say("setCountAndAllocateArray " + count); }
        public void setObjectIdValue(int index, int objectId) { say("setObjectIdValue " + index + " " + objectId); }
    }

    public static class NodeObject {
        public void setQzwStatus(int status) { say("setQzwStatus " + status); }
        public void setPrimaryIpAddr(String a) { say("setPrimaryIpAddr " + a); }
        public void addSecondaryIpAddr(String a) { say("addSecondaryIpAddr " + a); }
        public void setHostName(String h) { say("setHostName " + h); }
    }

    public static class Servmon {
        public void processServicePollingFileChangedTrap() { say("processServicePollingFileChangedTrap"); }
        public void processServmonActionTrap(int op) { say("processServmonActionTrap " + op); }
    }

    public static class NodeManager {
        public void nodeAddressChanged(int node, String address) { say("nodeAddressChanged " + node + " " + address); }
        public void nodeUp(int node) { say("nodeUp " + node); }
        public void nodeMarginal(int node) { say("nodeMarginal " + node); }
        public void nodeDown(int node) { say("nodeDown " + node); }
        public void addNode(int node) { say("addNode " + node); }
        public void deleteNode(int node) { say("deleteNode " + node); }
        public void manageNode(int node) { say("manageNode " + node); }
        public void unmanageNode(int node) { say("unmanageNode " + node); }
        public void forcedPoll(String node) { say("forcedPoll " + node); }
        public void interfaceAdded(int i, String address) { say("interfaceAdded " + i + " " + address); }
        public void interfaceDeleted(int i, String address) { say("interfaceDeleted " + i + " " + address); }
    }

    public static class KohortManager {
        final String tag;
        public KohortManager(String tag) { this.tag = tag; }
        void k(String text) { say(text + " (" + tag + ")"); }
        public void serviceObjectManaged(int s, int n) { k("serviceObjectManaged " + s + " " + n); }
        public void serviceObjectUnmanaged(int s, int n) { k("serviceObjectUnmanaged " + s + " " + n); }
        public void serviceObjectDeleted(int s, int n) { k("serviceObjectDeleted " + s + " " + n); }
        public void objectAdded(int o, String c) { k("objectAdded " + o + " " + c); }
        public void objectRemoved(int o, String c) { k("objectRemoved " + o + " " + c); }
        public void manageNodeInMemberKohorts(int n) { k("manageNodeInMemberKohorts " + n); }
        public void unmanageNodeInMemberKohorts(int n) { k("unmanageNodeInMemberKohorts " + n); }
        public void deleteNodeFromMemberKohorts(int n) { k("deleteNodeFromMemberKohorts " + n); }
        public void kohortDeleted(String c) { k("kohortDeleted " + c); }
        public void kohortAdded(String c) { k("kohortAdded " + c); }
        public void forcedPollInMemberKohorts(String n) { k("forcedPollInMemberKohorts " + n); }
    }
}
