// Loads each JNI library named on the command line and says so.
public class LoadLibraries {
    public static void main(String[] args) {
        for (String name : args) {
            System.loadLibrary(name);
            System.out.println("loaded " + name);
        }
    }
}
