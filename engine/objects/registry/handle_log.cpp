// Handle creation and deletion lines, written only while their switch is on.
#include "engine/objects/registry/handle_log.h"

#include "engine/objects/world/global3d.h"
#include "platform/debug_log.h"

void log_handle_new(const char* line) {
  if (TGlobal3D::Log_New) platform::DebugLog(line);
}

void log_handle_del(const char* line) {
  if (TGlobal3D::Log_Del) platform::DebugLog(line);
}
