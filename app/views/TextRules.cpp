/*
 * Forwards QML text to the core's text rules, converting to and from UTF-8 strings on each call.
 */
#include "app/views/TextRules.h"

#include "core/text/Text.h"
#include "core/text/WordSafeBreaks.h"

namespace vantrel::app {

QString TextRules::wordSafe(const QString& text) const
{
    return QString::fromStdString(core::WordSafeBreaks::apply(text.toStdString()));
}

QString TextRules::trimmed(const QString& text) const
{
    return QString::fromStdString(core::text::trimmed(text.toStdString()));
}

} // namespace vantrel::app
