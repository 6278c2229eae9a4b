#pragma once

#include "core/launch/AppLauncher.h"

#include <xcb/xcb.h>

// What vantrelctl's modules export, with C linkage so that they are found by name. The modules
// and the program are built together, so C++ types may cross.
namespace vantrel::cli::modules {

// The English catalogue, on Qt.
inline constexpr const char* translation = "libvantrel-translation.so";
// const char* vantrel_translate(const char* japanese, int count): the text in the user's language
// (the Japanese text itself when the catalogue has none), with `count` >= 0 in its plural form
// for that number and %n replaced by it; valid until the next call.
inline constexpr const char* translateFunction = "vantrel_translate";
using TranslateFunction = const char*(const char* japanese, int count);
// void vantrel_end_translation(): ends Qt's application object before the program exits.
inline constexpr const char* endTranslationFunction = "vantrel_end_translation";
using EndTranslationFunction = void();

// The desktop's application launcher, on GIO.
inline constexpr const char* launcher = "libvantrel-launcher.so";
// core::AppLauncher* vantrel_new_launcher(xcb_connection_t* connection, xcb_window_t root): a
// launcher announcing its starts on `connection` (may be null); the caller owns it.
inline constexpr const char* newLauncherFunction = "vantrel_new_launcher";
using NewLauncherFunction = core::AppLauncher*(xcb_connection_t* connection, xcb_window_t root);

} // namespace vantrel::cli::modules
