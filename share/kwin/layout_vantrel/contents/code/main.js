// Layout Vantrel's door into KWin: lists and places windows on the program's behalf. The program
// loads this script over D-Bus and unloads it when it ends; the script asks the program for work
// by calling its Next method, which answers once there is a request. One script serves KWin 5.27
// and 6: where their scripting interfaces differ it looks at what the workspace offers.
var vantrelService = "org.layoutvantrel.LayoutVantrel";
var vantrelPath = "/LayoutVantrel/KWin";
var vantrelInterface = "org.layoutvantrel.KWinScript";

// A list KWin hands to the script (a string list, a list of desktops): JavaScript sees a
// sequence with a length, not always an Array.
function listOf(value) {
    return value !== null && typeof value === "object" && typeof value.length === "number"
        ? Array.prototype.slice.call(value) : [];
}

// The parts of the scripting interface that differ between KWin 5.27 and 6.
function kwinFlavour(ws) {
    var six = typeof ws.windowList === "function";
    // 5.27: the current desktop is a number, and so is a window's `desktop` (-1: all desktops);
    // 6: desktops are objects and a window lists its own (empty: all desktops).
    var desktopObjects = function () { return typeof ws.currentDesktop === "object" && ws.currentDesktop !== null; };
    // Where a desktop object stands in the workspace's order (KWin 6); -1 when it is not there.
    function indexOfDesktop(desktop) {
        var all = listOf(ws.desktops);
        for (var i = 0; i < all.length; ++i) {
            if (all[i] === desktop || String(all[i].id) === String(desktop.id)) return i;
        }
        return -1;
    }
    return {
        version: six ? 6 : 5,
        windows: function () { return six ? ws.windowList() : ws.clientList(); },
        currentDesktopKey: function () {
            return desktopObjects() ? String(ws.currentDesktop.id) : String(ws.currentDesktop);
        },
        desktopsOf: function (w) {
            if (w.onAllDesktops) return [];
            if (desktopObjects()) {
                return listOf(w.desktops).map(function (d) { return String(d.id); });
            }
            return typeof w.desktop === "number" && w.desktop > 0 ? [String(w.desktop)] : [];
        },
        bringToCurrentDesktop: function (w) {
            if (desktopObjects()) w.desktops = [ws.currentDesktop];
            else w.desktop = ws.currentDesktop;
        },
        // The desktop a window is on, counted from 0 in the workspace's order; -1: all desktops.
        desktopIndexOf: function (w) {
            if (w.onAllDesktops) return -1;
            if (desktopObjects()) {
                var own = listOf(w.desktops)[0];
                return own ? indexOfDesktop(own) : -1;
            }
            return typeof w.desktop === "number" && w.desktop > 0 ? w.desktop - 1 : -1;
        },
        currentDesktopIndex: function () {
            if (!desktopObjects()) return typeof ws.currentDesktop === "number" ? ws.currentDesktop - 1 : 0;
            return Math.max(indexOfDesktop(ws.currentDesktop), 0);
        },
        // Sends a window to the desktop of that index (-1: all desktops); false when there is no
        // such desktop.
        sendToDesktop: function (w, index) {
            if (index === -1) {
                w.onAllDesktops = true;
                return true;
            }
            if (desktopObjects()) {
                var desktops = listOf(ws.desktops);
                if (index >= desktops.length) return false;
                w.desktops = [desktops[index]];
                return true;
            }
            if (typeof ws.desktops !== "number" || index >= ws.desktops) return false;
            w.desktop = index + 1;
            return true;
        },
        activeWindow: function () { return six ? ws.activeWindow : ws.activeClient; },
        activate: function (w) {
            if (six) ws.activeWindow = w;
            else ws.activeClient = w;
        },
        outputOf: function (w) {
            if (six && w.output && typeof w.output.name === "string") return w.output.name;
            return typeof w.screen === "number" ? String(w.screen) : "";
        },
        addedSignal: six ? ws.windowAdded : ws.clientAdded,
        removedSignal: six ? ws.windowRemoved : ws.clientRemoved
    };
}

function frameOf(w) {
    var g = w.frameGeometry;
    return { x: g.x, y: g.y, width: g.width, height: g.height };
}

