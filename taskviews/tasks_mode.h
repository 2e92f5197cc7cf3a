#pragma once

#include <QtGlobal>

// How a window's tasks are shown. The numbers are what the view option "displayMode" stores.
enum class TDTasksMode : qint64 { Unset = -1, Outline = 0, Cards = 1 };

// A stored number as a mode: anything but the cards' number is the outline.
constexpr TDTasksMode TDTasksModeFromNumber(qint64 number) {
    return number == qint64(TDTasksMode::Cards) ? TDTasksMode::Cards : TDTasksMode::Outline;
}
