/*
 * Plays a video network from scripts: a load takes its outcome when called and reports it through
 * ServiceLoop, and a load that succeeds puts the unit in `loaded_`, which a show then uses up. One
 * load therefore pays for one show, and a unit must be loaded again before the next.
 */
#include "services/ScriptedVideoAdSdk.h"

#include <algorithm>

#include "services/ServiceLoop.h"

namespace {
template <class T> T Next(std::map<std::string, std::deque<T>>& script, const std::string& unit, const T& def) {
  auto it = script.find(unit);
  if (it == script.end() || it->second.empty()) return def;
  // Copied before the pop, which destroys the front element.
  T t = it->second.front();
  it->second.pop_front();
  return t;
}
}  // namespace

int ScriptedVideoAdSdk::Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }

void ScriptedVideoAdSdk::Initialise(const std::string&, bool) { calls.push_back("init"); }

void ScriptedVideoAdSdk::Load(const std::string& unit) {
  calls.push_back("load:" + unit);
  const LoadOutcome o = Next(loads, unit, defaultLoad);
  ServiceLoop::Get().Post(
      [this, unit, o] {
        if (o.ok) {
          loaded_.insert(unit);
          if (listener_.loaded) listener_.loaded(unit);
        } else if (listener_.loadFailed) {
          listener_.loadFailed(unit, o.error);
        }
      },
      o.latency);
}

bool ScriptedVideoAdSdk::Show(const std::string& unit) {
  calls.push_back("show:" + unit);
  // With nothing loaded, no scripted show outcome is taken and no event is posted.
  if (!loaded_.erase(unit)) return false;
  const ShowOutcome o = Next(shows, unit, defaultShow);
  ServiceLoop::Get().Post(
      [this, unit, o] {
        if (listener_.ended) listener_.ended(unit, o.end);
      },
      o.latency);
  return true;
}

void ScriptedVideoAdSdk::Load(const std::string&, std::function<void(std::optional<NativeAd>)> done) {
  calls.push_back("native");
  // An empty queue and a queued empty entry both reach `done` as no ad.
  std::optional<NativeAd> ad;
  if (!nativeAds.empty()) {
    ad = nativeAds.front();
    nativeAds.pop_front();
  }
  ServiceLoop::Get().Post([done = std::move(done), ad] {
    if (done) done(ad);
  });
}
