#include "core/text/WordSafeBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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

enum class Unit { character, word, japanesePhrase };

// A break iterator of `unit` over the UTF-8 bytes of `text`; its boundaries are byte offsets.
// Nothing when ICU cannot provide one. The UText must outlive the iterator's use.
std::unique_ptr<icu::BreakIterator> iteratorOver(std::string_view text, Unit unit, UTextPtr& holder)
{
    UErrorCode status = U_ZERO_ERROR;
    holder.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status))
        return nullptr;
    std::unique_ptr<icu::BreakIterator> it;
    switch (unit) {
    case Unit::character:
        it.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        break;
    case Unit::word:
        // The root locale still segments Japanese with ICU's dictionary; no language is assumed.
        it.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        break;
    case Unit::japanesePhrase:
        // Line breaks between Japanese phrases (bunsetsu), e.g. 他の|デスクトップの|ウィンドウも.
        it.reset(icu::BreakIterator::createLineInstance(icu::Locale("ja@lw=phrase"), status));
        break;
    }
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
    auto it = iteratorOver(token, Unit::character, holder);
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

bool isKanjiOrKatakana(UChar32 c)
{
    return (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF);
}

// ICU's phrase breaking splits a few phrases that a Japanese reader never sees apart: a noun and
// the forms of する that make it a verb (適用|する, 保存|して, 許可|され) and ください, which its
// dictionary cuts as くだ|さい. Such a boundary continues the phrase before it.
bool continuesPhrase(std::string_view text, int32_t at)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    if (at <= 0 || at >= length)
        return false;
    int32_t before = at;
    UChar32 last;
    U8_PREV(bytes, 0, before, last);
    int32_t after = at;
    UChar32 next;
    U8_NEXT(bytes, after, length, next);
    const bool suruForm = next == U'す' || next == U'し' || next == U'さ' || next == U'せ';
    if (isKanjiOrKatakana(last) && suruForm)
        return true;
    const std::string_view head = text.substr(0, static_cast<size_t>(at));
    return head.size() >= 6 && head.substr(head.size() - 6) == "くだ";
}

// The byte offsets where a line may break between Japanese phrases, ascending; empty when ICU
// has no phrase breaking.
std::vector<int32_t> phraseBoundaries(std::string_view text)
{
    UTextPtr holder;
    auto it = iteratorOver(text, Unit::japanesePhrase, holder);
    std::vector<int32_t> boundaries;
    if (!it)
        return boundaries;
    for (int32_t at = it->first(); at != icu::BreakIterator::DONE; at = it->next()) {
        if (!continuesPhrase(text, at))
            boundaries.push_back(at);
    }
    return boundaries;
}

} // namespace

std::string apply(std::string_view text)
{
    if (text.empty())
        return {};

    UTextPtr holder;
    auto it = iteratorOver(text, Unit::word, holder);
    if (!it)
        return std::string(text);

    // Japanese lines break between phrases rather than between any two words ("デスクトップの"
    // stays whole): two neighbouring Japanese words are glued too unless a phrase ends between
    // them. Every phrase boundary is also a word boundary, so lines still break only between words.
    const std::vector<int32_t> phrases = holdsJapanese(text) ? phraseBoundaries(text) : std::vector<int32_t>();
    const auto endsPhrase = [&phrases](int32_t at) {
        return phrases.empty() || std::binary_search(phrases.begin(), phrases.end(), at);
    };

    std::string result;
    result.reserve(text.size() * 2);
    // Segments between consecutive boundaries cover the text in order without overlap; a segment
    // whose rule status is "none" is not a word (spaces, punctuation) and is copied as it is.
    bool previousJapaneseWord = false;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const auto segment =
            text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        const int32_t rule = it->getRuleStatus();
        const bool isWord = !(rule >= UBRK_WORD_NONE && rule < UBRK_WORD_NONE_LIMIT);
        const bool japaneseWord = isWord && holdsJapanese(segment);
        if (japaneseWord) {
            if (previousJapaneseWord && !endsPhrase(start))
                result += joiner;
            result += joinCharacters(segment);
        } else {
            result.append(segment);
        }
        previousJapaneseWord = japaneseWord;
    }
    return result;
}

} // namespace vantrel::core::WordSafeBreaks
