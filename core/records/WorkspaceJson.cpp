#include "core/records/WorkspaceJson.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale.h>
#include <string>
#include <system_error>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The workspace file is written and read by hand rather than through a JSON document tree: the
// layout of the text is fixed, reading must be strict about every member, and a file of a
// hundred large layouts is read and written in well under a millisecond this way.
namespace vantrel::core::WorkspaceJson {

namespace {

// ---------------------------------------------------------------------------------------------
// Shared by the writer and the reader

// Bytes that stand for themselves inside a JSON string: printable ASCII but the quote and the
// backslash. Everything else needs a closer look.
constexpr auto plainStringBytes = [] {
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x80; ++c)
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

inline bool isPlainStringByte(char c)
{
    return plainStringBytes[static_cast<unsigned char>(c)];
}

// Length of the well-formed UTF-8 sequence that starts at `p`, or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not well-formed).
inline std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0xC2) {
        return 0;
    } else if (lead < 0xE0) {
        length = 2;
    } else if (lead < 0xF0) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead < 0xF5) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// The end of the run of text that a JSON string holds as it is: plain ASCII and well-formed
// UTF-8. Stops at the end, a quote, a backslash, a control character or a byte that is not UTF-8.
inline const char* plainTextEnd(const char* p, const char* const end)
{
    for (;;) {
#ifdef __SSE2__
        // Sixteen bytes at a time up to the first that is a quote, a backslash, a control
        // character or not ASCII (the last two are both "less than a space" as signed bytes).
        while (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))),
                _mm_cmplt_epi8(chunk, _mm_set1_epi8(' ')));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
            if (mask != 0) {
                p += std::countr_zero(mask);
                break;
            }
            p += 16;
        }
#endif
        while (p != end && isPlainStringByte(*p))
            ++p;
        if (p == end || static_cast<unsigned char>(*p) < 0x80)
            return p;
        // Non-ASCII text comes in runs: check it through before looking for ASCII again.
        do {
            const std::size_t length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                          reinterpret_cast<const unsigned char*>(end));
            if (length == 0)
                return p;
            p += length;
        } while (p != end && static_cast<unsigned char>(*p) >= 0x80);
    }
}

// How the writer lays out one window, as the text between its values. Windows always stand at
// the same depth of the file, so this never varies; the reader checks a window against it
// before reading it token by token.
namespace windowLayout {
constexpr char beforeAppName[] = "{\n        \"appName\": ";
constexpr char beforeBundleID[] = ",\n        \"bundleID\": ";
constexpr char beforeDisplayUUID[] = ",\n        \"displayUUID\": ";
constexpr char beforeX[] = ",\n        \"relativeFrame\": [\n          [\n            ";
constexpr char beforeY[] = ",\n            ";
constexpr char beforeWidth[] = "\n          ],\n          [\n            ";
constexpr char beforeHeight[] = ",\n            ";
constexpr char beforeTitle[] = "\n          ]\n        ],\n        \"title\": ";
constexpr char end[] = "\n      }";
} // namespace windowLayout

// ---------------------------------------------------------------------------------------------
// Writing

// The text being written, through a raw cursor: every piece first reserves the room it may
// need, then writes without further checks. Far fewer instructions per byte than appending to a
// string piece by piece.
class Output {
public:
    explicit Output(std::size_t expectedSize)
    {
        text_.resize(std::max<std::size_t>(expectedSize, 64));
        cursor_ = text_.data();
    }

    void reserve(std::size_t size)
    {
        const auto used = static_cast<std::size_t>(cursor_ - text_.data());
        if (text_.size() - used >= size)
            return;
        text_.resize(std::max(text_.size() * 2, used + size));
        cursor_ = text_.data() + used;
    }
    void put(char c) { *cursor_++ = c; }
    void put(std::string_view s)
    {
        std::memcpy(cursor_, s.data(), s.size());
        cursor_ += s.size();
    }
    char*& cursor() { return cursor_; }

    std::string take()
    {
        text_.resize(static_cast<std::size_t>(cursor_ - text_.data()));
        cursor_ = nullptr;
        return std::move(text_);
    }

private:
    std::string text_;
    char* cursor_ = nullptr;
};

