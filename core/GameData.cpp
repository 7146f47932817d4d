/*
 * Moves the player's record between three forms: the key-by-key protected store, the fields in
 * memory and one JSON text for the cloud. Loading reads each key, mends impossible flags and star
 * totals, and drops bad list entries. Saving writes the stage records and fields first and flushes
 * the store last. Best stars live both in the BestStars map and as one digit per stage in
 * BestStartData, and SetBestStarCount keeps the two in step. Cloud JSON is parsed strictly into a
 * new record, while OutOfRange is a separate check of whether its values are possible.
 */
#include "core/GameData.h"

#include "core/RecordKeys.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/ClockTicks.h"
#include "core/DataManager.h"
#include "core/FramePort.h"
#include "core/PlayerRecord.h"
#include "core/Pralinor_DateTimeManager.h"
#include "core/SecurityPlayerPrefs.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/JsonNumber.h"

using SPP = SecurityPlayerPrefs;

// ---- SSD -------------------------------------------------------------------

void SSD::Init() {
  BestScore = 0;
  BestStartCnt = 0;
  FailCount = 0;
}

void SSD::Copy(const SSD& o) { *this = o; }

namespace {

// An integer of the record: out of range is refused as a wrong type is,
// never wrapped into another value.
// `index` names the entry of a list; the name is made only for an error.
int WholeInt(const nlohmann::json& v, const char* name, std::optional<size_t> index = std::nullopt) {
  auto where = [&] { return index ? eng::Debug::Str(name, "[", *index, "]") : std::string(name); };
  // A number with a fraction part is refused even when whole: 5.0 is a float to the JSON library,
  // 5 is an integer.
  if (!v.is_number_integer()) throw std::invalid_argument(where() + " is not an integer");
  // With 3000000000 as the second entry of MyItemCnt, this gives none and the error reads
  // "MyItemCnt[1] is out of range: 3000000000".
  auto n = eng::JsonWhole<int>(v);
  if (!n) throw std::invalid_argument(where() + " is out of range: " + v.dump());
  return *n;
}

// Reads one member into `out` by the type of `out`. An absent member leaves `out` as it was, which
// is how defaults survive in a record written without that member; a member of the wrong type
// throws.
template <class T> void ReadField(const nlohmann::json& j, const char* name, T& out) {
  auto it = j.find(name);
  if (it == j.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) throw std::invalid_argument(std::string(name) + " is not a boolean");
    out = it->get<bool>();
  } else if constexpr (std::is_same_v<T, int>) {
    // The library's own get<int> would turn true into 1 and cut 2.7 to 2, so integers go through
    // WholeInt instead.
    out = WholeInt(*it, name);
  } else if constexpr (std::is_same_v<T, std::vector<int>>) {
    if (!it->is_array()) throw std::invalid_argument(std::string(name) + " is not a list");
    // Filled apart from `out`, so a bad entry halfway through throws without leaving a half-read
    // list behind.
    std::vector<int> list;
    for (size_t i = 0; i < it->size(); ++i) list.push_back(WholeInt((*it)[i], name, i));
    out = std::move(list);
  } else {
    out = it->get<T>();
  }
}

// Division rounded down rather than toward zero, for a positive `b`: -15 by 10 gives -1 in C++,
// and the correction makes it -2. Moments before 1970 need this.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The local clock's offset from UTC in seconds at a moment in Unix seconds.
int64_t UtcOffsetAt(int64_t unixSeconds) {
  std::time_t t = std::time_t(unixSeconds);
  std::tm local{};
  // tm_gmtoff already includes summer time at that moment. A time the system cannot convert counts
  // as offset 0, so the caller then treats local time as UTC.
  return localtime_r(&t, &local) ? int64_t(local.tm_gmtoff) : 0;
}

