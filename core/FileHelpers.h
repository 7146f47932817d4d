#pragma once
// Small helpers over files and object text: UTF-8 text files with a
// byte-order mark, and binary object text (cereal, as Base64) for records that
// are kept whole in one store entry.
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>

#include "engine/Debug.h"

class JFileMgr {
 public:
  // Creates or overwrites the file: UTF-8 with a leading byte-order mark.
  // "\" in the path counts as "/". False (and a log line) when it cannot be
  // written. Written atomically, so a crash never leaves half a file.
  static bool File_Create_String(const std::string& path, const std::string& text);
  // The whole file without its byte-order mark; nullopt when it cannot be read.
  static std::optional<std::string> File_Read_String(const std::string& path);
  static std::string NormalisePath(std::string path);
};

namespace base64 {
std::string Encode(const std::string& bytes);
// Strict standard alphabet with "=" padding; nullopt for anything else.
std::optional<std::string> Decode(const std::string& text);
}  // namespace base64

class Serializer {
 public:
  // T is anything cereal can save (a `serialize` member or free function).
  template <class T> static std::string ObjectToStringSerialize(const T& obj) {
    std::ostringstream os;
    {
      cereal::PortableBinaryOutputArchive ar(os);
      ar(std::string(typeid(T).name()), obj);
    }
    return base64::Encode(os.str());
  }

  // None for an empty text; none and a log line for text that is not an
  // object of type T.
  template <class T> static std::optional<T> Deserialize(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto bytes = base64::Decode(text);
    if (!bytes) {
      eng::Debug::LogError("Serializer.Deserialize: the text is not Base64");
      return std::nullopt;
    }
    try {
      std::istringstream is(*bytes);
      cereal::PortableBinaryInputArchive ar(is);
      std::string tag;
      ar(tag);
      if (tag != typeid(T).name()) {
        eng::Debug::LogError(eng::Debug::Str("Serializer.Deserialize: the text holds another type than ",
                                             typeid(T).name()));
        return std::nullopt;
      }
      T obj{};
      ar(obj);
      return obj;
    } catch (const std::exception& e) {
      eng::Debug::LogError(eng::Debug::Str("Serializer.Deserialize: ", e.what()));
      return std::nullopt;
    }
  }
};
