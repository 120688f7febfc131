// The mesh-loader chain: loaders asked newest first for a model, and the two loaders of the engine
// (the object layer's readers and the core's), which the model-loading commands read through.
#pragma once

#include <memory>
#include <string>

namespace platform {
class Stream;
}

class TEntity;
class TMesh;

// One loader of the chain. Constructing a loader puts it at the head of the chain; destroying it
// takes it out again, so the chain never points at a loader that is gone.
class TMeshLoader {
 public:
  TMeshLoader* _succ = nullptr;  // the next loader asked, Null for the last

  TMeshLoader();
  TMeshLoader(const TMeshLoader&) = delete;
  TMeshLoader& operator=(const TMeshLoader&) = delete;
  virtual ~TMeshLoader();

  // 1 when extension (in any letter case) is one this loader reads.
  virtual int CanLoadMesh(const std::string& extension) = 0;
  // The model at the stream's position as one mesh, or Null.
  virtual std::shared_ptr<TMesh> LoadMesh(platform::Stream& stream, const std::string& url,
                                          const std::shared_ptr<TEntity>& parent, int flags) = 0;
  // The model with its hierarchy under parent; its root mesh, or Null.
  virtual std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                              const std::shared_ptr<TEntity>& parent, int flags) = 0;

  // The loader asked first, Null while there is none.
  static TMeshLoader* Head();

  // The model at url from the first loader of the chain that gives one, each asked through call
  // (LoadMesh or LoadAnimMesh) from the stream's start; Null when the file does not open or no
  // loader reads it.
  using Call = std::shared_ptr<TMesh> (TMeshLoader::*)(platform::Stream&, const std::string&,
                                                       const std::shared_ptr<TEntity>&, int);
  static std::shared_ptr<TMesh> ReadChain(const std::string& url, const std::shared_ptr<TEntity>& parent, int flags,
                                          Call call);
};

// Reads with the object layer's own readers, chosen by the url's extension as written.
class TMeshLoaderObjects : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;
  std::shared_ptr<TMesh> LoadMesh(platform::Stream& stream, const std::string& url,
                                  const std::shared_ptr<TEntity>& parent, int flags) override;
  std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                      const std::shared_ptr<TEntity>& parent, int flags) override;
};

// Hands the file name to the core, whose readers open the file themselves.
class TMeshLoaderTarnel : public TMeshLoader {
 public:
  int CanLoadMesh(const std::string& extension) override;
  std::shared_ptr<TMesh> LoadMesh(platform::Stream& stream, const std::string& url,
                                  const std::shared_ptr<TEntity>& parent, int flags) override;
  std::shared_ptr<TMesh> LoadAnimMesh(platform::Stream& stream, const std::string& url,
                                      const std::shared_ptr<TEntity>& parent, int flags) override;
};

// An MD2 model under parent whatever the url's extension, past the chain; Null when the file does not
// open or is no MD2 model.
std::shared_ptr<TMesh> ReadMD2File(const std::string& url, const std::shared_ptr<TEntity>& parent);

// Builds the engine's chain once: the core's loader, then the object layer's, which is asked first.
void RegisterMeshLoaders();