// The local ticks of a stored date-time as UTC "yyyy-MM-ddTHH:mm:ssZ", the
// year always in four digits; a moment whose UTC falls outside the calendar
// (years 1 to 9999) is written as the calendar's first or last second.
std::string LocalTicksToIsoUtc(int64_t ticks) {
  ticks = std::clamp<int64_t>(ticks, 0, ClockTicks::kMax);
  // Rounding down puts half a second before 1970 into second -1, not second 0.
  int64_t localSeconds = FloorDiv(ticks - ClockTicks::kUnixEpoch, ClockTicks::kPerSecond);
  // The offset of the moment itself: taken at the local time read as UTC,
  // then once more where that lands, which settles across a clock change.
  int64_t offset = UtcOffsetAt(localSeconds - UtcOffsetAt(localSeconds));
  // In a zone nine hours ahead, 1970-01-01 09:00 local is second 32400; less the offset of 32400
  // seconds it is written as 1970-01-01T00:00:00Z. Fractions of a second are not written.
  DateParts d = ClockTicks::ToDate(ticks - offset * ClockTicks::kPerSecond);  // ToDate clamps
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day, d.hour, d.minute,
                d.second);
  return buf;
}

// Reads exactly `len` characters as a number. The end check refuses a partly numeric field, such
// as "1:" where two digits belong, and from_chars skips no leading blanks.
bool ReadInt(std::string_view s, size_t pos, size_t len, int& out) {
  if (pos + len > s.size()) return false;
  auto [end, ec] = std::from_chars(s.data() + pos, s.data() + pos + len, out);
  return ec == std::errc() && end == s.data() + pos + len;
}

// "yyyy-MM-ddTHH:mm:ss" with an optional fraction and "Z" (UTC) → local ticks.
std::optional<int64_t> IsoUtcToLocalTicks(std::string_view s) {
  DateParts d;
  // The length is tested first, because the separator positions up to 16 are then read without
  // further checks.
  if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':') return std::nullopt;
  if (!ReadInt(s, 0, 4, d.year) || !ReadInt(s, 5, 2, d.month) || !ReadInt(s, 8, 2, d.day) ||
      !ReadInt(s, 11, 2, d.hour) || !ReadInt(s, 14, 2, d.minute) || !ReadInt(s, 17, 2, d.second))
    return std::nullopt;
  // 19 is the length of "yyyy-MM-ddTHH:mm:ss". What follows is stepped over: the fraction is
  // dropped, and a text without "Z" is still taken as UTC.
  size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  if (i < s.size() && s[i] == 'Z') ++i;
  std::optional<int64_t> utc = ClockTicks::FromDate(d);
  // Anything left over refuses the text, so an explicit zone such as "+09:00" is not silently read
  // as UTC.
  if (i != s.size() || !utc) return std::nullopt;
  // UTC is known here, so one offset lookup is enough; the way back in LocalTicksToIsoUtc needs
  // two.
  int64_t offset = UtcOffsetAt(FloorDiv(*utc - ClockTicks::kUnixEpoch, ClockTicks::kPerSecond));
  // Adding the zone can step over either end of the calendar, so the sum is held inside it.
  return std::clamp<int64_t>(*utc + offset * ClockTicks::kPerSecond, 0, ClockTicks::kMax);
}

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
// LoadList turns an empty text away before it gets here.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = text.find(sep, start);
    parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) return parts;
    start = p + 1;
  }
}

// A stored flag is 0 or 1. Any other value is none this game writes: read as
// `mended`, said, and stored so, as other parts read the key too.
int StoredFlag(const char* key, int absent, int mended) {
  // `absent` has to be 0 or 1 itself, or a store without the key would be warned about and written
  // to.
  const int v = SPP::GetInt(key, absent);
  if (v == 0 || v == 1) return v;
  eng::Debug::LogWarning(eng::Debug::Str("GameData: ", key, " holds ", v, ", no flag (0 or 1); read as ", mended));
  SPP::SetInt(key, mended);
  return mended;
}

// Why `stage` cannot follow `before` in the list of special stages whose
// bonus was paid; none when it can.
std::optional<std::string> PaidStageFault(int stage, const std::vector<int>& before, int stages,
                                          const std::vector<int>& special) {
  using eng::Debug;
  // With 300 stages, 1 and 300 pass while 0 and 301 are faults. Stage numbers here start at 1,
  // unlike OpenedLevel.
  if (stage < 1 || stage > stages) return Debug::Str("ClearedSpecialStages holds ", stage, ", no stage of the ", stages);
  if (!special.empty() && std::find(special.begin(), special.end(), stage) == special.end())
    return Debug::Str("ClearedSpecialStages holds ", stage, ", no special stage");
  if (std::find(before.begin(), before.end(), stage) != before.end())
    return Debug::Str("ClearedSpecialStages holds ", stage, " twice");
  return std::nullopt;
}

