package com.tesmar.tovizaf.tests;

import java.util.ArrayList;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/**
 * The client API's log records, caught in this JVM: System.Logger's default backend is
 * java.util.logging, whose logger of the same name this handler listens to at every level. The
 * records no longer reach the console, where ctest would take a WARNING for the JVM's.
 */
final class ClientLogRecords extends Handler {
    static final String LOGGER = "com.tesmar.tovizaf.client";

    // Held here: java.util.logging keeps its loggers only weakly.
    private final Logger logger = Logger.getLogger(LOGGER);
    private final List<LogRecord> records = new ArrayList<>();

    private ClientLogRecords() {}

    /** Starts catching every record of the client API's logger. */
    static ClientLogRecords catchAll() {
        ClientLogRecords handler = new ClientLogRecords();
        handler.setLevel(Level.ALL);
        handler.logger.setLevel(Level.ALL);
        handler.logger.setUseParentHandlers(false);
        handler.logger.addHandler(handler);
        return handler;
    }

    /** The texts of the records of a level so far, oldest first ("DEBUG" is JUL's FINE, "TRACE" FINER). */
    synchronized List<String> texts(Level level) {
        List<String> texts = new ArrayList<>();
        for (LogRecord record : records) {
            if (record.getLevel().equals(level)) texts.add(record.getMessage());
        }
        return texts;
    }

    synchronized void clear() {
        records.clear();
    }

    @Override
    public synchronized void publish(LogRecord record) {
        records.add(record);
    }

    @Override
    public void flush() {}

    @Override
    public void close() {}
}
