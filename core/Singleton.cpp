/*
 * Demangles a type's runtime name, falling back to the raw name.
 */
#include "core/Singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string TypeDisplayName(const std::type_info& t, bool full) {
  int status = 0;
  // The demangled text is malloc'ed, so std::free must release it.
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  std::string n = status == 0 && d ? d.get() : t.name();
  if (full) return n;
  auto colon = n.rfind("::");
  return colon == std::string::npos ? n : n.substr(colon + 2);
}
