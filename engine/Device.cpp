/*
 * Answers host questions about network, language, country and device id from the desktop, and
 * takes host calls and messages by name. The by-name entry points first record the name, then pass
 * it to a typed getter, to the engine's quit, or to a list of accepted names. Locale answers run
 * from the environment through one splitter that the language and country lookups share. Test
 * answers outrank real ones for the first three questions. A single state object holds these
 * overrides, the record of names and an id that could not be saved; it has no lock.
 */
#include "engine/Device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <random>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Resources.h"

namespace eng {
namespace {

struct State {
  // Stays as set when the test answers are cleared; a test answer for online still outranks it.
  bool forceOnline = false;
  Device::TestAnswers test;
  std::vector<std::string> received;
  std::string madePath, madeId;  // an id that could not be stored, kept for this run
};
// Built on first use, so a call made during another file's static setup still finds it ready.
State& state() {
  static State s;
  return s;
}
void Note(std::string_view name) {
  auto& r = state().received;
  // At 1024 names the oldest 512 go before the new one is added, leaving 513. Dropping half at
  // once avoids shifting the whole list on every later call.
  if (r.size() >= 1024) r.erase(r.begin(), r.begin() + 512);  // only tests read it
  r.emplace_back(name);
}

// ISO 3166-1: alpha-2 then alpha-3, sorted by alpha-2.
constexpr const char* kCountries[][2] = {
    {"AD", "AND"}, {"AE", "ARE"}, {"AF", "AFG"}, {"AG", "ATG"}, {"AI", "AIA"}, {"AL", "ALB"}, {"AM", "ARM"},
    {"AO", "AGO"}, {"AQ", "ATA"}, {"AR", "ARG"}, {"AS", "ASM"}, {"AT", "AUT"}, {"AU", "AUS"}, {"AW", "ABW"},
    {"AX", "ALA"}, {"AZ", "AZE"}, {"BA", "BIH"}, {"BB", "BRB"}, {"BD", "BGD"}, {"BE", "BEL"}, {"BF", "BFA"},
    {"BG", "BGR"}, {"BH", "BHR"}, {"BI", "BDI"}, {"BJ", "BEN"}, {"BL", "BLM"}, {"BM", "BMU"}, {"BN", "BRN"},
    {"BO", "BOL"}, {"BQ", "BES"}, {"BR", "BRA"}, {"BS", "BHS"}, {"BT", "BTN"}, {"BV", "BVT"}, {"BW", "BWA"},
    {"BY", "BLR"}, {"BZ", "BLZ"}, {"CA", "CAN"}, {"CC", "CCK"}, {"CD", "COD"}, {"CF", "CAF"}, {"CG", "COG"},
    {"CH", "CHE"}, {"CI", "CIV"}, {"CK", "COK"}, {"CL", "CHL"}, {"CM", "CMR"}, {"CN", "CHN"}, {"CO", "COL"},
    {"CR", "CRI"}, {"CU", "CUB"}, {"CV", "CPV"}, {"CW", "CUW"}, {"CX", "CXR"}, {"CY", "CYP"}, {"CZ", "CZE"},
    {"DE", "DEU"}, {"DJ", "DJI"}, {"DK", "DNK"}, {"DM", "DMA"}, {"DO", "DOM"}, {"DZ", "DZA"}, {"EC", "ECU"},
    {"EE", "EST"}, {"EG", "EGY"}, {"EH", "ESH"}, {"ER", "ERI"}, {"ES", "ESP"}, {"ET", "ETH"}, {"FI", "FIN"},
    {"FJ", "FJI"}, {"FK", "FLK"}, {"FM", "FSM"}, {"FO", "FRO"}, {"FR", "FRA"}, {"GA", "GAB"}, {"GB", "GBR"},
    {"GD", "GRD"}, {"GE", "GEO"}, {"GF", "GUF"}, {"GG", "GGY"}, {"GH", "GHA"}, {"GI", "GIB"}, {"GL", "GRL"},
    {"GM", "GMB"}, {"GN", "GIN"}, {"GP", "GLP"}, {"GQ", "GNQ"}, {"GR", "GRC"}, {"GS", "SGS"}, {"GT", "GTM"},
    {"GU", "GUM"}, {"GW", "GNB"}, {"GY", "GUY"}, {"HK", "HKG"}, {"HM", "HMD"}, {"HN", "HND"}, {"HR", "HRV"},
    {"HT", "HTI"}, {"HU", "HUN"}, {"ID", "IDN"}, {"IE", "IRL"}, {"IL", "ISR"}, {"IM", "IMN"}, {"IN", "IND"},
    {"IO", "IOT"}, {"IQ", "IRQ"}, {"IR", "IRN"}, {"IS", "ISL"}, {"IT", "ITA"}, {"JE", "JEY"}, {"JM", "JAM"},
    {"JO", "JOR"}, {"JP", "JPN"}, {"KE", "KEN"}, {"KG", "KGZ"}, {"KH", "KHM"}, {"KI", "KIR"}, {"KM", "COM"},
    {"KN", "KNA"}, {"KP", "PRK"}, {"KR", "KOR"}, {"KW", "KWT"}, {"KY", "CYM"}, {"KZ", "KAZ"}, {"LA", "LAO"},
    {"LB", "LBN"}, {"LC", "LCA"}, {"LI", "LIE"}, {"LK", "LKA"}, {"LR", "LBR"}, {"LS", "LSO"}, {"LT", "LTU"},
    {"LU", "LUX"}, {"LV", "LVA"}, {"LY", "LBY"}, {"MA", "MAR"}, {"MC", "MCO"}, {"MD", "MDA"}, {"ME", "MNE"},
    {"MF", "MAF"}, {"MG", "MDG"}, {"MH", "MHL"}, {"MK", "MKD"}, {"ML", "MLI"}, {"MM", "MMR"}, {"MN", "MNG"},
    {"MO", "MAC"}, {"MP", "MNP"}, {"MQ", "MTQ"}, {"MR", "MRT"}, {"MS", "MSR"}, {"MT", "MLT"}, {"MU", "MUS"},
    {"MV", "MDV"}, {"MW", "MWI"}, {"MX", "MEX"}, {"MY", "MYS"}, {"MZ", "MOZ"}, {"NA", "NAM"}, {"NC", "NCL"},
    {"NE", "NER"}, {"NF", "NFK"}, {"NG", "NGA"}, {"NI", "NIC"}, {"NL", "NLD"}, {"NO", "NOR"}, {"NP", "NPL"},
    {"NR", "NRU"}, {"NU", "NIU"}, {"NZ", "NZL"}, {"OM", "OMN"}, {"PA", "PAN"}, {"PE", "PER"}, {"PF", "PYF"},
    {"PG", "PNG"}, {"PH", "PHL"}, {"PK", "PAK"}, {"PL", "POL"}, {"PM", "SPM"}, {"PN", "PCN"}, {"PR", "PRI"},
    {"PS", "PSE"}, {"PT", "PRT"}, {"PW", "PLW"}, {"PY", "PRY"}, {"QA", "QAT"}, {"RE", "REU"}, {"RO", "ROU"},
    {"RS", "SRB"}, {"RU", "RUS"}, {"RW", "RWA"}, {"SA", "SAU"}, {"SB", "SLB"}, {"SC", "SYC"}, {"SD", "SDN"},
    {"SE", "SWE"}, {"SG", "SGP"}, {"SH", "SHN"}, {"SI", "SVN"}, {"SJ", "SJM"}, {"SK", "SVK"}, {"SL", "SLE"},
    {"SM", "SMR"}, {"SN", "SEN"}, {"SO", "SOM"}, {"SR", "SUR"}, {"SS", "SSD"}, {"ST", "STP"}, {"SV", "SLV"},
    {"SX", "SXM"}, {"SY", "SYR"}, {"SZ", "SWZ"}, {"TC", "TCA"}, {"TD", "TCD"}, {"TF", "ATF"}, {"TG", "TGO"},
    {"TH", "THA"}, {"TJ", "TJK"}, {"TK", "TKL"}, {"TL", "TLS"}, {"TM", "TKM"}, {"TN", "TUN"}, {"TO", "TON"},
    {"TR", "TUR"}, {"TT", "TTO"}, {"TV", "TUV"}, {"TW", "TWN"}, {"TZ", "TZA"}, {"UA", "UKR"}, {"UG", "UGA"},
    {"UM", "UMI"}, {"US", "USA"}, {"UY", "URY"}, {"UZ", "UZB"}, {"VA", "VAT"}, {"VC", "VCT"}, {"VE", "VEN"},
    {"VG", "VGB"}, {"VI", "VIR"}, {"VN", "VNM"}, {"VU", "VUT"}, {"WF", "WLF"}, {"WS", "WSM"}, {"YE", "YEM"},
    {"YT", "MYT"}, {"ZA", "ZAF"}, {"ZM", "ZMB"}, {"ZW", "ZWE"},
};

// Names are matched whole and case-sensitively by OnHostMessage.
constexpr std::string_view kAcceptedMessages[] = {"onResume",     "CancelMoreGame", "GamePlaychk",
                                                  "AlarmSetting", "releaseAlarm",   "PluginLog"};

// True for an empty text, so callers check the length first. The unsigned char matters: isalpha is
// undefined for negative char values.
bool AllAlpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// "ll_TT.codeset@modifier" into its language, territory and modifier.
struct LocaleParts {
  // Views into the text given to Split, so that text must outlive them. A part the locale lacks
  // stays empty.
  std::string_view language, script, territory, modifier;
};
// Cuts from the back first: "pt_BR.UTF-8@euro" gives modifier "euro", drops "UTF-8", then splits
// "pt_BR" into "pt" and "BR". Were the dash looked for earlier, the one in "UTF-8" could be taken
// for a separator.
LocaleParts Split(std::string_view v) {
  LocaleParts p;
  if (size_t at = v.find('@'); at != std::string_view::npos) {
    p.modifier = v.substr(at + 1);
    v = v.substr(0, at);
  }
  if (size_t dot = v.find('.'); dot != std::string_view::npos) v = v.substr(0, dot);
  size_t sep = v.find_first_of("_-");
  // With no separator sep is npos, and substr then takes the whole text as the language.
  p.language = v.substr(0, sep);
  if (sep == std::string_view::npos) return p;
  v = v.substr(sep + 1);
  // An optional four-letter script before the territory ("zh_Hant_TW").
  if (size_t next = v.find_first_of("_-"); next != std::string_view::npos || v.size() == 4) {
    p.script = v.substr(0, next);
    // "zh_Hant" has a script with nothing after it, so the territory becomes empty; "zh_Hant_TW"
    // leaves "TW".
    v = next == std::string_view::npos ? std::string_view{} : v.substr(next + 1);
  }
  p.territory = v;
  return p;
}

// Checks the 8-4-4-4-12 shape: 32 hex digits in either case and four dashes. Version and variant
// bits are not looked at, so an id with other bits there is kept too.
bool ValidUuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : std::isxdigit(static_cast<unsigned char>(s[i])) == 0) return false;
  }
  return true;
}

