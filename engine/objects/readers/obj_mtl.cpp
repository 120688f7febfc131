// The MTL material libraries of the OBJ reader: names, diffuse colours, alpha and diffuse textures.
#include <cstdint>

#include "engine/core/files/file.h"
#include "engine/objects/commands/load_failure.h"
#include "engine/objects/material/brush.h"
#include "engine/objects/inspector/field_dump.h"
#include "engine/objects/world/global3d.h"
#include "engine/objects/material/texture.h"
#include "engine/objects/readers/obj_reader.h"
#include "engine/objects/readers/obj_text.h"
#include "platform/debug_log.h"
#include "platform/filesystem.h"
#include "platform/stream.h"

namespace {

void log_obj(const std::string& line) {
  if (TGlobal3D::Log_OBJ) platform::DebugLog(line);
}

void read_colour(TObjMtl& m, std::string_view line) {
  const std::vector<std::string_view> p = obj::pieces(obj::trim(obj::from(line, 3)));
  const float r = obj::piece_float(p, 0) * 255, g = obj::piece_float(p, 1) * 255, b = obj::piece_float(p, 2) * 255;
  m.brush->BrushColor(r, g, b);
  log_obj("MatColor: " + float_text(r) + "," + float_text(g) + "," + float_text(b));
}

void set_alpha(TObjMtl& m, float a) {
  m.brush->BrushAlpha(a);
  log_obj("MatAlpha: " + float_text(a));
}

// Only the file-name part is looked up, in the model's folder.
void read_texture(TObjMtl& m, std::string_view line) {
  const std::string part = platform::StripDir(obj::trim(obj::from(line, 7)));
  const std::string file = File::MatchCase(obj::in_folder(TOBJ::TexturePath, part));
  m.texture = TTexture::LoadTexture(file, TOBJ::override_texflags, nullptr);
  if (!m.texture || m.texture->TextureHeight() < 1) {
    // A file that is there yet gives no texture (no GL context, not an image) is said to be so.
    const std::string why = commands::ImageFailure(file);
    if (why == commands::kNoSuchFile)
      platform::Print("Error: texture file not found - " + file);
    else
      platform::Print("Error: texture not loaded - " + file + ": " + why);
    return;
  }
  m.brush->BrushTexture(m.texture, 0, 0);
  log_obj("MatTexture: " + file);
}

}  // namespace

std::vector<std::shared_ptr<TObjMtl>> TOBJ::ParseMTLLib(const std::string& path) {
  std::vector<std::shared_ptr<TObjMtl>> materials;
  std::unique_ptr<platform::Stream> stream = platform::ReadStream(path);
  if (!stream) {
    platform::Print("Error: invalid .OBJ stream - " + path);
    return materials;
  }
  const std::vector<std::uint8_t> bytes = platform::ReadAllBytes(*stream);
  stream->Close();
  std::shared_ptr<TObjMtl> current;
  bool opacity_given = false;  // the current material has a "d" line
  std::string scratch;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::string_view line = obj::next_line(bytes, pos, scratch);
    const auto key = [&](std::string_view keyword) { return obj::key_is(line, keyword); };
    if (key("newmtl ")) {
      current = std::make_shared<TObjMtl>();
      materials.push_back(current);
      current->name = std::string(obj::trim(obj::from(line, 7)));
      current->brush = TBrush::CreateBrush(255, 255, 255);
      current->brush->BrushFX(0);
      current->brush->SetString(current->brush->name(), current->name);
      log_obj("Matname: " + current->name);
      opacity_given = false;
    }
    if (!current) continue;
    if (key("kd ")) read_colour(*current, line);
    // Exporters write "Tr" as the transparency, one minus the opacity that "d" gives: "Tr 0" is
    // opaque. A material with both is as opaque as its "d" says, in whichever order they stand.
    if (key("d ")) {
      set_alpha(*current, obj::to_float(obj::from(line, 2)));
      opacity_given = true;
    }
    if (key("tr ") && !opacity_given) set_alpha(*current, 1 - obj::to_float(obj::from(line, 2)));
    if (key("map_kd ")) read_texture(*current, line);
  }
  return materials;
}
