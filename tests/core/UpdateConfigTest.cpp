/*
 * Checks UpdateConfig::validate against a dictionary of update settings. A valid dictionary yields
 * the feed address, and each broken rule yields a Problem naming its key. Every case starts from
 * validInfo and changes or removes a single key, so a failure points at that key alone. The last
 * test shows that the rules run in the order feed, key, automatic checks, and that only the first
 * failure is reported.
 */
#include "core/updates/UpdateConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

// 32 bytes 0x00..0x1F, 31 bytes and 33 bytes of the same sequence.
const std::string key32 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
const std::string key31 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==";
const std::string key33 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g";

// The expected problem texts are compared whole, so any change in wording must be made here too.
const std::string feedProblem = "UpdateFeedURL must be an https URL";
const std::string keyProblem = "UpdatePublicEDKey must be a base64-encoded 32-byte key";
const std::string automaticProblem = "UpdateEnableAutomaticChecks must be true";

// Meets all three rules; the extra bundle name shows that keys which validate does not check are
// ignored.
InfoDictionary validInfo()
{
    return {
        {"UpdateFeedURL", std::string("https://updates.example.org/vantrel/appcast.xml")},
        {"UpdatePublicEDKey", key32},
        {"UpdateEnableAutomaticChecks", true},
        {"CFBundleName", std::string("Layout Vantrel")},
    };
}

TEST(UpdateConfigTest, AValidConfigurationGivesTheFeedAddress)
{
    EXPECT_EQ(UpdateConfig::validate(validInfo()),
              UpdateConfig::Result(std::string("https://updates.example.org/vantrel/appcast.xml")));
}

TEST(UpdateConfigTest, EachRuleReportsItsKey)
{
    struct Case {
        std::string name;
        std::string key;
        std::optional<InfoValue> value; // nothing removes the key
        std::string expected;
    };
    // The feed must have a lowercase https scheme, an authority with a non-empty host, no spaces
    // and a numeric port. The key must be padded standard base64 with no surrounding space, zero
    // unused bits and exactly 32 decoded bytes. Automatic checks must be the boolean true, not
    // text or a number.
    const std::vector<Case> cases = {
        {"http feed", "UpdateFeedURL", std::string("http://updates.example.org/a.xml"), feedProblem},
        {"capital scheme", "UpdateFeedURL", std::string("HTTPS://updates.example.org/a.xml"), feedProblem},
        {"no host", "UpdateFeedURL", std::string("https:///a.xml"), feedProblem},
        {"no authority", "UpdateFeedURL", std::string("https:a.xml"), feedProblem},
        {"only userinfo and port", "UpdateFeedURL", std::string("https://user@:443/a.xml"), feedProblem},
        {"space", "UpdateFeedURL", std::string("https://updates example.org/"), feedProblem},
        {"bad port", "UpdateFeedURL", std::string("https://updates.example.org:x/"), feedProblem},
        {"not a URL", "UpdateFeedURL", std::string("updates"), feedProblem},
        {"empty feed", "UpdateFeedURL", std::string(), feedProblem},
        {"feed not text", "UpdateFeedURL", true, feedProblem},
        {"feed missing", "UpdateFeedURL", std::nullopt, feedProblem},
        {"31 bytes", "UpdatePublicEDKey", key31, keyProblem},
        {"33 bytes", "UpdatePublicEDKey", key33, keyProblem},
        {"not base64", "UpdatePublicEDKey", std::string("not a key"), keyProblem},
        {"missing padding", "UpdatePublicEDKey", key32.substr(0, 43), keyProblem},
        {"URL-safe alphabet", "UpdatePublicEDKey", std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd-h8="), keyProblem},
        {"white space", "UpdatePublicEDKey", " " + key32, keyProblem},
        {"unused bits set", "UpdatePublicEDKey", key32.substr(0, 42) + "9=", keyProblem},
        {"key not text", "UpdatePublicEDKey", std::int64_t{32}, keyProblem},
        {"key missing", "UpdatePublicEDKey", std::nullopt, keyProblem},
        {"automatic false", "UpdateEnableAutomaticChecks", false, automaticProblem},
        {"automatic as text", "UpdateEnableAutomaticChecks", std::string("true"), automaticProblem},
        {"automatic as number", "UpdateEnableAutomaticChecks", std::int64_t{1}, automaticProblem},
        {"automatic missing", "UpdateEnableAutomaticChecks", std::nullopt, automaticProblem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = validInfo();
        // A present value replaces the key, even with a value of another type; nullopt removes the
        // key instead.
        if (c.value)
            info[c.key] = *c.value;
        else
            info.erase(c.key);
        // Every other key stays valid, so the single problem reported must be this row's.
        EXPECT_EQ(UpdateConfig::validate(info), UpdateConfig::Result(UpdateConfig::Problem{c.expected}));
    }
}

// Ports, queries, fragments, userinfo with a host, and bracketed IPv6 and IPv4 literals all pass,
// and the result is the address unchanged.
TEST(UpdateConfigTest, AcceptsCommonFormsOfHttpsAddresses)
{
    for (const std::string feed : {"https://example.org", "https://example.org:8443/feed.xml?x=1#top",
                                   "https://user@example.org/feed", "https://[2001:db8::1]/feed",
                                   "https://127.0.0.1/feed"}) {
        SCOPED_TRACE(feed);
        auto info = validInfo();
        info["UpdateFeedURL"] = feed;
        EXPECT_EQ(UpdateConfig::validate(info), UpdateConfig::Result(feed));
    }
}

TEST(UpdateConfigTest, RulesAreCheckedInOrder)
{
    // With no keys at all, the feed rule fails first, and its problem alone is reported.
    const InfoDictionary empty;
    EXPECT_EQ(UpdateConfig::validate(empty), UpdateConfig::Result(UpdateConfig::Problem{feedProblem}));

    auto info = validInfo();
    // Both the key and automatic checks are broken, yet only the key problem appears because that
    // rule is checked first.
    info["UpdatePublicEDKey"] = std::string("x");
    info["UpdateEnableAutomaticChecks"] = false;
    EXPECT_EQ(UpdateConfig::validate(info), UpdateConfig::Result(UpdateConfig::Problem{keyProblem}));
}

} // namespace
} // namespace vantrel::core
