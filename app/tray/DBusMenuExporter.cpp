#include "app/tray/DBusMenuExporter.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QTimer>

// The protocol's structures, in a named namespace: QtDBus finds the argument types of a slot by
// the names its declaration spells, which must be the names they are registered under. A type of
// an anonymous namespace or an alias never matches, and the slot is then not exported at all.
namespace vantrel::app::dbusmenu {

// One entry and its children: (ia{sv}av), the children each in a variant.
struct Layout {
    int id = 0;
    QVariantMap properties;
    QList<Layout> children;
};

// An entry's properties: (ia{sv}).
struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};

// Names of properties that went away: (ias).
struct RemovedProperties {
    int id = 0;
    QStringList names;
};

// One event of EventGroup: (isvu).
struct Event {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

} // namespace vantrel::app::dbusmenu

Q_DECLARE_METATYPE(vantrel::app::dbusmenu::Layout)
Q_DECLARE_METATYPE(vantrel::app::dbusmenu::ItemProperties)
Q_DECLARE_METATYPE(vantrel::app::dbusmenu::RemovedProperties)
Q_DECLARE_METATYPE(vantrel::app::dbusmenu::Event)

namespace vantrel::app::dbusmenu {

QDBusArgument& operator<<(QDBusArgument& argument, const Layout& layout)
{
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const Layout& child : layout.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Layout& layout)
{
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.append(qdbus_cast<Layout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const RemovedProperties& removed)
{
    argument.beginStructure();
    argument << removed.id << removed.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemovedProperties& removed)
{
    argument.beginStructure();
    argument >> removed.id >> removed.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Event& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Event& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

} // namespace vantrel::app::dbusmenu

namespace {

// The root is 0; each of the menu's actions keeps the id it was first given, so that a click the
// host sends for an entry of a menu that has changed since reaches that entry or none.
constexpr int rootId = 0;

// Qt's label ("&" marks the access key, "&&" is an ampersand) in the protocol's spelling, where
// "_" marks it and "__" is an underscore; what follows a tab is the shortcut's column.
QString protocolLabel(const QString& text)
{
    QString label;
    const QString shown = text.section(QLatin1Char('\t'), 0, 0);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c == QLatin1Char('_')) {
            label += QLatin1String("__");
        } else if (c == QLatin1Char('&') && i + 1 < shown.size()) {
            label += shown.at(i + 1) == QLatin1Char('&') ? QLatin1Char('&') : QLatin1Char('_');
            if (shown.at(i + 1) == QLatin1Char('&'))
                ++i;
        } else {
            label += c;
        }
    }
    return label;
}

// The shortcut written after a tab ("Ctrl+Alt+1", as the desktop shows shortcuts) as the protocol
// sends it: one combination, its modifiers by the protocol's names, the key by its keysym name.
QList<QStringList> protocolShortcut(const QString& text)
{
    const QString written = text.section(QLatin1Char('\t'), 1);
    if (written.isEmpty())
        return {};
    QStringList keys = written.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (QString& key : keys) {
        if (key == QLatin1String("Ctrl"))
            key = QStringLiteral("Control");
        else if (key == QLatin1String("Space"))
            key = QStringLiteral("space");
        else if (key.size() == 1)
            key = key.toLower(); // letter keysyms are the lower-case ones
    }
    return {keys};
}

} // namespace

namespace vantrel::app {

// com.canonical.dbusmenu over the exporter's menu: the methods hosts call (libdbusmenu, which
// Xfce's panel uses, sends clicks with EventGroup and asks with AboutToShowGroup before showing),
// the properties they read, and the signals that tell them the menu changed. QtDBus looks the
// argument types of the slots and signals up by the names written here: they are written in full,
// as registered, without aliases.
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
        // Entries added, removed or changed: the host reads the menu again.
        if (exporter_->menu_)
            exporter_->menu_->installEventFilter(this);
    }

    uint version() const { return 3; }
    QString textDirection() const
    {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   vantrel::app::dbusmenu::Layout& layout)
    {
        if (!known(parentId))
            return revision_;
        layout = dbusmenu::Layout{parentId, propertiesOf(parentId, propertyNames), {}};
        if (parentId == rootId && recursionDepth != 0) {
            for (QAction* entry : actions()) {
                const int id = idOf(entry);
                layout.children.append({id, propertiesOf(id, propertyNames), {}});
            }
        }
        return revision_;
    }

    QList<vantrel::app::dbusmenu::ItemProperties> GetGroupProperties(const QList<int>& ids,
                                                                     const QStringList& propertyNames)
    {
        QList<dbusmenu::ItemProperties> items;
        for (const int id : ids)
            if (id == rootId || action(id))
                items.append({id, propertiesOf(id, propertyNames)});
        return items;
    }

    QDBusVariant GetProperty(int id, const QString& name)
    {
        if (!known(id))
            return {};
        const QVariantMap properties = propertiesOf(id, {name});
        if (!properties.contains(name)) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no property %1 on entry %2").arg(name).arg(id));
            return {};
        }
        return QDBusVariant(properties.value(name));
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint)
    {
        if (known(id))
            handle(id, eventId);
    }

    // The ids of events whose entry is not in the menu; an error when none was.
    QList<int> EventGroup(const QList<vantrel::app::dbusmenu::Event>& events)
    {
        QList<int> unknown;
        for (const dbusmenu::Event& event : events)
            if (!handle(event.id, event.eventId))
                unknown.append(event.id);
        if (!events.isEmpty() && unknown.size() == events.size())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("none of the entries is in the menu"));
        return unknown;
    }

    // Nothing is built when shown: no update is ever needed.
    bool AboutToShow(int id)
    {
        known(id);
        return false;
    }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
    {
        for (const int id : ids)
            if (id != rootId && !action(id))
                idErrors.append(id);
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const QList<vantrel::app::dbusmenu::ItemProperties>& updatedProps,
                                const QList<vantrel::app::dbusmenu::RemovedProperties>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == exporter_->menu_) {
            switch (event->type()) {
            case QEvent::ActionAdded:
            case QEvent::ActionRemoved:
                if (event->type() == QEvent::ActionRemoved)
                    ids_.remove(static_cast<QActionEvent*>(event)->action());
                // One signal for a menu built anew entry by entry.
                if (!layoutUpdatePending_) {
                    layoutUpdatePending_ = true;
                    QTimer::singleShot(0, this, [this] {
                        layoutUpdatePending_ = false;
                        emit LayoutUpdated(++revision_, rootId);
                    });
                }
                break;
            case QEvent::ActionChanged:
                if (const int id = idOf(static_cast<QActionEvent*>(event)->action()))
                    emit ItemsPropertiesUpdated({{id, propertiesOf(id, {})}}, {});
                break;
            default:
                break;
            }
        }
        return QDBusAbstractAdaptor::eventFilter(watched, event);
    }

