#include "app/views/KeyRecorder.h"

#include "app/views/KeyNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickWindow>

namespace vantrel::app {

namespace {
constexpr std::uint64_t anyModifier = core::KeyCombo::eventShift | core::KeyCombo::eventControl
    | core::KeyCombo::eventOption | core::KeyCombo::eventCommand;

// The key table's code for a name.
std::optional<std::uint32_t> codeOf(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    const auto& table = core::KeyCombo::table();
    const auto found = table.find(*name);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}
} // namespace

KeyRecorder::KeyRecorder(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, false);
    setFlag(ItemAcceptsInputMethod, false);
    setActiveFocusOnTab(true);
    commitTimer_.setSingleShot(true);
    commitTimer_.setInterval(commitDelayMs);
    connect(&commitTimer_, &QTimer::timeout, this, [this] {
        if (captured_)
            emit comboReady(static_cast<int>(captured_->keyCode), static_cast<int>(captured_->modifiers));
    });
}

QString KeyRecorder::captured() const
{
    return captured_ ? QString::fromStdString(captured_->displayString()) : QString();
}

void KeyRecorder::reset()
{
    commitTimer_.stop();
    if (captured_) {
        captured_.reset();
        emit capturedChanged();
    }
    setHeldFlags(0);
}

void KeyRecorder::handleKey(int qtKey, std::optional<std::string> keyName, unsigned int qtModifiers)
{
    const std::uint64_t flags = KeyNames::eventFlags(qtModifiers);
    if (qtKey == Qt::Key_Escape && (flags & anyModifier) == 0) {
        emit cancelled();
        return;
    }
    std::optional<core::KeyCombo> combo;
    const auto code = codeOf(keyName);
    if (code)
        combo = core::KeyCombo::from(*code, flags);
    if (!combo) {
        QApplication::beep();
        // Shift with a key that types: say why, since Shift is a modifier like the others.
        if (code && (flags & anyModifier) == core::KeyCombo::eventShift)
            emit typingRefused(QString::fromStdString(core::KeyCombo{*code, core::KeyCombo::shift}.displayString()));
        emit refused();
        return;
    }
    commit(*combo);
}

void KeyRecorder::commit(core::KeyCombo combo)
{
    // One combination at a time: a second press while the first waits is ignored.
    if (captured_)
        return;
    captured_ = combo;
    emit capturedChanged();
    commitTimer_.start();
}

void KeyRecorder::setHeldFlags(std::uint64_t flags)
{
    const QString glyphs = QString::fromStdString(core::KeyCombo::modifierSymbols(flags));
    if (glyphs == held_)
        return;
    held_ = glyphs;
    emit heldChanged();
}

void KeyRecorder::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (KeyNames::isModifierKey(event->key())) {
        // The event's modifiers may or may not include the key just pressed, depending on the
        // platform; the key's own flag is added either way.
        setHeldFlags(KeyNames::eventFlags(event->modifiers()) | KeyNames::flagOfModifierKey(event->key()));
        return;
    }
    if (event->isAutoRepeat())
        return;
    handleKey(event->key(), KeyNames::nameOf(*event), event->modifiers());
}

void KeyRecorder::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (KeyNames::isModifierKey(event->key()))
        setHeldFlags(KeyNames::eventFlags(event->modifiers()) & ~KeyNames::flagOfModifierKey(event->key()));
}

bool KeyRecorder::event(QEvent* event)
{
    // Claim every key before the window's shortcuts see it (Ctrl+Q, Escape of the panel).
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}

void KeyRecorder::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window) {
        // Take the focus on a later turn, once the item is fully in its window.
        QPointer<KeyRecorder> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->window())
                    self->forceActiveFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
}

} // namespace vantrel::app
