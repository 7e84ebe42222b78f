#pragma once
// A private D-Bus session for tests: its own dbus-daemon (no service activation, so nothing on
// this machine is started behind the test's back) and, on demand, a small notification server
// that records every notification it is sent (Debian's python3 with python3-dbus and
// python3-gi). Both processes are ended by their pid when the object goes.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace vedra::testsupport {

// A child (by absolute path) whose stdout is a pipe; the first line it prints is read back.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies takes its helpers with it, instead of leaving them to hold its output.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      throw std::runtime_error("cannot start " + argv[0]);
    }
    out_ = fdopen(fds[0], "r");
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::string firstLine() {
    char line[1024] = {0};
    if (!out_ || !fgets(line, sizeof line, out_)) return "";
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

class PrivateSessionBus {
 public:
  explicit PrivateSessionBus(const std::string& dir) : config_(dir + "/session.conf") {
    std::ofstream(config_)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
        << dir << R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    daemon_ = std::make_unique<Child>(std::vector<std::string>{
        "/usr/bin/dbus-daemon", "--config-file=" + config_, "--nofork", "--print-address=1"});
    address_ = daemon_->firstLine();
    if (address_.empty()) throw std::runtime_error("dbus-daemon printed no address");
  }
  const std::string& address() const { return address_; }

 private:
  std::string config_;
  std::unique_ptr<Child> daemon_;
  std::string address_;
};

// Owns org.freedesktop.Notifications on the bus and writes each Notify call to a file.
class NotificationReceiver {
 public:
  // stall: the server records each notification and never answers (a hung desktop).
  NotificationReceiver(const std::string& address, const std::string& file, bool stall = false)
      : file_(file) {
    std::vector<std::string> argv{
        "/usr/bin/python3",
        std::string(VEDRA_TEST_SOURCE_DIR) + "/tests/support/notification_receiver.py", address,
        file};
    if (stall) argv.push_back("--stall");
    child_ = std::make_unique<Child>(argv);
    if (child_->firstLine() != "ready") throw std::runtime_error("the receiver did not start");
  }

  std::vector<nlohmann::json> calls() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    }
    return out;
  }
  // Waits (real time) until count notifications arrived; false after timeoutMs.
  bool waitFor(size_t count, int timeoutMs = 10000) const {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      if (calls().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return calls().size() >= count;
  }

 private:
  std::string file_;
  std::unique_ptr<Child> child_;
};

}  // namespace vedra::testsupport