function sameFrame(a, b) {
    return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

// Everything the program may ask for, over a workspace (KWin's, or a test's stand-in).
// `maximized` remembers what 5.27's maximize signal said; 6 has the window's maximizeMode.
function makeHandler(ws) {
    var kwin = kwinFlavour(ws);
    var maximized = {};
    if (ws.clientMaximizeSet && typeof ws.clientMaximizeSet.connect === "function") {
        ws.clientMaximizeSet.connect(function (w, horizontally, vertically) {
            maximized[String(w.internalId)] = { horizontally: !!horizontally, vertically: !!vertically };
        });
    }

    // Along which axes a window is maximised.
    function maximizedAxes(w) {
        // KWin's MaximizeMode: 1 vertically, 2 horizontally, 3 both.
        if (typeof w.maximizeMode === "number")
            return { horizontally: (w.maximizeMode & 2) !== 0, vertically: (w.maximizeMode & 1) !== 0 };
        var id = String(w.internalId);
        if (id in maximized) return maximized[id];
        // Maximised before this script was loaded: the window fills the maximize area.
        var filled = typeof ws.clientArea === "function" && typeof KWin !== "undefined" &&
            KWin.MaximizeArea !== undefined && sameFrame(frameOf(w), ws.clientArea(KWin.MaximizeArea, w));
        return { horizontally: filled, vertically: filled };
    }

    function isMaximized(w) {
        var axes = maximizedAxes(w);
        return axes.horizontally || axes.vertically;
    }

    function isListed(w) {
        return w.normalWindow && !w.specialWindow && !w.deleted;
    }

    function onCurrentActivity(w) {
        var activities = w.activities;
        if (!activities || activities.length === 0 || !ws.currentActivity) return true;
        return activities.indexOf(ws.currentActivity) >= 0;
    }

    function hasActivity(id) {
        return typeof id === "string" && id !== "" && listOf(ws.activities).indexOf(id) >= 0;
    }

    // The one activity a window is on; "" for all of them; nothing where KWin runs without them.
    function activityOf(w) {
        if (!ws.currentActivity || !hasActivity(ws.currentActivity)) return undefined;
        var activities = listOf(w.activities);
        return activities.length > 0 ? String(activities[0]) : "";
    }

    function describe(w, current) {
        var desktops = kwin.desktopsOf(w);
        var onDesktop = desktops.length === 0 || desktops.indexOf(current) >= 0;
        var axes = maximizedAxes(w);
        return {
            id: String(w.internalId),
            appId: String(w.desktopFileName || ""),
            resourceClass: String(w.resourceClass || ""),
            title: String(w.caption || ""),
            pid: typeof w.pid === "number" ? w.pid : 0,
            frame: frameOf(w),
            output: kwin.outputOf(w),
            desktops: desktops,
            minimized: !!w.minimized,
            maximized: axes.horizontally || axes.vertically,
            maximizedHorizontally: axes.horizontally,
            maximizedVertically: axes.vertically,
            fullScreen: !!w.fullScreen,
            desktop: kwin.desktopIndexOf(w),
            activity: activityOf(w),
            stacking: typeof w.stackingOrder === "number" ? w.stackingOrder : undefined,
            // Windows of another activity count as windows of another desktop.
            onCurrentDesktop: onDesktop && onCurrentActivity(w)
        };
    }

    function findWindows(ids) {
        var wanted = {};
        ids.forEach(function (id) { wanted[id] = null; });
        kwin.windows().forEach(function (w) {
            var id = String(w.internalId);
            if (id in wanted) wanted[id] = w;
        });
        return wanted;
    }

    function list() {
        var current = kwin.currentDesktopKey();
        return {
            kwin: kwin.version,
            currentDesktop: kwin.currentDesktopIndex(),
            currentActivity: hasActivity(ws.currentActivity) ? String(ws.currentActivity) : undefined,
            windows: kwin.windows().filter(isListed).map(function (w) { return describe(w, current); })
        };
    }

    // Releases what keeps a window from taking a frame, sends it to the desktop and activity the
    // move names (else brings it to this desktop and activity), sets the frame, then gives it
    // the state the move asks for. Reports where each window stood before.
    function move(moves) {
        var found = findWindows(moves.map(function (m) { return String(m.id); }));
        var current = kwin.currentDesktopKey();
        return {
            moved: moves.map(function (m) {
                var w = found[String(m.id)];
                if (!w || !isListed(w)) return { id: String(m.id), found: false };
                var before = frameOf(w);
                if (w.fullScreen) w.fullScreen = false;
                if (isMaximized(w) && typeof w.setMaximize === "function") w.setMaximize(false, false);
                if (w.minimized) w.minimized = false;
                var state = m.state !== null && typeof m.state === "object" ? m.state : {};
                var desktops = kwin.desktopsOf(w);
                var sent = typeof state.desktop === "number" && kwin.sendToDesktop(w, state.desktop);
                if (!sent && desktops.length > 0 && desktops.indexOf(current) < 0) kwin.bringToCurrentDesktop(w);
                if (state.activity === "") w.activities = [];
                else if (hasActivity(state.activity)) w.activities = [state.activity];
                else if (!onCurrentActivity(w)) w.activities = [ws.currentActivity];
                w.frameGeometry = { x: m.x, y: m.y, width: m.width, height: m.height };
                if (state.fullScreen === true) w.fullScreen = true;
                else if ((state.maximizedHorizontally === true || state.maximizedVertically === true) &&
                         typeof w.setMaximize === "function")
                    w.setMaximize(state.maximizedVertically === true, state.maximizedHorizontally === true);
                return { id: String(m.id), found: true, before: before };
            })
        };
    }

    // Raises the windows in this order, bottom first. KWin 6 raises a window without touching the
    // focus; 5.27 only raises by activating, and activating raises. So there the window that had
    // the focus gets it back only when it is not one of the restacked windows: given back to one
    // of them, it would stand on top of the order just made; the top one keeps the focus instead.
    function restack(ids) {
        var found = findWindows(ids.map(String));
        var quiet = typeof ws.raiseWindow === "function";
        var focused = kwin.activeWindow();
        var raised = 0;
        var focusedRaised = false;
        ids.forEach(function (id) {
            var w = found[String(id)];
            if (!w || !isListed(w)) return;
            if (quiet) ws.raiseWindow(w);
            else kwin.activate(w);
            if (w === focused) focusedRaised = true;
            ++raised;
        });
        if (!quiet && focused && raised > 0 && !focusedRaised) kwin.activate(focused);
        return { restacked: raised };
    }

    function frames(ids) {
        var found = findWindows(ids.map(String));
        var result = {};
        Object.keys(found).forEach(function (id) {
            if (found[id]) result[id] = frameOf(found[id]);
        });
        return { frames: result };
    }

    // Places a window of the program itself (its panel, which Qt cannot place on Wayland): the
    // window of that pid whose caption begins with that title (the toolkit may add the
    // application's name after it), its top left corner at the point, its size kept.
    function place(request) {
        var w = null;
        kwin.windows().forEach(function (candidate) {
            if (candidate.pid === request.pid && !candidate.deleted && request.title !== "" &&
                String(candidate.caption || "").indexOf(request.title) === 0) w = candidate;
        });
        if (!w) return { placed: false };
        var g = w.frameGeometry;
        w.frameGeometry = { x: request.x, y: request.y, width: g.width, height: g.height };
        return { placed: true, frame: frameOf(w) };
    }

    // One request (the text the program answered Next with) to the text of its reply; empty for
    // a request that needs none. Anything that is not a request we know is answered with nothing.
    return function handle(text) {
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
                 typeof request.x === "number" && typeof request.y === "number") reply = place(request);
        else return "";
        reply.id = request.id;
        return JSON.stringify(reply);
    };
}

