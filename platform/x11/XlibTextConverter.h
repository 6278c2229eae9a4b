#pragma once

#include <memory>
#include <string>
#include <string_view>

struct _XDisplay;

namespace vantrel::x11 {

// COMPOUND_TEXT (ISO 2022 with the CJK and other charsets xterm, Emacs and Xt clients use) to
// UTF-8, through Xlib's own converter. Xlib's conversion needs a Display of its own (it interns
// the encoding's atom); it is opened on the first conversion only, since almost every client
// titles its windows in UTF-8.
class XlibTextConverter {
public:
    // `displayName`: the display to open when needed; empty for $DISPLAY.
    explicit XlibTextConverter(std::string displayName);
    ~XlibTextConverter();
    XlibTextConverter(const XlibTextConverter&) = delete;
    XlibTextConverter& operator=(const XlibTextConverter&) = delete;

    // The text in UTF-8; characters Xlib cannot convert come out as it substitutes them. Empty
    // when no display can be opened or the bytes are not compound text at all.
    std::string compoundTextToUtf8(std::string_view bytes);

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };
    std::string displayName_;
    std::unique_ptr<_XDisplay, DisplayCloser> display_;
    bool tried_ = false;
};

} // namespace vantrel::x11