// A JSON string literal. Well-formed UTF-8 is copied as it is; a byte that is not UTF-8 becomes
// U+FFFD so that the text stays readable.
void appendString(Output& output, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    output.reserve(2 + 6 * text.size()); // the longest form of a byte is \u00XX
    char*& out = output.cursor();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p;
    auto flush = [&] {
        std::memcpy(out, run, static_cast<std::size_t>(p - run));
        out += p - run;
    };
    *out++ = '"';
    while (p != end) {
        p = reinterpret_cast<const unsigned char*>(
            plainTextEnd(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end)));
        if (p == end)
            break;
        flush();
        const unsigned char c = *p;
        if (c >= 0x80) {
            std::memcpy(out, "\xEF\xBF\xBD", 3);
            out += 3;
            run = ++p;
            continue;
        }
        *out++ = '\\';
        switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default:
            std::memcpy(out, "u00", 3);
            out += 3;
            *out++ = hex[c >> 4];
            *out++ = hex[c & 0xF];
            break;
        }
        run = ++p;
    }
    flush();
    *out++ = '"';
}

// The shortest text that reads back to `value`; `value` must be finite. Needs 32 bytes of room.
void appendNumber(Output& output, double value)
{
    char*& out = output.cursor();
    // Integral coordinates are by far the most common; the integer path skips the
    // shortest-representation search. Negative zero keeps its sign through the general path.
    if (std::fabs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value)))
        out = std::to_chars(out, out + 32, static_cast<long long>(value)).ptr;
    else
        out = std::to_chars(out, out + 32, value).ptr;
}

// Lays out JSON with one member or array element per line and two spaces per level.
class PrettyWriter {
public:
    explicit PrettyWriter(std::size_t expectedSize)
        : out_(expectedSize)
    {
    }

    void beginArray()
    {
        beginValue();
        out_.put('[');
        open();
    }
    void endArray() { close(']'); }
    void beginObject()
    {
        beginValue();
        out_.put('{');
        open();
    }
    void endObject() { close('}'); }

    // `name` is one of this file's own keys: plain ASCII that needs no escaping.
    void key(std::string_view name)
    {
        beginValue(name.size() + 4);
        out_.put('"');
        out_.put(name);
        out_.put("\": ");
        afterKey_ = true;
    }
    void string(std::string_view text)
    {
        beginValue();
        appendString(out_, text);
    }
    void number(double value)
    {
        beginValue(32);
        putNumber(value);
    }
    void integer(std::uint32_t value)
    {
        beginValue(16);
        char*& out = out_.cursor();
        out = std::to_chars(out, out + 16, value).ptr;
    }
    void boolean(bool value)
    {
        beginValue(8);
        out_.put(value ? "true" : "false");
    }

    void rect(const Rect& rect)
    {
        beginArray();
        beginArray();
        number(rect.x);
        number(rect.y);
        endArray();
        beginArray();
        number(rect.width);
        number(rect.height);
        endArray();
        endArray();
    }

    // One element of a workspace's list of windows, in the layout of `windowLayout`: written
    // piece by piece, without the bookkeeping of one value after another.
    void window(const WindowEntry& window)
    {
        namespace layout = windowLayout;
        const Rect& frame = window.relativeFrame;
        beginValue();
        piece(layout::beforeAppName);
        appendString(out_, window.appName);
        piece(layout::beforeBundleID);
        appendString(out_, window.bundleID);
        piece(layout::beforeDisplayUUID);
        appendString(out_, window.displayUUID);
        piece(layout::beforeX);
        putNumber(frame.x);
        piece(layout::beforeY);
        putNumber(frame.y);
        piece(layout::beforeWidth);
        putNumber(frame.width);
        piece(layout::beforeHeight);
        putNumber(frame.height);
        piece(layout::beforeTitle);
        appendString(out_, window.title);
        piece(layout::end);
    }

    // True when a non-finite number was written as null.
    bool sawNonFinite() const { return nonFinite_; }

    std::string take()
    {
        out_.reserve(1);
        out_.put('\n');
        return out_.take();
    }

private:
    static constexpr std::string_view indentation =
        "\n                                                                ";

    // Fixed text, with room after it for a number.
    void piece(std::string_view text)
    {
        out_.reserve(text.size() + 32);
        out_.put(text);
    }
    // Needs 32 bytes of room.
    void putNumber(double value)
    {
        if (std::isfinite(value)) {
            appendNumber(out_, value);
        } else {
            out_.put("null");
            nonFinite_ = true;
        }
    }

