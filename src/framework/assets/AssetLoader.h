#pragma once
// Loads the framework's kinds of assets from files or byte buffers: textures (PNG, JPEG),
// texture atlases (Starling/Sparrow XML with its image), TTF fonts, JSON, raw bytes. It knows
// nothing of names or registries; the game's asset manager builds those on top.
//
// Files are read and pictures decoded on worker threads; every callback runs on the UI thread
// (through the loop), in no particular order between loads. A failed load calls back with
// nullptr / nullopt after a log line naming the file and the reason; nothing throws. Callbacks
// of a loader that is gone never run.
// Used on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/display/Font.h"
#include "framework/display/Texture.h"
#include "framework/display/TextureAtlas.h"

namespace fw {

class WorkerPool;

class AssetLoader {
 public:
  using Bytes = std::vector<uint8_t>;
  template <typename T>
  using Done = std::function<void(T)>;

  explicit AssetLoader(EventLoop& loop, int threads = 2);
  ~AssetLoader();
  AssetLoader(const AssetLoader&) = delete;
  AssetLoader& operator=(const AssetLoader&) = delete;

  void loadTexture(const std::string& path, Done<std::shared_ptr<Texture>> done);
  void loadTexture(Bytes bytes, const std::string& what, Done<std::shared_ptr<Texture>> done);
  // The description's imagePath is read from the same folder.
  void loadAtlas(const std::string& xmlPath, Done<std::shared_ptr<TextureAtlas>> done);
  // A description for an image already loaded (downloads bring both as bytes).
  void loadAtlas(Bytes xml, std::shared_ptr<Texture> texture, const std::string& what,
                 Done<std::shared_ptr<TextureAtlas>> done);
  void loadFont(const std::string& path, Done<std::shared_ptr<Font>> done);
  void loadFont(Bytes bytes, const std::string& what, Done<std::shared_ptr<Font>> done);
  void loadJson(const std::string& path, Done<std::optional<nlohmann::json>> done);
  void loadJson(Bytes bytes, const std::string& what, Done<std::optional<nlohmann::json>> done);
  void loadBytes(const std::string& path, Done<std::optional<Bytes>> done);

  // Synchronous forms (any thread, except parseFont: UI thread).
  static std::optional<nlohmann::json> parseJson(const Bytes& bytes, const std::string& what);
  static std::optional<Bytes> readFile(const std::string& path);

  // Loads queued or running but not yet called back.
  int pending() const { return pending_; }

 private:
  template <typename T>
  void finish(Done<T> done, T value);

  EventLoop& loop_;
  std::unique_ptr<WorkerPool> pool_;
  Lifetime lifetime_;
  int pending_ = 0;
};

}  // namespace fw
