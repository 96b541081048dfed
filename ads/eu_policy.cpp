/*
 * Shows an alert at start-up until a stored flag says it was closed. show() reads the flag through
 * load_eu_privacy() and goes on only when it is 1. Closing writes 0; asking for details leaves the
 * file alone, so the alert comes back at the next start.
 */
#include "ads/eu_policy.h"

#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "shell/load_save.h"
#include "shell/settings.h"
#include "shell/utils.h"
#include "ui/parental_gate.h"

namespace tavimo::eu_policy {

namespace {

// Kept untranslated here; message() translates at the call, when App::start() has already loaded
// the catalogue.
constexpr const char* kCoppaMessage = eng::N_(
    "We use device identifiers to deliver ads. We also share such identifiers and other information from your "
    "device with our advertising partners.");
constexpr const char* kFullMessage = eng::N_(
    "We use device identifiers to personalise content and ads, to provide social media features and to analyse "
    "our traffic. We also share such identifiers and other information from your device with our social media, "
    "advertising and analytics partners.");

}  // namespace

std::string message() { return eng::tr(settings().coppa ? kCoppaMessage : kFullMessage); }

std::string details_url() { return settings().privacy_site + "/eu-policy.shtml"; }

int load_eu_privacy() {
  if (!fileExists(kPolicyFile)) return 1;
  auto record = Load(kPolicyFile);
  // A damaged file, or a number out of range, counts as a notice not yet closed.
  if (!record || !record->is_object() || !record->contains("is_first_run")) return 1;
  return saved_int((*record)["is_first_run"]).value_or(1);
}

void show() {
  if (settings().debug) debug_print("EU POLICY: -- show eu_policy");
  if (load_eu_privacy() != 1) return;
  // The index counts from 1 in the order of the labels. An index other than 1 or 2 stores nothing,
  // so the notice stays due.
  eng::engine().show_alert(eng::tr("Notice"), message(), {eng::tr("Close message"), eng::tr("See details")}, [](int index) {
    if (index == 1)
      Save({{"is_first_run", 0}}, kPolicyFile);
    else if (index == 2)  // the page leaves the app: behind the gate
      parental_gate::show_dialog(
          parental_gate::DialogOptions{.success_callback = [] { eng::engine().system.open_url(details_url()); }});
  });
}

}  // namespace tavimo::eu_policy
