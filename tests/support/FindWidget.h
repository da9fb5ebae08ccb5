// The widget of a window by its objectName, for the window tests; a name
// that is not there stops the test program (the test itself is wrong).
#pragma once
#include <QWidget>
#include <QtGlobal>

template <typename T>
T* FindWidget(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}
