// Commands the demos call that the program interface does not offer yet, as thin wrappers over the
// handle methods with the interface's own signatures; each goes when the interface gains it.
#pragma once

#include <memory>
#include <string>

#include "engine/objects/tarnel.h"

// Gives demo code shaders, textures, meshes and the display size as free functions over shared
// handles, with no state of its own. A shader built from strings goes through several of them:
// create the shader, create its vertex and fragment objects, attach both, then link, since OpenGL
// links what is attached at that moment. The default arguments stand here and not in the
// definitions, so a changed default takes effect when the callers are compiled again.
std::shared_ptr<TShader> CreateShaderMaterial(const std::string& name);
std::shared_ptr<TShader> LoadShader(const std::string& name, const std::string& vert_file,
                                    const std::string& frag_file);
int LinkShader(const std::shared_ptr<TShader>& shader);
std::shared_ptr<TShaderObject> CreateVertShaderString(const std::shared_ptr<TShader>& shader, const std::string& source);
std::shared_ptr<TShaderObject> CreateFragShaderString(const std::shared_ptr<TShader>& shader, const std::string& source);
int AttachVertShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& object);
int AttachFragShader(const std::shared_ptr<TShader>& shader, const std::shared_ptr<TShaderObject>& object);
int ShadeEntity(const Ent& ent, const std::shared_ptr<TShader>& shader);
Tex ShaderTexture(const std::shared_ptr<TShader>& shader, const Tex& tex, const std::string& name, int unit);
int SetFloat(const std::shared_ptr<TShader>& shader, const std::string& name, float v1);
int SetFloat2(const std::shared_ptr<TShader>& shader, const std::string& name, float v1, float v2);
int SetFloat3(const std::shared_ptr<TShader>& shader, const std::string& name, float v1, float v2, float v3);
int SetInteger(const std::shared_ptr<TShader>& shader, const std::string& name, int v1);
// Takes a variable by non-const reference, so a literal or temporary does not compile; use
// SetFloat for a plain value. A bound variable must outlive the shader's use of it.
int UseFloat(const std::shared_ptr<TShader>& shader, const std::string& name, float& v1);
int UseInteger(const std::shared_ptr<TShader>& shader, const std::string& name, int& v1);

// A caller that wants more than one frame has to give flags as well, because frames comes last.
Tex CreateTexture(int width, int height, int flags = 9, int frames = 1);
int TextureWidth(const Tex& tex);
int TextureHeight(const Tex& tex);
// The buffer's size is not passed, so the caller must provide enough room for the frame's texels.
int TexToBuffer(const Tex& tex, unsigned char* buffer, int frame = 0);

std::shared_ptr<TMesh> CreateCube(const Ent& parent = nullptr);
std::shared_ptr<TSprite> CreateSprite(const Ent& parent = nullptr);
std::shared_ptr<TMesh> CopyMesh(const std::shared_ptr<TMesh>& mesh, const Ent& parent = nullptr);
int FitMesh(const std::shared_ptr<TMesh>& mesh, float x, float y, float z, float width, float height, float depth,
            int uniform = 0);
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& file, const Ent& parent = nullptr);

int SetDisplaySize(int width, int height);
