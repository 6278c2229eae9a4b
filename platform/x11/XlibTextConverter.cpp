/*
 * Converts COMPOUND_TEXT bytes to UTF-8 by wrapping them in an XTextProperty and passing it to
 * Xlib's converter on a Display of its own. Only one attempt is made to open that display, on the
 * first call. After a failed open, every later call returns empty without trying again.
 */
#include "platform/x11/XlibTextConverter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <utility>

namespace vantrel::x11 {

XlibTextConverter::XlibTextConverter(std::string displayName)
    : displayName_(std::move(displayName))
{
}

XlibTextConverter::~XlibTextConverter() = default;

void XlibTextConverter::DisplayCloser::operator()(_XDisplay* d) const
{
    XCloseDisplay(d);
}

std::string XlibTextConverter::compoundTextToUtf8(std::string_view bytes)
{
    if (!tried_) {
        tried_ = true;
        display_.reset(XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str()));
    }
    // Empty input, a length an int cannot hold and a missing display all give an empty result
    // before Xlib is called.
    if (!display_ || bytes.empty() || bytes.size() > INT_MAX)
        return {};
    std::string copy(bytes); // Xlib takes a writable buffer
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(copy.data());
    property.nitems = copy.size();
    property.format = 8;
    property.encoding = XInternAtom(display_.get(), "COMPOUND_TEXT", False);
    char** list = nullptr;
    int count = 0;
    // A positive result counts the characters that had to be substituted; the text is still there.
    const int status = Xutf8TextPropertyToTextList(display_.get(), &property, &list, &count);
    std::string text;
    if (status >= Success && list) {
        for (int i = 0; i < count; ++i) {
            if (list[i])
                text += list[i];
        }
    }
    // Any list Xlib handed back is freed here, after its strings were copied into text, whatever
    // the status was.
    if (list)
        XFreeStringList(list);
    return text;
}

} // namespace vantrel::x11
