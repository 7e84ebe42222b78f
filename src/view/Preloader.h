#pragma once
// The full-screen cover shown while the main pictures and sounds load (at start and after every
// reload): the backdrop `trans2` over the whole stage, the animated chat bubble, and the load's
// progress as a percentage under it. The bubble starts when the preloader is shown and ends
// when it is removed. UI thread only.
#include <memory>
#include <string>

#include "view/MainView.h"

namespace fw {
class Image;
class TextField;
}  // namespace fw

namespace vedra {

class PreLoading;

class Preloader : public MainView {
 public:
  // Where the bubble sits, in design units, and its size.
  static constexpr float BUBBLE_X = 210;
  static constexpr float BUBBLE_Y = 500;
  static constexpr float BUBBLE_SCALE = 0.6f;
  static constexpr float PCT_Y = 700;  // the percentage's top, under the bubble
  static constexpr float PCT_FONT_SIZE = 32;
  static constexpr uint32_t PCT_COLOR = 0xB4C2DE;
  static constexpr const char* PCT_FONT = "HelvLt";

  explicit Preloader(ViewHost& host);

  // The load's progress, 0 to 1 (values outside are clamped).
  void setPct(double fraction);
  void setProgress(double fraction) { setPct(fraction); }
  double pct() const { return pct_; }
  // "42 %": the rounded percentage, as the label shows it.
  std::string pctText() const { return formatPct(pct_); }
  static std::string formatPct(double fraction);

  // Null while the preloader is not on a stage.
  const std::shared_ptr<PreLoading>& preLoading() const { return preLoading_; }
  const std::shared_ptr<fw::TextField>& pctLabel() const { return pctLabel_; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  std::shared_ptr<fw::Image> backdrop_;
  std::shared_ptr<PreLoading> preLoading_;
  std::shared_ptr<fw::TextField> pctLabel_;
  double pct_ = 0;
};

}  // namespace vedra
