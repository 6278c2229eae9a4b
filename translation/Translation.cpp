#include "translation/Translation.h"

#include "core/text/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <cstring>
#include <vector>

namespace vantrel::translation {

namespace {

// The core's texts reach the interface and vantrelctl through translateText under this context.
// They are listed here so that lupdate finds them: the core holds no Qt.
[[maybe_unused]] constexpr const char* coreTexts[] = {
    QT_TRANSLATE_NOOP("vantrel", "EWMHに対応したウィンドウマネージャー（X11）が必要です"),
    QT_TRANSLATE_NOOP("vantrel", "このデスクトップ（%1）にはまだ対応していません。対応しているのは X11 と %2 です"),
    QT_TRANSLATE_NOOP("vantrel", "その名前はすでに使われています"),
    QT_TRANSLATE_N_NOOP("vantrel", "%1: %nウィンドウを保存"),
    QT_TRANSLATE_N_NOOP("vantrel", "%1: %nウィンドウを移動"),
    QT_TRANSLATE_N_NOOP("vantrel", "（%nウィンドウは配置済み）"),
    QT_TRANSLATE_N_NOOP("vantrel", "、%nウィンドウは配置できませんでした"),
    QT_TRANSLATE_N_NOOP("vantrel", "、ほかのデスクトップの%nウィンドウはそのまま"),
    QT_TRANSLATE_NOOP("vantrel", "%1: 適用中にディスプレイとの接続が切れました"),
    QT_TRANSLATE_NOOP("vantrel", "ショートカット登録失敗: %1"),
    QT_TRANSLATE_NOOP("vantrel", "「%1」を「%2」に変更しました"),
    QT_TRANSLATE_NOOP("vantrel", "%1 は他で使用中"),
    QT_TRANSLATE_NOOP("vantrel", "%1 は文字の入力に使うため、ショートカットにできません。Ctrl、Alt、Super のどれかと組み合わせてください"),
    QT_TRANSLATE_NOOP("vantrel", "%1 は「%2」のショートカットです"),
    QT_TRANSLATE_NOOP("vantrel", "変更を保存できませんでした"),
    QT_TRANSLATE_NOOP("vantrel", "ほかのプログラムが配置ファイルを使用中のため、変更を保存できませんでした"),
    QT_TRANSLATE_N_NOOP("vantrel", "、%n個のアプリを起動"),
    QT_TRANSLATE_N_NOOP("vantrel", "、%nウィンドウを配置"),
    QT_TRANSLATE_N_NOOP("vantrel", "、%nウィンドウは現れませんでした"),
    QT_TRANSLATE_NOOP("vantrel", "、起動方法が見つからないアプリ: %1"),
    QT_TRANSLATE_NOOP("vantrel", "、起動できなかったアプリ: %1"),
    QT_TRANSLATE_N_NOOP("vantrel", "%1: %n個のアプリを起動中…"),
    QT_TRANSLATE_N_NOOP("vantrel", "（%1/%nウィンドウを配置）"),
    QT_TRANSLATE_N_NOOP("vantrel", "%1: 適用を元に戻しました（%nウィンドウ）"),
    QT_TRANSLATE_N_NOOP("vantrel", "、その後に動かされたか閉じられた%nウィンドウはそのまま"),
    QT_TRANSLATE_N_NOOP("vantrel", "、%nウィンドウは戻せませんでした"),
    QT_TRANSLATE_NOOP("vantrel", "元に戻す適用はありません"),
    QT_TRANSLATE_NOOP("vantrel", "%1: 元に戻している間にディスプレイとの接続が切れました"),
};

// lupdate's C++ reader does not follow nested namespace names (namespace vantrel::app), so the
// catalogue keys the texts of a class's tr() by the class name alone, while Qt asks with the
// qualified name: a miss under "vantrel::app::UpdaterBridge" is looked up under "UpdaterBridge".
class ClassNameTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        QString result = QTranslator::translate(context, sourceText, disambiguation, n);
        if (result.isEmpty() && context) {
            const char* last = std::strrchr(context, ':');
            if (last && last != context && last[-1] == ':')
                result = QTranslator::translate(last + 1, sourceText, disambiguation, n);
        }
        return result;
    }
};

} // namespace

std::string translateText(std::string_view japanese, int count)
{
    const std::string key(japanese);
    return QCoreApplication::translate("vantrel", key.c_str(), nullptr, count).toStdString();
}

QTranslator* installTranslation(QCoreApplication& application, const QStringList& uiLanguages)
{
    std::vector<std::string> languages;
    for (const QString& language : uiLanguages)
        languages.push_back(language.toStdString());
    if (core::text::interfaceLanguage(languages) != "en")
        return nullptr;
    auto* english = new ClassNameTranslator(&application);
    if (!english->load(QStringLiteral(":/i18n/vantrel_en.qm")) || !application.installTranslator(english)) {
        delete english;
        return nullptr;
    }
    return english;
}

} // namespace vantrel::translation
