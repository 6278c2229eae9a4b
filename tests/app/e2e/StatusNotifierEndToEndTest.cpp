// The tray application under a StatusNotifierItem host: the real layout-vantrel under Xvfb +
// Openbox with a private session bus on which this test is the watcher and the host, as a panel
// would be. It reads the item's properties and calls Activate(x, y) and ContextMenu(x, y) with
// places far from the pointer, so that only the place the host passes can put the panel and the
// menu there, and it reads and clicks the menu the item exports (com.canonical.dbusmenu).
#include "tests/app/e2e/QtSessionBus.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

// The watcher of the protocol, and the host's announcement through it.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    // Each item as its service name and object path.
    struct Item {
        QString service;
        QString path;
    };
    std::vector<Item> items;
    bool hostRegistered = true;
    // How many registrations to refuse, and how many were.
    int refusals = 0;
    int refused = 0;

    QStringList registeredItems() const
    {
        QStringList names;
        for (const Item& item : items)
            names << item.service + item.path;
        return names;
    }
    bool isHostRegistered() const { return hostRegistered; }
    int protocolVersion() const { return 0; }

    void announceHost()
    {
        hostRegistered = true;
        emit StatusNotifierHostRegistered();
    }

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath)
    {
        if (refusals > 0) {
            --refusals;
            ++refused;
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused by the test"));
            return;
        }
        // Some items register an object path, meaning the sender's own connection.
        const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
        items.push_back({isPath ? message().service() : serviceOrPath,
                         isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem")});
        emit StatusNotifierItemRegistered(serviceOrPath);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

// One event of dbusmenu's EventGroup, (isvu), as a host writes it.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace vantrel::testing

Q_DECLARE_METATYPE(vantrel::testing::MenuEvent)

namespace vantrel::testing {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One picture of IconPixmap.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

std::vector<Pixmap> readPixmaps(const QVariant& value)
{
    std::vector<Pixmap> pixmaps;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
        argument.endStructure();
        pixmaps.push_back(pixmap);
    }
    argument.endArray();
    return pixmaps;
}

class StatusNotifierEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        home_.emplace("vantrel-sni");
        home_->skipFirstRun();
        const fs::path socket = *home_ / "bus";
        address_ = QtSessionBus::addressOf(socket);
        environment_ = withVariables(home_->environment(desktop_->environment()),
                                    {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"LANG", "C.UTF-8"}});
        session_.emplace(socket, environment_, *home_ / "dbus.log", QStringLiteral("vantrel-sni-test"));
        ASSERT_TRUE(session_->connected()) << readFile(*home_ / "dbus.log");
        bus_ = &session_->connection();
        ASSERT_TRUE(bus_->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                                        QDBusConnection::ExportAllContents));
        ASSERT_TRUE(bus_->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        // The pointer far from every place the host will name.
        run({"xdotool", "mousemove", "100", "900"});
    }

    void TearDown() override
    {
        app_.reset();
        tray_.reset();
        if (bus_)
            bus_->unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        bus_ = nullptr;
        session_.reset();
        desktop_.reset();
        if (HasFailure())
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
        home_.reset();
    }

    ProcessResult run(const std::vector<std::string>& argv) { return runProcess(argv, environment_); }

    void startApp()
    {
        app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                              (*home_ / "app.log").string());
    }

    std::vector<WindowGeometry> appWindows() { return visibleWindowsOfClass("layout-vantrel", environment_); }

    std::optional<WindowGeometry> panel()
    {
        return panelAmong(appWindows());
    }

    std::optional<WindowGeometry> menu()
    {
        for (const WindowGeometry& g : appWindows())
            if (g.width > 64 && g.width != 280 && g.height < 200)
                return g;
        return std::nullopt;
    }

    std::optional<WindowGeometry> embeddedIcon()
    { return trayIconAmong(appWindows()); }

    // Calls a method of the registered item without waiting for it (the test keeps answering
    // the bus meanwhile); the calls arrive in the order they are sent.
    QDBusPendingCall callItem(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(watcher_.items.front().service, watcher_.items.front().path,
                                                           QStringLiteral("org.kde.StatusNotifierItem"), method);
        call.setArguments(arguments);
        return bus_->asyncCall(call);
    }

    struct MenuEntry {
        int id = 0;
        std::string label;
        bool separator = false;
        // The "shortcut" property, each key of the combination, joined with "+".
        std::string shortcut;
    };

    // The top level of the item's exported menu (com.canonical.dbusmenu GetLayout).
    std::vector<MenuEntry> menuLayout(const QString& path)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(watcher_.items.front().service, path,
                                                          QStringLiteral("com.canonical.dbusmenu"),
                                                          QStringLiteral("GetLayout"));
        get << 0 << -1 << QStringList();
        QDBusPendingCall pending = bus_->asyncCall(get);
        if (!pumpUntil([&] { return pending.isFinished(); }) || pending.isError())
            return {};
        // (ia{sv}av): the root, its children each in a variant.
        std::vector<MenuEntry> entries;
        const auto root = pending.reply().arguments().value(1).value<QDBusArgument>();
        int rootId = 0;
        QVariantMap rootProperties;
        root.beginStructure();
        root >> rootId >> rootProperties;
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant childVariant;
            root >> childVariant;
            const auto child = childVariant.variant().value<QDBusArgument>();
            MenuEntry entry;
            QVariantMap properties;
            child.beginStructure();
            child >> entry.id >> properties;
            child.endStructure();
            entry.label = properties.value(QStringLiteral("label")).toString().toStdString();
            entry.separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
            if (properties.contains(QStringLiteral("shortcut"))) {
                for (const QStringList& keys : qdbus_cast<QList<QStringList>>(properties.value(QStringLiteral("shortcut"))))
                    entry.shortcut += keys.join(QLatin1Char('+')).toStdString();
            }
            entries.push_back(entry);
        }
        root.endArray();
        root.endStructure();
        return entries;
    }

    // A call of the exported menu's interface; its reply, or an error.
    QDBusMessage callMenu(const QString& path, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(watcher_.items.front().service, path,
                                                           QStringLiteral("com.canonical.dbusmenu"), method);
        call.setArguments(arguments);
        QDBusPendingCall pending = bus_->asyncCall(call);
        pumpUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // A click on an entry of the exported menu, as a host sends it: alone (Event), or in a group
    // as libdbusmenu sends it (EventGroup), here beside a click on an entry that is not there.
    // The group's answer: the ids the menu did not know.
    QList<int> menuClick(const QString& path, int id, bool grouped)
    {
        if (!grouped) {
            callMenu(path, QStringLiteral("Event"),
                     {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
            return {};
        }
        const QList<MenuEvent> events{{id, QStringLiteral("clicked"), QDBusVariant(0), 0u},
                                      {9999, QStringLiteral("clicked"), QDBusVariant(0), 0u}};
        const QDBusMessage reply = callMenu(path, QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qdbus_cast<QList<int>>(reply.arguments().value(0));
    }

    // All properties of the item, after every call sent before.
    QVariantMap itemProperties()
    {
        QDBusMessage getAll = QDBusMessage::createMethodCall(watcher_.items.front().service, watcher_.items.front().path,
                                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("GetAll"));
        getAll << QStringLiteral("org.kde.StatusNotifierItem");
        QDBusPendingCall pending = bus_->asyncCall(getAll);
        if (!pumpUntil([&] { return pending.isFinished(); }) || pending.isError())
            return {};
        return qdbus_cast<QVariantMap>(pending.reply().arguments().value(0).value<QDBusArgument>());
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::string address_;
    std::vector<std::string> environment_;
    std::optional<QtSessionBus> session_;
    QDBusConnection* bus_ = nullptr;
    TestWatcher watcher_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<ChildProcess> app_;
};

// The item registers once, offers its symbolic icon by name and as pixmaps, and opens the panel
// and the menu where the host says: a double click leaves the panel open, a second launch opens
// it at the same place. The menu is also exported for hosts that show it themselves; its
// パネルを開く opens the panel, its 終了 ends the application.
TEST_F(StatusNotifierEndToEnd, PanelAndMenuOpenWhereTheHostSays)
{
    startApp();
    ASSERT_TRUE(pumpUntil([&] { return !watcher_.items.empty(); }, 20s)) << "the item did not register";

    const QVariantMap properties = itemProperties();
    EXPECT_EQ(properties.value(QStringLiteral("Id")).toString(), QStringLiteral("layout-vantrel"));
    EXPECT_EQ(properties.value(QStringLiteral("Title")).toString(), QStringLiteral("Layout Vantrel"));
    EXPECT_EQ(properties.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(properties.value(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(properties.value(QStringLiteral("IconName")).toString(), QStringLiteral("layout-vantrel-symbolic"));
    ASSERT_TRUE(properties.contains(QStringLiteral("ItemIsMenu")));
    EXPECT_FALSE(properties.value(QStringLiteral("ItemIsMenu")).toBool());
    const QString menuPath = properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    EXPECT_EQ(menuPath, QStringLiteral("/MenuBar"));
    const std::vector<Pixmap> pixmaps = readPixmaps(properties.value(QStringLiteral("IconPixmap")));
    ASSERT_FALSE(pixmaps.empty());
    for (const Pixmap& pixmap : pixmaps) {
        SCOPED_TRACE(pixmap.width);
        EXPECT_EQ(pixmap.width, pixmap.height);
        ASSERT_EQ(pixmap.bytes.size(), qsizetype(pixmap.width) * pixmap.height * 4);
        // ARGB in network order: some pixel of the drawing is opaque.
        bool opaque = false;
        for (qsizetype i = 0; i < pixmap.bytes.size(); i += 4)
            opaque = opaque || static_cast<unsigned char>(pixmap.bytes[i]) == 0xff;
        EXPECT_TRUE(opaque);
    }

    // A double click: the host sends two activations. The panel opens below the place it names
    // and stays open.
    callItem(QStringLiteral("Activate"), {1500, 30});
    callItem(QStringLiteral("Activate"), {1500, 30});
    std::optional<WindowGeometry> shown;
    ASSERT_TRUE(pumpUntil([&] { return (shown = panel()).has_value(); })) << "the panel did not open";
    itemProperties(); // both activations have been handled
    shown = panel();
    ASSERT_TRUE(shown.has_value()) << "the second activation closed the panel";
    EXPECT_NEAR(shown->x, 1500, 2);
    EXPECT_GE(shown->y, 30);
    EXPECT_LE(shown->y, 40);
    EXPECT_EQ(watcher_.items.size(), 1u) << "a second item (Qt's own) was registered";
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(pumpUntil([&] { return !panel().has_value(); }, 5s)) << "Escape left the panel open";

    // A second launch opens the panel where the icon was clicked, not at the pointer.
    const ProcessResult second = run({LAYOUT_VANTREL_PATH});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    ASSERT_TRUE(pumpUntil([&] { return (shown = panel()).has_value(); })) << "the second launch opened no panel";
    EXPECT_NEAR(shown->x, 1500, 2);
    EXPECT_LE(shown->y, 40);
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(pumpUntil([&] { return !panel().has_value(); }, 5s));

    // A host without the menu protocol asks for the menu at a place: it pops there.
    callItem(QStringLiteral("ContextMenu"), {1200, 30});
    std::optional<WindowGeometry> popup;
    ASSERT_TRUE(pumpUntil([&] { return (popup = menu()).has_value(); })) << "no menu";
    EXPECT_NEAR(popup->x, 1200, 2);
    EXPECT_NEAR(popup->y, 30, 2);
    EXPECT_FALSE(panel().has_value());
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(pumpUntil([&] { return !menu().has_value(); }, 5s));

    // The same menu through the menu protocol, as Xfce's panel shows it: its entries, and a click
    // on each as hosts send it.
    const std::vector<MenuEntry> entries = menuLayout(menuPath);
    std::vector<std::string> labels;
    for (const MenuEntry& entry : entries)
        labels.push_back(entry.separator ? "-" : entry.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"パネルを開く", "-", "終了"}));
    ASSERT_EQ(entries.size(), 3u);
    // Before showing it, the host asks whether the menu wants updating; an id it does not hold
    // comes back as an error.
    const QDBusMessage aboutToShow =
        callMenu(menuPath, QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 9999})});
    ASSERT_EQ(aboutToShow.type(), QDBusMessage::ReplyMessage) << aboutToShow.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QList<int>>(aboutToShow.arguments().value(1)), QList<int>{9999});
    EXPECT_EQ(menuClick(menuPath, entries[0].id, true), QList<int>{9999});
    ASSERT_TRUE(pumpUntil([&] { return (shown = panel()).has_value(); })) << "パネルを開く opened no panel";
    EXPECT_NEAR(shown->x, 1500, 2);
    run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(pumpUntil([&] { return !panel().has_value(); }, 5s));
    menuClick(menuPath, entries[2].id, false);
    EXPECT_TRUE(pumpUntil([&] { return !app_->running(); })) << "終了 did not end the application";
}

// The menu lists the layouts saved for the displays connected now, then the others, each with
// its shortcut as the protocol spells it and its name as written; a click applies the layout.
// When the layouts change the host is told, and a click sent for an entry of the menu it showed
// before reaches nothing rather than another layout.
TEST_F(StatusNotifierEndToEnd, TheMenuAppliesTheLayoutsWithTheirShortcutsShown)
{
    const core::Rect editorFrame{60, 80, 700, 500};
    const auto editor = desktop_->createWindow({.wmClass = "Editor", .pid = 5401, .title = "notes.txt", .frame = editorFrame});
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {VANTRELCTL_PATH, "save", "Desk"}, {VANTRELCTL_PATH, "shortcut", "Desk", "ctrl+alt+d"},
             {VANTRELCTL_PATH, "save", "A_b & c"}}) {
        const ProcessResult done = run(command);
        ASSERT_EQ(done.exitCode, 0) << done.out << done.err;
    }
    // A layout of other displays, written before the others.
    const fs::path file = *home_ / "data/Vantrel/workspaces.json";
    std::string stored = readFile(file);
    ASSERT_EQ(stored.front(), '[');
    stored.insert(1, R"({"displaySignature":["elsewhere"],"name":"Elsewhere","windows":[]},)");
    std::ofstream(file) << stored;
    ASSERT_TRUE(desktop_->moveTo(editor, {400, 300, 500, 400}));

    startApp();
    ASSERT_TRUE(pumpUntil([&] { return !watcher_.items.empty(); }, 20s)) << "the item did not register";
    const QString menuPath = QStringLiteral("/MenuBar");
    std::vector<MenuEntry> entries = menuLayout(menuPath);
    std::vector<std::string> shown;
    for (const MenuEntry& entry : entries)
        shown.push_back(entry.separator ? "-" : entry.label + (entry.shortcut.empty() ? "" : " " + entry.shortcut));
    EXPECT_EQ(shown, (std::vector<std::string>{"Desk Control+Alt+d", "A__b & c", "-", "Elsewhere", "-", "パネルを開く", "-",
                                               "終了"}));
    ASSERT_EQ(entries.size(), 8u);

    // The list changes (Elsewhere goes): the old ids no longer reach any entry.
    const int oldElsewhere = entries[3].id;
    const ProcessResult deleted = run({VANTRELCTL_PATH, "delete", "Elsewhere"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    ASSERT_TRUE(pumpUntil([&] { return menuLayout(menuPath).size() == 6u; })) << "the menu kept Elsewhere";
    const QDBusMessage stale = callMenu(menuPath, QStringLiteral("Event"),
                                        {oldElsewhere, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(stale.type(), QDBusMessage::ErrorMessage);
    EXPECT_NE(desktop_->frameOf(editor), editorFrame);

    entries = menuLayout(menuPath);
    ASSERT_EQ(entries[0].label, "Desk");
    menuClick(menuPath, entries[0].id, false);
    EXPECT_TRUE(VirtualDesktop::waitUntil([&] { return desktop_->frameOf(editor) == editorFrame; }, 10s))
        << "clicking Desk did not apply it";
    EXPECT_TRUE(app_->running());
}

// A watcher that refuses the item: the application falls back to Qt's tray icon, which asks the
// watcher again, and keeps running.
TEST_F(StatusNotifierEndToEnd, ARefusedItemFallsBackToQtsIcon)
{
    watcher_.refusals = 1;
    startApp();
    ASSERT_TRUE(pumpUntil([&] { return watcher_.refused == 1; }, 20s)) << "no registration";
    EXPECT_TRUE(pumpUntil([&] { return !watcher_.items.empty(); }, 20s)) << "no second registration";
    EXPECT_EQ(watcher_.items.size(), 1u);
    EXPECT_TRUE(app_->running());
}

// Hosts send places in the screen's pixels; at scale 2 the panel (twice as wide) still opens at
// the place sent, not at half or twice of it.
TEST_F(StatusNotifierEndToEnd, ScaledScreenOpensThePanelAtThePlaceSent)
{
    environment_ = withVariables(environment_, {{"QT_SCALE_FACTOR", "2"}});
    startApp();
    ASSERT_TRUE(pumpUntil([&] { return !watcher_.items.empty(); }, 20s)) << "the item did not register";
    callItem(QStringLiteral("Activate"), {1300, 30});
    std::optional<WindowGeometry> shown;
    ASSERT_TRUE(pumpUntil([&] {
        for (const WindowGeometry& g : appWindows())
            if (g.width == 560 && g.height > 200)
                shown = g;
        return shown.has_value();
    })) << "the panel did not open";
    EXPECT_NEAR(shown->x, 1300, 4);
    EXPECT_GE(shown->y, 30);
    EXPECT_LE(shown->y, 50);
}

// Without a host the icon goes to the XEmbed tray and no item is registered; when a host
// announces itself later, the icon moves to it, and back to the XEmbed tray when the host ends.
TEST_F(StatusNotifierEndToEnd, XEmbedUntilAHostAppears)
{
    watcher_.hostRegistered = false;
    tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                   "--widthtype", "request", "--height", "24",
                                                                   "--SetDockType", "true"},
                                          environment_, (*home_ / "trayer.log").string());
    startApp();
    ASSERT_TRUE(pumpUntil([&] { return embeddedIcon().has_value(); }, 20s)) << "no icon in the XEmbed tray";
    EXPECT_TRUE(watcher_.items.empty());

    watcher_.announceHost();
    ASSERT_TRUE(pumpUntil([&] { return !watcher_.items.empty(); })) << "the item did not register with the new host";
    EXPECT_TRUE(pumpUntil([&] { return !embeddedIcon().has_value(); })) << "the XEmbed icon stayed";
    EXPECT_EQ(watcher_.items.size(), 1u);

    // The host's panel ends: the icon goes back to the XEmbed tray.
    ASSERT_TRUE(bus_->unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(pumpUntil([&] { return embeddedIcon().has_value(); }, 20s)) << "no icon after the host ended";
}

} // namespace
} // namespace vantrel::testing

int main(int argc, char** argv)
{
    // The watcher lives on Qt's event loop.
    QCoreApplication application(argc, argv);
    qDBusRegisterMetaType<vantrel::testing::MenuEvent>();
    qDBusRegisterMetaType<QList<vantrel::testing::MenuEvent>>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "StatusNotifierEndToEndTest.moc"
