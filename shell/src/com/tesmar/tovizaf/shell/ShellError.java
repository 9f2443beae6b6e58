package com.tesmar.tovizaf.shell;

/** A refusal in the user's terms: the command as typed and what is wrong with it. */
final class ShellError extends Exception {
    private static final long serialVersionUID = 1L;

    ShellError(String message) {
        super(message);
    }
}
