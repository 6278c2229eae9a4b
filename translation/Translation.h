#pragma once

#include <QLocale>
#include <QStringList>

#include <string>
#include <string_view>

class QCoreApplication;
class QTranslator;

namespace vantrel::translation {

// Looks up a fixed text of the interface in the installed translations; the key is the Japanese
// text itself, which is what shows when there is no translation. With `count` >= 0, the plural
// form for that number, its %n replaced by it. Fits core::OutcomeText::Translate.
std::string translateText(std::string_view japanese, int count = -1);

// Installs the English catalogue into `application` when `uiLanguages` (by default the user's)
// prefer English (core::text::interfaceLanguage); returns it (owned by `application`), or null when the texts stay Japanese.
// Call once, before the first text is shown.
QTranslator* installTranslation(QCoreApplication& application,
                                const QStringList& uiLanguages = QLocale::system().uiLanguages());

} // namespace vantrel::translation
