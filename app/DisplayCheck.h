// Whether the viewer can open a window here, asked before Qt is started:
// Qt's own answer to a missing display is an abort.
#pragma once

#include <string>

// Why no window can be shown with the platform (QT_QPA_PLATFORM) and the X
// display (DISPLAY) given, nullptr meaning unset: one line for stderr, empty
// when a window can be shown. Only the X platform (Qt's default here) is
// tried, by opening the display; other platforms are left to Qt.
std::string DisplayProblem(const char* platform, const char* display);
