#pragma once

#include <string>

namespace vantrel::cli {

// A function of one of vantrelctl's own modules: shared objects in its library folder
// (<prefix>/lib…/vantrel beside <prefix>/bin, where the program is) that carry what only some
// commands need, so that the others start without loading those libraries: most commands show
// no translated text and start no application, and Qt and GLib would be half of their time. The
// module stays loaded until the process ends. Null, with the reason in `error`, when the module
// or the function cannot be found.
void* programModuleFunction(const char* module, const char* function, std::string& error);

template <class Function>
Function* programModuleFunction(const char* module, const char* function, std::string& error)
{
    return reinterpret_cast<Function*>(programModuleFunction(module, function, error));
}

} // namespace vantrel::cli
