// Fuzz target of the object layer's MD2 reader: each input is read from a memory stream, as the
// loader chain hands it over after the magic; whatever loads is freed again.
#include <cstdint>
#include <vector>

#include "engine/core/readers/md2_format.h"
#include "engine/core/readers/reader_threads.h"
#include "engine/core/scene/global.h"
#include "engine/core/scene/pivot.h"
#include "engine/objects/tarnel.h"
#include "engine/objects/readers/md2_reader.h"
#include "platform/stream.h"

namespace {

void start_once() {
  static const bool started = [] {
    InitEngineModule();
    TGlobal3D::InitGlobals();
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An input of odd length has its frame stores written on three threads however few its rows, so
  // that both roads are fuzzed.
  const bool threads = size % 2 == 1;
  md2::SetThreadRows(threads ? 1 : 0, 1);
  reader_threads::SetMost(threads ? 3 : 0);
  start_once();
  platform::MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    TMD2::LoadMD2FromStream(stream, "input.md2", nullptr);
  } catch (const platform::StreamException&) {
  }
  for (Entity* root = Global::root_ent; root->CountChildren() > 0;) root->GetChild(root->CountChildren())->FreeEntity();
  return 0;
}
