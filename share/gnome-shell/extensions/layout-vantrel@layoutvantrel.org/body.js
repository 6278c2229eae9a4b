// Layout Vantrel's door into GNOME Shell: lists and places windows and holds global shortcuts on
// behalf of Layout Vantrel's own programs, over a D-Bus object on the session bus. The same body
// serves GNOME 43–44 (loaded by legacy/extension.js) and 45+ (loaded by module/extension.js); the
// front hands it what it needs in `env`. No decision of Layout Vantrel's is made here: the
// program asks, the bridge does it and reports.
//
// Requests and replies are JSON texts of the same form as the KWin script's, so the program's
// window backend is one for both.

// The bridge's protocol: the program refuses a bridge of another number (an older copy still
// loaded by the shell until the next login).
var bridgeVersion = 1;
var objectPath = "/org/layoutvantrel/GnomeShell";
var interfaceName = "org.layoutvantrel.GnomeShell";
var shortcutSlots = 16;

var interfaceXml =
    '<node><interface name="org.layoutvantrel.GnomeShell">' +
    '<method name="Version"><arg type="u" direction="out" name="version"/>' +
    '<arg type="s" direction="out" name="shell"/></method>' +
    '<method name="Request"><arg type="s" direction="in" name="request"/>' +
    '<arg type="s" direction="out" name="reply"/></method>' +
    '<method name="SetShortcut"><arg type="u" direction="in" name="slot"/>' +
    '<arg type="s" direction="in" name="accelerator"/><arg type="b" direction="out" name="accepted"/></method>' +
    '<signal name="Changed"/>' +
    '<signal name="MonitorsChanged"/>' +
    '<signal name="ShortcutPressed"><arg type="u" name="slot"/></signal>' +
    '<signal name="Stopped"/>' +
    '</interface></node>';

