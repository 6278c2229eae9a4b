/*
 * Tests LayoutPreview::build, which turns a workspace and the connected displays into preview
 * displays. Each preview display has its aspect ratio, name, main flag and windows, with every
 * window given as fractions of its display. Connected displays come first, sorted by position.
 * Displays that entries name but that are not connected follow, sorted by uuid, marked as not
 * connected and without windows, and their windows are clamped onto the main display. Results are
 * plain values compared with ==.
 */
#include "core/engine/LayoutPreview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

// MAIN is 800 by 600 at the origin, LEFT lies wholly to its left and BELOW sits under it, so
// sorting by x and then y gives LEFT, MAIN, BELOW.
const DisplayInfo mainDisplay{"MAIN", {0, 0, 800, 600}, true, "Built-in"};
const DisplayInfo leftDisplay{"LEFT", {-1280, 0, 1280, 1024}, false, "Left"};
const DisplayInfo belowDisplay{"BELOW", {0, 600, 1000, 500}, false, "Below"};

// Every entry belongs to one application; only title, display and frame vary, and the frame is
// measured from its display's origin.
WindowEntry entry(std::string title, std::string displayUUID, Rect relative)
{
    return WindowEntry{"org.example.App", "App", std::move(title), std::move(displayUUID), relative};
}

Workspace layoutOf(std::vector<WindowEntry> windows)
{
    return Workspace{"Desk", {"MAIN"}, std::move(windows), std::nullopt};
}

std::vector<std::string> uuids(const std::vector<PreviewDisplay>& displays)
{
    std::vector<std::string> result;
    for (const PreviewDisplay& d : displays)
        result.push_back(d.uuid);
    return result;
}

TEST(LayoutPreviewTest, ConnectedDisplaysRunLeftToRightThenTopToBottom)
{
    const std::vector<PreviewDisplay> preview =
        LayoutPreview::build(layoutOf({}), {belowDisplay, mainDisplay, leftDisplay});

    EXPECT_EQ(uuids(preview), (std::vector<std::string>{"LEFT", "MAIN", "BELOW"}));
    // LEFT is 1280 by 1024, giving 1.25, and BELOW is 1000 by 500, giving 2.0. Only MAIN carries
    // the main flag.
    EXPECT_EQ(preview[0], (PreviewDisplay{"LEFT", true, 1.25, "Left", false, {}}));
    EXPECT_EQ(preview[1], (PreviewDisplay{"MAIN", true, 800.0 / 600.0, "Built-in", true, {}}));
    EXPECT_EQ(preview[2], (PreviewDisplay{"BELOW", true, 2.0, "Below", false, {}}));
}

TEST(LayoutPreviewTest, ADisplayWithoutHeightGetsTheDefaultAspectRatio)
{
    const DisplayInfo flat{"FLAT", {0, 0, 800, 0}, true, ""};
    const std::vector<PreviewDisplay> preview = LayoutPreview::build(layoutOf({}), {flat});
    ASSERT_EQ(preview.size(), 1u);
    // A height of zero gives 1.6 rather than a division by zero, and displays that are not
    // connected get the same value.
    EXPECT_EQ(preview[0].aspectRatio, 1.6);
}

TEST(LayoutPreviewTest, WindowsAreNormalisedToTheirDisplayInLayoutOrderAndNotClamped)
{
    // Each frame is divided by its display's size. On MAIN, 200/800 and 150/600 both give 0.25. On
    // BELOW, -100/1000 gives -0.1 and 2000/1000 gives 2.0, which stay outside the range 0 to 1.
    // Windows keep their layout order within a display.
    const std::vector<PreviewDisplay> preview = LayoutPreview::build(
        layoutOf({entry("second display", "BELOW", {-100, 250, 2000, 500}), entry("a", "MAIN", {200, 150, 400, 300}),
                  entry("b", "MAIN", {0, 0, 800, 600})}),
        {mainDisplay, belowDisplay});

    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0].windows, (std::vector<PreviewWindow>{{"App", "a", {0.25, 0.25, 0.5, 0.5}},
                                                             {"App", "b", {0, 0, 1, 1}}}));
    EXPECT_EQ(preview[1].windows,
              (std::vector<PreviewWindow>{{"App", "second display", {-0.1, 0.5, 2.0, 1.0}}}));
}

