#pragma once
// Every picture, atlas, font, sound and data file of the game, loaded into memory and found by
// its asset name: the file's base name ("assets/graphics/content/main/trans.png" is `trans`).
// Names are not qualified by folder; a later load of the same name replaces the earlier asset of
// that kind. One instance for the process (create() once, getInstance() after); it survives the
// app's reloads, so an asset loaded once stays until it is removed.
//
// Sources are queued (files and folders of the install directory or the private storage, or
// http(s) addresses) and loaded together by loadQueue(): three at a time, read and decoded on
// worker threads, registered on the UI thread in queue order, then the atlas descriptions and
// the fonts are made one per step, 1 ms apart, so a long load never blocks a frame for long.
// What a source becomes follows from its extension, else from its content:
//   png gif                   texture
//   jpg jpeg                  texture, kept as its file until it is first asked for: the story's
//                             photos are ~3 MB each as pixels, and most are shown late or never
//   xml <TextureAtlas>        atlas under its image's name; the plain texture of that name goes
//   other xml                 XML document
//   ttf otf                   font in the FontLibrary (Lato-Regular also as HelvBd, Lato-Light as
//                             HelvLt: the names the views use)
//   mp3 ogg wav               sound; long compressed ones (music, ambience) keep their file
//                             and are decoded by the audio system each time they play
//   "{" or "[" first          JSON object (the loading animations' keyframes, atlas maps)
//   anything else             raw bytes
// A source that cannot be read, fetched or decoded is logged and simply missing afterwards; the
// load always ends with 1. Used only on the UI thread; the loop, and the audio and HTTP client
// given (both may be null), must outlive it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/display/Texture.h"
#include "framework/display/TextureAtlas.h"

namespace fw {
class Audio;
class HttpClient;
class Image;
class KeyframeAnimation;
class Sound;
class SoundChannel;
class WorkerPool;
}  // namespace fw

namespace pugi {
class xml_document;
}

namespace vedra {

class AssetManager {
 public:
  using Bytes = std::vector<uint8_t>;
  using ProgressHandler = std::function<void(double)>;

  static constexpr int MAX_PARALLEL_LOADS = 3;
  static constexpr int64_t STEP_PAUSE_MS = 1;  // between the steps after the files are in

  // The process's instance; create() must have run (a call before it is a programming error
  // and ends the process with a log line).
  static AssetManager& getInstance();
  // Makes the process's instance, replacing (and dropping) an earlier one.
  static AssetManager& create(fw::EventLoop& loop, fw::Audio* audio, fw::HttpClient* http);
  static bool exists();
  // Drops the instance (the end of the process, tests).
  static void destroy();

  AssetManager(fw::EventLoop& loop, fw::Audio* audio, fw::HttpClient* http);
  ~AssetManager();
  AssetManager(const AssetManager&) = delete;
  AssetManager& operator=(const AssetManager&) = delete;

  void setInstallDir(std::string dir) { installDir_ = std::move(dir); }
  void setStorageDir(std::string dir) { storageDir_ = std::move(dir); }
  const std::string& installDir() const { return installDir_; }
  const std::string& storageDir() const { return storageDir_; }
  // Sounds need an audio system to decode; without one they are known by their length only.
  void setAudio(fw::Audio* audio) { audio_ = audio; }
  void setHttpClient(fw::HttpClient* http) { http_ = http; }
  // Told each picture of enqueueToShow once it is in, so its renderer copy can be made before
  // the screen needs it (UI thread).
  void setToShowReady(std::function<void(const std::shared_ptr<fw::Texture>&)> ready) {
    toShowReady_ = std::move(ready);
  }
  // Told each font's name once it is in the FontLibrary (UI thread).
  void setFontAdded(std::function<void(const std::string& name)> fontAdded) {
    fontAdded_ = std::move(fontAdded);
  }

  // A file or folder relative to the install directory ("assets/sounds/"), an absolute path or
  // an http(s) address. Folders are added with everything below them, in path order; hidden and
  // missing files are passed over with a log line. Nothing is loaded yet.
  void enqueue(const std::string& item);
  void enqueue(const std::vector<std::string>& items);
  // The same for a path relative to the private storage ("assets/files/").
  void enqueueStorage(const std::string& item);
  // As enqueue, for what the next screen shows at once (the chat's background): its JPEG
  // pictures are decoded during the load as well, not on the UI thread when first shown.
  void enqueueToShow(const std::vector<std::string>& items);
  size_t queueSize() const { return queue_.size(); }

  // Loads everything queued so far and empties the queue at once. onProgress gets rising values
  // from 0 to 1 and the value 1 exactly once, when every asset of this load is registered; for
  // an empty queue that is before loadQueue returns. Loads may overlap.
  void loadQueue(ProgressHandler onProgress);
  bool isLoading() const { return !loads_.empty(); }

