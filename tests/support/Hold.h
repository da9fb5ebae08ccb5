// Keeps a test's subscriptions for the rest of the run: the callbacks live
// in the link they subscribed to and end with it.
#pragma once
#include <vector>

#include "zelk/Subscription.h"

inline void Hold(Subscription s)
{
    static std::vector<Subscription> held;
    held.push_back(std::move(s));
}
