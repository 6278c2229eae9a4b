/*
 * Turns a Japanese sentence into the user's language through OutcomeText, choosing the fixed form,
 * or the plural form for a count, and then fills its placeholders with the given arguments.
 */
#include "cli/Sentence.h"

namespace vantrel::cli {

std::string sentence(core::OutcomeText::Translate translate, std::string_view japanese, std::string_view first,
                     std::string_view second, std::string_view third)
{
    return core::OutcomeText::format(core::OutcomeText::fixed(japanese, translate), first, second, third);
}

std::string countedSentence(core::OutcomeText::Translate translate, std::string_view japanese, std::int64_t count,
                            std::string_view first, std::string_view second)
{
    return core::OutcomeText::format(core::OutcomeText::counted(japanese, count, translate), first, second);
}

} // namespace vantrel::cli
