// Fuzz target of the object layer's MD2 reader: each input is read from a memory stream, as the
// loader chain hands it over after the magic; whatever loads is freed again.
#include <cstdint>
#include <vector>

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
  start_once();
  platform::MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    TMD2::LoadMD2FromStream(stream, "input.md2", nullptr);
  } catch (const platform::StreamException&) {
  }
  for (Entity* root = Global::root_ent; root->CountChildren() > 0;) root->GetChild(root->CountChildren())->FreeEntity();
  return 0;
}
