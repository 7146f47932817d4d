#pragma once
// Small helpers over files and text: UTF-8 text files with a byte-order
// mark, and Base64. The binary object text of records kept whole in one store
// entry is in core/BinaryRecord.h.
#include <optional>
#include <string>

class JFileMgr {
 public:
  // Creates or overwrites the file: UTF-8 with a leading byte-order mark.
  // "\" in the path counts as "/". False (and a log line) when it cannot be
  // written. Written atomically, so a crash never leaves half a file.
  static bool File_Create_String(const std::string& path, const std::string& text);
  // Replaces a resource file in its own form: a byte-order mark only when the
  // file had one, its mode kept; a new file as the shipped ones are (no mark,
  // readable by all). Otherwise as File_Create_String.
  static bool File_Replace_String(const std::string& path, const std::string& text);
  // The whole file without its byte-order mark; nullopt when it cannot be read.
  static std::optional<std::string> File_Read_String(const std::string& path);
  static std::string NormalisePath(std::string path);
};

namespace base64 {
std::string Encode(const std::string& bytes);
// Strict standard alphabet with "=" padding; nullopt for anything else.
std::optional<std::string> Decode(const std::string& text);
}  // namespace base64
