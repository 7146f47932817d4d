#include "engine/Resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Debug.h"

namespace fs = std::filesystem;

namespace eng {
namespace {
std::string& RootRef() {
  static std::string root;
  return root;
}
std::string& DataRef() {
  static std::string dir;
  return dir;
}
std::string Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : "/tmp";
}
}  // namespace

void Resources::SetRoot(std::string dir) { RootRef() = std::move(dir); }

const std::string& Resources::Root() {
  std::string& r = RootRef();
  if (r.empty()) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Installed layout: <prefix>/bin/pralinor with <prefix>/share/pralinor.
    if (!ec && fs::exists(exe.parent_path().parent_path() / "share/pralinor/Table", ec))
      r = (exe.parent_path().parent_path() / "share/pralinor").string();
    else
      r = PRALINOR_RES_DIR;
  }
  return r;
}

std::optional<std::string> Resources::FindFile(const std::string& path) {
  if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') return std::nullopt;
  for (const char* ext : {"", ".txt", ".json", ".bytes"}) {
    fs::path p = fs::path(Root()) / (path + ext);
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  auto f = FindFile(path);
  if (!f) return std::nullopt;
  return ReadFile(*f);
}

void Paths::SetDataDir(std::string dir) { DataRef() = std::move(dir); }

const std::string& Paths::DataDir() {
  std::string& d = DataRef();
  if (d.empty()) {
    const char* x = std::getenv("XDG_DATA_HOME");
    d = (x && *x ? std::string(x) : Home() + "/.local/share") + "/pralinor";
  }
  std::error_code ec;
  fs::create_directories(d, ec);
  return d;
}

std::string Paths::ConfigDir() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  return (x && *x ? std::string(x) : Home() + "/.config") + "/pralinor";
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFileAtomic(const std::string& path, const std::string& contents) {
  fs::path target(path);
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string name = ".";
  name += target.filename().string();
  name += ".XXXXXX";
  std::string tmpl = (dir / name).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    Debug::LogError(Debug::Str("cannot write ", path));
    return false;
  }
  const char* p = contents.data();
  size_t left = contents.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) { ok = false; break; }
    p += n;
    left -= size_t(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.c_str());
    Debug::LogError(Debug::Str("cannot write ", path));
    return false;
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace eng
