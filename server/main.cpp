// vedra-server: the reference server of the game's API (see ReferenceServer.h).
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <thread>

#include "ReferenceServer.h"
#include "framework/core/Log.h"

// Returns 0 after a stop by signal and 1 when creating, binding or serving fails.
int main(int argc, char** argv) {
  vedra::server::ReferenceServer::Options options;
  CLI::App cli{
      "Reference server of the Vedra API: device reports, events, promoted apps and "
      "content-update files, over HTTPS (--cert/--key) or plain HTTP on loopback."};
  // Each option writes straight into its field of options, so fields not named on the command line
  // keep the defaults from the struct, which capture_default_str also shows in the help.
  cli.add_option("--data", options.dataDir,
                 "Data folder: server.db, game.json and updates/<channel>/ live here")
      ->required();
  cli.add_option("--updates", options.updatesDir,
                 "Folder of the content updates, <channel>/app_update.json and the patch folders "
                 "(default: DATA/updates; the repository's updates/ serves the shipped ones)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--port", options.port, "Port to listen on; 0 picks a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  cli.add_option("--bind", options.bind,
                 "Address to listen on; plain HTTP only on loopback (127.x, ::1, localhost)")
      ->capture_default_str();
  cli.add_option("--cert", options.certFile, "PEM certificate for HTTPS")->check(CLI::ExistingFile);
  cli.add_option("--key", options.keyFile, "PEM private key for HTTPS")->check(CLI::ExistingFile);
  cli.add_option("--max-body", options.maxBodyBytes, "Largest request body in bytes")
      ->capture_default_str()
      ->check(CLI::Range(256, 1 << 20));
  cli.add_option("--read-timeout", options.readTimeoutSeconds,
                 "Seconds a connection may stay silent before it is closed")
      ->capture_default_str()
      ->check(CLI::Range(1, 300));
  cli.add_option("--max-workers", options.maxWorkers,
                 "Connections served at once (one thread each); more wait for a free one")
      ->capture_default_str()
      ->check(CLI::Range(8, 65536));
  // Returns from main by itself on a bad argument or after printing the help, so nothing below
  // runs then.
  CLI11_PARSE(cli, argc, argv);

  // SIGINT and SIGTERM are taken by a thread of their own, so stopping needs no work inside a
  // signal handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the mask of the thread that starts them, so this comes before the server is
  // created and the stopper started. A thread left with these signals unblocked could take one by
  // its default action and end the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string error;
  auto server = vedra::server::ReferenceServer::create(options, &error);
  if (!server) {
    std::cerr << "vedra-server: " << error << "\n";
    return 1;
  }
  // Binding is separate from serving so that the address printed next is already bound, with the
  // real port when 0 was asked for.
  if (server->bind() < 0) {
    std::cerr << "vedra-server: cannot listen on " << options.bind << ":" << options.port << "\n";
    return 1;
  }
  std::cout << "vedra-server listening on " << server->baseUrl() << std::endl;

  // Captures locals of main by reference; the join below keeps them alive for as long as this
  // thread uses them.
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    fw::Log::info("vedra-server: stopping");
    server->stop();
  });
  const bool served = server->serve();
  // Served to the end by a signal, or failed: either way the stopper must not outlive main.
  if (!served) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return served ? 0 : 1;
}
