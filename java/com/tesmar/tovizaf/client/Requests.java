package com.tesmar.tovizaf.client;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafReport;
import com.tesmar.tovizaf.client.ValueCodec.Decoding;
import java.util.ArrayList;
import java.util.List;

/**
 * The executions a caller asks for, from values to a value: their receiver, arguments or
 * source made into reports first, their result decoded for the holder, suspended processes
 * resumed or failed. {@link Executions} starts and polls them. Runs with the session's turn
 * held.
 */
final class Requests {
    private final int session;
    private final Executions executions;
    private final ReportMaker reports;
    private final Answers answers;

    Requests(int session, Executions executions, ReportMaker reports, Answers answers) {
        this.session = session;
        this.executions = executions;
        this.reports = reports;
        this.answers = answers;
    }

    /** A source text's execution, decoded for holder: the most frequent call, made without a Start. */
    Value executeSource(SessionOperations holder, Wait wait, String source) {
        return answers.decode(executions.executeSource(wait, source), holder, Decoding.VALUES);
    }

    /** Starts an execution and polls it to its end; its result is decoded for holder. */
    Value run(SessionOperations holder, Wait wait, Decoding decoding, Executions.Start start) {
        return answers.decode(executions.startAndAwait(wait, start), holder, decoding);
    }

    Executions.Start source(String source) {
        return executions.source(source);
    }

    /** An execution of a string object (or of a string value, made first). */
    Executions.Start sourceObject(Value source, List<Long> temporaries, Wait wait) {
        return executions.sourceObject(reports.reportOf(source, temporaries, wait));
    }

    /** A message send; its receiver and arguments are made first where the database must make them. */
    Executions.Start send(Value receiver, String selector, ReportMaker.Batch args, List<Long> temporaries,
            Wait wait) {
        if (args.size() > MAX_PERFORM_ARGS)
            throw new IllegalArgumentException("at most " + MAX_PERFORM_ARGS + " arguments: " + args.size());
        ToviZafReport target = reports.reportOf(receiver, temporaries, wait);
        return executions.send(target, selector, reports.reports(args, temporaries, wait));
    }

    /** Resumes a suspended process; the failed send answers replacement (nil when null). */
    Value resume(SessionOperations holder, SuspendedProcess process, Value replacement) {
        ToviZafReport processReport = processReport(process);
        List<Long> temporaries = new ArrayList<>();
        try {
            ToviZafReport replacementReport =
                    replacement == null ? null : reports.reportOf(replacement, temporaries, Wait.FOREVER);
            return answers.decode(executions.resume(processReport, replacementReport), holder, Decoding.VALUES);
        } finally {
            reports.releaseTemporaries(temporaries);
        }
    }

    /** Fails a suspended process with an error of the caller's text: answers that error. */
    DatabaseException fail(SuspendedProcess process, String message, String stack) {
        return executions.fail(processReport(process), message, stack);
    }

    private ToviZafReport processReport(SuspendedProcess process) {
        if (process.session() != session)
            throw new IllegalArgumentException("the process belongs to session " + process.session() + ", not "
                    + session);
        return ValueCodec.reference(process.oop(), OBJ_POINTERS);
    }

    void checkErrors() {
        executions.checkErrors();
    }
}