// One digit per stage; a star count outside 0..9 would shift every later stage.
char StarDigit(int stars) { return static_cast<char>('0' + std::clamp(stars, 0, 9)); }

}  // namespace

// ordered_json keeps members in the order they are added; the plain json type would sort them by
// name.
void to_json(nlohmann::ordered_json& j, const SSD& s) {
  j = nlohmann::ordered_json{{"BestScore", s.BestScore},       {"BestStartCnt", s.BestStartCnt},
                     {"FailCount", s.FailCount},       {"TotalPlayCnt", s.TotalPlayCnt},
                     {"TotalClearCnt", s.TotalClearCnt}, {"TotalFailCnt", s.TotalFailCnt}};
}

void from_json(const nlohmann::json& j, SSD& s) {
  if (!j.is_object()) throw std::invalid_argument("the stage record is not an object");
  // Read into a new record and assigned at the end: a throw leaves `s` untouched, and absent
  // members come out as 0 instead of keeping old values.
  SSD out;
  ReadField(j, "BestScore", out.BestScore);
  ReadField(j, "BestStartCnt", out.BestStartCnt);
  ReadField(j, "FailCount", out.FailCount);
  ReadField(j, "TotalPlayCnt", out.TotalPlayCnt);
  ReadField(j, "TotalClearCnt", out.TotalClearCnt);
  ReadField(j, "TotalFailCnt", out.TotalFailCnt);
  s = out;
}

// ---- GameData --------------------------------------------------------------

int GameData::BoosterSlotsToRead() {
  // CashItemCover has kBoosterCount entries, so the count is capped to stay inside it: 5 cash
  // items give 3 slots, 2 give 2, and no count gives 3.
  int n = FramePort::Get().CashItemCount().value_or(kBoosterCount);
  return std::min(n, kBoosterCount);
}

