#include "core/text/InterfaceLanguage.h"

#include <cstdlib>
#include <string_view>

namespace vantrel::core::text {

std::string interfaceLanguage(const std::vector<std::string>& languages)
{
    for (const std::string& entry : languages) {
        std::string language = entry.substr(0, entry.find_first_of("-_.@"));
        for (char& c : language)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (language == "ja" || language == "en")
            return language;
    }
    return "ja";
}

std::vector<std::string> environmentLanguages()
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    std::vector<std::string> languages;
    if (const std::string_view list = variable("LANGUAGE"); !list.empty()) {
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                languages.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
        return languages;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::string_view value = variable(name); !value.empty()) {
            languages.emplace_back(value);
            break;
        }
    }
    return languages;
}

} // namespace vantrel::core::text
