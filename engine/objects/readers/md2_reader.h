// The object layer's MD2 reader: a vertex-animated model read from a stream into one mesh and its
// animation surface, through the handles.
#pragma once

#include <memory>
#include <string>

#include "engine/core/readers/md2_format.h"

namespace platform {
class Stream;
}

class TEntity;
class TMesh;

class TMD2 {
 public:
  // The format's normal table, x, y, z an entry (the one table both readers use).
  static constexpr const float* md2_anorms = md2::kNormals;

  // The model at url under parent; Null with a message when it does not open or is no MD2 file,
  // and Null for a file that ends before its tables do.
  static std::shared_ptr<TMesh> LoadMD2(const std::string& url, const std::shared_ptr<TEntity>& parent = nullptr);
  // The same on an open stream, which is left open; a file that ends before its tables do raises
  // platform::StreamReadException.
  static std::shared_ptr<TMesh> LoadMD2FromStream(platform::Stream& stream, const std::string& url,
                                                  const std::shared_ptr<TEntity>& parent = nullptr);
};

// Reads the model whose magic the caller has just read from stream; offsets count from the start
// of the stream. A version other than 8 is logged and read anyway. Null, with nothing made, for a
// count or index the file cannot mean; platform::StreamReadException for a table past the end.
std::shared_ptr<TMesh> ReadMD2Stream(platform::Stream& stream, const std::shared_ptr<TEntity>& parent);
