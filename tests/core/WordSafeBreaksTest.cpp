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
        // Phrases 配置を|保存: the words 配置 and を are glued into one phrase, none between phrases.
        {"配置を保存", "配" + J + "置" + J + "を保" + J + "存"},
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

// The characters of `phrase` glued with word joiners.
std::string glued(const std::vector<std::string>& characters)
{
    std::string result;
    for (const auto& c : characters)
        result += (result.empty() ? "" : J) + c;
    return result;
}

TEST(WordSafeBreaksTest, JapaneseBreaksOnlyBetweenPhrases)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // Mid-word splits seen before: デスク|トップ, 外|したとき, 整|えて.
        {"他のデスクトップのウィンドウも集めます",
         glued({"他", "の"}) + glued({"デ", "ス", "ク", "ト", "ッ", "プ", "の"})
             + glued({"ウ", "ィ", "ン", "ド", "ウ", "も"}) + glued({"集", "め", "ま", "す"})},
        {"整えて、保存。崩れたら、適用。",
         glued({"整", "え", "て"}) + "、" + glued({"保", "存"}) + "。" + glued({"崩", "れ", "た", "ら"}) + "、"
             + glued({"適", "用"}) + "。"},
        {"外部ディスプレイをつないだり外したりしたときに",
         glued({"外", "部"}) + glued({"デ", "ィ", "ス", "プ", "レ", "イ", "を", "つ", "な", "い", "だ", "り"})
             + glued({"外", "し", "た", "り", "し", "た"}) + glued({"と", "き", "に"})},
        // Mixed text: the English words and the spaces stay as they are.
        {"Mission Control で保存", "Mission Control で保" + J + "存"},
        // ICU's phrases split a noun from the する that makes it a verb (適用|する), and ください
        // as くだ|さい: neither is a place to break.
        {"デスクトップをまたいで適用する",
         glued({"デ", "ス", "ク", "ト", "ッ", "プ", "を"}) + glued({"ま", "た", "い", "で"})
             + glued({"適", "用", "す", "る"})},
        {"許可を与えてください。",
         glued({"許", "可", "を"}) + glued({"与", "え", "て"}) + glued({"く", "だ", "さ", "い"}) + "。"},
        {"保存して", glued({"保", "存", "し", "て"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(WordSafeBreaks::apply(c.input), c.expected);
    }
}

std::string withoutJoiners(std::string text)
{
    for (auto pos = text.find(J); pos != std::string::npos; pos = text.find(J, pos))
        text.erase(pos, J.size());
    return text;
}

TEST(WordSafeBreaksTest, KeepsEveryByteAndAddsOnlyJoiners)
{
    const std::vector<std::string> texts = {
        "ディスプレイを接続すると、保存した配置が自動で適用されます。 OK?",
        // Broken UTF-8 is carried through byte for byte.
        "配置\xFF\xC3を保存\xE3\x81",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const std::string result = WordSafeBreaks::apply(text);
        EXPECT_EQ(withoutJoiners(result), text);
        EXPECT_NE(result, text);
        EXPECT_EQ(result.find(J + "、"), std::string::npos);
        EXPECT_EQ(result.find("、" + J), std::string::npos);
    }
}

} // namespace
} // namespace vantrel::core