    // Separates the next value from the previous one and reserves `room` bytes for it.
    void beginValue(std::size_t room = 1)
    {
        out_.reserve(2 + 2 * static_cast<std::size_t>(depth_) + room);
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (depth_ == 0)
            return;
        if (!first_)
            out_.put(',');
        first_ = false;
        newLine();
    }
    void open()
    {
        ++depth_;
        first_ = true;
    }
    void close(char bracket)
    {
        --depth_;
        out_.reserve(2 + 2 * static_cast<std::size_t>(depth_));
        if (!first_)
            newLine();
        out_.put(bracket);
        first_ = false;
    }
    // The layout nests at most a few levels deep, well within `indentation`.
    void newLine() { out_.put(indentation.substr(0, 1 + 2 * static_cast<std::size_t>(depth_))); }

    Output out_;
    int depth_ = 0;
    bool first_ = true;
    bool afterKey_ = false;
    bool nonFinite_ = false;
};

void writeWorkspace(PrettyWriter& writer, const Workspace& workspace)
{
    writer.beginObject();
    writer.key("displaySignature");
    writer.beginArray();
    for (const auto& id : workspace.displaySignature)
        writer.string(id);
    writer.endArray();
    if (workspace.hotKey) {
        writer.key("hotKey");
        writer.beginObject();
        writer.key("keyCode");
        writer.integer(workspace.hotKey->keyCode);
        writer.key("modifiers");
        writer.integer(workspace.hotKey->modifiers);
        writer.endObject();
    }
    writer.key("name");
    writer.string(workspace.name);
    writer.key("windows");
    writer.beginArray();
    for (const auto& window : workspace.windows)
        writer.window(window);
    writer.endArray();
    writer.endObject();
}

// ---------------------------------------------------------------------------------------------
// Reading

// Deeper nesting than this inside an ignored member is refused rather than followed, so that a
// damaged file cannot exhaust the stack.
constexpr int maxDepth = 512;

// A strict JSON reader that decodes straight into the records. Every read function returns
// false as soon as the text is not valid JSON or not the expected shape.
class Reader {
public:
    explicit Reader(std::string_view text)
        : p_(text.data())
        , end_(text.data() + text.size())
    {
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            p_ += 3;
    }

    bool readFile(std::vector<Workspace>& workspaces)
    {
        const bool ok = readArray([&] {
            workspaces.emplace_back();
            return readWorkspace(workspaces.back());
        });
        skipWhitespace();
        return ok && p_ == end_;
    }

private:
    bool readWorkspace(Workspace& workspace)
    {
        enum : unsigned { signature = 1, name = 2, windows = 4, all = 7 };
        unsigned seen = 0;
        const bool ok = readObject([&](std::string_view key) {
            if (key == "displaySignature") {
                seen |= signature;
                workspace.displaySignature.clear();
                return readArray([&] {
                    workspace.displaySignature.emplace_back();
                    return readString(workspace.displaySignature.back());
                });
            }
            if (key == "hotKey")
                return readHotKey(workspace.hotKey);
            if (key == "name") {
                seen |= name;
                return readString(workspace.name);
            }
            if (key == "windows") {
                seen |= windows;
                // Read into a list that keeps its room from layout to layout, then move the
                // windows over in one allocation of the exact size: growing each layout's list
                // step by step costs more than the reading itself.
                windowBuffer_.clear();
                const bool ok = readArray([&] {
                    windowBuffer_.emplace_back();
                    return readWindow(windowBuffer_.back());
                });
                workspace.windows.assign(std::make_move_iterator(windowBuffer_.begin()),
                                         std::make_move_iterator(windowBuffer_.end()));
                return ok;
            }
            return skipValue(1);
        });
        return ok && seen == all;
    }

    bool readWindow(WindowEntry& window)
    {
        const char* const start = p_;
        if (readWindowAsWritten(window))
            return true;
        p_ = start;
        enum : unsigned { appName = 1, bundleID = 2, displayUUID = 4, frame = 8, title = 16, all = 31 };
        unsigned seen = 0;
        const bool ok = readObject([&](std::string_view key) {
            if (key == "appName") {
                seen |= appName;
                return readString(window.appName);
            }
            if (key == "bundleID") {
                seen |= bundleID;
                return readString(window.bundleID);
            }
            if (key == "displayUUID") {
                seen |= displayUUID;
                return readString(window.displayUUID);
            }
            if (key == "relativeFrame") {
                seen |= frame;
                return readRect(window.relativeFrame);
            }
            if (key == "title") {
                seen |= title;
                return readString(window.title);
            }
            return skipValue(1);
        });
        return ok && seen == all;
    }

