#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace vantrel::app {

// An invisible item that reports the window it was placed in (`windowFound`) and tells when that
// window stops being visible (`hidden`), so the panel learns that it was closed and can close
// itself.
class OnWindowHidden : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OnWindowHidden(QQuickItem* parent = nullptr);
    ~OnWindowHidden() override;

signals:
    void windowFound(QQuickWindow* window);
    void hidden();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void watch(QQuickWindow* window);

    QPointer<QQuickWindow> watched_;
    QMetaObject::Connection visibility_;
};

} // namespace vantrel::app