// Fills 16 bytes, stamps the version and variant bits over them, and prints them as lower-case hex
// in the shape ValidUuid accepts.
std::string MakeUuid() {
  uint8_t b[16];
  try {
    std::random_device rd;
    for (size_t i = 0; i < sizeof b; i += 4) {
      uint32_t w = rd();
      // Each 32-bit word fills four bytes, lowest first, so four draws fill the array.
      for (int k = 0; k < 4; ++k) b[i + k] = static_cast<uint8_t>(w >> (8 * k));
    }
  } catch (const std::exception&) {
    // No entropy device: the clock and the process id still make it unlikely to repeat.
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (static_cast<uint64_t>(::getpid()) << 32);
    std::mt19937_64 g(x);
    for (size_t i = 0; i < sizeof b; ++i) b[i] = static_cast<uint8_t>(g());
  }
  // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF.
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 land at characters 8, 13, 18 and 23, the places ValidUuid
    // checks.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 15];
  }
  return s;
}

// Looks for one IPv4 or IPv6 address on an interface that is up, running and not loopback. It
// sends nothing, so true means a link is there, not that the internet can be reached. A failed
// query counts as offline.
bool InterfaceUp() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool up = false;
  // The loop ends at the first match, but still falls through to the call that frees the list.
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    // getifaddrs may list an interface without an address; reading its family would dereference
    // null.
    if (!a->ifa_addr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  ::freeifaddrs(list);
  return up;
}

}  // namespace