  // The texture of that name, else the first atlas region of that name, else null. A picture
  // kept as its file is decoded here (~3 ms for a full-screen photo) and kept only as long as
  // something shows it: the story's photos do not pile up in memory as the chat goes on.
  std::shared_ptr<fw::Texture> getTexture(const std::string& name) const;
  // Whether getTexture(name) has something to give, without decoding a picture for it.
  bool hasTexture(const std::string& name) const;
  // Every texture and atlas region whose name starts with prefix, in name order.
  std::vector<std::string> getTextureNames(const std::string& prefix) const;
  std::vector<std::shared_ptr<fw::Texture>> getTextures(const std::string& prefix) const;
  std::shared_ptr<fw::TextureAtlas> getTextureAtlas(const std::string& name) const;
  std::shared_ptr<fw::Sound> getSound(const std::string& name) const;
  // Valid until the object is replaced by a load of the same name.
  const nlohmann::json* getObject(const std::string& name) const;
  std::shared_ptr<const pugi::xml_document> getXml(const std::string& name) const;
  const Bytes* getByteArray(const std::string& name) const;
  // The keyframe file among the JSON objects, parsed once; null (logged) when it is none.
  std::shared_ptr<const fw::KeyframeAnimation> getKeyframeAnimation(const std::string& name) const;

  // A new image showing getTexture(name); null when there is no such texture.
  std::shared_ptr<fw::Image> getTextureAsImage(const std::string& name) const;
  // One new image per texture of getTextures(prefix), in name order.
  std::vector<std::shared_ptr<fw::Image>> getTexturesAsImage(const std::string& prefix) const;
  // Plays the sound from startMs, repeated `loops` more times (-1: forever); null when there is
  // no such sound or no audio system.
  std::shared_ptr<fw::SoundChannel> playSound(const std::string& name, int64_t startMs = 0,
                                              int loops = 0, float volume = 1);
  // Plays the sound as the one music track, from its beginning and without end; null as above.
  std::shared_ptr<fw::SoundChannel> playMusic(const std::string& name, float volume = 1);

  // The registry lets go of the asset. Images still showing it keep it alive, so `dispose` frees
  // the memory as soon as the last of them lets go rather than pulling pixels from under them.
  void removeTexture(const std::string& name, bool dispose = true);
  void removeTextureAtlas(const std::string& name, bool dispose = true);
  void removeSound(const std::string& name);
  void removeObject(const std::string& name);

  // "a/b/My%20Pic.png?v=2" -> "My Pic": the last path segment without extension and query.
  static std::string assetName(const std::string& source);

 private:
  enum class Kind { Missing, Texture, Picture, AtlasXml, Xml, Font, Sound, Json, Bytes };
  struct Entry {
    std::string name;
    std::string source;  // absolute path or address
    bool remote = false;
    bool decodeAhead = false;  // a picture decoded during the load
  };
  struct Decoded;
  struct Load;
  struct PictureFile {
    std::string what;  // the source, for log lines
    Bytes bytes;
    std::weak_ptr<fw::Texture> decoded;  // while an image still shows it
    std::shared_ptr<fw::Texture> ahead;  // decoded during its load, until first asked for
  };

  void enqueueResolved(const std::string& item, const std::string& path);
  void pump(const std::shared_ptr<Load>& load);
  void startEntry(const std::shared_ptr<Load>& load, size_t index);
  // Reads the file (no bytes given) or takes the downloaded bytes, and decodes them.
  void decodeOnWorker(const std::shared_ptr<Load>& load, size_t index, std::optional<Bytes> bytes,
                      std::string extension);
  std::function<void(Decoded)> whenDone(const std::shared_ptr<Load>& load, size_t index);
  void entryDone(const std::shared_ptr<Load>& load, size_t index, Decoded decoded);
  void registerAll(const std::shared_ptr<Load>& load);
  void runStep(const std::shared_ptr<Load>& load, size_t step);
  void finish(const std::shared_ptr<Load>& load);
  // False when the handler dropped this manager: the caller must stop at once.
  bool report(Load& load, double value);
  void makeAtlas(const std::string& what, const std::string& xml, const std::string& imagePath);
  void addFont(const std::string& name, Bytes bytes);
  // The picture kept as its file, decoded unless an image still shows it; null when there is no
  // such picture or it does not decode (logged, and it is gone then).
  std::shared_ptr<fw::Texture> decodePicture(const std::string& name) const;

  static double filesProgress(const Load& load);
  static Kind kindOf(const std::string& extension, const Bytes& bytes);
  static Decoded decode(Kind kind, const std::string& name, const std::string& what, Bytes bytes,
                        const std::shared_ptr<fw::Audio>& audio);

  fw::EventLoop& loop_;
  std::function<void(const std::string&)> fontAdded_;
  std::function<void(const std::shared_ptr<fw::Texture>&)> toShowReady_;
  fw::Audio* audio_;
  fw::HttpClient* http_;
  std::string installDir_;
  std::string storageDir_;
  std::vector<Entry> queue_;
  std::set<std::shared_ptr<Load>> loads_;

  // Mutable: a picture is decoded when it is asked for.
  mutable std::map<std::string, std::shared_ptr<fw::Texture>> textures_;
  mutable std::map<std::string, PictureFile> pictures_;
  std::map<std::string, std::shared_ptr<fw::TextureAtlas>> atlases_;
  std::map<std::string, std::shared_ptr<fw::Sound>> sounds_;
  std::map<std::string, nlohmann::json> objects_;
  std::map<std::string, std::shared_ptr<pugi::xml_document>> xmls_;
  std::map<std::string, Bytes> byteArrays_;
  mutable std::map<std::string, std::shared_ptr<const fw::KeyframeAnimation>> keyframes_;

  fw::Lifetime lifetime_;                 // guards results posted by workers and HTTP
  std::unique_ptr<fw::WorkerPool> pool_;  // last: joined before the registries go
};

}  // namespace vedra
