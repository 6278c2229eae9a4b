/*
 * Registers each hot key as an action of KGlobalAccel over the session bus and maps its
 * globalShortcutPressed signal back to the HotKeyId. registerHotKey turns the key-table code and
 * modifier bits into a Qt combination with qtKeyFor. It registers the action and asks for that
 * combination. It keeps the registration in registered_ under a new Ref only when exactly that key
 * was granted. pressed finds the action name in registered_, and the destructor unregisters
 * whatever is left.
 */
#include "app/platform/KGlobalAccelKeyGrabs.h"

#include "core/shortcuts/KeyCombo.h"
#include "platform/x11/X11KeyGrabs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace vantrel::app {
namespace {

const QString service = QStringLiteral("org.kde.kglobalaccel");
const QString accelPath = QStringLiteral("/kglobalaccel");
const QString accelInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString componentPath = QStringLiteral("/component/layout_vantrel");
const QString componentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
// setShortcut's flags: set the keys given (SetPresent) and take no keys stored earlier
// (NoAutoloading).
constexpr uint setPresentNoAutoloading = 2 | 4;

// The action's id list: the component and action names, then display names for the component and
// for the action.
QStringList actionId(const QString& action)
{
    return {QString::fromLatin1(KGlobalAccelKeyGrabs::component), action, QStringLiteral("Layout Vantrel"),
            QStringLiteral("Layout Vantrel: ") + action};
}

QDBusMessage accelCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, accelPath, accelInterface, method);
    call.setArguments(arguments);
    // Blocks for at most 5000 ms; a failed call comes back as an error message, which callers
    // check by its type or through QDBusReply.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

// The keysym the current keyboard layout puts on Shift of the key that gives `keysym` plainly
// (XKB's default layout, or the one $XKB_DEFAULT_LAYOUT names); 0 when there is no such key.
std::uint32_t shiftedKeysym(std::uint32_t keysym)
{
    // Each call compiles a new keymap from the default names; the unique_ptrs free the context and
    // keymap on every return.
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                        &xkb_context_unref);
    if (!context)
        return 0;
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS), &xkb_keymap_unref);
    if (!keymap)
        return 0;
    // Only the first key whose plain level (layout 0, level 0) gives keysym counts; its level 1 is
    // the Shift symbol, and a key without one yields 0.
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap.get()); code <= xkb_keymap_max_keycode(keymap.get()); ++code) {
        const xkb_keysym_t* plain = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, 0, &plain) < 1 || plain[0] != keysym)
            continue;
        const xkb_keysym_t* shifted = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, 1, &shifted) >= 1)
            return shifted[0];
        return 0;
    }
    return 0;
}

// Qt's key for an X keysym of the key table's keys.
int qtKeyOfKeysym(std::uint32_t keysym)
{
    // Printable ASCII keysyms equal their characters; Qt's letter keys are the capitals, so a
    // (0x61) becomes A (0x41).
    if (keysym >= 0x20 && keysym <= 0x7E)
        return keysym >= 'a' && keysym <= 'z' ? static_cast<int>(keysym - 'a' + 'A') : static_cast<int>(keysym);
    // The F-key keysyms run in a row, as Qt's keys do: 0xFFBE gives F1 and 0xFFBF gives F2.
    if (keysym >= 0xFFBE && keysym <= 0xFFE0)
        return Qt::Key_F1 + static_cast<int>(keysym - 0xFFBE);
    switch (keysym) {
    case 0xFF0D: return Qt::Key_Return;
    case 0xFF8D: return Qt::Key_Enter;
    case 0xFF09: return Qt::Key_Tab;
    case 0xFF1B: return Qt::Key_Escape;
    case 0xFF08: return Qt::Key_Backspace;
    case 0xFFFF: return Qt::Key_Delete;
    case 0xFF50: return Qt::Key_Home;
    case 0xFF57: return Qt::Key_End;
    case 0xFF55: return Qt::Key_PageUp;
    case 0xFF56: return Qt::Key_PageDown;
    case 0xFF51: return Qt::Key_Left;
    case 0xFF52: return Qt::Key_Up;
    case 0xFF53: return Qt::Key_Right;
    case 0xFF54: return Qt::Key_Down;
    // Any other keysym has no Qt key, and registerHotKey then refuses the shortcut.
    default: return 0;
    }
}

} // namespace

