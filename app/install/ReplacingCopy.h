#pragma once

namespace vantrel::app::ReplacingCopy {

// Set in the environment of a copy that a moving copy starts in its place (to this process's
// id): the new copy waits for the moving one to end and let the instance lock go, instead of
// handing its start to a process that is about to quit.
inline constexpr const char* variable = "VANTREL_REPLACING";

} // namespace vantrel::app::ReplacingCopy
