// A folder of a test's own under the system's temporary directory, for the files a test writes.
#pragma once

#include <cstdlib>  // mkdtemp, from POSIX
#include <filesystem>
#include <string>
#include <system_error>

namespace divesim::testing {

// Made with a name no other test has (`prefix` and six random characters), and removed with all
// it holds when the object goes out of scope. The path is empty if the folder could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  TempFolder(TempFolder&&) = delete;
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace divesim::testing
