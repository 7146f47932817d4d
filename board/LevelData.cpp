/*
 * Turns level and belt records into JSON text and back, and loads levels from resources or from
 * disk. Reading runs in two passes: Tokenise lays the text out as a flat token list, then a Reader
 * walks that list once, front to back, while a function per record picks the field for each key.
 * The first bad value throws ReadError, which the two FromJson functions catch and hand back as
 * error text. Writing builds an ordered JSON value field by field. The loaders share one route of
 * fetching text, parsing and checking, and LevelReader adds a small store of accepted levels in
 * front of the parsing.
 */
#include "board/LevelData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "board/LevelChecker.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

using Json = nlohmann::json;           // reading: the library checks the syntax
using OJson = nlohmann::ordered_json;  // writing: fields in declaration order

namespace {

constexpr int kCellCount = MatchDefine::CellCount;

// ---- reading ----
// The library checks the text's syntax and hands its values over in order.
// They are kept flat, without a tree of nodes, and read by the record's shape:
// a level file is read at every first start of its stage.

struct Token {
  // The library hands over non-negative whole numbers as Uint and negative ones as Int, so a
  // reader of numbers has to take both. Key is apart from Text so that Put can leave keys out of a
  // container's count.
  enum Kind : uint8_t { Null, Bool, Int, Uint, Float, Text, Key, Object, Array, End };
  Kind kind = Null;
  bool flag = false;
  union {
    int64_t i;
    uint64_t u;
    double d;
  } number{};
  // Text, Key: the characters in Tokens::chars. Object, Array: the index past
  // its End, and how many values it holds.
  uint32_t at = 0, size = 0;
};

// Receives the library's parse events and appends one token for each. For {"a":[1,2],"b":3} the
// list is Object, Key, Array, Uint, Uint, End, Key, Uint, End: the Array at index 2 gets size 2
// and at 6, the Object at index 0 gets size 2 and at 9. A false answer from a handler stops the
// parse.
class Tokens {
 public:
  std::vector<Token> list;
  // Keys and texts back to back, with escapes already decoded by the library. Tokens hold offsets
  // into it, not pointers, so it may grow while parsing.
  std::string chars;

  std::string failure;  // the library's words when the text is not JSON

  bool null() {
    Put(Token::Null);
    return true;
  }
  bool boolean(bool v) {
    Put(Token::Bool).flag = v;
    return true;
  }
  bool number_integer(int64_t v) {
    Put(Token::Int).number.i = v;
    return true;
  }
  bool number_unsigned(uint64_t v) {
    Put(Token::Uint).number.u = v;
    return true;
  }
  bool number_float(double v, const std::string&) {
    Put(Token::Float).number.d = v;
    return true;
  }
  bool string(std::string& s) { return Characters(Token::Text, s); }
  bool key(std::string& s) { return Characters(Token::Key, s); }
  bool binary(Json::binary_t&) { return false; }  // never in a text
  // The count the library passes is unknown for JSON text, so it is ignored and Put counts the
  // values as they arrive.
  bool start_object(size_t) { return Open(Token::Object); }
  bool end_object() { return Close(); }
  bool start_array(size_t) { return Open(Token::Array); }
  bool end_array() { return Close(); }
  // Only notes the words; the false ends the parse, and Tokenise builds the error text from
  // `failure`.
  bool parse_error(size_t, const std::string&, const Json::exception& e) {
    failure = e.what();
    return false;
  }

  // The view points into `chars`, so it holds only while this object stays in place and unchanged.
  // Take views after Tokenise has returned, not before its result is moved out.
  std::string_view Chars(const Token& t) const { return std::string_view(chars).substr(t.at, t.size); }

 private:
  // Indexes of the containers not yet closed, the innermost last. They are indexes because `list`
  // may move its tokens when it grows.
  std::vector<uint32_t> open_;