// Tells the program about windows that came, went, moved or were renamed, for its waits.
function watchWindows(ws, notify) {
    var kwin = kwinFlavour(ws);
    function follow(w) {
        ["frameGeometryChanged", "captionChanged"].forEach(function (name) {
            if (w[name] && typeof w[name].connect === "function") w[name].connect(notify);
        });
    }
    kwin.windows().forEach(follow);
    if (kwin.addedSignal) kwin.addedSignal.connect(function (w) { follow(w); notify(); });
    if (kwin.removedSignal) kwin.removedSignal.connect(function () { notify(); });
}

function isStop(text) {
    try {
        var request = JSON.parse(text);
        return !!request && request.op === "stop";
    } catch (e) {
        return false;
    }
}

// In KWin: ask for work, do it, hand the reply with the next question. A failed call (the
// program went away) ends the loop; the program loads the script again when it needs it.
if (typeof workspace !== "undefined" && typeof callDBus === "function") {
    var handle = makeHandler(workspace);
    var next = function (reply) {
        callDBus(vantrelService, vantrelPath, vantrelInterface, "Next", reply, function (request) {
            if (typeof request !== "string" || isStop(request)) return;
            next(handle(request));
        });
    };
    watchWindows(workspace, function () {
        callDBus(vantrelService, vantrelPath, vantrelInterface, "Changed");
    });
    next("");
}

if (typeof module !== "undefined") {
    module.exports = { makeHandler: makeHandler, kwinFlavour: kwinFlavour, watchWindows: watchWindows };
}
