#include "bridge.h"

// Zero at load; start-up fills it and nothing ever frees it.
BridgeState bridgeState;