KGlobalAccelKeyGrabs::KGlobalAccelKeyGrabs(QObject* parent)
    : QObject(parent)
{
}

KGlobalAccelKeyGrabs::~KGlobalAccelKeyGrabs()
{
    // unregisterHotKey erases the entry it is given, so the loop ends; each pass is a blocking bus
    // call.
    while (!registered_.empty())
        unregisterHotKey(registered_.begin()->first);
}

QString KGlobalAccelKeyGrabs::actionName(core::HotKeyId id)
{
    // For signature 3 and id 7 the name is shortcut-3-7.
    return QStringLiteral("shortcut-%1-%2").arg(id.signature).arg(id.id);
}

int KGlobalAccelKeyGrabs::qtKeyFor(std::uint32_t keyCode, std::uint32_t modifiers)
{
    std::uint32_t keysym = x11::X11KeyGrabs::keysymForCode(keyCode);
    bool shift = modifiers & core::KeyCombo::shift;
    // Shift on a character key gives another character: that one is what KGlobalAccel sees.
    if (shift && keysym >= 0x20 && keysym <= 0x7E && !(keysym >= 'a' && keysym <= 'z')) {
        if (const std::uint32_t shifted = shiftedKeysym(keysym); shifted >= 0x20 && shifted <= 0x7E) {
            keysym = shifted;
            shift = false;
        }
    }
    const int key = qtKeyOfKeysym(keysym);
    if (key == 0)
        return 0;
    int combination = key;
    if (modifiers & core::KeyCombo::cmd)
        combination |= Qt::MetaModifier;
    if (modifiers & core::KeyCombo::option)
        combination |= Qt::AltModifier;
    if (modifiers & core::KeyCombo::control)
        combination |= Qt::ControlModifier;
    if (shift)
        combination |= Qt::ShiftModifier;
    return combination;
}

bool KGlobalAccelKeyGrabs::installHandler(Handler handler)
{
    handler_ = std::move(handler);
    // The bus signal is connected once; later calls only replace the handler, and a failed
    // connection is tried again on the next call.
    if (!connected_) {
        connected_ = QDBusConnection::sessionBus().connect(service, componentPath, componentInterface,
                                                           QStringLiteral("globalShortcutPressed"), this,
                                                           SLOT(pressed(QString, QString, qlonglong)));
    }
    return connected_;
}

std::optional<KGlobalAccelKeyGrabs::Ref> KGlobalAccelKeyGrabs::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                                             core::HotKeyId id)
{
    const int key = qtKeyFor(keyCode, modifiers);
    if (key == 0)
        return std::nullopt;
    const QString action = actionName(id);
    // doRegister creates the action first; setShortcut then answers with the keys actually given,
    // and only exactly our key counts as granted.
    if (accelCall(QStringLiteral("doRegister"), {actionId(action)}).type() == QDBusMessage::ErrorMessage)
        return std::nullopt;
    const QDBusReply<QList<int>> given = accelCall(QStringLiteral("setShortcut"),
                                                   {actionId(action), QVariant::fromValue(QList<int>{key}),
                                                    setPresentNoAutoloading});
    if (!given.isValid() || given.value().isEmpty() || given.value().first() != key) {
        // Another action holds the combination: refused, and nothing of ours is left behind.
        accelCall(QStringLiteral("unregister"), {QString::fromLatin1(component), action});
        return std::nullopt;
    }
    // Refs start at 1, rise by one with each success and are not reused; a refusal takes no Ref.
    const Ref ref = ++next_;
    registered_[ref] = {action, id};
    return ref;
}

void KGlobalAccelKeyGrabs::unregisterHotKey(Ref ref)
{
    const auto it = registered_.find(ref);
    if (it == registered_.end())
        return;
    accelCall(QStringLiteral("unregister"), {QString::fromLatin1(component), it->second.first});
    registered_.erase(it);
}

void KGlobalAccelKeyGrabs::pressed(const QString& componentUnique, const QString& actionUnique, qlonglong)
{
    // The timestamp is unused; an action name not found in registered_ is ignored.
    if (componentUnique != QLatin1String(component) || !handler_)
        return;
    for (const auto& [ref, entry] : registered_) {
        if (entry.first == actionUnique)
            return handler_(entry.second);
    }
}

} // namespace vantrel::app
