#pragma once
// What the chat list asks of every entry: to be shown while it lies in the visible band and
// hidden outside it, its status, whether the re-layout skips it, and the space above it.
#include <string>

namespace vedra {

class IChatListEntry {
 public:
  virtual ~IChatListEntry() = default;

  // The list found the entry inside the visible band.
  virtual void show() = 0;
  // The entry left the band.
  virtual void hide() = 0;
  // Lets go of the entry's pictures, texts and animations.
  virtual void dispose() = 0;
  // The last of "listEntryIsVisible" and "listEntryIsHidden".
  virtual const std::string& status() const = 0;
  virtual void setStatus(const std::string& status) = 0;
  // An inactive entry is skipped by the re-layout.
  virtual bool inactiveEntry() const = 0;
  virtual void setInactiveEntry(bool inactive) = 0;
  // Space above the entry, in stage units.
  virtual float gap() const = 0;
  virtual void setGap(float gap) = 0;
};

}  // namespace vedra
