// GNOME Shell 45 and later: the ES-module front of Layout Vantrel's bridge (installed as
// extension.js). Everything is in body.js, which is shared with the legacy front; a module
// cannot import a legacy script, so the body's text is read and run here.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {PACKAGE_VERSION} from 'resource:///org/gnome/shell/misc/config.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class LayoutVantrelExtension extends Extension {
    enable() {
        const [, bytes] = GLib.file_get_contents(GLib.build_filenamev([this.path, 'body.js']));
        const createBridge = new Function(`${new TextDecoder().decode(bytes)}\nreturn createBridge;`)();
        this._bridge = createBridge({
            Gio, GLib, Meta, Shell, Main, global,
            settings: this.getSettings(),
            path: this.path,
            shellVersion: PACKAGE_VERSION,
        });
        this._bridge.enable();
    }

    disable() {
        this._bridge.disable();
        this._bridge = null;
    }
}
