// The scene inspector: keypad stepping through an entity's subtree with its selection marked in
// the scene and pages of facts printed as GL text; the GL text functions and the debug module's
// start-up.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TCamera;
class TEntity;
class TMesh;
class TSurface;

class TDebug {
 public:
  static int cno;        // selected node: 0 the inspected entity, n its n-th descendant (pre-order)
  static int surf_no;    // selected surface of a selected mesh, from 1; 0 for no mesh
  static int info;       // page 1 to 5
  static int show_ents;  // whether the bounding sphere and the surface overlay are shown
  static std::shared_ptr<TMesh> bounding_sphere;
  static std::shared_ptr<TMesh> debug_mesh;
  static std::shared_ptr<TSurface> debug_surf;
  static std::shared_ptr<TMesh> marker;  // not used

  // Where the keypad is read: key hits since the last read, by key code (the platform's polled
  // input unless a test puts its own reader here).
  static std::function<int(int key)> key_hit;
  // Told every GL text line as it is drawn (x, y, text); empty unless a test watches the pages.
  static std::function<void(int x, int y, const std::string& text)> text_seen;

  // One frame of the inspector over the entity, with the markers drawn through the camera when it
  // is not Null; returns the selected node (Null for Null).
  static std::shared_ptr<TEntity> DebugEntity(const std::shared_ptr<TEntity>& ent,
                                              const std::shared_ptr<TCamera>& cam);
  // Counts of the entity kinds, as GL text.
  static int DebugWorld();

  // The steps of DebugEntity.
  static int UpdateBoundingSphere(const std::shared_ptr<TEntity>& ent);
  static int UpdateSurface(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TSurface>& surf);
  static int UpdateMarker(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);
  static int EntityInfo1(const std::shared_ptr<TEntity>& ent);
  static int EntityInfo2(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TSurface>& surf);
  static int EntityInfo3(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TSurface>& surf);
  static int EntityInfo4(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);

  // The most triangles the overlay copies: three vertices each must fit the 16-bit indices.
  static constexpr int kOverlayTriangles = 21845;
};

// GL text in the settings' text colour at x 0 (DebugTextLine) or x, y pixels from the top-left
// corner of the viewport; the GL state is left as it was found.
int DebugTextLine(int y, const std::string& text);
int DebugTextAt(int x, int y, const std::string& text);
// 2D-module text with a black shadow one pixel down and right; the 2D colour stays as it was.
int DrawShadowText(const std::string& text, float x, float y);
// The text colour of the GL text, 0-255 each.
int SetTextColor3D(int red, int green, int blue);
// "X" at the projected centre of the entity's mesh bounds and "O" at its projected position.
int DrawEntityMarkers(const std::shared_ptr<TEntity>& ent, const std::shared_ptr<TCamera>& cam);
// Starts the engine's modules and the image loaders and sets the inspector's statics; runs once.
int InitDebugModule();