    // Our own writer lays out every window the same way. Checking a window against that layout
    // piece by piece is much quicker than reading it token by token; a window laid out
    // any other way (by hand, by another program) is read again from the start, token by token.
    bool readWindowAsWritten(WindowEntry& window)
    {
        namespace layout = windowLayout;
        Rect& frame = window.relativeFrame;
        return atLiteral(layout::beforeAppName) && readString(window.appName)
            && atLiteral(layout::beforeBundleID) && readString(window.bundleID)
            && atLiteral(layout::beforeDisplayUUID) && readString(window.displayUUID)
            && atLiteral(layout::beforeX) && readDouble(frame.x) && atLiteral(layout::beforeY)
            && readDouble(frame.y) && atLiteral(layout::beforeWidth) && readDouble(frame.width)
            && atLiteral(layout::beforeHeight) && readDouble(frame.height) && atLiteral(layout::beforeTitle)
            && readString(window.title) && atLiteral(layout::end);
    }

    bool readHotKey(std::optional<KeyCombo>& hotKey)
    {
        if (atLiteral("null")) {
            hotKey.reset();
            return true;
        }
        enum : unsigned { keyCode = 1, modifiers = 2, all = 3 };
        unsigned seen = 0;
        KeyCombo combo;
        const bool ok = readObject([&](std::string_view key) {
            if (key == "keyCode") {
                seen |= keyCode;
                return readUInt32(combo.keyCode);
            }
            if (key == "modifiers") {
                seen |= modifiers;
                return readUInt32(combo.modifiers);
            }
            return skipValue(1);
        });
        if (!ok || seen != all)
            return false;
        hotKey = combo;
        return true;
    }

    // [[x, y], [width, height]]: exactly two pairs of numbers.
    bool readRect(Rect& rect)
    {
        return expect('[') && readPair(rect.x, rect.y) && expect(',') && readPair(rect.width, rect.height)
            && expect(']');
    }
    bool readPair(double& first, double& second)
    {
        return expect('[') && readDouble(first) && expect(',') && readDouble(second) && expect(']');
    }

