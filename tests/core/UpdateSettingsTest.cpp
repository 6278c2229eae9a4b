/*
 * Checks UpdateSettings as a mirror over an UpdaterControlling. It reads the updater's
 * automatic-check flag once at construction and publishes every set through onChange. Only real
 * changes are passed on to the updater, and only after publishing. The recording updater keeps
 * every write, so the tests can count them and see the updater's state at publish time.
 */
#include "core/updates/UpdateSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::core {
namespace {

// An updater that records what is written to it.
class RecordingUpdater : public UpdaterControlling {
public:
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        automatic = enabled;
        // Every write is recorded, so an empty list proves that no write reached the updater.
        writes.push_back(enabled);
    }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }

    bool automatic = false;
    bool canCheck = true;
    std::vector<bool> writes;
    int checks = 0;
};

TEST(UpdateSettingsTest, MirrorsTheUpdaterAndWritesOnlyChanges)
{
    RecordingUpdater updater;
    UpdateSettings settings(updater);
    int changes = 0;
    settings.onChange = [&] { ++changes; };
    EXPECT_FALSE(settings.automaticChecks());

    // Setting the value already held still publishes but writes nothing to the updater.
    settings.setAutomaticChecks(false);
    EXPECT_TRUE(updater.writes.empty());
    EXPECT_EQ(changes, 1);

    settings.setAutomaticChecks(true);
    EXPECT_TRUE(settings.automaticChecks());
    EXPECT_EQ(updater.writes, std::vector<bool>{true});
    EXPECT_EQ(changes, 2);

    // A repeated true adds no second write.
    settings.setAutomaticChecks(true);
    EXPECT_EQ(updater.writes, std::vector<bool>{true});
}

TEST(UpdateSettingsTest, PublishesBeforeWritingToTheUpdater)
{
    RecordingUpdater updater;
    UpdateSettings settings(updater);
    std::vector<bool> updaterStateWhenPublished;
    // Captures the updater's flag at publish time; seeing false shows that onChange runs before
    // the write.
    settings.onChange = [&] { updaterStateWhenPublished.push_back(updater.automatic); };
    settings.setAutomaticChecks(true);
    EXPECT_EQ(updaterStateWhenPublished, std::vector<bool>{false});
    EXPECT_TRUE(updater.automatic);
}

TEST(UpdateSettingsTest, ReadsTheInitialValueOnceAndAsksForChecksAfresh)
{
    RecordingUpdater updater;
    updater.automatic = true;
    UpdateSettings settings(updater);
    EXPECT_TRUE(settings.automaticChecks());
    // The default for automatic checks is on.
    EXPECT_TRUE(UpdateSettings::automaticChecksDefault);

    // The setting keeps the value read at construction and does not follow later changes in the
    // updater.
    updater.automatic = false;
    EXPECT_TRUE(settings.automaticChecks());

    // canCheckNow asks the updater on each call, so it follows canCheck at once.
    EXPECT_TRUE(settings.canCheckNow());
    updater.canCheck = false;
    EXPECT_FALSE(settings.canCheckNow());

    // checkNow goes straight to the updater, one check per call.
    settings.checkNow();
    EXPECT_EQ(updater.checks, 1);
}

} // namespace
} // namespace vantrel::core
