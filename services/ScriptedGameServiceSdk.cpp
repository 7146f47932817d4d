/*
 * Answers the game service's calls from memory: each call records itself in `calls`, works on the
 * public fields, and posts its callback, if it takes one, to ServiceLoop with the set latency.
 * Scripted answers and failure flags are read when the call is made, not when the callback runs,
 * so a test may change them right after. A saved game goes through open, which picks the meta of
 * one copy, and then through read or commit with that meta.
 */
#include "services/ScriptedGameServiceSdk.h"

#include "services/ServiceLoop.h"

void ScriptedGameServiceSdk::Authenticate(std::function<void(bool, std::string)> done) {
  calls.push_back("signIn");
  bool ok = true;
  if (!signInAnswers.empty()) {
    ok = signInAnswers.front();
    signInAnswers.pop_front();
  }
  ServiceLoop::Get().Post(
      [this, ok, done = std::move(done)] {
        // Set here and not at the call, so IsAuthenticated keeps its old answer until the callback
        // runs.
        authenticated = ok;
        if (done) done(ok, ok ? "" : "sign-in refused");
      },
      latency);
}

void ScriptedGameServiceSdk::SignOut() {
  calls.push_back("signOut");
  authenticated = false;
}

void ScriptedGameServiceSdk::ReportProgress(const std::string& achievement, double percent,
                                            std::function<void(bool)> done) {
  calls.push_back("progress:" + achievement);
  achievements[achievement] = percent;
  ServiceLoop::Get().Post([done = std::move(done)] { if (done) done(true); }, latency);
}

void ScriptedGameServiceSdk::ReportScore(int64_t score, const std::string& board, std::function<void(bool)> done) {
  calls.push_back("score:" + board + "=" + std::to_string(score));
  // The last post wins, not the best: 500 and then 300 leaves 300.
  scores[board] = score;
  ServiceLoop::Get().Post([done = std::move(done)] { if (done) done(true); }, latency);
}

void ScriptedGameServiceSdk::OpenSavedGame(const std::string& name, std::function<void(bool, SavedGameMeta)> done) {
  calls.push_back("open:" + name);
  // With no copy stored, the open still succeeds with this bare meta; reading it then gives empty
  // bytes.
  SavedGameMeta meta;
  meta.name = name;
  meta.device = "this";
  if (auto it = saves.find(name); it != saves.end()) {
    std::vector<const SavedGameMeta*> metas;
    // These pointers lead into `saves`, so the newest meta is copied out before the callback is
    // posted.
    for (const auto& [device, copy] : it->second) metas.push_back(&copy.meta);
    if (const SavedGameMeta* newest = NewestSavedGame(metas)) meta = *newest;
  }
  ServiceLoop::Get().Post([ok = !failOpen, meta, done = std::move(done)] { if (done) done(ok, meta); }, latency);
}

void ScriptedGameServiceSdk::ReadSavedGame(const SavedGameMeta& meta, std::function<void(bool, std::string)> done) {
  calls.push_back("read:" + meta.name);
  std::string bytes;
  // The device in the meta chooses the copy. A missing copy is no failure: `ok` stays true and the
  // bytes are empty.
  if (auto it = saves.find(meta.name); it != saves.end())
    if (auto c = it->second.find(meta.device); c != it->second.end()) bytes = c->second.bytes;
  ServiceLoop::Get().Post([ok = !failRead, bytes, done = std::move(done)] { if (done) done(ok, bytes); }, latency);
}

void ScriptedGameServiceSdk::CommitSavedGame(const SavedGameMeta& meta, int64_t playedTimeMs,
                                             const std::string& description, const std::string& bytes,
                                             std::function<void(bool, SavedGameMeta)> done) {
  calls.push_back("commit:" + meta.name);
  SavedGameMeta written{meta.name, description, playedTimeMs, nowUtc, "this"};
  // Stored at once, under "this" whatever device `meta` names, so copies from other devices stay
  // beside it. A failed commit stores nothing, yet its callback still gets the meta.
  if (!failCommit) saves[meta.name]["this"] = {written, bytes};
  ServiceLoop::Get().Post([ok = !failCommit, written, done = std::move(done)] { if (done) done(ok, written); },
                          latency);
}
