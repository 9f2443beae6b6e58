package com.tesmar.tovizaf.client;

/**
 * A native answered that a Java-side allocation failed (its result -2): it could not pin a
 * string, or make a Java string or array. Nothing was written. When the Java heap itself is
 * exhausted, the native throws the JDK's {@link OutOfMemoryError} instead.
 */
public class AllocationFailedException extends LibraryException {
    private static final long serialVersionUID = 1L;

    /** The native that answered -2. */
    private final String nativeName;

    /**
     * The failure of one native.
     *
     * @param nativeName the native's name, such as {@code "_putObjs"}
     */
    public AllocationFailedException(String nativeName) {
        super(nativeName + " could not pin a string or allocate a Java string or array (result -2)");
        this.nativeName = nativeName;
    }

    /**
     * The native that answered -2.
     *
     * @return its name, such as {@code "_putObjs"}
     */
    public String nativeName() {
        return nativeName;
    }
}
