#include "core/text/WordSafeBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

namespace vantrel::core::WordSafeBreaks {
namespace {

// Hiragana and katakana, CJK extension A and the unified ideographs block.
bool isJapaneseScalar(UChar32 c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF);
}

bool holdsJapanese(std::string_view token)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(token.data());
    const auto length = static_cast<int32_t>(token.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (isJapaneseScalar(c))
            return true;
    }
    return false;
}

struct UTextCloser {
    void operator()(UText* ut) const { utext_close(ut); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// A break iterator of `kind` over the UTF-8 bytes of `text`; its boundaries are byte offsets.
// Nothing when ICU cannot provide one. The UText must outlive the iterator's use.
std::unique_ptr<icu::BreakIterator> iteratorOver(std::string_view text, bool words, UTextPtr& holder)
{
    UErrorCode status = U_ZERO_ERROR;
    holder.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status))
        return nullptr;
    // The root locale still segments Japanese with ICU's dictionary; no language is assumed.
    std::unique_ptr<icu::BreakIterator> it(
        words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it)
        return nullptr;
    it->setText(holder.get(), status);
    if (U_FAILURE(status))
        return nullptr;
    return it;
}

// The user-perceived characters of `token` joined by the word joiner.
std::string joinCharacters(std::string_view token)
{
    UTextPtr holder;
    auto it = iteratorOver(token, false, holder);
    if (!it)
        return std::string(token);
    std::string joined;
    joined.reserve(token.size() * 2);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        if (!joined.empty())
            joined += joiner;
        joined.append(token.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
    return joined;
}

} // namespace

std::string apply(std::string_view text)
{
    if (text.empty())
        return {};

    UTextPtr holder;
    auto it = iteratorOver(text, true, holder);
    if (!it)
        return std::string(text);

    std::string result;
    result.reserve(text.size() * 2);
    // Segments between consecutive boundaries cover the text in order without overlap; a segment
    // whose rule status is "none" is not a word (spaces, punctuation) and is copied as it is.
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const auto segment =
            text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        const int32_t rule = it->getRuleStatus();
        const bool isWord = !(rule >= UBRK_WORD_NONE && rule < UBRK_WORD_NONE_LIMIT);
        if (isWord && holdsJapanese(segment))
            result += joinCharacters(segment);
        else
            result.append(segment);
    }
    return result;
}

} // namespace vantrel::core::WordSafeBreaks
