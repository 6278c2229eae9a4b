#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantrel::app {

// Text helpers for the first-run views.
class WordSafeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `text` with word joiners inside Japanese words, so lines break only between words.
    Q_INVOKABLE static QString wordSafe(const QString& text);
};

} // namespace vantrel::app