    // Calls `element` for each element; `element` reads one value.
    template <typename Element>
    bool readArray(Element&& element)
    {
        if (!expect('['))
            return false;
        skipWhitespace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            skipWhitespace();
            if (!element())
                return false;
            skipWhitespace();
            if (p_ == end_)
                return false;
            const char c = *p_++;
            if (c == ']')
                return true;
            if (c != ',')
                return false;
        }
    }

    // Calls `member` with each key; `member` reads the value that follows the colon.
    template <typename Member>
    bool readObject(Member&& member)
    {
        if (!expect('{'))
            return false;
        skipWhitespace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            std::string_view key;
            skipWhitespace();
            if (!readKey(key) || !expect(':'))
                return false;
            skipWhitespace();
            if (!member(key))
                return false;
            skipWhitespace();
            if (p_ == end_)
                return false;
            const char c = *p_++;
            if (c == '}')
                return true;
            if (c != ',')
                return false;
        }
    }

    // A key without escapes is looked at in place; one with escapes is decoded into `keyBuffer_`.
    // Either way `key` is valid only until the next key is read.
    bool readKey(std::string_view& key)
    {
        if (p_ == end_ || *p_ != '"')
            return false;
        const char* const start = p_;
        const char* const text = ++p_;
        if (!skipPlainCharacters())
            return false;
        if (p_ != end_ && *p_ == '"') {
            key = std::string_view(text, static_cast<std::size_t>(p_ - text));
            ++p_;
            return true;
        }
        p_ = start;
        if (!readString(keyBuffer_))
            return false;
        key = keyBuffer_;
        return true;
    }

    // A string without escapes, the usual case, is copied in one piece into a string of its exact
    // size. One with escapes is decoded into `escapeBuffer_`, which keeps its room from string to
    // string, and then copied once.
    bool readString(std::string& out)
    {
        if (p_ == end_ || *p_ != '"')
            return false;
        const char* const text = ++p_;
        if (!skipPlainCharacters() || p_ == end_)
            return false;
        if (*p_ == '"') {
            out.assign(text, static_cast<std::size_t>(p_ - text));
            ++p_;
            return true;
        }
        escapeBuffer_.assign(text, static_cast<std::size_t>(p_ - text));
        for (;;) {
            if (*p_ != '\\')
                return false; // control characters must be escaped
            if (!readEscape(escapeBuffer_))
                return false;
            const char* const run = p_;
            if (!skipPlainCharacters() || p_ == end_)
                return false;
            escapeBuffer_.append(run, static_cast<std::size_t>(p_ - run));
            if (*p_ == '"') {
                ++p_;
                out.assign(escapeBuffer_);
                return true;
            }
        }
    }

    // Advances over characters that stand for themselves inside a string. Stops at the end, a
    // quote, a backslash or a control character; returns false at a byte that is not UTF-8.
    bool skipPlainCharacters()
    {
        p_ = plainTextEnd(p_, end_);
        return p_ == end_ || static_cast<unsigned char>(*p_) < 0x80;
    }

    // After a backslash: one escape sequence, surrogate pairs joined. A surrogate escape without
    // its other half is valid JSON but names no character; it reads as U+FFFD, as other JSON
    // readers do, rather than making the whole file unreadable.
    bool readEscape(std::string& out)
    {
        ++p_;
        if (p_ == end_)
            return false;
        switch (*p_++) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t codePoint = 0;
        if (!readHex4(codePoint))
            return false;
        constexpr std::uint32_t replacement = 0xFFFD;
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
            codePoint = replacement; // a low surrogate without its high half
        } else if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            const char* const next = p_;
            std::uint32_t low = 0;
            if (end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
                p_ += 2;
                if (!readHex4(low))
                    return false;
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // A high surrogate without its low half; what follows is read on its own.
                codePoint = replacement;
                p_ = next;
            }
        }
        appendUtf8(out, codePoint);
        return true;
    }

    bool readHex4(std::uint32_t& value)
    {
        if (end_ - p_ < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Advances over a number in strict JSON grammar and returns its text (empty when there is
    // none). `integral` tells whether it has neither a fraction nor an exponent.
    std::string_view scanNumber(bool& integral)
    {
        const char* start = p_;
        const char* q = p_;
        auto digit = [&] { return q != end_ && *q >= '0' && *q <= '9'; };
        if (q != end_ && *q == '-')
            ++q;
        if (q != end_ && *q == '0') {
            ++q;
        } else if (digit()) {
            while (digit())
                ++q;
        } else {
            return {};
        }
        integral = true;
        if (q != end_ && *q == '.') {
            ++q;
            if (!digit())
                return {};
            while (digit())
                ++q;
            integral = false;
        }
        if (q != end_ && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q != end_ && (*q == '+' || *q == '-'))
                ++q;
            if (!digit())
                return {};
            while (digit())
                ++q;
            integral = false;
        }
        p_ = q;
        return std::string_view(start, static_cast<std::size_t>(q - start));
    }

    bool readDouble(double& value)
    {
        skipWhitespace();
        // Whole numbers of up to 15 digits, by far the most common, are exact in a double and
        // are read in the same pass that checks them.
        const char* p = p_;
        const bool negative = p != end_ && *p == '-';
        if (negative)
            ++p;
        const char* const digits = p;
        std::int64_t magnitude = 0;
        while (p != end_ && *p >= '0' && *p <= '9' && p - digits < 16)
            magnitude = magnitude * 10 + (*p++ - '0');
        const auto count = p - digits;
        const bool leadingZero = count > 1 && *digits == '0';
        if (count > 0 && count <= 15 && !leadingZero
            && (p == end_ || (*p != '.' && *p != 'e' && *p != 'E' && (*p < '0' || *p > '9')))) {
            value = negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
            p_ = p;
            return true;
        }
        bool integral = false;
        const std::string_view number = scanNumber(integral);
        if (number.empty())
            return false;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
        if (result.ec == std::errc::result_out_of_range)
            return readOutOfRange(number, value);
        return result.ec == std::errc{} && result.ptr == number.data() + number.size() && std::isfinite(value);
    }

    // A number that from_chars calls out of range: too large for a double, which does not fit
    // its field, or so close to zero that it underflows, which reads as the nearest double (zero
    // or a subnormal), as the JSON grammar allows any number of digits. strtod in the C locale
    // gives the correctly rounded value and tells the two apart; this path is rare enough that
    // the copy it needs does not matter.
    static bool readOutOfRange(std::string_view number, double& value)
    {
        static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
        if (!cLocale)
            return false;
        const std::string text(number);
        char* end = nullptr;
        const double read = ::strtod_l(text.c_str(), &end, cLocale);
        if (end != text.c_str() + text.size() || !std::isfinite(read))
            return false;
        value = read;
        return true;
    }

    // An integral number from 0 to 2^32 - 1, in integer or fractional notation (3 or 3.0).
    bool readUInt32(std::uint32_t& value)
    {
        const char* start = p_;
        bool integral = false;
        const std::string_view number = scanNumber(integral);
        if (number.empty())
            return false;
        if (integral && number.front() != '-') {
            const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
            return result.ec == std::errc{} && result.ptr == number.data() + number.size();
        }
        p_ = start;
        double real = 0;
        if (!readDouble(real) || real < 0 || real > std::numeric_limits<std::uint32_t>::max()
            || real != std::trunc(real))
            return false;
        value = static_cast<std::uint32_t>(real);
        return true;
    }

    // Checks and skips any JSON value (of an ignored member).
    bool skipValue(int depth)
    {
        if (depth > maxDepth || p_ == end_)
            return false;
        switch (*p_) {
        case '{':
            return readObject([&](std::string_view) { return skipValue(depth + 1); });
        case '[':
            return readArray([&] { return skipValue(depth + 1); });
        case '"':
            return readString(ignoredText_);
        case 't':
            return atLiteral("true");
        case 'f':
            return atLiteral("false");
        case 'n':
            return atLiteral("null");
        default: {
            bool integral = false;
            return !scanNumber(integral).empty();
        }
        }
    }

    // Consumes `literal` if the text continues with it. A template, so that the comparison of
    // a literal of known length compiles to a few word compares.
    template <std::size_t size>
    bool atLiteral(const char (&literal)[size])
    {
        constexpr std::size_t length = size - 1;
        if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, literal, length) != 0)
            return false;
        p_ += length;
        return true;
    }

    bool expect(char c)
    {
        skipWhitespace();
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    void skipWhitespace()
    {
        const char* p = p_;
        while (p != end_) {
            const char c = *p;
            if (c > ' ')
                break;
            if (c == ' ') {
                // Indentation comes in long runs of spaces: pass them eight at a time.
                if (std::endian::native == std::endian::little && end_ - p >= 8) {
                    std::uint64_t chunk;
                    std::memcpy(&chunk, p, 8);
                    chunk ^= 0x2020202020202020ULL; // zero bytes where there are spaces
                    p += chunk == 0 ? 8 : std::countr_zero(chunk) / 8;
                } else {
                    ++p;
                }
            } else if (c == '\n' || c == '\r' || c == '\t') {
                ++p;
            } else {
                break;
            }
        }
        p_ = p;
    }

    const char* p_;
    const char* const end_;
    std::string keyBuffer_;
    std::string escapeBuffer_;
    std::string ignoredText_;
    std::vector<WindowEntry> windowBuffer_;
};

} // namespace

