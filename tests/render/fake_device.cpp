// fake_device.cpp -- the device layer's functions natively, for the tests of the 2D drawing.
#include "tests/render/fake_device.h"
#include <algorithm>
#include <map>
#include <memory>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Logs the renderer's device calls as text and keeps just enough state to show what a draw would
// have used. The maps hold buffer and texture memory by object address, and the variables after
// them hold what was last set. draw_prim joins these into one FakeDraw, so the shader, texture and
// stream 0 must be set before it. With fake.recording off, the log and the draws stay empty while
// memory and bindings still work.
FakeDevice fake;
int d3d_wd = 640, d3d_ht = 480;

namespace
{
struct Bytes
{
  std::vector<uint8_t> data;
};
std::map<const VertexBuffer *, Bytes> vb_memory;
std::map<const Texture *, std::vector<uint32_t>> texture_memory;
// A declaration handed out is the address of one of these inner vectors. The unique_ptr keeps that
// address fixed while the outer vector grows.
std::vector<std::unique_ptr<std::vector<VsdElement>>> vdecls;
VertexBuffer *stream0;
int stream0_stride;
const Shader *bound_shader;
const Texture *bound_texture;

void log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void log(const char *fmt, ...)
{
  // Returning before the formatting keeps its cost out of benchmarks.
  if (!fake.recording)
    return;
  char line[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  fake.calls.push_back(line);
}

const char *name_of(const Shader *s) { return s ? s->file : "null"; }
} // namespace

// Bindings and constants outlive this: a draw made after it still reports the shader, texture and
// stream set before.
void fake_reset()
{
  fake.calls.clear();
  fake.draws.clear();
}

// A bare function name can match more than one function: "set_texture" also finds
// set_texture_filter and set_texture_address, while "set_texture " with the space finds just the
// first.
std::vector<std::string> fake_calls(const char *prefix)
{
  std::vector<std::string> r;
  for (const std::string &c : fake.calls)
    if (c.compare(0, strlen(prefix), prefix) == 0)
      r.push_back(c);
  return r;
}

// The pointer holds until release_texture, as the pixels are never resized after creation.
const uint32_t *fake_texture_pixels(const Texture *tex) { return texture_memory[tex].data(); }

VertexBuffer *create_vb(int size, int flags)
{
  VertexBuffer *vb = new VertexBuffer{nullptr, size, flags, true};
  vb_memory[vb].data.assign(size_t(size), 0);
  log("create_vb %d", size);
  return vb;
}

void release_vb(VertexBuffer *vb)
{
  if (!vb)
    return;
  log("release_vb");
  vb_memory.erase(vb);
  delete vb;
}

void *lock_vb(VertexBuffer *vb, int offset, int size)
{
  log("lock_vb %d %d", offset, size);
  std::vector<uint8_t> &m = vb_memory[vb].data;
  if (fake.recording)
    memset(m.data(), 0xCD, m.size()); // discarded: nothing of the last contents may be read
  return m.data() + offset;
}

void unlock_vb(VertexBuffer *) { log("unlock_vb"); }

void set_vb(int stream, VertexBuffer *vb, int offset, int stride)
{
  log("set_vb %d %d %d", stream, offset, stride);
  if (stream == 0)
  {
    stream0 = vb;
    stream0_stride = stride;
  }
}

// Copies the vertices at once, because the next lock_vb fills the buffer with 0xCD. Two triangles
// with a stride of 20 take 3 * 2 * 20 = 120 bytes, clamped to the size of the buffer.
void draw_prim(int prim_type, int start_vertex, int prim_count)
{
  log("draw_prim %d %d %d", prim_type, start_vertex, prim_count);
  if (!fake.recording)
    return;
  int per = prim_type == 4 ? 3 : prim_type == 2 ? 2 : 1;
  // Shader and texture are kept as plain pointers, so a test must read through them before they
  // are destroyed; after that they no longer point to an object.
  FakeDraw d{prim_type, prim_count, stream0_stride, bound_shader, bound_texture, {}};
  const std::vector<uint8_t> &m = vb_memory[stream0].data;
  size_t bytes = size_t(per) * size_t(prim_count) * size_t(stream0_stride);
  d.vertices.assign(m.begin(), m.begin() + (long)std::min(bytes, m.size()));
  fake.draws.push_back(d);
}

// Leaves a line in the log but no FakeDraw, so tests of indexed drawing have only the arguments to
// check.
void draw_indexed(int prim_type, int base_vertex, int min_index, int num_verts, int start_index, int prim_count)
{
  log("draw_indexed %d %d %d %d %d %d", prim_type, base_vertex, min_index, num_verts, start_index, prim_count);
}

void set_instancing(int count) { log("set_instancing %d", count); }
void set_back_buffer_rt() { log("set_back_buffer_rt"); }
void clear_view_color(D3dColor color) { log("clear_view_color %08X", color.u); }
void present_splash_frame() { log("present_splash_frame"); }
void set_blend_none() { log("set_blend_none"); }
void set_blend_alpha() { log("set_blend_alpha"); }
void set_blend_prealpha() { log("set_blend_prealpha"); }
void set_atest(int ref) { log("set_atest %d", ref); }
void set_cull_mode(int cull) { log("set_cull_mode %d", cull); }
void set_zenable(bool on) { log("set_zenable %d", on); }
void set_zwrite(bool on) { log("set_zwrite %d", on); }

Texture *create_managed_texture(int width, int height)
{
  Texture *t = new Texture{nullptr, width, height, 1, 0, 0, 1, true};
  texture_memory[t].assign(size_t(width) * size_t(height), 0);
  log("create_managed_texture %d %d", width, height);
  return t;
}

void release_texture(Texture *tex)
{
  if (!tex)
    return;
  log("release_texture");
  texture_memory.erase(tex);
  delete tex;
}

void *lock_texture(Texture *tex, int &pitch, bool)
{
  pitch = tex->width * 4;
  return texture_memory[tex].data();
}

void unlock_texture(Texture *) {}

void set_texture(int stage, Texture *tex)
{
  log("set_texture %d %s", stage, tex ? "tex" : "null");
  // Only stage 0 reaches FakeDraw::texture; other stages show in the log alone.
  if (stage == 0)
    bound_texture = tex;
}

void set_texture_filter(int stage, bool linear) { log("set_texture_filter %d %d", stage, linear); }
void set_texture_address(int stage, int u, int v, int w) { log("set_texture_address %d %d %d %d", stage, u, v, w); }

Texture *get_texture(const char *name, bool)
{
  // A missing name returns before the log, so a failed lookup leaves no call behind. A found one
  // yields a new 256 by 256 object at each call, even for the same name, and has no pixels in
  // texture_memory.
  for (const std::string &m : fake.missingTextures)
    if (m == name)
      return nullptr;
  log("get_texture %s", name);
  return new Texture{nullptr, 256, 256, 1, 0, 0, 1, true};
}

void free_texture(Texture *tex)
{
  log("free_texture");
  delete tex;
}

// Equal lists give the same pointer, so callers can compare declarations by address. The result is
// really a vector in disguise and must not be used as a Direct3D object.
IDirect3DVertexDeclaration9 *get_vdecl(const VsdElement *list)
{
  int n = 0;
  while (list[n].stream != 0xFF)
    n++;
  for (auto &d : vdecls)
    if (int(d->size()) == n && memcmp(d->data(), list, size_t(n) * sizeof(VsdElement)) == 0)
      return (IDirect3DVertexDeclaration9 *)d.get();
  vdecls.emplace_back(new std::vector<VsdElement>(list, list + n));
  return (IDirect3DVertexDeclaration9 *)vdecls.back().get();
}

void set_vdecl(IDirect3DVertexDeclaration9 *decl) { log("set_vdecl %s", decl ? "decl" : "null"); }

Shader *create_shader(const char *file, const char *)
{
  Shader *s = new Shader();
  snprintf(s->file, sizeof s->file, "%s", file);
  s->refcount = 1;
  log("create_shader %s", file);
  return s;
}

void destroy_shader(Shader *s)
{
  if (!s)
    return;
  log("destroy_shader %s", s->file);
  delete s;
}

void set_shader(Shader *s)
{
  log("set_shader %s", name_of(s));
  bound_shader = s;
}

// Each register is four floats, 16 bytes, so a count of 4 copies a 64-byte matrix. start + count
// must stay within the 256 registers. The copy is made even when recording is off.
void set_vs_constants(int start, const float *values, int count)
{
  log("set_vs_constants %d %d", start, count);
  memcpy(fake.vsConstants[start], values, size_t(count) * 16);
}

void set_ps_constants(int start, const float *, int count) { log("set_ps_constants %d %d", start, count); }
