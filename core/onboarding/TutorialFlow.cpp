/*
 * Steps the tutorial index one target at a time, clamped at both ends; each change, reset
 * included, runs onChange through setIndex.
 */
#include "core/onboarding/TutorialFlow.h"

namespace vantrel::core {

bool TutorialFlow::next()
{
    if (isLast())
        return false;
    setIndex(index_ + 1);
    return true;
}

bool TutorialFlow::back()
{
    if (isFirst())
        return false;
    setIndex(index_ - 1);
    return true;
}

void TutorialFlow::reset()
{
    setIndex(0);
}

void TutorialFlow::setIndex(std::int64_t index)
{
    index_ = index;
    if (onChange)
        onChange();
}

} // namespace vantrel::core
