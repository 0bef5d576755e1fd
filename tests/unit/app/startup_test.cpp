/*
 * Checks the start-up decisions without a window. started_with parses the arguments into a
 * DialogState's options just as argv arrives, then lets decide_mode_and_options set packer mode
 * and auto pack from the settings' data offset marker. The same decision can also change the
 * settings, such as the default folder sub path. Window titles are checked on their own.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "app/application_settings.h"
#include "app/dialog_state.h"
#include "app/window_title.h"
#include "package/data_offset_marker.h"

namespace mendkit {
namespace {

DialogState started_with(ApplicationSettings& settings, std::vector<const char*> arguments) {
  // The parser expects the program name in argv[0], so it is inserted before the count is taken.
  arguments.insert(arguments.begin(), "mendkit");
  DialogState state;
  parse_command_line(state.options, static_cast<int>(arguments.size()), arguments.data());
  decide_mode_and_options(state, settings);
  return state;
}

TEST(Startup, ProgramAsBuiltStartsAsPacker) {
  ApplicationSettings settings;
  settings.dataOffsetMarker = image_data_offset_marker();
  const auto state = started_with(settings, {});
  EXPECT_TRUE(state.packerMode);
  EXPECT_FALSE(state.autoPack);
}

TEST(Startup, StampedProgramStartsAsInstallerUnlessToldToPack) {
  ApplicationSettings settings;
  // The marker has the stamped form, so the image counts as a patch executable.
  settings.dataOffsetMarker = "patch update dataz   55508";
  EXPECT_FALSE(started_with(settings, {}).packerMode);
  const auto packing = started_with(settings, {"-pack_patch_data"});
  EXPECT_TRUE(packing.packerMode);
  // Being told to pack also sets autoPack, while an unstamped packer start leaves it false.
  EXPECT_TRUE(packing.autoPack);
}

TEST(Startup, QuotedLongNameKeepsItsBlankInTheDefaultFolder) {
  ApplicationSettings settings;
  settings.dataOffsetMarker = image_data_offset_marker();
  started_with(settings, {"-application_long_name", "Tarnwick Deluxe"});
  // The sub path joins a fixed folder and the long name with a backslash, keeping the blank that
  // the argument carried.
  EXPECT_EQ(settings.defaultFolderSubPath, "Larkmoor\\Tarnwick Deluxe");
}

TEST(Startup, ProcessSettingsCarryTheImageMarker) {
  // The fixtures in the other tests save this very value as their unstamped marker.
  EXPECT_EQ(app_settings().dataOffsetMarker, image_data_offset_marker());
}

TEST(WindowTitle, PackerAndInstallerTitles) {
  EXPECT_EQ(build_window_title("TK2009", "9.1.0", false), "TK2009 9.1.0 Patch Installer");
  EXPECT_EQ(build_window_title("TK2009", "9.1.0", true), "TK2009 9.1.0 Patch Packer");
  EXPECT_EQ(build_window_title("TK2009", "", true), "TK2009  Patch Packer");
  // A "?" version is shown like an empty one, leaving two blanks.
  EXPECT_EQ(build_window_title("TK2009", "?", false), "TK2009  Patch Installer");
}

}  // namespace
}  // namespace mendkit