TEST(LayoutPreviewTest, WindowsOfAMissingDisplayAreClampedOntoTheMainDisplay)
{
    // Clamping keeps each frame inside MAIN. far is pushed back to x 500 and y 400 so that it ends
    // at 800 by 600. huge is cut to the whole display at the origin. a stays as it is, at 80/800 =
    // 0.1.
    const std::vector<PreviewDisplay> preview = LayoutPreview::build(
        layoutOf({entry("far", "GONE", {700, 500, 300, 200}), entry("huge", "GONE", {-50, 10, 1000, 700}),
                  entry("a", "ALSO-GONE", {0, 0, 80, 60})}),
        {leftDisplay, mainDisplay});

    EXPECT_EQ(uuids(preview), (std::vector<std::string>{"LEFT", "MAIN", "ALSO-GONE", "GONE"}));
    EXPECT_TRUE(preview[0].windows.empty());
    EXPECT_EQ(preview[1].windows,
              (std::vector<PreviewWindow>{{"App", "far", {500.0 / 800, 400.0 / 600, 300.0 / 800, 200.0 / 600}},
                                          {"App", "huge", {0, 0, 1, 1}},
                                          {"App", "a", {0, 0, 0.1, 0.1}}}));
    EXPECT_EQ(preview[2], (PreviewDisplay{"ALSO-GONE", false, 1.6, "", false, {}}));
    EXPECT_EQ(preview[3], (PreviewDisplay{"GONE", false, 1.6, "", false, {}}));
}

TEST(LayoutPreviewTest, WithoutAMainDisplayTheFirstListedTakesTheMissingDisplaysWindows)
{
    // Neither display is main, so the window goes to RIGHT, first in the list passed in, although
    // LEFT sorts first. 200/400 and 150/300 then give 0.5.
    const DisplayInfo right{"RIGHT", {800, 0, 400, 300}, false, ""};
    const DisplayInfo left{"LEFT", {0, 0, 800, 600}, false, ""};
    const std::vector<PreviewDisplay> preview =
        LayoutPreview::build(layoutOf({entry("w", "GONE", {0, 0, 200, 150})}), {right, left});

    ASSERT_EQ(uuids(preview), (std::vector<std::string>{"LEFT", "RIGHT", "GONE"}));
    EXPECT_TRUE(preview[0].windows.empty());
    EXPECT_EQ(preview[1].windows, (std::vector<PreviewWindow>{{"App", "w", {0, 0, 0.5, 0.5}}}));
}

TEST(LayoutPreviewTest, WithNoDisplayConnectedOnlyTheMissingOnesAreListedWithoutWindows)
{
    const std::vector<PreviewDisplay> preview = LayoutPreview::build(
        layoutOf({entry("a", "B", {0, 0, 1, 1}), entry("b", "A", {0, 0, 1, 1}), entry("c", "B", {0, 0, 1, 1})}), {});

    // Missing displays are listed by uuid, A before B, though B's entry comes first, and their
    // windows have no display to go to.
    EXPECT_EQ(preview, (std::vector<PreviewDisplay>{{"A", false, 1.6, "", false, {}},
                                                    {"B", false, 1.6, "", false, {}}}));
}

TEST(LayoutPreviewTest, DisplaysOnlyInTheSignatureAreNotListed)
{
    Workspace workspace = layoutOf({entry("a", "MAIN", {0, 0, 80, 60})});
    // UNUSED is in the signature, but no entry and no connected display names it.
    workspace.displaySignature = {"MAIN", "UNUSED"};
    EXPECT_EQ(uuids(LayoutPreview::build(workspace, {mainDisplay})), (std::vector<std::string>{"MAIN"}));
}

TEST(LayoutPreviewTest, TheSameInputsGiveAnEqualModel)
{
    const Workspace workspace = layoutOf({entry("a", "MAIN", {0, 0, 80, 60}), entry("b", "GONE", {0, 0, 1, 1})});
    const std::vector<DisplayInfo> displays{mainDisplay, leftDisplay};
    EXPECT_EQ(LayoutPreview::build(workspace, displays), LayoutPreview::build(workspace, displays));

    // A change of 0.001 in one window's position is enough to make the models unequal.
    PreviewDisplay changed = LayoutPreview::build(workspace, displays)[1];
    changed.windows[0].normalizedFrame.x += 0.001;
    EXPECT_NE(changed, LayoutPreview::build(workspace, displays)[1]);
}

} // namespace
} // namespace vantrel::core
