/*
 * Finds the .desktop file for an application id inside the XDG application folders and reads its
 * localised Name. The [Desktop Entry] group is parsed here, with its escapes and locale suffixes.
 * Lookups try the id as a file name, then in lower case, then an index from StartupWMClass to
 * file. That index is rebuilt only when a folder's modification time changes. `applicationName`
 * caches each id's result for the life of the process, while `desktopFile` searches anew every
 * time.
 */
#include "platform/common/DesktopEntries.h"

#include "core/text/InterfaceLanguage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ranges>

#include <fcntl.h>
#include <unistd.h>

namespace vantrel::platform::DesktopEntries {
namespace {

// Unset and empty read alike, as empty.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string lowerAscii(std::string text)
{
    // Each byte passes through unsigned char, since std::tolower on a negative char is undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Spaces and tabs go from both ends, a carriage return only from the end, so CRLF files parse like
// LF ones.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The escapes of string values: \s \n \t \r \\.
std::string unescape(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end stays as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // For example "a\sb" becomes "a b".
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // Unknown escapes keep their backslash: "\;" stays "\;".
        default: out += '\\'; out += value[i]; break;
        }
    }
    return out;
}

// The key/value pairs of the [Desktop Entry] group.
std::map<std::string, std::string, std::less<>> mainGroup(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> entries;
    bool inGroup = false;
    std::size_t start = 0;
    // Running to size inclusive reads a last line that has no newline. After a final newline the
    // extra pass sees an empty line and ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // The next group header ends the entry's group, so keys of later groups, such as
            // actions, never replace these.
            if (inGroup)
                break;
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        // emplace keeps the first of repeated keys.
        entries.emplace(std::string(trim(line.substr(0, eq))), unescape(trim(line.substr(eq + 1))));
    }
    return entries;
}

// The whole file, read into `buffer`, which is reused between calls (the class index reads every
// entry) and only ever grows. Plain read(2) rather than an ifstream: setting up a stream (its
// locale and buffer) for each of a few hundred entries cost more than reading them.
std::optional<std::string_view> readFile(const std::filesystem::path& path, std::string& buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // At least 16 KiB, doubled whenever full. A 20000-byte file reads 16384 bytes, grows to 32768,
    // reads the rest, then meets end of file.
    if (buffer.size() < 16 * 1024)
        buffer.resize(16 * 1024);
    std::size_t length = 0;
    bool ok = true;
    for (;;) {
        if (length == buffer.size())
            buffer.resize(2 * buffer.size());
        const ssize_t got = ::read(fd, buffer.data() + length, buffer.size() - length);
        // Interrupted reads are retried; any other error gives nothing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    // The view points into `buffer` and is overwritten by its next use.
    return std::string_view(buffer.data(), length);
}

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::string buffer;
    const auto text = readFile(path, buffer);
    // Copied out, since the buffer ends with this call.
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> nameFromFile(const std::filesystem::path& path)
{
    const auto text = readFile(path);
    if (!text)
        return std::nullopt;
    // Nothing when the file cannot be read, has no Name or is marked Hidden.
    return localizedName(*text, messageLocale());
}

// StartupWMClass → file, over every folder; the first folder that names a class wins. Built
// once and again only when a folder changed (an application was installed or removed).
const std::map<std::string, std::filesystem::path>& startupClassIndex()
{
    // Both persist across calls. `stamps` holds each folder's modification time at the last build,
    // and while it is empty a build is forced. A missing folder reads as file_time_type::min(), so
    // it still takes part in the comparison.
    static std::map<std::string, std::filesystem::path> index;
    static std::vector<std::pair<std::string, std::filesystem::file_time_type>> stamps;
    std::vector<std::pair<std::string, std::filesystem::file_time_type>> now;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        now.emplace_back(folder, std::filesystem::last_write_time(folder, error));
    }
    if (!stamps.empty() && now == stamps)
        return index;
    stamps = now;
    index = [] {
        std::map<std::string, std::filesystem::path> result;
        for (const auto& folder : applicationFolders()) {
            std::error_code error;
            std::vector<std::string> files;
            for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
                if (it->path().native().ends_with(".desktop"))
                    files.push_back(it->path().native());
            }
            // Sorted so the same file wins a class on every build. emplace then keeps the entry of
            // the first folder and the first file.
            std::sort(files.begin(), files.end());
            std::string buffer;
            for (const auto& file : files) {
                // Few entries name a class: the others are passed over without being parsed (a
                // listing otherwise spends most of its time on their translated names).
                const auto text = readFile(file, buffer);
                if (!text || text->find("StartupWMClass") == std::string_view::npos)
                    continue;
                const auto group = mainGroup(*text);
                const auto cls = group.find("StartupWMClass");
                if (cls != group.end() && !cls->second.empty())
                    result.emplace(cls->second, file);
            }
        }
        return result;
    }();
    return index;
}

