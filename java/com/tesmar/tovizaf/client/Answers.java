package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import com.tesmar.tovizaf.client.ValueCodec.KnownClasses;
import java.util.ArrayList;
import java.util.List;

/**
 * Where the database's answers become values: a report described ({@code _setup}) and
 * decoded, an object handed out with a hold for its holder, and a reference whose value was
 * read given back at once. Runs with the session's turn held.
 */
final class Answers {
    private static final String KNOWN_CLASSES_SOURCE = "{String. Symbol. LargeInteger}";

    private final Engine owner;
    private final int session;
    private final List<Long> specialOops;
    private final Holds holds;
    private final Transfers transfers;
    private final ReportMaker reports;
    private KnownClasses classes = KnownClasses.NONE;

    private final ValueCodec.Reader reader = new ValueCodec.Reader() {
        @Override
        public byte[] bytes(ToviZafReport object, long start, int count) {
            return transfers.bytes(object, start, count);
        }

        @Override
        public boolean isKindOf(long oop, long classOop) {
            return kindTest(ValueCodec.reference(oop, OBJ_POINTERS), ValueCodec.reference(classOop, OBJ_POINTERS));
        }

        @Override
        public Engine owner() {
            return owner;
        }
    };

    Answers(Engine owner, List<Long> specialOops, Holds holds, Transfers transfers, ReportMaker reports) {
        this.owner = owner;
        this.session = owner.session();
        this.specialOops = specialOops;
        this.holds = holds;
        this.transfers = transfers;
        this.reports = reports;
    }

    /** The value of a described report, for holder; a reference whose value was read is given back. */
    Value decode(ToviZafReport report, SessionOperations holder, Decoding decoding) {
        // An immediate (most results) is nothing the library keeps.
        if (!ValueCodec.isHeapObject(report)) return decode(report, holder, decoding, List.of());
        List<Long> unheld = new ArrayList<>(1);
        try {
            return decode(report, holder, decoding, unheld);
        } catch (RuntimeException e) {
            addIfUnheld(report, unheld);
            throw e;
        } finally {
            transfers.release(unheld);
        }
    }

    /**
     * A decoded report's reference is handed out with an object, or, once its value is read,
     * added to unheld for the caller to give up (with others, in one call); null: the caller
     * gives it up itself.
     */
    Value decode(ToviZafReport report, SessionOperations holder, Decoding decoding, List<Long> unheld) {
        Value value = ValueCodec.decode(report, decoding, classes, specialOops, reader);
        if (value instanceof ObjectRef ref) {
            if (ref.isHeapObject()) {
                holds.handOut(holder.handedOut(), ref.oop());
                ref.hold(owner.unreached().watch(ref, holder.handedOut()));
            }
        } else if (unheld != null) {
            addIfUnheld(report, unheld);
        }
        return value;
    }

    /** Adds a heap reference that nothing holds to unheld, for the caller to give up. */
    void addIfUnheld(ToviZafReport report, List<Long> unheld) {
        if (ValueCodec.isHeapObject(report) && !holds.isHeld(report.oop)) unheld.add(report.oop);
    }

    /** The object a value stands for, made when it is a plain value, described now. */
    ObjectRef object(SessionOperations holder, Value value) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport report = reports.reportOf(value, temporaries, Wait.FOREVER);
            if (report.objType != OBJ_NO_OOP) report = ValueCodec.reference(report.oop, OBJ_POINTERS);
            describe(report);
            return (ObjectRef) decode(report, holder, Decoding.OBJECTS);
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    /** The object a raw reference names, described and held for holder. */
    ObjectRef reference(SessionOperations holder, long oop) {
        ToviZafReport report = ValueCodec.reference(oop, OBJ_POINTERS);
        describe(report);
        return (ObjectRef) decode(report, holder, Decoding.OBJECTS);
    }

    /** The plain value of an object (its text, its number), or the reference when it has none. */
    Value value(SessionOperations holder, ObjectRef ref) {
        ToviZafReport report = ValueCodec.reference(reports.report(ref).oop, OBJ_POINTERS);
        describe(report);
        return decode(report, holder, Decoding.VALUES);
    }

    boolean isKindOf(Value value, ObjectRef aClass) {
        List<Long> temporaries = new ArrayList<>();
        try {
            return kindTest(reports.reportOf(value, temporaries, Wait.FOREVER), reports.report(aClass));
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    private boolean kindTest(ToviZafReport object, ToviZafReport aClass) {
        ToviZafException exc = new ToviZafException();
        return NativeCalls.check("_isKindOf", ToviZafInterface._isKindOf(session, object, aClass, exc), exc, 0)
                > NOT_KIND_OF;
    }

    /** _setup: a report's value made into an object (when it carries one) and described. */
    void describe(ToviZafReport report) {
        describe(report, new ToviZafException());
    }

    /** The same with a record of the caller's, which a failure ends the use of. */
    void describe(ToviZafReport report, ToviZafException exc) {
        NativeCalls.check("_setup", ToviZafInterface._setup(session, report, exc), exc, 0);
    }

    /**
     * A target described now, for its current sizes. The library keeps it again: a reference
     * nobody holds is given up when the caller releases temporaries, after its work.
     */
    ToviZafReport current(ObjectRef target, List<Long> temporaries) {
        ToviZafReport report = ValueCodec.reference(reports.report(target).oop, OBJ_POINTERS);
        describe(report);
        if (ValueCodec.isHeapObject(report)) temporaries.add(report.oop);
        return report;
    }

    /** The objects changed since last asked, oldest first, described and held for holder. */
    List<ObjectRef> changedObjects(SessionOperations holder) {
        List<Long> oops = transfers.takeChanged();
        List<ObjectRef> changed = new ArrayList<>(oops.size());
        List<ObjectRef> handedOut = new ArrayList<>();
        try {
            for (long oop : oops) {
                ObjectRef ref = reference(holder, oop);
                if (ref.isHeapObject()) handedOut.add(ref);
                changed.add(ref);
            }
        } catch (RuntimeException e) {
            transfers.release(holds.giveUp(holder.handedOut(), Unreached.take(handedOut, holder.handedOut())));
            throw e;
        }
        return changed;
    }

    /**
     * Learns the classes decoding tells apart. A database that names none of them decodes
     * their instances as plain objects.
     */
    void learnClasses(Executions executions) {
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport array =
                    executions.startAndAwait(Wait.UNINTERRUPTIBLE, executions.source(KNOWN_CLASSES_SOURCE));
            if (ValueCodec.isHeapObject(array)) temporaries.add(array.oop);
            ToviZafReport[] found = {ValueCodec.empty(), ValueCodec.empty(), ValueCodec.empty()};
            int got = transfers.readReferences(array, 1, found, found.length, false);
            for (int i = 0; i < got; ++i) {
                if (ValueCodec.isHeapObject(found[i])) temporaries.add(found[i].oop);
            }
            if (got == found.length) classes = new KnownClasses(found[0].oop, found[1].oop, found[2].oop);
        } catch (DatabaseException e) {
            classes = KnownClasses.NONE;
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }
}
