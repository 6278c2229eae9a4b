#include "app/tray/DBusMenuExporter.h"

#include <QAction>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMenu>
#include <QTimer>

namespace {

// One entry and its children: (ia{sv}av), the children each in a variant.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// An entry's properties: (ia{sv}).
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

// Names of properties that went away: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// One event of EventGroup: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

} // namespace

Q_DECLARE_METATYPE(DBusMenuLayout)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys)
{
    argument.beginStructure();
    argument << keys.id << keys.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys)
{
    argument.beginStructure();
    argument >> keys.id >> keys.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// The root is 0; the menu's actions are 1, 2, … in their order.
constexpr int rootId = 0;

} // namespace

namespace vantrel::app {

// com.canonical.dbusmenu over the exporter's menu. The layout never changes while it is shown, so
// the revision stays 1 and no update signal is sent.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenuExporter* exporter)
        : QDBusAbstractAdaptor(exporter)
        , exporter_(exporter)
    {
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayout& layout)
    {
        layout = DBusMenuLayout{parentId, propertiesOf(parentId, propertyNames), {}};
        if (parentId == rootId && recursionDepth != 0) {
            const auto entries = actions();
            for (int i = 0; i < entries.size(); ++i)
                layout.children.append({i + 1, propertiesOf(i + 1, propertyNames), {}});
        }
        return 1;
    }

    DBusMenuItemList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
    {
        DBusMenuItemList items;
        for (const int id : ids)
            if (id == rootId || action(id))
                items.append({id, propertiesOf(id, propertyNames)});
        return items;
    }

    QDBusVariant GetProperty(int id, const QString& name)
    {
        return QDBusVariant(propertiesOf(id, {name}).value(name));
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint) { handle(id, eventId); }

    QList<int> EventGroup(const DBusMenuEventList& events)
    {
        QList<int> unknown;
        for (const DBusMenuEvent& event : events)
            if (!handle(event.id, event.eventId))
                unknown.append(event.id);
        return unknown;
    }

    bool AboutToShow(int) { return false; }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
    {
        for (const int id : ids)
            if (id != rootId && !action(id))
                idErrors.append(id);
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const DBusMenuItemList& updated, const DBusMenuItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    QList<QAction*> actions() const
    {
        return exporter_->menu_ ? exporter_->menu_->actions() : QList<QAction*>();
    }

    QAction* action(int id) const
    {
        const auto entries = actions();
        return id >= 1 && id <= entries.size() ? entries.at(id - 1) : nullptr;
    }

    // The properties the protocol names, all of them when `names` is empty.
    QVariantMap propertiesOf(int id, const QStringList& names) const
    {
        QVariantMap properties;
        if (id == rootId) {
            properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        } else if (const QAction* entry = action(id)) {
            if (entry->isSeparator()) {
                properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                // An underscore marks the access key in this protocol, "&" in Qt's.
                QString label = entry->text();
                label.replace(QLatin1Char('_'), QLatin1String("__")).replace(QLatin1Char('&'), QLatin1Char('_'));
                properties.insert(QStringLiteral("label"), label);
            }
            properties.insert(QStringLiteral("enabled"), entry->isEnabled());
            properties.insert(QStringLiteral("visible"), entry->isVisible());
        }
        if (names.isEmpty())
            return properties;
        QVariantMap asked;
        for (const QString& name : names)
            if (properties.contains(name))
                asked.insert(name, properties.value(name));
        return asked;
    }

    bool handle(int id, const QString& eventId)
    {
        QAction* entry = action(id);
        if (!entry && id != rootId)
            return false;
        // After the reply: an entry may end the application.
        if (entry && eventId == QLatin1String("clicked") && entry->isEnabled())
            QTimer::singleShot(0, entry, &QAction::trigger);
        return true;
    }

    DBusMenuExporter* exporter_;
};

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QObject* parent)
    : QObject(parent)
    , menu_(&menu)
{
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<DBusMenuItemList>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    new DBusMenuAdaptor(this);
}

DBusMenuExporter::~DBusMenuExporter()
{
    unexport();
}

bool DBusMenuExporter::exportOn(QDBusConnection bus)
{
    unexport();
    if (!bus.registerObject(QLatin1String(objectPath), this))
        return false;
    exportedOn_ = bus;
    return true;
}

void DBusMenuExporter::unexport()
{
    if (exportedOn_)
        exportedOn_->unregisterObject(QLatin1String(objectPath));
    exportedOn_.reset();
}

} // namespace vantrel::app

#include "DBusMenuExporter.moc"
