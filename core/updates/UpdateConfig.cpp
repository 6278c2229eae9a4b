/*
 * Checks the update settings of an info dictionary in a fixed order. The feed URL must be an
 * absolute https URL with a non-empty host, the public key must decode from strict Base64 to 32
 * bytes, and automatic checks must be the boolean true. The first check that fails becomes a
 * Problem naming its key; when all pass, the feed URL is returned. The URL is parsed by hand into
 * scheme, authority, host and port, without percent-decoding.
 */
#include "core/updates/UpdateConfig.h"

#include "core/text/Base64.h"

#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::core::UpdateConfig {
namespace {

bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHostCharacter(char c)
{
    return isAlpha(c) || isDigit(c) || std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

// The host of an absolute URL with an authority ("scheme://userinfo@host:port/path"); nothing when
// the text is not such a URL.
std::optional<std::string_view> hostOf(std::string_view url, std::string_view& scheme)
{
    for (const char c : url) {
        // Any control character or space, anywhere in the text, rejects the URL.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return std::nullopt;
    }
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(url[0]))
        return std::nullopt;
    scheme = url.substr(0, colon);
    for (const char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//"))
        return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view host;
    std::string_view afterHost;
    // A bracketed IP literal keeps its brackets and its contents are not checked; only "[]" is
    // refused.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        host = authority.substr(0, close + 1);
        afterHost = authority.substr(close + 1);
    } else {
        const auto portColon = authority.find(':');
        host = authority.substr(0, portColon);
        afterHost = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
        for (const char c : host) {
            if (!isHostCharacter(c))
                return std::nullopt;
        }
    }
    // Whatever follows the host must be a ':' and digits; "host:" with an empty port passes.
    if (!afterHost.empty()) {
        if (afterHost[0] != ':')
            return std::nullopt;
        for (const char c : afterHost.substr(1)) {
            if (!isDigit(c))
                return std::nullopt;
        }
    }
    return host;
}

bool isHttpsURL(std::string_view url)
{
    std::string_view scheme;
    const auto host = hostOf(url, scheme);
    return host && !host->empty() && scheme == "https";
}

const std::string* textValue(const InfoDictionary& info, std::string_view key)
{
    const auto found = info.find(key);
    // A key that is present with a value that is not text gives null, the same as a missing key.
    return found == info.end() ? nullptr : std::get_if<std::string>(&found->second);
}

Problem problem(std::string_view key, std::string_view complaint)
{
    return Problem{std::string(key) + " " + std::string(complaint)};
}

} // namespace

Result validate(const InfoDictionary& info)
{
    const std::string* feed = textValue(info, feedURLKey);
    if (!feed || !isHttpsURL(*feed))
        return problem(feedURLKey, "must be an https URL");

    const std::string* key = textValue(info, publicKeyKey);
    const auto keyBytes = key ? text::decodeBase64(*key) : std::nullopt;
    // 32 bytes take 44 Base64 characters, the last one '='.
    if (!keyBytes || keyBytes->size() != 32)
        return problem(publicKeyKey, "must be a base64-encoded 32-byte key");

    const auto automatic = info.find(automaticChecksKey);
    const bool* enabled = automatic == info.end() ? nullptr : std::get_if<bool>(&automatic->second);
    // Only the boolean true passes; a missing key, false or the text "true" all give the same
    // problem.
    if (!enabled || !*enabled)
        return problem(automaticChecksKey, "must be true");

    return *feed;
}

} // namespace vantrel::core::UpdateConfig