// A variable set to an empty text counts as unset, so the next one is asked.
std::string Device::LocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "";
}

std::string Device::LanguageFromLocale(std::string_view locale) {
  LocaleParts p = Split(locale);
  // The length test sends "C" (one letter), "POSIX" (five) and an empty locale to "en" before
  // anything else is read.
  if (p.language.size() < 2 || p.language.size() > 3 || !AllAlpha(p.language)) return "en";
  std::string lang = Lower(p.language);
  if (lang == "zh") {
    const std::string t = Upper(p.territory);
    // Territory, script or modifier can each mark traditional Chinese: "zh_HK", "zh_Hant" and
    // "zh@hant" all give "zh_TW". Plain "zh" and "zh_SG" give "zh_CN".
    const bool traditional =
        t == "TW" || t == "HK" || t == "MO" || Lower(p.script) == "hant" || Lower(p.modifier) == "hant";
    return traditional ? "zh_TW" : "zh_CN";
  }
  return lang;
}

// "de_DE.UTF-8" gives "DEU". "C" has no territory, and Alpha3 turns the empty text into "".
std::string Device::CountryFromLocale(std::string_view locale) {
  LocaleParts p = Split(locale);
  if (p.language.empty()) return "";
  return Alpha3(p.territory);
}

std::string Device::Alpha3(std::string_view alpha2) {
  if (alpha2.size() != 2 || !AllAlpha(alpha2)) return "";
  const std::string key = Upper(alpha2);
  // The binary search needs the table sorted by its first column; a row put out of order could
  // make other codes unfindable.
  auto it = std::lower_bound(std::begin(kCountries), std::end(kCountries), key,
                             [](const auto& row, const std::string& k) { return k.compare(row[0]) > 0; });
  // lower_bound returns the first row not below the key, which need not match: "XX" stops at "YE",
  // and "ZZ" runs off the end.
  if (it == std::end(kCountries) || key != (*it)[0]) return "";
  return (*it)[1];
}

