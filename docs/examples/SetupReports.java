package com.tesmar.tovizaf.examples;

import static com.tesmar.tovizaf.ToviZafCodes.*;

import com.tesmar.tovizaf.ToviZafException;
import com.tesmar.tovizaf.ToviZafInterface;
import com.tesmar.tovizaf.ToviZafReport;
import java.nio.charset.StandardCharsets;

/** Reports: a value made into an object and described; the kind test. */
public final class SetupReports {
    public static void main(String[] args) {
        ToviZafInterface.loadLibrary();
        ToviZafException exc = new ToviZafException();
        long[] special = new long[SPECIAL_OOPS_LENGTH];
        ToviZafInterface._initialize(LOAD_LINKED, "example", 65536, 256, TRACE_OFF, special, exc);
        int session = ToviZafInterface._login("local", null, "zafuser", "zafpass", null, null, exc);

        ToviZafReport text = new ToviZafReport();
        text.objType = OBJ_NO_OOP;  // the value fields carry the value
        text.valueType = VT_STRING;
        text.valueString = "hello";
        ToviZafInterface._setup(session, text, exc);
        System.out.println("a string object of " + text.indexedSize + " bytes: "
                + new String(text.valueBytes, StandardCharsets.UTF_8) + ", format " + text.objType
                + ", value type " + text.valueType);

        ToviZafReport objectClass = new ToviZafReport();
        objectClass.oop = special[SPECIAL_OBJECT_CLASS];
        System.out.println("a kind of Object: " + (ToviZafInterface._isKindOf(session, text, objectClass, exc) > NOT_KIND_OF));

        // The library keeps the string for this client until it is released.
        ToviZafInterface._releaseOops(session, new long[] {text.oop}, 1, exc);
        ToviZafInterface._logout(session, exc);
    }
}
