#pragma once
// The bar above the chat: the contact's picture, name and online line. The balance widget, the
// battery and the menu button come with the header work.
#include <memory>
#include <string>

#include "control/IHeader.h"
#include "view/MainView.h"

namespace fw {
class TextField;
}

namespace vedra {

class Header : public MainView, public IHeader {
 public:
  static constexpr float HEIGHT = 107;  // design units

  Header(ViewHost& host, std::string contactName);
  void setStatusLine(const std::string& text, bool online);
  // IHeader
  void setStatus(const std::string& text, bool busy) override;
  void setBatteryState(const std::string& state) override { battery_ = state; }
  void fadeTo(double alpha, double seconds) override;

 protected:
  void buildView() override;
  void dropView() override;

 private:
  std::string contactName_;
  std::string statusText_;
  bool online_ = false;
  std::string battery_;
  std::shared_ptr<fw::TextField> status_;
};

}  // namespace vedra