// The order matters in places: GamePlayFirst is read before the boosters are seeded, and they are
// seeded before MyItemCnt is read back.
void GameData::LoadData_PlayerPrefs(bool beforeCloudSave) {
  // 1. Stars.
  if (!beforeCloudSave) {
    // Only the BestStars map is filled from these digits. The BestStartData member is left alone
    // until SetBestStarCount or a load with `beforeCloudSave` rebuilds it.
    std::string digits = SPP::GetString("BestStartData", "");
    int bad = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
      // A skipped character still takes its place, so later stages keep their numbers. Its stage
      // gets no entry here, and GetBestStarCount later falls back on the stage record if it still
      // has none.
      if (!IsStarDigit(digits[i])) { ++bad; continue; }
      // Position 0 is stage 1, so "302" gives stage 1 three stars, stage 2 none and stage 3 two.
      // Passing true stops the string from being rebuilt and stored while it is being read.
      SetBestStarCount(int(i) + 1, digits[i] - '0', true);
    }
    if (bad > 0)
      eng::Debug::LogWarning(eng::Debug::Str("GameData: BestStartData holds ", bad, " entries that are no star count; skipped"));
  } else {
    // The stage list is asked first, then the world data; with neither, the count is 0 and the
    // string comes out empty.
    std::optional<int> stages = FramePort::Get().WorldStageCount();
    if (!stages) {
      auto w = DataManager::LoadWorld();
      stages = w ? w->StageCount() : 0;
    }
    std::string digits;
    // Takes the stored stage records, not the map: records with 3, 0 and 2 stars give "302".
    for (int s = 1; s <= *stages; ++s) digits += StarDigit(SSD_GetData(s).BestStartCnt);
    BestStartData = digits;
  }

  // 2. The plain fields.
  MyGold = SPP::GetInt(RecordKeys::kGold, 0);
  MyStar = SPP::GetInt(RecordKeys::kStar, 0);
  // no player holds more stars than the stages give
  if (const int most = kStageStars * StageCount(); MyStar > most) {
    eng::Debug::LogWarning(eng::Debug::Str("GameData: ", RecordKeys::kStar, " holds ", MyStar, ", past ", kStageStars,
                                           " a stage; read as ", most));
    MyStar = most;
    SPP::SetInt(RecordKeys::kStar, most);
  }
  // a flag past 0 and 1 read as a first run would refill the boosters
  GamePlayFirst = StoredFlag("GamePalyFirst", 1, 0) == 1;
  // Taken from the live sign-in state, not from the "Login" key that saving writes.
  LoginChk = FramePort::Get().IsSignedIn();
  HotTimeDay = SPP::GetInt("HotTimeDay", 0);
  HotTimeHour1 = StoredFlag("HotTimeHour1", 0, 0) == 1;
  HotTimeHour2 = StoredFlag("HotTimeHour2", 0, 0) == 1;
  HotTimeHour3 = StoredFlag("HotTimeHour3", 0, 0) == 1;
  RateRecodeChk = StoredFlag("raterecodechk", 0, 0) == 1;
  RateStageIndex = SPP::GetInt("ratestageindex", 24);
  BeforeSuperSale = StoredFlag("beforesupersale", 0, 0) == 1;
  NowMissionLevel = SPP::GetInt("nowmissionlevel", 0);
  NowClearStageIndex = SPP::GetInt("GPGSclearstageindex", 0);
  NowMyStarIndex = SPP::GetInt("GPGSmystarindex", 0);
  NowComboIndex = SPP::GetInt("GPGScomboindex", 0);
  NowClearPointIndex = SPP::GetInt("GPGSclearpoint", 0);
  MyBestScore = SPP::GetInt("GPGSmybestscore", 0);
  // Sound, effects and notifications are on when nothing is stored, and a damaged value also reads
  // as on.
  Bg_Snd = StoredFlag("isBGM", 1, 1) == 1;
  Effect_Snd = StoredFlag("isEffect", 1, 1) == 1;
  Notification = StoredFlag("notification", 1, 1);
  OpenedLevel = SPP::GetInt(RecordKeys::kCurrentStage, 0);
  FreeRewardnowindex = SPP::GetInt("FreeRewardnowindex", 0);
  sharechk = StoredFlag("sharechk", 0, 0) == 1;

  // 3. Boosters; a first run starts with two of each.
  if (GamePlayFirst)
    for (int i = 0; i < kBoosterCount; ++i) SPP::SetInt(RecordKeys::Booster(i), 2);
  // Without this, a second load would append three more counts to the first three.
  MyItemCnt.clear();
  for (int i = 0; i < kBoosterCount; ++i) MyItemCnt.push_back(SPP::GetInt(RecordKeys::Booster(i), 0));

  // 4. Booster slot locks.
  CashItemCover.fill(false);
  int n = BoosterSlotsToRead();
  // A slot whose key is absent is locked. Slots from `n` on keep the false set above and so read
  // as unlocked.
  for (int i = 0; i < n; ++i) CashItemCover[size_t(i)] = SPP::GetBool(RecordKeys::BoosterCover(i), true);

  // 5. Lists and the latest day.
  LoadDailyGiftTimes();
  Current<Pralinor_DateTimeManager>()->LoadLatestDay();
  LoadClearedSpecialStages();
}

// Stores everything in memory, flushing once at the end so that one write covers all the steps.
// The balances and boosters are missing from the plain fields because PlayerRecord::StoreAll
// writes them.
void GameData::SaveData_PlayerPrefs() {
  // 1. Each stage record keeps only its best stars.
  for (size_t i = 0; i < BestStartData.size(); ++i) {
    char c = BestStartData[i];
    int stars = c >= '0' && c <= '9' ? c - '0' : 0;
    SSD record;
    record.BestStartCnt = stars;
    // True is needed here: false would rebuild BestStartData while this loop is walking through
    // it.
    SetBestStarCount(int(i) + 1, stars, true);
    SSD_Save(int(i) + 1, record);
  }

  // 2. The plain fields, bools as 0 and 1.
  auto b = [](bool v) { return v ? 1 : 0; };
  SPP::SetString("BestStartData", BestStartData);
  // The store spells this key differently from the cloud member "GamePlayFirst". GameManager uses
  // the same spelling, and a changed key would read as absent, making an old player a first run
  // with refilled boosters.
  SPP::SetInt("GamePalyFirst", b(GamePlayFirst));
  SPP::SetInt("Login", b(LoginChk));
  SPP::SetInt("HotTimeDay", HotTimeDay);
  SPP::SetInt("HotTimeHour1", b(HotTimeHour1));
  SPP::SetInt("HotTimeHour2", b(HotTimeHour2));
  SPP::SetInt("HotTimeHour3", b(HotTimeHour3));
  SPP::SetInt("raterecodechk", b(RateRecodeChk));
  SPP::SetInt("ratestageindex", RateStageIndex);
  SPP::SetInt("beforesupersale", b(BeforeSuperSale));
  SPP::SetInt("nowmissionlevel", NowMissionLevel);
  SPP::SetInt("GPGSclearstageindex", NowClearStageIndex);
  SPP::SetInt("GPGSmystarindex", NowMyStarIndex);
  SPP::SetInt("GPGScomboindex", NowComboIndex);
  SPP::SetInt("GPGSclearpoint", NowClearPointIndex);
  SPP::SetInt("GPGSmybestscore", MyBestScore);
  SPP::SetInt("isBGM", b(Bg_Snd));
  SPP::SetInt("notification", Notification);
  SPP::SetInt("isEffect", b(Effect_Snd));
  SPP::SetInt("FreeRewardnowindex", FreeRewardnowindex);
  SPP::SetInt("sharechk", b(sharechk));

  // 3. and 4. The balances, the open stage, the boosters and their slot
  // locks, by their owner, which tells the counters.
  PlayerRecord::StoreAll(*this, BoosterSlotsToRead());

  // 5. Lists, the latest day, then to storage.
  SaveDailyGiftTimes();
  Current<Pralinor_DateTimeManager>()->SaveLatestDay();
  SaveClearedSpecialStages();
  if (!SPP::Save()) eng::Debug::LogError("GameData.SaveData_PlayerPrefs: the store could not be written");
}

