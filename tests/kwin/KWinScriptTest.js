// The KWin script's own logic, run by node against stand-ins for the workspaces of KWin 5.27 and
// KWin 6 (whose scripting interface differs: windowList, desktop objects, maximizeMode, output).
// KWin 5.27 itself runs the script in the kwin.* tests; 6 cannot run here.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const script = require(process.argv[2] || "../../share/kwin/layout_vantrel/contents/code/main.js");

function signal() {
    const receivers = [];
    return { connect: (f) => receivers.push(f), emit: (...args) => receivers.forEach((f) => f(...args)) };
}

// A window as both versions show it; `six` adds what only KWin 6 has.
function window(fields, six) {
    const w = {
        internalId: fields.id,
        desktopFileName: fields.appId || "",
        resourceClass: fields.resourceClass || "",
        caption: fields.title || "",
        pid: fields.pid || 0,
        frameGeometry: fields.frame || { x: 0, y: 0, width: 100, height: 100 },
        normalWindow: fields.normalWindow !== false,
        specialWindow: !!fields.specialWindow,
        minimized: !!fields.minimized,
        fullScreen: !!fields.fullScreen,
        activities: fields.activities || [],
        onAllDesktops: !!fields.onAllDesktops,
        stackingOrder: fields.stackingOrder,
        frameGeometryChanged: signal(),
        captionChanged: signal(),
        released: [],
        setMaximize(vertically, horizontally) {
            this.released.push([vertically, horizontally]);
            if (six) this.maximizeMode = (vertically ? 1 : 0) | (horizontally ? 2 : 0);
        },
    };
    if (six) {
        w.desktops = fields.desktops || [];
        w.maximizeMode = fields.maximizeMode !== undefined ? fields.maximizeMode : fields.maximized ? 3 : 0;
        w.output = { name: fields.output || "Virtual-1" };
    } else {
        w.desktop = fields.desktop === undefined ? 1 : fields.desktop;
        w.screen = fields.screen || 0;
    }
    return w;
}

const desktop1 = { id: "d-one" };
const desktop2 = { id: "d-two" };
const desktop3 = { id: "d-three" };

function workspace527(windows) {
    return { clientList: () => windows, currentDesktop: 1, desktops: 3, currentActivity: "a-1",
             activities: ["a-1", "a-2"], activeClient: null,
             clientAdded: signal(), clientRemoved: signal(), clientMaximizeSet: signal() };
}

function workspace6(windows) {
    return { windowList: () => windows, currentDesktop: desktop1, desktops: [desktop1, desktop2, desktop3],
             currentActivity: "a-1", activities: ["a-1", "a-2"], activeWindow: null,
             windowAdded: signal(), windowRemoved: signal() };
}

function ask(handle, request) {
    const text = handle(JSON.stringify(request));
    return text === "" ? null : JSON.parse(text);
}

