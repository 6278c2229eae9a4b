// vantrelctl's English catalogue: Qt's application object and translator, set up on the first
// text.
#include "translation/Translation.h"
#include "cli/modules/ModuleInterface.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <type_traits>

namespace {

// QCoreApplication keeps a reference to argc and uses argv, so both live at namespace scope for as
// long as the application object does.
int argc = 1;
char programName[] = "vantrelctl";
char* argv[] = {programName, nullptr};
std::unique_ptr<QCoreApplication> application;
// The returned pointer points into this string, so each call overwrites the previous result.
std::string latest;

} // namespace

extern "C" __attribute__((visibility("default"))) const char* vantrel_translate(const char* japanese, int count)
{
    if (!application) {
        application = std::make_unique<QCoreApplication>(argc, argv);
        vantrel::translation::installTranslation(*application);
    }
    latest = vantrel::translation::translateText(japanese, count);
    return latest.c_str();
}

extern "C" __attribute__((visibility("default"))) void vantrel_end_translation()
{
    // A later vantrel_translate would create a new application object, because its check at the
    // start sees null again.
    application.reset();
}

static_assert(std::is_same_v<decltype(vantrel_translate), vantrel::cli::modules::TranslateFunction>);
static_assert(std::is_same_v<decltype(vantrel_end_translation), vantrel::cli::modules::EndTranslationFunction>);