// Looks in the map first and reads the stage record only on a miss, then remembers the answer.
// Stars written to the stage record afterwards are not seen here until SetBestStarCount passes
// them on.
int GameData::GetBestStarCount(int stage) {
  auto it = BestStars.find(stage);
  if (it == BestStars.end()) it = BestStars.emplace(stage, SSD_GetData(stage).BestStartCnt).first;
  return it->second;
}

// Raises the best and never lowers it: with 2 known, 1 changes nothing and 3 replaces it. The
// stage record itself is not written; that is SSD_Save's work. With `fromDigitString` true only
// the map changes.
void GameData::SetBestStarCount(int stage, int stars, bool fromDigitString) {
  auto it = BestStars.find(stage);
  if (it == BestStars.end()) BestStars.emplace(stage, stars);
  else if (stars > it->second) it->second = stars;
  if (fromDigitString) return;

  const std::optional<int> listed = FramePort::Get().OpenedLevel();
  // The stage list's progress wins; the stored stage is used only when there is no list to ask.
  const int opened = listed ? *listed : SPP::GetInt(RecordKeys::kCurrentStage, 0);
  // one digit a stage up to the newest open one, and no further than the last
  // (the progress is the stage count once the last stage is cleared)
  const int last = FramePort::Get().LastLevel();
  // `opened` counts from 0, so 4 means five digits. With 300 stages and all cleared, `opened` is
  // 300 and the cap keeps the string at 300 digits, the most OutOfRange accepts. A `last` of 0
  // means no cap.
  const int upTo = last > 0 ? std::min(opened + 1, last) : opened + 1;
  std::string digits;
  // Stages missing from the map are fetched from their records on the way, so the string has no
  // gaps.
  for (int s = 1; s <= upTo; ++s) digits += StarDigit(GetBestStarCount(s));
  BestStartData = digits;
  SPP::SetString("BestStartData", digits);
}

namespace {
// The two lists are stored as their items joined by "|".
template <class T, class Format> std::string JoinList(const std::vector<T>& items, Format format) {
  // The separator goes only between items. An empty list gives an empty text, which LoadList
  // treats like an absent entry.
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += '|';
    text += format(items[i]);
  }
  return text;
}

// Refills `items` from the stored text (an absent entry keeps them); an
// unreadable item is skipped and counted in one warning.
template <class T, class Parse>
void LoadList(const char* key, const char* what, std::vector<T>& items, Parse parse) {
  std::string text = SPP::GetString(key, "");
  if (text.empty()) return;
  // Cleared only once there is text to read, so the stored items replace the old ones instead of
  // following them.
  items.clear();
  int bad = 0;
  for (const auto& part : Split(text, '|')) {
    if (std::optional<T> v = parse(part)) items.push_back(*v);
    else ++bad;
  }
  if (bad > 0) eng::Debug::LogWarning(eng::Debug::Str("GameData: ", key, " holds ", bad, " unreadable ", what, "; skipped"));
}