  // The reference it returns is good only until the next token is added.
  Token& Put(Token::Kind k) {
    // Counts the new value in the container around it. Keys and End are no values, so a member
    // counts once: [1,[2,3]] gives the outer list 2 and the inner one 2.
    if (k != Token::Key && k != Token::End && !open_.empty()) ++list[open_.back()].size;
    list.push_back({});
    list.back().kind = k;
    return list.back();
  }
  bool Characters(Token::Kind k, const std::string& s) {
    Token& t = Put(k);
    t.at = uint32_t(chars.size());
    t.size = uint32_t(s.size());
    chars += s;
    return true;
  }
  bool Open(Token::Kind k) {
    Put(k);
    // Pushed after Put, so that the container has been counted in its parent and not in itself.
    open_.push_back(uint32_t(list.size() - 1));
    return true;
  }
  bool Close() {
    Put(Token::End);
    // Runs after End is in the list, so the size is the index of whatever follows the container.
    // Reader::Skip jumps there.
    list[open_.back()].at = uint32_t(list.size());
    open_.pop_back();
    return true;
  }
};

// Where a value stands in the file, for the error text ("panels[3].panelDatas[0].grade").
struct Path {
  // Marks a step that is a member and not a list entry; Text chooses between ".key" and "[index]"
  // by it.
  static constexpr size_t kMember = size_t(-1);
  // Points at the caller's Path on the stack, so a Path must not outlive the call it was made for.
  // Linking them this way costs no string building unless a read fails.
  const Path* up = nullptr;  // null: the whole file
  std::string_view key;      // a member's key
  size_t index = kMember;    // or the index of a list's entry

  // Builds the parents first, then adds its own step. A member of the whole file gets no leading
  // dot: "panels", then "panels[3]", then "panels[3].panelDatas".
  std::string Text() const {
    if (!up) return "";
    std::string s = up->Text();
    if (index == kMember) return s.empty() ? std::string(key) : s + "." + std::string(key);
    return s + "[" + std::to_string(index) + "]";
  }
};

// Reading fails by throwing this; FromJson turns it into the error text.
struct ReadError {
  std::string what;
};

// Never returns, which is why the callers below use the value straight after their check and need
// no break after a default case.
[[noreturn]] void Fail(const Path& at, const std::string& why) { throw ReadError{at.Text() + ": " + why}; }

// A cursor over the token list. Each read takes exactly one value and leaves pos_ on the token
// after it; the callers' loops rely on that. After the outermost value pos_ is past the list's
// end, so nothing more may be read or peeked at.
class Reader {
 public:
  // Keeps references only: the Tokens must outlive the Reader and must not change while it reads.
  explicit Reader(const Tokens& t) : t_(t), list_(t.list) {}

  const Token& Peek() const { return list_[pos_]; }
  void Skip() {
    const Token& v = list_[pos_];
    // A container is passed in one step through its `at`, however deep its contents; any other
    // value is one token long.
    pos_ = v.kind == Token::Object || v.kind == Token::Array ? v.at : pos_ + 1;
  }

  bool Bool(const Path& at) {
    const Token& v = list_[pos_++];
    if (v.kind != Token::Bool) Fail(at, "expected true or false");
    return v.flag;
  }

