/*
 * Turns each load into a round trip: the UI thread counts it in pending_ and wraps the callback
 * with lifetime_, a worker does the slow part, and the loop brings the result back to finish.
 * Since pending_ changes only at the two UI-thread ends, it needs no lock. Jobs carry deliver
 * along but never call it themselves; they post it, so done does not run inside the load call even
 * when the pool has no threads.
 */
#include "framework/assets/AssetLoader.h"

#include "framework/assets/WorkerPool.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"

namespace fw {

AssetLoader::AssetLoader(EventLoop& loop, int threads)
    : loop_(loop), pool_(std::make_unique<WorkerPool>(threads)) {}

// Jobs capture this and post to loop_, so the workers must have ended before the members go.
AssetLoader::~AssetLoader() {
  lifetime_.reset();  // results still on their way to the loop are dropped there
  pool_.reset();      // waits for running jobs
}

// The count drops before done runs, so a callback that asks pending() no longer finds its own load
// in it. No member is touched after done.
template <typename T>
void AssetLoader::finish(Done<T> done, T value) {
  // Runs on the UI thread; the guard keeps a late result from reaching a dead loader.
  --pending_;
  if (done) done(std::move(value));
}

std::optional<AssetLoader::Bytes> AssetLoader::readFile(const std::string& path) {
  std::string error;
  auto bytes = files::readBytes(path, &error);
  if (!bytes) Log::warn(str("asset '", path, "' cannot be read: ", error));
  return bytes;
}

std::optional<nlohmann::json> AssetLoader::parseJson(const Bytes& bytes, const std::string& what) {
  // The last argument turns exceptions off: bad text gives a discarded value instead. The text
  // null is valid JSON and comes back as a json null, not as nullopt.
  auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded()) {
    Log::warn(str("JSON '", what, "' does not parse"));
    return std::nullopt;
  }
  return json;
}

void AssetLoader::loadTexture(const std::string& path, Done<std::shared_ptr<Texture>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::shared_ptr<Texture> texture) {
    finish<std::shared_ptr<Texture>>(done, std::move(texture));
  });
  // The path is captured by value because the caller's string may be gone when a worker gets to
  // it.
  pool_->run([this, path, deliver]() mutable {
    auto texture = Texture::fromFile(path);
    // A null texture is posted too; otherwise pending_ would not come down after a failed load.
    loop_.post([deliver, texture]() mutable { deliver(std::move(texture)); });
  });
}

void AssetLoader::loadTexture(Bytes bytes, const std::string& what,
                              Done<std::shared_ptr<Texture>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::shared_ptr<Texture> texture) {
    finish<std::shared_ptr<Texture>>(done, std::move(texture));
  });
  // The buffer moves into the job, which keeps it alive until fromBytes has returned.
  pool_->run([this, bytes = std::move(bytes), what, deliver]() mutable {
    auto texture = Texture::fromBytes(bytes.data(), bytes.size(), what);
    loop_.post([deliver, texture]() mutable { deliver(std::move(texture)); });
  });
}

void AssetLoader::loadAtlas(const std::string& xmlPath, Done<std::shared_ptr<TextureAtlas>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::shared_ptr<TextureAtlas> atlas) {
    finish<std::shared_ptr<TextureAtlas>>(done, std::move(atlas));
  });
  pool_->run([this, xmlPath, deliver]() mutable {
    // Parsing is cheap and needs no renderer, so the whole atlas is made here.
    auto atlas = TextureAtlas::fromFile(xmlPath);
    loop_.post([deliver, atlas]() mutable { deliver(std::move(atlas)); });
  });
}

void AssetLoader::loadAtlas(Bytes xml, std::shared_ptr<Texture> texture, const std::string& what,
                            Done<std::shared_ptr<TextureAtlas>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::shared_ptr<TextureAtlas> atlas) {
    finish<std::shared_ptr<TextureAtlas>>(done, std::move(atlas));
  });
  pool_->run([this, xml = std::move(xml), texture, what, deliver]() mutable {
    // A view into xml, which the job owns, so it holds for the whole parse. The length is passed
    // along because the bytes need not end in a zero.
    std::string_view text(reinterpret_cast<const char*>(xml.data()), xml.size());
    auto atlas = TextureAtlas::fromXml(text, texture, what);
    loop_.post([deliver, atlas]() mutable { deliver(std::move(atlas)); });
  });
}

void AssetLoader::loadFont(const std::string& path, Done<std::shared_ptr<Font>> done) {
  ++pending_;
  // The worker hands over bytes here, not a finished asset; when the read failed there is nothing
  // to open and the font is null.
  auto deliver = lifetime_.wrap([this, done, path](std::optional<Bytes> bytes) {
    // FreeType is used on the UI thread only, so the font is opened here.
    std::shared_ptr<Font> font = bytes ? Font::fromBytes(std::move(*bytes), path) : nullptr;
    finish<std::shared_ptr<Font>>(done, std::move(font));
  });
  pool_->run([this, path, deliver]() mutable {
    auto bytes = readFile(path);
    loop_.post([deliver, bytes = std::move(bytes)]() mutable { deliver(std::move(bytes)); });
  });
}

void AssetLoader::loadFont(Bytes bytes, const std::string& what, Done<std::shared_ptr<Font>> done) {
  // Counted like the loads that use a worker, since this one too stays open until the loop runs
  // deliver.
  ++pending_;
  auto deliver = lifetime_.wrap([this, done, what](Bytes data) {
    finish<std::shared_ptr<Font>>(done, Font::fromBytes(std::move(data), what));
  });
  // Nothing to do off the UI thread, but the callback still comes later, like every load.
  loop_.post([deliver, bytes = std::move(bytes)]() mutable { deliver(std::move(bytes)); });
}

void AssetLoader::loadJson(const std::string& path, Done<std::optional<nlohmann::json>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::optional<nlohmann::json> json) {
    finish<std::optional<nlohmann::json>>(done, std::move(json));
  });
  pool_->run([this, path, deliver]() mutable {
    auto bytes = readFile(path);
    std::optional<nlohmann::json> json;
    // An unreadable file and text that does not parse both end as nullopt; only the log line tells
    // them apart.
    if (bytes) json = parseJson(*bytes, path);
    loop_.post([deliver, json = std::move(json)]() mutable { deliver(std::move(json)); });
  });
}

void AssetLoader::loadJson(Bytes bytes, const std::string& what,
                           Done<std::optional<nlohmann::json>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::optional<nlohmann::json> json) {
    finish<std::optional<nlohmann::json>>(done, std::move(json));
  });
  pool_->run([this, bytes = std::move(bytes), what, deliver]() mutable {
    auto json = parseJson(bytes, what);
    loop_.post([deliver, json = std::move(json)]() mutable { deliver(std::move(json)); });
  });
}

// The result of readFile goes to done as it is, nullopt included, with no decoding on either
// thread.
void AssetLoader::loadBytes(const std::string& path, Done<std::optional<Bytes>> done) {
  ++pending_;
  auto deliver = lifetime_.wrap([this, done](std::optional<Bytes> bytes) {
    finish<std::optional<Bytes>>(done, std::move(bytes));
  });
  pool_->run([this, path, deliver]() mutable {
    auto bytes = readFile(path);
    loop_.post([deliver, bytes = std::move(bytes)]() mutable { deliver(std::move(bytes)); });
  });
}

}  // namespace fw
