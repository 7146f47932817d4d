#pragma once
// A folder of one case's own under the system's temporary folder: made with
// a name no other process or case holds, removed with the object. Two runs
// side by side never write into, nor remove, each other's files.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

struct OwnFolder {
  std::string path;
  explicit OwnFolder(const std::string& prefix) {
    std::string t = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(t.data())) path = t;
  }
  ~OwnFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
