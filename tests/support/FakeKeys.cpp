// Presses keys on a KWin Wayland session as a keyboard would, through KWin's fake input protocol
// (org_kde_kwin_fake_input), which KWin grants only to programs whose desktop entry names it in
// X-KDE-Wayland-Interfaces. Arguments: Linux key codes; they go down in order and up in reverse,
// so "125 42 2" is Super+Shift+1. Exit status 0 once KWin has taken every key.
#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        static_cast<Globals*>(data)->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void forget(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener{announce, forget};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::uint32_t> keys;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long code = std::strtoul(argv[i], &end, 10);
        if (!end || *end != '\0' || code == 0 || code > 0x2ff) {
            std::fprintf(stderr, "not a key code: %s\n", argv[i]);
            return 2;
        }
        keys.push_back(static_cast<std::uint32_t>(code));
    }
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                               &wl_display_disconnect);
    if (!display) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display.get());
    if (!globals.fakeInput) {
        std::fprintf(stderr, "KWin offers no fake input (version 4) to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "vantrel-fake-keys", "key presses of a test");
    for (std::uint32_t key : keys)
        org_kde_kwin_fake_input_keyboard_key(globals.fakeInput, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        org_kde_kwin_fake_input_keyboard_key(globals.fakeInput, *key, WL_KEYBOARD_KEY_STATE_RELEASED);
    // The round trip returns once KWin has handled every request before it.
    const int handled = wl_display_roundtrip(display.get());
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    return handled < 0 ? 1 : 0;
}
