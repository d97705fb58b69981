/*
 * Creates the vxwork directory when a DriveC is built, and reads mach.cfg back as an image holding
 * the file's bytes.
 */
#include "service/config_file_images.h"

#include <filesystem>

namespace machine_config_test {

DriveC::DriveC() { std::filesystem::create_directories(root() + "/vxwork"); }

ConfigImage DriveC::ReadConfig() const {
  ConfigImage image("", 0);
  image.bytes = test_support::ReadFileBytes(ConfigPath());
  return image;
}

}  // namespace machine_config_test
