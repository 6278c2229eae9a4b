#pragma once

#include "core/shortcuts/KeyCombo.h"

#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vantrel::app {

// The capture field of the shortcut editor: takes the keyboard focus when it is placed in a
// window, echoes the held modifiers, turns a key press into a key combination and hands it on
// after a short look at it (`commitDelay`), cancels on a bare Escape and beeps at keys that cannot
// be a shortcut. While it has the focus no application shortcut fires.
class KeyRecorder : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Names of the modifiers held now, as "Shift+Ctrl+Alt+Super".
    Q_PROPERTY(QString held READ held NOTIFY heldChanged)
    // The display text of the captured combination; empty while waiting.
    Q_PROPERTY(QString captured READ captured NOTIFY capturedChanged)
    Q_PROPERTY(bool hasCaptured READ hasCaptured NOTIFY capturedChanged)

public:
    // Seconds between capturing a combination and handing it on.
    static constexpr int commitDelayMs = 400;

    explicit KeyRecorder(QQuickItem* parent = nullptr);

    QString held() const { return held_; }
    QString captured() const;
    bool hasCaptured() const { return captured_.has_value(); }

    // Back to waiting: the owner refused the combination (it is in use).
    Q_INVOKABLE void reset();

    // The same three outcomes as a key press, for the panel's own routing and for tests.
    void handleKey(int qtKey, std::optional<std::string> keyName, unsigned int qtModifiers);

signals:
    void heldChanged();
    void capturedChanged();
    // The combination to assign, `commitDelayMs` after it was pressed.
    void comboReady(int keyCode, int modifiers);
    void cancelled();
    // A key that cannot carry a shortcut was pressed (the system beep has sounded).
    void refused();
    // Shift alone with a key that types (`combination` as "Shift+A"): it would take the key away
    // from typing everywhere.
    void typingRefused(const QString& combination);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void commit(core::KeyCombo combo);
    void setHeldFlags(std::uint64_t flags);

    QString held_;
    std::optional<core::KeyCombo> captured_;
    QTimer commitTimer_;
};

} // namespace vantrel::app
