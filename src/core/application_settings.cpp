// The settings' single instance, its marker taken from this program's image.
#include "core/application_settings.h"

#include "core/image_marker.h"

namespace mendkit {

ApplicationSettings& app_settings() {
  static ApplicationSettings settings = [] {
    ApplicationSettings initial;
    initial.dataOffsetMarker = image_data_offset_marker();
    return initial;
  }();
  return settings;
}

}  // namespace mendkit
