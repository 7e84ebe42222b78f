/*
 * Stands in for the player and keeps the transcript: a view reports what it shows, a line is
 * written, and when a seed makes the autoplay play, the view's close or answer is called back
 * after READ_MS. ended_ marks that the run is over, so that its end is announced once. Delayed
 * calls go through after(), whose lifetime guard drops them once this object is gone. Without a
 * seed the same reports still write their lines, but nothing is called back.
 */
#include "control/Autoplay.h"

#include <ctime>

#include "model/LanguageModel.h"

namespace vedra {
namespace {

Autoplay* g_autoplay = nullptr;

// A missing side counts as left and any value other than "left" as right, so the result is one of
// two transcript kinds.
std::string side(const NodePtr& node) {
  const std::string where = node->text("side");
  return where.empty() || where == "left" ? "left" : "right";
}

}  // namespace

Autoplay* Autoplay::active() {
  return g_autoplay;
}

Autoplay::Autoplay(fw::EventLoop& loop, Options options)
    : loop_(loop), options_(std::move(options)), random_(options_.seed.value_or(1)) {
  if (!options_.transcriptFile.empty()) {
    transcript_.open(options_.transcriptFile, std::ios::app);
  }
  g_autoplay = this;
}

Autoplay::~Autoplay() {
  // A later instance may have taken over the pointer; only the one still registered clears it.
  if (g_autoplay == this) g_autoplay = nullptr;
}

std::string Autoplay::formatTime(int64_t epochMs) {
  std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &utc);
  return when;
}

std::string Autoplay::formatLine(int64_t epochMs, const std::string& kind,
                                 const std::string& text) {
  std::string padded = kind;
  // The max keeps a kind longer than six from being cut: "ui" gains four spaces, "screen" none.
  padded.resize(std::max<size_t>(padded.size(), 6), ' ');
  std::string body = text;
  for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at)) {
    body.replace(at, 1, " / ");  // one line per shown node
  }
  return formatTime(epochMs) + " " + padded + " " + body;
}

void Autoplay::line(const std::string& kind, const std::string& text) {
  if (!transcript_.is_open()) return;
  // Flushed line by line: a game killed at any moment keeps every line it wrote.
  transcript_ << formatLine(loop_.clock().epochMs(), kind, text) << std::endl;
}

std::string Autoplay::textOf(const NodePtr& node, const std::string& field) const {
  const std::string id = node->text(field);
  return lang_ ? lang_->getLang(id) : id;
}

void Autoplay::nodeShown(const NodePtr& node) {
  if (!node) return;
  const std::string& type = node->type;
  if (type == Node::TEXT) {
    line("left", textOf(node, "text_id"));
  } else if (type == Node::TEXTUSER) {
    line("right", textOf(node, "text_id"));
  } else if (type == Node::START) {
    line("screen", textOf(node, "text_id"));
  } else if (type == Node::IMAGE) {
    line(side(node), "[picture " + node->text("filename") + "]");
  } else if (type == Node::SOCIAL) {
    line("screen", "[share or rate]");
  }
}

void Autoplay::decisionsOffered(const NodeList& offered) {
  std::string ids;
  for (const NodePtr& node : offered) {
    ids += (ids.empty() ? "" : ",") + std::to_string(node->id) + "@" + std::to_string(node->sort);
  }
  line("ui", "offered " + ids);
}

size_t Autoplay::chooseDecision(const NodeList& offered) {
  // An empty offer takes no draw, so it does not shift the seed's later choices.
  if (offered.empty()) return 0;
  // Drawn for every decision, a single one too: the same draws as the play tool's.
  return std::uniform_int_distribution<size_t>(0, offered.size() - 1)(random_);
}

std::string Autoplay::nextInput() {
  // With the inputs Eva and 1234 the calls return Eva, then 1234, then options_.name from there
  // on.
  return inputsTyped_ < options_.inputs.size() ? options_.inputs[inputsTyped_++] : options_.name;
}

// Stays true when asked again about the same stop, so that the caller still does not answer, while
// the line and onEnd happen once. A wait of 59999 ms is too short to stop at, 60000 is enough.
bool Autoplay::stopsAt(const std::string& kind, int64_t waitMs) {
  constexpr int64_t LONG_WAIT_MS = 60000;
  if (!playing() || options_.stopAt != kind || (kind == "wait" && waitMs < LONG_WAIT_MS)) {
    return false;
  }
  if (!ended_) {
    ended_ = true;
    line("ui", "stopped at the " + kind);
    if (options_.onEnd) options_.onEnd();
  }
  return true;
}

void Autoplay::after(int64_t ms, std::function<void()> fn) {
  loop_.setTimeout(ms, lifetime_.wrap(std::move(fn)));
}

// A null node leaves no line, yet its view is still closed.
void Autoplay::overlayOpened(const NodePtr& node, std::function<void()> close) {
  if (node) {
    if (node->is(Node::PICTURESERIES)) {
      line("screen", "[picture series " + node->text("prefix") + "]");
    } else {
      line("screen", textOf(node, "text_id"));  // a typewriter page, a fading text
    }
  }
  if (playing() && close) after(READ_MS, std::move(close));
}

void Autoplay::screenOpened(const std::string& name, std::function<void()> close) {
  line("ui", name);
  if (playing() && close) after(READ_MS, std::move(close));
}

void Autoplay::gameOverShown(const NodePtr& node, std::function<void()> close) {
  line("screen", "[game over]");
  // The stop is asked for before close is scheduled, so that stopping at "gameover" leaves the
  // screen unanswered.
  if (!playing() || ended_ || stopsAt("gameover")) return;
  if (close) {
    after(READ_MS, std::move(close));
    return;
  }
  end("game over at node " + std::to_string(node ? node->id : 0));
}

void Autoplay::storyEnded() {
  line("screen", "[the end]");
  if (playing() && !ended_) end("the end of the story");
}

void Autoplay::end(const std::string& why) {
  // Set before the READ_MS pause, so that another end reported meanwhile does not schedule onEnd
  // again.
  ended_ = true;
  line("ui", why);
  if (options_.onEnd) after(READ_MS, options_.onEnd);
}

void Autoplay::popupShown(const std::string& text, const std::string& title,
                          const std::string& mode, std::function<void(bool)> answer) {
  if (mode != "choice") line("screen", "[" + title + "] " + text);
  if (!playing() || !answer) return;
  const bool yes = mode != "choice";
  after(READ_MS, [answer = std::move(answer), yes] { answer(yes); });
}

}  // namespace vedra
