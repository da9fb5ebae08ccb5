// The window tests' helpers of WidgetTesting.h under the names these tests use.
#pragma once
#include "support/WidgetTesting.h"

template <typename T>
T* Find(QWidget* root, const char* name)
{
    return FindWidget<T>(root, name);
}

inline bool RunLinkUntil(ZelkLink& link, const std::function<bool()>& done, int ms)
{
    return TickUntil(link, done, ms);
}
