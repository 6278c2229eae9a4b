#pragma once

#include <string>
#include <string_view>

namespace vantrel::core::WordSafeBreaks {

// U+2060 WORD JOINER: invisible, and forbids a line break between its neighbours.
inline constexpr std::string_view joiner = "\u2060";

// `text` with a word joiner between every two neighbouring characters of each word that holds
// hiragana, katakana or CJK ideographs, so that lines break only between words; two such words
// side by side are joined too unless a Japanese phrase ends between them, so that Japanese lines
// break between phrases (他の|デスクトップの|ウィンドウも). Everything outside such words (other
// words, spaces, punctuation) is copied byte for byte.
std::string apply(std::string_view text);

} // namespace vantrel::core::WordSafeBreaks
