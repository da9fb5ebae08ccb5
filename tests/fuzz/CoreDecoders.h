// Every route of the table subscribed, so that a fuzzer reaches every
// decoder of the core from the byte stream.
#pragma once
#include <vector>

#include "zelk/ZelkLink.h"

// Subscribes to every route of `link`'s table; the handles end with `subs`.
void RegisterCoreDecoders(ZelkLink& link, std::vector<Subscription>& subs);