std::optional<std::string> encode(const std::vector<Workspace>& workspaces)
{
    // Room for the usual case, so that the text is seldom moved while it grows.
    std::size_t expectedSize = 16;
    for (const auto& workspace : workspaces) {
        expectedSize += 160 + workspace.name.size() + 24 * workspace.displaySignature.size();
        for (const auto& id : workspace.displaySignature)
            expectedSize += id.size();
        for (const auto& window : workspace.windows) {
            expectedSize += 320 + window.appName.size() + window.bundleID.size() + window.displayUUID.size()
                + window.title.size();
        }
    }
    PrettyWriter writer(expectedSize);
    writer.beginArray();
    for (const auto& workspace : workspaces)
        writeWorkspace(writer, workspace);
    writer.endArray();
    if (writer.sawNonFinite())
        return std::nullopt;
    return writer.take();
}

std::optional<std::vector<Workspace>> decode(std::string_view text)
{
    std::vector<Workspace> workspaces;
    Reader reader(text);
    if (!reader.readFile(workspaces))
        return std::nullopt;
    return workspaces;
}

std::string encodeDisplays(const std::vector<DisplayInfo>& displays)
{
    PrettyWriter writer(256 * displays.size());
    writer.beginArray();
    for (const auto& display : displays) {
        writer.beginObject();
        writer.key("frame");
        writer.rect(display.frame);
        writer.key("isMain");
        writer.boolean(display.isMain);
        writer.key("name");
        writer.string(display.name);
        writer.key("uuid");
        writer.string(display.uuid);
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

std::string encodeRect(const Rect& rect)
{
    Output out(160);
    auto number = [&](double value) {
        if (std::isfinite(value))
            appendNumber(out, value);
        else
            out.put("null");
    };
    out.put("[[");
    number(rect.x);
    out.put(',');
    number(rect.y);
    out.put("],[");
    number(rect.width);
    out.put(',');
    number(rect.height);
    out.put("]]");
    return out.take();
}

std::string encodeString(std::string_view text)
{
    Output out(2 + text.size());
    appendString(out, text);
    return out.take();
}

} // namespace vantrel::core::WorkspaceJson