  // Reads a whole number from lo to hi, both included. A number written with a point or an
  // exponent is accepted if it is whole: 10.0 and 1e1 read as 10, while 10.5 fails.
  int64_t Int(const Path& at, int64_t lo, int64_t hi) {
    const Token& v = list_[pos_++];
    std::optional<int64_t> n;
    switch (v.kind) {
      case Token::Int: n = v.number.i; break;
      case Token::Uint:
        // A larger value has no int64 form; `n` then stays empty and the check after the switch
        // reports it as out of range.
        if (v.number.u <= uint64_t(std::numeric_limits<int64_t>::max())) n = int64_t(v.number.u);
        break;
      case Token::Float: {
        const double d = v.number.d;
        // Tested before the range, so a fraction is named as such whatever its size. Values that
        // are not finite fall through to the range error.
        if (std::isfinite(d) && d != std::trunc(d)) Fail(at, "expected a whole number");
        // -2^63 and 2^63 are exact doubles; everything from the one up to
        // below the other converts to int64 without fault
        if (std::isfinite(d) && d < 9223372036854775808.0 && d >= -9223372036854775808.0) n = int64_t(d);
        break;
      }
      default: Fail(at, "expected a number");
    }
    if (!n || *n < lo || *n > hi) Fail(at, "number out of range");
    return *n;
  }
  int32_t Int32(const Path& at) {
    return static_cast<int32_t>(Int(at, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  }

  // Takes a declared value by name or by number. Unlike Int it refuses a number written as a
  // float, so 1.0 fails where 1 may pass. `shown` is filled only on failure, for the error text.
  template <class E> E Enum(const Path& at) {
    const Token& v = list_[pos_++];
    std::optional<E> e;
    std::string shown;
    switch (v.kind) {
      case Token::Text:
        e = EnumNames<E>::FromName(t_.Chars(v));
        // Dumping through the library quotes and escapes the text, so the log shows exactly which
        // characters were in the file.
        if (!e) shown = Json(std::string(t_.Chars(v))).dump();
        break;
      case Token::Int:
        e = EnumNames<E>::FromInt(v.number.i);
        if (!e) shown = std::to_string(v.number.i);
        break;
      case Token::Uint:
        if (v.number.u <= uint64_t(std::numeric_limits<int64_t>::max())) e = EnumNames<E>::FromInt(int64_t(v.number.u));
        if (!e) shown = std::to_string(v.number.u);
        break;
      default: Fail(at, "expected a name or a number");
    }
    if (!e) Fail(at, "unknown value " + shown);
    return *e;
  }

  // Keeps null and an empty text apart: null gives nullopt, "" gives a string of length 0.
  std::optional<std::string> TextOrNull(const Path& at) {
    const Token& v = list_[pos_++];
    if (v.kind == Token::Null) return std::nullopt;
    if (v.kind != Token::Text) Fail(at, "expected text or null");
    return std::string(t_.Chars(v));
  }

  // f(key, path) for each member in the file's order; f reads the value or
  // skips it. A key given twice is read twice, the last one standing.
  template <class F> void Members(const Path& at, F&& f) {
    // The caller's function must take exactly one value per key, by a read or by Skip. If it took
    // none, the loop would use the value as the next key.
    if (list_[pos_].kind != Token::Object) Fail(at, "expected an object");
    ++pos_;
    while (list_[pos_].kind != Token::End) {
      const std::string_view key = t_.Chars(list_[pos_++]);
      const Path member{&at, key};
      f(key, member);
    }
    ++pos_;
  }

  // null reads as an empty list; the checker then names a list that needed entries.
  template <class T, class F> std::vector<T> List(const Path& at, F&& each) {
    std::vector<T> out;
    const Token& a = list_[pos_];
    if (a.kind == Token::Null) {
      ++pos_;
      return out;
    }
    if (a.kind != Token::Array) Fail(at, "expected an array");
    // The count is known from the first pass, so the list is allocated once.
    out.reserve(a.size);
    ++pos_;
    // The Path is a temporary that lives until `each` has returned, long enough for any error
    // raised inside it.
    for (size_t i = 0; list_[pos_].kind != Token::End; ++i) out.push_back(each(Path{&at, {}, i}));
    ++pos_;
    return out;
  }
  std::vector<bool> Bools(const Path& at) {
    return List<bool>(at, [this](const Path& p) { return Bool(p); });
  }
  template <class E> std::vector<E> Enums(const Path& at) {
    return List<E>(at, [this](const Path& p) { return Enum<E>(p); });
  }

 private:
  const Tokens& t_;
  const std::vector<Token>& list_;
  size_t pos_ = 0;
};

// The text's values, or nullopt (with "not JSON" in `error`, and the library's
// words with `detail`) when the text is not JSON. A leading byte-order mark (a
// file the editor wrote) is skipped by the library itself.
std::optional<Tokens> Tokenise(std::string_view text, std::string* error, bool detail = false) {
  Tokens t;
  // Rough guesses that save regrowth; a text that needs more tokens or characters just makes the
  // buffers grow.
  t.list.reserve(text.size() / 4 + 8);
  t.chars.reserve(text.size() / 2);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &t);
  } catch (const std::exception& e) {
    ok = false;
    t.failure = e.what();
  }
  if (!ok) {
    // `detail` adds the library's words. The belt record asks for them, the level record gets the
    // short form.
    if (error) *error = detail && !t.failure.empty() ? "not JSON: " + t.failure : "not JSON";
    return std::nullopt;
  }
  return t;
}

// Merges into `d`, so that a key left out keeps its default.
MissionItemDropData ReadDrop(Reader& r, const Path& at, MissionItemDropData d) {
  // The caller passes the defaults in as `d`. With the level's own default of firstCount 15, a
  // record {"interval":3} ends with interval 3 and firstCount 15.
  r.Members(at, [&](std::string_view k, const Path& p) {
    if (k == "minExist") d.minExist = r.Int32(p);
    else if (k == "maxExist") d.maxExist = r.Int32(p);
    else if (k == "interval") d.interval = r.Int32(p);
    else if (k == "spawnCount") d.spawnCount = r.Int32(p);
    else if (k == "firstCount") d.firstCount = r.Int32(p);
    else r.Skip();
  });
  return d;
}

OJson WriteDrop(const MissionItemDropData& d) {
  OJson j = OJson::object();
  j["minExist"] = d.minExist;
  j["maxExist"] = d.maxExist;
  j["interval"] = d.interval;
  j["spawnCount"] = d.spawnCount;
  j["firstCount"] = d.firstCount;
  return j;
}

MissionData ReadMission(Reader& r, const Path& at) {
  MissionData m;
  r.Members(at, [&](std::string_view k, const Path& p) {
    if (k == "type") m.type = r.Enum<MissionType>(p);
    else if (k == "kind") m.kind = r.Enum<MissionKind>(p);
    else if (k == "count") m.count = r.Int32(p);
    else r.Skip();
  });
  return m;
}

PanelData ReadPanel(Reader& r, const Path& at) {
  PanelData d;
  // addStrValue is kept as plain text here, also where it carries a belt record; that text is
  // parsed only by ConveyerBeltData::FromJson.
  r.Members(at, [&](std::string_view k, const Path& p) {
    if (k == "panelType") d.panelType = r.Enum<PanelType>(p);
    else if (k == "grade") d.grade = r.Int32(p);
    else if (k == "addValue") d.addValue = r.Int32(p);
    else if (k == "addStrValue") d.addStrValue = r.TextOrNull(p);
    else r.Skip();
  });
  return d;
}

PanelContainer ReadContainer(Reader& r, const Path& at) {
  PanelContainer c;
  r.Members(at, [&](std::string_view k, const Path& p) {
    if (k == "panelDatas") c.panelDatas = r.List<PanelData>(p, [&](const Path& e) { return ReadPanel(r, e); });
    else r.Skip();
  });
  return c;
}

// Writes names, so a value that a file gave as a number is saved as its name.
template <class E> OJson EnumArray(const std::vector<E>& v) {
  OJson a = OJson::array();
  for (E e : v) a.push_back(ToName(e));
  return a;
}
OJson BoolArray(const std::vector<bool>& v) {
  OJson a = OJson::array();
  for (bool b : v) a.push_back(b);
  return a;
}
// An absent line is written as null, which LevelData::FromJson reads back as absent and not as an
// empty list.
OJson OptBoolArray(const std::optional<SpawnLine>& v) { return v ? BoolArray(*v) : OJson(nullptr); }

}  // namespace