// A test answer wins even when it is false; forcing online then skips the interface scan.
bool Device::IsOnline() {
  const State& s = state();
  if (s.test.online) return *s.test.online;
  return s.forceOnline || InterfaceUp();
}

std::string Device::GetLanguage() {
  if (state().test.language) return *state().test.language;
  return LanguageFromLocale(LocaleFromEnvironment());
}

std::string Device::GetCountry() {
  if (state().test.country) return *state().test.country;
  return CountryFromLocale(LocaleFromEnvironment());
}

// Reads the file on each call and makes an id when it finds no valid one. The result is lower
// case, whatever case the file holds.
std::string Device::GetDeviceUuid() {
  const std::string path = Paths::DataDir() + "/device_id";
  State& s = state();
  if (auto text = ReadFile(path)) {
    // The file is written with a newline at its end, which must go before the 36-character check.
    std::string_view v(*text);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    if (ValidUuid(v)) return Lower(v);
    Debug::LogWarning("device_id is not a device id; a new one is made");
  } else if (s.madePath == path) {
    // Without this, each call would make a different id while the file can be neither read nor
    // written. The path is compared so that an id made for one data folder is not given out for
    // another.
    return s.madeId;
  }
  std::string id = MakeUuid();
  if (!WriteFileAtomic(path, id + "\n")) {
    Debug::LogWarning("device_id could not be stored; the id holds for this run only");
    s.madePath = path;
    s.madeId = id;
  }
  return id;
}

// The name is recorded before it is looked up, so unknown names show in Received too.
bool Device::CallBool(std::string_view method) {
  Note(method);
  if (method == "isOnline") return IsOnline();
  Debug::LogError(Debug::Str("host has no bool method ", method));
  return false;
}

std::string Device::CallString(std::string_view method) {
  Note(method);
  if (method == "GetLanguage") return GetLanguage();
  if (method == "GetCountry_ISO_3166_1_alpha_3") return GetCountry();
  if (method == "getDeviceUuid") return GetDeviceUuid();
  Debug::LogError(Debug::Str("host has no text method ", method));
  return "";
}

void Device::Call(std::string_view method) {
  Note(method);
  if (method == "Application_MoveTaskToBack") return;
  if (method == "Application_Finish" || method == "Application_KillProcess") {
    // With no engine there is nothing to quit. Engine::Quit acts once, so a repeated call does no
    // more.
    if (Engine* e = Engine::Get()) e->Quit();
    return;
  }
  Debug::LogError(Debug::Str("host has no method ", method));
}

// The payload is unnamed because it is not read; the name alone decides the answer.
bool Device::OnHostMessage(std::string_view name, std::string_view) {
  Note(name);
  for (std::string_view m : kAcceptedMessages)
    if (m == name) return true;
  Debug::LogWarning(Debug::Str("host message not handled: ", name));
  return false;
}

void Device::SetForceOnline(bool on) { state().forceOnline = on; }
// Replaces all three answers at once; one left unset goes back to the real lookup.
void Device::SetForTest(TestAnswers answers) { state().test = std::move(answers); }
void Device::ClearTestAnswers() { state().test = {}; }
// A reference to the live list: later calls add to it and may drop its older half, so copy it to
// keep a snapshot.
const std::vector<std::string>& Device::Received() { return state().received; }
void Device::ClearReceived() { state().received.clear(); }

}  // namespace eng
