// GNOME Shell 43–44: the legacy front of Layout Vantrel's bridge (installed as extension.js).
// Everything is in body.js; this file only gathers what the body needs.
/* exported init */
const { Gio, GLib, Meta, Shell } = imports.gi;
const Main = imports.ui.main;
const Config = imports.misc.config;
const ExtensionUtils = imports.misc.extensionUtils;

class Extension {
    enable() {
        const me = ExtensionUtils.getCurrentExtension();
        this._bridge = me.imports.body.createBridge({
            Gio, GLib, Meta, Shell, Main, global,
            settings: ExtensionUtils.getSettings(),
            path: me.path,
            shellVersion: Config.PACKAGE_VERSION,
        });
        this._bridge.enable();
    }

    disable() {
        this._bridge.disable();
        this._bridge = null;
    }
}

function init() {
    return new Extension();
}