// ---- belt record ----

std::optional<ConveyerBeltData> ConveyerBeltData::FromJson(std::string_view text, std::string* error) {
  std::optional<Tokens> t = Tokenise(text, error, true);
  if (!t) return std::nullopt;
  Reader r(*t);
  ConveyerBeltData d;
  const Path whole;
  try {
    // Checked here because the path of the whole text is empty: the error from Members would begin
    // with a bare colon and name nothing.
    if (r.Peek().kind != Token::Object) throw ReadError{"belt record: expected an object"};
    r.Members(whole, [&](std::string_view k, const Path& p) {
      if (k == "Type") d.Type = r.Enum<ConveyerBeltType>(p);
      else if (k == "Dir_In") d.Dir_In = r.Enum<ConveyerBeltDir>(p);
      else if (k == "Dir_Out") d.Dir_Out = r.Enum<ConveyerBeltDir>(p);
      else if (k == "MoveIndex") d.MoveIndex = r.Int32(p);
      else r.Skip();
    });
  } catch (const ReadError& e) {
    if (error) *error = e.what;
    return std::nullopt;
  }
  return d;
}

std::string ConveyerBeltData::ToJson() const {
  OJson j = OJson::object();
  j["Type"] = ToName(Type);
  j["Dir_In"] = ToName(Dir_In);
  j["Dir_Out"] = ToName(Dir_Out);
  j["MoveIndex"] = MoveIndex;
  return j.dump();
}

// ---- level record ----

