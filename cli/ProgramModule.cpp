#include "cli/ProgramModule.h"

#include <filesystem>

#include <dlfcn.h>

namespace vantrel::cli {

void* programModuleFunction(const char* module, const char* function, std::string& error)
{
    // The program's own folder, not a run path: a run path would be searched for every library
    // the program links, at every start.
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path path = program.parent_path() / ".." / VANTREL_MODULE_DIR / module;
    // Never closed: what the module set up (Qt's application object, GLib's types) lives on
    // until exit.
    void* handle = ::dlopen(path.lexically_normal().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        error = reason ? reason : module;
        return nullptr;
    }
    ::dlerror();
    void* symbol = ::dlsym(handle, function);
    if (!symbol) {
        const char* reason = ::dlerror();
        error = reason ? reason : function;
    }
    return symbol;
}

} // namespace vantrel::cli