// A file that names an application: readable, with a [Desktop Entry] Name, not marked Hidden.
bool namesAnApplication(const std::filesystem::path& path)
{
    std::error_code error;
    // is_regular_file follows links and is false on error.
    return std::filesystem::is_regular_file(path, error) && nameFromFile(path).has_value();
}

} // namespace

// The forbidden set is built with an explicit length of 2, since a plain literal would end at its
// NUL.
std::optional<std::filesystem::path> desktopFile(const std::string& applicationId)
{
    // The id comes from another client's window: it names a file only inside the folders.
    if (applicationId.empty() || applicationId.find_first_of(std::string("/\0", 2)) != std::string::npos
        || applicationId.starts_with("."))
        return std::nullopt;
    // KDE writes the desktop file id with or without its suffix.
    std::string id = applicationId;
    // For example "org.foo.Bar.desktop" is tried as org.foo.Bar.desktop, then as
    // org.foo.bar.desktop.
    if (id.ends_with(".desktop"))
        id.resize(id.size() - 8);
    const auto folders = applicationFolders();
    // The exact id is tried in every folder before the lower-case one, so XTerm.desktop in the
    // last folder beats xterm.desktop in the first.
    for (const std::string& candidate : {id, lowerAscii(id)}) {
        for (const auto& folder : folders) {
            const std::filesystem::path path = std::filesystem::path(folder) / (candidate + ".desktop");
            if (namesAnApplication(path))
                return path;
        }
    }
    const auto& index = startupClassIndex();
    // The index is searched with the id as given, suffix and case included. Its file is checked
    // again because the index can be older than the file.
    if (const auto it = index.find(applicationId); it != index.end() && namesAnApplication(it->second))
        return it->second;
    return std::nullopt;
}

namespace {

std::optional<std::string> lookUp(const std::string& applicationId)
{
    const auto file = desktopFile(applicationId);
    return file ? nameFromFile(*file) : std::nullopt;
}

} // namespace

std::vector<std::string> applicationFolders()
{
    std::vector<std::string> folders;
    std::string home = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored; without HOME as well, no user folder is searched.
    if (home.empty() || home.front() != '/') {
        const std::string userHome = environment("HOME");
        home = userHome.empty() ? "" : userHome + "/.local/share";
    }
    if (!home.empty())
        folders.push_back(home + "/applications");
    std::string dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    // Relative entries and empty ones, as from "::", are skipped.
    for (const auto dir : std::views::split(std::string_view(dirs), ':')) {
        if (!dir.empty() && dir.front() == '/')
            folders.push_back(std::string(dir.begin(), dir.end()) + "/applications");
    }
    return folders;
}

std::string messageLocale()
{
    const std::string value = core::text::messagesLocale();
    // C, POSIX and C.<encoding> map to empty, which yields no Name[...] keys and so falls back to
    // the plain Name.
    return value == "C" || value == "POSIX" || value.starts_with("C.") ? "" : value;
}

std::optional<std::string> localizedName(std::string_view fileText, std::string_view locale)
{
    const auto group = mainGroup(fileText);
    if (const auto hidden = group.find("Hidden"); hidden != group.end() && hidden->second == "true")
        return std::nullopt;

    // lang_COUNTRY.ENCODING@MODIFIER → its parts; the encoding plays no part in matching.
    std::string_view rest = locale;
    std::string_view modifier;
    // For example "sr_RS.UTF-8@latin" gives lang sr, country RS and modifier latin, hence the keys
    // sr_RS@latin, sr_RS, sr@latin and sr in that order.
    if (const auto at = rest.find('@'); at != std::string_view::npos) {
        modifier = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    if (const auto dot = rest.find('.'); dot != std::string_view::npos)
        rest = rest.substr(0, dot);
    std::string_view lang = rest;
    std::string_view country;
    if (const auto underscore = rest.find('_'); underscore != std::string_view::npos) {
        lang = rest.substr(0, underscore);
        country = rest.substr(underscore + 1);
    }

    std::vector<std::string> keys;
    // An empty locale, or one starting with '_' or '@', gives no keys.
    if (!lang.empty()) {
        const std::string l(lang), c(country), m(modifier);
        if (!c.empty() && !m.empty())
            keys.push_back(l + "_" + c + "@" + m);
        if (!c.empty())
            keys.push_back(l + "_" + c);
        if (!m.empty())
            keys.push_back(l + "@" + m);
        keys.push_back(l);
    }
    for (const auto& key : keys) {
        // Empty translations are passed over as if missing.
        if (const auto it = group.find("Name[" + key + "]"); it != group.end() && !it->second.empty())
            return it->second;
    }
    if (const auto it = group.find("Name"); it != group.end() && !it->second.empty())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> applicationName(const std::string& applicationId)
{
    // Misses are cached too, so an id without a file is not searched for again.
    static std::map<std::string, std::optional<std::string>> cache;
    if (const auto it = cache.find(applicationId); it != cache.end())
        return it->second;
    auto name = lookUp(applicationId);
    cache.emplace(applicationId, name);
    return name;
}

} // namespace vantrel::platform::DesktopEntries
