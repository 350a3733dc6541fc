#pragma once

#include <QApplication>

// The first top-level window of class T, as the desktop lists them; nullptr
// when there is none. For the tests of windows only (it needs the widgets).
template <class T>
T* TopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget))
            return window;
    return nullptr;
}
