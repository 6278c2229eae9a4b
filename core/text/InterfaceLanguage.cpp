/*
 * Reads the user's language tags from the environment and picks the interface language from them.
 * `environmentLanguages` yields the entries of $LANGUAGE or else the messages locale, and
 * `interfaceLanguage` takes the first entry that is Japanese or English.
 */
#include "core/text/InterfaceLanguage.h"

#include <cstdlib>
#include <ranges>
#include <string_view>

namespace vantrel::core::text {

std::string interfaceLanguage(const std::vector<std::string>& languages)
{
    for (const std::string& entry : languages) {
        // Only the part before the first '-', '_', '.' or '@' counts: "ja_JP.UTF-8" gives "ja";
        // "C" gives "c" and is skipped.
        std::string language = entry.substr(0, entry.find_first_of("-_.@"));
        for (char& c : language)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (language == "ja" || language == "en")
            return language;
    }
    return "ja";
}

std::string messagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to the empty text counts as unset.
        if (const char* value = std::getenv(name); value && *value)
            return value;
    }
    return "";
}

std::vector<std::string> environmentLanguages()
{
    const char* list = std::getenv("LANGUAGE");
    if (!list || !*list) {
        std::string locale = messagesLocale();
        return locale.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(locale)};
    }
    std::vector<std::string> languages;
    // Empty entries, as in "en::ja", are dropped.
    for (const auto entry : std::views::split(std::string_view(list), ':')) {
        if (!entry.empty())
            languages.emplace_back(entry.begin(), entry.end());
    }
    return languages;
}

} // namespace vantrel::core::text
