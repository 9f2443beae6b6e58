/**
 * A Java client of the database on top of the natives of
 * {@link com.tesmar.tovizaf.ToviZafInterface}: start-up once per process ({@link
 * com.tesmar.tovizaf.client.Database}), sessions that log out on close ({@link
 * com.tesmar.tovizaf.client.Session}), values as small immutable records ({@link
 * com.tesmar.tovizaf.client.Value}), failures as exceptions ({@link
 * com.tesmar.tovizaf.client.DatabaseException}), executions that block with a timeout or
 * answer a {@link java.util.concurrent.CompletableFuture}, contents read and written whole,
 * and references released one by one, by scope ({@link com.tesmar.tovizaf.client.Scope}) or
 * once nothing reaches them. Executions take values bound to names
 * ({@link com.tesmar.tovizaf.client.SessionOperations#execute(String, java.util.Map)}), never
 * printed into their source.
 *
 * <p>This package is compiled for Java 17 and needs a JVM of 17 or later. The natives'
 * classes it is written on ({@code com.tesmar.tovizaf}) are compiled for Java 8: a program
 * for an older JVM uses those alone.
 */
package com.tesmar.tovizaf.client;
