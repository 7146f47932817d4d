#pragma once
// Binary object text (cereal, as Base64) for records that are kept whole in
// one store entry. Apart from the file helpers, as only the records that use
// it need the serialisation library.
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include <cereal/archives/portable_binary.hpp>
#include <cereal/types/string.hpp>

#include "core/FileHelpers.h"
#include "engine/Debug.h"

// Reads what cereal's PortableBinaryOutputArchive wrote, from bytes in
// memory, and checks every length against the bytes still unread before
// anything is allocated: a damaged length prefix fails at once instead of
// reserving gigabytes first.
class BoundedBinaryInputArchive
    : public cereal::InputArchive<BoundedBinaryInputArchive, cereal::AllowEmptyClassElision> {
 public:
  explicit BoundedBinaryInputArchive(std::string_view bytes)
      : cereal::InputArchive<BoundedBinaryInputArchive, cereal::AllowEmptyClassElision>(this), bytes_(bytes) {
    uint8_t littleEndian = 0;
    (*this)(littleEndian);
    swap_ = (littleEndian != 0) != cereal::portable_binary_detail::is_little_endian();
  }
  size_t Left() const { return bytes_.size() - pos_; }
  void LoadBinary(void* data, size_t size, size_t elementSize) {
    if (size > Left())
      throw cereal::Exception("wanted " + std::to_string(size) + " bytes, " + std::to_string(Left()) + " are left");
    if (size == 0) return;  // an empty list has no storage to copy to
    std::memcpy(data, bytes_.data() + pos_, size);
    pos_ += size;
    if (swap_ && elementSize > 1) {
      auto* p = static_cast<uint8_t*>(data);
      for (size_t i = 0; i + elementSize <= size; i += elementSize) std::reverse(p + i, p + i + elementSize);
    }
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool swap_ = false;
};

template <class T>
std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, T& t) {
  ar.LoadBinary(std::addressof(t), sizeof t, sizeof t);
}
// A flag is one byte on disk; only 0 and 1 are flags (any other byte read
// straight into a bool is undefined), so another is a damaged record.
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, bool& flag) {
  uint8_t byte = 0;
  ar.LoadBinary(&byte, 1, 1);
  if (byte > 1) throw cereal::Exception("a flag byte of " + std::to_string(byte) + " is neither 0 nor 1");
  flag = byte == 1;
}
template <class T> void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, cereal::BinaryData<T>& bd) {
  ar.LoadBinary(bd.data, size_t(bd.size), sizeof(std::remove_pointer_t<T>));
}
template <class T> void CEREAL_SERIALIZE_FUNCTION_NAME(BoundedBinaryInputArchive& ar, cereal::NameValuePair<T>& t) {
  ar(t.value);
}
// Every element of a list takes at least one byte, so a count larger than the
// bytes left cannot be right.
template <class T> void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, cereal::SizeTag<T>& t) {
  ar(t.size);
  if (uint64_t(t.size) > ar.Left())
    throw cereal::Exception("a length of " + std::to_string(uint64_t(t.size)) + " runs past the " +
                            std::to_string(ar.Left()) + " bytes left");
}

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
      BoundedBinaryInputArchive ar(*bytes);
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
