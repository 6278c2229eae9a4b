/*
 * Publishes the tray icon as a StatusNotifierItem on the session bus. The adaptor turns the item's
 * stored state into D-Bus properties and turns the host's method calls into the item's signals.
 * setIcon and setToolTip store new state on the item and then emit the adaptor's change signals,
 * so hosts read the properties again. registerItem claims a per-process name, exports the object
 * and the menu, and then asks the watcher without waiting for its answer; unregisterItem undoes
 * the export and releases the name. The pixmap and tooltip structures travel through the streaming
 * operators, which the constructor registers before any property can be read.
 */
#include "app/tray/StatusNotifierItem.h"

#include "app/tray/DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QLoggingCategory>
#include <QtEndian>

namespace {

// One picture of an icon as the protocol sends it: ARGB32 in network byte order.
struct DBusPixmap {
    // Sizes in pixels; bytes holds width * height * 4 bytes, one 32-bit word per pixel.
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using DBusPixmapList = QList<DBusPixmap>;

// The tooltip: an icon (name and pixmaps), a title and a description.
struct DBusToolTip {
    QString iconName;
    DBusPixmapList pixmaps;
    QString title;
    QString description;
};

} // namespace

Q_DECLARE_METATYPE(DBusPixmap)
Q_DECLARE_METATYPE(DBusToolTip)

namespace {

// Marshalled as the structure (iiay). The field order must match the reading operator below, or a
// round trip would scramble the fields.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

// Marshalled as (sa(iiay)ss): the icon name, the pixmap list, the title and the description, in
// this order.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

Q_LOGGING_CATEGORY(lcNotifierItem, "vantrel.tray.sni")

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
// The watcher is given only the service name, so hosts look for the item at this object path on
// that name.
const QString itemPath = QStringLiteral("/StatusNotifierItem");
// A host that does not answer within this time is treated as absent: the tray then falls back to
// the XEmbed icon rather than keep the start waiting.
constexpr int callTimeoutMs = 2000;

// Renders the icon at five sizes and skips any size that comes out null, so the list can be
// shorter. Width and height come from the rendered image, so a pixmap can be smaller than the size
// that was asked for.
DBusPixmapList pixmapsOf(const QIcon& icon)
{
    DBusPixmapList result;
    for (const int size : {16, 22, 24, 32, 48}) {
        // Without premultiplication each pixel reads as the word 0xAARRGGBB in host order.
        const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        DBusPixmap pixmap{image.width(), image.height(), QByteArray()};
        // The product is taken in qsizetype so that it cannot overflow int. For example, 48 * 48 *
        // 4 = 9216 bytes.
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // qToBigEndian puts each word's bytes in the order A, R, G, B, which the protocol
            // expects. On a big-endian host it leaves the word unchanged.
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        result.append(pixmap);
    }
    return result;
}

} // namespace

namespace vantrel::app {

// The item's face on the bus: the properties and methods of org.kde.StatusNotifierItem.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(DBusPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(DBusPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(DBusPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    // The item is the adaptor's parent, so the adaptor is deleted with it, and setIcon and
    // setToolTip find it with findChild.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , item_(item)
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QCoreApplication::applicationName(); }
    QString title() const { return item_->toolTipTitle_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_->iconThemePath_; }
    QString iconName() const { return item_->iconName_; }
    // The pixmaps are rendered again on every read of the property; they are not cached.
    DBusPixmapList iconPixmap() const { return pixmapsOf(item_->icon_); }
    // Backs the overlay and attention names, which are always empty here.
    QString empty() const { return {}; }
    DBusPixmapList noPixmaps() const { return {}; }
    // Only the title is filled in; the tooltip has no icon and no description.
    DBusToolTip toolTip() const { return {QString(), {}, item_->toolTipTitle_, QString()}; }
    // A click activates the item; the menu comes with the right click.
    bool itemIsMenu() const { return false; }
    // "/NO_DBUSMENU" is how items without a menu say so.
    QDBusObjectPath menu() const
    {
        // The path depends only on whether setMenu has made an exporter, not on whether exporting
        // it succeeded.
        return QDBusObjectPath(item_->menuExporter_ ? QString::fromLatin1(DBusMenuExporter::objectPath)
                                                  : QStringLiteral("/NO_DBUSMENU"));
    }

public slots:
    // Coordinates are passed on unchanged, in whatever units the host sent them.
    void Activate(int x, int y) { emit item_->activated(QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { emit item_->secondaryActivated(QPoint(x, y)); }
    void ContextMenu(int x, int y) { emit item_->contextMenuRequested(QPoint(x, y)); }
    // Scrolling over the icon is accepted and ignored.
    void Scroll(int, const QString&) {}

signals:
    // In this file only NewTitle, NewIcon and NewToolTip are ever emitted; the adaptor relays them
    // as the interface's bus signals.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    // A non-owning back pointer; the item is the parent, so it outlives the adaptor.
    StatusNotifierItem* item_;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    // The types must be registered before any property of these types is marshalled.
    qDBusRegisterMetaType<DBusPixmap>();
    qDBusRegisterMetaType<DBusPixmapList>();
    qDBusRegisterMetaType<DBusToolTip>();
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Releases the bus name and the exported object if they are still held.
    unregisterItem();
}

// Static, and it blocks for up to callTimeoutMs. The result is false without a connection, without
// the watcher's name on the bus, on an error reply or on a reply with no arguments.
bool StatusNotifierItem::hostAvailable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcherService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // The arguments of Properties.Get are the interface name, which here is the same as the
    // service name, and the property name.
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The value arrives wrapped in a variant; if it cannot be converted to bool, the result is
    // false.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool StatusNotifierItem::registerItem()
{
    // Repeated calls while registered do nothing and succeed.
    if (registered_)
        return true;
    if (!bus_.isConnected())
        return false;
    // The name the protocol suggests: one per process and item.
    static int instances = 0;
    if (service_.isEmpty())
        service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++instances);
    if (!bus_.registerService(service_)) {
        qCWarning(lcNotifierItem) << "cannot claim" << service_ << bus_.lastError().message();
        return false;
    }
    // If the export fails, the name is released again, so nothing stays half registered.
    if (!bus_.registerObject(itemPath, this)) {
        qCWarning(lcNotifierItem) << "cannot export the item" << bus_.lastError().message();
        bus_.unregisterService(service_);
        return false;
    }
    // A failed menu export is only logged; the item still registers.
    if (menuExporter_ && !menuExporter_->exportOn(bus_))
        qCWarning(lcNotifierItem) << "cannot export the menu";
    // Not waited for: a watcher may read the item's properties before it answers, and the item
    // answers only from the event loop.
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    // Set before the answer arrives, so that the handler's check and a later unregisterItem both
    // see the item as registered.
    registered_ = true;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    // Each call captures its own attempt number. The handler ignores an error from an earlier
    // attempt and an error that arrives after unregistering. A timeout comes back as an error.
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer, attempt = ++attempts_] {
        // deleteLater, because the watcher is still inside its own finished signal.
        answer->deleteLater();
        if (!answer->isError() || attempt != attempts_ || !registered_)
            return;
        qCWarning(lcNotifierItem) << "the watcher refused the item" << answer->error().message();
        // The item is unregistered before the signal, so receivers already see isRegistered() as
        // false.
        unregisterItem();
        emit registrationFailed();
    });
    return true;
}

