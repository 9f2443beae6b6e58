package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafReport;
import java.util.List;
import java.util.Objects;

/**
 * Where a value becomes the report a call sends: a reference after its session is checked,
 * a plain value in place when a report carries it, and otherwise an object the database makes
 * first, held until the caller releases its temporaries. Runs with the session's turn held,
 * but for {@link #batch} and the ownership check, which read only the caller's values.
 */
final class ReportMaker {
    private static final ToviZafReport[] NO_ARGS = {};

    private final Engine owner;
    private final Executions executions;
    private final Transfers transfers;
    private final Holds holds;

    ReportMaker(Engine owner, Executions executions, Transfers transfers, Holds holds) {
        this.owner = owner;
        this.executions = executions;
        this.transfers = transfers;
        this.holds = holds;
    }

    /** The report naming ref, refused when ref is another session's. */
    ToviZafReport report(ObjectRef ref) {
        checkOwned(ref);
        return ValueCodec.reference(ref.oop(), ref.format().code());
    }

    /** Refuses a reference of another session, or one whose session is closed. */
    void checkOwned(ObjectRef ref) {
        Engine other = ref.owner();
        if (other == owner) return;
        if (!other.isOpen())
            throw new SessionClosedException("the reference " + ref.oop() + " belongs to session " + other.session()
                    + ", which is closed");
        throw new IllegalArgumentException("the reference " + ref.oop() + " belongs to session " + other.session()
                + ", not to session " + owner.session());
    }

    /**
     * The report that sends value. A value no report carries is made by the database first
     * (a large integer from its literal, a symbol, a character above U+FFFF, a byte object);
     * what it made is held until the caller releases temporaries.
     */
    ToviZafReport reportOf(Value value, List<Long> temporaries, Wait wait) {
        if (value instanceof ObjectRef ref) return report(ref);
        if (ValueCodec.isDirect(value)) return ValueCodec.toReport(value);
        ToviZafReport made = make(value, temporaries, wait);
        return ValueCodec.reference(made.oop, made.objType);
    }

    private ToviZafReport make(Value value, List<Long> temporaries, Wait wait) {
        ToviZafReport made;
        if (value instanceof IntegerValue i) {
            made = executions.startAndAwait(wait, executions.source(Long.toString(i.value())));
        } else if (value instanceof CharacterValue c) {
            made = sendNow(ValueCodec.toReport(Value.of(c.codePoint())), "asCharacter", wait);
        } else if (value instanceof SymbolValue s) {
            made = sendNow(ValueCodec.toReport(Value.of(s.name())), "asSymbol", wait);
        } else {
            BytesValue bytes = (BytesValue) value;
            made = sendNow(ValueCodec.reference(bytes.classOop(), OBJ_POINTERS), "new", wait);
            if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
            byte[] contents = bytes.bytes();
            transfers.writeBytes(ValueCodec.reference(made.oop, made.objType), 1, contents, 0, contents.length);
            return made;
        }
        if (ValueCodec.isHeapObject(made)) temporaries.add(made.oop);
        return made;
    }

    private ToviZafReport sendNow(ToviZafReport target, String selector, Wait wait) {
        return executions.startAndAwait(wait, executions.send(target, selector, NO_ARGS));
    }

    /** Gives up what a call made or read for its own use, unless a holder holds it. */
    void releaseTemporaries(List<Long> temporaries) {
        if (temporaries.isEmpty()) return;
        transfers.release(holds.unheld(temporaries));
    }

    /**
     * The caller's values taken at once (a later change of its list changes nothing), each
     * made into its report where no database call is needed, in one pass: a bulk write costs
     * what building the reports by hand does. A null element fails here, naming its index;
     * a reference of another session is refused only once the turn is taken
     * ({@link #reports}), as one passed alone is.
     */
    Batch batch(List<? extends Value> values, String name) {
        Objects.requireNonNull(values, name);
        // One copy of the caller's array (a synchronized list's with its lock held), read
        // without an iterator's calls per element.
        Object[] taken = values.toArray();
        Batch batch = new Batch(taken.length);
        ToviZafReport[] made = batch.reports;
        for (int i = 0; i < taken.length; ++i) {
            // References, the bulk of most writes, take the short way.
            if (taken[i] instanceof ObjectRef ref) {
                if (ref.owner() != owner) batch.foreign(ref);
                made[i] = ref.report();
            } else {
                batch.take(i, (Value) taken[i], name);
            }
        }
        return batch;
    }

    /**
     * A batch's reports, complete: its first reference of another session refused, then the
     * values the database makes made, in order.
     */
    ToviZafReport[] reports(Batch batch, List<Long> temporaries, Wait wait) {
        if (batch.foreign != null) checkOwned(batch.foreign);
        if (batch.toMake != null) {
            for (int i = 0; i < batch.reports.length; ++i) {
                if (batch.toMake[i] != null) batch.reports[i] = reportOf(batch.toMake[i], temporaries, wait);
            }
        }
        return batch.reports;
    }

    /** A list of values as the reports a write or a message send takes: see {@link #batch}. */
    static final class Batch {
        private final ToviZafReport[] reports;  // null where the database makes the value
        private Value[] toMake;  // those values, at their index; null while there are none
        private ObjectRef foreign;  // the first reference of another session
        private boolean pins;  // whether a report is a string value, which the native pins

        private Batch(int size) {
            reports = new ToviZafReport[size];
        }

        private void foreign(ObjectRef ref) {
            if (foreign == null) foreign = ref;
        }

        private void take(int i, Value value, String name) {
            if (value == null) throw new NullPointerException(name + "[" + i + "]");
            if (ValueCodec.isDirect(value)) {
                ToviZafReport report = ValueCodec.toReport(value);
                pins |= ValueCodec.pins(report);
                reports[i] = report;
            } else {
                if (toMake == null) toMake = new Value[reports.length];
                toMake[i] = value;
            }
        }

        int size() {
            return reports.length;
        }

        /** Whether a write of these reports must be cut by the strings a call may pin. */
        boolean pins() {
            return pins;
        }
    }
}
