package com.tesmar.tovizaf.client;

/**
 * A process that an execution error left suspended in its session: the error's context. It
 * can be resumed with a value that the failed send answers instead
 * ({@link SessionOperations#resume(SuspendedProcess, Value)}), or failed with an error of the
 * caller's own ({@link SessionOperations#fail(SuspendedProcess, String, String)}). A session
 * keeps its 16 most recently suspended processes: an older one can no longer be resumed.
 *
 * @param session the number of the session it belongs to
 * @param oop the reference of the process
 */
public record SuspendedProcess(int session, long oop) {}
