#pragma once
// Runs the real vedra-server binary as a child process on a free loopback port and reads the
// address it prints; SIGTERM and a wait when the test is done.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vedra::servertest {

class ServerProcess {
 public:
  // Arguments after the binary's name; "--port 0" is added unless a port is given.
  explicit ServerProcess(std::vector<std::string> args) {
    bool hasPort = false;
    for (const std::string& a : args) hasPort = hasPort || a == "--port";
    if (!hasPort) args.insert(args.end(), {"--port", "0"});
    // Built before the fork: the child of a threaded process may only make plain system calls.
    std::string bin = VEDRA_SERVER_BIN;
    std::vector<char*> argv;
    argv.push_back(bin.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      ::close(out[0]);
      ::close(err[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = ::fdopen(out[0], "r");
    stderrFd_ = err[0];
    reader_ = std::thread([this] {
      char buffer[1024];
      ssize_t n;
      while ((n = ::read(stderrFd_, buffer, sizeof buffer)) > 0) {
        std::lock_guard lock(mutex_);
        errors_.append(buffer, static_cast<size_t>(n));
      }
    });
    // The first line says where it listens; end of file means it gave up.
    char line[512];
    if (stdout_ && std::fgets(line, sizeof line, stdout_)) {
      std::string text(line);
      const std::string marker = "listening on ";
      auto at = text.find(marker);
      if (at != std::string::npos) {
        base_ = text.substr(at + marker.size());
        while (!base_.empty() && (base_.back() == '\n' || base_.back() == '\r')) base_.pop_back();
      }
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      wait();
    }
    if (reader_.joinable()) reader_.join();
    if (stdout_) std::fclose(stdout_);
    if (stderrFd_ >= 0) ::close(stderrFd_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool listening() const { return !base_.empty(); }
  // "http://127.0.0.1:PORT/"
  const std::string& base() const { return base_; }
  std::string hostPort() const {
    auto begin = base_.find("://") + 3;
    return base_.substr(begin, base_.size() - begin - 1);
  }
  int port() const { return std::stoi(base_.substr(base_.rfind(':') + 1)); }

  // Waits for the process to end; its exit code (-1 when killed by a signal).
  int wait() {
    if (exited_) return code_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code_;
  }
  // Everything written to stderr so far; after wait(), all of it.
  std::string errors() {
    if (exited_ && reader_.joinable()) reader_.join();
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  pid_t pid_ = -1;
  FILE* stdout_ = nullptr;
  int stderrFd_ = -1;
  std::string base_;
  bool exited_ = false;
  int code_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::string errors_;
};

}  // namespace vedra::servertest
