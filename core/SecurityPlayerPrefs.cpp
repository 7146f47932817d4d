#include "core/SecurityPlayerPrefs.h"

#include <openssl/evp.h>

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

bool Pbkdf2(const std::string& password, const Bytes& salt, unsigned char* out, int len) {
  return PKCS5_PBKDF2_HMAC_SHA1(password.data(), int(password.size()), salt.data(), int(salt.size()), 1000, len,
                                out) == 1;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// One cipher object per call; nullopt when the bytes do not decipher.
std::optional<Bytes> Aes(const Bytes& in, bool encrypt) {
  const Derived& d = D();
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, d.key, d.iv, encrypt ? 1 : 0) != 1)
    return std::nullopt;
  Bytes out(in.size() + 16);
  int n = 0, m = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), int(in.size())) != 1) return std::nullopt;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &m) != 1) return std::nullopt;
  out.resize(size_t(n + m));
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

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
  bool saltOk = saltHex.size() == 16;
  for (size_t i = 0; saltOk && i < 16; i += 2) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(saltHex.data() + i, saltHex.data() + i + 2, v, 16);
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

std::string SecurityPlayerPrefs::MakeHash(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(text.data(), text.size(), md, &n, EVP_md5(), nullptr);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (unsigned int i = 0; i < n; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

std::string SecurityPlayerPrefs::PlatformKey(const std::string& key) {
  EnsureInit();
  return MakeHash(key + D().saltForKey);
}

void SecurityPlayerPrefs::SetString(const std::string& key, const std::string& value) {
  EnsureInit();  // the cipher needs the derived key before the first write
  std::string payload = value + MakeHash(value);
  auto cipher = Aes(Bytes(payload.begin(), payload.end()), true);
  if (!cipher) {
    eng::Debug::LogError(eng::Debug::Str("SecurityPlayerPrefs: cannot encipher \"", key, "\""));
    return;
  }
  eng::PlayerPrefs::SetString(PlatformKey(key), base64::Encode(std::string(cipher->begin(), cipher->end())));
  if (gListener) gListener->OnSet(key);
}

void SecurityPlayerPrefs::SetInt(const std::string& key, int32_t value) { SetString(key, std::to_string(value)); }
void SecurityPlayerPrefs::SetLong(const std::string& key, int64_t value) { SetString(key, std::to_string(value)); }
void SecurityPlayerPrefs::SetBool(const std::string& key, bool value) { SetString(key, value ? "True" : "False"); }

std::optional<std::string> SecurityPlayerPrefs::Read(const std::string& key) {
  std::string stored = eng::PlayerPrefs::GetString(PlatformKey(key), "");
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
  return v && !v->empty() ? *v : def;
}

int32_t SecurityPlayerPrefs::GetInt(const std::string& key, int32_t def) {
  auto v = Read(key);
  if (!v) return def;
  return ParseInteger<int32_t>(*v).value_or(def);
}

int64_t SecurityPlayerPrefs::GetLong(const std::string& key, int64_t def) {
  auto v = Read(key);
  if (!v) return def;
  return ParseInteger<int64_t>(*v).value_or(def);
}

bool SecurityPlayerPrefs::GetBool(const std::string& key, bool def) {
  auto v = Read(key);
  if (!v) return def;
  std::string s = Trim(*v);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s == "true") return true;
  if (s == "false") return false;
  return def;
}

bool SecurityPlayerPrefs::HasKey(const std::string& key) { return Read(key).has_value(); }

void SecurityPlayerPrefs::DeleteKey(const std::string& key) { eng::PlayerPrefs::DeleteKey(PlatformKey(key)); }

bool SecurityPlayerPrefs::Save() {
  if (gListener) gListener->OnSave();
  return eng::PlayerPrefs::Save();
}

bool SecurityPlayerPrefs::WriteFailed() { return !eng::PlayerPrefs::WriteFailure().empty(); }

void SecurityPlayerPrefs::SetListener(Listener* l) { gListener = l; }

int SecurityPlayerPrefs::Derivations() { return gDerivations; }