void StatusNotifierItem::unregisterItem()
{
    // Does nothing when not registered. service_ is kept, so a new registration reuses the same
    // name.
    if (!registered_)
        return;
    // The watcher forgets the item when its name goes.
    if (menuExporter_)
        menuExporter_->unexport();
    bus_.unregisterObject(itemPath);
    bus_.unregisterService(service_);
    registered_ = false;
}

// Works whether or not the item is registered. NewIcon makes hosts read IconName, IconThemePath
// and IconPixmap again.
void StatusNotifierItem::setIcon(const QString& themeName, const QString& themePath, const QIcon& newIcon)
{
    iconName_ = themeName;
    iconThemePath_ = themePath;
    icon_ = newIcon;
    if (auto* adaptor = findChild<StatusNotifierItemAdaptor*>(QString(), Qt::FindDirectChildrenOnly))
        emit adaptor->NewIcon();
}

void StatusNotifierItem::setMenu(QMenu& menu)
{
    // The previous exporter is deleted. The new one is exported at once only while registered;
    // otherwise registerItem exports it.
    delete menuExporter_;
    menuExporter_ = new DBusMenuExporter(menu, this);
    if (registered_)
        menuExporter_->exportOn(bus_);
}

void StatusNotifierItem::setToolTip(const QString& title)
{
    toolTipTitle_ = title;
    // Both signals are emitted, because the Title and ToolTip properties both read toolTipTitle_.
    if (auto* adaptor = findChild<StatusNotifierItemAdaptor*>(QString(), Qt::FindDirectChildrenOnly)) {
        emit adaptor->NewTitle();
        emit adaptor->NewToolTip();
    }
}

} // namespace vantrel::app

#include "StatusNotifierItem.moc"