// The whole part has to be a number that fits an int: "12" passes, while "12x", " 12" and an empty
// part are refused.
std::optional<int> ParseWholeInt(const std::string& part) {
  int v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  if (ec == std::errc() && end == part.data() + part.size() && !part.empty()) return v;
  return std::nullopt;
}
}  // namespace

void GameData::SaveDailyGiftTimes() {
  // The store keeps local clock times in the format of ClockTicks; the cloud payload writes the
  // same times as UTC.
  SPP::SetString("DailyGiftTimes", JoinList(DailyGiftTimes, [](int64_t t) { return ClockTicks::Format(t); }));
}

void GameData::LoadDailyGiftTimes() {
  LoadList("DailyGiftTimes", "dates", DailyGiftTimes, [](const std::string& p) { return ClockTicks::Parse(p); });
}

void GameData::SaveClearedSpecialStages() {
  SPP::SetString("ClearedSpecialStages", JoinList(ClearedSpecialStages, [](int v) { return std::to_string(v); }));
}

void GameData::LoadClearedSpecialStages() {
  LoadList("ClearedSpecialStages", "numbers", ClearedSpecialStages, ParseWholeInt);
  // a stage twice, or one that pays no bonus, is dropped: the rest stays paid
  const int stages = StageCount();
  // Empty when there is no table; PaidStageFault then checks only range and repeats.
  const std::vector<int> special = Tables::SpecialStages();
  // Each stage is compared with those already accepted. With special stages 10 and 20, a stored
  // "10|10|15|20" keeps 10 and 20 and warns twice. The store keeps the old text until the next
  // save of the list.
  std::vector<int> kept;
  for (int stage : ClearedSpecialStages) {
    if (std::optional<std::string> fault = PaidStageFault(stage, kept, stages, special))
      eng::Debug::LogWarning("GameData: " + *fault + "; dropped");
    else
      kept.push_back(stage);
  }
  ClearedSpecialStages = std::move(kept);
}

void GameData::WarnMissionStage(int stage, const char* op) {
  // Only logs. The read or write that called it still goes ahead with the same stage number.
  if (stage > 10000) eng::Debug::LogError(eng::Debug::Str(op, " : 미션스테이지는 세이브데이타에 접근하지 않도록 해주세요!"));
}

// A missing or unreadable record comes back as all zeros, so callers can count up from it
// directly. SSD_Load returns none instead, for callers that need to tell the difference.
SSD GameData::SSD_GetData(int stage) {
  WarnMissionStage(stage, "GetData");
  return DataManager::LoadFromPlayerPrefs<SSD>(sd_key + std::to_string(stage)).value_or(SSD{});
}

std::optional<SSD> GameData::SSD_Load(int stage) {
  WarnMissionStage(stage, "Load");
  return DataManager::LoadFromPlayerPrefs<SSD>(sd_key + std::to_string(stage));
}

void GameData::SSD_Save(int stage, const SSD& data) {
  WarnMissionStage(stage, "Save");
  // Replaces the whole entry, for stage 12 the one named "SSD_12". To change one value, read the
  // record first, as the counters below do.
  DataManager::SaveToPlayerPrefs(sd_key + std::to_string(stage), data);
}

// Reads, adds one and writes back, so the other values of the record survive. A stage without a
// record returns 1. The store is not flushed here.
int GameData::SSD_TotalPlayCnt_Plus(int stage) {
  SSD s = SSD_GetData(stage);
  ++s.TotalPlayCnt;
  SSD_Save(stage, s);
  return s.TotalPlayCnt;
}

int GameData::SSD_TotalClearCnt_Plus(int stage) {
  SSD s = SSD_GetData(stage);
  ++s.TotalClearCnt;
  SSD_Save(stage, s);
  return s.TotalClearCnt;
}

int GameData::SSD_TotalFailCnt_Plus(int stage) {
  // Counts failures over all time; FailCount, the run since the last clear, is left as it is.
  SSD s = SSD_GetData(stage);
  ++s.TotalFailCnt;
  SSD_Save(stage, s);
  return s.TotalFailCnt;
}

// ---- cloud payload ---------------------------------------------------------

