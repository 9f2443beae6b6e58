package com.tesmar.tovizaf.client;

import com.tesmar.tovizaf.ToviZafReport;
import java.util.Objects;

/**
 * A reference to an object of the database, handed out by one session, with what the
 * database said of the object then: its class, its format and its sizes. The description is
 * a snapshot; {@link SessionOperations#object(Value)} describes the object again.
 *
 * <p>Two references are equal when they name the same object in the same session, whatever
 * their snapshots say: a reference is a good key of a map. A reference is valid in the
 * session that handed it out; any other session refuses it ({@link IllegalArgumentException}),
 * and once its session is closed every use of it is refused ({@link SessionClosedException}).
 * While it is held (until it is released, its scope closes or the session ends) the database
 * keeps the object for the client. A reference that nothing in Java reaches any more is given
 * up too, at its session's next call after the garbage collector found it unreachable.
 */
public final class ObjectRef implements Value {
    private final Engine owner;
    private final long oop;
    private final long classOop;
    private final ObjectFormat format;
    private final int namedSize;
    private final long indexedSize;
    private final boolean collection;
    // The report that names it in a bulk write: the natives only read a reference's report,
    // so one serves every write of it.
    private final ToviZafReport report;
    // The hold this hand-out stands for (null for an immediate): given back by a release, or
    // once nothing reaches the reference.
    private Unreached.Hold hold;

    ObjectRef(Engine owner, long oop, long classOop, ObjectFormat format, int namedSize, long indexedSize,
            boolean collection) {
        this.owner = owner;
        this.oop = oop;
        this.classOop = classOop;
        this.format = Objects.requireNonNull(format, "format");
        this.namedSize = namedSize;
        this.indexedSize = indexedSize;
        this.collection = collection;
        this.report = ValueCodec.reference(oop, format.code());
    }

    Engine owner() {
        return owner;
    }

    /** The report naming it, for the natives to read only. */
    ToviZafReport report() {
        return report;
    }

    /** Set once, by the hand-out. */
    void hold(Unreached.Hold hold) {
        this.hold = hold;
    }

    Unreached.Hold hold() {
        return hold;
    }

    /**
     * The reference, as the natives name it.
     *
     * @return the reference
     */
    public long oop() {
        return oop;
    }

    /**
     * The reference of the object's class.
     *
     * @return the reference
     */
    public long classOop() {
        return classOop;
    }

    /**
     * How the object keeps its contents.
     *
     * @return the format
     */
    public ObjectFormat format() {
        return format;
    }

    /**
     * How many named references the object had when described.
     *
     * @return the count
     */
    public int namedSize() {
        return namedSize;
    }

    /**
     * How many indexed references or bytes the object had when described.
     *
     * @return the count
     */
    public long indexedSize() {
        return indexedSize;
    }

    /**
     * Whether the object's class is a collection class.
     *
     * @return the class's collection flag
     */
    public boolean collection() {
        return collection;
    }

    /**
     * The number of the session that handed the reference out.
     *
     * @return the session's number
     */
    public int session() {
        return owner.session();
    }

    /**
     * Whether the reference names a heap object, which the database keeps for the client
     * while the reference is held. An immediate needs no keeping.
     *
     * @return false for nil, booleans, characters and small integers
     */
    public boolean isHeapObject() {
        return format != ObjectFormat.IMMEDIATE;
    }

    /**
     * Equal when other names the same object in the same session.
     *
     * @param other any object
     * @return whether other is a reference to the same object from the same session
     */
    @Override
    public boolean equals(Object other) {
        return other instanceof ObjectRef that && owner == that.owner && oop == that.oop;
    }

    /**
     * A hash of the session and the reference.
     *
     * @return the hash
     */
    @Override
    public int hashCode() {
        return 31 * owner.session() + Long.hashCode(oop);
    }

    /**
     * The session, the reference and its snapshot.
     *
     * @return the text
     */
    @Override
    public String toString() {
        return "ObjectRef[session=" + owner.session() + ", oop=" + oop + ", classOop=" + classOop + ", format="
                + format + ", namedSize=" + namedSize + ", indexedSize=" + indexedSize + ", collection=" + collection
                + "]";
    }
}
