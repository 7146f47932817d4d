/*
 * Stores values in the engine's preferences under hashed names and with enciphered contents. A
 * write appends a digest to the value, enciphers both and stores the result as Base64; Read goes
 * the same way backwards and treats an entry that fails a step as absent, so the typed getters
 * return their default. Numbers and booleans travel as text through the same path. Names and
 * contents depend on one shared set of derived values, which EnsureInit prepares before use.
 */
#include "core/SecurityPlayerPrefs.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/pbkdf2.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/FileHelpers.h"
#include "engine/Debug.h"
#include "engine/Prefs.h"
#include "engine/Settings.h"

namespace {

SecurityPlayerPrefs::Listener* gListener = nullptr;
int gDerivations = 0;

using Bytes = std::vector<unsigned char>;

// Shared by reads and writes alike. Another saltForKey makes existing entries impossible to find,
// and another key or iv makes them impossible to decipher.
struct Derived {
  bool ready = false;
  bool memoryOnly = false;  // not derived: the store is kept in memory
  std::string saltForKey;  // Base64 text of 16 derived bytes
  unsigned char key[SecurityPlayerPrefs::keySize / 8] = {};
  unsigned char iv[SecurityPlayerPrefs::blockSize / 8] = {};
};

Derived& D() {
  static Derived d;
  return d;
}

// The 1000 rounds are part of the stored format: another count derives other keys, and entries
// already on disk no longer read.
bool Pbkdf2(const std::string& password, const Bytes& salt, unsigned char* out, int len) {
  if (len <= 0) return false;
  pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()), 1000, salt.size(),
                   salt.data(), size_t(len), out);
  return true;
}

// AES-256 in CBC mode with PKCS#7 padding; nullopt when the bytes do not
// decipher (not whole blocks, or the padding is wrong).
std::optional<Bytes> Aes(const Bytes& in, bool encrypt) {
  static_assert(sizeof Derived::key == AES256_KEY_SIZE && sizeof Derived::iv == AES_BLOCK_SIZE);
  const Derived& d = D();
  uint8_t iv[AES_BLOCK_SIZE];
  // Works on a copy because the CBC calls overwrite the vector as they chain the blocks; the
  // derived one has to stay the same for the next call.
  std::copy(std::begin(d.iv), std::end(d.iv), iv);
  aes256_ctx ctx;
  if (encrypt) {
    // Padding is added even when the input already fills its blocks: 34 bytes get 14 bytes of
    // value 14, and 32 bytes get a full block of 16. That way the last byte tells how much to
    // remove.
    const size_t pad = AES_BLOCK_SIZE - in.size() % AES_BLOCK_SIZE;
    Bytes out(in);
    out.insert(out.end(), pad, static_cast<unsigned char>(pad));
    aes256_set_encrypt_key(&ctx, d.key);
    cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_encrypt), AES_BLOCK_SIZE, iv, out.size(),
                out.data(), out.data());
    return out;
  }
  if (in.empty() || in.size() % AES_BLOCK_SIZE != 0) return std::nullopt;
  Bytes out(in.size());
  aes256_set_decrypt_key(&ctx, d.key);
  cbc_decrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes256_decrypt), AES_BLOCK_SIZE, iv, in.size(), out.data(),
              in.data());
  // The last byte names the padding length, which must be 1 to 16, and that many bytes at the end
  // must all carry it. A wrong key usually shows here; Read's digest check catches the rest.
  const size_t pad = out.back();
  if (pad == 0 || pad > AES_BLOCK_SIZE) return std::nullopt;
  for (size_t i = out.size() - pad; i < out.size(); ++i)
    if (out[i] != pad) return std::nullopt;
  out.resize(out.size() - pad);
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Accepts surrounding spaces and one leading plus, which from_chars itself refuses. The whole text
// must be a number that fits T, so "12a", "+-5" and an overflowing value give nullopt.
template <class T> std::optional<T> ParseInteger(const std::string& text) {
  std::string s = Trim(text);
  bool plus = !s.empty() && s[0] == '+';
  if (plus) s.erase(0, 1);
  if (s.empty() || (plus && (s[0] == '+' || s[0] == '-'))) return std::nullopt;
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Once per stored text, so that a damaged entry read every frame logs one line.
void LogUnreadable(const std::string& key, const std::string& stored, const char* why) {
  static std::map<std::string, std::string> logged;
  auto [it, fresh] = logged.try_emplace(key, stored);
  // The same damaged text stays quiet, while a different one under the same key is logged again.
  if (!fresh && it->second == stored) return;
  it->second = stored;
  eng::Debug::LogWarning(eng::Debug::Str("SecurityPlayerPrefs: entry \"", key, "\" ", why, "; read as absent"));
}

}  // namespace