for (const six of [false, true]) {
    const name = six ? "KWin 6" : "KWin 5.27";
    const otherDesktop = six ? { desktops: [desktop2] } : { desktop: 2 };

    test(`${name}: lists normal windows with their desktop, activity and state`, () => {
        const windows = [
            window({ id: "{a}", appId: "org.gnome.TextEditor", resourceClass: "gnome-text-editor", title: "Notes",
                     pid: 40, frame: { x: 10, y: 20, width: 300, height: 200 } }, six),
            window({ id: "{b}", resourceClass: "XTerm", pid: 41, ...otherDesktop }, six),
            window({ id: "{c}", pid: 42, activities: ["a-2"] }, six),
            window({ id: "{d}", pid: 43, minimized: true, fullScreen: true, onAllDesktops: true }, six),
            window({ id: "{panel}", normalWindow: false }, six),
            window({ id: "{special}", specialWindow: true }, six),
        ];
        const ws = six ? workspace6(windows) : workspace527(windows);
        const reply = ask(script.makeHandler(ws), { id: 7, op: "list" });
        assert.equal(reply.id, 7);
        assert.equal(reply.kwin, six ? 6 : 5);
        assert.deepEqual(reply.windows.map((w) => w.id), ["{a}", "{b}", "{c}", "{d}"]);
        const [a, b, c, d] = reply.windows;
        assert.equal(a.appId, "org.gnome.TextEditor");
        assert.equal(b.appId, "");
        assert.equal(b.resourceClass, "XTerm");
        assert.deepEqual(a.frame, { x: 10, y: 20, width: 300, height: 200 });
        assert.equal(a.output, six ? "Virtual-1" : "0");
        assert.deepEqual([a.onCurrentDesktop, b.onCurrentDesktop, c.onCurrentDesktop, d.onCurrentDesktop],
                         [true, false, false, true]);
        assert.deepEqual([d.minimized, d.fullScreen, a.maximized], [true, true, false]);
        // KWin 6's stand-in windows list no desktop of their own: all desktops.
        const here = six ? -1 : 0;
        assert.deepEqual(reply.windows.map((w) => [w.desktop, w.activity]), [[here, ""], [1, ""], [here, "a-2"], [-1, ""]]);
    });

    test(`${name}: lists each axis of maximising and the stacking place`, () => {
        const windows = [
            window({ id: "{v}", maximizeMode: 1, stackingOrder: 4 }, six),
            window({ id: "{h}", maximizeMode: 2, stackingOrder: 2 }, six),
            window({ id: "{both}", maximizeMode: 3 }, six),
        ];
        const ws = six ? workspace6(windows) : workspace527(windows);
        const handle = script.makeHandler(ws);
        if (!six) {
            ws.clientMaximizeSet.emit(windows[0], false, true);
            ws.clientMaximizeSet.emit(windows[1], true, false);
            ws.clientMaximizeSet.emit(windows[2], true, true);
        }
        const listed = ask(handle, { id: 1, op: "list" }).windows;
        assert.deepEqual(listed.map((w) => [w.maximizedHorizontally, w.maximizedVertically, w.maximized]),
                         [[false, true, true], [true, false, true], [true, true, true]]);
        assert.deepEqual(listed.map((w) => w.stacking), [4, 2, undefined]);
    });

    test(`${name}: a move with a state sends the window to its desktop and activity, then maximises it`, () => {
        const maximize = window({ id: "{m}" }, six);
        const fullscreen = window({ id: "{f}", ...otherDesktop }, six);
        const everywhere = window({ id: "{e}", activities: ["a-2"] }, six);
        const nowhere = window({ id: "{n}", ...otherDesktop }, six);
        const ws = six ? workspace6([maximize, fullscreen, everywhere, nowhere]) : workspace527([maximize, fullscreen, everywhere, nowhere]);
        ask(script.makeHandler(ws), { id: 1, op: "move", moves: [
            { id: "{m}", x: 1, y: 2, width: 300, height: 200,
              state: { maximizedHorizontally: true, maximizedVertically: false, desktop: 2, activity: "a-2" } },
            { id: "{f}", x: 1, y: 2, width: 300, height: 200, state: { fullScreen: true } },
            { id: "{e}", x: 1, y: 2, width: 300, height: 200, state: { desktop: -1, activity: "" } },
            // A desktop or activity that is gone: the window comes here, as without a state.
            { id: "{n}", x: 1, y: 2, width: 300, height: 200, state: { desktop: 5, activity: "a-9" } },
        ] });
        assert.deepEqual(maximize.frameGeometry, { x: 1, y: 2, width: 300, height: 200 });
        assert.deepEqual(maximize.released, [[false, true]]);
        assert.deepEqual(maximize.activities, ["a-2"]);
        assert.deepEqual(six ? maximize.desktops : maximize.desktop, six ? [desktop3] : 3);
        assert.equal(fullscreen.fullScreen, true);
        assert.deepEqual(six ? fullscreen.desktops : fullscreen.desktop, six ? [desktop1] : 1);
        assert.deepEqual([everywhere.onAllDesktops, everywhere.activities], [true, []]);
        assert.deepEqual(six ? nowhere.desktops : nowhere.desktop, six ? [desktop1] : 1);
        assert.deepEqual(nowhere.activities, []);
    });

    test(`${name}: a restack raises the windows bottom first; the focus stays unless that breaks the order`, () => {
        // [focused window, what is raised, where the focus ends]
        const cases = [
            ["{b}", six ? ["{c}", "{a}"] : ["{c}", "{a}", "{b}"], "{b}"],
            // 5.27 activating the focused {c} again would put it above {a}: {a} keeps the focus.
            ["{c}", ["{c}", "{a}"], six ? "{c}" : "{a}"],
        ];
        for (const [focusedId, expectRaised, expectFocused] of cases) {
            const [a, b, c] = ["{a}", "{b}", "{c}"].map((id) => window({ id }, six));
            const byId = { "{a}": a, "{b}": b, "{c}": c };
            const ws = six ? workspace6([a, b, c]) : workspace527([a, b, c]);
            const raised = [];
            if (six) {
                ws.raiseWindow = (w) => raised.push(w.internalId);
                ws.activeWindow = byId[focusedId];
            } else {
                let active = byId[focusedId];
                Object.defineProperty(ws, "activeClient", { get: () => active, set: (w) => { raised.push(w.internalId); active = w; } });
            }
            const reply = ask(script.makeHandler(ws), { id: 1, op: "restack", ids: ["{c}", "{gone}", "{a}"] });
            assert.equal(reply.restacked, 2);
            assert.deepEqual(raised, expectRaised, `focused ${focusedId}`);
            assert.equal((six ? ws.activeWindow : ws.activeClient).internalId, expectFocused, `focused ${focusedId}`);
        }
    });

    test(`${name}: a move releases the window, brings it here and sets its frame`, () => {
        const w = window({ id: "{a}", pid: 40, minimized: true, fullScreen: true, maximized: true,
                           activities: ["a-2"], ...otherDesktop }, six);
        const ws = six ? workspace6([w]) : workspace527([w]);
        const handle = script.makeHandler(ws);
        if (!six)
            ws.clientMaximizeSet.emit(w, true, true);
        const reply = ask(handle, { id: 1, op: "move", moves: [{ id: "{a}", x: 5, y: 6, width: 700, height: 500 },
                                                                { id: "{gone}", x: 0, y: 0, width: 1, height: 1 }] });
        assert.deepEqual(reply.moved, [
            { id: "{a}", found: true, before: { x: 0, y: 0, width: 100, height: 100 } },
            { id: "{gone}", found: false },
        ]);
        assert.deepEqual([w.minimized, w.fullScreen], [false, false]);
        assert.deepEqual(w.released, [[false, false]]);
        if (six)
            assert.deepEqual(w.desktops, [desktop1]);
        else
            assert.equal(w.desktop, 1);
        assert.deepEqual(w.activities, ["a-1"]);
        assert.deepEqual(w.frameGeometry, { x: 5, y: 6, width: 700, height: 500 });
        const frames = ask(handle, { id: 2, op: "frames", ids: ["{a}", "{gone}"] });
        assert.deepEqual(frames, { id: 2, frames: { "{a}": { x: 5, y: 6, width: 700, height: 500 } } });
    });

    test(`${name}: a window on every desktop keeps them; one not maximised is not restored`, () => {
        const w = window({ id: "{a}", onAllDesktops: true, ...(six ? {} : { desktop: -1 }) }, six);
        const ws = six ? workspace6([w]) : workspace527([w]);
        ask(script.makeHandler(ws), { id: 1, op: "move", moves: [{ id: "{a}", x: 1, y: 2, width: 3, height: 4 }] });
        assert.equal(six ? w.desktops.length : w.desktop, six ? 0 : -1);
        assert.deepEqual(w.released, []);
    });

    test(`${name}: a place moves only the program's own window of that title, keeping its size`, () => {
        const panel = window({ id: "{p}", pid: 40, title: "Layout Vantrel panel — Layout Vantrel", normalWindow: false,
                               frame: { x: 0, y: 0, width: 280, height: 400 } }, six);
        const onboarding = window({ id: "{w}", pid: 40, title: "Layout Vantrel" }, six);
        const otherProgram = window({ id: "{o}", pid: 41, title: "Layout Vantrel panel" }, six);
        const all = [otherProgram, panel, onboarding];
        const ws = six ? workspace6(all) : workspace527(all);
        const handle = script.makeHandler(ws);
        const reply = ask(handle, { id: 3, op: "place", pid: 40, title: "Layout Vantrel panel", x: 900, y: 32 });
        assert.deepEqual(reply, { id: 3, placed: true, frame: { x: 900, y: 32, width: 280, height: 400 } });
        for (const untouched of [onboarding, otherProgram])
            assert.deepEqual(untouched.frameGeometry, { x: 0, y: 0, width: 100, height: 100 });
        assert.deepEqual(ask(handle, { id: 4, op: "place", pid: 40, title: "Other", x: 1, y: 1 }), { id: 4, placed: false });
        assert.deepEqual(ask(handle, { id: 5, op: "place", pid: 40, title: "", x: 1, y: 1 }), { id: 5, placed: false });
    });

    test(`${name}: the watch reports added, removed, moved and renamed windows`, () => {
        const w = window({ id: "{a}" }, six);
        const ws = six ? workspace6([w]) : workspace527([w]);
        let changes = 0;
        script.watchWindows(ws, () => ++changes);
        w.frameGeometryChanged.emit();
        w.captionChanged.emit();
        const added = window({ id: "{b}" }, six);
        (six ? ws.windowAdded : ws.clientAdded).emit(added);
        added.frameGeometryChanged.emit();
        (six ? ws.windowRemoved : ws.clientRemoved).emit(added);
        assert.equal(changes, 5);
    });
}

test("requests that are not ours are answered with nothing", () => {
    const handle = script.makeHandler(workspace527([window({ id: "{a}" }, false)]));
    for (const text of ["", "not json", "null", "[]", '{"op":"list"}', '{"id":"1","op":"list"}',
                        '{"id":1,"op":"delete"}', '{"id":1,"op":"move","moves":"all"}', '{"id":1,"op":"frames"}',
                        '{"id":1,"op":"place","pid":"40","title":"t","x":1,"y":1}', '{"id":1,"op":"place","pid":40,"x":1,"y":1}']) {
        assert.equal(handle(text), "", text);
    }
});
