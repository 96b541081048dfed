/*
 * Hands the host the game's description and a factory.
 */
#include "app/app.h"
#include "engine/host/host.h"

int main(int argc, char** argv) {
  eng::HostInfo info = tavimo::host_info();
  info.demo_scenario = "scenarios/demo.scn";
  info.game_commands = {"plugin", "ad_report"};
  // The host's result becomes the exit status.
  return eng::run_host(argc, argv, info, [] { return tavimo::create_app(); });
}