LevelData::LevelData()
    : candyTreeItem(4, ItemType::Xbreaker),
      candyTreeItemColor(4, ColorType::Rnd),
      defaultSpawnLine(MatchDefine::MaxX, false),
      missionCandySpawnLine(MatchDefine::MaxX, false),
      spiralSpawnLine(MatchDefine::MaxX, false),
      candyBallSpawnLine(MatchDefine::MaxX, false),
      timeBombSpawnLine(MatchDefine::MaxX, false),
      surpriseBalloonSpawnLine(MatchDefine::MaxX, false),
      swirlyCandySpawnLine(MatchDefine::MaxX, false),
      juiceBottleSpawnLine(MatchDefine::MaxX, false),
      defaultSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      missionCandySpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      spiralSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      candyBallSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      timeBombSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      surpriseBalloonSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      swirlyCandySpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      juiceBottleSpawnLineY(SpawnLine(MatchDefine::MaxY, true)),
      appearColor(MatchDefine::MaxColor, false),
      panels(kCellCount),
      items(kCellCount, ItemType::Normal),
      colors(kCellCount, ColorType::None) {
  // The one drop value that does not start at 0. FromJson also uses it when a file's
  // timeBombDropData leaves out firstCount.
  timeBombDropData.firstCount = 15;
}

// Appends without clearing, so DropDirs should be empty beforehand, as the constructor leaves it;
// a second call would double the entries.
void LevelData::CreateGravity() {
  for (int i = 0; i < kCellCount; ++i) DropDirs.push_back({DROP_DIR::U});
}

// Call it before ToJson, which writes the fields as they stand. The row lines it drops are gone
// for good: turning a side later does not bring them back.
void LevelData::NormaliseForSave() {
  bool any = false;
  for (const auto& e : DropDirs)
    for (DROP_DIR d : e)
      if (d != DROP_DIR::U) any = true;
  // Derived from DropDirs alone, whatever the flag said before. One side other than U in any cell
  // is enough; an empty DropDirs counts as no gravity.
  isUseGravity = any;
  if (!isUseGravity) {
    for (auto* line : {&defaultSpawnLineY, &missionCandySpawnLineY, &spiralSpawnLineY, &candyBallSpawnLineY,
                       &timeBombSpawnLineY, &surpriseBalloonSpawnLineY, &swirlyCandySpawnLineY,
                       &juiceBottleSpawnLineY})
      line->reset();
  }
}

