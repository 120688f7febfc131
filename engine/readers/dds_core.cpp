// The core DDS image: its lifetime now; reading and uploading come with the reader code.
#include "engine/readers/dds_core.h"

DDS* DDS::LoadDDS(const std::string&, int, unsigned char*) { return nullptr; }

bool DDS::IsCompressed(const DDS*) { return false; }

void DDS::TextureParameters(const DDS*, int) {}

void DDS::UploadTexture2D(const DDS*, int) {}

void DDS::UploadTextureSubImage2D(const DDS*, int, int, int, int, unsigned char*, int, unsigned int, int) {}

void DDS::UploadTextureCubeMap(const DDS*) {}

void DDS::FreeDDS(DDS* image, int free_buffer) {
  if (!image) return;
  if (free_buffer) delete[] image->buffer;
  delete image;
}
