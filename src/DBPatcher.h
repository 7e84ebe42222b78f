#pragma once
// Brings a working copy made by an older release up to the layout and texts this release
// expects, one numbered patch at a time, before any model reads the database. Each patch and the
// write of the settings row's `version` it reaches are one transaction: a start that stops
// anywhere finds the copy either before the patch or after it. UI thread only.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/Lifetime.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class ModelHost;

class DBPatcher {
 public:
  static constexpr int _newest_version = 4;

  // Addresses of one seed row of the cross-promotion list; they are configuration.
  struct SeedAd {
    std::string imagePath;  // icon on the API host
    std::string bannerPath;
    std::string linkIos;
    std::string linkAndroid;
  };
  struct Options {
    SeedAd partner;  // the maker's other app ("ZANDROK")
    SeedAd promo;    // the maker's other game ("HELP VEDRA")
  };

  // Starts at once. cb runs exactly once when patching is over, whatever happened: at once (in
  // the constructor) when there is nothing to patch. A patch that fails is rolled back and
  // logged; start-up then goes on without it and without the patches after it, and the version
  // stays at the last applied patch so the next start tries again.
  DBPatcher(ModelHost& app, Options options, std::function<void()> cb);

  // Applies the next patch, or finishes.
  void applyPatch();
  // Records in memory the patch just committed (with its version) and goes on.
  void finishPatch();

  int currentVersion() const { return _current_version; }
  // The statements of one patch (2, 3 or 4); empty for any other number.
  static std::vector<DBSql> patchStatements(int version, const Options& options);

 private:
  void finish();
  void abandon(const std::string& why);

  ModelHost& app_;
  Options options_;
  std::function<void()> _callback;
  int _current_version = 0;
  int _next_version = 0;
  fw::Lifetime lifetime_;
};

}  // namespace vedra