std::optional<LevelData> LevelData::FromJson(std::string_view text, std::string* error) {
  std::optional<Tokens> t = Tokenise(text, error);
  if (!t) return std::nullopt;
  // A valid text may still be a bare list or number, and Members on the whole file would report
  // that without a name.
  if (t->list.empty() || t->list.front().kind != Token::Object) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  Reader r(*t);
  const Path whole;
  // An untouched copy beside `d`. A drop record given twice must start again from these values,
  // not from what the first one left in `d`.
  const LevelData defaults;
  // Starts with the constructor's values. A list in the file replaces the default as a whole, so
  // three entries leave a list of three and not a mix with the default.
  LevelData d;
  try {
    r.Members(whole, [&](std::string_view k, const Path& p) {
      auto line = [&](SpawnLine& out) { out = r.Bools(p); };
      auto lineY = [&](std::optional<SpawnLine>& out) {
        // Bools would turn null into an empty list, so null is caught first and clears the line. A
        // missing key does neither and keeps the default row of true values.
        if (r.Peek().kind == Token::Null) {
          r.Skip();
          out.reset();
        } else {
          out = r.Bools(p);
        }
      };
      // a nested record given twice keeps only the last one, as a whole
      auto drop = [&](MissionItemDropData& out, const MissionItemDropData& byDefault) {
        out = ReadDrop(r, p, byDefault);
      };
      if (k == "missionType") d.missionType = r.Enum<MissionType>(p);
      else if (k == "isNormalMission") d.isNormalMission = r.Bool(p);
      else if (k == "isSpecialMission") d.isSpecialMission = r.Bool(p);
      else if (k == "isBiscuitMission") d.isBiscuitMission = r.Bool(p);
      else if (k == "isMissionCandy") d.isMissionCandy = r.Bool(p);
      else if (k == "isJellyBearMission") d.isJellyBearMission = r.Bool(p);
      else if (k == "isChocolateMission") d.isChocolateMission = r.Bool(p);
      else if (k == "isJamMission") d.isJamMission = r.Bool(p);
      else if (k == "missionDatas")
        d.missionDatas = r.List<MissionData>(p, [&](const Path& e) { return ReadMission(r, e); });
      else if (k == "missionCandyDropData") drop(d.missionCandyDropData, defaults.missionCandyDropData);
      else if (k == "spiralDropData") drop(d.spiralDropData, defaults.spiralDropData);
      else if (k == "candyBallDropData") drop(d.candyBallDropData, defaults.candyBallDropData);
      else if (k == "timeBombDropData") drop(d.timeBombDropData, defaults.timeBombDropData);
      else if (k == "jellyBearDropData") drop(d.jellyBearDropData, defaults.jellyBearDropData);
      else if (k == "surpriseBalloonType") d.surpriseBalloonType = r.Enum<SurpriseBalloonType>(p);
      else if (k == "surpriseBalloonDropData") drop(d.surpriseBalloonDropData, defaults.surpriseBalloonDropData);
      else if (k == "swirlyCandyDropData") drop(d.swirlyCandyDropData, defaults.swirlyCandyDropData);
      else if (k == "juiceBottleDropData") drop(d.juiceBottleDropData, defaults.juiceBottleDropData);
      else if (k == "chocolate_Interval") d.chocolate_Interval = r.Int32(p);
      else if (k == "chocolateGenerator_Interval") d.chocolateGenerator_Interval = r.Int32(p);
      else if (k == "candyBoxType") d.candyBoxType = r.Enum<CandyBoxType>(p);
      else if (k == "candyTreeItem") d.candyTreeItem = r.Enums<ItemType>(p);
      else if (k == "candyTreeItemColor") d.candyTreeItemColor = r.Enums<ColorType>(p);
      else if (k == "defaultSpawnLine") line(d.defaultSpawnLine);
      else if (k == "missionCandySpawnLine") line(d.missionCandySpawnLine);
      else if (k == "spiralSpawnLine") line(d.spiralSpawnLine);
      else if (k == "candyBallSpawnLine") line(d.candyBallSpawnLine);
      else if (k == "timeBombSpawnLine") line(d.timeBombSpawnLine);
      else if (k == "surpriseBalloonSpawnLine") line(d.surpriseBalloonSpawnLine);
      else if (k == "swirlyCandySpawnLine") line(d.swirlyCandySpawnLine);
      else if (k == "juiceBottleSpawnLine") line(d.juiceBottleSpawnLine);
      else if (k == "defaultSpawnLineY") lineY(d.defaultSpawnLineY);
      else if (k == "missionCandySpawnLineY") lineY(d.missionCandySpawnLineY);
      else if (k == "spiralSpawnLineY") lineY(d.spiralSpawnLineY);
      else if (k == "candyBallSpawnLineY") lineY(d.candyBallSpawnLineY);
      else if (k == "timeBombSpawnLineY") lineY(d.timeBombSpawnLineY);
      else if (k == "surpriseBalloonSpawnLineY") lineY(d.surpriseBalloonSpawnLineY);
      else if (k == "swirlyCandySpawnLineY") lineY(d.swirlyCandySpawnLineY);
      else if (k == "juiceBottleSpawnLineY") lineY(d.juiceBottleSpawnLineY);
      else if (k == "appearColor") d.appearColor = r.Bools(p);
      else if (k == "firstScoreRate") d.firstScoreRate = r.Int(p, INT64_MIN, INT64_MAX);
      else if (k == "secondScoreRate") d.secondScoreRate = r.Int(p, INT64_MIN, INT64_MAX);
      else if (k == "thirdScoreRate") d.thirdScoreRate = r.Int(p, INT64_MIN, INT64_MAX);
      else if (k == "moveLimit") d.moveLimit = r.Int32(p);
      else if (k == "DropDirs")
        d.DropDirs = r.List<std::vector<DROP_DIR>>(p, [&](const Path& e) { return r.Enums<DROP_DIR>(e); });
      else if (k == "isUseGravity") d.isUseGravity = r.Bool(p);
      else if (k == "panels")
        d.panels = r.List<PanelContainer>(p, [&](const Path& e) { return ReadContainer(r, e); });
      else if (k == "items") d.items = r.Enums<ItemType>(p);
      else if (k == "colors") d.colors = r.Enums<ColorType>(p);
      else if (k == "focus") d.focus = r.List<int32_t>(p, [&](const Path& e) { return r.Int32(e); });
      // unknown keys are left alone: older and newer files read the same
      else r.Skip();
    });
  } catch (const ReadError& e) {
    // Reading ends at the first bad value, and the half-filled `d` is dropped with it.
    if (error) *error = e.what;
    return std::nullopt;
  }
  return d;
}

