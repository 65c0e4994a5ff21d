// config-server: serves configuration documents to the game's remote refresh, for trying a
// configuration before publishing it. Stops on Ctrl-C or SIGTERM.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>

#include "tools/config-server/ConfigServer.h"

int main(int argc, char** argv) {
  CLI::App cli{"Local configuration server: answers GetGBConfig and GetADConfig from <root>/<channel>/"};
  tools::ConfigServerOptions options;
  std::string cert, key;
  cli.add_option("root", options.root, "Folder holding one folder per channel with gbcfg.json and adcfg.json")
      ->required()
      ->check(CLI::ExistingDirectory);
  cli.add_option("--host", options.host, "Address to listen on (plain HTTP: loopback only)")
      ->capture_default_str();
  cli.add_option("--port", options.port, "Port to listen on; 0 picks a free one")->capture_default_str();
  cli.add_option("--cert", cert, "PEM certificate: serve HTTPS")->check(CLI::ExistingFile);
  cli.add_option("--key", key, "PEM private key of the certificate")->check(CLI::ExistingFile);
  CLI11_PARSE(cli, argc, argv);
  if (!cert.empty())
    options.certFile = cert;
  if (!key.empty())
    options.keyFile = key;

  // Signals are taken by sigwait below, not by a handler, so the server threads never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  tools::ConfigServer server(options);
  std::string error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "config-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("config-server: serving %s at %s\n", options.root.string().c_str(), server.baseUrl().c_str());
  std::printf("config-server: run  mirrorshot config refresh --server %s\n", server.baseUrl().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.stop();
  std::printf("config-server: stopped\n");
  return 0;
}
