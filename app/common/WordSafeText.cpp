/*
 * Converts to std::string, lets core::WordSafeBreaks add its joiners, and converts back for QML.
 */
#include "app/common/WordSafeText.h"

#include "core/text/WordSafeBreaks.h"

namespace vantrel::app {

QString WordSafeText::wordSafe(const QString& text)
{
    return QString::fromStdString(core::WordSafeBreaks::apply(text.toStdString()));
}

} // namespace vantrel::app
