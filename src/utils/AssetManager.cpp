/*
 * Loads files, folders and web addresses and keeps the results by name. The enqueue methods
 * resolve sources into a queue, and loadQueue takes it over as one Load, which fetches and decodes
 * a limited number of entries at a time on the worker pool. Results come back through the event
 * loop; when the last is in, they are registered in queue order, then atlases and fonts are made
 * one per timer step. Workers touch neither the manager nor its maps, and a callback that finds
 * its manager or Load gone does nothing.
 */
#include "utils/AssetManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "framework/animation/KeyframeAnimation.h"
#include "framework/assets/AssetLoader.h"
#include "framework/assets/WorkerPool.h"
#include "framework/audio/Audio.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/audio/SoundProbe.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/display/Font.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/Image.h"
#include "framework/net/HttpClient.h"

namespace vedra {
namespace {

std::unique_ptr<AssetManager>& instanceSlot() {
  // The only owner of the instance, created empty on first use.
  static std::unique_ptr<AssetManager> instance;
  return instance;
}

// The views know the two Lato faces by the names of the fonts they once replaced.
const std::map<std::string, std::string>& fontAliases() {
  static const std::map<std::string, std::string> aliases{{"Lato-Regular", "HelvBd"},
                                                          {"Lato-Light", "HelvLt"}};
  return aliases;
}

bool isRemote(const std::string& item) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  return item.rfind("https://", 0) == 0 || item.rfind("http://", 0) == 0;
}

// The address up to its query or fragment: what logs may show and what names derive from.
std::string withoutQuery(const std::string& source) {
  return source.substr(0, source.find_first_of("?#"));
}

std::string lowerExtension(const std::string& source) {
  // The query goes first, so a dot in it is not taken for the extension: "a.b/pic.JPG?v=2.1" gives
  // "jpg". The search for the dot is limited to the last path part for the same reason.
  std::string path = withoutQuery(source);
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = last.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// True when a file below `folder` lies in or is a hidden entry (".DS_Store", ".git/...").
bool isHiddenBelow(const std::string& folder, const std::string& file) {
  std::string_view rest(file);
  // Only the part below the folder counts, so a folder that itself lies under a hidden one can
  // still be loaded.
  if (rest.rfind(folder, 0) == 0) rest.remove_prefix(folder.size());
  size_t start = 0;
  while (start < rest.size()) {
    while (start < rest.size() && rest[start] == '/') ++start;
    if (start < rest.size() && rest[start] == '.') return true;
    size_t next = rest.find('/', start);
    if (next == std::string_view::npos) break;
    start = next;
  }
  return false;
}

// The first character that is not white space or a UTF-8 byte-order mark.
char firstSignificant(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  for (; i < bytes.size(); ++i) {
    if (!std::isspace(bytes[i])) return static_cast<char>(bytes[i]);
  }
  // Empty or blank content ends here, and kindOf then takes it for neither JSON nor XML.
  return '\0';
}

// True when the bytes open like a JPEG picture and name its size before the first scan. Pictures
// are decoded only when first shown; this keeps a file that is no picture at all from being
// listed until then.
bool isJpegWithFrame(const std::vector<uint8_t>& b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  // Walks the segments behind the two opening bytes until one names the picture's size.
  size_t pos = 2;
  while (pos + 4 <= b.size()) {
    if (b[pos] != 0xFF) return false;
    uint8_t marker = b[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // the end or a scan, and no frame yet
    // The length is big-endian and counts its own two bytes but not the marker's two. With 0x00
    // 0x10 the length is 16, so a segment at 2 is followed by the next marker at 20.
    size_t length = size_t{b[pos + 2]} << 8 | b[pos + 3];
    // A length below 2 is impossible, and a segment reaching past the end means a cut-off file;
    // this also keeps the reads below inside the buffer.
    if (length < 2 || pos + 2 + length > b.size()) return false;
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                 marker != 0xCC;  // not the Huffman, extension or arithmetic tables
    if (frame) {
      // Eight bytes cover the length, the sample precision, height, width and component count, so
      // the last byte read, at pos + 8, belongs to the segment.
      if (length < 8) return false;
      // The byte at pos + 4 is the precision and is passed over; 0x02 0x58 reads as 600.
      int height = b[pos + 5] << 8 | b[pos + 6];
      int width = b[pos + 7] << 8 | b[pos + 8];
      return width > 0 && height > 0;
    }
    pos += 2 + length;
  }
  return false;
}

bool startsWith(const std::vector<uint8_t>& bytes, std::string_view magic) {
  // The size is tested first because std::equal reads as many bytes as the magic has. The cast
  // makes bytes such as 0x89 compare equal where char is signed.
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

// What a worker made of one source; moved to the UI thread and registered there.
struct AssetManager::Decoded {
  // Stays Missing unless decoding succeeds, so a default-made Decoded stands for any failed source
  // and registers nothing.
  Kind kind = Kind::Missing;
  std::shared_ptr<fw::Texture> texture;
  std::shared_ptr<fw::Sound> sound;
  nlohmann::json json;
  std::shared_ptr<pugi::xml_document> xml;
  std::string text;       // an atlas description, made into an atlas once every file is in
  std::string imagePath;  // the picture that description names
  Bytes bytes;            // raw bytes, or a font file
  // Held while a sound decodes, and let go on the UI thread: an Audio must not die on a worker.
  std::shared_ptr<fw::Audio> audio;
};

// One call of loadQueue: its sources, what became of them and where its progress stands.
struct AssetManager::Load {
  struct Step {
    Kind kind;
    size_t index;  // into entries/results
  };
  // An index names the same source in entries, results and shares, whose sizes are fixed before
  // the first entry starts.
  std::vector<Entry> entries;
  std::vector<Decoded> results;
  std::vector<double> shares;  // per source: 0.8 once its bytes are in, 1 when decoded
  ProgressHandler onProgress;
  size_t next = 0;  // first entry not started
  // Entries started and not yet done; pump keeps this at or below MAX_PARALLEL_LOADS.
  int running = 0;
  size_t finished = 0;
  // Starts below 0 so that the first report, with the value 0, reaches the handler.
  double reported = -1;
  std::vector<Step> steps;  // atlas descriptions, then fonts
};

// --- the instance

AssetManager& AssetManager::getInstance() {
  auto& slot = instanceSlot();
  // Asking before create() is a programming error and ends the process, so callers need no null
  // check.
  if (!slot) {
    fw::Log::error("AssetManager::getInstance() called before AssetManager::create()");
    std::abort();
  }
  return *slot;
}

// Every reference to the previous instance is invalid after this call. Audio and HTTP client may
// be null: sounds then carry only their length, and remote sources fail.
AssetManager& AssetManager::create(fw::EventLoop& loop, fw::Audio* audio, fw::HttpClient* http) {
  auto& slot = instanceSlot();
  slot.reset();  // the old one lets go of its assets before the new one starts
  slot = std::make_unique<AssetManager>(loop, audio, http);
  return *slot;
}

bool AssetManager::exists() {
  return instanceSlot() != nullptr;
}

void AssetManager::destroy() {
  instanceSlot().reset();
}

AssetManager::AssetManager(fw::EventLoop& loop, fw::Audio* audio, fw::HttpClient* http)
    : loop_(loop),
      audio_(audio),
      http_(http),
      pool_(std::make_unique<fw::WorkerPool>(MAX_PARALLEL_LOADS)) {}

AssetManager::~AssetManager() {
  // Timers, transfers and results still on their way find the guard gone and do nothing. The
  // loop and the HTTP client are not touched here: at the end of the process they may be gone.
  lifetime_.reset();
  pool_.reset();  // waits for the jobs that run now
}

// --- the queue

std::string AssetManager::assetName(const std::string& source) {
  // Query, trailing slashes, folders and the last extension are cut in turn:
  // "img/Hero.Big.png?v=2" gives "Hero.Big".
  std::string path = withoutQuery(source);
  while (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A dot in first place belongs to the name, which would otherwise become empty.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  // Only encoded spaces are decoded: "my%20pic" gives "my pic". The replacement is one character
  // long, so the search resumes right behind it.
  for (size_t at = name.find("%20"); at != std::string::npos; at = name.find("%20", at + 1)) {
    name.replace(at, 3, " ");
  }
  return name;
}

void AssetManager::enqueue(const std::string& item) {
  if (item.empty()) {
    fw::Log::warn("asset queue: an empty item was passed over");
    return;
  }
  if (isRemote(item)) {
    queue_.push_back({assetName(item), item, true});
    return;
  }
  // An absolute path, or any path while no install folder is set, is used as it stands.
  bool absolute = item.front() == '/';
  enqueueResolved(item,
                  absolute || installDir_.empty() ? item : fw::files::join(installDir_, item));
}

void AssetManager::enqueue(const std::vector<std::string>& items) {
  for (const auto& item : items) enqueue(item);
}

void AssetManager::enqueueToShow(const std::vector<std::string>& items) {
  // A folder may add many entries or none, so the old size marks where the new ones begin and
  // earlier entries keep their flag.
  const size_t from = queue_.size();
  enqueue(items);
  for (size_t i = from; i < queue_.size(); ++i) queue_[i].decodeAhead = true;
}

void AssetManager::enqueueStorage(const std::string& item) {
  // These do not depend on the storage folder, so the plain enqueue handles them, including the
  // warning for an empty item.
  if (item.empty() || isRemote(item) || item.front() == '/') {
    enqueue(item);
    return;
  }
  if (storageDir_.empty()) {
    fw::Log::warn(fw::str("asset source '", item, "': no storage folder is set; passed over"));
    return;
  }
  enqueueResolved(item, fw::files::join(storageDir_, item));
}

void AssetManager::enqueueResolved(const std::string& item, const std::string& path) {
  if (fw::files::isDirectory(path)) {
    // With a trailing slash, stripping the folder leaves the relative path that the hidden-entry
    // test needs.
    std::string folder = path.back() == '/' ? path : path + "/";
    for (const auto& file : fw::files::listFilesRecursive(folder)) {
      if (isHiddenBelow(folder, file)) continue;
      queue_.push_back({assetName(file), file, false});
    }
    return;
  }
  // A missing source is passed over and not queued, so it takes no share in the progress.
  if (!fw::files::exists(path)) {
    fw::Log::info(fw::str("asset source '", item, "' does not exist; passed over"));
    return;
  }
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, the first character.
  if (path[path.find_last_of('/') + 1] == '.') {
    fw::Log::info(fw::str("asset source '", item, "' is a hidden file; passed over"));
    return;
  }
  queue_.push_back({assetName(path), path, false});
}

// --- loading

void AssetManager::loadQueue(ProgressHandler onProgress) {
  // With nothing to load the handler gets its 1 before this call returns.
  if (queue_.empty()) {
    if (onProgress) onProgress(1);
    return;
  }
  auto load = std::make_shared<Load>();
  // The load takes the whole queue, so items queued from now on wait for the next loadQueue call.
  // Several loads can run side by side, each with its own limit in pump.
  load->entries = std::move(queue_);
  queue_.clear();
  load->results.resize(load->entries.size());
  load->shares.assign(load->entries.size(), 0);
  load->onProgress = std::move(onProgress);
  // This set is the lasting owner of the load. Callbacks hold it weakly, so erasing it in finish()
  // ends it.
  loads_.insert(load);
  // False means that the handler destroyed this manager, so no member may be touched afterwards;
  // the same holds at every other call of report().
  if (!report(*load, 0)) return;
  pump(load);
}

void AssetManager::pump(const std::shared_ptr<Load>& load) {
  // Called at the start and again after each finished entry, so a freed place is filled at once.
  while (load->running < MAX_PARALLEL_LOADS && load->next < load->entries.size()) {
    ++load->running;
    startEntry(load, load->next++);
  }
}

std::function<void(AssetManager::Decoded)> AssetManager::whenDone(const std::shared_ptr<Load>& load,
                                                                  size_t index) {
  std::weak_ptr<Load> weak = load;
  // The lifetime guard covers the manager and the weak pointer covers the load. The callback must
  // be invoked on the loop's thread, since entryDone changes the load without a lock.
  return lifetime_.wrap([this, weak, index](Decoded decoded) {
    if (auto live = weak.lock()) entryDone(live, index, std::move(decoded));
  });
}

double AssetManager::filesProgress(const Load& load) {
  // The files fill the first 0.9 of the progress and the later steps the rest. Of four sources,
  // two decoded, one fetched and one waiting give 0.9 * 2.8 / 4 = 0.63. The divisor is at least 1,
  // as loadQueue starts no empty load.
  double sum = std::accumulate(load.shares.begin(), load.shares.end(), 0.0);
  return 0.9 * sum / static_cast<double>(load.shares.size());
}

void AssetManager::startEntry(const std::shared_ptr<Load>& load, size_t index) {
  const Entry& entry = load->entries[index];
  if (!entry.remote) {
    // No bytes are passed for a local file, which tells the worker to read it from the disk
    // itself.
    decodeOnWorker(load, index, std::nullopt, lowerExtension(entry.source));
    return;
  }
  std::string what = withoutQuery(entry.source);
  if (!http_) {
    fw::Log::warn(fw::str("asset '", what, "' is remote but there is no HTTP client"));
    // Posted instead of called directly, so that entryDone does not run inside pump's loop.
    loop_.post([done = whenDone(load, index)] { done(Decoded{}); });
    return;
  }
  std::weak_ptr<Load> weak = load;
  auto fetched = lifetime_.wrap([this, weak, index, what](fw::HttpResult result) {
    auto live = weak.lock();
    if (!live) return;
    // A failed transfer still counts as finished, with a Missing result; otherwise the load would
    // never reach its end.
    if (!result.ok()) {
      fw::Log::warn(fw::str("asset '", what, "' cannot be fetched: ", result.message));
      entryDone(live, index, Decoded{});
      return;
    }
    live->shares[index] = 0.8;  // its bytes are in; decoding is the rest
    if (!report(*live, filesProgress(*live))) return;
    decodeOnWorker(live, index, std::move(result.body),
                   lowerExtension(live->entries[index].source));
  });
  http_->getBytes(entry.source, fetched);
}

void AssetManager::decodeOnWorker(const std::shared_ptr<Load>& load, size_t index,
                                  std::optional<Bytes> bytes, std::string extension) {
  const Entry& entry = load->entries[index];
  std::shared_ptr<fw::Audio> audio;
  // The job needs shared ownership because the audio system could otherwise end while a worker
  // decodes with it. If none can be had, audio stays null and decode falls back to the sound's
  // length.
  if (audio_) audio = audio_->weak_from_this().lock();
  // The job captures the loop's address and copies of the entry's fields, but not this or the
  // load, so the functions it calls must stay static.
  fw::EventLoop* loop = &loop_;
  pool_->run([loop, path = entry.source, name = entry.name, bytes = std::move(bytes),
              extension = std::move(extension), audio = std::move(audio), ahead = entry.decodeAhead,
              done = whenDone(load, index)]() mutable {
    // Fetched bytes are used as they are; only a local entry arrives without any. If reading
    // fails, the result stays Missing.
    if (!bytes) bytes = fw::AssetLoader::readFile(path);  // logs why it cannot
    Decoded decoded;
    if (bytes) {
      Kind kind = kindOf(extension, *bytes);  // before the bytes move into decode
      decoded = decode(kind, name, withoutQuery(path), std::move(*bytes), audio);
      // A picture is normally only checked here and decoded when first looked up. For entries from
      // enqueueToShow the worker does that slow part now. If it fails, the texture stays null and
      // decodePicture tries again later.
      if (ahead && decoded.kind == Kind::Picture) {
        decoded.texture =
            fw::Texture::fromBytes(decoded.bytes.data(), decoded.bytes.size(), withoutQuery(path));
      }
    }
    decoded.audio = std::move(audio);
    loop->post([done, decoded = std::move(decoded)]() mutable { done(std::move(decoded)); });
  });
}

void AssetManager::entryDone(const std::shared_ptr<Load>& load, size_t index, Decoded decoded) {
  // Let go here because the stored result lives until the load ends and would keep the audio
  // system alive that long.
  decoded.audio.reset();
  load->results[index] = std::move(decoded);
  load->shares[index] = 1;
  --load->running;
  ++load->finished;
  // The report comes before new entries start, so a handler that drops the manager stops the load
  // here.
  if (!report(*load, filesProgress(*load))) return;
  if (load->finished < load->entries.size()) {
    pump(load);
    return;
  }
  // Registration waits for the last entry, so no source is visible by name until all of them are
  // decoded.
  registerAll(load);
  std::weak_ptr<Load> weak = load;
  // Each step runs from its own timer, which gives the event loop a turn between them.
  loop_.setTimeout(STEP_PAUSE_MS, lifetime_.wrap([this, weak] {
    if (auto live = weak.lock()) runStep(live, 0);
  }));
}

void AssetManager::registerAll(const std::shared_ptr<Load>& load) {
  // Queue order, so that of two sources with one name the later one wins.
  for (size_t i = 0; i < load->entries.size(); ++i) {
    const std::string& name = load->entries[i].name;
    Decoded& d = load->results[i];
    switch (d.kind) {
      case Kind::Missing:
        break;
      case Kind::Texture:
        // This has to come before the move, which leaves d.texture empty.
        if (load->entries[i].decodeAhead && toShowReady_) toShowReady_(d.texture);
        textures_[name] = std::move(d.texture);
        // A name is kept in textures_ or in pictures_, not in both. Lookups ask textures_ first,
        // so an older PNG left there would hide a JPEG loaded later under its name.
        pictures_.erase(name);
        break;
      case Kind::Picture:
        if (d.texture && toShowReady_) toShowReady_(d.texture);
        // The texture decoded ahead is held strongly here until the first lookup takes it; the
        // empty member before it is the weak link to a texture in use.
        pictures_[name] = PictureFile{
            withoutQuery(load->entries[i].source), std::move(d.bytes), {}, std::move(d.texture)};
        textures_.erase(name);
        break;
      case Kind::Sound:
        sounds_[name] = std::move(d.sound);
        break;
      case Kind::Json:
        objects_[name] = std::move(d.json);
        // The animation built from the replaced JSON has to go too, or getKeyframeAnimation would
        // keep returning it.
        keyframes_.erase(name);
        break;
      case Kind::Xml:
        xmls_[name] = std::move(d.xml);
        break;
      case Kind::Bytes:
        byteArrays_[name] = std::move(d.bytes);
        break;
      case Kind::AtlasXml:
      case Kind::Font:
        break;  // made in the steps below
    }
  }
  // Steps are collected only now because a description may stand before its picture in the queue,
  // and makeAtlas needs the picture registered. All atlases come before all fonts.
  for (Kind kind : {Kind::AtlasXml, Kind::Font}) {
    for (size_t i = 0; i < load->results.size(); ++i) {
      if (load->results[i].kind == kind) load->steps.push_back({kind, i});
    }
  }
}

void AssetManager::runStep(const std::shared_ptr<Load>& load, size_t step) {
  std::weak_ptr<Load> weak = load;
  size_t n = load->steps.size();
  // Behind the last step, or at once when there are none, one more pause precedes the end.
  if (step >= n) {
    loop_.setTimeout(STEP_PAUSE_MS, lifetime_.wrap([this, weak] {
      if (auto live = weak.lock()) finish(live);
    }));
    return;
  }
  const Load::Step& s = load->steps[step];
  Decoded& d = load->results[s.index];
  const Entry& entry = load->entries[s.index];
  if (s.kind == Kind::AtlasXml) {
    makeAtlas(withoutQuery(entry.source), d.text, d.imagePath);
  } else {
    addFont(entry.name, std::move(d.bytes));
  }
  // Frees the description or leftover font data now instead of at the end of the load.
  d = Decoded{};
  double k = static_cast<double>(step + 1);
  // Dividing by n + 1 keeps the value below 1, which is left to finish(): three steps report
  // 0.925, 0.95 and 0.975.
  if (!report(*load, 0.9 + 0.1 * k / static_cast<double>(n + 1))) return;
  loop_.setTimeout(STEP_PAUSE_MS, lifetime_.wrap([this, weak, step] {
    if (auto live = weak.lock()) runStep(live, step + 1);
  }));
}

void AssetManager::finish(const std::shared_ptr<Load>& load) {
  // The handler is moved out and the load erased first, because the handler may start another load
  // or destroy this manager. Nothing may be touched after the call.
  ProgressHandler onProgress = std::move(load->onProgress);
  loads_.erase(load);
  if (onProgress) onProgress(1);
}

bool AssetManager::report(Load& load, double value) {
  // Progress only rises: a value that is not above the last one is dropped without a call, which
  // still counts as success.
  if (value <= load.reported) return true;
  load.reported = value;
  if (!load.onProgress) return true;
  // The handler may drop this manager (or, in tests, everything); then nothing more happens.
  std::weak_ptr<char> alive = lifetime_.token();
  load.onProgress(value);
  return !alive.expired();
}

void AssetManager::makeAtlas(const std::string& what, const std::string& xml,
                             const std::string& imagePath) {
  // The atlas is stored under its picture's name, not its own: a description naming "ui/sheet.png"
  // becomes "sheet", and getTextureAtlas must be asked for that.
  std::string imageName = assetName(imagePath);
  std::shared_ptr<fw::Texture> texture;
  if (auto it = textures_.find(imageName); it != textures_.end()) {
    texture = it->second;
  } else if (auto picture = decodePicture(imageName)) {
    texture = std::move(picture);
  } else if (auto at = atlases_.find(imageName); at != atlases_.end()) {
    texture = at->second->texture();  // a description loaded again for a picture already in use
  }
  if (!texture) {
    // The atlas is skipped but the load goes on; runStep reports progress either way.
    fw::Log::warn(fw::str("atlas '", what, "': its picture '", imagePath, "' is not loaded"));
    return;
  }
  auto atlas = fw::TextureAtlas::fromXml(xml, texture, what);
  if (!atlas) return;  // logged by the parser; the plain picture stays
  atlases_[imageName] = std::move(atlas);
  textures_.erase(imageName);
  pictures_.erase(imageName);  // the atlas holds the decoded picture from now on
}

void AssetManager::addFont(const std::string& name, Bytes bytes) {
  auto font = fw::Font::fromBytes(std::move(bytes), name);
  if (!font) return;  // logged
  // Fonts go into the shared library and not into a map of this manager.
  auto& library = fw::FontLibrary::instance();
  library.add(name, font);
  // Both names lead to the same font object: "Lato-Regular" can also be asked for as "HelvBd". The
  // listener, if set, hears of each name once the library has it.
  if (auto alias = fontAliases().find(name); alias != fontAliases().end()) {
    library.add(alias->second, font);
    if (fontAdded_) fontAdded_(alias->second);
  }
  if (fontAdded_) fontAdded_(name);
}

// --- decoding (worker threads)

AssetManager::Kind AssetManager::kindOf(const std::string& extension, const Bytes& bytes) {
  // Built once and then only read, so several workers can use it together. A known extension wins
  // over the content: a PNG named "pic.jpg" is taken for a Picture, which decode then refuses.
  static const std::map<std::string, Kind> byExtension{
      {"png", Kind::Texture}, {"jpg", Kind::Picture}, {"jpeg", Kind::Picture},
      {"gif", Kind::Texture}, {"xml", Kind::Xml},     {"ttf", Kind::Font},
      {"otf", Kind::Font},    {"mp3", Kind::Sound},   {"ogg", Kind::Sound},
      {"wav", Kind::Sound},   {"json", Kind::Json}};
  if (auto it = byExtension.find(extension); it != byExtension.end()) return it->second;
  // No telling extension (an address like /image?id=3): the content's own signature decides.
  if (startsWith(bytes, "\x89PNG") || startsWith(bytes, "GIF8")) return Kind::Texture;
  if (startsWith(bytes, "\xFF\xD8\xFF")) return Kind::Picture;
  if (fw::soundprobe::detect(bytes.data(), bytes.size()) != fw::soundprobe::Format::Unknown) {
    return Kind::Sound;
  }
  char first = firstSignificant(bytes);
  if (first == '{' || first == '[') return Kind::Json;
  if (first == '<') return Kind::Xml;
  return Kind::Bytes;
}

AssetManager::Decoded AssetManager::decode(Kind kind, const std::string& name,
                                           const std::string& what, Bytes bytes,
                                           const std::shared_ptr<fw::Audio>& audio) {
  // Each branch sets the kind last, once the content has proved usable, so breaking out early
  // leaves Missing.
  Decoded d;
  switch (kind) {
    case Kind::Missing:
    // kindOf does not return these two; an atlas description arrives as Xml and is recognised by
    // its root element below.
    case Kind::AtlasXml:
      break;
    case Kind::Texture:
      d.texture = fw::Texture::fromBytes(bytes.data(), bytes.size(), what);
      if (d.texture) d.kind = Kind::Texture;
      break;
    case Kind::Picture:
      if (!isJpegWithFrame(bytes)) {
        fw::Log::warn(fw::str("texture '", what, "' is not a JPEG picture"));
        break;
      }
      // The compressed bytes are kept as they are, so a picture that is not shown costs no memory
      // for its pixels.
      d.bytes = std::move(bytes);
      d.kind = Kind::Picture;
      break;
    case Kind::Sound:
      if (audio) {
        d.sound = audio->loadBytes(bytes, name);
      } else {
        // No audio system: the sound still has its length, so whatever waits for it ends on time.
        std::string error;
        if (auto ms = fw::soundprobe::lengthMs(bytes.data(), bytes.size(), &error)) {
          d.sound = std::make_shared<fw::Sound>(name, *ms);
        } else {
          fw::Log::warn(fw::str("sound '", what, "' cannot be read: ", error));
        }
      }
      if (d.sound) d.kind = Kind::Sound;
      break;
    case Kind::Json:
      if (auto json = fw::AssetLoader::parseJson(bytes, what)) {
        d.json = std::move(*json);
        d.kind = Kind::Json;
      }
      break;
    case Kind::Xml: {
      auto doc = std::make_shared<pugi::xml_document>();
      // load_buffer parses a copy, so the original bytes are still intact when an atlas takes them
      // as text below.
      auto parsed = doc->load_buffer(bytes.data(), bytes.size());
      if (!parsed) {
        fw::Log::warn(fw::str("XML '", what, "' does not parse: ", parsed.description()));
        break;
      }
      pugi::xml_node root = doc->document_element();
      if (std::string_view(root.name()) == "TextureAtlas") {
        d.imagePath = root.attribute("imagePath").as_string();
        if (d.imagePath.empty()) {
          fw::Log::warn(fw::str("atlas '", what, "' names no imagePath"));
          break;
        }
        // The raw text is kept because the atlas can only be built with its picture, which may
        // still be on its way. Such a description does not reach getXml.
        d.text.assign(bytes.begin(), bytes.end());
        d.kind = Kind::AtlasXml;
        break;
      }
      if (std::string_view(root.name()) == "font") {
        // Our text is drawn from TTF files, glyphs made at run time; a bitmap-font description
        // is kept as a document only.
        fw::Log::warn(fw::str("'", what, "' is a bitmap-font description; ship the TTF instead"));
      }
      d.xml = std::move(doc);
      d.kind = Kind::Xml;
      break;
    }
    case Kind::Font:
      if (bytes.empty()) {
        fw::Log::warn(fw::str("font '", what, "' is empty"));
        break;
      }
      d.bytes = std::move(bytes);
      d.kind = Kind::Font;
      break;
    case Kind::Bytes:
      d.bytes = std::move(bytes);
      d.kind = Kind::Bytes;
      break;
  }
  return d;
}

// --- lookups

std::shared_ptr<fw::Texture> AssetManager::decodePicture(const std::string& name) const {
  auto it = pictures_.find(name);
  if (it == pictures_.end()) return nullptr;
  PictureFile& file = it->second;
  // Everything that shows the picture shares one texture. When the last user lets go, the pixels
  // are freed and the next lookup decodes the kept bytes again.
  if (auto shown = file.decoded.lock()) return shown;
  if (file.ahead) {
    // From now on held by what shows it, as every other picture.
    std::shared_ptr<fw::Texture> texture = std::move(file.ahead);
    file.decoded = texture;
    return texture;
  }
  auto texture = fw::Texture::fromBytes(file.bytes.data(), file.bytes.size(),
                                        file.what);  // logs why it cannot
  if (!texture) {
    // A picture that cannot be decoded is forgotten, so later lookups do not repeat the work and
    // the warning.
    pictures_.erase(it);
    return nullptr;
  }
  file.decoded = texture;
  return texture;
}

bool AssetManager::hasTexture(const std::string& name) const {
  // Nothing is decoded here, so the answer for a JPEG says only that its file is registered.
  if (textures_.count(name) || pictures_.count(name)) return true;
  for (const auto& [atlasName, atlas] : atlases_) {
    if (atlas->getTexture(name)) return true;
  }
  return false;
}

std::shared_ptr<fw::Texture> AssetManager::getTexture(const std::string& name) const {
  // The order matters for equal names: a plain texture or picture hides an atlas region. Looking
  // up a JPEG may decode it on the calling thread.
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  if (auto picture = decodePicture(name)) return picture;
  for (const auto& [atlasName, atlas] : atlases_) {
    if (auto region = atlas->getTexture(name)) return region;
  }
  return nullptr;
}

std::vector<std::string> AssetManager::getTextureNames(const std::string& prefix) const {
  // The set sorts the names and drops duplicates. Sorting is by text, so "walk_10" comes before
  // "walk_2" and numbered frames need leading zeros.
  std::set<std::string> names;
  // Names with the same prefix stand together in the sorted map, so the walk starts at the first
  // candidate and stops at the first mismatch.
  for (auto it = textures_.lower_bound(prefix);
       it != textures_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    names.insert(it->first);
  }
  for (auto it = pictures_.lower_bound(prefix);
       it != pictures_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    names.insert(it->first);
  }
  for (const auto& [atlasName, atlas] : atlases_) {
    for (auto& region : atlas->getNames(prefix)) names.insert(std::move(region));
  }
  return {names.begin(), names.end()};
}

std::vector<std::shared_ptr<fw::Texture>> AssetManager::getTextures(
    const std::string& prefix) const {
  std::vector<std::shared_ptr<fw::Texture>> out;
  // This decodes each matching JPEG not in use yet, so a broad prefix can be slow.
  for (const auto& name : getTextureNames(prefix)) out.push_back(getTexture(name));
  return out;
}

std::shared_ptr<fw::TextureAtlas> AssetManager::getTextureAtlas(const std::string& name) const {
  auto it = atlases_.find(name);
  return it == atlases_.end() ? nullptr : it->second;
}

std::shared_ptr<fw::Sound> AssetManager::getSound(const std::string& name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? nullptr : it->second;
}

const nlohmann::json* AssetManager::getObject(const std::string& name) const {
  auto it = objects_.find(name);
  // The pointer leads into the map and must not be kept beyond removeObject or a new load of that
  // name. The same goes for getByteArray's result.
  return it == objects_.end() ? nullptr : &it->second;
}

std::shared_ptr<const pugi::xml_document> AssetManager::getXml(const std::string& name) const {
  auto it = xmls_.find(name);
  return it == xmls_.end() ? nullptr : it->second;
}

const AssetManager::Bytes* AssetManager::getByteArray(const std::string& name) const {
  auto it = byteArrays_.find(name);
  return it == byteArrays_.end() ? nullptr : &it->second;
}

std::shared_ptr<const fw::KeyframeAnimation> AssetManager::getKeyframeAnimation(
    const std::string& name) const {
  // Each file is converted once and the animation then shared. A failed conversion is not
  // remembered, so the next call tries again.
  if (auto it = keyframes_.find(name); it != keyframes_.end()) return it->second;
  const nlohmann::json* json = getObject(name);
  if (!json) {
    fw::Log::warn(fw::str("keyframe file '", name, "' is not loaded"));
    return nullptr;
  }
  auto animation = fw::KeyframeAnimation::fromJson(*json, name);
  if (animation) keyframes_[name] = animation;
  return animation;
}

std::shared_ptr<fw::Image> AssetManager::getTextureAsImage(const std::string& name) const {
  auto texture = getTexture(name);
  // Each call makes a new image around the shared texture, and for a JPEG that image is what keeps
  // the pixels alive.
  return texture ? std::make_shared<fw::Image>(std::move(texture)) : nullptr;
}

std::vector<std::shared_ptr<fw::Image>> AssetManager::getTexturesAsImage(
    const std::string& prefix) const {
  std::vector<std::shared_ptr<fw::Image>> images;
  for (auto& texture : getTextures(prefix)) {
    images.push_back(std::make_shared<fw::Image>(std::move(texture)));
  }
  return images;
}

std::shared_ptr<fw::SoundChannel> AssetManager::playSound(const std::string& name, int64_t startMs,
                                                          int loops, float volume) {
  auto sound = getSound(name);
  if (!sound) {
    fw::Log::warn(fw::str("sound '", name, "' is not loaded"));
    return nullptr;
  }
  // Without an audio system the result is null and nothing is logged, while a sound that is not
  // loaded is worth a warning. Callers must expect null in both cases.
  if (!audio_) return nullptr;
  return audio_->play(sound, startMs, loops, volume);
}

std::shared_ptr<fw::SoundChannel> AssetManager::playMusic(const std::string& name, float volume) {
  auto sound = getSound(name);
  if (!sound) {
    fw::Log::warn(fw::str("music '", name, "' is not loaded"));
    return nullptr;
  }
  if (!audio_) return nullptr;
  return audio_->playMusic(sound, volume);
}

// --- removal

void AssetManager::removeTexture(const std::string& name, bool dispose) {
  (void)dispose;  // shared ownership: the pixels go with the last image that shows them
  // The name may stand in either map, so both are cleared; a region of that name inside an atlas
  // can still be found afterwards.
  textures_.erase(name);
  pictures_.erase(name);
}

void AssetManager::removeTextureAtlas(const std::string& name, bool dispose) {
  (void)dispose;
  atlases_.erase(name);
}

void AssetManager::removeSound(const std::string& name) {
  sounds_.erase(name);
}

void AssetManager::removeObject(const std::string& name) {
  objects_.erase(name);
  // getKeyframeAnimation asks this cache first and would otherwise still return the animation of
  // the removed object.
  keyframes_.erase(name);
}

}  // namespace vedra
