/*
 * Decides before Qt starts whether an X window can be shown, by really connecting to the display
 * and dropping the connection at once; any other named platform gets an empty answer.
 */
#include "app/DisplayCheck.h"

#include <xcb/xcb.h>

namespace {

const char* const kCliNote = " (zorvel-cli works without a display)";

bool IsEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// The platform's name: QT_QPA_PLATFORM up to its options (":") or fallbacks (";").
std::string PlatformName(const char* platform)
{
    std::string name = IsEmpty(platform) ? std::string() : std::string(platform);
    // find_first_of gives npos when neither mark is present, and substr(0, npos) keeps the whole
    // name; "xcb;wayland" gives "xcb".
    return name.substr(0, name.find_first_of(":;"));
}

}  // namespace

std::string DisplayProblem(const char* platform, const char* display)
{
    const std::string name = PlatformName(platform);
    if (!name.empty() && name != "xcb")
        return {};
    if (IsEmpty(display))
        return std::string("zorvel: no display to show the viewer on: DISPLAY is not set") + kCliNote;
    // xcb_connect returns a connection object even when it fails, so the error is read from it and
    // it is released either way.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return std::string("zorvel: cannot open the X display \"") + display + "\" to show the viewer on"
            + kCliNote;
    return {};
}
