/*
 * Translates fixed interface texts through Qt's "vantrel" translation context.
 */
#include "app/model/Translation.h"

#include <QCoreApplication>
#include <QString>

namespace vantrel::app {

std::string translateText(std::string_view japanese)
{
    // A string_view need not end in a null, which c_str requires.
    const std::string key(japanese);
    return QCoreApplication::translate("vantrel", key.c_str()).toStdString();
}

} // namespace vantrel::app