std::string LevelData::ToJson(bool pretty) const {
  OJson j = ToJsonValue();
  return pretty ? j.dump(1) : j.dump();
}

// Fields are written in the order they are added here. A new field needs a line here and a
// matching key in FromJson; without the latter, its key is skipped as unknown on reading.
nlohmann::ordered_json LevelData::ToJsonValue() const {
  OJson j = OJson::object();
  j["missionType"] = ToName(missionType);
  j["isNormalMission"] = isNormalMission;
  j["isSpecialMission"] = isSpecialMission;
  j["isBiscuitMission"] = isBiscuitMission;
  j["isMissionCandy"] = isMissionCandy;
  j["isJellyBearMission"] = isJellyBearMission;
  j["isChocolateMission"] = isChocolateMission;
  j["isJamMission"] = isJamMission;
  OJson ms = OJson::array();
  for (const auto& m : missionDatas) {
    OJson o = OJson::object();
    o["type"] = ToName(m.type);
    o["kind"] = ToName(m.kind);
    o["count"] = m.count;
    ms.push_back(std::move(o));
  }
  j["missionDatas"] = std::move(ms);
  j["missionCandyDropData"] = WriteDrop(missionCandyDropData);
  j["spiralDropData"] = WriteDrop(spiralDropData);
  j["candyBallDropData"] = WriteDrop(candyBallDropData);
  j["timeBombDropData"] = WriteDrop(timeBombDropData);
  j["jellyBearDropData"] = WriteDrop(jellyBearDropData);
  j["surpriseBalloonType"] = ToName(surpriseBalloonType);
  j["surpriseBalloonDropData"] = WriteDrop(surpriseBalloonDropData);
  j["swirlyCandyDropData"] = WriteDrop(swirlyCandyDropData);
  j["juiceBottleDropData"] = WriteDrop(juiceBottleDropData);
  j["chocolate_Interval"] = chocolate_Interval;
  j["chocolateGenerator_Interval"] = chocolateGenerator_Interval;
  j["candyBoxType"] = ToName(candyBoxType);
  j["candyTreeItem"] = EnumArray(candyTreeItem);
  j["candyTreeItemColor"] = EnumArray(candyTreeItemColor);
  j["defaultSpawnLine"] = BoolArray(defaultSpawnLine);
  j["missionCandySpawnLine"] = BoolArray(missionCandySpawnLine);
  j["spiralSpawnLine"] = BoolArray(spiralSpawnLine);
  j["candyBallSpawnLine"] = BoolArray(candyBallSpawnLine);
  j["timeBombSpawnLine"] = BoolArray(timeBombSpawnLine);
  j["surpriseBalloonSpawnLine"] = BoolArray(surpriseBalloonSpawnLine);
  j["swirlyCandySpawnLine"] = BoolArray(swirlyCandySpawnLine);
  j["juiceBottleSpawnLine"] = BoolArray(juiceBottleSpawnLine);
  j["defaultSpawnLineY"] = OptBoolArray(defaultSpawnLineY);
  j["missionCandySpawnLineY"] = OptBoolArray(missionCandySpawnLineY);
  j["spiralSpawnLineY"] = OptBoolArray(spiralSpawnLineY);
  j["candyBallSpawnLineY"] = OptBoolArray(candyBallSpawnLineY);
  j["timeBombSpawnLineY"] = OptBoolArray(timeBombSpawnLineY);
  j["surpriseBalloonSpawnLineY"] = OptBoolArray(surpriseBalloonSpawnLineY);
  j["swirlyCandySpawnLineY"] = OptBoolArray(swirlyCandySpawnLineY);
  j["juiceBottleSpawnLineY"] = OptBoolArray(juiceBottleSpawnLineY);
  j["appearColor"] = BoolArray(appearColor);
  j["firstScoreRate"] = firstScoreRate;
  j["secondScoreRate"] = secondScoreRate;
  j["thirdScoreRate"] = thirdScoreRate;
  j["moveLimit"] = moveLimit;
  OJson dirs = OJson::array();
  for (const auto& e : DropDirs) dirs.push_back(EnumArray(e));
  j["DropDirs"] = std::move(dirs);
  j["isUseGravity"] = isUseGravity;
  OJson ps = OJson::array();
  for (const auto& c : panels) {
    OJson list = OJson::array();
    for (const auto& p : c.panelDatas) {
      OJson o = OJson::object();
      o["panelType"] = ToName(p.panelType);
      o["grade"] = p.grade;
      o["addValue"] = p.addValue;
      // Null stands for no text, so that an empty text can still be told from it when read back.
      o["addStrValue"] = p.addStrValue ? OJson(*p.addStrValue) : OJson(nullptr);
      list.push_back(std::move(o));
    }
    OJson o = OJson::object();
    o["panelDatas"] = std::move(list);
    ps.push_back(std::move(o));
  }
  j["panels"] = std::move(ps);
  j["items"] = EnumArray(items);
  j["colors"] = EnumArray(colors);
  OJson f = OJson::array();
  for (int32_t i : focus) f.push_back(i);
  j["focus"] = std::move(f);
  return j;
}