function createBridge(env) {
    var Gio = env.Gio, GLib = env.GLib, Meta = env.Meta, Shell = env.Shell, Main = env.Main;
    var global = env.global;
    var settings = env.settings;
    var exported = null;
    var connections = [];   // [object, handler id] to disconnect when disabled
    var windowHandlers = new Map(); // window → its handler ids
    var changedPending = 0;
    var rebuildPending = 0; // the idle callback that runs after the window manager's rebuild
    var afterRebuild = [];  // checks of combinations waiting for it
    var allowedSenders = new Map(); // bus name → pid of the allowed program behind it
    var pendingShown = new Map(); // window → its "shown" handler, for a move made again

    // The programs allowed to drive the bridge: the ones of the installation the extension
    // belongs to (<prefix>/bin next to <prefix>/share/gnome-shell/extensions/<uuid>), and those
    // listed one per line in the file "programs" next to this one (written when the extension is
    // copied for a user, and by tests).
    function allowedPrograms() {
        var allowed = new Set();
        var add = function (path) {
            if (!path) return;
            var file = Gio.File.new_for_path(path);
            try {
                var info = file.query_info("standard::symlink-target", Gio.FileQueryInfoFlags.NONE, null);
                var target = info.get_symlink_target();
                if (target) file = file.get_parent().resolve_relative_path(target);
            } catch (e) {
                return;
            }
            allowed.add(file.get_path());
        };
        var prefix = Gio.File.new_for_path(env.path).get_parent().get_parent().get_parent().get_parent();
        ["layout-vantrel", "vantrelctl"].forEach(function (name) {
            add(prefix.get_child("bin").get_child(name).get_path());
        });
        try {
            var contents = GLib.file_get_contents(GLib.build_filenamev([env.path, "programs"]));
            if (contents[0]) {
                new TextDecoder().decode(contents[1]).split("\n").forEach(function (line) {
                    line = line.trim();
                    if (line.startsWith("/")) add(line);
                });
            }
        } catch (e) {
            // no list: only the installation's own programs
        }
        return allowed;
    }

    // The pid and executable of the process behind a bus name, or null.
    function processOf(connection, sender) {
        try {
            var reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", new GLib.Variant("(s)", [sender]), new GLib.VariantType("(u)"),
                Gio.DBusCallFlags.NONE, 1000, null);
            var pid = reply.deep_unpack()[0];
            var exe = GLib.file_read_link("/proc/" + pid + "/exe");
            // A program replaced since it started is not the program that was allowed.
            return exe.endsWith(" (deleted)") ? null : { pid: pid, exe: exe };
        } catch (e) {
            return null;
        }
    }

    // The pid of an allowed caller, or 0 for anyone else. A bus never gives a unique name twice:
    // a sender found allowed stays allowed for as long as its connection lives, and is not looked
    // up again on every call.
    function allowedCaller(connection, sender) {
        if (allowedSenders.has(sender)) return allowedSenders.get(sender);
        var caller = processOf(connection, sender);
        if (caller === null || !allowedPrograms().has(caller.exe)) return 0;
        // Each vantrelctl run is a new name: the gone ones are forgotten in bulk.
        if (allowedSenders.size >= 256) allowedSenders.clear();
        allowedSenders.set(sender, caller.pid);
        return caller.pid;
    }

    function emit(name, parameters) {
        if (!exported) return;
        try {
            Gio.DBus.session.emit_signal(null, objectPath, interfaceName, name, parameters || null);
        } catch (e) {
            // the bus went away: nothing to tell
        }
    }

    // Many window signals come in bursts (a move is a few position and size changes): one
    // Changed per turn of the main loop.
    function windowsChanged() {
        if (changedPending) return;
        changedPending = GLib.idle_add(GLib.PRIORITY_DEFAULT, function () {
            changedPending = 0;
            emit("Changed");
            return GLib.SOURCE_REMOVE;
        });
    }

    function connect(object, signal, handler) {
        connections.push([object, object.connect(signal, handler)]);
    }

    function follow(window) {
        if (windowHandlers.has(window)) return;
        var ids = ["position-changed", "size-changed", "notify::title", "notify::minimized", "workspace-changed"].map(
            function (signal) { return window.connect(signal, windowsChanged); });
        ids.push(window.connect("unmanaged", function () {
            forget(window);
            windowsChanged();
        }));
        windowHandlers.set(window, ids);
    }

    function forget(window) {
        var ids = windowHandlers.get(window);
        if (!ids) return;
        ids.forEach(function (id) { window.disconnect(id); });
        windowHandlers.delete(window);
    }

    function windows() {
        return global.get_window_actors().map(function (actor) { return actor.get_meta_window(); })
            .filter(function (w) { return w !== null; });
    }

    function isListed(w) {
        return w.get_window_type() === Meta.WindowType.NORMAL && !w.is_skip_taskbar() && !w.is_override_redirect();
    }

    function frameOf(w) {
        var r = w.get_frame_rect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
    }

    function isOnActiveWorkspace(w) {
        var active = global.workspace_manager.get_active_workspace();
        return w.is_on_all_workspaces() || w.get_workspace() === active;
    }

    function describe(w, stacking) {
        var x11 = w.get_client_type() === Meta.WindowClientType.X11;
        var maximized = w.get_maximized();
        var wmClass = w.get_wm_class() || "";
        // A Wayland client's class is its application id; an X client's is its WM_CLASS class,
        // as on X11.
        var workspace = w.get_workspace();
        return {
            id: String(w.get_id()),
            appId: x11 ? "" : String(wmClass || w.get_gtk_application_id() || ""),
            resourceClass: String(wmClass),
            title: String(w.get_title() || ""),
            pid: w.get_pid() > 0 ? w.get_pid() : 0,
            frame: frameOf(w),
            output: String(w.get_monitor()),
            desktops: w.is_on_all_workspaces() || !workspace ? [] : [String(workspace.index())],
            minimized: !!w.minimized,
            maximized: maximized !== 0,
            maximizedHorizontally: (maximized & Meta.MaximizeFlags.HORIZONTAL) !== 0,
            maximizedVertically: (maximized & Meta.MaximizeFlags.VERTICAL) !== 0,
            fullScreen: w.is_fullscreen(),
            desktop: w.is_on_all_workspaces() || !workspace ? -1 : workspace.index(),
            stacking: stacking.get(w),
            onCurrentDesktop: isOnActiveWorkspace(w),
            xwayland: x11
        };
    }

    function byId(ids) {
        var wanted = {};
        ids.forEach(function (id) { wanted[String(id)] = null; });
        windows().forEach(function (w) {
            var id = String(w.get_id());
            if (id in wanted) wanted[id] = w;
        });
        return wanted;
    }

    function list() {
        var listed = windows().filter(isListed);
        // Each window's place in the stacking order, bottom first.
        var stacking = new Map();
        global.display.sort_windows_by_stacking(listed).forEach(function (w, place) { stacking.set(w, place); });
        return {
            shell: String(env.shellVersion),
            currentDesktop: global.workspace_manager.get_active_workspace_index(),
            windows: listed.map(function (w) { return describe(w, stacking); })
        };
    }

    // A window not shown yet is placed by GNOME Shell when it first shows, over a move asked
    // before: the move is made again then, if that comes soon (a window just mapped, such as an
    // application started by a layout's apply, or our own panel).
    function againWhenShown(window, moveAgain) {
        forgetShown(window); // a newer move replaces the one still waiting
        var id = window.connect("shown", function () {
            forgetShown(window);
            moveAgain();
        });
        pendingShown.set(window, id);
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 2000, function () {
            if (pendingShown.get(window) === id) forgetShown(window);
            return GLib.SOURCE_REMOVE;
        });
    }

    function forgetShown(window) {
        if (!pendingShown.has(window)) return;
        try {
            window.disconnect(pendingShown.get(window));
        } catch (e) {
            // the window is gone, and its handlers with it
        }
        pendingShown.delete(window);
    }

    // Sends a window to the workspace of that index (-1: all of them); false when there is no
    // such workspace.
    function sendToWorkspace(w, index) {
        if (index === -1) {
            if (!w.is_on_all_workspaces()) w.stick();
            return true;
        }
        if (index < 0 || index >= global.workspace_manager.get_n_workspaces()) return false;
        if (w.is_on_all_workspaces()) w.unstick();
        w.change_workspace_by_index(index, false);
        return true;
    }

    // Releases what keeps a window from taking a frame, sends it to the workspace the move names
    // (else brings it to the active one), places it, then gives it the state the move asks for.
    // Placing: move_frame first, since an X client whose size hints change its size keeps its
    // old position when only move_resize_frame is asked. As the user would (user_op), so that
    // the constraints let a window straddle two monitors.
    function move(moves) {
        var found = byId(moves.map(function (m) { return m.id; }));
        var active = global.workspace_manager.get_active_workspace();
        return {
            moved: moves.map(function (m) {
                var w = found[String(m.id)];
                if (!w || !isListed(w) || ![m.x, m.y, m.width, m.height].every(Number.isFinite))
                    return { id: String(m.id), found: false };
                var before = frameOf(w);
                if (w.is_fullscreen()) w.unmake_fullscreen();
                if (w.get_maximized() !== 0) w.unmaximize(Meta.MaximizeFlags.BOTH);
                if (w.minimized) w.unminimize();
                var state = m.state !== null && typeof m.state === "object" ? m.state : {};
                var sent = typeof state.desktop === "number" && sendToWorkspace(w, state.desktop);
                if (!sent && !isOnActiveWorkspace(w)) w.change_workspace(active);
                var x = Math.round(m.x), y = Math.round(m.y), width = Math.round(m.width), height = Math.round(m.height);
                var flags = (state.maximizedHorizontally === true ? Meta.MaximizeFlags.HORIZONTAL : 0) |
                    (state.maximizedVertically === true ? Meta.MaximizeFlags.VERTICAL : 0);
                var place = function () {
                    w.move_frame(true, x, y);
                    w.move_resize_frame(true, x, y, width, height);
                    if (state.fullScreen === true) w.make_fullscreen();
                    else if (flags !== 0) w.maximize(flags);
                };
                place();
                againWhenShown(w, place);
                return { id: String(m.id), found: true, before: before };
            })
        };
    }

    // Raises the windows in this order, bottom first; the focus stays where it is.
    function restack(ids) {
        var found = byId(ids);
        var raised = 0;
        ids.forEach(function (id) {
            var w = found[String(id)];
            if (!w || !isListed(w)) return;
            w.raise();
            ++raised;
        });
        return { restacked: raised };
    }

    function frames(ids) {
        var found = byId(ids);
        var result = {};
        Object.keys(found).forEach(function (id) {
            if (found[id]) result[id] = frameOf(found[id]);
        });
        return { frames: result };
    }

    // A window of the program itself (its panel, which a Wayland client cannot place): the
    // window of the caller's pid whose title begins with the asked one, its top left corner to
    // the point, its size kept. Other programs' windows are not placed this way.
    function place(request, callerPid) {
        if (request.pid !== callerPid) return { placed: false };
        var w = null;
        windows().forEach(function (candidate) {
            if (candidate.get_pid() === request.pid && request.title !== "" &&
                String(candidate.get_title() || "").indexOf(request.title) === 0) w = candidate;
        });
        if (!w) return { placed: false };
        var x = Math.round(request.x), y = Math.round(request.y);
        w.move_frame(true, x, y);
        againWhenShown(w, function () { w.move_frame(true, x, y); });
        return { placed: true, frame: frameOf(w) };
    }

    function handle(text, callerPid) {
        var request;
        try {
            request = JSON.parse(text);
        } catch (e) {
            return "";
        }
        if (!request || typeof request !== "object" || typeof request.id !== "number") return "";
        var reply;
        if (request.op === "list") reply = list();
        else if (request.op === "move" && Array.isArray(request.moves)) reply = move(request.moves);
        else if (request.op === "frames" && Array.isArray(request.ids)) reply = frames(request.ids);
        else if (request.op === "restack" && Array.isArray(request.ids)) reply = restack(request.ids);
        else if (request.op === "place" && typeof request.pid === "number" && typeof request.title === "string" &&
                 typeof request.x === "number" && typeof request.y === "number") reply = place(request, callerPid);
        else return "";
        reply.id = request.id;
        return JSON.stringify(reply);
    }

    function slotKey(slot) {
        return "slot-" + slot;
    }

    // Every slot is a keybinding of GNOME Shell's over its key of our schema, for as long as the
    // extension runs; a slot is bound and cleared by its key's value, which the window manager
    // follows at once.
    function addSlot(slot) {
        Main.wm.addKeybinding(slotKey(slot), settings, Meta.KeyBindingFlags.NONE,
            Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP,
            function () { emit("ShortcutPressed", new GLib.Variant("(u)", [slot])); });
    }

    function addSlots() {
        for (var slot = 0; slot < shortcutSlots; ++slot) {
            settings.set_strv(slotKey(slot), []);
            addSlot(slot);
        }
    }

    function removeSlots() {
        for (var slot = 0; slot < shortcutSlots; ++slot) {
            Main.wm.removeKeybinding(slotKey(slot));
            settings.set_strv(slotKey(slot), []);
        }
    }

    // Binds a slot to an accelerator in GTK's form ("<Shift><Super>1"); an empty one clears it.
    // Answers false when GNOME refuses the combination: not understood, or taken by another
    // binding. The window manager rebuilds its table of combinations in an idle callback after
    // a keybinding is added or removed; until then a combination a slot has just let go of still
    // reads as taken, so a refusal in that time is checked again once the table is rebuilt.
    function setShortcut(slot, accelerator, answer) {
        if (slot >= shortcutSlots) return answer(false);
        if (settings.get_strv(slotKey(slot)).length > 0) {
            // The window manager reads a changed setting a little later: the slot, removed and
            // added again, lets go of its combination now.
            settings.set_strv(slotKey(slot), []);
            Main.wm.removeKeybinding(slotKey(slot));
            addSlot(slot);
            bindingsChanged();
        }
        if (accelerator === "") return answer(true);
        var check = function (again) {
            for (var other = 0; other < shortcutSlots; ++other) {
                if (settings.get_strv(slotKey(other)).indexOf(accelerator) >= 0) return answer(false);
            }
            // grab_accelerator says whether the combination is free (and understood).
            var probe = global.display.grab_accelerator(accelerator, Meta.KeyBindingFlags.NONE);
            if (probe === Meta.KeyBindingAction.NONE) {
                if (again && rebuildPending)
                    return afterRebuild.push(function (enabled) {
                        try {
                            if (enabled) check(false);
                            else answer(false);
                        } catch (e) {
                            answer(false);
                        }
                    });
                return answer(false);
            }
            global.display.ungrab_accelerator(probe);
            settings.set_strv(slotKey(slot), [accelerator]);
            answer(true);
        };
        check(true);
    }

    // After the window manager's own idle callback (at a higher priority) has rebuilt its table.
    function bindingsChanged() {
        if (rebuildPending) return;
        rebuildPending = GLib.idle_add(GLib.PRIORITY_LOW, function () {
            rebuildPending = 0;
            afterRebuild.splice(0).forEach(function (then) { then(true); });
            return GLib.SOURCE_REMOVE;
        });
    }

    function methodCall(connection, sender, path, iface, method, parameters, invocation) {
        var callerPid = allowedCaller(connection, sender);
        if (!callerPid) {
            invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied",
                "only Layout Vantrel's own programs may use this object");
            return;
        }
        try {
            if (method === "Version") {
                invocation.return_value(new GLib.Variant("(us)", [bridgeVersion, String(env.shellVersion)]));
            } else if (method === "Request") {
                invocation.return_value(new GLib.Variant("(s)", [handle(parameters.deep_unpack()[0], callerPid)]));
            } else if (method === "SetShortcut") {
                var args = parameters.deep_unpack();
                setShortcut(args[0], args[1], function (accepted) {
                    invocation.return_value(new GLib.Variant("(b)", [accepted]));
                });
            } else {
                invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", "no method " + method);
            }
        } catch (e) {
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", String(e));
        }
    }

    return {
        enable: function () {
            var info = Gio.DBusNodeInfo.new_for_xml(interfaceXml).lookup_interface(interfaceName);
            exported = Gio.DBus.session.register_object(objectPath, info, methodCall, null, null);
            addSlots();
            windows().forEach(follow);
            connect(global.display, "window-created", function (display, w) {
                follow(w);
                windowsChanged();
            });
            connect(global.workspace_manager, "active-workspace-changed", windowsChanged);
            connect(Main.layoutManager, "monitors-changed", function () { emit("MonitorsChanged"); });
        },
        disable: function () {
            removeSlots();
            // Tells a running program that the bridge is gone, before the object goes.
            emit("Stopped");
            connections.forEach(function (c) { c[0].disconnect(c[1]); });
            connections = [];
            Array.from(windowHandlers.keys()).forEach(forget);
            Array.from(pendingShown.keys()).forEach(forgetShown);
            if (changedPending) GLib.source_remove(changedPending);
            changedPending = 0;
            if (rebuildPending) GLib.source_remove(rebuildPending);
            rebuildPending = 0;
            // Calls still waiting are answered as the bridge goes: refused.
            afterRebuild.splice(0).forEach(function (then) { then(false); });
            if (exported) Gio.DBus.session.unregister_object(exported);
            exported = null;
            allowedSenders.clear();
        }
    };
}
