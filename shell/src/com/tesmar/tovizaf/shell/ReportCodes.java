package com.tesmar.tovizaf.shell;

/** The codes of ToviZafReport.objType and ToviZafReport.valueType that the shell uses. */
final class ReportCodes {
    static final byte OBJ_NO_OOP = -1;
    static final byte OBJ_SPECIAL = 3;

    static final byte VT_NIL = 0;
    static final byte VT_BOOLEAN = 1;
    static final byte VT_CHARACTER = 2;
    static final byte VT_INTEGER = 3;
    static final byte VT_DOUBLE = 4;
    static final byte VT_STRING = 7;
    static final byte VT_DBSTRING = 8;
    static final byte VT_CALENDAR = 9;

    private ReportCodes() {}
}