// ---- loading ----

std::string StagePath(int stage) { return "Data/LevelDatas/" + std::to_string(stage); }

namespace {
// Leaves one log line per refused level: a parse fault is logged here, a fault in the content by
// CheckLevelData, which is why the second exit adds none.
std::optional<LevelData> ParseAndCheck(const std::string& text, const std::string& levelName) {
  std::string err;
  auto d = LevelData::FromJson(text, &err);
  if (!d) {
    eng::Debug::LogError(eng::Debug::Str("Level ", levelName, " refused: ", err));
    return std::nullopt;
  }
  if (!CheckLevelData(*d, levelName)) return std::nullopt;
  return d;
}
}  // namespace

namespace {
std::optional<std::string> LevelText(const std::string& resourcePath, const std::string& levelName) {
  auto text = eng::Resources::LoadText(resourcePath);
  if (!text)
    eng::Debug::LogError(eng::Debug::Str("Level ", levelName, " refused: no resource \"", resourcePath, "\""));
  return text;
}
}  // namespace

std::optional<LevelData> LoadLevelResource(const std::string& resourcePath, const std::string& levelName) {
  auto text = LevelText(resourcePath, levelName);
  return text ? ParseAndCheck(*text, levelName) : std::nullopt;
}

std::optional<LevelData> LoadStage(int stage) { return LoadLevelResource(StagePath(stage), std::to_string(stage)); }

// Fetches the text on every call, also for a kept level, because the text is part of the match: a
// resource whose content changed is parsed anew. levelName serves only the log and is not
// compared.
std::optional<LevelData> LevelReader::Load(const std::string& resourcePath, const std::string& levelName) {
  auto text = LevelText(resourcePath, levelName);
  if (!text) return std::nullopt;
  for (auto it = kept_.begin(); it != kept_.end(); ++it)
    if (it->path == resourcePath && it->text == *text) {
      // Moves the hit to the end and closes the gap: A, B, C, D with a hit on B becomes A, C, D,
      // B. The iterator no longer points at the hit afterwards, hence back().
      std::rotate(it, it + 1, kept_.end());  // the most recent last
      return kept_.back().level;
    }
  std::optional<LevelData> level = ParseAndCheck(*text, levelName);
  // Refused levels are not kept, so asking again parses and logs the fault again.
  if (!level) return level;
  // The front is the entry unused for longest. Dropping it before the push keeps the store at 16
  // at most.
  if (kept_.size() >= kKept) kept_.erase(kept_.begin());
  // The text is moved, being needed no more, but the level is copied because it is also the
  // answer.
  kept_.push_back({resourcePath, std::move(*text), *level});
  return level;
}

std::optional<LevelData> LevelReader::LoadStage(int stage) { return Load(StagePath(stage), std::to_string(stage)); }

// Goes past LevelReader's store, so the file is parsed at each call. The path doubles as the
// level's name in the log.
std::optional<LevelData> LoadLevelFile(const std::string& filePath) {
  eng::ReadFailure why = eng::ReadFailure::None;
  auto text = eng::ReadFile(filePath, &why);
  if (!text) {
    // Any failure other than a missing file is logged as not readable.
    eng::Debug::LogError(eng::Debug::Str("Level ", filePath, " refused: ",
                                         why == eng::ReadFailure::Missing ? "file not found" : "file not readable"));
    return std::nullopt;
  }
  return ParseAndCheck(*text, filePath);
}
