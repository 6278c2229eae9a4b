#pragma once

#include <QObject>
#include <QVariant>

#include <optional>
#include <string>

namespace vantrel::app {

class AppModel;

// The question a save under a taken name asks: overwrite the layout of that name with the
// current windows (keeping its shortcut), or not.
class OverwriteQuestion : public QObject {
    Q_OBJECT
    // The name the question is about, or undefined when none is asked.
    Q_PROPERTY(QVariant name READ nameValue NOTIFY changed)

public:
    explicit OverwriteQuestion(AppModel& model, QObject* parent = nullptr);

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name);

    // "上書きする": saves under the name asked about. True when the name field should be cleared.
    Q_INVOKABLE bool confirm();
    Q_INVOKABLE void cancel() { setName(std::nullopt); }

signals:
    void changed();

private:
    QVariant nameValue() const;

    AppModel& model_;
    std::optional<std::string> name_;
};

} // namespace vantrel::app