void SecurityPlayerPrefs::InitWith(const std::string& keySaltPassword, const std::string& cipherPassword,
                                   const std::string& salt8) {
  Derived& d = D();
  Bytes salt(salt8.begin(), salt8.end());
  unsigned char saltKey[blockSize / 8];
  unsigned char stream[keySize / 8 + blockSize / 8];
  ++gDerivations;
  // Two derivations with the same salt: 16 bytes for hashing names, and a stream of 48 bytes whose
  // first 32 become the key and last 16 the iv.
  bool ok = Pbkdf2(keySaltPassword, salt, saltKey, sizeof saltKey) && Pbkdf2(cipherPassword, salt, stream, sizeof stream);
  if (!ok) eng::Debug::LogError("SecurityPlayerPrefs: key derivation failed");
  d.saltForKey = base64::Encode(std::string(reinterpret_cast<const char*>(saltKey), sizeof saltKey));
  std::copy(stream, stream + sizeof d.key, d.key);
  std::copy(stream + sizeof d.key, stream + sizeof stream, d.iv);
  d.ready = true;
  d.memoryOnly = false;
}

void SecurityPlayerPrefs::Init() {
  std::string keyPass = eng::Settings::GetString("prefs.keySaltPassword");
  std::string cipherPass = eng::Settings::GetString("prefs.cipherPassword");
  std::string saltHex = eng::Settings::GetString("prefs.salt");
  std::string salt;
  // The salt is 8 bytes written as 16 hex digits.
  bool saltOk = saltHex.size() == 16;
  for (size_t i = 0; saltOk && i < 16; i += 2) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(saltHex.data() + i, saltHex.data() + i + 2, v, 16);
    // Both digits of a pair must be read: for "1g" from_chars stops after the "1" without an
    // error, and only the end position shows it.
    saltOk = ec == std::errc() && end == saltHex.data() + i + 2;
    salt += static_cast<char>(v);
  }
  if (keyPass.empty() || cipherPass.empty() || !saltOk) {
    // Without the build's secrets the entries of this build cannot be found;
    // go on so the game still runs, but say so once.
    eng::Debug::LogError("SecurityPlayerPrefs: the store's passwords or salt are missing from the settings");
    if (!saltOk) salt.assign(8, '\0');
  }
  InitWith(keyPass, cipherPass, salt);
}

void SecurityPlayerPrefs::EnsureInit() {
  // A store kept in memory outlives no run: nothing will look for its entries
  // again, so its key is not derived (a key of zeros stands in) until a store
  // on disk is opened.
  Derived& d = D();
  const bool inMemory = eng::PlayerPrefs::FilePath().empty();
  // Values made for a store in memory are replaced as soon as the store has a file; otherwise a
  // ready set is kept.
  if (d.ready && (!d.memoryOnly || inMemory)) return;
  if (!inMemory) {
    Init();
    return;
  }
  d = Derived{};
  d.saltForKey = "in memory";
  d.ready = true;
  d.memoryOnly = true;
}

