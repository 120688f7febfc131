// TMaterial: the handle over a 3D texture whose depth slices are the frames of one image; shader
// materials and voxel sprites sample it. It carries only its core record.
#pragma once

#include <memory>
#include <string>

#include "engine/objects/material/texture.h"

class TMaterial : public TTexture {
 public:
  static std::shared_ptr<TMaterial> New();
  // A 3D texture from the frames of one image, or Null when none could be made. Its handle binds no
  // fields and joins no list: it is reached through its record alone.
  static std::shared_ptr<TMaterial> LoadMaterial(const std::string& url, int flags, int frame_width,
                                                 int frame_height, int first_frame, int frame_count);
  // The record's handle: the one it has, when that is a material handle, else a new one; Null for null.
  static std::shared_ptr<TMaterial> CreateObject(Texture* instance);
};
