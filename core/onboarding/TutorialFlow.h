#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vantrel::core {

// The areas of the menu panel the tutorial points at, in tutorial order.
enum class TutorialTarget {
    save,      // the new-layout name field and its save button
    apply,     // the apply button of a saved layout
    more,      // the ellipsis menu of a saved layout
    autoApply, // the switch that applies layouts on display changes
    desktop,   // the whole panel: the current-desktop scope and the switch that widens it
};

// Every target, in the order the tutorial visits them.
constexpr std::array<TutorialTarget, 5> allTutorialTargets()
{
    return {TutorialTarget::save, TutorialTarget::apply, TutorialTarget::more,
            TutorialTarget::autoApply, TutorialTarget::desktop};
}

// The position in the tutorial, moved one target at a time without wrap-around. Observable:
// `onChange` runs after every assignment to the index.
class TutorialFlow {
public:
    std::function<void()> onChange;

    std::int64_t index() const { return index_; }
    TutorialTarget target() const { return allTutorialTargets()[static_cast<std::size_t>(index_)]; }
    static constexpr std::int64_t count() { return static_cast<std::int64_t>(allTutorialTargets().size()); }
    bool isFirst() const { return index_ == 0; }
    bool isLast() const { return index_ == count() - 1; }

    // False, and nothing changes, on the last target.
    bool next();
    // False, and nothing changes, on the first target.
    bool back();
    void reset();

private:
    void setIndex(std::int64_t index);

    std::int64_t index_ = 0;
};

} // namespace vantrel::core