// Gives the MD5 digest as 32 lowercase hex digits, high half of each byte first. It serves both as
// the stored name and as the check appended to a value.
std::string SecurityPlayerPrefs::MakeHash(const std::string& text) {
  unsigned char md[MD5_DIGEST_SIZE];
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  md5_digest(&ctx, sizeof md, md);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof md);
  for (size_t i = 0; i < sizeof md; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

// The same key always hashes to the same name under one derived set, so an entry is found without
// its plain name being stored.
std::string SecurityPlayerPrefs::PlatformKey(const std::string& key) {
  EnsureInit();
  return MakeHash(key + D().saltForKey);
}

void SecurityPlayerPrefs::SetString(const std::string& key, const std::string& value) {
  EnsureInit();  // the cipher needs the derived key before the first write
  // The digest goes last and has a fixed length, so Read can cut it off whatever the value holds.
  // "42" becomes 34 characters, 48 bytes once padded and 64 characters of Base64.
  std::string payload = value + MakeHash(value);
  auto cipher = Aes(Bytes(payload.begin(), payload.end()), true);
  if (!cipher) {
    eng::Debug::LogError(eng::Debug::Str("SecurityPlayerPrefs: cannot encipher \"", key, "\""));
    return;
  }
  const std::string platformKey = PlatformKey(key);
  // Has to come before the write, which would replace the unreadable entry.
  KeepUnreadable(key, platformKey);
  eng::PlayerPrefs::SetString(platformKey, base64::Encode(std::string(cipher->begin(), cipher->end())));
  // The listener gets the plain key, and only after the new value is in place.
  if (gListener) gListener->OnSet(key);
}

// Does nothing for a new key or for an entry that still reads, so ordinary overwrites keep no
// extra file.
void SecurityPlayerPrefs::KeepUnreadable(const std::string& key, const std::string& platformKey) {
  if (!eng::PlayerPrefs::HasKey(platformKey) || Read(key)) return;
  eng::PlayerPrefs::KeepFileAside(eng::Debug::Str("SecurityPlayerPrefs: entry \"", key,
                                                  "\" does not read with this build's keys (a changed "
                                                  "prefs.cipherPassword?) and is about to be replaced"));
}

void SecurityPlayerPrefs::SetInt(const std::string& key, int32_t value) { SetString(key, std::to_string(value)); }
void SecurityPlayerPrefs::SetLong(const std::string& key, int64_t value) { SetString(key, std::to_string(value)); }
void SecurityPlayerPrefs::SetBool(const std::string& key, bool value) { SetString(key, value ? "True" : "False"); }

std::optional<std::string> SecurityPlayerPrefs::Read(const std::string& key) {
  std::string stored = eng::PlayerPrefs::GetString(PlatformKey(key), "");
  // An absent entry returns here without a warning; the failures below are logged.
  if (stored.empty()) return std::nullopt;
  auto bytes = base64::Decode(stored);
  if (!bytes) {
    LogUnreadable(key, stored, "is not Base64");
    return std::nullopt;
  }
  auto plain = Aes(Bytes(bytes->begin(), bytes->end()), false);
  if (!plain) {
    LogUnreadable(key, stored, "does not decipher");
    return std::nullopt;
  }
  std::string text(plain->begin(), plain->end());
  // Without this check the unsigned subtraction below would wrap for a text shorter than its
  // digest.
  if (text.size() < size_t(_hashLen)) {
    LogUnreadable(key, stored, "is too short");
    return std::nullopt;
  }
  std::string value = text.substr(0, text.size() - _hashLen);
  if (MakeHash(value) != text.substr(text.size() - _hashLen)) {
    LogUnreadable(key, stored, "fails its digest");
    return std::nullopt;
  }
  return value;
}

std::string SecurityPlayerPrefs::GetString(const std::string& key, const std::string& def) {
  auto v = Read(key);
  // A stored empty string also gives the default, although HasKey reports such an entry as
  // present.
  return v && !v->empty() ? *v : def;
}

int32_t SecurityPlayerPrefs::GetInt(const std::string& key, int32_t def) {
  auto v = Read(key);
  if (!v) return def;
  // A stored number outside 32 bits, such as 3000000000, gives the default here but reads through
  // GetLong.
  return ParseInteger<int32_t>(*v).value_or(def);
}

int64_t SecurityPlayerPrefs::GetLong(const std::string& key, int64_t def) {
  auto v = Read(key);
  if (!v) return def;
  return ParseInteger<int64_t>(*v).value_or(def);
}

// Letter case and surrounding spaces do not matter, but "1" or "yes" give the default.
bool SecurityPlayerPrefs::GetBool(const std::string& key, bool def) {
  auto v = Read(key);
  if (!v) return def;
  std::string s = Trim(*v);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s == "true") return true;
  if (s == "false") return false;
  return def;
}

// Deciphers the entry, so a damaged one counts as absent even though it is still in the store.
bool SecurityPlayerPrefs::HasKey(const std::string& key) { return Read(key).has_value(); }

void SecurityPlayerPrefs::DeleteKey(const std::string& key) { eng::PlayerPrefs::DeleteKey(PlatformKey(key)); }

bool SecurityPlayerPrefs::Save() {
  // The listener runs first, so that whatever it writes is part of this save.
  if (gListener) gListener->OnSave();
  return eng::PlayerPrefs::Save();
}

bool SecurityPlayerPrefs::WriteFailed() { return !eng::PlayerPrefs::WriteFailure().empty(); }

void SecurityPlayerPrefs::SetListener(Listener* l) { gListener = l; }

// Counts the calls of InitWith; opening a store in memory does not raise it.
int SecurityPlayerPrefs::Derivations() { return gDerivations; }
