#pragma once

#include <string>
#include <vector>

namespace vantrel::core::text {

// The interface language for the user's languages, most preferred first (tags such as "en-US",
// "ja_JP.UTF-8" or "de"): "en" when an English entry comes before any Japanese one, else "ja",
// the language the texts are written in.
std::string interfaceLanguage(const std::vector<std::string>& languages);

// The locale of messages as the C library reads it: the first of $LC_ALL, $LC_MESSAGES and $LANG
// that is set, as it is written there ("ja_JP.UTF-8", "C"); empty when none is.
std::string messagesLocale();

// The user's languages as Qt reads them from the environment (QLocale::uiLanguages): the entries
// of $LANGUAGE when it is set, else `messagesLocale()`. For a program that decides without
// loading Qt whether it needs the English catalogue.
std::vector<std::string> environmentLanguages();

} // namespace vantrel::core::text
