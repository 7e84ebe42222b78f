#pragma once
// The reference server of the game's API, for development and tests: the three device
// endpoints of the request protocol, the promoted-apps list and the static files of content
// updates. HTTPS with a certificate and key, or plain HTTP on a loopback address only.
// Everything it keeps lies under the data folder:
//   DATA/server.db            installations and events (SQLite)
//   DATA/game.json            game values and promoted apps (optional, see GameValues)
//   DATA/updates/<channel>/   app_update.json and the patch folders
#include <cstddef>
#include <memory>
#include <string>

#include "GameValues.h"
#include "ServerStore.h"
#include "UpdateFiles.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vedra::server {

class ReferenceServer {
 public:
  struct Options {
    std::string dataDir;
    std::string updatesDir;  // content updates (<channel>/...); empty: dataDir/updates
    std::string bind = "127.0.0.1";
    int port = 8080;       // 0: any free port (bind() tells which)
    std::string certFile;  // both set: HTTPS
    std::string keyFile;
    size_t maxBodyBytes = 8192;  // cpp-httplib refuses form bodies beyond 8 KiB in any case
    // Seconds a connection may stay silent (inside a request or between two) before it closes.
    int readTimeoutSeconds = 5;
    // Connections served at once; one worker thread each.
    size_t maxWorkers = 1024;
  };

  // Loads the game values and opens the store; nullptr and why when that fails or the options
  // are unsafe (plain HTTP on an address that is not loopback).
  static std::unique_ptr<ReferenceServer> create(const Options& options, std::string* error);
  ~ReferenceServer();
  ReferenceServer(const ReferenceServer&) = delete;
  ReferenceServer& operator=(const ReferenceServer&) = delete;

  // Binds the socket; the port, or -1.
  int bind();
  // Serves until stop() (thread-safe). False when serving failed.
  bool serve();
  void stop();
  // "http://127.0.0.1:8080/" once bound: the value for the app's URL_LIVE.
  std::string baseUrl() const;

  static bool isLoopback(const std::string& address);

 private:
  ReferenceServer(const Options& options, GameValues values, std::unique_ptr<ServerStore> store,
                  std::unique_ptr<httplib::Server> http);
  void addRoutes();
  static void widenBacklog(int port);
  void saveInfo(const httplib::Request& req, httplib::Response& res);
  void saveEvent(const httplib::Request& req, httplib::Response& res);
  void fetchUnserespiele(const httplib::Request& req, httplib::Response& res);
  void updateFile(const httplib::Request& req, httplib::Response& res);

  Options options_;
  GameValues values_;
  std::unique_ptr<ServerStore> store_;
  UpdateFiles updates_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = -1;
};

}  // namespace vedra::server
