#pragma once

#include "core/engine/OutcomeText.h"

#include <cstdint>
#include <string>
#include <string_view>

// vantrelctl's own sentences are written in Japanese, like every text of the interface, and marked
// for the English catalogue as the application marks its texts: lupdate reads cli/ too. The
// commands hold no Qt, so the marks are defined here as Qt defines them.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
#ifndef QT_TRANSLATE_N_NOOP
#define QT_TRANSLATE_N_NOOP(scope, x) x
#endif

namespace vantrel::cli {

// `japanese` in the user's language (itself when `translate` is null), with %1 to %4 replaced by
// the arguments. The arguments are inserted as they are: escape names for the terminal first.
std::string sentence(core::OutcomeText::Translate translate, std::string_view japanese,
                     std::string_view first = {}, std::string_view second = {}, std::string_view third = {});

// The same for a sentence about `count` things, in its plural form for that number, %n replaced by it.
std::string countedSentence(core::OutcomeText::Translate translate, std::string_view japanese, std::int64_t count,
                            std::string_view first = {}, std::string_view second = {});

} // namespace vantrel::cli
