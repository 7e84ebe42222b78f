#pragma once
// The checks that need the whole story: labels given twice, references that name nothing,
// nodes no path reaches, dead ends, the start node, the chat types' active flag, placeholders
// of unknown variables. Errors would ship a broken story; warnings are likely mistakes.
#include "Diagnostics.h"
#include "Story.h"
#include "StoryIds.h"

namespace vedra::story {

class StoryChecker {
 public:
  StoryChecker(const Story& story, const StoryIds& ids, Diagnostics& diagnostics)
      : story_(story), ids_(ids), diag_(diagnostics) {}

  void run();

 private:
  void checkDuplicates();
  void checkReferences();
  void checkStart();
  void checkReachable();
  void checkShapes();
  void checkSiblings();
  void checkChatTypes();
  void checkVariables();

  const Story& story_;
  const StoryIds& ids_;
  Diagnostics& diag_;
};

}  // namespace vedra::story
