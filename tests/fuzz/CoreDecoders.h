// The decoders of the core, attached to a link the way the windows attach
// them, so that a fuzzer reaches every one of them from the byte stream.
#pragma once
#include "zelk/ZelkLink.h"

// Fills every route slot of `link`. A decoder that a window registers with
// SetRoute gets one line in the .cpp (its decoder called into a local record).
void RegisterCoreDecoders(ZelkLink& link);