private:
    // QtDBus keeps the call being answered on the adaptor's parent, not on the adaptor.
    bool calledFromDBus() const { return exporter_->calledFromDBus(); }
    void sendErrorReply(QDBusError::ErrorType type, const QString& message) const
    {
        exporter_->sendErrorReply(type, message);
    }

    QList<QAction*> actions() const
    {
        return exporter_->menu_ ? exporter_->menu_->actions() : QList<QAction*>();
    }

    QAction* action(int id) const
    {
        if (id == rootId)
            return nullptr;
        for (QAction* entry : actions())
            if (ids_.value(entry) == id)
                return entry;
        return nullptr;
    }

    // The entry's id, given on first sight; 0 for an action that is not in the menu.
    int idOf(const QAction* entry)
    {
        if (!actions().contains(const_cast<QAction*>(entry)))
            return 0;
        auto known = ids_.constFind(entry);
        if (known == ids_.constEnd())
            known = ids_.insert(entry, nextId_++);
        return *known;
    }

    // True for the root and the menu's entries; otherwise answers the call with an error.
    bool known(int id)
    {
        if (id == rootId || action(id))
            return true;
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no entry %1 in the menu").arg(id));
        return false;
    }

    // The properties the protocol names, all of them when `names` is empty. Defaults (an enabled,
    // visible, standard entry) are sent too: some hosts do not assume them.
    QVariantMap propertiesOf(int id, const QStringList& names) const
    {
        QVariantMap properties;
        if (id == rootId) {
            properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        } else if (const QAction* entry = action(id)) {
            if (entry->isSeparator()) {
                properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                properties.insert(QStringLiteral("type"), QStringLiteral("standard"));
                properties.insert(QStringLiteral("label"), protocolLabel(entry->text()));
                if (const QList<QStringList> shortcut = protocolShortcut(entry->text()); !shortcut.isEmpty())
                    properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
                if (entry->isCheckable()) {
                    properties.insert(QStringLiteral("toggle-type"),
                                      entry->actionGroup() && entry->actionGroup()->isExclusive()
                                          ? QStringLiteral("radio") : QStringLiteral("checkmark"));
                    properties.insert(QStringLiteral("toggle-state"), entry->isChecked() ? 1 : 0);
                }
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

    // False when `id` is not in the menu. Only "clicked" acts; "hovered", "opened" and "closed"
    // are taken and ignored.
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
    // Counts the layouts sent; a new one each time the menu's entries change.
    uint revision_ = 1;
    bool layoutUpdatePending_ = false;
    QHash<const QAction*, int> ids_;
    int nextId_ = 1;
};

DBusMenuExporter::DBusMenuExporter(QMenu& menu, QObject* parent)
    : QObject(parent)
    , menu_(&menu)
{
    qDBusRegisterMetaType<dbusmenu::Layout>();
    qDBusRegisterMetaType<dbusmenu::ItemProperties>();
    qDBusRegisterMetaType<QList<dbusmenu::ItemProperties>>();
    qDBusRegisterMetaType<dbusmenu::RemovedProperties>();
    qDBusRegisterMetaType<QList<dbusmenu::RemovedProperties>>();
    qDBusRegisterMetaType<dbusmenu::Event>();
    qDBusRegisterMetaType<QList<dbusmenu::Event>>();
    qDBusRegisterMetaType<QList<QStringList>>(); // the "shortcut" property, aas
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
