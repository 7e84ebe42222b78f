#pragma once
// The base of every entry of the chat list. An entry keeps what it shows (a node or a label),
// builds its pictures and texts when it is first put on the display, and then hides itself: the
// list shows it once it lies in the visible band. The first show may run an entry's own effect
// (a bubble moving in, ticks fading in). UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "view/ChatHost.h"
#include "view/MainView.h"
#include "view/components/chat/entries/IChatListEntry.h"

namespace fw {
class Image;
}

namespace vedra {

class ChatListEntry : public MainView, public IChatListEntry {
 public:
  static constexpr const char* STATUS_SHOWN = "listEntryIsVisible";
  static constexpr const char* STATUS_HIDDEN = "listEntryIsHidden";

  // type: the tag of the entry class; the list finds its anchors by it.
  ChatListEntry(ChatHost& host, std::string type = "default");

  const std::string& type() const { return type_; }

  // IChatListEntry
  void show() override;
  void hide() override;
  void dispose() override;
  const std::string& status() const override { return *status_; }
  void setStatus(const std::string& status) override;
  bool inactiveEntry() const override { return inactive_; }
  void setInactiveEntry(bool inactive) override { inactive_ = inactive; }
  float gap() const override { return gap_; }
  void setGap(float gap) override { gap_ = gap; }

  bool wasShown() const { return shown_; }
  // Gives back what only drawing needs, the photos' pixels and the placed glyphs of its texts,
  // until the entry is shown; it measures as before. The list calls it for the entries of a page
  // that stay outside the visible band.
  void releaseUnseen();
  // The player changed the text size: an entry with text is made again at the new size,
  // silently and with its first-show effect settled; the list then stacks the entries anew.
  virtual void remeasure() {}

 protected:
  // Makes the entry's content; the entry hides itself right after.
  virtual void buildEntry() {}
  // Runs at the first show only.
  virtual void firstShow() {}
  void buildView() final;
  // Makes the entry's content again (nothing happens before it was first built: it is made at
  // the size in force when it is).
  void rebuildEntry();
  // True while rebuildEntry runs: no sound plays and no effect starts.
  bool remeasuring() const { return remeasuring_; }
  // Type sizes: design units times the vertical stage scale and the player's text size.
  float typeSize(float designSize) const {
    return designSize * sy() * static_cast<float>(chat.textScale());
  }

  // Design units to stage units.
  float sx() const { return static_cast<float>(app.stageScaleX()); }
  float sy() const { return static_cast<float>(app.stageScaleY()); }
  float stageWidth() const { return 640 * sx(); }

  // Shows a story photo: once the entry has been on screen, a hidden entry gives the photo's
  // pixels back and takes them again when it is shown, so a long history holds only the photos
  // near the screen. The image keeps its size meanwhile.
  std::shared_ptr<fw::Image> photo(const std::string& texture);

  ChatHost& chat;
  // show() and hide() set the entry's alpha; entries whose alpha the chat view fades (decisions,
  // social choices) turn it off and fade their own parts instead.
  bool showSetsAlpha = true;

 private:
  struct Photo {
    std::shared_ptr<fw::Image> image;
    std::string texture;
  };
  std::vector<Photo> photos_;
  std::string type_;
  // One of the two texts all entries share (a long history holds no copy of them), or
  // otherStatus_ for any other one given.
  const std::string* status_;
  std::string otherStatus_;
  bool inactive_ = false;
  float gap_ = 0;
  bool shown_ = false;
  bool remeasuring_ = false;
};

}  // namespace vedra