void to_json(nlohmann::ordered_json& o, const GameData& g) {
  o = nlohmann::ordered_json::object();
  o["BestStartData"] = g.BestStartData;
  // Gold and stars take their member names from RecordKeys, the constants the store uses too, so
  // changing one renames both the stored key and the cloud member.
  o[RecordKeys::kGold] = g.MyGold;
  o[RecordKeys::kStar] = g.MyStar;
  o["GamePlayFirst"] = g.GamePlayFirst;
  o["MyItemCnt"] = g.MyItemCnt;
  o["LoginChk"] = g.LoginChk;
  o["HotTimeDay"] = g.HotTimeDay;
  o["HotTimeHour1"] = g.HotTimeHour1;
  o["HotTimeHour2"] = g.HotTimeHour2;
  o["HotTimeHour3"] = g.HotTimeHour3;
  o["RateRecodeChk"] = g.RateRecodeChk;
  o["RateStageIndex"] = g.RateStageIndex;
  o["BeforeSuperSale"] = g.BeforeSuperSale;
  o["NowMissionLevel"] = g.NowMissionLevel;
  o["NowClearStageIndex"] = g.NowClearStageIndex;
  o["NowMyStarIndex"] = g.NowMyStarIndex;
  o["NowComboIndex"] = g.NowComboIndex;
  o["NowClearPointIndex"] = g.NowClearPointIndex;
  o["MyBestScore"] = g.MyBestScore;
  o["Bg_Snd"] = g.Bg_Snd;
  o["Effect_Snd"] = g.Effect_Snd;
  o["Notification"] = g.Notification;
  o["OpenedLevel"] = g.OpenedLevel;
  o["FreeRewardnowindex"] = g.FreeRewardnowindex;
  o["sharechk"] = g.sharechk;
  o["CashItemCover"] = g.CashItemCover;
  nlohmann::ordered_json times = nlohmann::ordered_json::array();
  // Written as UTC so that a device in another time zone reads back the same moment in its own
  // local time.
  for (int64_t t : g.DailyGiftTimes) times.push_back(LocalTicksToIsoUtc(t));
  o["DailyGiftTimes"] = std::move(times);
  o["ClearedSpecialStages"] = g.ClearedSpecialStages;
}

void from_json(const nlohmann::json& j, GameData& g) {
  if (!j.is_object()) throw std::invalid_argument("the save record is not an object");
  // Everything is read into a new record, so a throw at any member leaves `g` as it was, and
  // absent members take the defaults of a new record.
  GameData out;
  ReadField(j, "BestStartData", out.BestStartData);
  ReadField(j, RecordKeys::kGold, out.MyGold);
  ReadField(j, RecordKeys::kStar, out.MyStar);
  ReadField(j, "GamePlayFirst", out.GamePlayFirst);
  ReadField(j, "MyItemCnt", out.MyItemCnt);
  ReadField(j, "LoginChk", out.LoginChk);
  ReadField(j, "HotTimeDay", out.HotTimeDay);
  ReadField(j, "HotTimeHour1", out.HotTimeHour1);
  ReadField(j, "HotTimeHour2", out.HotTimeHour2);
  ReadField(j, "HotTimeHour3", out.HotTimeHour3);
  ReadField(j, "RateRecodeChk", out.RateRecodeChk);
  ReadField(j, "RateStageIndex", out.RateStageIndex);
  ReadField(j, "BeforeSuperSale", out.BeforeSuperSale);
  ReadField(j, "NowMissionLevel", out.NowMissionLevel);
  ReadField(j, "NowClearStageIndex", out.NowClearStageIndex);
  ReadField(j, "NowMyStarIndex", out.NowMyStarIndex);
  ReadField(j, "NowComboIndex", out.NowComboIndex);
  ReadField(j, "NowClearPointIndex", out.NowClearPointIndex);
  ReadField(j, "MyBestScore", out.MyBestScore);
  ReadField(j, "Bg_Snd", out.Bg_Snd);
  ReadField(j, "Effect_Snd", out.Effect_Snd);
  ReadField(j, "Notification", out.Notification);
  ReadField(j, "OpenedLevel", out.OpenedLevel);
  ReadField(j, "FreeRewardnowindex", out.FreeRewardnowindex);
  ReadField(j, "sharechk", out.sharechk);
  if (auto it = j.find("CashItemCover"); it != j.end()) {
    auto covers = it->get<std::vector<bool>>();
    // A shorter list leaves the remaining slots locked, the default of a new record; extra entries
    // are ignored.
    for (size_t i = 0; i < covers.size() && i < out.CashItemCover.size(); ++i) out.CashItemCover[i] = covers[i];
  }
  if (auto it = j.find("DailyGiftTimes"); it != j.end()) {
    for (const auto& t : it->get<std::vector<std::string>>()) {
      auto ticks = IsoUtcToLocalTicks(t);
      // One bad date refuses the whole payload, where LoadList would skip it and go on.
      if (!ticks) throw std::invalid_argument("DailyGiftTimes holds an unreadable date");
      out.DailyGiftTimes.push_back(*ticks);
    }
  }
  ReadField(j, "ClearedSpecialStages", out.ClearedSpecialStages);
  // This also empties BestStars, which the payload does not carry.
  g = std::move(out);
}

