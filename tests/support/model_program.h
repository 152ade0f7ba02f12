// Runs the whole product program on the console model in a child process.
#pragma once

#include "dialogue/dialogue.h"
#include "support/model_run.h"

namespace model {

// The process entry, as the program's own hands over to start-up.
inline void start_product() { product::mainCRTStartup(product::INITFINAL, product::main); }

inline Outcome run_dialogue(const posix_console::Settings& settings,
                            const std::vector<INPUT_RECORD>& keys, void (*before)() = nullptr) {
  return run_on_model(settings, keys, start_product, before);
}

}  // namespace model
