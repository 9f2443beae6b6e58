// The reference a report names, for the execution natives.
#ifndef TOVIZAF_EXEC_REFERENCES_H
#define TOVIZAF_EXEC_REFERENCES_H

#include "bridge.h"

// getOop, refusing a null report or one from which no reference results with
// `noReferenceText`, so that no client-library call is made with an undefined reference.
// Reference 0 names nothing and counts as none. Any result but RC_OK has been reported,
// traced and released.
ReturnCode referenceOrRefuse(int32_t session, jobject report, OopType* oop, jobject exc, const char* noReferenceText);

#endif  // TOVIZAF_EXEC_REFERENCES_H
