#include "core/text/WordSafeBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

const std::string J(WordSafeBreaks::joiner);

TEST(WordSafeBreaksTest, JoinerIsTheWordJoinerCharacter)
{
    EXPECT_EQ(WordSafeBreaks::joiner, "\xE2\x81\xA0");
}

TEST(WordSafeBreaksTest, GluesCharactersInsideJapaneseWordsOnly)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"Save the current layout, then apply it.", "Save the current layout, then apply it."},
        // 配置|を|保存: joiners inside the two-character words, none around the one-character を.
        {"配置を保存", "配" + J + "置を保" + J + "存"},
        // The English word stays untouched; only the Japanese token is glued.
        {"Mission Controlで", "Mission Controlで"},
        {"Mission Control で保存", "Mission Control で保" + J + "存"},
        // Punctuation and brackets between words are copied as they are.
        {"配置、保存。", "配" + J + "置、保" + J + "存。"},
        {"「配置」", "「配" + J + "置」"},
        {"カタカナ", "カ" + J + "タ" + J + "カ" + J + "ナ"},
        // A character with a combining mark stays one character: no joiner before the mark.
        {"ハ\u309Aン", "ハ\u309A" + J + "ン"},
        // Half-width katakana lies outside the ranges that are glued.
        {"\uFF76\uFF80\uFF76\uFF85", "\uFF76\uFF80\uFF76\uFF85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(WordSafeBreaks::apply(c.input), c.expected);
    }
}

TEST(WordSafeBreaksTest, KeepsEveryCharacterAndAddsOnlyJoiners)
{
    const std::string text = "ディスプレイを接続すると、保存した配置が自動で適用されます。 OK?";
    std::string withoutJoiners = WordSafeBreaks::apply(text);
    for (auto pos = withoutJoiners.find(J); pos != std::string::npos; pos = withoutJoiners.find(J, pos))
        withoutJoiners.erase(pos, J.size());
    EXPECT_EQ(withoutJoiners, text);
    EXPECT_EQ(WordSafeBreaks::apply(text).find(J + "、"), std::string::npos);
    EXPECT_EQ(WordSafeBreaks::apply(text).find("、" + J), std::string::npos);
}

} // namespace
} // namespace vantrel::core