// A last level of 0 or less means there is no stage list yet, and kWorldStages stands in. The
// result is therefore at least 1, which the star limit and the stage checks rely on.
int GameData::StageCount() {
  const int last = FramePort::Get().LastLevel();
  return last > 0 ? last : kWorldStages;
}

std::optional<std::string> GameData::OutOfRange(int stages, const std::vector<int>& special) const {
  using eng::Debug;
  // Checked in this order and the first fault is returned, so a record with several names only
  // one. Nothing is mended here, unlike in LoadData_PlayerPrefs.
  const std::pair<const char*, int> counts[] = {
      {RecordKeys::kGold, MyGold},           {RecordKeys::kStar, MyStar},
      {"MyBestScore", MyBestScore},          {"NowClearStageIndex", NowClearStageIndex},
      {"NowMyStarIndex", NowMyStarIndex},    {"NowComboIndex", NowComboIndex},
      {"NowClearPointIndex", NowClearPointIndex}, {"FreeRewardnowindex", FreeRewardnowindex}};
  for (const auto& [name, v] : counts)
    if (v < 0) return Debug::Str(name, " ", v, " is below 0");
  // With 300 stages, 900 stars pass and 901 are refused.
  if (MyStar > kStageStars * stages)
    return Debug::Str(RecordKeys::kStar, " ", MyStar, " is past ", kStageStars, " a stage of the ", stages, " stages");
  if (Notification != 0 && Notification != 1) return Debug::Str("Notification ", Notification, " is no flag (0 or 1)");
  // Fewer counts than boosters are accepted, down to an empty list; only a surplus is a fault.
  if (MyItemCnt.size() > size_t(kBoosterCount))
    return Debug::Str("MyItemCnt holds ", MyItemCnt.size(), " boosters, not ", kBoosterCount);
  for (size_t i = 0; i < MyItemCnt.size(); ++i)
    if (MyItemCnt[i] < 0) return Debug::Str("MyItemCnt[", i, "] ", MyItemCnt[i], " is below 0");
  // the progress reaches the stage count once the last stage is cleared
  if (OpenedLevel < 0 || OpenedLevel > stages)
    return Debug::Str("OpenedLevel ", OpenedLevel, " is not a stage index of the ", stages, " stages");
  // A shorter string is normal, as it reaches only the newest open stage.
  if (BestStartData.size() > size_t(stages))
    return Debug::Str("BestStartData holds ", BestStartData.size(), " stages, past the last of ", stages);
  for (size_t i = 0; i < BestStartData.size(); ++i)
    if (!IsStarDigit(BestStartData[i]))
      return Debug::Str("BestStartData's stage ", i + 1, " holds '", BestStartData[i], "', no star count (0 to 3)");
  // Grows with the loop, so a stage is compared only with those listed before it and the second of
  // two equal entries is the one reported.
  std::vector<int> before;
  for (int stage : ClearedSpecialStages) {
    if (std::optional<std::string> fault = PaidStageFault(stage, before, stages, special)) return fault;
    before.push_back(stage);
  }
  return std::nullopt;
}

std::string GameData::ToCloudJson() const { return DataManager::Serialize(*this); }

std::optional<GameData> GameData::FromCloudJson(const std::string& text) {
  // Checks only the form of the text. A record that parses can still hold impossible values, so
  // OutOfRange has to be asked separately before the result is used.
  return DataManager::FromJsonText<GameData>(text, "GameData.FromCloudJson() .error :");
}
