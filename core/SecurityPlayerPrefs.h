#pragma once
// The protected preference store: every key is hidden behind a digest and
// every value is enciphered together with its own digest, so that an edited
// or damaged entry reads as absent. Sits on eng::PlayerPrefs.
//
// The store writes itself: a Set is on disk by the end of the frame that made
// it (one write at most per frame, none when nothing changed), and at quit,
// window close, SIGTERM and SIGINT. A caller never needs a save for a value to
// survive; Save() is only for an order of writes that matters (a clear's
// record reaches the disk before the gold it pays).
#include <cstdint>
#include <optional>
#include <string>

class SecurityPlayerPrefs {
 public:
  static constexpr int keySize = 256;   // bits
  static constexpr int blockSize = 128; // bits
  static constexpr int _hashLen = 32;   // characters of a digest text

  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int32_t value);
  static void SetLong(const std::string& key, int64_t value);
  static void SetBool(const std::string& key, bool value);

  static std::string GetString(const std::string& key, const std::string& def = "");
  static int32_t GetInt(const std::string& key, int32_t def = 0);
  static int64_t GetLong(const std::string& key, int64_t def = 0);
  static bool GetBool(const std::string& key, bool def = false);

  // True when a readable entry is stored under the key.
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  // Writes the underlying store to storage now (nothing when unchanged);
  // false when that failed.
  static bool Save();
  // True when the store could not be written ("<folder>: <reason>" in
  // eng::PlayerPrefs::WriteFailure()); the next change tries again.
  static bool WriteFailed();

  // Told of every stored key and every explicit Save(), in order (tests
  // record the writes of a flow with it); nullptr: nobody listens.
  struct Listener {
    virtual ~Listener() = default;
    virtual void OnSet(const std::string& key) = 0;
    virtual void OnSave() = 0;
  };
  static void SetListener(Listener* l);

  // MD5 of the UTF-8 bytes as 32 lower-case hexadecimal characters.
  static std::string MakeHash(const std::string& text);

  // The platform key an entry lives under.
  static std::string PlatformKey(const std::string& key);

  // Derives the key salt, key and IV from the build settings
  // "prefs.keySaltPassword", "prefs.cipherPassword" and "prefs.salt" (8 bytes
  // as 16 hex digits). Runs by itself on first use; call again after the
  // settings changed (tests).
  static void Init();
  // Derives from explicit secrets instead of the settings (tests, tools).
  static void InitWith(const std::string& keySaltPassword, const std::string& cipherPassword,
                       const std::string& salt8);
  // Key derivations so far in this run (tests).
  static int Derivations();

 private:
  static void EnsureInit();
  // None when the entry is absent, tampered or unreadable.
  static std::optional<std::string> Read(const std::string& key);
};
